#!/usr/bin/env bash
# The preview server as an editor sees it: the round trip (request stored -> frame ready seen)
# as median and p99 over 1000 requests, frames per second with unchanged textures, and what an
# idle engine costs (one 1 ms sleep per poll pass).
set -u
cd "$(dirname "$0")/.."
TOOL=build/linux/torva-preview
ENGINE=build/linux/torva
[ -x "$TOOL" ] && [ -x "$ENGINE" ] || { echo "preview_bench: build/linux is not built"; exit 1; }
tmp=$(mktemp -d /tmp/torva-preview-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
python3 tests/e2e/preview_files.py "$tmp/level.dat" "$tmp/pack.bin"

echo "--- level view, pack textures sent once, camera turning by 1 each request"
"$TOOL" --engine "$ENGINE" --level "$tmp/level.dat" --texture-pack "$tmp/pack.bin" --turn 1 --bench 1000 || exit 1
echo "--- the same with the cutscene look (bars, caption, fade 6)"
"$TOOL" --engine "$ENGINE" --level "$tmp/level.dat" --turn 1 --overlay --caption 'BENCH\nCAPTION' --fade 6 \
  --bench 1000 || exit 1

echo "--- idle engine (state 0) for 2 s"
"$TOOL" --engine "$ENGINE" --idle-ms 2500 --frames 0 >"$tmp/idle.txt" 2>&1 &
tool=$!
pid=""
for _ in $(seq 100); do
  pid=$(sed -n 's/^engine started (process \([0-9]*\)).*/\1/p' "$tmp/idle.txt")
  [ -n "$pid" ] && break
  sleep 0.02
done
[ -n "$pid" ] || { echo "preview_bench: the engine did not start"; exit 1; }
sleep 0.25
sample() {   # voluntary context switches, CPU clock ticks
  local sw ticks
  sw=$(awk '/^voluntary_ctxt_switches/{print $2}' "/proc/$pid/status")
  ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  echo "$sw $ticks"
}
read -r sw0 t0 < <(sample)
s0=$(date +%s%N)
sleep 2
read -r sw1 t1 < <(sample)
s1=$(date +%s%N)
wait "$tool"
hz=$(getconf CLK_TCK)
awk -v sw=$((sw1 - sw0)) -v t=$((t1 - t0)) -v ns=$((s1 - s0)) -v hz="$hz" 'BEGIN {
  secs = ns / 1e9
  printf "idle: %.0f sleeps per second (each pass: one editor check and one 1 ms sleep), CPU %.1f%% of a core\n",
         sw / secs, 100 * t / hz / secs
}'
