#!/bin/bash
# A throwaway PostgreSQL 15 for the test run, on 127.0.0.1 only.
#
#   eval "$(tools/pgtest/pgtest.sh start)"   # exports RBCTI_TEST_PG
#   ...                                      # tests read RBCTI_TEST_PG
#   tools/pgtest/pgtest.sh stop
#
#   tools/pgtest/pgtest.sh run COMMAND...    # start, run COMMAND, stop
#                                            # (stopped on failure too)
#
# initdb refuses to run as root, so as root the cluster belongs to the
# postgres user. The port is RBCTI_TEST_PG_PORT (default 55421); the
# cluster lives in RBCTI_TEST_PG_DIR (default /tmp/rbcti-pgtest-<port>).
set -euo pipefail
port="${RBCTI_TEST_PG_PORT:-55421}"
dir="${RBCTI_TEST_PG_DIR:-/tmp/rbcti-pgtest-$port}"
bin="${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)}"
if [ ! -x "$bin/initdb" ]; then
    echo "pgtest: no PostgreSQL server binaries (install postgresql-15)" >&2
    exit 1
fi
as_owner() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}
case "${1:-}" in
start)
    if [ -d "$dir" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
        rm -rf "$dir"
    fi
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres: "$dir"
    user="$( [ "$(id -u)" = 0 ] && echo postgres || id -un )"
    as_owner "$bin/initdb" -D "$dir/data" -U "$user" -E UTF8 --locale=C.UTF-8 -A trust \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null \
        || { cat "$dir/server.log" >&2; exit 1; }
    echo "export RBCTI_TEST_PG='postgresql://$user@127.0.0.1:$port/postgres'"
    ;;
run)
    shift
    [ $# -gt 0 ] || { echo "usage: $0 run COMMAND..." >&2; exit 2; }
    trap '"$0" stop' EXIT
    eval "$("$0" start)"
    export RBCTI_TEST_PG
    "$@"
    ;;
stop)
    if [ -d "$dir/data" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop|run COMMAND..." >&2
    exit 2
    ;;
esac
