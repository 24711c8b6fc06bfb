#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs from there: the
# layout, a single benchmark, the server's help, and the long options.
# Usage: installed_tree_test.sh <build dir> <version> <web address>
set -u
build=$(realpath "$1") version=$2 web_address=$3
source "$(dirname "$(realpath "$0")")/../cli/checks.sh"
prefix=$work

cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
    { cat "$prefix/install.log"; echo "FAIL: cmake --install"; exit 1; }

for file in bin/zephyrant bin/zephyrant-server \
            share/man/man1/zephyrant.1.gz share/man/man1/zephyrant-server.1.gz \
            share/doc/zephyrant/README.md share/doc/zephyrant/LICENSE \
            share/doc/zephyrant/copyright share/doc/zephyrant/changelog.gz \
            share/doc/zephyrant-server/copyright share/doc/zephyrant-server/changelog.gz \
            share/lintian/overrides/zephyrant share/lintian/overrides/zephyrant-server \
            lib/systemd/system/zephyrant-server.service lib/sysusers.d/zephyrant.conf; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
grep -qx "ExecStart=$prefix/bin/zephyrant-server --listen 127.0.0.1:8080 --database /var/lib/zephyrant/results.db" \
    "$prefix/lib/systemd/system/zephyrant-server.service" || fail "unit does not start the installed server"

# The installed programs run from an unrelated folder, with nothing of the build on PATH.
cd "$prefix" || exit 1
"$prefix/bin/zephyrant" -b 101 >single.out 2>single.err
status=$?
[ $status -eq 0 ] || fail "zephyrant -b 101: status $status"
grep -q '^  Blowfish$' single.out || fail "zephyrant -b 101: no Blowfish block"
[ "$(grep -c 'threaded scalar' single.out)" -eq 2 ] || fail "zephyrant -b 101: not two result lines"

"$prefix/bin/zephyrant-server" --help >server.out 2>server.err
status=$?
[ $status -eq 0 ] || fail "zephyrant-server --help: status $status"
grep -q '^Usage: zephyrant-server' server.out || fail "zephyrant-server --help: no usage text"

# Both programs of one build name the same version.
for program in zephyrant zephyrant-server; do
    "$prefix/bin/$program" --version >version.out 2>version.err
    status=$?
    [ $status -eq 0 ] || fail "$program --version: status $status"
    [ "$(cat version.out)" = "Zephyrant $version" ] || fail "$program --version printed: $(cat version.out)"
    [ -s version.err ] && fail "$program --version wrote to stderr: $(cat version.err)"
done

"$prefix/bin/zephyrant" -h >short.out 2>/dev/null
short_status=$?
"$prefix/bin/zephyrant" --help >long.out 2>long.err
status=$?
[ $status -eq $short_status ] || fail "--help: status $status, -h gives $short_status"
cmp -s short.out long.out || fail "--help differs from -h"
[ -s long.err ] && fail "--help wrote to stderr: $(cat long.err)"
head -1 long.out | grep -qxF "Zephyrant $version : $web_address" || fail "--help: header"

finish "installed tree"
