#!/usr/bin/env bash
# The Win32 preview server (torva.exe) driven by the Win32 torva-preview.exe under wine: the
# start and request checks with their exit codes, idle states, the editor's end, and frames
# identical to the Linux server's.
source "$(dirname "$0")/lib.sh"
TOOL_LINUX=$E2E_ROOT/build/linux/torva-preview
TOOL_WIN32=$E2E_ROOT/build/win32/torva-preview.exe
[ -f "$TOOL_WIN32" ] || fail "build/win32/torva-preview.exe is missing"
[ -f "$E2E_WIN32" ] || fail "build/win32/torva.exe is missing"
cd "$E2E_TMP"
cp "$TOOL_WIN32" "$E2E_WIN32" .
e2e_wine
python3 "$E2E_ROOT/tests/e2e/preview_files.py" level.dat pack.bin
passed=0

expect() {   # expect EXIT-CODE WHAT ARGS...
  local code=$1 what=$2
  shift 2
  timeout 120 wine torva-preview.exe --engine torva.exe --timeout-ms 10000 "$@" 2>err.txt | tr -d '\r' >out.txt || true
  grep -qx "engine exit code $code" out.txt || fail "$what: wanted engine exit code $code, got: $(cat out.txt err.txt)"
  passed=$((passed + 1))
}

expect 2 "no mapping of that name" --engine-arg --preview:no-such-block
expect 2 "empty name" --engine-arg --preview:
expect 2 "magic" --magic TVPW
expect 2 "version 0" --block-version 0
expect 2 "version 2" --block-version 2
expect 2 "editor process id 0" --editor-pid 0
expect 2 "no such editor process" --editor-pid 99999
# Wine rounds a mapping up to whole pages (Windows does not): a block a page short is refused.
expect 2 "a mapping smaller than the block" --block-size 1350000
expect 2 "camX 2048" --cam 2048,100,0
expect 2 "negative camX" --raw camX=-1
expect 2 "camY 2048" --cam 100,2048,0
expect 2 "negative camY" --raw camY=-1
expect 2 "entityCount 33" --entity-count 33
expect 2 "a cell of 16" --cell 0,0,16
expect 2 "sprite 16" --entity-count 1 --entity 0,100,100,16,0
expect 2 "entity x 2048" --entity-count 1 --entity 0,2048,100,1,0
expect 2 "entity y 2048" --entity-count 1 --entity 0,100,2048,1,0
expect 2 "scale above 16.0" --entity-count 1 --entity 0,100,100,1,0x100001
expect 2 "fade 17 with the overlay" --overlay --fade 17
expect 0 "limits accepted" --cam 2047,2047,513 --entity-count 2 --entity 2,5000,5000,99,0 --fade 99

expect 0 "idle, three frames, quit" --level level.dat --idle-ms 300 --frames 3 --turn 40
[ "$(grep -c '^engine waiting' out.txt)" = 4 ] || fail "the engine did not wait in states 0 and 2: $(cat out.txt)"
expect 0 "editor ends while idle" --stand-in-editor --end editor-exit --frames 0 --idle-ms 100
expect 0 "editor ends after a frame" --stand-in-editor --end editor-exit --level level.dat

# Frames bit-identical to the Linux build's.
rgb() { "$E2E_CONVERT" "$1" -depth 8 rgb:-; }
check_same() {   # check_same WHAT ARGS...
  local what=$1
  shift
  expect 0 "$what (wine)" "$@" --out win.png
  "$TOOL_LINUX" --engine "$E2E_LINUX" "$@" --out linux.png >/dev/null || fail "$what: the Linux run failed"
  cmp -s <(rgb win.png) <(rgb linux.png) || fail "$what: the Win32 and Linux frames differ"
  passed=$((passed + 1))
}
if [ -x "$TOOL_LINUX" ] && [ -x "$E2E_LINUX" ]; then
  check_same "level with pack" --level level.dat --texture-pack pack.bin
  check_same "generated textures, another pose" --level level.dat --cam 600,350,300
  check_same "overlay, caption, fade" --level level.dat --overlay --caption 'GATE\nOPENS' --fade 5
else
  note "the Linux build is missing: the cross-platform comparison is skipped"
fi
echo "preview_wine: $passed passed"
