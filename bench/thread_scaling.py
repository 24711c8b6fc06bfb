#!/usr/bin/env python3
"""Multi-threaded over single-threaded rate of every benchmark, from whole runs of the program.

    bench/thread_scaling.py build/zephyrant [runs]

Runs "zephyrant -q -n -o FILE" the given number of times (default 5) and reports, per benchmark,
the best single-threaded and the best multi-threaded scalar rate over all runs and their ratio.
Taking the best of several runs sees past the jitter of a virtual machine's scheduler.
"""
import sys

from whole_runs import instance_rates, whole_runs


def best_rates(program, runs):
    best = {}
    names = {}
    for root in whole_runs(program, runs):
        for (code, name, threads, simd), rate in instance_rates(root):
            if simd:
                continue
            names[code] = name
            key = (code, threads > 1)
            best[key] = max(best.get(key, 0.0), rate)
    return names, best


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    names, best = best_rates(program, runs)
    print(f"best of {runs} runs")
    print(f"{'code':>4}  {'benchmark':<18} {'single':>12} {'multi':>12}  ratio")
    for code in sorted(names):
        if (code, True) not in best:
            continue
        single, multi = best[(code, False)], best[(code, True)]
        print(f"{code:>4}  {names[code]:<18} {single:12.4g} {multi:12.4g}  {multi / single:.2f}")


if __name__ == "__main__":
    main()
