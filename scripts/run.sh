#!/usr/bin/env bash
# Sets up, builds and starts lhdesk. The first start creates the program folder and its database
# (with sample rooms, clients and bookings, so the desk can be tried at once).
# Usage: scripts/run.sh [lhdesk options, e.g. --home DIR --device sim]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "lhdesk needs a graphical display, and none is set (DISPLAY / WAYLAND_DISPLAY are empty)." >&2
  echo "Run this on the desk's desktop session, or start a virtual one: xvfb-run -a scripts/run.sh" >&2
  exit 2
fi
scripts/setup.sh build
args=("$@")
home="${LHDESK_HOME:-$HOME/.local/share/lhdesk}"
for ((i = 0; i < ${#args[@]}; i++)); do
  [ "${args[$i]}" = "--home" ] && home="${args[$((i + 1))]}"
done
have_home=0
for a in "${args[@]}"; do [ "$a" = "--home" ] && have_home=1; done
extra=()
[ $have_home -eq 1 ] || extra+=(--home "$home")
[ -f "$home/LhData.db" ] || extra+=(--demo)
exec build/src/lhdesk "${extra[@]}" "${args[@]}"
