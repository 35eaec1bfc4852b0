#!/bin/bash
# A PostgreSQL server of the tests' own: made with initdb in a temporary folder, run by
# pg_ctl as an unprivileged user (the server refuses to run as root), reachable only
# through a socket in that folder, and removed again at stop.
#
#   pgserver.sh start STATE   starts it; STATE/connection receives the connection string
#                              of the database "kesp_test" (or "absent" when this machine
#                              has no server binaries)
#   pgserver.sh stop STATE    stops it and removes its folder
set -euo pipefail

cmd="${1:-}"
state="${2:-}"
if [ -z "$cmd" ] || [ -z "$state" ]; then
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
fi
mkdir -p "$state"

bindir() {
    local d
    for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then
            echo "$d"
            return 0
        fi
    done
    return 1
}

# Runs a command as the server's user: ourselves, or "nobody" when we are root.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

stop() {
    [ -f "$state/folder" ] || return 0
    local folder bin
    folder="$(cat "$state/folder")"
    if bin="$(bindir)" && [ -f "$folder/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$folder"
    rm -f "$state/folder" "$state/connection" "$state/password"
}

case "$cmd" in
start)
    # A server left over from an interrupted run goes first.
    stop
    if ! bin="$(bindir)"; then
        echo "absent" >"$state/connection"
        echo "PostgreSQL server binaries not found (Debian package postgresql):" \
            "the tests against the server will be skipped." >&2
        exit 0
    fi
    folder="$(mktemp -d /tmp/kesp-pg.XXXXXX)"
    echo "$folder" >"$state/folder"
    chmod 755 "$folder"
    [ "$(id -u)" -ne 0 ] || chown nobody "$folder"
    as_owner "$bin/initdb" -D "$folder/data" -U kesp --auth=trust -E UTF8 --locale=C.UTF-8 \
        >"$folder/initdb.log" 2>&1 || {
        cat "$folder/initdb.log" >&2
        exit 1
    }
    # No TCP port at all: the socket in the folder is the only way in.
    as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
        -o "-c listen_addresses='' -c unix_socket_directories='$folder' -c fsync=off \
            -c max_connections=60 -c shared_buffers=32MB" start >/dev/null || {
        cat "$folder/server.log" >&2
        exit 1
    }
    as_owner "$bin/createdb" -h "$folder" -U kesp kesp_test
    # One user who must give a password on the socket (every other one is trusted), for
    # the tests of the password asked at start; its connection string and password go
    # to STATE/password, one a line.
    password="kesp-test-$RANDOM$RANDOM"
    as_owner "$bin/psql" -q -h "$folder" -U kesp -d kesp_test \
        -c "CREATE ROLE kesp_password LOGIN SUPERUSER PASSWORD '$password'" >/dev/null
    sed -i '1i local all kesp_password scram-sha-256' "$folder/data/pg_hba.conf"
    as_owner "$bin/pg_ctl" -D "$folder/data" reload >/dev/null
    # The reload is taken in a moment: until then the user still comes in unasked.
    for _ in $(seq 50); do
        PGPASSFILE=/nonexistent as_owner "$bin/psql" -w -q -h "$folder" -U kesp_password \
            -d kesp_test -c "select 1" >/dev/null 2>&1 || break
        sleep 0.1
    done
    printf '%s\n%s\n' "postgresql:///kesp_test?host=$folder&user=kesp_password" "$password" \
        >"$state/password"
    echo "postgresql:///kesp_test?host=$folder&user=kesp" >"$state/connection"
    echo "PostgreSQL test server at $folder"
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
