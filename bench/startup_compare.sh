#!/usr/bin/env bash
# Start-up of Brellin next to pcmanfm-qt, measured side by side in one run:
# each program is started on the same folder of 1,000 entries in a virtual X
# server, and the time is taken until its window is mapped and the process
# has gone idle (no CPU time used for 300 ms), that is, with its rows shown.
# The runs alternate; the best of each counts. pcmanfm-qt is only needed for
# this comparison (apt-get install pcmanfm-qt); it is not a dependency. Both
# run in one D-Bus session (pcmanfm-qt quits without one).
#
#   bench/startup_compare.sh [runs]
# Output: startup_brellin_ms, startup_pcmanfm_ms, ratio_brellin_to_pcmanfm.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
exe="$PWD/build/brellin"
[ -x "$exe" ] || { echo "build brellin first" >&2; exit 1; }
command -v pcmanfm-qt >/dev/null || { echo "pcmanfm-qt is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
for i in $(seq 1 1000); do : > "$work/folder/file_$i.txt"; done
export WORK="$work" EXE="$exe" RUNS="$runs"
xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- bash ${TRACE:+-x} -c '
  set -u
  cpu() { awk "{print \$14+\$15}" /proc/$1/stat 2>/dev/null || echo 0; }
  # Milliseconds from start until the window is there and the process idle.
  measure() {
    local name=$1; shift
    local t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    local pid=$!
    xdotool search --sync --onlyvisible --name "$name" >/dev/null 2>&1
    local last=$(cpu $pid) still=0 idle=$(date +%s%N)
    while [ $still -lt 6 ]; do
      sleep 0.05
      local now=$(cpu $pid)
      if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; idle=$(date +%s%N); last=$now; fi
    done
    echo $(( (idle - t0) / 1000000 ))
    kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null || true
  }
  best_b=999999; best_p=999999
  for i in $(seq 1 $RUNS); do
    b=$(BRELLIN_BASE_DIR=$(mktemp -d -p "$WORK") measure "^Brellin$" "$EXE" -new "$WORK/folder")
    p=$(HOME=$(mktemp -d -p "$WORK") measure "folder" pcmanfm-qt "$WORK/folder")
    [ $b -lt $best_b ] && best_b=$b
    [ $p -lt $best_p ] && best_p=$p
  done
  echo "startup_brellin_ms: $best_b"
  echo "startup_pcmanfm_ms: $best_p"
  awk -v b=$best_b -v p=$best_p "BEGIN { printf \"ratio_brellin_to_pcmanfm: %.2f\n\", b / p }"
'
