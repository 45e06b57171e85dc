#!/usr/bin/env bash
# torva-play's command line and scripts: exit codes 0/1/2 with messages that name the file and
# line, Esc ending the run as in the game, F12, --pack placement, and --no-draw keeping state.
source "$(dirname "$0")/lib.sh"
[ -x "$E2E_PLAY" ] || fail "build/linux/torva-play is missing"
cd "$E2E_TMP"
mkdir -p game/assets && cd game
passed=0

expect() { e2e_exits "$1" "$2" "$E2E_PLAY" "${@:3}"; }   # expect CODE MESSAGE-PART ARGS...

printf '# a short walk\n3 W Shift\n2 -\n1 F12\n' >walk.keys
printf '1 W\n2 W Jump\n' >badkey.keys
printf '1 W\n\n0 A\n' >zero.keys
printf -- '-4 A\n' >negative.keys
printf '4294967296 A\n' >huge.keys
expect 1 "badkey.keys: line 2: unknown key 'Jump'" badkey.keys
expect 1 "zero.keys: line 3: the tick count must be at least 1" zero.keys
expect 1 "negative.keys: line 1:" negative.keys
expect 1 "huge.keys: line 1: the tick count 4294967296 does not fit" huge.keys
expect 1 "cannot read the script missing.keys" missing.keys
expect 1 "cannot read the level nowhere.dat" --level nowhere.dat walk.keys
expect 1 "cannot read the texture pack nopack.bin" --pack nopack.bin walk.keys
expect 1 "cannot read the assets folder nodir" --assets nodir walk.keys
expect 1 "cannot write the trace" --trace no/such/dir/t.jsonl walk.keys
expect 2 "no script given"
expect 2 "unknown option '--fast'" --fast walk.keys
expect 2 "more than one script" walk.keys walk.keys
expect 2 "--shot wants TICK:FILE" --shot 0:a.bmp walk.keys
expect 2 "the script has only 6 ticks" --shot 7:a.bmp walk.keys
expect 2 "--shot a.jpg: a frame is written as BMP or PNG only" --shot 2:a.jpg walk.keys
expect 2 "--shot frame: a frame is written as BMP or PNG only" --shot 2:frame walk.keys
expect 2 "--level given twice" --level a.dat --level b.dat walk.keys
expect 2 "'--preview:' would start" --level --preview:x walk.keys
expect 0 "usage:" --help
mkdir -p folder.keys
expect 1 "cannot read the script folder.keys" folder.keys
expect 1 "cannot read the texture pack folder.keys" --pack folder.keys walk.keys
expect 2 "unknown option '-x'" -x walk.keys
# A run that fails writes nothing: no trace, no earlier shot, no temporary file.
expect 1 "cannot write the frame" --trace part.jsonl --shot 2:part.bmp --shot 5:no/such/dir/a.bmp walk.keys
expect 1 "cannot write the sound list" --trace part.jsonl --shot 2:part.bmp --sounds folder.keys walk.keys
[ -z "$(ls -a | grep -e part -e '\.tmp')" ] || fail "a failed run left files: $(ls -a | grep -e part -e '\.tmp' | tr '\n' ' ')"
# A bad script runs nothing: no trace is written.
"$E2E_PLAY" --trace never.jsonl badkey.keys 2>/dev/null && fail "bad script accepted"
[ ! -e never.jsonl ] || fail "a bad script still wrote a trace"

# A good run: one trace line per tick, the shots, the F12 screenshot in the game folder.
"$E2E_PLAY" --trace t.jsonl --shot 2:s2.bmp --shot 6:s6.png --sounds snd.txt walk.keys ||
  fail "good run failed"
[ "$(wc -l <t.jsonl)" = 6 ] || fail "trace has $(wc -l <t.jsonl) lines, not 6"
head -1 t.jsonl | grep -q '^{"tick":1,"posX":' || fail "trace line 1: $(head -1 t.jsonl)"
tail -1 t.jsonl | grep -q '^{"tick":6,' || fail "trace line 6: $(tail -1 t.jsonl)"
[ "$(stat -c %s s2.bmp)" = 307254 ] || fail "BMP shot has the wrong size"
[ "$("$E2E_CONVERT" s6.png -format '%wx%h' info:)" = 320x240 ] || fail "PNG shot unreadable"
[ -e snd.txt ] || fail "no sound list"
f12_writes=0
if [ -e screenshot.bmp ]; then f12_writes=1; rm screenshot.bmp; fi
passed=$((passed + 1))

# Pressing Esc ends the run before its tick (the key-down message); held Esc from an unfocused
# window does not.
printf '3 -\n1 Esc\n5 W\n' >esc.keys
"$E2E_PLAY" --trace esc.jsonl esc.keys || fail "Esc run failed"
[ "$(wc -l <esc.jsonl)" = 3 ] || fail "Esc: $(wc -l <esc.jsonl) ticks ran, not 3"
printf '3 Unfocused Esc\n2 -\n' >unfocused.keys
"$E2E_PLAY" --trace unf.jsonl unfocused.keys || fail "unfocused run failed"
[ "$(wc -l <unf.jsonl)" = 5 ] || fail "Esc while unfocused ended the run"
passed=$((passed + 1))

# --no-draw changes no state: the same trace.
printf '40 W\n20 Right Shift W\n5 E\n30 S A\n3 Space\n2 M\n10 Unfocused W\n10 C\n3 Tab\n' >mix.keys
"$E2E_PLAY" --trace drawn.jsonl mix.keys && "$E2E_PLAY" --no-draw --trace plain.jsonl mix.keys ||
  fail "mix run failed"
cmp -s drawn.jsonl plain.jsonl || fail "--no-draw changed the trace"
passed=$((passed + 1))

# --pack: the run sees the pack at assets/textures/texturepack.bin; the caller's folder is
# left alone.
head -c 100 /dev/zero >pack.bin
"$E2E_PLAY" --pack pack.bin --trace p.jsonl walk.keys || fail "--pack run failed"
[ ! -e assets/textures/texturepack.bin ] || fail "--pack wrote into the caller's assets"
if [ $f12_writes = 1 ]; then
  [ -e screenshot.bmp ] || fail "F12 in a scratch folder: screenshot.bmp not copied back"
fi
passed=$((passed + 1))

# Pipes where game content should be fail as missing files, at once; the copy back of F12's
# screenshot keeps a read-only screenshot.bmp and says so with exit 1.
mkfifo fifo.bin assets/pipe1.dat
timeout 20 "$E2E_PLAY" --pack fifo.bin walk.keys >out.txt 2>err.txt; code=$?
[ $code = 1 ] && grep -qF "cannot read the texture pack fifo.bin" err.txt ||
  fail "--pack with a pipe: exit $code, $(cat err.txt)"
timeout 20 "$E2E_PLAY" --level pipe1.dat walk.keys >out.txt 2>err.txt; code=$?
[ $code = 1 ] && grep -qF "cannot read the level pipe1.dat" err.txt ||
  fail "--level with a pipe: exit $code, $(cat err.txt)"
mkfifo pipe.keys
timeout 20 "$E2E_PLAY" pipe.keys >out.txt 2>err.txt; code=$?
[ $code = 1 ] && grep -qF "cannot read the script pipe.keys" err.txt ||
  fail "a pipe as the script: exit $code, $(cat err.txt)"
rm -f fifo.bin assets/pipe1.dat pipe.keys
# An output name that is a link is replaced by the new file; what the link points at is
# never written through.
printf 'keep me' >victim.txt
ln -s victim.txt linked.jsonl
ln -s victim.txt linked.bmp
"$E2E_PLAY" --trace linked.jsonl --shot 1:linked.bmp walk.keys || fail "run onto links failed"
[ "$(cat victim.txt)" = "keep me" ] || fail "an output was written through a link"
[ ! -L linked.jsonl ] && [ ! -L linked.bmp ] && [ "$(wc -l <linked.jsonl)" = 6 ] ||
  fail "the links were not replaced by the outputs"
rm -f victim.txt linked.jsonl linked.bmp
if [ $f12_writes = 1 ]; then
  # A read-only screenshot.bmp is kept as the game keeps it, and the run that cannot replace it
  # fails as a whole: no trace, no shot, no temporary file, with or without a scratch folder.
  printf 'old picture' >screenshot.bmp
  chmod a-w screenshot.bmp
  for opts in "--pack pack.bin" ""; do
    code=0
    # shellcheck disable=SC2086
    "$E2E_PLAY" $opts --trace ro.jsonl --shot 2:ro.bmp walk.keys >out.txt 2>err.txt || code=$?
    [ $code = 1 ] && grep -qF "cannot replace the screenshot" err.txt ||
      fail "read-only screenshot.bmp ($opts): exit $code, $(cat err.txt)"
    [ "$(cat screenshot.bmp)" = "old picture" ] || fail "a read-only screenshot.bmp was overwritten ($opts)"
    [ -z "$(ls -a | grep -e '\.tmp' -e '^ro\.' -e '^\.ro')" ] ||
      fail "the failed run ($opts) left $(ls -a | grep -e '\.tmp' -e '^ro\.' -e '^\.ro' | tr '\n' ' ')"
  done
  chmod u+w screenshot.bmp
  rm screenshot.bmp
fi

# --assets plays the folder where it is: a 4 GB sparse file, a pipe and a link to a device in it
# are never read (the game reads neither), so the run neither copies them nor fails on them.
mkdir -p big/sounds
cp assets/* big/ 2>/dev/null || true
truncate -s 4G big/unused.bin
mkfifo big/sounds/pipe.wav
ln -s /dev/zero big/zero.dat
code=0
TMPDIR=$PWD timeout 20 "$E2E_PLAY" --assets big --pack pack.bin --trace big.jsonl walk.keys >out.txt 2>err.txt || code=$?
[ $code = 0 ] || fail "--assets with a huge file, a pipe and a device link: exit $code, $(cat err.txt)"
[ "$(wc -l <big.jsonl)" = 6 ] || fail "--assets big: the trace has $(wc -l <big.jsonl) lines"
[ -z "$(ls -d torva-play-* 2>/dev/null)" ] || fail "the scratch folder was left behind"
timeout 20 "$E2E_PLAY" --assets big --level zero.dat walk.keys >out.txt 2>err.txt; code=$?
[ $code = 1 ] && grep -qF "cannot read the level zero.dat" err.txt ||
  fail "--assets with a device link as --level: exit $code, $(cat err.txt)"
rm -rf big big.jsonl
passed=$((passed + 1))
passed=$((passed + 1))
echo "play_cli: $passed passed, 0 failed"
