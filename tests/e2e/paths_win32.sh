#!/usr/bin/env bash
# The Windows tools in a game folder whose name has a space, an accented letter and Cyrillic
# ones (no ANSI code page spells all three): under wine every tool reads and writes there by
# relative and by absolute Z:\ paths, and gives the same bytes and messages as the Linux tools
# in a plain folder; torva-preview.exe starts the engine there by its absolute name.
source "$(dirname "$0")/lib.sh"
[ -f "$E2E_WIN32" ] || fail "build/win32/torva.exe is missing"
[ -f "$E2E_ASSETS/map.dat" ] || fail "build/game/assets is missing"
win=$E2E_ROOT/build/win32
lin=$E2E_ROOT/build/linux
e2e_wine

name=$'Spiel Ordner \xc3\xb6 \xd0\xbd\xd0\xbe\xd0\xb2'   # "Spiel Ordner ö нов"
dir=$E2E_TMP/$name
plain=$E2E_TMP/plain
for d in "$dir" "$plain"; do
  mkdir -p "$d"
  cp -r "$E2E_ASSETS" "$d/assets"
  cp "$E2E_ROOT/tests/replays/walkthrough.keys" "$d/walk.keys"
done
for p in torva torva-play torva-preview torva-level torva-pack torva-art torva-synth; do cp "$win/$p.exe" "$dir/"; done
# Z:\tmp\...\Spiel Ordner ö нов: the folder as a Windows program names it.
zdir="Z:$(printf '%s' "$dir" | tr '/' '\\')"

# wine_in DIR OUT ERR PROGRAM ARGS...: runs a Windows tool in DIR; its exit code is printed.
wine_in() {
  local d=$1 out=$2 err=$3
  shift 3
  local rc=0
  (cd "$d" && timeout 120 wine "$@" >"$out" 2>"$err") || rc=$?
  echo "$rc"
}
# linux_in DIR OUT ERR PROGRAM ARGS...: the same for a Linux tool.
linux_in() {
  local d=$1 out=$2 err=$3
  shift 3
  local rc=0
  (cd "$d" && "$@" >"$out" 2>"$err") || rc=$?
  echo "$rc"
}
same_text() {   # same_text LINUX_FILE WINE_FILE: equal once CRLF and '\' are made Linux's
  diff -u "$1" <(tr -d '\r' <"$2" | tr '\\' '/') >&2
}

# ---- the game keeps its ANSI calls; the tools use the wide ones --------------------------------
imports() { i686-w64-mingw32-objdump -p "$1" | awk '$3 ~ /^[A-Za-z_]+$/ {print $3}'; }
game_calls=$(imports "$win/torva.exe")
grep -qx CreateFileA <<<"$game_calls" || fail "torva.exe does not call CreateFileA"
grep -qE '^(CreateFileW|MoveFileExW|DeleteFileW|GetFileAttributesW|_wopen|_wfopen)$' <<<"$game_calls" &&
  fail "torva.exe calls a wide file function"
for p in torva-play torva-level; do
  calls=$(imports "$win/$p.exe")
  grep -qx CreateFileW <<<"$calls" || fail "$p.exe does not call CreateFileW"
done
note "torva.exe keeps CreateFileA and no wide file call; the tools open files with CreateFileW"

# ---- torva-play: trace and frame, relative and absolute -------------------------------------
rc=$(linux_in "$plain" "$E2E_TMP/l.out" "$E2E_TMP/l.err" "$lin/torva-play" --trace t.json --shot 600:s.bmp walk.keys)
[ "$rc" = 0 ] || fail "the Linux torva-play failed: $(cat "$E2E_TMP/l.err")"
rc=$(wine_in "$dir" "$E2E_TMP/w.out" "$E2E_TMP/w.err" torva-play.exe --trace t.json --shot 600:s.bmp walk.keys)
[ "$rc" = 0 ] || fail "torva-play.exe in '$name' ended with $rc: $(cat "$E2E_TMP/w.err")"
cmp -s "$plain/t.json" "$dir/t.json" || fail "torva-play.exe wrote another trace in '$name'"
cmp -s "$plain/s.bmp" "$dir/s.bmp" || fail "torva-play.exe wrote another frame in '$name'"
rm "$dir/t.json" "$dir/s.bmp"
mkdir "$dir/$name"   # a folder of the same name inside, given by its absolute name
rc=$(wine_in "$E2E_TMP" "$E2E_TMP/w.out" "$E2E_TMP/w.err" "$dir/torva-play.exe" --assets "$zdir\\assets" \
  --trace "$zdir\\$name\\t.json" --shot "600:$zdir\\$name\\s.bmp" "$zdir\\walk.keys")
[ "$rc" = 0 ] || fail "torva-play.exe with absolute Z:\\ paths ended with $rc: $(cat "$E2E_TMP/w.err")"
cmp -s "$plain/t.json" "$dir/$name/t.json" || fail "torva-play.exe wrote another trace by absolute paths"
cmp -s "$plain/s.bmp" "$dir/$name/s.bmp" || fail "torva-play.exe wrote another frame by absolute paths"
note "torva-play.exe writes the walkthrough's trace and frame in '$name', by relative and Z:\\ paths"

# ---- torva-level: validate --strict, check-portals, compile, new, render --------------------
levels=()
for f in "$E2E_ASSETS"/*.dat; do levels+=("assets/$(basename "$f")"); done
rc_l=$(linux_in "$plain" "$E2E_TMP/l.out" "$E2E_TMP/l.err" "$lin/torva-level" validate --strict "${levels[@]}")
rc_w=$(wine_in "$dir" "$E2E_TMP/w.out" "$E2E_TMP/w.err" torva-level.exe validate --strict "${levels[@]//\//\\}")
[ "$rc_l" = 0 ] && [ "$rc_w" = 0 ] || fail "validate --strict of the campaign: $rc_l (Linux), $rc_w (wine): $(cat "$E2E_TMP/w.err")"
same_text "$E2E_TMP/l.err" "$E2E_TMP/w.err" || fail "validate --strict warns in '$name'"
rc_w=$(wine_in "$dir" "$E2E_TMP/w.out" "$E2E_TMP/w.err" torva-level.exe validate --strict "$zdir\\assets\\map.dat")
[ "$rc_w" = 0 ] && [ ! -s "$E2E_TMP/w.err" ] || fail "validate --strict by a Z:\\ path: $rc_w: $(cat "$E2E_TMP/w.err")"
rc_l=$(linux_in "$plain" "$E2E_TMP/l.out" "$E2E_TMP/l.err" "$lin/torva-level" check-portals assets)
rc_w=$(wine_in "$dir" "$E2E_TMP/w.out" "$E2E_TMP/w.err" torva-level.exe check-portals assets)
[ "$rc_l" = 0 ] && [ "$rc_w" = 0 ] || fail "check-portals: $rc_l (Linux), $rc_w (wine): $(cat "$E2E_TMP/w.err")"
same_text "$E2E_TMP/l.out" "$E2E_TMP/w.out" || fail "check-portals reports otherwise in '$name'"
note "validate --strict and check-portals agree with Linux: $(tr -d '\r' <"$E2E_TMP/w.out")"

src=$'\xd0\xbd\xd0\xbe\xd0\xb2\xd1\x8b\xd0\xb9.toml'   # новый.toml
# A new level's name must be one a portal holds (ASCII); its folder may be any.
rc_w=$(wine_in "$dir" "$E2E_TMP/w.out" "$E2E_TMP/w.err" torva-level.exe new "$name\\castle.toml")
[ "$rc_w" = 0 ] && [ -f "$dir/$name/castle.toml" ] || fail "torva-level.exe new in '$name': $rc_w: $(cat "$E2E_TMP/w.err")"
cp "$E2E_ROOT/assets-src/levels/map.toml" "$dir/$name/$src"
cp "$E2E_ROOT/assets-src/levels/map.toml" "$plain/map.toml"
rc_l=$(linux_in "$plain" "$E2E_TMP/l.out" "$E2E_TMP/l.err" "$lin/torva-level" compile map.toml -o map2.dat)
rc_w=$(wine_in "$E2E_TMP" "$E2E_TMP/w.out" "$E2E_TMP/w.err" "$dir/torva-level.exe" compile "$zdir\\$name\\$src" -o "$zdir\\$name\\map2.dat")
[ "$rc_l" = 0 ] && [ "$rc_w" = 0 ] || fail "compile by Z:\\ paths: $rc_l (Linux), $rc_w (wine): $(cat "$E2E_TMP/w.err")"
cmp -s "$plain/map2.dat" "$dir/$name/map2.dat" || fail "compile wrote another level by Z:\\ paths"
rc_w=$(wine_in "$dir" "$E2E_TMP/w.out" "$E2E_TMP/w.err" torva-level.exe render "$name\\map2.dat" -o "$name\\m.png")
rc_l=$(linux_in "$plain" "$E2E_TMP/l.out" "$E2E_TMP/l.err" "$lin/torva-level" render map2.dat -o m.png)
[ "$rc_l" = 0 ] && [ "$rc_w" = 0 ] || fail "render: $rc_l (Linux), $rc_w (wine): $(cat "$E2E_TMP/w.err")"
cmp -s "$plain/m.png" "$dir/$name/m.png" || fail "render wrote another picture in '$name'"
note "new, compile and render read and write names such as $src, relative and absolute"

# ---- torva-pack, torva-art, torva-synth ----------------------------------------------------
rc_w=$(wine_in "$dir" "$E2E_TMP/w.out" "$E2E_TMP/w.err" torva-pack.exe extract assets\\textures\\texturepack.bin -o "$name\\bilder")
[ "$rc_w" = 0 ] || fail "torva-pack.exe extract into '$name': $rc_w: $(cat "$E2E_TMP/w.err")"
rc_w=$(wine_in "$E2E_TMP" "$E2E_TMP/w.out" "$E2E_TMP/w.err" "$dir/torva-pack.exe" build --dir "$zdir\\$name\\bilder" -o "$zdir\\pack.bin")
[ "$rc_w" = 0 ] || fail "torva-pack.exe build by Z:\\ paths: $rc_w: $(cat "$E2E_TMP/w.err")"
cmp -s "$dir/pack.bin" "$E2E_ASSETS/textures/texturepack.bin" || fail "the pack extracted and built again in '$name' differs"
rc_w=$(wine_in "$dir" "$E2E_TMP/w.out" "$E2E_TMP/w.err" torva-art.exe "$name\\art")
[ "$rc_w" = 0 ] && [ -f "$dir/$name/art/enemy.png" ] || fail "torva-art.exe into '$name': $rc_w: $(cat "$E2E_TMP/w.err")"
cp "$E2E_ROOT/assets-src/sounds/gate.toml" "$dir/$name/$src"
cp "$E2E_ROOT/assets-src/sounds/gate.toml" "$plain/gate.toml"
rc_l=$(linux_in "$plain" "$E2E_TMP/l.out" "$E2E_TMP/l.err" "$lin/torva-synth" gate.toml -o gate.wav)
rc_w=$(wine_in "$E2E_TMP" "$E2E_TMP/w.out" "$E2E_TMP/w.err" "$dir/torva-synth.exe" "$zdir\\$name\\$src" -o "$zdir\\$name\\gate.wav")
[ "$rc_l" = 0 ] && [ "$rc_w" = 0 ] || fail "torva-synth by Z:\\ paths: $rc_l (Linux), $rc_w (wine): $(cat "$E2E_TMP/w.err")"
cmp -s "$plain/gate.wav" "$dir/$name/gate.wav" || fail "torva-synth.exe wrote another sound in '$name'"
note "torva-pack.exe, torva-art.exe and torva-synth.exe read and write there"

# ---- torva-preview: the engine, a level and the frame by their names there -------------------
rc_w=$(wine_in "$E2E_TMP" "$E2E_TMP/w.out" "$E2E_TMP/w.err" "$dir/torva-preview.exe" --engine "$zdir\\torva.exe" \
  --level "$zdir\\$name\\map2.dat" --out "$zdir\\$name\\vorschau.png" --timeout-ms 20000)
[ "$rc_w" = 0 ] && [ -f "$dir/$name/vorschau.png" ] ||
  fail "torva-preview.exe by Z:\\ paths: $rc_w: $(tr -d '\r' <"$E2E_TMP/w.out") $(cat "$E2E_TMP/w.err")"
rc_l=$(linux_in "$plain" "$E2E_TMP/l.out" "$E2E_TMP/l.err" "$lin/torva-preview" --engine "$E2E_LINUX" \
  --level map2.dat --out vorschau.png)
[ "$rc_l" = 0 ] || fail "the Linux torva-preview failed: $(cat "$E2E_TMP/l.err")"
cmp -s "$plain/vorschau.png" "$dir/$name/vorschau.png" || fail "torva-preview.exe drew another frame in '$name'"
note "torva-preview.exe starts the engine, reads the level and writes the frame there"

# ---- a missing file is named as given -------------------------------------------------------
rc_w=$(wine_in "$dir" "$E2E_TMP/w.out" "$E2E_TMP/w.err" torva-level.exe validate "$name\\fehlt.dat")
[ "$rc_w" = 1 ] || fail "validate of a missing file ended with $rc_w"
grep -qF "$name\\fehlt.dat: cannot open the file" "$E2E_TMP/w.err" || fail "the missing file is not named: $(cat "$E2E_TMP/w.err")"
note "a missing file is named as given: $(tr -d '\r' <"$E2E_TMP/w.err")"
echo "paths_win32: 7 passed, 0 failed"
