#!/usr/bin/env bash
# Result server under load, on loopback only: seeds COUNT results through uploads (reporting
# uploads per second), then measures view, search and compare page requests per second with wrk,
# each run bounded in requests and time, the three kinds alternating ROUNDS times.
#   bench/server_load.sh BUILD_DIR sqlite|postgresql [COUNT=10000] [ROUNDS=3]
# The PostgreSQL engine runs on a throw-away server (tests/server/with_postgresql.sh --durable,
# fsync on). Needs wrk (apt-get install wrk).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: server_load.sh BUILD_DIR sqlite|postgresql [COUNT] [ROUNDS]}" && pwd)
engine=${2:?engine: sqlite or postgresql}
count=${3:-10000}
rounds=${4:-3}
duration=10s           # each wrk run ends after this long ...
requests=100000        # ... or after this many requests (then the rate shown is a lower bound)
connections=8
threads=2
uploaders=8

command -v wrk >/dev/null || { echo "server_load: wrk is missing (apt-get install wrk)" >&2; exit 77; }
if [ "$engine" = postgresql ] && [ -z "${ZEPHYRANT_TEST_POSTGRESQL:-}" ]; then
    exec "$root/tests/server/with_postgresql.sh" --durable "$0" "$@"
fi

work=$(mktemp -d /tmp/zephyrant-load-XXXXXX)
server_pid=""
cleanup() {
    [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; }
    rm -rf "$work"
}
trap cleanup EXIT
case "$engine" in
    sqlite) database="$work/results.db" ;;
    postgresql) database="$ZEPHYRANT_TEST_POSTGRESQL" ;;
    *) echo "server_load: engine is sqlite or postgresql" >&2; exit 2 ;;
esac

"$build/zephyrant-server" --listen 127.0.0.1:0 --database "$database" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
    grep -q "listening on" "$work/server.out" && break
    sleep 0.1
done
port=$(sed -n 's/.*listening on 127.0.0.1:\([0-9]*\).*/\1/p' "$work/server.out")
[ -n "$port" ] || { cat "$work/server.out" >&2; exit 1; }
echo "engine $engine; server on 127.0.0.1:$port; $(nproc) processors; load $(cut -d' ' -f1-3 /proc/loadavg)"

"$build/bench_server_seed" "127.0.0.1:$port" "$count" "$uploaders"

# Servers without the search and comparison pages: search is the front page, compare skipped.
kinds="view search compare"
search_path="/search?processor=Bench+Processor+"
if [ "$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/search")" = 404 ]; then
    echo "no /search or /compare on this server: search measures the front page, compare skipped"
    kinds="view search"
    search_path="/?processor=Bench+Processor+"
fi

# Random ids, processors and pages, so that no one cached row answers every request. Each wrk
# thread stops itself after its share of the request bound.
cat >"$work/load.lua" <<LUA
local kind = os.getenv("LOAD_KIND")
local count = $count
local limit = math.ceil($requests / $threads)
local done = 0
function setup(thread) thread:set("seed", math.random(1, 1000000)) end
function init() math.randomseed(seed) end
function request()
    local path
    if kind == "view" then
        path = "/zephyrant2/view?id=" .. math.random(1, count)
    elseif kind == "search" then
        path = "$search_path" .. math.random(0, 39) ..
               "&page=" .. math.random(1, 3)
    else
        local a = math.random(1, count)
        local b = a % count + 1
        path = "/compare?ids=" .. a .. "," .. b .. "," .. (b % count + 1)
    end
    return wrk.format("GET", path)
end
function response(status)
    done = done + 1
    if done >= limit then wrk.thread:stop() end
end
LUA

for round in $(seq "$rounds"); do
    for kind in $kinds; do
        out=$(LOAD_KIND=$kind wrk -t"$threads" -c"$connections" -d"$duration" --timeout 5s \
                  -s "$work/load.lua" "http://127.0.0.1:$port" 2>&1)
        rps=$(echo "$out" | sed -n 's/^Requests\/sec: *//p')
        total=$(echo "$out" | sed -n 's/^ *\([0-9]*\) requests in \([^,]*\),.*/\1 requests in \2/p')
        latency=$(echo "$out" | sed -n 's/^ *Latency *\([^ ]*\).*/\1/p')
        bad=$(echo "$out" | sed -n 's/^ *Non-2xx or 3xx responses: *//p')
        bound=""
        [ "${total%% *}" -lt "$requests" ] || bound=" (request bound reached: at least this)"
        echo "round $round $kind: $rps requests/s$bound ($total, mean latency $latency," \
             "non-2xx ${bad:-0})"
    done
done
