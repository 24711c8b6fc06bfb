#!/usr/bin/env bash
# Runs two builds of the program alternately (A, B, A, B, ...) on the given benchmark codes and
# prints each instance's score per round, so that machine noise falls on both alike.
# Usage: alternate_builds.sh <program A> <program B> <rounds> <code>...
set -u
first=$1 second=$2 rounds=$3
shift 3
scores() {
    "$1" -b "$2" </dev/null 2>/dev/null |
        awk '/-threaded/ { printf "%s ", $NF ~ /\|/ ? $(NF-1) : $NF }'
}
for code in "$@"; do
    for round in $(seq "$rounds"); do
        for program in "$first" "$second"; do
            printf '%s %s %s load=%s: %s\n' "$code" "$round" "$(basename "$program")" \
                "$(cut -d' ' -f1 /proc/loadavg)" "$(scores "$program" "$code")"
        done
    done
done
