#!/usr/bin/env bash
# The Linux preview server driven by torva-preview: every start and request check with its exit
# code, idle states, the editor's end, and frames equal to the game's own view of a level.
source "$(dirname "$0")/lib.sh"
TOOL=$E2E_ROOT/build/linux/torva-preview
LEVEL_TOOL=$E2E_ROOT/build/linux/torva-level
[ -x "$TOOL" ] || fail "build/linux/torva-preview is missing"
[ -x "$E2E_LINUX" ] || fail "build/linux/torva is missing"
cd "$E2E_TMP"
unset DISPLAY   # preview mode opens no window and needs no display
python3 "$E2E_ROOT/tests/e2e/preview_files.py" level.dat pack.bin
passed=0

# expect EXIT-CODE WHAT ARGS...: torva-preview must report that engine exit code.
expect() {
  local code=$1 what=$2
  shift 2
  "$TOOL" --engine "$E2E_LINUX" --timeout-ms 5000 "$@" >out.txt 2>err.txt || true
  grep -qx "engine exit code $code" out.txt || fail "$what: wanted engine exit code $code, got: $(cat out.txt err.txt)"
  passed=$((passed + 1))
}

# Start checks.
expect 2 "no object of that name" --engine-arg --preview:no-such-block-$$
expect 2 "empty name" --engine-arg --preview:
expect 2 "a name holding /" --engine-arg "--preview:a/b"
expect 2 "magic" --magic TVPW
expect 2 "version 0" --block-version 0
expect 2 "version 2" --block-version 2
expect 2 "editor process id 0" --editor-pid 0
expect 2 "no such editor process" --editor-pid 2147483646
expect 2 "an object one byte short (no SIGBUS)" --block-size 1357791
expect 2 "an object of 16 bytes" --block-size 16

# Request checks, after a valid first frame where the case allows one.
expect 2 "camX 2048" --cam 2048,100,0
expect 2 "negative camX" --raw camX=-1
expect 2 "camY 2048" --cam 100,2048,0
expect 2 "entityCount 33" --entity-count 33
expect 2 "a cell of 16" --level level.dat --cell 31,31,16
expect 2 "sprite 16" --entity-count 1 --entity 0,100,100,16,0
expect 2 "entity x 2048" --entity-count 1 --entity 0,2048,100,1,0
expect 2 "scale above 16.0" --entity-count 1 --entity 0,100,100,1,0x100001
expect 2 "fade 17 with the overlay" --overlay --fade 17
expect 0 "limits accepted" --cam 2047,2047,513 --entity-count 2 --entity 0,2047,0,15,0x100000 --entity 2,5000,5000,99,0
expect 0 "fade 99 without the overlay" --fade 99

# Idle states keep the engine waiting; each request gives the next frame; 3 ends it with 0.
expect 0 "idle, three frames, quit" --level level.dat --idle-ms 300 --frames 3 --turn 40
[ "$(grep -c '^engine waiting' out.txt)" = 4 ] || fail "the engine did not wait in states 0 and 2: $(cat out.txt)"
grep -qx "frame 3 ready" out.txt || fail "three requests did not give three frames"
# The editor's end ends the engine with 0, while idle and after a frame.
expect 0 "editor ends while idle" --stand-in-editor --end editor-exit --frames 0 --idle-ms 100
expect 0 "editor ends after a frame" --stand-in-editor --end editor-exit --level level.dat

# The frame equals the game's own view of the same level, pose and textures.
rgb() { "$E2E_CONVERT" "$1" -depth 8 rgb:-; }
same_frames() {   # same_frames A.png B.png WHAT
  cmp -s <(rgb "$1") <(rgb "$2") || fail "$3: the frames differ"
  passed=$((passed + 1))
}
expect 0 "level with pack" --level level.dat --texture-pack pack.bin --out preview_pack.png
expect 0 "level, generated textures" --level level.dat --out preview_gen.png
expect 0 "another pose" --level level.dat --texture-pack pack.bin --cam 600,350,300 --out preview_pose.png
if [ -x "$LEVEL_TOOL" ]; then
  # A level source is compiled as torva-level compiles it: the same frame as its level file.
  "$LEVEL_TOOL" decompile level.dat -o level.toml >/dev/null || fail "torva-level decompile failed"
  expect 0 "level source" --level level.toml --out preview_src.png
  same_frames preview_src.png preview_gen.png "a source and its level file"
  "$LEVEL_TOOL" render level.dat --pack pack.bin -o game_pack.png >/dev/null || fail "torva-level render failed"
  "$LEVEL_TOOL" render level.dat --no-pack -o game_gen.png >/dev/null || fail "torva-level render failed"
  "$LEVEL_TOOL" render level.dat --pack pack.bin --x 600 --y 350 --angle 300 -o game_pose.png >/dev/null ||
    fail "torva-level render failed"
  same_frames preview_pack.png game_pack.png "level with pack"
  same_frames preview_gen.png game_gen.png "generated textures"
  same_frames preview_pose.png game_pose.png "another pose"
else
  note "torva-level is not built: the game-view comparison is skipped"
fi
cmp -s <(rgb preview_pack.png) <(rgb preview_gen.png) && fail "the texture pack changed nothing"

# The cutscene look: black bars, the view between them unchanged, the caption drawn.
expect 0 "overlay with caption" --level level.dat --overlay --caption 'GATE\nOPENS' --out overlay.png
rgb preview_gen.png >plain.rgb
rgb overlay.png >overlay.rgb
python3 - <<'PY' || fail "the overlay frame is not the view with bars and caption"
plain, over = open("plain.rgb", "rb").read(), open("overlay.rgb", "rb").read()
row = 320 * 3
assert over[:row] == bytes(row), "top bar"
assert over[239 * row:] == bytes(row), "bottom bar"
assert over[60 * row:150 * row] == plain[60 * row:150 * row], "the view between the bars"
assert over[158 * row:188 * row] != plain[158 * row:188 * row], "the caption band"
PY
# A block that the editor shrinks under the server is a bad block: exit code 2, no signal, both
# while the server waits (truncated to nothing) and on a request whose pages are gone.
python3 - "$E2E_LINUX" "torva-e2e-shrink-$$" <<'PY' || fail "a block shrunk under the server"
import mmap, os, struct, subprocess, sys, time
engine, name = sys.argv[1], sys.argv[2]
SIZE = 1357792
for shrink_to, then_state in [(0, 0), (4096, 1)]:
    path = "/dev/shm/" + name
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600)
    try:
        os.ftruncate(fd, SIZE)
        os.pwrite(fd, struct.pack("<4sIII", b"TVPV", 1, 0, os.getpid()), 0)
        server = subprocess.Popen([engine, "--preview:" + name])
        time.sleep(0.5)
        assert server.poll() is None, "the server ended before the block shrank"
        os.ftruncate(fd, shrink_to)
        if then_state:
            os.pwrite(fd, struct.pack("<IIIII", then_state, os.getpid(), 100, 100, 0), 8)
        code = server.wait(timeout=20)
        assert code == 2, "shrunk to %d: exit %d, not 2" % (shrink_to, code)
    finally:
        os.close(fd)
        os.unlink(path)
PY
passed=$((passed + 1))
# The tool's own errors: 2 for a wrong command line, 1 for a file; a folder read as a file, an
# engine that cannot start or a picture that cannot be written leave no shared block and no
# half-written picture behind.
tool_exit() { e2e_exits "$1" "$2" "$TOOL" --timeout-ms 5000 "${@:3}"; }   # tool_exit CODE MESSAGE-PART ARGS...
mkdir -p folder.dat
tool_exit 2 "unknown option '--frob'" --engine "$E2E_LINUX" --frob
tool_exit 2 "--cam: expected 3" --engine "$E2E_LINUX" --cam 1,2
tool_exit 1 "folder.dat: cannot read the file" --engine "$E2E_LINUX" --level folder.dat
tool_exit 1 "folder.dat: cannot read the file" --engine "$E2E_LINUX" --texture-pack folder.dat
printf 'version = 4\nstart = { x = 40, y = 2 }\n' >bad.toml
tool_exit 1 "bad.toml:1:" --engine "$E2E_LINUX" --level bad.toml
tool_exit 2 "--out v.jpg: the frame is written as PNG only" --engine "$E2E_LINUX" --out v.jpg
tool_exit 1 "cannot start $E2E_TMP/no-engine" --engine "$E2E_TMP/no-engine" --name "torva-e2e-$$-a"
tool_exit 1 "no/such/dir/v.png: cannot write the PNG file" --engine "$E2E_LINUX" --level level.dat --out no/such/dir/v.png \
  --name "torva-e2e-$$-b"
grep -qx "engine exit code 0" out.txt || fail "a picture that cannot be written did not end the engine: $(cat out.txt)"
[ ! -e "/dev/shm/torva-e2e-$$-a" ] && [ ! -e "/dev/shm/torva-e2e-$$-b" ] || fail "a failed run left its shared block"
[ -z "$(ls -a | grep '\.tmp$')" ] || fail "temporary files left: $(ls -a | grep '\.tmp$')"
echo "preview_linux: $passed passed"
