#!/usr/bin/env bash
# What the Linux game tells on its standard streams: one line on standard error for each level
# that fails to load (the name, the path read, the reason, what it plays instead), nothing for
# a level that loads unless TORVA_VERBOSE=1, --help and --version, exit code 1 with a reason when
# there is no display, and one line of its own (none of alsa-lib's) when sound is off.
source "$(dirname "$0")/lib.sh"
[ -x "$E2E_LINUX" ] || fail "build/linux/torva is missing"
LEVEL_TOOL=$E2E_ROOT/build/linux/torva-level
[ -x "$LEVEL_TOOL" ] || fail "build/linux/torva-level is missing"
[ -f "$E2E_ASSETS/map.dat" ] || fail "the campaign is missing (scripts/make-assets)"
e2e_display
title=$(e2e_title)
version=$(sed -n 's/^project(torva VERSION \([^ ]*\) .*/\1/p' "$E2E_ROOT/CMakeLists.txt")
cd "$E2E_TMP"

# Folders the cases start the game in.
mkdir -p plain/assets noassets campaign
printf 'TVL' >plain/assets/broken.dat
cp -r "$E2E_ASSETS" campaign/assets
# A quiet level, and one whose script walks at once into a portal to a level that is missing.
grid=$(python3 -c 'rows = ["1" * 32] + ["1" + "." * 30 + "1"] * 30 + ["1" * 32]
print(",\n".join("\"%s\"" % r for r in rows))')
cat >quiet.toml <<EOF
start = { x = 2, y = 2, angle = 0 }
grid = [
$grid
]
EOF
cat >portal.toml <<EOF
start = { x = 2, y = 2, angle = 0 }
autostart = true
grid = [
$grid
]
[[portal]]
cell = [5, 5]
level = "nosuch2.dat"
dest = [1, 1]
angle = 0
fade = false
[[event]]
tick = 0
op = "TriggerPortal"
portal = 0
[[event]]
tick = 1
op = "End"
EOF
"$LEVEL_TOOL" compile quiet.toml -o plain/assets/quiet.dat >/dev/null || fail "quiet.toml does not compile"
"$LEVEL_TOOL" compile portal.toml -o plain/assets/portal.dat >/dev/null || fail "portal.toml does not compile"

# play FOLDER [ARG]: runs the game there until its window has shown a second of frames, then
# closes it; standard error in $E2E_TMP/err, exit code in $played. Extra environment comes
# from the caller.
play() {
  (cd "$1" && exec "$E2E_LINUX" ${2+"$2"}) 2>"$E2E_TMP/err" & local pid=$!
  E2E_PIDS+=($pid)
  local w
  w=$(e2e_window "$title")
  sleep 1
  e2e_close "$w"
  played=0; e2e_wait_exit $pid 10 || played=$?
}

passed=0
# expect CASE WANT: standard error is exactly the line WANT ("" = nothing) and the exit code 0.
expect() {
  local got
  got=$(cat "$E2E_TMP/err")
  [ "$played" = 0 ] || fail "$1: exit code $played"
  [ "$got" = "$2" ] || fail "$1: standard error is
$got
not
$2"
  passed=$((passed + 1))
}

fallback="; playing the built-in level"
play plain nosuch.dat
expect nosuch 'torva: cannot load level "nosuch.dat" (read as "assets\nosuch.dat"): the file does not exist'"$fallback"
play plain broken.dat
expect broken 'torva: cannot load level "broken.dat" (read as "assets\broken.dat"): header: read 3 of 38 bytes'"$fallback"
play noassets
expect "no assets" 'torva: cannot load level "assets\map.dat": there is no folder "assets" in '"$E2E_TMP/noassets$fallback"
play plain portal.dat
expect "portal" 'torva: cannot load level "nosuch2.dat" (read as "assets\nosuch2.dat"): the file does not exist; staying on this level'
play plain quiet.dat
expect "loaded" ''
TORVA_VERBOSE=1 play plain quiet.dat
expect "loaded, verbose" 'torva: loaded level "quiet.dat" (read as "assets\quiet.dat")'
# The campaign's first level plays a sound at once; ALSA on a card that does not exist.
SDL_AUDIODRIVER=alsa AUDIODEV=hw:9 play campaign
got=$(cat "$E2E_TMP/err")
[ "$played" = 0 ] || fail "no sound: exit code $played"
[ "$(grep -c 'sound is off' <<<"$got")" = 1 ] || fail "no sound: not one line that sound is off:
$got"
grep -q '^torva: sound is off: no audio device can be opened (.\+)$' <<<"$got" || fail "no sound: $got"
grep -v '^torva: ' <<<"$got" | grep -q . && fail "no sound: lines not of the game's own:
$got"
passed=$((passed + 1))

# --help and --version as the only argument; anything more is a level name again.
out=$("$E2E_LINUX" --help 2>"$E2E_TMP/err") || fail "--help: exit code $?"
[ -s "$E2E_TMP/err" ] && fail "--help wrote to standard error"
for want in "Usage: torva [LEVEL]" "--preview:NAME" "Controls:" "F12" "F11 or Alt+Enter" "Files" \
            "assets/textures/texturepack.bin" "screenshot.bmp" "TORVA_VERBOSE=1"; do
  grep -qF -- "$want" <<<"$out" || fail "--help does not say \"$want\""
done
passed=$((passed + 1))
out=$("$E2E_LINUX" --version) || fail "--version: exit code $?"
[ "$out" = "torva $version" ] || fail "--version prints \"$out\", not \"torva $version\""
passed=$((passed + 1))

# No display: the reason and exit code 1, at once rather than a game nobody sees.
code=0
(cd plain && env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$E2E_LINUX" quiet.dat) 2>"$E2E_TMP/err" || code=$?
[ $code = 1 ] || fail "no display: exit code $code, not 1"
grep -q '^torva: cannot open the window: no display can be opened (DISPLAY is not set; .*)$' "$E2E_TMP/err" ||
  fail "no display: $(cat "$E2E_TMP/err")"
passed=$((passed + 1))
echo "diagnostics_linux: $passed passed, 0 failed"
