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
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

# The Windows editor under wine (a warm wineserver): the same figures through torva.exe and the
# named file mapping, the time until its window shows, and the idle editor.
WIN=$E2E_ROOT/build/win32
if [ -f "$WIN/torva-edit-bench.exe" ] && [ -f "$WIN/torva-edit.exe" ] && [ -f "$E2E_WIN32" ]; then
  e2e_wine
  echo "--- win32 under wine"
  (cd "$E2E_TMP" && wine "$WIN/torva-edit-bench.exe" "$E2E_WIN32" 1000) | tr -d '\r' || exit 1
  app=$E2E_TMP/win-app
  mkdir -p "$app/fonts"
  cp "$WIN/torva-edit.exe" "$E2E_WIN32" "$app/"
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$app/fonts/" 2>/dev/null || true
  start=$(date +%s%N)
  wine "$app/torva-edit.exe" "$E2E_ROOT/assets-src/levels/map.toml" >/dev/null 2>&1 &
  wpid=$!
  E2E_PIDS+=($wpid)
  seen=0
  for _ in $(seq 1500); do
    if xdotool search --onlyvisible --name '^torva-edit - map\.toml$' >/dev/null 2>&1; then seen=1; break; fi
    sleep 0.01
  done
  [ $seen = 1 ] || fail "torva-edit.exe showed no window"
  awk -v d=$(($(date +%s%N) - start)) 'BEGIN { printf "win32 editor window visible %.1f ms after wine started\n", d / 1e6 }'
  sleep 2
  wengine=$(e2e_wine_pids 'torva\.exe --preview:' | head -1)
  [ -n "$wengine" ] || fail "torva-edit.exe started no engine"
  e0=$(cpu_ns "$wpid"); g0=$(cpu_ns "$wengine"); t0=$(date +%s%N)
  sleep "$SECS"
  e1=$(cpu_ns "$wpid"); g1=$(cpu_ns "$wengine"); t1=$(date +%s%N)
  awk -v e=$((e1 - e0)) -v g=$((g1 - g0)) -v t=$((t1 - t0)) 'BEGIN {
    printf "win32 idle editor: %.2f%% of a core; its engine (torva.exe, polling once a millisecond): %.2f%%\n",
      e / t * 100, g / t * 100 }'
fi
