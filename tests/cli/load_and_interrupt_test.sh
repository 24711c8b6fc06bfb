#!/usr/bin/env bash
# Load mode on a saved document, a missing file and a text that is not XML; the interrupt key in
# loop mode (first: final statistics and status 0; second: the process ends at once).
# Usage: load_and_interrupt_test.sh <zephyrant binary> <folder with saved.xml> <web address>
set -u
program=$(realpath "$1")
fixtures=$(realpath "$2")
web_address=$3
source "$(dirname "$0")/checks.sh"

# The checksum depends on the configured key; compare everything else.
masked() { sed -E 's/checksum="[0-9a-f]{32}"/checksum="KEYED"/' "$1"; }

check_written_document() {
    head -n 1 output.xml | grep -qE '^<zephyrant version="Zephyrant 2.1.13" checksum="[0-9a-f]{32}">$' ||
        fail "$1: output.xml root start tag"
    if command -v xmllint >/dev/null; then xmllint --noout output.xml || fail "$1: output.xml not well-formed"; fi
}

# A saved document is shown in full (also under -q, without the header) and written again.
"$program" -q -l "$fixtures/saved.xml" >quiet.out 2>quiet.err
[ $? = 0 ] || fail "-q -l saved.xml: status"
cmp -s quiet.out "$fixtures/saved_display.txt" || { fail "-q -l: display"; diff quiet.out "$fixtures/saved_display.txt"; }
[ -s quiet.err ] && fail "-q -l: messages on standard error"
cmp -s <(masked output.xml) <(masked "$fixtures/saved.xml") || fail "-q -l: output.xml differs from saved.xml"
check_written_document "-q -l"

# Reading what was written writes it again identically, checksum included.
mv output.xml first.xml
"$program" -l first.xml >console.out 2>/dev/null
[ $? = 0 ] || fail "-l: status"
cmp -s output.xml first.xml || fail "-l: rewriting changed the document"
{ printf 'Zephyrant 2.1.13 : %s\n\n' "$web_address"; cat "$fixtures/saved_display.txt"; } >console.expected
cmp -s console.out console.expected || fail "-l: header and display"

# A missing file and a text that is not XML both show and write the empty document.
cat >empty.expected <<'XML'
<zephyrant version="Zephyrant 2.1.13" checksum="KEYED">
<score>0</score>
<elapsed>0.0</elapsed>
<metrics>
</metrics>
<sections>
</sections>
</zephyrant>

XML
echo "not a document" >garbage.txt
for input in missing.xml garbage.txt; do
    rm -f output.xml
    "$program" -q -l "$input" >empty.out 2>/dev/null
    [ $? = 0 ] || fail "-l $input: status"
    grep -qF "Overall Zephyrant Score:         0" empty.out || fail "-l $input: empty report"
    cmp -s <(masked output.xml) empty.expected || fail "-l $input: output.xml is not the empty document"
    check_written_document "-l $input"
done

# Starts loop mode with the default interrupt action (a background job would ignore it) and
# waits until the first benchmark has reported, so that the handler is in place.
# Standard error goes apart: a pass's report may be followed there by the interference warning.
start_loop() {
    env --default-signal=INT "$program" -c >"$1" 2>"$1.err" &
    loop_pid=$!
    for _ in $(seq 600); do
        grep -q '^\.' "$1" && return 0
        sleep 0.1
    done
    fail "loop mode: no progress"
    kill -KILL "$loop_pid"
    return 1
}

# Waits for the loop process to end (at most two minutes), its status in $loop_status.
await_loop() {
    for _ in $(seq 1200); do
        kill -0 "$loop_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$loop_pid" 2>/dev/null && { fail "$1: still running"; kill -KILL "$loop_pid"; }
    wait "$loop_pid"
    loop_status=$?
}

# One interrupt: the pass ends after its current benchmark, the statistics follow, status 0.
if start_loop once.out; then
    kill -INT "$loop_pid"
    await_loop "one interrupt"
    [ "$loop_status" = 0 ] || fail "one interrupt: status $loop_status"
    tail -n 8 once.out | head -n 2 | grep -qE '^Score:     [0-9]+$' || fail "one interrupt: no statistics"
    tail -n 1 once.out | grep -q '^$' || fail "one interrupt: block not finished"
    # The checks' verdict on standard error: the interrupted pass counts. An interference
    # warning may come before it.
    [ "$(grep -v '^zephyrant: warning: ' once.out.err)" = "zephyrant: 0 wrong results in 1 pass." ] ||
        fail "one interrupt: summary: $(cat once.out.err)"
fi

# Two interrupts: once the first has been handled (SIGINT no longer caught), the second ends
# the process at once, before the pass under way completes.
sigint_caught() {
    local caught
    caught=$(awk '/^SigCgt/ { print $2 }' "/proc/$loop_pid/status" 2>/dev/null) || return 1
    [ -n "$caught" ] && (((0x$caught & 2) != 0))
}
if start_loop twice.out; then
    sigint_caught || fail "loop mode: no interrupt handler"
    kill -INT "$loop_pid"
    while sigint_caught; do sleep 0.005; done
    kill -INT "$loop_pid"
    await_loop "two interrupts"
    [ "$loop_status" = 130 ] || fail "two interrupts: status $loop_status, expected 130 (SIGINT)"
    grep -q 'Runs:' twice.out && fail "two interrupts: the pass still reported"
fi

# The normal run keeps the default action: one interrupt ends it at once.
env --default-signal=INT "$program" -n >normal.out 2>&1 &
loop_pid=$!
for _ in $(seq 600); do
    [ "$(readlink "/proc/$loop_pid/exe")" = "$program" ] && break
    sleep 0.01
done
sleep 0.3
sigint_caught && fail "normal run: interrupt caught"
kill -INT "$loop_pid"
await_loop "normal run"
[ "$loop_status" = 130 ] || fail "normal run: status $loop_status after an interrupt, expected 130"

finish "load and interrupt"
