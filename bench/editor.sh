#!/usr/bin/env bash
# torva-edit's figures: edit -> new 3D frame through the real preview server (median, p99),
# opening the largest level the format allows, and the idle editor under Xvfb (CPU per second of
# wall time of the editor and of its engine, which both wait for events).
source "$(dirname "$0")/../tests/e2e/lib.sh"
SECS=${IDLE_SECONDS:-5}
BENCH=$E2E_ROOT/build/linux/torva-edit-bench
EDITOR=$E2E_ROOT/build/linux/torva-edit
[ -x "$BENCH" ] && [ -x "$EDITOR" ] && [ -x "$E2E_LINUX" ] || { echo "editor bench: build/linux is not built"; exit 1; }
"$BENCH" "$E2E_LINUX" 1000 || exit 1

cpu_ns() {   # all threads of PID, nanoseconds on the CPU
  local sum=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" 2>/dev/null && sum=$((sum + ns))
  done
  echo $sum
}
e2e_display
cd "$E2E_TMP"
mkdir -p home
HOME=$E2E_TMP/home "$EDITOR" "$E2E_ROOT/assets-src/levels/map.toml" >/dev/null 2>&1 &
pid=$!
E2E_PIDS+=($pid)
e2e_window "torva-edit - map.toml" >/dev/null
sleep 1
engine=$(pgrep -P "$pid" | head -1)
[ -n "$engine" ] || fail "the editor started no engine"
e0=$(cpu_ns "$pid"); g0=$(cpu_ns "$engine"); t0=$(date +%s%N)
sleep "$SECS"
e1=$(cpu_ns "$pid"); g1=$(cpu_ns "$engine"); t1=$(date +%s%N)
awk -v e=$((e1 - e0)) -v g=$((g1 - g0)) -v t=$((t1 - t0)) 'BEGIN {
  printf "idle editor: %.2f%% of a core; its engine (preview server, polling once a millisecond): %.2f%%\n",
    e / t * 100, g / t * 100 }'
