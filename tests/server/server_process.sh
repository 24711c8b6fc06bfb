# Shell helpers for the script tests: start zephyrant-server on a loopback address, stop it.
# Sourced; sets SERVER_PID and SERVER_HOST.

start_server() {  # start_server BINARY LISTEN DATABASE LOG
    "$1" --listen "$2" --database "$3" >"$4" 2>&1 &
    SERVER_PID=$!
    for _ in $(seq 1 100); do
        if grep -q "listening on" "$4"; then
            SERVER_HOST=$(sed -n 's/.*listening on //p' "$4")
            return 0
        fi
        kill -0 "$SERVER_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "zephyrant-server did not start:" >&2
    cat "$4" >&2
    return 1
}

stop_server() {
    if [ -n "${SERVER_PID:-}" ]; then
        kill "$SERVER_PID" 2>/dev/null || true
        wait "$SERVER_PID" 2>/dev/null || true
        SERVER_PID=
    fi
}
