#!/usr/bin/env bash
# A program whose Mandelbrot worker 0 computes wrong in the third timed run: the line on standard
# error for each wrong worker (also under -q), exit status 3, no rate and no score for the wrong
# instances, no upload and no prompt, the output file still written, and stress mode's pass
# numbers and closing summary.
# Usage: wrong_results_test.sh <zephyrant binary with a spoiled worker>
set -u
program=$(realpath "$1")
source "$(dirname "$0")/checks.sh"
threads=$(getconf _NPROCESSORS_ONLN)
[ "$threads" -lt 2 ] && threads=2

single="zephyrant: wrong result in Mandelbrot (1 thread, scalar), worker 0, timed run 3: expected 86013090, got "
multi="zephyrant: wrong result in Mandelbrot ($threads threads, scalar), worker 0, timed run 3: expected 86013090, got "

# Single benchmark: both instances' worker 0 reported, the report itself unchanged, status 3.
for quiet in "" -q; do
    "$program" $quiet -b 201 </dev/null >single.out 2>single.err
    status=$?
    [ "$status" = 3 ] || fail "-b 201 $quiet: status $status, expected 3"
    # Besides the two, only the interference warning that may follow a report.
    lines=$(grep -vc '^zephyrant: warning: ' single.err)
    [ "$lines" = 2 ] || fail "-b 201 $quiet: $lines lines on standard error"
    expect_contains single.err "$single"
    expect_contains single.err "$multi"
done
expect_lacks single.out "wrong"

# Normal run without -n or -s and with end of input: the wrong results refuse the upload
# without asking; the output file is still written.
"$program" -q -o out.xml </dev/null >normal.out 2>normal.err
status=$?
[ "$status" = 3 ] || fail "normal run: status $status, expected 3"
expect_contains normal.err "zephyrant: this run computed wrong results; they are not submitted."
expect_contains normal.err "$multi"
expect_lacks normal.out "Submit results to the Zephyrant Result Browser?"
expect_lacks normal.out "Submitting"
grep -q '</zephyrant>' out.xml || fail "normal run: out.xml not written"
# Both Mandelbrot instances: rate 0 and score 0; the benchmark before it keeps its figures.
mandelbrot=$(sed -n '/<benchmark name="Mandelbrot"/,/<\/benchmark>/p' out.xml | grep '<result ')
[ "$(echo "$mandelbrot" | grep -c ' result="0.0" .* score="0" ')" = 2 ] ||
    fail "normal run: Mandelbrot results carry a figure: $mandelbrot"
grep -A2 '<benchmark name="Blowfish"' out.xml | grep -q ' result="0.0"' &&
    fail "normal run: Blowfish lost its rate"
[ "$(grep -c '<result ' out.xml)" -ge 33 ] || fail "normal run: results missing from out.xml"

# Stress mode: one wrong result per pass, named with its pass; the interrupt ends the mode with
# the summary and status 3. The score lines on standard output are as before.
env --default-signal=INT "$program" -q -t </dev/null >stress.out 2>stress.err &
pid=$!
for _ in $(seq 1800); do
    [ -s stress.out ] && break
    sleep 0.1
done
[ -s stress.out ] || fail "stress mode: no pass finished in three minutes"
kill -INT "$pid"
for _ in $(seq 1800); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && { fail "stress mode: still running"; kill -KILL "$pid"; }
wait "$pid"
status=$?
[ "$status" = 3 ] || fail "stress mode: status $status, expected 3"
expect_contains stress.err "zephyrant: pass 1: ${multi#zephyrant: }"
wrong=$(grep -c ': wrong result in' stress.err)
passes=$(grep -c 'pass [0-9]*: wrong result in' stress.err)
[ "$wrong" = "$passes" ] || fail "stress mode: a wrong result without its pass"
tail -n 1 stress.err | grep -qE "^zephyrant: $wrong wrong results? in [0-9]+ pass(es)?\.$" ||
    fail "stress mode: summary line: $(tail -n 1 stress.err)"
grep -vqE '^[0-9]+$' stress.out && fail "stress mode: standard output holds more than scores"

finish "wrong-result"
