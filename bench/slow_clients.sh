#!/usr/bin/env bash
# Runs bench/slow_clients.py against a fresh result server on a free loopback port, seeded with
# one sample upload; prints the server's memory at the end.
# Usage: bench/slow_clients.sh [BUILD_DIR] [SERVER_BINARY]   (SECONDS_HELD=20 by default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
server=${2:-$build/zephyrant-server}
work=$(mktemp -d)
"$server" --listen 127.0.0.1:0 --database "$work/results.db" >"$work/log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do grep -q listening "$work/log" && break; sleep 0.1; done
host=$(sed -n 's/.*listening on //p' "$work/log")
read -r id _ < <("$build/zephyrant_sample_upload" "$host")
curl -s "http://$host/zephyrant2/document?id=$id" >"$work/document.xml"
salt=$(sed -n 's/.*g_uploadSalt\[\] = "\(.*\)";/\1/p' "$build/generated/submit/build_settings.h")
status=0
python3 "$here/slow_clients.py" "$host" "$work/document.xml" "$salt" \
    --seconds "${SECONDS_HELD:-20}" || status=$?
grep -E 'VmHWM|VmRSS' "/proc/$pid/status" | tr -s ' \t' ' ' | tr '\n' ' '
echo
exit $status
