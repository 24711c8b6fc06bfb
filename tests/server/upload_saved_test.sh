#!/usr/bin/env bash
# A saved result uploaded later with --upload to a server named by --server: a genuine document
# is stored and its printed addresses work; an edited, foreign or missing one is refused with
# status 1 and nothing reaches the store; a server that does not answer fails the upload (1).
# The server listens on a loopback port the system picks, never on the default address.
# Usage: upload_saved_test.sh ZEPHYRANT_BINARY SERVER_BINARY FIXTURE_DIR
set -u
program=$(realpath "$1")
server_bin=$(realpath "$2")
# A saved document of this build's catalogue (the server refuses codes it does not know).
saved=$(realpath "$3")/saved_result.xml
here=$(cd "$(dirname "$0")" && pwd)
. "$here/server_process.sh"
source "$here/../cli/checks.sh"
trap 'stop_server; rm -rf "$work"' EXIT

# run <name> <args...>: stdout, stderr and status into <name>.{out,err,status}
run() {
    local name=$1
    shift
    "$program" -q "$@" </dev/null >"$name.out" 2>"$name.err"
    echo $? >"$name.status"
}
stored() { curl -sf "http://$SERVER_HOST/api/search" | grep -o '"total":[0-9]*' | tr -dc 0-9; }

start_server "$server_bin" 127.0.0.1:0 "$work/results.db" "$work/server.log" || exit 1

run genuine --server "$SERVER_HOST" --upload "$saved"
expect_status genuine 0
expect_contains genuine.out "Submission succeeded!"
view=$(grep -o "http://$SERVER_HOST/zephyrant2/view?id=[0-9]*" genuine.out)
claim=$(grep -o "http://$SERVER_HOST/zephyrant2/claim/?&id=[0-9]*&key=[0-9]*" genuine.out)
[ -n "$view" ] && [ -n "$claim" ] || fail "genuine: the addresses do not name --server"
curl -sf "$view" | grep -q "Zephyrant Score</th><td class=\"num\">1085</td>" ||
    fail "genuine: the view page does not show the saved score"
[ "$(stored)" = 1 ] || fail "genuine: stored $(stored) results, expected 1"

sed 's|<score>1085</score>|<score>9999</score>|' "$saved" >edited.xml
printf 'not a result\n' >foreign.xml
for refused in edited.xml foreign.xml missing.xml; do
    run refused --server "$SERVER_HOST" --upload "$refused"
    expect_status refused 1
    expect_contains refused.err "zephyrant: \"$refused\" "
    expect_contains refused.err "; nothing uploaded."
    expect_lacks refused.out "Submitting"
done
[ "$(stored)" = 1 ] || fail "refused documents: $(stored) results stored, expected 1"

# The same port once the server is gone: nothing answers there.
port=${SERVER_HOST##*:}
stop_server
run unanswered --server "127.0.0.1:$port" --upload "$saved"
expect_status unanswered 1
expect_contains unanswered.out "Submission failed! Couldn't connect to 127.0.0.1:$port"

finish "saved-upload"
