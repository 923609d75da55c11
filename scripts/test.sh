#!/usr/bin/env bash
# Builds everything and runs every test. Widget tests use Qt's offscreen
# platform; the whole run sits inside a virtual X server for the tests that
# start the program itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
jobs=$(nproc 2>/dev/null || echo 2)
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --output-on-failure -j"$jobs" "$@"
