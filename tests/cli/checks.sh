# Shared by the command-line test scripts (sourced, not run): a folder of the test's own that is
# removed at exit and made the current one, a failure count, the checks, and the verdict.
# Resolve every path argument before sourcing: the current folder changes here.
# Every program these scripts start is bounded in memory as well as in time (CTest's TIMEOUT):
# a runaway child fails its test instead of taking the machine's memory.
ulimit -v $((8 * 1024 * 1024))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

expect_status() { [ "$(cat "$1.status")" = "$2" ] || fail "$1: status $(cat "$1.status"), expected $2"; }
expect_same() { cmp -s "$1" "$2" || { fail "$3"; diff "$1" "$2" | head -20; }; }
expect_contains() { grep -qF -- "$2" "$1" || fail "$1 lacks: $2"; }
expect_lacks() { ! grep -qF -- "$2" "$1" || fail "$1 holds: $2"; }

# finish <what>: the script's verdict and exit status.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "all $1 checks passed"
}
