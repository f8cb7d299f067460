#!/usr/bin/env bash
# Installs the Debian 12 packages lhdesk needs when any is missing, then configures and builds.
# Usage: scripts/setup.sh [BUILD_DIR [CMAKE_ARGS...]]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake g++ make pkg-config          # build
  python3                            # the layer check run by the tests
  qt6-base-dev                       # Qt Widgets, SQL, Network, Test
  libqt6sql6-sqlite                  # the SQLite driver of Qt SQL (the database)
  libqt6sql6-psql                    # the PostgreSQL driver of Qt SQL (several desks on one server)
  libpq-dev                          # a statement waiting on the server is bounded through libpq (its socket)
  postgresql-client                  # pg_dump, the backup of a database on a server
  qt6-multimedia-dev                 # playback of call recordings, recording from a sound input
  qt6-serialport-dev                 # the caller-ID modem
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good  # Qt Multimedia's WAV playback on Debian
  libsodium-dev                      # Argon2id password hashes
  libre-dev                          # the SIP stack of the switchboard source (sip:, sip-listen:)
  fonts-noto-cjk                     # Chinese glyphs on a fresh machine
  qt6-translations-l10n              # Qt's own buttons and dialogs in Chinese
  libgl-dev                          # Qt's Gui headers expect the OpenGL headers
  libsqlite3-dev                     # the benchmark (tools/bench) runs its statements straight through SQLite
  mdbtools-dev                       # libmdb: reading a hotel's old Access (Jet 3/4) LhData.mdb for the import
)

# scripts/test.sh adds the tools its checks use (LHDESK_EXTRA_PACKAGES).
read -r -a extra_packages <<<"${LHDESK_EXTRA_PACKAGES:-}"
PACKAGES+=("${extra_packages[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

BUILD_DIR="${1:-build}"
shift || true
# Further arguments go to cmake (scripts/test.sh asks for the tests with -DBUILD_TESTING=ON).
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
