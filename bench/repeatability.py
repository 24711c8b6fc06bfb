#!/usr/bin/env python3
"""How well whole runs of the program repeat: per instance median rate and coefficient of
variation, and the CV of the overall score.

    bench/repeatability.py build/zephyrant [runs]

Runs "zephyrant -q -n -o FILE" the given number of times (default 10), one after another, and
prints every instance's median rate and CV (sample standard deviation over mean) across the
runs, the median and the largest instance CV, and the overall score's median and CV. Only
figures from a quiet machine say anything about the program: the load average at the start and
the end is printed so that a busy machine shows.
"""
import os
import statistics
import sys

from whole_runs import instance_rates, overall_score, whole_runs


def cv(values):
    mean = statistics.fmean(values)
    return statistics.stdev(values) / mean if len(values) > 1 and mean > 0 else 0.0


def label(key):
    code, name, threads, simd = key
    form = ("multi" if threads > 1 else "single") + ("/vector" if simd else "/scalar")
    return f"{code:>4} {name:<20} {form:<13}"


def collect(program, runs):
    rates = {}
    scores = []
    report = lambda done, total: print(f"  run {done}/{total}", file=sys.stderr, flush=True)
    for root in whole_runs(program, runs, report):
        scores.append(overall_score(root))
        for key, rate in instance_rates(root):
            rates.setdefault(key, []).append(rate)
    return rates, scores


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    if runs < 2:
        sys.exit("repeatability.py: at least 2 runs are needed for a CV")
    load_before = os.getloadavg()[0]
    rates, scores = collect(program, runs)
    load_after = os.getloadavg()[0]
    print(f"{runs} whole runs; load average {load_before:.2f} at start, {load_after:.2f} at end, "
          f"{os.cpu_count()} processors")
    print(f"{'instance':<39} {'median rate':>12} {'CV':>7}")
    cvs = []
    for key in sorted(rates):
        instance_cv = cv(rates[key])
        cvs.append(instance_cv)
        print(f"{label(key)} {statistics.median(rates[key]):12.4g} {instance_cv * 100:6.2f}%")
    print(f"instance CV: median {statistics.median(cvs) * 100:.2f}%, "
          f"largest {max(cvs) * 100:.2f}%")
    print(f"overall score: median {statistics.median(scores):.0f}, CV {cv(scores) * 100:.2f}%, "
          f"scores {' '.join(str(s) for s in scores)}")


if __name__ == "__main__":
    main()
