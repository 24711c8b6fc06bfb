#!/usr/bin/env bash
# Renders the result browser's pages in headless Chromium: a result's page, the comparison of
# three results (wide and phone-sized) and a search. Saves screenshots and checks each page's
# DOM. Exit 77 (skipped) when Chromium is not installed.
# Usage: view_screenshot.sh SERVER_BINARY SAMPLE_UPLOAD_BINARY OUTPUT_DIR
set -euo pipefail
server_bin=$1 upload_bin=$2 out_dir=$3
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
    echo "chromium not installed; skipped (scripts/install-deps installs it)"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/server_process.sh"
work=$(mktemp -d)
trap 'stop_server; rm -rf "$work"' EXIT
mkdir -p "$out_dir"

start_server "$server_bin" 127.0.0.1:0 "$work/results.db" "$work/server.log"
read -r id key < <("$upload_bin" "$SERVER_HOST")
read -r id2 _ < <("$upload_bin" "$SERVER_HOST" 0 2100 "Test Processor 3000")
read -r id3 _ < <("$upload_bin" "$SERVER_HOST" 0 640 "<b>Other</b> CPU & Co")
base="http://$SERVER_HOST"

chrome() {
    timeout 60 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --hide-scrollbars --user-data-dir="$(mktemp -d "$work/profile.XXXXXX")" "$@" \
        2>>"$work/chromium.log"
}
# picture NAME URL WIDTH,HEIGHT: the page's picture in OUTPUT_DIR/NAME.png.
picture() {
    chrome --screenshot="$out_dir/$1.png" --window-size="$3" "$2" >/dev/null
    [ -s "$out_dir/$1.png" ] || { echo "$1: no screenshot"; exit 1; }
}
# shot NAME URL WIDTH,HEIGHT: the picture, and the page's DOM in $work/NAME.html.
shot() {
    chrome --dump-dom "$2" >"$work/$1.html"
    picture "$@"
}
expect() {  # expect NAME TEXT WHY
    grep -qF -- "$2" "$work/$1.html" || { echo "$1: $3 missing"; exit 1; }
}

shot view "$base/zephyrant2/view?id=$id" 1200,1600
expect view '<table class="scores">' "score table"
expect view 'Zephyrant Score' "overall score"
expect view '<svg' "bar charts"
expect view 'Rank 2 of 2 with processor' "standing among the same processor"
expect view "/compare?ids=$id,$id2" "link to compare with the other result"

shot compare "$base/compare?ids=$id,$id2,$id3" 1200,1700
expect compare 'Comparison of 3 results' "heading"
expect compare "Result $id3</a>" "third result's column"
expect compare '×1.70' "ratio of the second result's score to the first"
expect compare '&lt;b&gt;Other&lt;/b&gt; CPU &amp; Co' "escaped processor name"
expect compare 'name="viewport"' "viewport tag"
picture compare-phone "$base/compare?ids=$id,$id2,$id3" 400,900

shot search "$base/?processor=test+processor&min_score=100" 1200,900
expect search '2 results, newest first; page 1 of 1.' "count of matches"
expect search 'value="test processor"' "the filter kept in the form"
if grep -qF 'Other</b>' "$work/search.html"; then echo "search: filter let another processor through"; exit 1; fi
echo "result $id, comparison of $id,$id2,$id3 and a search rendered; screenshots in $out_dir"
