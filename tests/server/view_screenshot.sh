#!/usr/bin/env bash
# Renders the result browser's pages in headless Chromium: a result's page and the comparison
# of three results (one at 0.93 and one at 0.40 of the first), each at desktop and phone widths,
# and a search. Saves screenshots and checks each page's DOM for what matters: the charts with one
# bar per result and instance, collapsed rows, ratios with their direction in words.
# Exit 77 (skipped) when Chromium is not installed.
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
. "$here/page_fixture.sh"
work=$(mktemp -d)
trap 'stop_server; rm -rf "$work"' EXIT
mkdir -p "$out_dir"

start_server "$server_bin" 127.0.0.1:0 "$work/results.db" "$work/server.log"
seed_results "$upload_bin"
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
count() {  # count NAME TEXT: how often TEXT occurs in the page
    grep -oF -- "$2" "$work/$1.html" | wc -l
}
expect_count() {  # expect_count NAME TEXT N WHY
    local n
    n=$(count "$1" "$2")
    [ "$n" -eq "$3" ] || { echo "$1: $4: $n times, not $3"; exit 1; }
}

shot view "$base/zephyrant2/view?id=$FIRST" 1280,2000
expect view '<table class="scores">' "score table"
expect view 'rank 3 of 7, 2 results score higher' "standing among the same processor"
expect view "/compare?ids=$FIRST,$SECOND" "link to compare with the other result"
expect view "href=\"/api/results/$FIRST.csv\"" "link to the result's CSV"
# Bars against the reference: overall and two sections, then the Integer section's two runs.
expect_count view '<svg class="chart reference"' 2 "charts against the reference machine"
expect_count view '<line class="ref"' 5 "reference marks on the bars"
expect_count view 'fill="#1f5fa8"' 5 "bars against the reference"
expect_count view '<svg class="chart histogram"' 1 "distribution among the processor's results"
expect view '▼ this result' "the result's mark in the distribution"
picture view-phone "$base/zephyrant2/view?id=$FIRST" 390,2200

shot compare "$base/compare?ids=$FIRST,$SECOND,$THIRD" 1280,1700
expect compare 'Comparison of 3 results' "heading"
expect compare "Result $THIRD</a>" "third result's column"
expect compare '▼ ×0.93' "ratio of the second result's score to the first, with its direction"
expect compare '▼ ×0.40' "ratio of the third result's score to the first, with its direction"
expect compare '&lt;b&gt;Other&lt;/b&gt; CPU &amp; Co' "escaped processor name"
expect compare 'name="viewport"' "viewport tag"
expect compare '<p class="same"><b>Same on all:</b> Platform <b>Linux x86-64</b>; Logical Processors <b>2</b>' "identical system rows collapsed"
expect compare '<td class="diff">&lt;b&gt;Other' "the differing processor highlighted"
expect compare "href=\"/api/compare.csv?ids=$FIRST,$SECOND,$THIRD\"" "link to the comparison's CSV"
# A summary chart and one per section with runs, a panel per row (overall, two sections, two
# runs); each result has one bar in each, in its own colour.
expect_count compare '<figure class="chart">' 2 "grouped bar charts"
expect_count compare '<svg class="chart grouped"' 5 "chart panels"
for colour in '#1f5fa8' '#c25a00' '#2e7d32'; do
    [ "$(grep -oE "height=\"10\" fill=\"$colour\"" "$work/compare.html" | wc -l)" -eq 5 ] ||
        { echo "compare: not one bar of colour $colour per row"; exit 1; }
done
shot compare-phone "$base/compare?ids=$FIRST,$SECOND,$THIRD" 390,2400

shot search "$base/?processor=test+processor&min_score=100" 1280,900
expect search '7 results, newest first; page 1 of 1.' "count of matches"
expect search 'value="test processor"' "the filter kept in the form"
expect search 'href="/api/search.csv?processor=test%20processor&amp;min_score=100&amp;per_page=50"' "link to the page's CSV"
if grep -qF 'Other</b>' "$work/search.html"; then echo "search: filter let another processor through"; exit 1; fi
echo "result $FIRST, comparison of $FIRST,$SECOND,$THIRD and a search rendered; screenshots in $out_dir:"
ls "$out_dir"/*.png
