#!/usr/bin/env bash
# The sample campaign: every source and every built level passes the engine's loader with no
# warning, every portal leads somewhere walkable, and the walkthrough key script plays it from
# the Gatehouse through the Armoury (the key), the Sanctum and the finale's cutscene back home, with the
# brute shot dead and the intro's captions (the Cyrillic one too) seen.
source "$(dirname "$0")/lib.sh"
B=$E2E_ROOT/build/linux
ASSETS=$E2E_ROOT/build/game/assets
[ -x "$B/torva-level" ] || fail "build/linux/torva-level is missing"
[ -f "$ASSETS/map.dat" ] || fail "the game's assets are missing (scripts/make-assets build/linux build/game)"
# Not one warning: the sources played from the game's assets (its sounds and pack), the files.
warnings=$("$B/torva-level" validate --strict --assets "$ASSETS" "$E2E_ROOT"/assets-src/levels/*.toml "$ASSETS"/*.dat 2>&1 >/dev/null) ||
  fail "the campaign does not validate with --strict: $warnings"
[ -z "$warnings" ] || fail "the campaign has warnings: $warnings"
"$B/torva-level" check-portals --strict "$ASSETS" >/dev/null || fail "the campaign's portals do not check out"
for f in "$ASSETS"/*.dat; do
  "$B/torva-level" render "$f" -o "$E2E_TMP/$(basename "$f" .dat).png" || fail "render $(basename "$f")"
done
[ -x "$E2E_PLAY" ] || fail "build/linux/torva-play is missing"
(cd "$E2E_TMP" && "$E2E_PLAY" --assets "$ASSETS" --trace walk.trace --sounds walk.sounds \
  "$E2E_ROOT/tests/replays/walkthrough.keys") || fail "torva-play failed on the walkthrough"
python3 - "$E2E_TMP/walk.trace" "$E2E_TMP/walk.sounds" <<'PY' || exit 1
import json, sys
ticks = [json.loads(l) for l in open(sys.argv[1])]
sounds = open(sys.argv[2]).read()
failures = []
def check(cond, what):
    if not cond:
        failures.append(what)
name = lambda t: (t["level"] or "built-in").split("\\")[-1]
visits = [name(ticks[0])]
for t in ticks[1:]:
    if name(t) != visits[-1]:
        visits.append(name(t))
check(visits == ["map.dat", "level2.dat", "level3.dat", "finale.dat", "map.dat"], "the levels in order: %r" % visits)
def during(level):
    return [t for t in ticks if name(t) == level]
gate = during("map.dat")
check(any(t["active"] and t["captionIndex"] == 1 for t in gate), "the intro shows the Cyrillic caption (text 1)")
check(any(t["active"] and t["screenFade"] == 16 for t in gate) and any(t["active"] and 0 < t["screenFade"] < 16 for t in gate),
      "the intro fades in from black")
check(any(t["active"] and t["posX"] == 416 for t in gate), "the intro's camera walks up to the door")
brute = [t["entities"][0] for t in gate if t["entities"]]
check(any(e[3] == 1 and e[5] == 3 for e in brute), "the brute (an enemy) is killed")
killed = next(i for i, t in enumerate(ticks) if t["entities"] and name(t) == "map.dat" and t["entities"][0][5] == 3)
check(ticks[killed]["score"] == 100, "the kill scores 100")
check(any(t["transitionState"] == 1 for t in gate), "the Gatehouse's portal fades")
armoury = during("level2.dat")
check(any(t["keys"] == 1 for t in armoury) and all(t["keys"] == 0 for t in gate[:killed + 1]), "the key is collected in the Armoury")
last_armoury = max(i for i, t in enumerate(ticks) if name(t) == "level2.dat")
check(all(t["transitionState"] == 0 for t in ticks[last_armoury - 2:last_armoury + 3]), "the Armoury's way on has no fade")
finale = during("finale.dat")
check(any(t["active"] for t in finale) and any(t["captionIndex"] == 2 for t in finale), "the finale's cutscene plays with its captions")
check(any(t["screenFade"] == 16 for t in finale), "the finale fades to black before the gate")
end = ticks[-1]
check(end["keys"] == 1 and end["dead"] == 0 and end["health"] == 100, "home with the key, alive: %r" % {k: end[k] for k in ("keys", "dead", "health")})
check(end["active"] == 1, "home, the intro plays again")
for wav in ("play assets\\sounds\\intro.wav", "play assets\\sounds\\victory.wav", "loop assets\\sounds\\gate.wav"):
    check(wav in sounds, "sound asked for: " + wav)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
PY
# The Win32 build plays the same walkthrough to the same trace.
if [ -f "$E2E_PLAY_WIN32" ]; then
  e2e_wine
  mkdir -p "$E2E_TMP/win32"
  (cd "$E2E_TMP/win32" && wine "$E2E_PLAY_WIN32" --assets "$ASSETS" --trace walk.trace \
    "$E2E_ROOT/tests/replays/walkthrough.keys") || fail "torva-play.exe failed on the walkthrough"
  cmp -s "$E2E_TMP/walk.trace" "$E2E_TMP/win32/walk.trace" || fail "the Win32 walkthrough's trace differs"
  note "the Win32 build plays the walkthrough to the same trace"
fi
echo "tools_campaign: 1 passed, 0 failed"
