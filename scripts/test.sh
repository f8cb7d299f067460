#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite headless; then builds it again with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan) and runs it there too, when the
# compiler can build with them.
set -euo pipefail
cd "$(dirname "$0")/.."
# The checks' tools: the desktop-entry and metainfo validators, dpkg-shlibdeps for cpack, clang-format.
export LHDESK_EXTRA_PACKAGES="desktop-file-utils appstream dpkg-dev clang-format ${LHDESK_EXTRA_PACKAGES:-}"
scripts/setup.sh build -DBUILD_TESTING=ON -DLHDESK_WERROR=ON
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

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
