#!/usr/bin/env bash
# Timedemo: ticks per second of torva-play over a long key script, with the frames drawn and
# with --no-draw (game logic only), on the game's built assets when they exist.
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
ticks=$(awk '{ n += $1 } END { print n }' "$tmp/demo.keys")
rate() {   # rate LABEL ARGS...
  local label=$1 best=0 t0 t1 r
  shift
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    (cd "$tmp" && "$play" "${args[@]}" "$@" demo.keys) || exit 1
    t1=$(date +%s%N)
    r=$((ticks * 1000000000 / (t1 - t0)))
    [ $r -gt $best ] && best=$r
  done
  printf '%-10s %8d ticks per second (best of 3, %d ticks)\n' "$label" "$best" "$ticks"
}
rate drawn
rate no-draw --no-draw
