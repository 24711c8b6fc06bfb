#!/usr/bin/env bash
# Runs a command beside a throw-away PostgreSQL server: a cluster made by initdb in a temporary
# folder, listening only on a socket in that folder (no TCP port), removed afterwards. The command
# finds the server in ZEPHYRANT_TEST_POSTGRESQL (a libpq URI). PostgreSQL refuses to run as root,
# so as root the server runs as the package's unprivileged "postgres" user.
#   with_postgresql.sh [--durable] [--variable NAME] COMMAND [ARGS...]
# --durable keeps fsync on (for figures); tests run without it, as the cluster never outlives
# the run. --variable names another variable for the URI, so that two of these can nest and
# give a command two clusters. Exit 77 (skipped) where the server programs are missing; else the
# command's status.
set -uo pipefail
# The programs started here are bounded in memory as well as in time (CTest's TIMEOUT).
ulimit -v $((8 * 1024 * 1024))

durable=0
variable=ZEPHYRANT_TEST_POSTGRESQL
while [ $# -ge 1 ]; do
    case "$1" in
        --durable) durable=1; shift ;;
        --variable) [ $# -ge 2 ] || break; variable=$2; shift 2 ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] || {
    echo "usage: with_postgresql.sh [--durable] [--variable NAME] COMMAND [ARGS...]" >&2
    exit 2
}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
    echo "with_postgresql: SKIPPED: no PostgreSQL server programs (install postgresql)" >&2
    exit 77
fi
as=()
if [ "$(id -u)" -eq 0 ]; then
    if ! id postgres >/dev/null 2>&1; then
        echo "with_postgresql: SKIPPED: running as root and there is no postgres user" >&2
        exit 77
    fi
    as=(runuser -u postgres --)
fi

folder=$(mktemp -d /tmp/zephyrant-pg-XXXXXX) || exit 1
[ ${#as[@]} -eq 0 ] || chown postgres "$folder"
stop() {
    "${as[@]}" "$bindir/pg_ctl" -D "$folder/data" -m immediate -w -t 30 stop >/dev/null 2>&1
    rm -rf "$folder"
}
trap stop EXIT
trap 'exit 130' INT TERM

# A UTF-8 locale where there is one, so that case folding is tried where it goes past ASCII.
locale=--no-locale
locale -a 2>/dev/null | grep -qix 'c.utf-\?8' && locale=--locale=C.UTF-8
if ! "${as[@]}" "$bindir/initdb" -D "$folder/data" -U zephyrant -A trust -E UTF8 $locale \
        --no-sync >"$folder/initdb.log" 2>&1; then
    echo "with_postgresql: initdb failed:" >&2
    cat "$folder/initdb.log" >&2
    exit 1
fi
settings="-c listen_addresses= -k $folder -p 5432 -c max_connections=60"
[ $durable -eq 1 ] || settings="$settings -c fsync=off -c full_page_writes=off"
if ! "${as[@]}" "$bindir/pg_ctl" -D "$folder/data" -o "$settings" -l "$folder/server.log" \
        -w -t 60 start >/dev/null; then
    echo "with_postgresql: the server did not start:" >&2
    cat "$folder/server.log" >&2
    exit 1
fi
export "$variable=postgresql:///postgres?host=$folder&port=5432&user=zephyrant"
"$@"
