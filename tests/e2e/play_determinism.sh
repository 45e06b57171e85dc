#!/usr/bin/env bash
# The same key script replays to the same trace, frames and sounds, byte for byte, with the
# Linux torva-play and with torva-play.exe under wine: on the game's default level (the built
# assets, or the built-in level) and on two linked test levels with enemies, pickups, doors,
# glass, a portal with a fade and an automatic cutscene with a caption, sounds and fades.
source "$(dirname "$0")/lib.sh"
[ -x "$E2E_PLAY" ] || fail "build/linux/torva-play is missing"
[ -f "$E2E_PLAY_WIN32" ] || fail "build/win32/torva-play.exe is missing"
e2e_wine
ticksOf() { awk '!/^#/ && NF { n += $1 } END { print n }' "$1"; }
assets=$E2E_TMP/assets
mkdir -p "$assets"
if [ -d "$E2E_ASSETS" ]; then cp -r "$E2E_ASSETS"/. "$assets"/; fi
python3 "$E2E_ROOT/tests/e2e/arena_levels.py" "$assets" || fail "cannot write the test levels"

run() {   # run DIR KEYS PROGRAM... (the options after the program are passed on)
  local dir=$E2E_TMP/$1 keys=$2 t
  shift 2
  local shots=(1 45 100 180 260 330 420 470 "$(ticksOf "$keys")")
  mkdir -p "$dir" && cd "$dir"
  local shotargs=()
  for t in "${shots[@]}"; do shotargs+=(--shot "$t:shot$t.bmp" --shot "$t:shot$t.png"); done
  "$@" --assets "$assets" "${shotargs[@]}" --trace trace.jsonl --sounds sounds.txt "$keys" ||
    fail "$* failed"
  cd "$E2E_TMP"
}

compare() {   # compare NAME KEYS
  local n compared=0 f ticks
  ticks=$(ticksOf "$2")
  n=$(wc -l <"$1-linux/trace.jsonl")
  [ "$n" = "$ticks" ] || fail "$1: the Linux trace has $n ticks, not $ticks"
  for f in $(cd "$1-linux" && ls); do
    cmp -s "$1-linux/$f" "$1-win32/$f" || fail "$1: $f differs between Linux and Win32"
    compared=$((compared + 1))
  done
  [ "$(cd "$1-win32" && ls | wc -l)" = "$compared" ] || fail "$1: the runs wrote different files"
  note "$1: $compared files identical ($n ticks)"
}

tour=$E2E_ROOT/tests/replays/determinism.keys
arena=$E2E_ROOT/tests/replays/arena.keys
run default-linux "$tour" "$E2E_PLAY"
run default-win32 "$tour" wine "$E2E_PLAY_WIN32"
compare default "$tour"
run arena-linux "$arena" "$E2E_PLAY" --level arena.dat
run arena-win32 "$arena" wine "$E2E_PLAY_WIN32" --level arena.dat
compare arena "$arena"
grep -q '"level":"assets\\\\arena2.dat"' arena-linux/trace.jsonl ||
  fail "arena: the script no longer reaches the second level"

# A pipe or a link to a device as --level gets the one verdict of a missing level on both builds.
mkdir -p "$E2E_TMP/odd/assets" && cd "$E2E_TMP/odd"
mkfifo assets/pipe1.dat
ln -s /dev/zero assets/zero.dat
printf '3 W\n' >short.keys
for level in pipe1.dat zero.dat nothere.dat; do
  for build in linux win32; do
    code=0
    if [ $build = linux ]; then
      timeout 60 "$E2E_PLAY" --level $level --trace t.jsonl short.keys >out.txt 2>err.txt || code=$?
    else
      timeout 60 wine "$E2E_PLAY_WIN32" --level $level --trace t.jsonl short.keys >out.txt 2>err.txt || code=$?
    fi
    [ $code = 1 ] && grep -qF "cannot read the level $level" err.txt && [ ! -e t.jsonl ] ||
      fail "$build torva-play --level $level: exit $code, $(grep torva-play err.txt)"
  done
done
cd "$E2E_TMP"
echo "play_determinism: 3 passed, 0 failed"
