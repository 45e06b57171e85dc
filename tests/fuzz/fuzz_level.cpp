// Fuzzes the level loader through the real file service: each input is written to a file and
// loaded; a rejection must leave every live record exactly as it was, and an accepted level
// must hold only values the engine can use.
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
#include "world/world.h"

namespace {

std::string levelPath;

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

void checkLoaded() {
  if (levelLoadError[0] != '\0') fail("an accepted level left a rejection reason");
  if (entityCount < 0 || entityCount > kMaxEntities || portalCount < 0 ||
      portalCount > kMaxPortals || eventCount < 0 || eventCount > kMaxEvents || textCount < 0 ||
      textCount > kMaxTexts) {
    fail("a count out of range");
  }
  for (uint8_t c : mapGrid.cells) {
    if (c > 15) fail("a cell value above 15");
  }
  if (!walkable(cellAt(playerPose.posX >> 6, playerPose.posY >> 6))) fail("a start in a wall");
  for (int32_t i = 0; i < portalCount; ++i) {
    if (portals[i].cellX > 31 || portals[i].cellY > 31) fail("a portal outside the grid");
    if (!validateLevelName(portals[i].levelName)) fail("a portal with a bad name");
  }
  for (int32_t i = 0; i < textCount; ++i) {
    if (std::memchr(textRecords[i].text, 0, sizeof textRecords[i].text) == nullptr) {
      fail("a text without NUL");
    }
  }
  if (eventCount > 0 && scriptEvents[eventCount - 1].opcode != End) fail("a script without End");
}

void loadOnce(int32_t startX, int32_t startY, int32_t startAngle) {
  headlessState.sounds.clear();
  const std::vector<uint8_t> before = liveBytes();
  if (loadLevel(levelPath.c_str(), startX, startY, startAngle)) {
    checkLoaded();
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
  buildBuiltinLevel();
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
  loadOnce(-1, -1, 0);
  if (size >= 3) {   // a portal's start, taken from the last bytes
    loadOnce(static_cast<int8_t>(data[size - 1]), static_cast<int8_t>(data[size - 2]),
             static_cast<int32_t>(data[size - 3]) * 3 - 100);
  }
  return 0;
}
