#!/usr/bin/env python3
"""Expected Lucas-Lehmer values from Python's exact integers, written as a C++ header.

Writes tests/benchmark/prime/lucas_lehmer_fixtures.h (or prints it with --stdout). With
--check FILE it regenerates the header and exits 1 when FILE differs, so the checked-in
fixtures can be confirmed against Python at any time.

Residues are canonical values in [0, 2^q - 1), as little-endian bytes (ceil(q/8) of them),
shown in hexadecimal or, for the long one, as a SHA-256 digest of those bytes. The small
values are plain integers with their digits in the workload's layout.
"""
import argparse
import hashlib
import math
import sys

WORKLOAD_EXPONENT = 132049
WORKLOAD_LENGTH = 16384
WORKLOAD_ITERATIONS = 99
EARLY_STEPS = 4
# Exponent, transform length the test uses, and whether 2^q - 1 is prime.
FULL_TESTS = [(521, 64), (523, 64), (607, 64), (1279, 128), (2203, 256), (2281, 256)]


def lucas_sequence(q, steps):
    """s_steps mod 2^q - 1 with s_0 = 4, s_k+1 = s_k^2 - 2."""
    mersenne = (1 << q) - 1
    s = 4
    for _ in range(steps):
        s = (s * s - 2) % mersenne
    return s


def residue_bytes(value, q):
    return (value % ((1 << q) - 1)).to_bytes((q + 7) // 8, "little")


def digit_widths(q, n):
    positions = [math.ceil(q * j / n) for j in range(n + 1)]
    return [positions[j + 1] - positions[j] for j in range(n)]


def balanced_digits(value, q, n):
    """Digits of a value below 2^q in the layout of positions ceil(q*j/n), each digit in
    [-base/2, base/2) (the top digit may hold the final carry)."""
    digits = []
    for width in digit_widths(q, n):
        base = 1 << width
        digit = value % base
        if digit >= base // 2:
            digit -= base
        digits.append(digit)
        value = (value - digit) >> width
    assert value == 0
    while len(digits) > 1 and digits[-1] == 0:
        digits.pop()
    return digits


def early_rows():
    rows = []
    for step in range(1, EARLY_STEPS + 1):
        value = lucas_sequence(WORKLOAD_EXPONENT, step)
        digits = balanced_digits(value, WORKLOAD_EXPONENT, WORKLOAD_LENGTH)
        rows.append("    {%d, %dULL, {%s}}," % (step, value, ", ".join(str(d) for d in digits)))
    return rows


def full_rows():
    rows = []
    for q, n in FULL_TESTS:
        value = lucas_sequence(q, q - 2)
        rows.append('    {%d, %d, %s, "%s"},' % (
            q, n, "true" if value == 0 else "false", residue_bytes(value, q).hex()))
    return rows


def header():
    s99 = lucas_sequence(WORKLOAD_EXPONENT, WORKLOAD_ITERATIONS)
    digest = hashlib.sha256(residue_bytes(s99, WORKLOAD_EXPONENT)).hexdigest()
    lines = [
        "// Lucas-Lehmer values computed with exact integers by tools/lucas_lehmer_fixtures.py.",
        "// Generated file: rerun the tool instead of editing.",
        "#pragma once",
        "",
        "#include <vector>",
        "",
        "namespace zephyrant {",
        "namespace fixtures {",
        "",
        "// s_step for q = %d: its value and its balanced digits for n = %d, lowest first"
        % (WORKLOAD_EXPONENT, WORKLOAD_LENGTH),
        "// (all higher digits are 0).",
        "struct EarlyStep {",
        "    int step;",
        "    unsigned long long value;",
        "    std::vector<int> digits;",
        "};",
        "",
        "const EarlyStep kEarlySteps[] = {",
        *early_rows(),
        "};",
        "",
        "// s_%d mod 2^%d - 1: SHA-256 of its %d residue bytes (little-endian)."
        % (WORKLOAD_ITERATIONS, WORKLOAD_EXPONENT, (WORKLOAD_EXPONENT + 7) // 8),
        'const char kWorkloadResidueSha256[] = "%s";' % digest,
        "// Its lowest 64 bits, to show how far off a wrong residue is.",
        "const unsigned long long kWorkloadResidueLow64 = %dULL;" % (s99 & ((1 << 64) - 1)),
        "",
        "// Full tests: s_(q-2) mod 2^q - 1 is 0 exactly when 2^q - 1 is prime.",
        "struct FullTest {",
        "    int exponent;",
        "    int length;",
        "    bool prime;",
        "    const char* residueHex;",
        "};",
        "",
        "const FullTest kFullTests[] = {",
        *full_rows(),
        "};",
        "",
        "}  // namespace fixtures",
        "}  // namespace zephyrant",
        "",
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--stdout", action="store_true", help="print instead of writing")
    parser.add_argument("--check", metavar="FILE", help="compare FILE with fresh values")
    parser.add_argument("--output", default="tests/benchmark/prime/lucas_lehmer_fixtures.h")
    args = parser.parse_args()
    text = header()
    if args.check:
        with open(args.check) as existing:
            if existing.read() != text:
                print("lucas_lehmer_fixtures: %s differs from Python's values" % args.check,
                      file=sys.stderr)
                return 1
        print("lucas_lehmer_fixtures: %s matches Python's values" % args.check)
        return 0
    if args.stdout:
        sys.stdout.write(text)
    else:
        with open(args.output, "w") as out:
            out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
