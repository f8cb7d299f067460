#!/usr/bin/env bash
# Checks that every C++ source of src/, tests/ and tools/ is formatted as .clang-format says.
# Usage: scripts/check-format.sh     (run by the tests; exit 77 when clang-format is missing)
# To format: clang-format -i FILE…, or `cmake --build build --target format`.
set -uo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "SKIPPED: clang-format is not installed (Debian: clang-format)"
  exit 77
fi
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'tools/*.cpp' 'tools/*.h' 2>/dev/null ||
                     find src tests tools -name '*.cpp' -o -name '*.h')
status=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    status=1
  fi
done
((status == 0)) && echo "check-format: ${#files[@]} files formatted"
exit $status
