#!/usr/bin/env bash
# Start-up of Brellin next to pcmanfm-qt, measured side by side in one run:
# each program is started on the same folder of 1,000 entries in a virtual X
# server, and the time is taken until its window is mapped and the process
# has gone idle (no CPU time used for 300 ms), that is, with its rows shown.
# The rounds alternate between the two programs; the median of each counts,
# so that a round slowed down by other work on the machine does not decide.
# pcmanfm-qt is only needed for this comparison (apt-get install pcmanfm-qt);
# it is not a dependency. Both run in one D-Bus session (pcmanfm-qt quits
# without one).
#
#   bench/startup_compare.sh [rounds]
# Output: startup_ms, pcmanfm_qt_ms, ratio_startup_to_pcmanfm_qt, the time
# until each window is mapped (window_shown_ms, pcmanfm_qt_window_shown_ms)
# and the load average the rounds ran under. A round in which a program did
# not come up is left out.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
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
  # Milliseconds from start until the process is idle with its window there,
  # and until the window was first seen.
  # The window is looked for every 10 ms: xdotool'"'"'s own --sync waits
  # half a second between looks, which would round every start up to it.
  measure() {
    local name=$1; shift
    local t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    local pid=$!
    local tries=0
    until xdotool search --onlyvisible --name "$name" >/dev/null 2>&1; do
      tries=$((tries + 1))
      if [ $tries -gt 3000 ] || ! kill -0 $pid 2>/dev/null; then
        kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null; echo "failed"; return
      fi
      sleep 0.01
    done
    local shown=$(date +%s%N)
    local last=$(cpu $pid) still=0 idle=$shown
    while [ $still -lt 6 ]; do
      sleep 0.05
      local now=$(cpu $pid)
      if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0; idle=$(date +%s%N); last=$now; fi
    done
    echo "$(( (idle - t0) / 1000000 )) $(( (shown - t0) / 1000000 ))"
    kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null || true
  }
  median() { printf "%s\n" "$@" | sort -n | awk "{ v[NR] = \$1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }"; }
  bs=(); ps=(); bw=(); pw=()
  # Adds the result of one round to the lists named.
  add() {
    local -n idles=$1 windows=$2
    [ "$3" = failed ] && return
    idles+=("$3"); windows+=("$4")
  }
  # One start of each first, unmeasured: both then find the libraries and the
  # font and icon caches in memory.
  BRELLIN_BASE_DIR=$(mktemp -d -p "$WORK") measure "^Brellin$" "$EXE" -new "$WORK/folder" >/dev/null
  HOME=$(mktemp -d -p "$WORK") measure "folder" pcmanfm-qt "$WORK/folder" >/dev/null
  for i in $(seq 1 $RUNS); do
    add bs bw $(BRELLIN_BASE_DIR=$(mktemp -d -p "$WORK") measure "^Brellin$" "$EXE" -new "$WORK/folder")
    add ps pw $(HOME=$(mktemp -d -p "$WORK") measure "folder" pcmanfm-qt "$WORK/folder")
  done
  [ -n "${VERBOSE:-}" ] && echo "brellin: ${bs[*]} / pcmanfm-qt: ${ps[*]}" >&2
  if [ ${#bs[@]} -eq 0 ] || [ ${#ps[@]} -eq 0 ]; then echo "no round came up" >&2; exit 1; fi
  b=$(median "${bs[@]}"); p=$(median "${ps[@]}")
  echo "startup_ms: $b"
  echo "pcmanfm_qt_ms: $p"
  awk -v b=$b -v p=$p "BEGIN { printf \"ratio_startup_to_pcmanfm_qt: %.2f\n\", b / p }"
  echo "window_shown_ms: $(median "${bw[@]}")"
  echo "pcmanfm_qt_window_shown_ms: $(median "${pw[@]}")"
  echo "rounds_brellin: ${#bs[@]}"
  echo "rounds_pcmanfm_qt: ${#ps[@]}"
'
echo "load_average: $(cut -d" " -f1-3 /proc/loadavg)"
