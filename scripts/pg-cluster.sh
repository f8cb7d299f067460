#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests, in a folder of its own, reached only through a
# Unix socket in that folder (no TCP port, trust authentication for the local socket only).
#   scripts/pg-cluster.sh start DIR   prints the address of the server's maintenance database
#   scripts/pg-cluster.sh stop DIR    stops it and removes DIR
# As root the server runs as the user postgres (PostgreSQL refuses to run as root).
set -euo pipefail
cmd="${1:?start|stop}"
dir="${2:?folder}"
bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir="$d"; break; fi
done
if [ -z "$bindir" ]; then
  echo "pg-cluster.sh: no PostgreSQL server installed (initdb, pg_ctl)" >&2
  exit 77
fi
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
owner=$(id -un)
[ "$(id -u)" = 0 ] && owner=postgres
case "$cmd" in
  start)
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres "$dir"
    chmod 700 "$dir"
    as_owner "$bindir/initdb" -D "$dir/data" -U "$owner" --auth=trust --encoding=UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -k $dir -c fsync=off -c max_connections=200" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    # The folder must be open to the tests' user for the socket.
    chmod 755 "$dir"
    echo "postgresql://$owner@/postgres?host=$dir"
    ;;
  stop)
    if [ -d "$dir/data" ]; then
      as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    ;;
  *)
    echo "pg-cluster.sh: start|stop" >&2
    exit 2
    ;;
esac
