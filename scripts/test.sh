#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite headless; then builds it again with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan) and runs it there too, when the
# compiler can build with them; then, when clang can build libFuzzer targets, builds the parsers'
# fuzz targets (build-fuzz) and runs each over a bounded number of inputs.
# A longer fuzz run of one target: scripts/test.sh fuzz TARGET [RUNS]   (default 1000000 inputs)
set -euo pipefail
cd "$(dirname "$0")/.."
# The checks' tools: the desktop-entry and metainfo validators, dpkg-shlibdeps for cpack, lintian for
# the package, clang-format;
# clang for the fuzz targets, and libFuzzer with clang-14's sanitizer runtimes (not a dependency of clang).
# postgresql: the throw-away server the database tests run on a second time (scripts/pg-cluster.sh).
# mdbtools: mdb-export reads the test's own Jet files back, checking their writer independently.
# baresip-core and kamailio: the SIP phone and the registrar the switchboard source is tested against.
# dbus-daemon: a session bus of the call-notice test's own, for its notification service.
export LHDESK_EXTRA_PACKAGES="desktop-file-utils appstream dpkg-dev lintian dbus-daemon clang-format clang libclang-rt-14-dev postgresql mdbtools baresip-core kamailio ${LHDESK_EXTRA_PACKAGES:-}"

FUZZ_RUNS=20000
# Builds the fuzz targets in build-fuzz; runs TARGET (or every one) over RUNS inputs, starting from
# a copy of its seed corpus so the tree is not written. Inputs that break a target are kept in
# build-fuzz/findings/.
fuzz() {
  local only="${1:-}" runs="${2:-$FUZZ_RUNS}"
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DLHDESK_FUZZ=ON \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-fuzz -j"$(nproc)" --target "${only:-fuzzers}"
  mkdir -p build-fuzz/findings
  local dir name corpus
  for dir in tests/fuzz/corpus/*/; do
    name="$(basename "$dir")"
    [ -z "$only" ] || [ "$only" = "$name" ] || continue
    corpus="$(mktemp -d)"
    cp "$dir"* "$corpus"/
    echo "fuzz: $name, $runs inputs"
    if ! QT_QPA_PLATFORM=offscreen "build-fuzz/tests/fuzz/$name" -runs="$runs" -artifact_prefix=build-fuzz/findings/ \
        -print_final_stats=0 "$corpus" >"build-fuzz/findings/$name.log" 2>&1; then
      tail -n 40 "build-fuzz/findings/$name.log"
      rm -rf "$corpus"
      echo "test.sh: fuzz target $name failed (log and input in build-fuzz/findings/)"
      return 1
    fi
    tail -n 1 "build-fuzz/findings/$name.log"
    rm -rf "$corpus"
  done
}

if [ "${1:-}" = "fuzz" ]; then
  shift
  fuzz "${1:-}" "${2:-1000000}"
  exit
fi

scripts/setup.sh build -DBUILD_TESTING=ON -DLHDESK_WERROR=ON
# The database tests run a second time (NAME_pg) on a PostgreSQL cluster of the run's own, in a
# temporary folder and reached only through its socket there; it is stopped and removed at the end.
pgdir="$(mktemp -d /tmp/lhdesk-pg.XXXXXX)"
stop_pg() { scripts/pg-cluster.sh stop "$pgdir" >/dev/null 2>&1 || true; }
if LHDESK_TEST_PG="$(scripts/pg-cluster.sh start "$pgdir")"; then
  export LHDESK_TEST_PG
  echo "test.sh: PostgreSQL test server at $LHDESK_TEST_PG"
else
  echo "test.sh: no PostgreSQL server could be started; the database tests' server runs (*_pg) are skipped"
fi
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)") || { stop_pg; exit 1; }
stop_pg
unset LHDESK_TEST_PG

probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
if echo 'int main() { return 0; }' |
    "${CXX:-c++}" -x c++ -fsanitize=address,undefined -fno-omit-frame-pointer -o "$probe/a" - 2>/dev/null &&
    "$probe/a"; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLHDESK_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
  cmake --build build-asan -j"$(nproc)"
  # Warnings are held to in the normal build: with the sanitizers g++ warns of bounds it cannot see.
  # The sanitizer options are part of each test's environment (tests/CMakeLists.txt).
  (cd build-asan && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")
else
  echo "test.sh: ${CXX:-c++} cannot build with -fsanitize=address,undefined; the sanitizer run is skipped"
fi

# The parsers' fuzz targets, when clang can link libFuzzer.
if echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer,address,undefined -o "$probe/f" - 2>/dev/null &&
    "$probe/f" -runs=1 >/dev/null 2>&1; then
  fuzz
else
  echo "test.sh: clang++ cannot build libFuzzer targets (-fsanitize=fuzzer); the fuzz run is skipped"
fi
