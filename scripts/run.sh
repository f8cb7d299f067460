#!/usr/bin/env bash
# Sets up, builds and starts lhdesk.
# Usage: scripts/run.sh [lhdesk options, e.g. --home DIR --device sim]
# Without --home (or LHDESK_HOME) it runs in a separate demo folder, filled with sample rooms,
# clients and bookings on its first start, so that a real program folder never gets sample data.
set -euo pipefail
cd "$(dirname "$0")/.."
args=("$@")
home_given=0
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[$i]}" in
    --home)
      if ((i + 1 >= ${#args[@]})) || [ -z "${args[$((i + 1))]}" ]; then
        echo "scripts/run.sh: --home needs a folder (--home DIR or --home=DIR)" >&2
        exit 2
      fi
      home_given=1 ;;
    --home=*)
      if [ -z "${args[$i]#--home=}" ]; then
        echo "scripts/run.sh: --home needs a folder (--home DIR or --home=DIR)" >&2
        exit 2
      fi
      home_given=1 ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "lhdesk needs a graphical display, and none is set (DISPLAY / WAYLAND_DISPLAY are empty)." >&2
  echo "Run this on the desk's desktop session, or start a virtual one: xvfb-run -a scripts/run.sh" >&2
  exit 2
fi
scripts/setup.sh build
extra=()
if ((home_given == 0)) && [ -z "${LHDESK_HOME:-}" ]; then
  demo="${XDG_DATA_HOME:-$HOME/.local/share}/lhdesk-demo"
  echo "scripts/run.sh: using the demo folder $demo (sample rooms, clients and bookings)."
  echo "  For a real desk give a folder of its own: scripts/run.sh --home DIR"
  extra+=(--home "$demo")
  [ -f "$demo/LhData.db" ] || extra+=(--demo)
fi
exec build/src/lhdesk "${extra[@]}" "${args[@]}"
