#!/usr/bin/env bash
# Builds everything and runs every test. Widget tests use Qt's offscreen
# platform; the whole run sits inside a virtual X server for the tests that
# start the program itself.
#
#   bash scripts/test.sh [ctest options]          the plain build in build/
#   bash scripts/test.sh --asan [ctest options]   AddressSanitizer and
#       UndefinedBehaviorSanitizer build in build-asan/; any report fails
#       the test that caused it
set -euo pipefail
cd "$(dirname "$0")/.."
# No folder of src/ includes a folder above it; the lines this branch
# changed are in format (nothing is checked without a main branch).
bash scripts/check-layers.sh
bash scripts/check-format.sh
jobs=$(nproc 2>/dev/null || echo 2)
if [ "${1:-}" = "--asan" ]; then
  shift
  bash scripts/deps.sh
  dir=build-asan
  # The flags are those of the "asan" preset (CMakePresets.json).
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake --preset asan >/dev/null
  fi
  cmake --build "$dir" -j"$jobs"
  # Leaks are not checked: Qt and the platform libraries keep caches for the
  # life of the process.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
  bash scripts/build.sh
  dir=build
fi
cd "$dir"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure -j"$jobs" "$@"
