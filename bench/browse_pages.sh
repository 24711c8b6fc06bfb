#!/usr/bin/env bash
# Result browser pages of two builds of the server, side by side on loopback: page sizes, then
# pages per second (wrk) for a result's page, a comparison of 8 wide results and a search, the
# two builds alternating ROUNDS times. Both serve copies of one database seeded by the second
# build's sample uploader: 8 results of 24 benchmarks (48 runs) each and 200 small ones.
#   bench/browse_pages.sh OLD_BUILD_DIR NEW_BUILD_DIR [ROUNDS=3] [SECONDS=5]
# Needs wrk and curl.
set -euo pipefail
old=$(cd "${1:?usage: browse_pages.sh OLD_BUILD_DIR NEW_BUILD_DIR [ROUNDS] [SECONDS]}" && pwd)
new=$(cd "${2:?new build dir}" && pwd)
rounds=${3:-3}
seconds=${4:-5}
command -v wrk >/dev/null || { echo "browse_pages: wrk is missing (apt-get install wrk)" >&2; exit 77; }
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tests/server/server_process.sh"
work=$(mktemp -d /tmp/zephyrant-pages-XXXXXX)
pids=()
cleanup() {
    stop_server
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

start_server "$new/zephyrant-server" 127.0.0.1:0 "$work/seed.db" "$work/seed.log"
upload="$new/zephyrant_sample_upload"
for n in 0 1 2 3 4 5 6 7; do
    "$upload" "$SERVER_HOST" 2000 $((1234 - 90 * n)) "Wide Processor $((n % 3))" 24 >/dev/null
done
for n in $(seq 200); do
    "$upload" "$SERVER_HOST" 0 $((500 + (n * 37) % 3000)) "Bench Processor $((n % 20))" >/dev/null
done
stop_server
cp "$work/seed.db" "$work/old.db"
cp "$work/seed.db" "$work/new.db"

declare -A host
for side in old new; do
    build=$old
    [ "$side" = new ] && build=$new
    start_server "$build/zephyrant-server" 127.0.0.1:0 "$work/$side.db" "$work/$side.log"
    host[$side]=$SERVER_HOST
    pids+=("$SERVER_PID")
    SERVER_PID=
done

declare -A path=([view]="/zephyrant2/view?id=1" [compare8]="/compare?ids=1,2,3,4,5,6,7,8"
                 [compare3]="/compare?ids=1,2,3" [search]="/?processor=bench+processor")
echo "$(nproc) processors; load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "page sizes (bytes of HTML), old -> new:"
for kind in view compare3 compare8 search; do
    sizes=""
    for side in old new; do
        sizes+=" $(curl -s -o /dev/null -w '%{size_download}' "http://${host[$side]}${path[$kind]}")"
    done
    echo "  $kind:$sizes"
done

echo "pages per second (wrk, 2 threads, 8 connections, ${seconds}s a run), alternating:"
declare -A runs
for kind in view compare8 search; do
    for _ in $(seq "$rounds"); do
        for side in old new; do
            rate=$(wrk -t2 -c8 -d"${seconds}s" "http://${host[$side]}${path[$kind]}" |
                   sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p')
            runs[$kind.$side]+=" $rate"
        done
    done
    for side in old new; do
        echo "  $kind $side:${runs[$kind.$side]}" |
            awk '{best=0; low=1e18; for (i=3; i<=NF; ++i) {if ($i>best) best=$i; if ($i<low) low=$i}
                  printf "%s best %.0f, spread %.0f (runs:", $0, best, best-low; print ")"}' |
            sed 's/:\(.*\) best/ best/; s/(runs:)/(runs:'"${runs[$kind.$side]}"')/'
    done
done
echo "load afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
