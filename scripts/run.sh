#!/usr/bin/env bash
# Builds Brellin and starts it. Without a display it runs the program in a
# virtual X server, waits for the main window, saves a screenshot and closes
# the program the normal way (it saves its settings on SIGTERM).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target brellin
exe="$PWD/build/brellin"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi

shot="$PWD/build/screenshot.png"
export BRELLIN_EXE="$exe" BRELLIN_SHOT="$shot"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  "$BRELLIN_EXE" "$@" &
  pid=$!
  for _ in $(seq 1 100); do
    if xdotool search --name "^Brellin$" >/dev/null 2>&1; then break; fi
    if ! kill -0 "$pid" 2>/dev/null; then echo "Brellin ended before showing its window" >&2; exit 1; fi
    sleep 0.2
  done
  sleep 1.5
  import -window root "$BRELLIN_SHOT"
  kill -TERM "$pid"
  wait "$pid"
' bash "$@"
echo "Screenshot: $shot"
