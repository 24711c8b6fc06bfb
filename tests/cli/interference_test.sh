#!/bin/bash
# The interference warning and the JSON export on the real program, where the outcome does not
# depend on how busy the machine is: an unknown code measures nothing and warns of nothing; a
# busy loop sharing the one processor the program may use always shows; the export is JSON that
# Python reads back, with the rounds --no-remeasure promises.
# Usage: interference_test.sh <zephyrant>
program=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/checks.sh"

"$program" -b 999 --export-json unknown.json > unknown.out 2> unknown.err
echo $? > unknown.status
expect_status unknown 1
expect_lacks unknown.err "warning"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d["instances"]==[] and not d["interference"]["warned"]' unknown.json ||
    fail "unknown code: export"

# A busy loop on the program's only processor takes about half of every run's wall time.
taskset -c 0 bash -c 'while :; do :; done' &
busy=$!
taskset -c 0 "$program" -b 101 --export-json busy.json > busy.out 2> busy.err
echo $? > busy.status
kill "$busy"
wait "$busy" 2> /dev/null
expect_status busy 0
expect_contains busy.err "zephyrant: warning: the processors were not all this program's"
expect_contains busy.err "Blowfish single-threaded scalar (best run waited"
python3 - busy.json << 'CHECK' || fail "busy run: export"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["schema"] == "zephyrant-result-1" and d["mode"] == "single" and d["remeasure"]
assert d["interference"]["warned"]
for i in d["instances"]:
    assert i["code"] == 101 and "inflated" in i["flags"], i["flags"]
    assert 1 <= len(i["rounds"]) <= 3 and all(len(r["runs"]) == 8 for r in i["rounds"])
    assert i["rate"] == max(run["rate"] for r in i["rounds"] for run in r["runs"])
CHECK

taskset -c 0 bash -c 'while :; do :; done' &
busy=$!
taskset -c 0 "$program" -q -b 101 --no-remeasure --export-json strict.json > strict.out 2> strict.err
echo $? > strict.status
kill "$busy"
wait "$busy" 2> /dev/null
expect_status strict 0
[ -s strict.err ] && fail "quiet run: standard error not empty"
python3 - strict.json << 'CHECK' || fail "strict run: export"
import json, sys
d = json.load(open(sys.argv[1]))
assert not d["remeasure"] and all(len(i["rounds"]) == 1 for i in d["instances"])
CHECK

"$program" -b 101 --export-json /nonexistent/dir/x.json > unwritable.out 2> unwritable.err
echo $? > unwritable.status
expect_status unwritable 1
expect_contains unwritable.err 'cannot write to file "/nonexistent/dir/x.json"'
expect_lacks unwritable.out "Blowfish"

finish interference
