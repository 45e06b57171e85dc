#!/usr/bin/env bash
# The sample campaign: every source and every built level passes the engine's loader with no
# warning, every portal leads somewhere walkable, and the walkthrough key script plays it from
# the Gatehouse through the Crossroads and its three wings (a key in each), the Throne and the
# ending back home: every intro starts where the portal's fade left the player (no cut to
# black) and leaves the player on its level's start cell, each visit of the Crossroads has its
# own intro, the imps, soldiers and brutes each reach the player and hit, every enemy of the
# wings is shot dead, the Throne's fight costs the most, the secret is found, and the intro's
# captions (the Cyrillic one too) are seen.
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
# The pack draws every slot a built level shows (its walls, doors, glass and sprites) with
# art of its own, never the generated image, and that art reads at every distance: no wall has
# lines one texel thin, no sprite a dot screen; a sprite slot's row 0 is transparent, because
# the renderer repeats that row under the sprite's last one, on the floor.
"$B/torva-pack" info "$ASSETS/textures/texturepack.bin" >"$E2E_TMP/pack.info" || fail "torva-pack info of the campaign's pack"
for f in "$ASSETS"/*.dat; do
  "$B/torva-level" decompile "$f" -o "$E2E_TMP/$(basename "$f" .dat).toml" || fail "decompile $(basename "$f")"
done
python3 - "$E2E_TMP" "$ASSETS/textures/texturepack.bin" <<'PY' || exit 1
import glob, os, struct, sys, tomllib
tmp, pack = sys.argv[1], open(sys.argv[2], "rb").read()
info = open(os.path.join(tmp, "pack.info")).read()
cells = {str(n): n for n in range(1, 10)} | {"D": 5, "G": 8, "V": 11, "W": 12, "X": 13, "Y": 14, "Z": 15}
names = {"key": 6, "lamp": 10, "barrel": 11, "statue": 12, "enemy": 13, "health": 14, "ammo": 15}
walls, sprites = {}, {}
for src in sorted(glob.glob(os.path.join(tmp, "*.toml"))):
    level = tomllib.load(open(src, "rb"))
    for ch in "".join(level["grid"]):
        if ch in cells:   # '.', an open door and the portal cell show no bank slot
            walls.setdefault(cells[ch], os.path.basename(src))
    for e in level.get("entity", []):
        slot = names.get(e.get("sprite"), e.get("sprite"))
        if slot:
            sprites.setdefault(slot, os.path.basename(src))
from e2e_checks import failures, finish
for slot, level in sorted((walls | sprites).items()):
    line = info.split("slot %2d:" % slot)[1].split("\n")[0]
    if "generated" in line:
        failures.append("slot %d (drawn in %s) is the generated image: %s" % (slot, level, line.strip()))
def texels(slot):
    return struct.unpack_from("<16384I", pack, 8 + slot * 65536)
def luma(t):
    return ((t >> 16 & 255) * 299 + (t >> 8 & 255) * 587 + (t & 255) * 114) // 1000
# A wall texel brighter or darker than both its neighbours across or down by more than 40 (of
# 255) is a line or dot one texel thin: it flickers and bands once the renderer skips texels.
for slot in sorted(set(walls) - set(sprites)):
    lum = [luma(t) for t in texels(slot)]
    thin = []
    for r in range(128):
        for c in range(128):
            v = lum[r * 128 + c]
            for a, b in ((lum[r * 128 + (c - 1) % 128], lum[r * 128 + (c + 1) % 128]),
                         (lum[(r - 1) % 128 * 128 + c], lum[(r + 1) % 128 * 128 + c])):
                if min(v - a, v - b) > 40 or min(a - v, b - v) > 40:
                    thin.append((r, c))
                    break
    if thin:
        failures.append("wall slot %d: %d texels are a line one texel thin, the first at row %d column %d" % ((slot, len(thin)) + thin[0]))
# A sprite's transparent texels come in areas: one texel opaque amid transparent ones, or a
# hole of one texel, is a dot screen that turns into a coarse checkerboard up close.
for slot in sorted(sprites):
    t = texels(slot)
    if any(v != 0xFF00FF for v in t[:128]):
        failures.append("sprite slot %d: row 0 is not all transparent (a line under the sprite)" % slot)
    clear = [v == 0xFF00FF for v in t]
    lone = [(r, c) for r in range(1, 127) for c in range(1, 127)
            if all(clear[n] != clear[r * 128 + c] for n in (r * 128 + c - 1, r * 128 + c + 1, (r - 1) * 128 + c, (r + 1) * 128 + c))]
    if lone:
        failures.append("sprite slot %d: %d lone texels (opaque amid transparent or the reverse), the first at row %d column %d" % ((slot, len(lone)) + lone[0]))
finish()
PY
[ -x "$E2E_PLAY" ] || fail "build/linux/torva-play is missing"
(cd "$E2E_TMP" && "$E2E_PLAY" --assets "$ASSETS" --trace walk.trace --sounds walk.sounds \
  "$E2E_ROOT/tests/replays/walkthrough.keys") || fail "torva-play failed on the walkthrough"
python3 - "$E2E_TMP/walk.trace" "$E2E_TMP/walk.sounds" <<'PY' || exit 1
import json, sys
ticks = [json.loads(l) for l in open(sys.argv[1])]
sounds = open(sys.argv[2]).read()
from e2e_checks import check, failures, finish
name = lambda t: (t["level"] or "built-in").split("\\")[-1]
visits = [name(ticks[0])]
for t in ticks[1:]:
    if name(t) != visits[-1]:
        visits.append(name(t))
route = ["map.dat", "hub.dat", "level2.dat", "hub2.dat", "crypt.dat", "hub3.dat", "level3.dat",
         "finale.dat", "ending.dat", "map.dat"]
check(visits == route, "the levels in order: %r" % visits)
def during(level):
    return [t for t in ticks if name(t) == level]
gate = during("map.dat")
check(any(t["active"] and t["captionIndex"] == 2 for t in gate), "the intro shows the Cyrillic caption (text 2)")
# Every intro flows from the portal's fade: it never darkens the screen itself.
for level in ("map.dat", "hub.dat", "level2.dat", "hub2.dat", "crypt.dat", "hub3.dat", "level3.dat", "finale.dat"):
    shown = [t for t in during(level) if t["active"]]
    check(shown, "%s: its intro plays" % level)
    check(all(t["screenFade"] == 0 for t in shown), "%s: the intro darkens the screen (a cut to black after the fade)" % level)
check(any(t["active"] and t["angle"] not in (0, 4) for t in gate), "the intro looks around")
# Every cutscene that ends without leaving its level (End, Tab) leaves the player on the
# level's start cell facing its start heading; the ending's leaves the level.
starts = {"map.dat": (160, 1056, 0), "hub.dat": (224, 1056, 0), "hub2.dat": (1056, 352, 128),
          "hub3.dat": (1760, 1056, 256), "level2.dat": (1056, 1824, 384),
          "crypt.dat": (224, 160, 128), "level3.dat": (1056, 160, 128), "finale.dat": (288, 1056, 0)}
ended = 0
for prev, t in zip(ticks, ticks[1:]):
    if prev["active"] and not t["active"] and name(t) == name(prev) and name(t) in starts:
        ended += 1
        check((t["posX"], t["posY"], t["angle"]) == starts[name(t)],
              "tick %d: the cutscene of %s ends at %r, not the start" % (t["tick"], name(t), (t["posX"], t["posY"], t["angle"])))
check(ended >= 9, "the intros end (or are skipped) nine times: %d" % ended)
throne = during("finale.dat")
replayed = [i for i in range(1, len(throne)) if throne[i]["active"] and not throne[i - 1]["active"] and throne[i - 1]["posX"] != 288]
check(replayed and throne[replayed[0]]["posX"] == 288, "C mid-level plays the intro again from the start cell")
# Damage: an enemy whose attack timer wraps from 34 to 0 within 48 units as the health drops.
def hits(level, index):
    out = 0
    for prev, t in zip(ticks, ticks[1:]):
        if name(t) != level or name(prev) != level or len(t["entities"]) <= index:
            continue
        e, p = t["entities"][index], prev["entities"][index]
        d2 = (e[0] - t["posX"]) ** 2 + (e[1] - t["posY"]) ** 2
        if p[6] == 34 and e[6] == 0 and d2 <= 2304 and t["health"] < prev["health"]:
            out += 1
    return out
for level, index, what in (("map.dat", 0, "the brute (speed 1)"), ("map.dat", 1, "an imp (speed 3)"),
                           ("hub.dat", 0, "a soldier (speed 2)"), ("crypt.dat", 1, "a crypt imp"),
                           ("level3.dat", 1, "a Sanctum soldier")):
    check(hits(level, index) > 0, "%s of %s reaches the player and hits" % (what, level))
check(min(t["health"] for t in ticks) < 50, "the health falls below half")
spans = []   # the ticks of each visit of a level, in order
for t in ticks:
    if not spans or name(t) != name(spans[-1][0]):
        spans.append([])
    spans[-1].append(t)
lowest = {name(v[0]): min(t["health"] for t in v) for v in spans[:-2]}
lost = {name(v[0]): v[0]["health"] - min(t["health"] for t in v) for v in spans[:-2]}
check(lost["finale.dat"] == max(lost.values()) and lowest["finale.dat"] == min(lowest.values()),
      "the Throne's fight costs the most and brings the health to its lowest: lost %r, lowest %r" % (lost, lowest))
# Every enemy of the Gatehouse's first visit and the Throne is shot dead; in the wings, whose
# loops the walkthrough takes by one way, every enemy that came for the player (those along the
# other ways never see it).
for level in ("level2.dat", "crypt.dat", "level3.dat", "finale.dat"):
    last = during(level)[-1]
    alive = [i for i, e in enumerate(last["entities"]) if e[3] == 1 and e[2] != 0 and e[5] != 3
             and (level == "finale.dat" or e[5] != 0)]
    check(not alive, "%s: enemies left alive: %r" % (level, alive))
check(sum(1 for e in during("level2.dat")[-1]["entities"] if e[3] == 1 and e[5] == 0) == 3,
      "the Armoury's east side keeps its three imps: the ring's other way round")
first_gate = ticks[:next(i for i, t in enumerate(ticks) if name(t) != "map.dat")]
check(all(e[5] == 3 or e[2] == 0 for e in first_gate[-1]["entities"] if e[3] == 1), "the Gatehouse's enemies are shot dead")
# The keys: one in each wing.
for level, count in (("level2.dat", 1), ("crypt.dat", 2), ("level3.dat", 3)):
    check(during(level)[-1]["keys"] == count, "%s: %d keys after it" % (level, count))
crypt = during("crypt.dat")
check(any(b["health"] > a["health"] and (b["posX"] >> 6) in (11, 12) and (b["posY"] >> 6) in (15, 16)
          for a, b in zip(crypt, crypt[1:])),
      "the Crypt's secret ossuary: health taken inside the hollow tomb block")
check(any(t["transitionState"] == 1 for t in gate), "the Gatehouse's portal fades")
last_armoury = max(i for i, t in enumerate(ticks) if name(t) == "level2.dat")
check(all(t["transitionState"] == 0 for t in ticks[last_armoury - 2:last_armoury + 3]), "the Armoury's way out has no fade")
ending = during("ending.dat")
check(any(t["active"] for t in ending) and any(t["captionIndex"] == 2 for t in ending), "the ending's cutscene plays with its captions")
check(any(t["screenFade"] == 16 for t in ending), "the ending fades to black before the gate")
end = ticks[-1]
check(end["keys"] == 3 and end["dead"] == 0 and 0 < end["health"] < 100,
      "home with the three keys, alive and hurt: %r" % {k: end[k] for k in ("keys", "dead", "health")})
check(end["active"] == 1, "home, the intro plays again")
for wav in ("intro", "armoury", "crypt", "sanctum", "throne", "victory"):
    check("play assets\\sounds\\%s.wav" % wav in sounds, "sound asked for: %s.wav" % wav)
check("loop assets\\sounds\\gate.wav" in sounds, "sound asked for: the gate's loop")
finish()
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
