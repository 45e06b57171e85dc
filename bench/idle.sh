#!/usr/bin/env bash
# The idle loop of the real games under Xvfb: CPU time per second of wall time while the game
# only waits between frames (the Sleep(1) loop must not spin), the wake-ups per second, and the
# time from process start to the first presented frame (Linux: reported by the SDL backend
# through TORVA_FIRST_PRESENT_FILE; wine: until the window is visible).
source "$(dirname "$0")/../tests/e2e/lib.sh"
SECS=${IDLE_SECONDS:-5}
e2e_display
title=$(e2e_title)
cd "$E2E_TMP"
mkdir -p game/assets && cd game

cpu_ns() {   # all threads of PID, nanoseconds on the CPU
  local sum=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" 2>/dev/null && sum=$((sum + ns))
  done
  echo $sum
}
switches() { awk '/^voluntary_ctxt_switches/{print $2}' /proc/"$1"/status; }
now_ns() { date +%s%N; }

measure() {   # measure LABEL PID
  local pid=$2 c0 c1 s0 s1 t0 t1
  sleep 1
  c0=$(cpu_ns "$pid"); s0=$(switches "$pid"); t0=$(now_ns)
  sleep "$SECS"
  c1=$(cpu_ns "$pid"); s1=$(switches "$pid"); t1=$(now_ns)
  awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v l="$1" 'BEGIN {
    printf "%-8s idle CPU %.1f ms per s of wall time (%.1f%% of a core), %.0f wake-ups per s\n",
      l, c / t * 1000, c / t * 100, s / (t / 1e9) }'
}

# Linux.
report=$E2E_TMP/first-present
start=$(now_ns)
TORVA_FIRST_PRESENT_FILE=$report "$E2E_LINUX" & pid=$!
E2E_PIDS+=($pid)
for _ in $(seq 300); do [ -s "$report" ] && break; sleep 0.01; done
[ -s "$report" ] || fail "no first frame reported"
first=$(tr -d '.\n' <"$report")
awk -v d=$((10#$first - start)) 'BEGIN { printf "linux    first frame presented %.1f ms after process start\n", d / 1e6 }'
w=$(e2e_window "$title")
measure linux $pid
kill "$pid"; wait "$pid" 2>/dev/null

# Win32 under wine (a warm wineserver, as when the game is started a second time).
if [ -f "$E2E_WIN32" ]; then
  e2e_wine
  start=$(now_ns)
  wine "$E2E_WIN32" & pid=$!
  E2E_PIDS+=($pid)
  seen=0
  for _ in $(seq 1500); do
    if xdotool search --onlyvisible --name '^TORVA ENGINE 3D' >/dev/null 2>&1; then seen=1; break; fi
    sleep 0.01
  done
  [ $seen = 1 ] || fail "torva.exe showed no window"
  awk -v d=$(($(now_ns) - start)) 'BEGIN { printf "win32    window visible %.1f ms after wine started (warm wineserver)\n", d / 1e6 }'
  measure win32 $pid
  kill "$pid"; wait "$pid" 2>/dev/null || true
fi
exit 0
