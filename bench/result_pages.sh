#!/usr/bin/env bash
# Pages per second of the result server over seeded databases (bench_result_seed): the front
# list, a processor search as people type it, a result's page, a comparison of 3 and the results
# API, for every server given, the servers alternating page by page ROUNDS times. Prints one row
# per page and server: best, spread (best - worst) and every run.
#   bench/result_pages.sh [-r ROUNDS] [-d SECONDS] [-s SEARCH] LABEL=SERVER_BINARY@DATABASE ...
# DATABASE is an SQLite file or a postgresql:// URI; the server may change its schema, so give
# each build a database of its own. Needs wrk and curl. wrk: 2 threads, 8 connections.
set -euo pipefail
rounds=3 seconds=10 search="Ryzen 7"
while getopts r:d:s: option; do
    case $option in
        r) rounds=$OPTARG ;;
        d) seconds=$OPTARG ;;
        s) search=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: result_pages.sh [-r ROUNDS] [-d SECONDS] [-s SEARCH] LABEL=SERVER@DATABASE ..." >&2; exit 2; }
command -v wrk >/dev/null || { echo "result_pages: wrk is missing (apt-get install wrk)" >&2; exit 77; }
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tests/server/server_process.sh"
work=$(mktemp -d /tmp/zephyrant-result-pages-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

labels=()
declare -A host
for spec in "$@"; do
    label=${spec%%=*} rest=${spec#*=}
    binary=${rest%%@*} database=${rest#*@}
    # Opening may build indexes over a large table first: wait up to ten minutes.
    "$binary" --listen 127.0.0.1:0 --database "$database" --access-log off >"$work/$label.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 6000); do
        grep -q "listening on" "$work/$label.log" && break
        kill -0 "${pids[-1]}" 2>/dev/null || { cat "$work/$label.log" >&2; exit 1; }
        sleep 0.1
    done
    host[$label]=$(sed -n 's/.*listening on //p' "$work/$label.log")
    [ -n "${host[$label]}" ] || { echo "result_pages: $label did not start" >&2; exit 1; }
    labels+=("$label")
done

# The pages: results near the middle of the table, so that neither end is favoured.
first=${labels[0]}
newest=$(curl -s "http://${host[$first]}/api/search?per_page=1" | grep -o '"id": *[0-9]*' | head -n1 | grep -o '[0-9]*$')
[ -n "$newest" ] || { echo "result_pages: no results in the first database" >&2; exit 1; }
middle=$((newest / 2))
typed=$(printf '%s' "$search" | sed 's/ /+/g')
pages=(front search view compare3 api)
declare -A path=([front]="/" [search]="/?processor=$typed" [view]="/zephyrant2/view?id=$middle"
                 [compare3]="/compare?ids=$middle,$((middle + 1)),$((middle + 2))"
                 [api]="/api/results")
# The results list answers at /api/results where every server has it; else at /api/search.
for label in "${labels[@]}"; do
    [ "$(curl -s -o /dev/null -w '%{http_code}' "http://${host[$label]}/api/results")" = 200 ] ||
        path[api]="/api/search"
done
for page in "${pages[@]}"; do
    for label in "${labels[@]}"; do
        status=$(curl -s -o /dev/null -w '%{http_code}' "http://${host[$label]}${path[$page]}")
        [ "$status" = 200 ] || echo "result_pages: $label answers ${path[$page]} with $status" >&2
    done
done

echo "$(nproc) processors; load $(cut -d' ' -f1-3 /proc/loadavg); search \"$search\"; result $middle; list ${path[api]}"
echo "requests/s (wrk -t2 -c8 -d${seconds}s), servers alternating, $rounds rounds:"
declare -A runs
for page in "${pages[@]}"; do
    for _ in $(seq "$rounds"); do
        for label in "${labels[@]}"; do
            rate=$(wrk -t2 -c8 -d"${seconds}s" "http://${host[$label]}${path[$page]}" |
                   sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p')
            runs[$page.$label]+=" ${rate:-0}"
        done
    done
    for label in "${labels[@]}"; do
        echo "${runs[$page.$label]}" | awk -v page="$page" -v label="$label" -v all="${runs[$page.$label]}" '
            {best = 0; low = 1e18; for (i = 1; i <= NF; ++i) {if ($i > best) best = $i; if ($i < low) low = $i}
             printf "  %-9s %-12s best %8.1f  spread %7.1f  (runs:%s)\n", page, label, best, best - low, all}'
    done
done
echo "load afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
