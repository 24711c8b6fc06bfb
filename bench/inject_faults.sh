#!/usr/bin/env bash
# Builds a scratch copy of the committed sources with the faults of bench/inject_faults.py and
# runs each fault's benchmark with -b: a caught fault ends with status 3 and no rate for the
# instance it struck. Nothing is written into the source tree; the product build has no faults.
# Usage: inject_faults.sh [scratch folder (default: a new temporary one) [fault...]]
set -u
source_root=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
scratch=${1:-$(mktemp -d)}
shift $(($# > 0 ? 1 : 0))
mkdir -p "$scratch/src"
git -C "$source_root" archive HEAD | tar -x -C "$scratch/src"
python3 "$source_root/bench/inject_faults.py" "$scratch/src" || exit 1
# The shared compiler cache, where there is one: most of the scratch build is unchanged code.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$scratch/src" CCACHE_NOHASHDIR=1
fi
cmake -S "$scratch/src" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release >"$scratch/cmake.log" 2>&1 || exit 1
cmake --build "$scratch/build" -j2 --target zephyrant >"$scratch/build.log" 2>&1 ||
    { tail -n 30 "$scratch/build.log"; exit 1; }
program="$scratch/build/zephyrant"
faults=${*:-$(python3 "$source_root/bench/inject_faults.py" --list)}
printf '%-6s %-6s %-45s %s\n' fault status "first wrong-result line" "rates of the instances"
for fault in $faults; do
    code=${fault:0:3}
    ZFAULT=$fault "$program" -b "$code" </dev/null >"$scratch/$fault.out" 2>"$scratch/$fault.err"
    status=$?
    line=$(grep -m1 'wrong result' "$scratch/$fault.err" | sed 's/.*), //' | cut -c1-45)
    rates=$(grep -oE '[0-9.]+ [KMG]?(B/sec|Flops|Pixels/sec|Nodes/sec|Allocs/sec|[A-Za-z/]+)' "$scratch/$fault.out" | head -4 | tr '\n' ';')
    printf '%-6s %-6s %-45s %s\n' "$fault" "$status" "${line:-none}" "$rates"
done
