// Fuzzes the level loader through the real file service: each input is written to a file and
// loaded. The verdict must be the one an independent reading of the file rules gives; a
// rejection must leave every live record exactly as it was; an accepted level must hold exactly
// the file's records, and then plays a few frames (ticks and drawing) with keys from the input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/render.h"
#include "world/world.h"

namespace {

std::string levelPath;
constexpr int kPlayedFrames = 4;

// Every live record a load may write, byte for byte.
std::vector<uint8_t> liveBytes() {
  std::vector<uint8_t> out;
  auto add = [&out](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  add(&mapGrid, sizeof mapGrid);
  add(entities, sizeof entities);
  add(portals, sizeof portals);
  add(scriptEvents, sizeof scriptEvents);
  add(textRecords, sizeof textRecords);
  add(&entityCount, sizeof entityCount);
  add(&portalCount, sizeof portalCount);
  add(&eventCount, sizeof eventCount);
  add(&textCount, sizeof textCount);
  add(&ceilingColor, sizeof ceilingColor);
  add(&floorColor, sizeof floorColor);
  add(&playerPose, sizeof playerPose);
  add(&playerStats, sizeof playerStats);
  add(&cutscene, sizeof cutscene);
  add(&lastTriggerCell, sizeof lastTriggerCell);
  add(&loadErrorTimer, sizeof loadErrorTimer);
  add(&transitionState, sizeof transitionState);
  add(&fadeStep, sizeof fadeStep);
  add(pendingLevelName, sizeof pendingLevelName);
  add(liveLevelName, sizeof liveLevelName);
  const size_t sounds = headlessState.sounds.size();
  add(&sounds, sizeof sounds);
  return out;
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz_level: %s (reason: \"%s\")\n", what, levelLoadError);
  std::abort();
}

bool walkable(int32_t v) { return v == Empty || v == DoorOpen || v == PortalCell; }

// ---- The file rules, read again from the bytes alone ----------------------------------------
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
bool walkableByte(uint8_t v) { return v == 0 || v == 6 || v == 10; }

// A name of `scan` bytes at most: printable, none of \ / : * ? " < > |, 5 or more characters
// before the NUL, ending in '.' and the three letters in either case.
bool nameRule(const uint8_t* name, int scan, const char* ending) {
  for (int i = 0; i < scan; ++i) {
    const uint8_t b = name[i];
    if (b == 0) {
      if (i < 5 || name[i - 4] != '.') return false;
      for (int k = 0; k < 3; ++k) {
        if ((name[i - 3 + k] | 0x20) != ending[k]) return false;
      }
      return true;
    }
    if (b < 0x20 || b >= 0x7F || std::strchr("\\/:*?\"<>|", b) != nullptr) return false;
  }
  return false;
}

// What the live level must hold after a load the rules accept.
struct Expected {
  uint8_t grid[1024];
  uint8_t entities[32 * 24];
  uint8_t portals[16 * 42];
  uint8_t events[128 * 16];
  uint8_t texts[32 * 96];
  int32_t entityCount, portalCount, eventCount, textCount;
  uint32_t ceiling, floor, flags;
  uint32_t x, y, heading;
};

// False when a load of these bytes with these start arguments must fail; otherwise true with
// `e` filled.
bool judge(const uint8_t* d, size_t n, int32_t sx, int32_t sy, int32_t sa, Expected& e) {
  if (n < 38 || std::memcmp(d, "TVLN", 4) != 0) return false;
  const uint32_t version = u16(d + 4);
  if (version < 1 || version > 4 || u16(d + 6) != 32 || u16(d + 8) != 32) return false;
  if (u16(d + 10) > 31 || u16(d + 12) > 31 || u16(d + 14) > 511) return false;
  const uint32_t ents = u16(d + 16);
  const uint32_t ports = version == 1 ? 0 : u16(d + 26);
  const uint32_t evs = version < 4 ? 0 : u16(d + 28);
  const uint32_t txts = version < 4 ? 0 : u16(d + 30);
  const uint32_t flags = version < 4 ? 0 : u16(d + 32);
  if (ents > 32 || ports > 16 || evs > 128 || txts > 32 || (flags & ~1u) != 0) return false;
  if (n != 1062 + 24 * ents + 42 * ports + 16 * evs + 96 * txts) return false;
  const uint8_t* grid = d + 38;
  const uint8_t* ent = grid + 1024;
  const uint8_t* port = ent + 24 * ents;
  const uint8_t* ev = port + 42 * ports;
  const uint8_t* txt = ev + 16 * evs;

  for (uint32_t i = 0; i < txts; ++i) {
    const uint8_t* t = txt + 96 * i;
    const void* nul = std::memchr(t, 0, 96);
    if (nul == nullptr) return false;
    for (const uint8_t* b = t; b != nul; ++b) {
      if (*b != 0x0A && *b < 0x20) return false;
    }
  }
  uint32_t previousTick = 0;
  for (uint32_t i = 0; i < evs; ++i) {
    const uint8_t* v = ev + 16 * i;
    const uint32_t tick = u16(v), op = v[2], flag = v[3];
    const uint32_t p0 = u32(v + 4), p1 = u32(v + 8), p2 = u32(v + 12);
    if (tick < previousTick) return false;
    previousTick = tick;
    if (op > 8 || (flag != 0 && !(op == 6 && flag == 1))) return false;
    uint32_t duration = 0;
    switch (op) {
      case 0: if (i != evs - 1) return false; break;
      case 1: if (p0 > 3600) return false; duration = p0; break;
      case 2:
        if (p0 >= 2048 || p1 >= 2048 || !walkableByte(grid[(p1 >> 6) * 32 + (p0 >> 6)]) || p2 > 3600) return false;
        duration = p2;
        break;
      case 3: if (p0 > 511 || p1 > 3600) return false; duration = p1; break;
      case 4: if (p0 >= txts || p1 > 3600) return false; duration = p1; break;
      case 5: break;
      case 6:
        if (p0 != 0xFFFFFFFFu && (p0 >= txts || !nameRule(txt + 96 * p0, 64, "wav"))) return false;
        break;
      case 7: if (p0 > 16 || p1 > 3600) return false; duration = p1; break;
      case 8: if (p0 >= ports) return false; break;
    }
    if (tick + duration > 0xFFFF) return false;
  }
  if (evs > 0 && ev[16 * (evs - 1) + 2] != 0) return false;

  for (int i = 0; i < 1024; ++i) {
    if (grid[i] > 15) return false;
  }
  std::memcpy(e.entities, ent, 24 * ents);
  for (uint32_t i = 0; i < ents; ++i) {
    uint8_t* r = e.entities + 24 * i;
    int32_t x = static_cast<int32_t>(u32(r)), y = static_cast<int32_t>(u32(r + 4));
    if (version == 1) {   // 16.16 in the file
      x >>= 16;
      y >>= 16;
      std::memcpy(r, &x, 4);
      std::memcpy(r + 4, &y, 4);
    }
    const int32_t scale = static_cast<int32_t>(u32(r + 12));
    if (x < 0 || x > 2047 || y < 0 || y > 2047 || u32(r + 8) > 15 || scale < 0 || scale > 0x100000) return false;
  }
  bool trigger[1024] = {};
  for (uint32_t i = 0; i < ports; ++i) {
    const uint8_t* p = port + 42 * i;
    const uint32_t cx = p[0], cy = p[1];
    if (cx > 31 || cy > 31 || u16(p + 34) > 31 || u16(p + 36) > 31 || u16(p + 38) > 511 || p[40] > 1) return false;
    if (!nameRule(p + 2, 32, "dat") || !walkableByte(grid[cy * 32 + cx]) || trigger[cy * 32 + cx]) return false;
    trigger[cy * 32 + cx] = true;
  }
  for (int i = 0; i < 1024; ++i) {
    if (grid[i] == 10 && !trigger[i]) return false;
  }
  const uint32_t x = sx == -1 ? u16(d + 10) : static_cast<uint32_t>(sx);
  const uint32_t y = sx == -1 ? u16(d + 12) : static_cast<uint32_t>(sy);
  const uint32_t heading = sx == -1 ? u16(d + 14) : static_cast<uint32_t>(sa);
  if (x > 31 || y > 31 || heading > 511 || !walkableByte(grid[y * 32 + x])) return false;

  std::memcpy(e.grid, grid, 1024);
  std::memcpy(e.portals, port, 42 * ports);
  std::memcpy(e.events, ev, 16 * evs);
  std::memcpy(e.texts, txt, 96 * txts);
  e.entityCount = static_cast<int32_t>(ents);
  e.portalCount = static_cast<int32_t>(ports);
  e.eventCount = static_cast<int32_t>(evs);
  e.textCount = static_cast<int32_t>(txts);
  e.ceiling = u32(d + 18) & 0xFFFFFF;
  e.floor = u32(d + 22) & 0xFFFFFF;
  e.flags = flags;
  e.x = x;
  e.y = y;
  e.heading = heading;
  return true;
}

// The live level must be exactly what the file describes.
void checkLoaded(const Expected& e) {
  if (levelLoadError[0] != '\0') fail("an accepted level left a rejection reason");
  if (std::memcmp(mapGrid.cells, e.grid, 1024) != 0) fail("the live grid differs from the file");
  if (entityCount != e.entityCount || portalCount != e.portalCount || eventCount != e.eventCount ||
      textCount != e.textCount) {
    fail("a live count differs from the file");
  }
  if (std::memcmp(entities, e.entities, 24 * e.entityCount) != 0) fail("the live entities differ from the file");
  if (std::memcmp(portals, e.portals, 42 * e.portalCount) != 0) fail("the live portals differ from the file");
  if (std::memcmp(scriptEvents, e.events, 16 * e.eventCount) != 0) fail("the live events differ from the file");
  if (std::memcmp(textRecords, e.texts, 96 * e.textCount) != 0) fail("the live texts differ from the file");
  if (ceilingColor != e.ceiling || floorColor != e.floor) fail("the live colours differ from the file");
  if (cutscene.autostartPending != e.flags || cutscene.active != 0) fail("the cutscene state after a load");
  if (playerPose.posX != static_cast<int32_t>(e.x * 64 + 32) ||
      playerPose.posY != static_cast<int32_t>(e.y * 64 + 32) ||
      playerPose.angle != static_cast<int32_t>(e.heading)) {
    fail("the start pose differs from the file or the arguments");
  }
  if (lastTriggerCell != static_cast<int32_t>(e.y * 32 + e.x) || loadErrorTimer != 0) {
    fail("the trigger or error state after a load");
  }
  if (!walkable(cellAt(playerPose.posX >> 6, playerPose.posY >> 6))) fail("a start in a wall");
}

// A few whole frames on the accepted level, every game system live, keys taken from the input.
void playFrames(const uint8_t* data, size_t size) {
  static const int32_t keys[16] = {kVkW, kVkS, kVkA, kVkD, kVkLeft, kVkRight, kVkE, kVkSpace,
                                   kVkControl, kVkShift, kVkM, kVkC, kVkTab, kVkR, kVkUp, kVkLButton};
  resetEntities();
  headlessState.foreground = true;
  for (int frame = 0; frame < kPlayedFrames; ++frame) {
    std::memset(headlessState.keyDown, 0, sizeof headlessState.keyDown);
    const uint16_t held = u16(data + (static_cast<size_t>(frame) * 7919) % (size - 1));
    for (int k = 0; k < 16; ++k) {
      if ((held >> k) & 1) headlessState.keyDown[keys[k]] = true;
    }
    headlessState.now += 16;
    frameClock.lastFrameTick = headlessState.now;
    frameTick();
  }
  headlessState.presentTicks.clear();
  headlessState.messages.clear();
}

void loadOnce(const uint8_t* data, size_t size, int32_t startX, int32_t startY, int32_t startAngle) {
  headlessState.sounds.clear();
  static Expected expected;
  const bool valid = judge(data, size, startX, startY, startAngle, expected);
  const std::vector<uint8_t> before = liveBytes();
  const bool loaded = loadLevel(levelPath.c_str(), startX, startY, startAngle);
  if (loaded != valid) fail(loaded ? "the loader accepted a file the rules refuse" : "the loader refused a valid file");
  if (loaded) {
    checkLoaded(expected);
    playFrames(data, size);
  } else {
    if (levelLoadError[0] == '\0') fail("a rejection without a reason");
    if (liveBytes() != before) fail("a rejected file changed live state");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  headlessReset();
  resetGameState();
  buildTables();
  buildTextures();
  buildBuiltinLevel();
  shell.windowHandle = platformOpenWindow(0, kWindowClassName, kWindowTitle);
  // The current folder is left alone (libFuzzer reads its corpus paths after this): portals and
  // restarts of the played levels look under its assets\, which the fuzzer's folder does not have.
  levelPath = (std::filesystem::temp_directory_path() /
               ("torva-fuzz-level-" + std::to_string(::getpid()) + ".dat"))
                  .string();
  std::atexit([] { std::remove(levelPath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(levelPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  loadOnce(data, size, -1, -1, 0);
  if (size >= 3) {   // a portal's start, taken from the last bytes
    loadOnce(data, size, static_cast<int8_t>(data[size - 1]), static_cast<int8_t>(data[size - 2]),
             static_cast<int32_t>(data[size - 3]) * 3 - 100);
  }
  return 0;
}
