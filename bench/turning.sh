#!/usr/bin/env bash
# The Linux game under Xvfb while the player turns on the spot (Left held): the game's CPU time
# per frame, all its threads together, with every frame different from the last so that each
# one is drawn, enlarged and sent to the screen. Frames run every 16 ms (62.5 a second) as long
# as one takes less than that. TURNING_SECONDS (default 5) seconds per run, TURNING_RUNS
# (default 3) runs; the median is printed. TORVA_GAME names another build of the game to time;
# TURNING_CORE pins the game (not Xvfb) to that processor.
source "$(dirname "$0")/../tests/e2e/lib.sh"
SECS=${TURNING_SECONDS:-5}
RUNS=${TURNING_RUNS:-3}
game=$(realpath -e "${TORVA_GAME:-$E2E_LINUX}" 2>/dev/null) || fail "${TORVA_GAME:-$E2E_LINUX} is missing (make build-linux)"
e2e_display
title=$(e2e_title)
cd "$E2E_TMP"
mkdir -p game/assets && cd game

cpu_ns() {   # all threads of PID, nanoseconds on the CPU
  local sum=0 t ns
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" 2>/dev/null && sum=$((sum + ns))
  done
  echo $sum
}

pin=()
[ -n "${TURNING_CORE:-}" ] && pin=(taskset -c "$TURNING_CORE")
"${pin[@]}" "$game" 2>/dev/null & pid=$!
E2E_PIDS+=($pid)
w=$(e2e_window "$title") || exit 1
e2e_focus "$w"
sleep 1
xdotool keydown Left
sleep 0.5
per_frame=()
for _ in $(seq "$RUNS"); do
  c0=$(cpu_ns $pid); t0=$(date +%s%N)
  sleep "$SECS"
  c1=$(cpu_ns $pid); t1=$(date +%s%N)
  per_frame+=("$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.1f", c / 1000 / (t / 16e6) }')")
done
xdotool keyup Left
kill "$pid"; wait "$pid" 2>/dev/null
median=$(printf '%s\n' "${per_frame[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "linux    turning: ${median} us of CPU per frame (runs: ${per_frame[*]})"
exit 0
