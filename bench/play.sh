#!/usr/bin/env bash
# Timedemo: ticks per second of torva-play over a long key script on the game's default level
# (the built assets when they exist), with the frames drawn and with --no-draw (logic only).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
play=$root/build/linux/torva-play
[ -x "$play" ] || { echo "build/linux/torva-play is missing" >&2; exit 1; }
tmp=$(mktemp -d /tmp/torva-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
args=()
[ -d "$root/build/game/assets" ] && args+=(--assets "$root/build/game/assets")
# A loop of walking, turning, using and firing, repeated; the same script in both runs.
for _ in $(seq 60); do
  printf '40 W\n20 W Right Shift\n5 E\n30 S A\n3 Space\n10 Left\n40 W D\n2 Ctrl\n50 -\n'
done >"$tmp/demo.keys"
printf '1 -\n' >"$tmp/one.keys"
ticks=$(awk '{ n += $1 } END { print n }' "$tmp/demo.keys")
best() {   # best KEYS ARGS... -> the shortest of three runs, in ns
  local keys=$1 b=0 t0 t1
  shift
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    (cd "$tmp" && "$play" "${args[@]}" "$@" "$keys") || exit 1
    t1=$(date +%s%N)
    if [ $b = 0 ] || [ $((t1 - t0)) -lt $b ]; then b=$((t1 - t0)); fi
  done
  echo $b
}
# The start-up (assets copied, textures generated, level loaded) is measured with a one-tick
# script and taken out.
rate() {   # rate LABEL ARGS...
  local label=$1 whole start
  shift
  whole=$(best demo.keys "$@")
  start=$(best one.keys "$@")
  awk -v n="$ticks" -v w="$whole" -v s="$start" -v l="$label" 'BEGIN {
    printf "%-8s %9.0f ticks per second (%d ticks; start-up %.1f ms)\n", l, (n - 1) / ((w - s) / 1e9), n, s / 1e6 }'
}
rate drawn
rate no-draw --no-draw
