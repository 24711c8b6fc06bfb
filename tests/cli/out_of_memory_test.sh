#!/usr/bin/env bash
# The program under an address-space limit below what "Stdlib Copy" (308) allocates: it ends with
# status 1 and the one-line message, not with an uncaught std::bad_alloc (abort, status 134).
# Usage: out_of_memory_test.sh PROGRAM
program="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# 117 MiB: enough to load and start the program, short of the workload's two 64 MiB buffers.
(ulimit -v 120000 && exec "$program" -q -n -b 308) >out.txt 2>err.txt
status=$?
failures=0
if [ "$status" -ne 1 ]; then
    echo "FAIL: status $status, expected 1"
    failures=$((failures + 1))
fi
if [ "$(cat err.txt)" != "zephyrant: out of memory." ]; then
    echo "FAIL: standard error is not the one message:"
    cat err.txt
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "out of memory: status 1 and the message"
exit "$failures"
