#!/usr/bin/env bash
# Replays with expected traces: every tests/replays/NAME.keys that has a NAME.trace beside it is
# played by torva-play on the game's built assets with the two test levels of arena_levels.py
# added (plus the options in NAME.args, if any), and its trace must equal NAME.trace line for
# line, with and without --no-draw. TORVA_UPDATE_REPLAYS=1 writes the traces
# instead (look at the diff and reason about it before committing one).
source "$(dirname "$0")/lib.sh"
[ -x "$E2E_PLAY" ] || fail "build/linux/torva-play is missing"
dir=$E2E_ROOT/tests/replays
assets=$E2E_TMP/assets
mkdir -p "$assets"
if [ -d "$E2E_ASSETS" ]; then cp -r "$E2E_ASSETS"/. "$assets"/; fi
python3 "$E2E_ROOT/tests/e2e/arena_levels.py" "$assets" || fail "cannot write the test levels"
ran=0
for expected in "$dir"/*.trace; do
  [ -e "$expected" ] || continue
  name=$(basename "$expected" .trace)
  keys=$dir/$name.keys
  [ -f "$keys" ] || fail "$name.trace has no $name.keys"
  extra=()
  if [ -f "$dir/$name.args" ]; then read -r -a extra <"$dir/$name.args"; fi
  out=$E2E_TMP/$name.trace
  (cd "$E2E_TMP" && "$E2E_PLAY" --assets "$assets" "${extra[@]}" --trace "$out" "$keys") ||
    fail "$name: torva-play failed"
  if [ "${TORVA_UPDATE_REPLAYS:-0}" = 1 ]; then
    cp "$out" "$expected"
    note "$name: expected trace written ($(wc -l <"$out") ticks)"
  elif ! diff -q "$expected" "$out" >/dev/null; then
    diff "$expected" "$out" | head -20 >&2
    fail "$name: the trace differs from $name.trace (first differences above)"
  else
    note "$name: $(wc -l <"$out") ticks as expected"
  fi
  # Skipping the drawing must not change the state.
  (cd "$E2E_TMP" && "$E2E_PLAY" --no-draw --assets "$assets" "${extra[@]}" --trace "$out.plain" "$keys") ||
    fail "$name: torva-play --no-draw failed"
  cmp -s "$out" "$out.plain" || fail "$name: --no-draw changed the trace"
  ran=$((ran + 1))
done
echo "play_replays: $ran passed, 0 failed"
