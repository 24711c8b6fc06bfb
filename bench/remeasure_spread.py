#!/usr/bin/env python3
"""Whole normal runs of the program against a bare best-of-eight loop, alternately: how well the
overall score and the instances repeat, and whether the JSON export flags the slow figures.

    bench/remeasure_spread.py build/zephyrant [rounds] [today's program]

Each round, in an order shuffled per round, runs:
  new     "PROGRAM -q -n -o X --export-json J": re-measurement on (the default)
  today   "TODAY -q -n -o X" when a third argument names an older build, else
          "PROGRAM -q -n -o X --no-remeasure --export-json J": the plain best of eight
  bare    "bench_bare_reference_linux 1 0 bare" (found beside PROGRAM): every instance's best of
          eight on threads started once and pinned, no thread start inside the timing
and prints, per side, the overall score's CV, the median instance CV over the rounds and the
mean wall time of a run, then the two limits the re-measuring program is held to (overall CV at
most 1.25 x bare + 0.5 points, median instance CV at most 2 x bare + 1 point) and, from the
export, how many slow instance-rounds (more than 5% below that instance's best round) of
CPU-bound instances of 15 ms or more were flagged, and how far the unflagged ones lie below.
Rounds (default 10) are needed in that number: a CV over fewer says little. The load average
at the start and the end is printed: on a busy machine every side suffers, not equally.
"""
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

from whole_runs import instance_rates, overall_score

SLOW = 0.05          # a round this far below the instance's best round is slow
UNFLAGGED_NEAR = 0.03  # unflagged rounds should lie within this of the best
LONG_RUN = 0.015     # instances whose best run lasts this long or more are judged


def cv(values):
    mean = statistics.fmean(values)
    return statistics.stdev(values) / mean if len(values) > 1 and mean > 0 else 0.0


def key_of(code, threads, simd):
    return (int(code), int(threads) > 1, bool(simd))


def whole_run(command, folder):
    xml, json_path = os.path.join(folder, "run.xml"), os.path.join(folder, "run.json")
    for path in (xml, json_path):
        if os.path.exists(path):
            os.remove(path)
    args = [a.replace("@XML@", xml).replace("@JSON@", json_path) for a in command]
    start = time.monotonic()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.monotonic() - start
    root = ElementTree.parse(xml).getroot()
    rates = {key_of(code, threads, simd): rate
             for (code, _, threads, simd), rate in instance_rates(root)}
    export = json.load(open(json_path)) if os.path.exists(json_path) else None
    return overall_score(root), rates, seconds, export


def bare_run(program):
    start = time.monotonic()
    out = subprocess.run([program, "1", "0", "bare"], check=True, capture_output=True,
                         text=True).stdout
    seconds = time.monotonic() - start
    rates, score = {}, 0
    for line in out.splitlines():
        fields = line.split()
        if fields[0] == "bare":
            rates[key_of(fields[1], fields[2], fields[3] == "1")] = float(fields[4])
        elif fields[0] == "bare-score":
            score = float(fields[1])
    return score, rates, seconds, None


def flag_check(exports):
    """Slow instance-rounds of long CPU-bound instances: flagged count, total, worst unflagged."""
    rounds = {}
    for export in exports:
        for i in export["instances"]:
            if i["code"] >= 300 or i["best_run_seconds"] < LONG_RUN:
                continue  # memory and stream instances are not CPU-bound
            rounds.setdefault((i["code"], i["name"], i["threads"], i["form"]), []).append(
                (i["rate"], bool(i["flags"]), "inflated" in i["flags"], i["best_run_waiting"]))
    slow = flagged = inflated = 0
    worst_unflagged = 0.0
    for key, series in rounds.items():
        best = max(rate for rate, _, _, _ in series)
        for rate, any_flag, inflated_flag, waiting in series:
            deficit = 1 - rate / best
            if deficit > SLOW:
                slow += 1
                flagged += any_flag
                inflated += inflated_flag
            if not any_flag:
                worst_unflagged = max(worst_unflagged, deficit)
            if not any_flag and deficit > UNFLAGGED_NEAR:
                print(f"  unflagged, {deficit * 100:.1f}% below its best round: {key} (best run "
                      f"waited {waiting * 100:.2f}%)")
    return slow, flagged, inflated, worst_unflagged


def summary(name, results):
    scores = [r[0] for r in results]
    keys = set.intersection(*(set(r[1]) for r in results))
    instance_cvs = [cv([r[1][k] for r in results]) for k in keys]
    seconds = [r[2] for r in results]
    print(f"{name:<6} overall CV {cv(scores) * 100:5.2f}%  median instance CV "
          f"{statistics.median(instance_cvs) * 100:5.2f}%  largest {max(instance_cvs) * 100:6.2f}%"
          f"  run {statistics.fmean(seconds):6.1f} s (min {min(seconds):.1f}, max "
          f"{max(seconds):.1f})  scores {' '.join(f'{s:.0f}' for s in scores)}")
    return cv(scores) * 100, statistics.median(instance_cvs) * 100


def main():
    program = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    bare = os.path.join(os.path.dirname(program), "bench_bare_reference_linux")
    new = [program, "-q", "-n", "-o", "@XML@", "--export-json", "@JSON@"]
    if len(sys.argv) > 3:
        today = [os.path.abspath(sys.argv[3]), "-q", "-n", "-o", "@XML@"]
    else:
        today = [program, "-q", "-n", "-o", "@XML@", "--no-remeasure", "--export-json", "@JSON@"]
    sides = {"new": lambda f: whole_run(new, f), "today": lambda f: whole_run(today, f),
             "bare": lambda f: bare_run(bare)}
    results = {name: [] for name in sides}
    load_before = os.getloadavg()[0]
    with tempfile.TemporaryDirectory() as folder:
        for round_number in range(1, rounds + 1):
            order = list(sides)
            random.shuffle(order)
            for name in order:
                results[name].append(sides[name](folder))
            print(f"  round {round_number}/{rounds}: " + ", ".join(
                f"{n} {results[n][-1][0]:.0f}" for n in sides), file=sys.stderr, flush=True)
    print(f"{rounds} rounds; load average {load_before:.2f} at start, {os.getloadavg()[0]:.2f} "
          f"at end, {os.cpu_count()} processors")
    cvs = {name: summary(name, results[name]) for name in sides}
    overall_limit = 1.25 * cvs["bare"][0] + 0.5
    instance_limit = 2 * cvs["bare"][1] + 1
    print(f"limits: overall CV <= {overall_limit:.2f}% (new {cvs['new'][0]:.2f}%), median "
          f"instance CV <= {instance_limit:.2f}% (new {cvs['new'][1]:.2f}%)")
    for name in ("new", "today"):
        exports = [r[3] for r in results[name] if r[3] is not None]
        if not exports:
            continue
        slow, flagged, inflated, worst = flag_check(exports)
        share = f"{flagged / slow * 100:.0f}%" if slow else "n/a"
        print(f"{name}: slow instance-rounds {slow}, flagged {flagged} ({share}; inflated "
              f"{inflated}); unflagged rounds lie at most {worst * 100:.1f}% below the best")
        remeasured = sum(len(i["rounds"]) - 1 for e in exports for i in e["instances"])
        others = " ".join(f"{e['interference']['other_share'] or 0:.2f}" for e in exports)
        warned = sum(e["interference"]["warned"] for e in exports)
        print(f"{name}: re-measure rounds {remeasured}, warned passes {warned}/{len(exports)}, "
              f"others' share per pass {others}")


if __name__ == "__main__":
    main()
