#!/bin/bash
# The interference warning as a user meets it, on a machine that should otherwise be idle:
#   1. "-b 101" twice in a row: no warning after the first run's own load
#   2. "-b 999" (not in the catalogue): nothing measured, no warning
#   3. "-b 101" beside a busy loop pinned to processor 0 (the program left free): a warning
# Prints each case's standard error and a verdict; the machine's other load (the others' share
# measured by the program itself, in the JSON export) is shown, since case 1 only says something
# on an idle machine. Run: bench/interference.sh build/zephyrant
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
verdicts=""

# run <name> <arguments...>: the program's standard error kept in <name>.err, JSON in <name>.json.
run() {
    local name=$1
    shift
    "$program" "$@" --export-json "$name.json" > /dev/null 2> "$name.err"
    local others
    others=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["interference"]["other_share"])' "$name.json")
    echo "== $name (others' share over the timed runs: $others)"
    cat "$name.err"
}

verdict() { verdicts="$verdicts$1: $2"$'\n'; }

"$program" -q -b 101 > /dev/null 2>&1
run after_previous -b 101
grep -q "warning" after_previous.err && verdict "after a previous run" "WARNED" ||
    verdict "after a previous run" "quiet"

run unknown -b 999
grep -q "warning" unknown.err && verdict "unknown code" "WARNED" || verdict "unknown code" "quiet"

taskset -c 0 bash -c 'while :; do :; done' &
busy=$!
run beside_busy_loop -b 101
kill "$busy"
wait "$busy" 2> /dev/null
grep -q "warning" beside_busy_loop.err && verdict "beside a busy loop" "warned" ||
    verdict "beside a busy loop" "NOT WARNED"

echo "== verdicts (expected: quiet, quiet, warned)"
printf '%s' "$verdicts"
