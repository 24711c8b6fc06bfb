#!/usr/bin/env bash
# The program on odd and hostile input: load-mode paths that are no readable document, documents
# that declare entities or carry huge scores, edited documents, failed writes and exit statuses.
# Usage: hostile_input_test.sh <zephyrant binary> <folder with saved.xml>
set -u
program=$(realpath "$1")
fixtures=$(realpath "$2")
source "$(dirname "$0")/checks.sh"

# run <name> <args...>: at most 30 s, output at most 64 MiB; stdout, stderr, status in files.
run() {
    local name=$1
    shift
    timeout 30 "$program" "$@" </dev/null 2>"$name.err" | head -c 67108864 >"$name.out"
    echo "${PIPESTATUS[0]}" >"$name.status"
}

empty_document() {
    grep -q '^<sections>$' output.xml && ! grep -q '<metric ' output.xml &&
        grep -q '^<score>0</score>$' output.xml
}

# Paths that are no regular readable file of a sane size: the empty document, at once.
mkdir folder
mkfifo fifo
truncate -s 2G sparse.xml
head -c 5000000 /dev/zero | tr '\0' ' ' >huge.xml
for path in folder fifo /dev/zero sparse.xml huge.xml; do
    rm -f output.xml
    run load -q -l "$path"
    expect_status load 0
    empty_document || fail "-l $path: output.xml is not the empty document"
done

# A text with a document type declaration is not a saved document, and nothing is expanded.
{
    printf '<!DOCTYPE zephyrant [<!ENTITY a "%s">]>\n' "$(head -c 50000 /dev/zero | tr '\0' x)"
    printf '<zephyrant><score>5</score><metrics><metric id="1" name="n" value="'
    for _ in $(seq 2000); do printf '&a;'; done
    printf '" ivalue="0" /></metrics><sections></sections></zephyrant>\n'
} >entities.xml
rm -f output.xml
run entities -q -l entities.xml
expect_status entities 0
empty_document || fail "DTD: output.xml is not the empty document"
[ "$(stat -c %s output.xml)" -lt 1000 ] || fail "DTD: output.xml is large"

# A huge saved score draws a bar of at most 4,000 characters.
sed 's|<score>1085</score>|<score>2147483647</score>|' "$fixtures/saved.xml" >huge_score.xml
run bars -q -l huge_score.xml
[ "$(awk '{ if (length($0) > n) n = length($0) } END { print n }' bars.out)" -le 4100 ] ||
    fail "bar of a huge score is longer than 4,000 characters"

# An edited document keeps the checksum it came with and is reported; a genuine one is silent.
original=$(grep -o 'checksum="[0-9a-f]*"' "$fixtures/saved.xml")
run genuine -q -l "$fixtures/saved.xml"
[ -s genuine.err ] && fail "genuine document: a warning"
sed 's|<score>1085</score>|<score>9999</score>|' "$fixtures/saved.xml" >edited.xml
# Re-signing of the edited score would show as a checksum different from the one it came with.
run edited -q -l edited.xml
expect_status edited 0
grep -q 'warning' edited.err || fail "edited document: no warning"
[ "$(wc -l <edited.err)" = 1 ] || fail "edited document: more than one line on standard error"
grep -qF "$original" output.xml || fail "edited document: its checksum was replaced"
grep -q '<score>9999</score>' output.xml || fail "edited document: not written as read"
sed 's| checksum="[0-9a-f]*"||' "$fixtures/saved.xml" >unsigned.xml
run unsigned -q -l unsigned.xml
grep -q 'checksum=""' output.xml || fail "unsigned document: not written with an empty checksum"

# A write that fails (here: over the file size limit) leaves the earlier output.xml whole and
# ends with status 1.
printf 'earlier\n' >output.xml
(trap '' XFSZ; ulimit -f 1; run limited -q -l "$fixtures/saved.xml")
expect_status limited 1
[ "$(cat output.xml)" = "earlier" ] || fail "failed write: the earlier output.xml was lost"
grep -qF 'cannot write to file "output.xml"' limited.err || fail "failed write: message"
ls -A | grep -q '^\.zephyrant-' && fail "failed write: a temporary file was left"
rm -f output.xml
mkdir output.xml
run blocked -q -l "$fixtures/saved.xml"
expect_status blocked 1
rmdir output.xml

# Exit statuses: usage errors 2, help 0, an unknown benchmark 1, an output file that cannot be
# written 1 before anything runs (at once, nothing left behind).
for args in "-x" "-b" "-q -l" "-o"; do
    run usage $args
    expect_status usage 2
    grep -q '^Usage:$' usage.out || fail "$args: no usage text"
done
for args in "-h" "-?"; do
    run help $args
    expect_status help 0
done
run unknown -q -b 999
expect_status unknown 1
for target in "$work/missing/out.xml" "$work/folder"; do
    start=$SECONDS
    run unwritable -q -n -o "$target"
    expect_status unwritable 1
    [ $((SECONDS - start)) -lt 20 ] || fail "-o $target: the suite ran"
    grep -qF "zephyrant: cannot write to file \"$target\"." unwritable.err || fail "-o $target: message"
done
[ -e "$work/missing" ] && fail "-o: a file was left behind"

finish "hostile-input"
