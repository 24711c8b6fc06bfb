#!/usr/bin/env bash
# Accessibility check of the result browser's pages: axe-core run in headless Chromium on a
# result's page and a comparison of three results (desktop and phone widths each) and a search.
# Fails on any finding of serious or critical impact; the findings go to OUTPUT_DIR/accessibility.json.
# The npm packages (tests/server/page_checks/package-lock.json) are installed into
# BUILD_DIR/page_checks, never into the source tree. Exit 77 (skipped) without Chromium, Node.js
# and npm, or when the packages cannot be installed.
# Usage: page_accessibility.sh SERVER_BINARY SAMPLE_UPLOAD_BINARY BUILD_DIR OUTPUT_DIR
set -euo pipefail
server_bin=$1 upload_bin=$2 build_dir=$3 out_dir=$4
browser=$(command -v chromium || command -v chromium-browser || true)
for need in "$browser" node npm; do
    if [ -z "$need" ] || ! command -v "$need" >/dev/null; then
        echo "chromium, node and npm are needed; skipped"
        exit 77
    fi
done
here=$(cd "$(dirname "$0")" && pwd)
checks="$build_dir/page_checks"
mkdir -p "$checks" "$out_dir"
if ! cmp -s "$here/page_checks/package-lock.json" "$checks/package-lock.json" || [ ! -d "$checks/node_modules" ]; then
    cp "$here/page_checks/package.json" "$here/page_checks/package-lock.json" "$checks/"
    if ! timeout 300 npm ci --prefix "$checks" --no-audit --no-fund --loglevel=error; then
        rm -f "$checks/package-lock.json"
        echo "the npm packages could not be installed; skipped"
        exit 77
    fi
fi

. "$here/server_process.sh"
. "$here/page_fixture.sh"
work=$(mktemp -d)
trap 'stop_server; rm -rf "$work"' EXIT
start_server "$server_bin" 127.0.0.1:0 "$work/results.db" "$work/server.log"
seed_results "$upload_bin"
base="http://$SERVER_HOST"

NODE_PATH="$checks/node_modules" timeout 180 node "$here/page_checks/check_pages.js" "$browser" \
    "$out_dir/accessibility.json" \
    "view=$base/zephyrant2/view?id=$FIRST@1280" \
    "view-phone=$base/zephyrant2/view?id=$FIRST@390" \
    "compare=$base/compare?ids=$FIRST,$SECOND,$THIRD@1280" \
    "compare-phone=$base/compare?ids=$FIRST,$SECOND,$THIRD@390" \
    "search=$base/?processor=test+processor@1280"
