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

# Unknown numeric codes, alone or in a list, each show their empty block; the status is 1.
run unknown_list /dev/null -b 0,999
expect_status unknown_list 1
{ cat header.txt; printf '  Unknown Benchmark\n  Unknown Benchmark\n'; } >unknown_list.expected
expect_same unknown_list.out unknown_list.expected "-b 0,999: two empty Unknown Benchmark blocks"

# In a list the known codes still run, in the order given, after an unknown one.
run mixed /dev/null -b 999,302
expect_status mixed 1
[ "$(grep -c 'Read Sequential' mixed.out)" -ge 1 ] || fail "-b 999,302: 302 did not run"
[ "$(grep -n 'Unknown Benchmark' mixed.out | cut -d: -f1)" -lt \
  "$(grep -n 'Read Sequential' mixed.out | head -1 | cut -d: -f1)" ] || fail "-b 999,302: order"

# Text that is not a code or a list of codes is a usage error that points to --list; nothing runs.
for value in abc 202x 101, , '' -5 101,,202 ' 101' 99999999999; do
    run badcode /dev/null -b "$value"
    expect_status badcode 2
    expect_contains badcode.err "zephyrant: -b \"$value\": "
    expect_contains badcode.err "--list"
    expect_same badcode.out "$expected_usage" "-b '$value': usage text"
done

# The list: every code with its name and instances, no header, status 0 whatever else is asked.
run list /dev/null --list -n
expect_status list 0
expect_contains list.out "202   Dot Product       Floating Point  1T, MT, 1T vec, MT vec"
expect_contains list.out "401   Stream Copy       Stream          1T, 1T vec"
expect_lacks list.out "Zephyrant 2.1.13 :"
[ "$(grep -c '^[1-4]0[0-9] ' list.out)" = 21 ] || fail "--list: not 21 benchmark lines"

# A server address that is not host[:port] is a usage error; nothing after the port is taken.
for value in '' host: host:0 host:65536 'host/x' 'host:80/x' 'user@host' 'http://host' \
             '[::1' 'ho st' '256.0.0.1'; do
    run badserver /dev/null -n --server "$value"
    expect_status badserver 2
    expect_contains badserver.err "zephyrant: --server \"$value\": "
    expect_same badserver.out "$expected_usage" "--server '$value': usage text"
done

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
