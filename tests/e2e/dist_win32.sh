#!/usr/bin/env bash
# The Windows zip (scripts/make-dist-win32) unzipped into an empty folder: it holds one folder,
# torva-VERSION/, with every program, the campaign, a README for players and the third-party
# notices; no .exe needs a DLL beyond the system's or carries a link time, the texts have CRLF line ends,
# torva.exe carries its icon and version resources; under wine torva.exe plays the campaign's
# first level there, every tool answers --help, torva-edit.exe starts there and shows its window
# with its engine (torva.exe beside it) serving the 3D view, and torva-level.exe validate agrees
# with the Linux tool on the campaign and on a broken level.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/ship_lib.bash"
[ -f "$E2E_WIN32" ] || fail "build/win32/torva.exe is missing"
[ -f "$E2E_ASSETS/map.dat" ] || fail "build/game/assets is missing"
programs=(torva torva-play torva-preview torva-level torva-pack torva-art torva-synth torva-edit)

zip=$(bash "$E2E_ROOT/scripts/make-dist-win32" "$E2E_ROOT/build/win32" "$E2E_ROOT/build/game" "$E2E_TMP" 2>&1) ||
  fail "make-dist-win32 failed: $zip"
version=$(sed -n 's/^project(torva VERSION \([^ ]*\) .*/\1/p' "$E2E_ROOT/CMakeLists.txt")
mkdir "$E2E_TMP/unzipped"
(cd "$E2E_TMP/unzipped" && unzip -q "$zip") || fail "unzip failed"
top=$(cd "$E2E_TMP/unzipped" && ls -A)
[ "$top" = "torva-$version" ] || fail "the zip does not unpack into the one folder torva-$version/: $top"
dir=$E2E_TMP/unzipped/torva-$version

# ---- contents -------------------------------------------------------------------------------
expected=$(
  {
    for p in "${programs[@]}"; do echo "$p.exe"; done
    (cd "$E2E_ROOT/build/game" && find assets -type f)
    echo README.txt
    echo LICENSE.txt
    echo THIRD-PARTY.txt
    echo fonts/DejaVuSans.ttf
  } | LC_ALL=C sort
)
diff -u <(echo "$expected") <(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >&2 ||
  fail "the zip's files are not the expected ones"
for p in "${programs[@]}"; do
  dlls=$(i686-w64-mingw32-objdump -p "$dir/$p.exe" | awk '/DLL Name:/ {print toupper($3)}' | sort -u | tr '\n' ' ')
  for d in $dlls; do
    case $d in
      KERNEL32.DLL|USER32.DLL|GDI32.DLL|WINMM.DLL|MSVCRT.DLL) ;;
      OPENGL32.DLL|DWMAPI.DLL|SHELL32.DLL) [ "$p" = torva-edit ] || fail "$p.exe needs $d" ;;   # the editor's window, dropped files
      *) fail "$p.exe needs $d" ;;
    esac
  done
  i686-w64-mingw32-objdump -f "$dir/$p.exe" | grep -q 'file format pei-i386' || fail "$p.exe is not a 32-bit program"
  i686-w64-mingw32-objdump -p "$dir/$p.exe" | grep -q '^Time/Date.*1970' || fail "$p.exe carries its link time"
done
for t in README.txt LICENSE.txt THIRD-PARTY.txt; do
  python3 - "$dir/$t" <<'PY' || fail "$t does not have CRLF line ends"
import sys
d = open(sys.argv[1], "rb").read()
sys.exit(0 if d and d.endswith(b"\r\n") and d.count(b"\n") == d.count(b"\r\n") else 1)
PY
done
cmp -s <(tr -d '\r' <"$dir/LICENSE.txt") "$E2E_ROOT/LICENSE" || fail "LICENSE.txt is not the licence"
# The README is the players': how to start, the controls, the tools, where files go.
for want in "double-click torva.exe" "Controls" "F12" "torva-level.exe" "Where files go" "screenshot.bmp" \
    "torva-edit.exe"; do
  grep -qF "$want" "$dir/README.txt" || fail "README.txt does not tell '$want'"
done
grep -qF "make test" "$dir/README.txt" && fail "README.txt is the developers' README"
cmp -s "$dir/fonts/DejaVuSans.ttf" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf || fail "the editor's font is not DejaVu Sans"
for piece in CLI11 toml++ "stb (stb_image" zlib "mingw-w64 runtime" "mingw-w64 winpthreads" "Dear ImGui" "DejaVu Sans"; do
  grep -qF "$piece" "$dir/THIRD-PARTY.txt" || fail "THIRD-PARTY.txt does not name $piece"
done
grep -qF "Redistributions in binary form must reproduce" "$dir/THIRD-PARTY.txt" || fail "THIRD-PARTY.txt lacks CLI11's licence"

# The resource directory of torva.exe: an icon group (type 14) whose icons are the .ico's, and a
# version record (type 16) naming the product and the version.
python3 - "$dir/torva.exe" "$E2E_ROOT/assets-src/icon/torva.ico" "$version" <<'PY' || fail "torva.exe lacks its resources"
import struct, sys
exe = open(sys.argv[1], "rb").read()
ico = open(sys.argv[2], "rb").read()
pe = struct.unpack_from("<I", exe, 0x3C)[0]
nsec, optsize = struct.unpack_from("<H", exe, pe + 6)[0], struct.unpack_from("<H", exe, pe + 20)[0]
sections = []
for i in range(nsec):
    o = pe + 24 + optsize + 40 * i
    name = exe[o:o + 8].rstrip(b"\0")
    vsize, va, rawsize, raw = struct.unpack_from("<IIII", exe, o + 8)
    sections.append((name, va, raw, rawsize))
rsrc = [s for s in sections if s[0] == b".rsrc"]
if not rsrc: sys.exit("no .rsrc section")
_, base_va, base_raw, _ = rsrc[0]
def entries(off):
    named, ids = struct.unpack_from("<HH", exe, base_raw + off + 12)
    for i in range(named + ids):
        ident, target = struct.unpack_from("<II", exe, base_raw + off + 16 + 8 * i)
        yield ident, target
def leaf_data(target):
    while target & 0x80000000:
        target = next(entries(target & 0x7FFFFFFF))[1]
    rva, size = struct.unpack_from("<II", exe, base_raw + target)
    return exe[base_raw + rva - base_va: base_raw + rva - base_va + size]
types = dict(entries(0))
if 14 not in types or 3 not in types: sys.exit("no icon group")
if 16 not in types: sys.exit("no version record")
icons = [leaf_data(t) for _, t in entries(types[3] & 0x7FFFFFFF)]
count = struct.unpack_from("<H", ico, 4)[0]
images = []
for i in range(count):
    size, offset = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
    images.append(ico[offset:offset + size])
if sorted(icons) != sorted(images): sys.exit("the icons are not those of torva.ico")
text = leaf_data(types[16]).decode("utf-16-le", "replace")
for want in ("ProductName", "Torva Engine 3D", "FileVersion", sys.argv[3], "FileDescription"):
    if want not in text: sys.exit("the version record lacks " + want)
PY
note "torva-$version/: $(echo "$expected" | wc -l) files; no DLL beyond the system's, no link time; a player's README and the notices; icon and version resources"

# ---- under wine -----------------------------------------------------------------------------
e2e_display
e2e_wine
(cd "$dir" && ship_play_shot "$dir" map wine torva.exe) || exit 1
note "torva.exe in the unzipped folder plays the campaign's first level"

for p in "${programs[@]}"; do
  [ "$p" = torva ] && continue
  out=$(cd "$dir" && timeout 60 wine "$p.exe" --help 2>&1) || fail "$p.exe --help failed: $out"
  [ -n "$out" ] || fail "$p.exe --help printed nothing"
done
note "every tool answers --help"

# The editor in the unzipped folder: its window shows, a new level in hand, and the game beside it
# runs as its 3D view's preview server.
(cd "$dir" && exec wine torva-edit.exe) >"$E2E_TMP/edit.out" 2>"$E2E_TMP/edit.err" &
epid=$!
E2E_PIDS+=($epid)
e2e_window "torva-edit - new level" >/dev/null
engine=""
for i in $(seq 100); do
  engine=$(e2e_wine_pids 'torva\.exe --preview:' | head -1)
  [ -n "$engine" ] && break
  sleep 0.1
done
[ -n "$engine" ] || fail "torva-edit.exe started no engine"
sleep 1
kill -0 "$engine" 2>/dev/null || fail "the editor's engine ended"
kill "$epid"
wait "$epid" 2>/dev/null || true
note "torva-edit.exe starts there with torva.exe serving its 3D view"

# A broken level: map.dat with its start column moved off the grid (header bytes 10..11).
python3 - "$E2E_ASSETS/map.dat" "$dir/broken.dat" <<'PY'
import sys
d = bytearray(open(sys.argv[1], "rb").read())
d[10:12] = (40).to_bytes(2, "little")
open(sys.argv[2], "wb").write(bytes(d))
PY
names=()
for f in "$dir"/assets/*.dat; do names+=("assets/$(basename "$f")"); done
names+=(broken.dat)
wnames=("${names[@]//\//\\}")
rc_linux=0
(cd "$dir" && "$E2E_ROOT/build/linux/torva-level" validate "${names[@]}" >"$E2E_TMP/l.out" 2>"$E2E_TMP/l.err") || rc_linux=$?
rc_win=0
(cd "$dir" && timeout 60 wine torva-level.exe validate "${wnames[@]}" >"$E2E_TMP/w.out" 2>"$E2E_TMP/w.err") || rc_win=$?
[ "$rc_linux" -eq 1 ] || fail "the Linux tool accepted the broken level"
[ "$rc_win" -eq "$rc_linux" ] || fail "torva-level.exe validate ended with $rc_win, the Linux tool with $rc_linux"
for s in out err; do
  diff -u "$E2E_TMP/l.$s" <(tr -d '\r' <"$E2E_TMP/w.$s" | tr '\\' '/') >&2 ||
    fail "torva-level.exe validate and the Linux tool disagree (std$s)"
done
grep -q '^broken.dat: ' "$E2E_TMP/l.err" || fail "the broken level's reason is not given"
note "torva-level.exe validate agrees with the Linux tool: $(tr '\n' ' ' <"$E2E_TMP/l.err")"

# The same on the campaign's sources (compiled by each tool's own toml++) and a broken source.
mkdir "$dir/src"
cp "$E2E_ROOT"/assets-src/levels/*.toml "$dir/src/"
sed 's/^start = { x = [0-9]*/start = { x = 40/' "$E2E_ROOT/assets-src/levels/map.toml" >"$dir/src/broken.toml"
names=()
for f in "$dir"/src/*.toml; do names+=("src/$(basename "$f")"); done
wnames=("${names[@]//\//\\}")
rc_linux=0
(cd "$dir" && "$E2E_ROOT/build/linux/torva-level" validate "${names[@]}" >"$E2E_TMP/l.out" 2>"$E2E_TMP/l.err") || rc_linux=$?
rc_win=0
(cd "$dir" && timeout 60 wine torva-level.exe validate "${wnames[@]}" >"$E2E_TMP/w.out" 2>"$E2E_TMP/w.err") || rc_win=$?
[ "$rc_linux" -eq 1 ] && [ "$rc_win" -eq 1 ] || fail "validate of the sources ended with $rc_linux (Linux) and $rc_win (wine)"
for s in out err; do
  diff -u "$E2E_TMP/l.$s" <(tr -d '\r' <"$E2E_TMP/w.$s" | tr '\\' '/') >&2 ||
    fail "torva-level.exe validate and the Linux tool disagree on the sources (std$s)"
done
grep -q '^src/broken.toml:' "$E2E_TMP/l.err" || fail "the broken source's reason is not given"
note "and on the sources: $(tr '\n' ' ' <"$E2E_TMP/l.err")"
echo "dist_win32: 4 passed, 0 failed"
