#!/usr/bin/env bash
# Renders a stored result's view page in headless Chromium: saves a screenshot and checks that
# the page's DOM holds the score table. Exit 77 (skipped) when Chromium is not installed.
# Usage: view_screenshot.sh SERVER_BINARY SAMPLE_UPLOAD_BINARY OUTPUT_DIR
set -euo pipefail
server_bin=$1 upload_bin=$2 out_dir=$3
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
    echo "chromium not installed; skipped"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/server_process.sh"
work=$(mktemp -d)
trap 'stop_server; rm -rf "$work"' EXIT
mkdir -p "$out_dir"

start_server "$server_bin" 127.0.0.1:0 "$work/results.db" "$work/server.log"
read -r id key < <("$upload_bin" "$SERVER_HOST")
url="http://$SERVER_HOST/zephyrant2/view?id=$id"

chrome() {
    timeout 60 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$(mktemp -d "$work/profile.XXXXXX")" "$@" 2>>"$work/chromium.log"
}
chrome --dump-dom "$url" >"$work/dom.html"
chrome --screenshot="$out_dir/view.png" --window-size=1200,1600 "$url" >/dev/null

grep -q '<table class="scores">' "$work/dom.html" || { echo "score table missing"; exit 1; }
grep -q 'Zephyrant Score' "$work/dom.html" || { echo "overall score missing"; exit 1; }
grep -q '<svg' "$work/dom.html" || { echo "bar charts missing"; exit 1; }
[ -s "$out_dir/view.png" ] || { echo "no screenshot"; exit 1; }
echo "view page of result $id rendered; screenshot in $out_dir/view.png"
