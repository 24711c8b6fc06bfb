#!/usr/bin/env bash
# End to end, as a user would: a result server on the loopback host compiled into the test build
# of the program (never the default address), one normal run with "-s -o out.xml", then the
# printed view and claim addresses in use.
# Exit 77 (skipped) when the program's result host is not loopback.
# Usage: end_to_end.sh ZEPHYRANT_BINARY SERVER_BINARY RESULT_HOST SOURCE_DIR
set -euo pipefail
# The programs started here are bounded in memory as well as in time (CTest's TIMEOUT).
ulimit -v $((8 * 1024 * 1024))
program=$1 server_bin=$2 host=$3 source_dir=$4
case "$host" in
    127.0.0.1:[0-9]*|localhost:[0-9]*) ;;
    *) echo "result host $host is not a loopback address with a port; skipped"; exit 77 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
. "$here/server_process.sh"
work=$(mktemp -d)
trap 'stop_server; rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

start_server "$server_bin" "127.0.0.1:${host##*:}" "$work/results.db" "$work/server.log" || {
    echo "the test port ${host##*:} is busy; configure the build with another" \
         "-DZEPHYRANT_TEST_RESULT_PORT=PORT"
    exit 1
}
(cd "$work" && "$program" -s -o out.xml </dev/null >run.txt 2>&1) || fail "program exit status $?"
grep -q "Submission succeeded!" "$work/run.txt" || { cat "$work/run.txt"; fail "no success message"; }
view=$(grep -o "http://$host/zephyrant2/view?id=[0-9]*" "$work/run.txt" | head -1)
claim=$(grep -o "http://$host/zephyrant2/claim/?&id=[0-9]*&key=[0-9]*" "$work/run.txt" | head -1)
[ -n "$view" ] && [ -n "$claim" ] || fail "addresses missing"
[ -s "$work/out.xml" ] || fail "out.xml not written"

score=$(grep -o '<score>[0-9-]*</score>' "$work/out.xml" | head -1 | tr -dc '0-9-')
curl -sf "$view" >"$work/view.html" || fail "view page"
grep -q "Zephyrant Score</th><td class=\"num\">$score</td>" "$work/view.html" || fail "score $score not shown"

id=${claim#*id=}; id=${id%%&*}
key=${claim##*key=}
status() { curl -s -o /dev/null -w '%{http_code}' "$@"; }
[ "$(status --data 'profile=e2e&password=pw' "${claim%key=*}key=$((key ^ 1))")" = 403 ] \
    || fail "wrong key accepted"
[ "$(status --data 'profile=e2e&password=pw' "$claim")" = 200 ] || fail "claim refused"
curl -sf "http://$host/zephyrant2/profile?name=e2e" | grep -q "view?id=$id\"" || fail "profile"
echo "uploaded result $id (score $score), viewed and claimed"
