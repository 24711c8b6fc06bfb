#!/usr/bin/env bash
# Builds the two Debian packages from the build tree and checks what each holds: the client
# package nothing of the server's (no server program, unit, system user or server libraries),
# the server package its unit, user and maintainer scripts; and, where lintian is installed,
# that neither package has a lintian error or warning.
# Usage: packages_test.sh <build dir> <version>
set -u
build=$(realpath "$1") version=$2
source "$(dirname "$(realpath "$0")")/../cli/checks.sh"
out=$work

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) ||
    { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
client=$(ls "$out"/zephyrant_"$version"_*.deb 2>/dev/null)
server=$(ls "$out"/zephyrant-server_"$version"_*.deb 2>/dev/null)
[ -f "$client" ] || { ls "$out"; echo "FAIL: no client package"; exit 1; }
[ -f "$server" ] || { ls "$out"; echo "FAIL: no server package"; exit 1; }

dpkg-deb -c "$client" | awk '{print $6}' >"$out/client.files"
dpkg-deb -c "$server" | awk '{print $6}' >"$out/server.files"
for file in ./usr/bin/zephyrant ./usr/share/man/man1/zephyrant.1.gz \
            ./usr/share/doc/zephyrant/copyright ./usr/share/doc/zephyrant/changelog.gz; do
    grep -qx "$file" "$out/client.files" || fail "client package lacks $file"
done
for file in ./usr/bin/zephyrant-server ./usr/share/man/man1/zephyrant-server.1.gz \
            ./usr/lib/systemd/system/zephyrant-server.service ./usr/lib/sysusers.d/zephyrant.conf \
            ./usr/share/doc/zephyrant-server/copyright ./usr/share/doc/zephyrant-server/changelog.gz; do
    # CPack writes lib/ under /usr; accept either place for the unit and the user.
    grep -qx "$file" "$out/server.files" || grep -qx "${file/\/usr\/lib\//\/lib\/}" "$out/server.files" ||
        fail "server package lacks $file"
done
grep -q 'zephyrant-server\|systemd\|sysusers' "$out/client.files" &&
    fail "client package holds server files: $(grep 'zephyrant-server\|systemd\|sysusers' "$out/client.files" | head -3)"
grep -qx './usr/bin/zephyrant' "$out/server.files" && fail "server package holds the client program"

client_depends=$(dpkg-deb -f "$client" Depends)
server_depends=$(dpkg-deb -f "$server" Depends)
case "$client_depends" in *libpq* | *libsodium* | *libsqlite* | *adduser*)
    fail "client package depends on server libraries: $client_depends" ;; esac
case "$server_depends" in *libpq*) ;; *) fail "server package does not depend on libpq: $server_depends" ;; esac
case "$server_depends" in *adduser*) ;; *) fail "server package does not depend on adduser" ;; esac
mkdir "$out/control"
dpkg-deb -e "$client" "$out/control/client"
dpkg-deb -e "$server" "$out/control/server"
[ -e "$out/control/client/postinst" ] && fail "client package has maintainer scripts"
for script in postinst prerm postrm; do
    [ -x "$out/control/server/$script" ] || fail "server package lacks $script"
done

if command -v lintian >/dev/null 2>&1; then
    for deb in "$client" "$server"; do
        lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1 ||
            fail "lintian on $(basename "$deb"): $(cat "$out/lintian.log")"
    done
else
    echo "lintian not installed: package contents checked, lintian not run"
fi

finish packages
