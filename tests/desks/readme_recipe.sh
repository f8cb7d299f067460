#!/usr/bin/env bash
# Runs the README's recipe for two desks on one machine, line by line as it stands there: a
# throw-away server, its database, both desks started on it. Passes when both desks are running on
# the server (they wait at the sign-in) and the tables were made there once.
#   readme_recipe.sh SOURCE_DIR LHDESK_BINARY
set -euo pipefail
src="${1:?source folder}"
lhdesk="${2:?lhdesk binary}"
command -v psql >/dev/null || { echo "SKIP: psql is not installed (postgresql-client)"; exit 77; }
ls -d /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || { echo "SKIP: no PostgreSQL server installed"; exit 77; }

# The recipe: the indented lines after its heading, up to the next paragraph.
recipe=$(awk '/^Trying two desks on one machine/ {on=1; next} on && /^    / {print substr($0, 5); next} on && NF && !/^    / {exit}' "$src/README.md")
[ -n "$recipe" ] || { echo "the README has no two-desk recipe"; exit 1; }

# Run where the recipe expects to be (the source folder, with the build in build/), with the
# desks' folders in a folder of this run instead of /tmp.
work=$(mktemp -d)
chmod 755 "$work" # the server runs as its own user where the script runs as root
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; [ -n "${dir:-}" ] && "$src/scripts/pg-cluster.sh" stop "$dir"; rm -rf "$work"' EXIT
mkdir -p "$work/build/src"
ln -s "$src/scripts" "$work/scripts"
ln -s "$(readlink -f "$lhdesk")" "$work/build/src/lhdesk"
cd "$work"
export QT_QPA_PLATFORM=offscreen
recipe=${recipe//\/tmp\//$work/}
echo "$recipe"
eval "$recipe"

# Both desks reach the server and make the tables once; both keep running.
for _ in $(seq 1 100); do
  n=$(psql "$db" -Atc "select count(*) from sysUser" 2>/dev/null || true)
  [ "$n" = 1 ] && break
  sleep 0.2
done
[ "$n" = 1 ] || { echo "the desks did not make the tables on $db"; exit 1; }
sleep 1
for pid in $(jobs -p); do
  kill -0 "$pid" || { echo "a desk ended: the recipe's address was refused?"; exit 1; }
done
echo "both desks run on $db"
