#!/usr/bin/env bash
# Checks a cross-built zephyrant under user-mode emulation: the unit tests, the instruction-set
# probe, the vector instances against the scalar ones, and the document written, read back and
# verified. Rates measured under emulation mean nothing and are never compared.
# Usage: emulated_test.sh quick|test <build folder> <emulator> <library root> <source folder>
#   quick  the unit tests, the probe, a saved document read back, and a whole quiet run
#          (-q -n -o: every benchmark once) whose document is checked, read back and verified
#   test   also a real run of every benchmark on its own (-b CODE for each catalogue code)
set -u
mode=$1 build=$(realpath "$2") emulator=$3 library_root=$4 source=$(realpath "$5")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
passed=0 failed=0

# Every emulated program is bounded in time and memory, so that a runaway one fails its check
# instead of running on or taking the machine's memory.
ulimit -v $((8 * 1024 * 1024))
run() { timeout --kill-after=10 "${EMULATED_TIMEOUT:-1200}" "$emulator" -L "$library_root" "$@"; }
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
check() { # check <description> <command...>
    local description=$1
    shift
    if "$@"; then pass "$description"; else fail "$description"; fi
}

# The unit tests in one emulated process (an emulator start per test would cost more than most
# tests). Left out, with the reason:
#  - ServerCrashTest and ServerListenTest.BusyPortIsRefused start the arm64 server as a child
#    process, and the death tests start the test program again: the emulator does not follow
#    exec of an arm64 program, and registering a binfmt handler would change the whole machine.
#  - the PostgreSQL cases, which run beside a database server of their own in ctest.
#  - the full-size runs of the real workloads (8 timed runs at the catalogue's sizes): the whole
#    quiet run below does the same work through the program itself.
heavy='*FullSize*:*Factory*Run*:LuaTest.FullRunFillsTheResult:PrimeTest.RunFillsTheResultForEachForm'
heavy+=':BlowfishWorkloadTest.FourConcurrentWorkersCountFourTimesTheBytes'
# Every workload through every injected fault at full size: the same checks run on every instance
# of the whole quiet run below, and the fault logic has nothing architecture-dependent.
heavy+=':OutputCheckTest.EveryWorkloadCatches*'
check "unit tests under emulation" \
    run "$build/zephyrant_tests" --gtest_brief=1 "--gtest_filter=-*ServerCrashTest.*:ServerListenTest.BusyPortIsRefused:*DeathTest.*:*/PostgreSQL:$heavy"

# The probe: NEON reported (SIMD 1), the platform named, and the NEON kernels picked by the
# vector instances (also checked by the unit test InstructionSetAarch64).
check "probe reports NEON and picks the NEON kernels" \
    run "$build/zephyrant_tests" --gtest_brief=1 '--gtest_filter=InstructionSetAarch64.*:ProcessorAarch64.*'
check "vector kernels agree with the scalar ones" \
    run "$build/zephyrant_tests" --gtest_brief=1 \
    '--gtest_filter=DotProductTest.*:StreamTest.*:-*Factory*Run*'

# A saved document read back and written again identically, checksum included.
masked() { sed -E 's/checksum="[0-9a-f]{32}"/checksum="KEYED"/' "$1"; }
round_trip() { # round_trip <document>: reads it, writes output.xml, reads that, compares
    rm -f output.xml
    run "$build/zephyrant" -q -l "$1" >load1.out 2>&1 || return 1
    mv output.xml first.xml
    run "$build/zephyrant" -q -l first.xml >load2.out 2>&1 || return 1
    cmp -s first.xml output.xml
}
check "saved document reads back and rewrites identically" round_trip "$source/tests/cli/saved.xml"
check "saved document keeps its content" cmp -s <(masked first.xml) <(masked "$source/tests/cli/saved.xml")

# A whole quiet run with its document: every benchmark once, each worker's results checked by
# the program itself (a wrong result ends it with a non-zero status).
# Emulated rates never settle, so re-measuring would only repeat the work.
check "-q -n -o: exit status" run "$build/zephyrant" -q -n --no-remeasure -o whole.xml
check "document: platform is 64-bit ARM Linux" \
    grep -q '<metric id="1" name="Platform" value="Linux ARM (64-bit)"' whole.xml
check "document: SIMD metric is 1" grep -q '<metric id="18" name="SIMD" value="1"' whole.xml
check "document: 21 benchmarks, 39 results" \
    test "$(grep -c '<benchmark ' whole.xml)-$(grep -c '<result ' whole.xml)" = 21-39
check "document: vector results of the dot product and the stream kernels" \
    test "$(grep -c 'simd="1"' whole.xml)" = 6
check "document: well-formed" xmllint --noout whole.xml
check "document reads back and rewrites identically" round_trip whole.xml
# ZEPHYRANT_KEEP_DOCUMENT names a file to keep the document in, for a person to read.
if [ -n "${ZEPHYRANT_KEEP_DOCUMENT:-}" ]; then cp whole.xml "$ZEPHYRANT_KEEP_DOCUMENT"; fi

if [ "$mode" = test ]; then
    # Every catalogue code on its own: exit status 0 and its benchmark's lines in the report.
    codes=$(sed -nE 's/^ *k[A-Za-z]+ = ([1-4][0-9]{2}),$/\1/p' "$source/framework/types.h")
    [ "$(echo $codes | wc -w)" = 21 ] || fail "21 catalogue codes in framework/types.h"
    single() { # single <code>: the run, its status and its result lines
        run "$build/zephyrant" -n --no-remeasure -b "$1" >"b$1.out" 2>&1 &&
            grep -q 'single-threaded\|multi-threaded' "b$1.out"
    }
    for code in $codes; do check "-b $code" single "$code"; done
fi

echo "arm64: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
