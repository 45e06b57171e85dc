// Helpers of the world tests: a level file builder, a scratch folder that is the current
// directory, and a byte snapshot of every live record a level load may touch.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "test_support.h"
#include "world/world.h"

namespace worldtest {

inline Entity makeEntity(int32_t x, int32_t y, uint32_t sprite, int32_t scale = 0,
                         uint32_t behavior = 0) {
  Entity e{};
  e.x = x;
  e.y = y;
  e.sprite = sprite;
  e.scale = scale;
  e.behavior = behavior;
  return e;
}

inline Portal makePortal(uint8_t cellX, uint8_t cellY, const char* name, uint16_t destX,
                         uint16_t destY, uint16_t destAngle, uint8_t fade) {
  Portal p{};
  p.cellX = cellX;
  p.cellY = cellY;
  std::memcpy(p.levelName, name, std::min(std::strlen(name), sizeof p.levelName));   // 32: no NUL
  p.destX = destX;
  p.destY = destY;
  p.destAngle = destAngle;
  p.fade = fade;
  return p;
}

inline ScriptEvent makeEvent(uint16_t tick, uint8_t opcode, uint32_t p0 = 0, uint32_t p1 = 0,
                             uint32_t p2 = 0, uint8_t flag = 0) {
  ScriptEvent e{};
  e.tick = tick;
  e.opcode = opcode;
  e.flag = flag;
  e.param0 = p0;
  e.param1 = p1;
  e.param2 = p2;
  return e;
}

inline TextRecord makeText(const std::string& text) {
  TextRecord t{};
  std::memcpy(t.text, text.data(), std::min(text.size(), sizeof t.text));
  return t;
}

// A level file: header fields, grid and records; the header counts follow the record lists
// unless a count field is given.
struct LevelFile {
  char magic[4] = {'T', 'V', 'L', 'N'};
  uint16_t version = 4;
  uint16_t width = 32;
  uint16_t height = 32;
  uint16_t startX = 2;
  uint16_t startY = 2;
  uint16_t startAngle = 0;
  uint32_t ceilingColor = 0x102030;
  uint32_t floorColor = 0x405060;
  uint16_t flags = 0;
  uint8_t grid[kGridCells] = {};
  std::vector<Entity> entities;
  std::vector<Portal> portals;
  std::vector<ScriptEvent> events;
  std::vector<TextRecord> texts;
  std::optional<uint16_t> entityCountField, portalCountField, eventCountField, textCountField;
  int32_t sizeAdjust = 0;   // bytes of 0xEE appended (> 0) or cut from the end (< 0)

  uint8_t& cell(int32_t x, int32_t y) { return grid[x + y * kGridSize]; }

  void walls() {
    for (int32_t i = 0; i < kGridSize; ++i) {
      cell(i, 0) = cell(i, 31) = cell(0, i) = cell(31, i) = 1;
    }
  }

  std::vector<uint8_t> bytes() const {
    LevelHeader h{};
    std::memcpy(h.magic, magic, 4);
    h.version = version;
    h.width = width;
    h.height = height;
    h.startX = startX;
    h.startY = startY;
    h.startAngle = startAngle;
    h.entityCount = entityCountField.value_or(static_cast<uint16_t>(entities.size()));
    h.ceilingColor = ceilingColor;
    h.floorColor = floorColor;
    h.portalCount = portalCountField.value_or(static_cast<uint16_t>(portals.size()));
    h.eventCount = eventCountField.value_or(static_cast<uint16_t>(events.size()));
    h.textCount = textCountField.value_or(static_cast<uint16_t>(texts.size()));
    h.flags = flags;
    std::vector<uint8_t> out;
    auto put = [&out](const void* data, size_t size) {
      const auto* b = static_cast<const uint8_t*>(data);
      out.insert(out.end(), b, b + size);
    };
    put(&h, sizeof h);
    put(grid, sizeof grid);
    put(entities.data(), entities.size() * sizeof(Entity));
    put(portals.data(), portals.size() * sizeof(Portal));
    put(events.data(), events.size() * sizeof(ScriptEvent));
    put(texts.data(), texts.size() * sizeof(TextRecord));
    if (sizeAdjust > 0) out.insert(out.end(), static_cast<size_t>(sizeAdjust), 0xEE);
    if (sizeAdjust < 0) out.resize(out.size() - static_cast<size_t>(-sizeAdjust));
    return out;
  }
};

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Every live record a level load, a transition or a cutscene stop may write, as named byte
// regions, so that a difference can be reported by name.
struct LiveSnapshot {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> regions;

  template <typename T>
  void add(const char* name, const T& value) {
    const auto* b = reinterpret_cast<const uint8_t*>(&value);
    regions.emplace_back(name, std::vector<uint8_t>(b, b + sizeof(T)));
  }

  static LiveSnapshot take() {
    LiveSnapshot s;
    s.add("mapGrid", mapGrid);
    s.add("entities", entities);
    s.add("portals", portals);
    s.add("scriptEvents", scriptEvents);
    s.add("textRecords", textRecords);
    s.add("entityCount", entityCount);
    s.add("portalCount", portalCount);
    s.add("eventCount", eventCount);
    s.add("textCount", textCount);
    s.add("ceilingColor", ceilingColor);
    s.add("floorColor", floorColor);
    s.add("playerPose", playerPose);
    s.add("playerStats", playerStats);
    s.add("busy", busy);
    s.add("cutscene", cutscene);
    s.add("lastTriggerCell", lastTriggerCell);
    s.add("loadErrorTimer", loadErrorTimer);
    s.add("transitionState", transitionState);
    s.add("fadeStep", fadeStep);
    s.add("pendingLevelName", pendingLevelName);
    s.add("pendingX", pendingX);
    s.add("pendingY", pendingY);
    s.add("pendingAngle", pendingAngle);
    s.add("liveLevelName", liveLevelName);
    s.add("entityRuntime", entityRuntime);
    const size_t sounds = headlessState.sounds.size();
    s.add("sound calls", sounds);
    return s;
  }

  // The name of the first region that differs, or "" when every byte is the same.
  std::string firstDifference(const LiveSnapshot& other) const {
    for (size_t i = 0; i < regions.size(); ++i) {
      if (regions[i].second != other.regions[i].second) return regions[i].first;
    }
    return "";
  }
};

// A fixture whose current directory is a fresh scratch folder for the whole test.
class WorldTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    previous_ = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    scratch_ = std::filesystem::temp_directory_path() /
               (std::string("torva-world-") + info->test_suite_name() + "-" + info->name() + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::remove_all(scratch_);
    std::filesystem::create_directories(scratch_ / "assets");
    std::filesystem::current_path(scratch_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }
  // Writes the level under assets/ (a relative name with '/' separators).
  void writeAsset(const std::string& name, const LevelFile& level) {
    writeFile(scratch_ / "assets" / name, level.bytes());
  }
  std::filesystem::path scratch_;
  std::filesystem::path previous_;
};

}  // namespace worldtest
