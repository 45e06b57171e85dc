// Fuzzes the level loader through the real file service: each input is written to a file and
// loaded. The verdict must be the one an independent reading of the file rules gives; a
// rejection must leave every live record exactly as it was; an accepted level must hold exactly
// the file's records, and then plays a few frames (ticks and drawing) with keys from the file.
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
#include "level_rules.h"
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

// A few whole frames on the accepted level, every game system live, keys taken from the input.
void playFrames(const uint8_t* data, size_t size) {
  static const int32_t keys[16] = {kVkW, kVkS, kVkA, kVkD, kVkLeft, kVkRight, kVkE, kVkSpace,
                                   kVkControl, kVkShift, kVkM, kVkC, kVkTab, kVkR, kVkUp, kVkLButton};
  resetEntities();
  headlessState.foreground = true;
  for (int frame = 0; frame < kPlayedFrames; ++frame) {
    std::memset(headlessState.keyDown, 0, sizeof headlessState.keyDown);
    const uint16_t held = levelrules::u16(data + (static_cast<size_t>(frame) * 7919) % (size - 1));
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
  static levelrules::Expected expected;
  const bool valid = levelrules::judge(data, size, startX, startY, startAngle, expected);
  const std::vector<uint8_t> before = liveBytes();
  const bool loaded = loadLevel(levelPath.c_str(), startX, startY, startAngle);
  if (loaded != valid) fail(loaded ? "the loader accepted a file the rules refuse" : "the loader refused a valid file");
  if (loaded) {
    if (levelLoadError[0] != '\0') fail("an accepted level left a rejection reason");
    if (const char* difference = levelrules::liveDifference(expected)) fail(difference);
    if (!walkable(cellAt(playerPose.posX >> 6, playerPose.posY >> 6))) fail("a start in a wall");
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

// Input layout: four bytes of start arguments, then the level file. Kept apart from the file,
// the start is mutated without breaking the file and the file without moving the start, so the
// header rules that hold even when the caller gives its own start are reached as often as the
// start's own. Start cell -4..35 on each axis (-1 for X: the header's start, which the first
// load always uses), heading -40..559: most inside the rules, some just outside.
constexpr size_t kStartBytes = 4;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* file = size >= kStartBytes ? data + kStartBytes : data;
  const size_t fileSize = size >= kStartBytes ? size - kStartBytes : size;
  {
    std::ofstream out(levelPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file), static_cast<std::streamsize>(fileSize));
  }
  loadOnce(file, fileSize, -1, -1, 0);
  if (size < kStartBytes) return 0;
  const int32_t startX = data[0] % 40 - 4;
  const int32_t startY = data[1] % 40 - 4;
  const int32_t startAngle = (data[2] | data[3] << 8) % 600 - 40;
  if (startX != -1) loadOnce(file, fileSize, startX, startY, startAngle);
  return 0;
}
