#!/usr/bin/env bash
# The same key script replays to the same trace, frames and sounds, byte for byte, with the
# Linux torva-play and with torva-play.exe under wine (the game's assets when they are built).
source "$(dirname "$0")/lib.sh"
[ -x "$E2E_PLAY" ] || fail "build/linux/torva-play is missing"
[ -f "$E2E_PLAY_WIN32" ] || fail "build/win32/torva-play.exe is missing"
e2e_wine
keys=$E2E_ROOT/tests/replays/determinism.keys
args=()
if [ -d "$E2E_ASSETS" ]; then args+=(--assets "$E2E_ASSETS"); fi
shots=(1 45 100 180 260 330 420 470 512)

run() {   # run DIR PROGRAM...
  local dir=$E2E_TMP/$1
  shift
  mkdir -p "$dir" && cd "$dir"
  local shotargs=()
  for t in "${shots[@]}"; do shotargs+=(--shot "$t:shot$t.bmp" --shot "$t:shot$t.png"); done
  "$@" "${args[@]}" "${shotargs[@]}" --trace trace.jsonl --sounds sounds.txt "$keys" ||
    fail "$* failed"
  cd "$E2E_TMP"
}
run linux "$E2E_PLAY"
run win32 wine "$E2E_PLAY_WIN32"

n=$(wc -l <linux/trace.jsonl)
[ "$n" = 512 ] || fail "the Linux trace has $n ticks, not 512"
compared=0
for f in $(cd linux && ls); do
  cmp -s "linux/$f" "win32/$f" || fail "$f differs between Linux and Win32"
  compared=$((compared + 1))
done
[ "$(cd win32 && ls | wc -l)" = "$compared" ] || fail "the two runs wrote different files"
note "$compared files identical ($n ticks)"
echo "play_determinism: 1 passed, 0 failed"
