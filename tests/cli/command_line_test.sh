#!/usr/bin/env bash
# The zephyrant program's options, modes, messages and exit statuses, run as a user would.
# Usage: command_line_test.sh <zephyrant binary> <folder with expected_usage.txt> <result host>
#        <web address> <test build of the program, whose result host is the test's own port>
set -u
program=$(realpath "$1")
test_host_program=$(realpath "$5")
usage_template=$(realpath "$2")/expected_usage.txt
source "$(dirname "$0")/checks.sh"
expected_usage=$work/expected_usage.txt
sed -e "s|@RESULT_HOST@|$3|g" -e "s|@WEB_ADDRESS@|$4|g" "$usage_template" >"$expected_usage"

# run <name> <stdin file> <args...>: stdout, stderr and status into $work/<name>.{out,err,status}
run() {
    local name=$1 input=$2
    shift 2
    "$program" "$@" <"$input" >"$name.out" 2>"$name.err"
    echo $? >"$name.status"
}

printf 'Zephyrant 2.1.13 : %s\n\n' "$4" >header.txt
printf 'n' >answer_no.txt

# Help is a success; an unknown option is a usage error (status 2) after the same text.
for option in -h -? -x; do
    run help /dev/null "$option"
    if [ "$option" = -x ]; then expect_status help 2; else expect_status help 0; fi
    expect_same help.out "$expected_usage" "$option: usage text"
done

for order in "-s -n" "-n -s"; do
    run conflict /dev/null $order
    expect_status conflict 255
    expect_same conflict.out "$expected_usage" "$order: usage text"
    [ "$(cat conflict.err)" = "zephyrant: -n conflicts with -s." ] || fail "$order: message"
done

run unknown /dev/null -b 999
expect_status unknown 1
{ cat header.txt; printf '  Unknown Benchmark\n'; } >unknown.expected
expect_same unknown.out unknown.expected "-b 999: empty Unknown Benchmark"

# Options end at the first other argument: the -h after it is ignored.
run trailing /dev/null -b 999 extra -h
expect_status trailing 1
expect_same trailing.out unknown.expected "-b 999 extra -h: arguments after the options ignored"

run quiet /dev/null -q -n -o out.xml
expect_status quiet 0
# Quiet: no header, no report, no prompt; only the empty line that follows every normal run.
[ "$(od -An -c quiet.out | tr -d ' ')" = '\n' ] || fail "-q -n -o: printed more than a line break"
head -n 1 out.xml | grep -q '^<zephyrant version="Zephyrant 2.1.13" checksum="[0-9a-f]*">$' ||
    fail "out.xml: root start tag"
tail -c 14 out.xml | cmp -s - <(printf '</zephyrant>\n\n') || fail "out.xml: end"
[ "$(grep -c '<section ' out.xml)" = 4 ] || fail "out.xml: four sections"
[ "$(grep -c '<benchmark ' out.xml)" = 21 ] || fail "out.xml: 21 benchmarks"
# Every instance runs where the machine has vector kernels; the six vector instances do not elsewhere.
results=39
grep -q '<metric id="18" name="SIMD" value="0"' out.xml && results=33
[ "$(grep -c '<result ' out.xml)" = "$results" ] || fail "out.xml: $results results"
grep -q 'score="-\?0"\|score="-' out.xml && fail "out.xml: a result scored 0 or less"
if command -v xmllint >/dev/null; then xmllint --noout out.xml || fail "out.xml: not well-formed"; fi

# Each run below is a whole normal run of the suite, so the cases share runs: a declined upload
# with an output file, and an accepted one that fails (nothing listens at the result host while
# this test runs). An output file that cannot be written ends the program before it runs
# anything (hostile_input_test.sh).
run declined answer_no.txt -q -o declined.xml
expect_status declined 0
expect_contains declined.out "Submit results to the Zephyrant Result Browser? [Y/n] "
expect_lacks declined.out "Submitting"
[ -s declined.xml ] || fail "declined: file not written"

# End of input at the prompt means yes; the failed upload does not prevent the file. The test
# build uploads to the test port, so a result server on the default address is never written to.
shipped=$program
program=$test_host_program
run accepted /dev/null -q -o accepted.xml
program=$shipped
expect_status accepted 0
expect_contains accepted.out "Submit results to the Zephyrant Result Browser? [Y/n] "
expect_contains accepted.out "Submitting results; this might take a minute or two."
expect_contains accepted.out "Submission failed! "
[ -s accepted.xml ] || fail "accepted: file not written"

# Load mode with a missing file: the empty document is shown (also under -q) and written.
run load /dev/null -q -l missing.xml
expect_status load 0
expect_contains load.out "System Information"
expect_contains load.out "Overall Zephyrant Score:         0"
expect_lacks load.out "Zephyrant 2.1.13 :"
grep -q '^<sections>$' output.xml || fail "load: output.xml"

finish "command-line"
