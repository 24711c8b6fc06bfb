#!/usr/bin/env bash
# The manual pages render without a single warning, in mandoc and in man-db's groff.
# Usage: man_lint_test.sh <page>...   Exit 77 (skipped) when neither renderer is installed.
set -u
failures=0 checked=0
for page in "$@"; do
    if command -v mandoc >/dev/null; then
        # mandoc's -W warning reports warnings and worse; style notes are not faults.
        out=$(mandoc -T lint -W warning "$page" 2>&1)
        [ -z "$out" ] || { echo "FAIL: mandoc: $out"; failures=$((failures + 1)); }
        checked=$((checked + 1))
    fi
    if command -v man >/dev/null && command -v groff >/dev/null; then
        out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
        [ -z "$out" ] || { echo "FAIL: man --warnings: $out"; failures=$((failures + 1)); }
        # As the package check renders it: a clean environment, 120 columns, paged output.
        out=$(env -i PATH="$PATH" LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=120 \
              man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        [ -z "$out" ] || { echo "FAIL: man --warnings (paged, 120 columns): $out"; failures=$((failures + 1)); }
        checked=$((checked + 1))
    fi
done
[ $checked -gt 0 ] || { echo "no mandoc and no man: skipped"; exit 77; }
exit $((failures > 0))
