// Fixture of the gameplay tests: a walled 32 x 32 grid with nothing in it, the game window in
// the foreground, keys held per tick through the headless backend, and whole frames run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "cutscene/cutscene.h"
#include "game/game.h"
#include "test_support.h"
#include "world/world.h"

class GameTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    shell.windowHandle = platformOpenWindow(0, kWindowClassName, kWindowTitle);
    clearLevel();
  }

  // An empty floor inside a one-cell wall border; no entities, portals or script.
  static void clearLevel() {
    mapGrid = MapGrid{};
    for (int32_t i = 0; i < kGridSize; ++i) {
      setCell(i, 0, 1);
      setCell(i, kGridSize - 1, 1);
      setCell(0, i, 1);
      setCell(kGridSize - 1, i, 1);
    }
    std::memset(entities, 0, sizeof entities);
    std::memset(portals, 0, sizeof portals);
    entityCount = portalCount = eventCount = textCount = 0;
    transitionState = Idle;
    fadeStep = 0;
    lastTriggerCell = -1;
    loadErrorTimer = 0;
    busy = 0;
    cutscene = CutsceneState{};
    resetEntities();
  }

  static void place(int32_t x, int32_t y, int32_t angle = 0) {
    playerPose.posX = x;
    playerPose.posY = y;
    playerPose.angle = angle;
  }

  // Adds an entity record and derives its behaviour; returns its index.
  static int32_t addEntity(int32_t x, int32_t y, uint32_t sprite, uint32_t behavior = 0,
                           int32_t scale = 0) {
    const int32_t i = entityCount++;
    entities[i] = Entity{x, y, sprite, scale, 0, behavior};
    resetEntities();
    return i;
  }
  static int32_t addEnemy(int32_t x, int32_t y) { return addEntity(x, y, 13); }

  static void hold(std::initializer_list<int32_t> keys) {
    std::memset(headlessState.keyDown, 0, sizeof headlessState.keyDown);
    for (int32_t k : keys) headlessState.keyDown[k] = true;
  }
  // One whole frame with exactly these keys down.
  static void frame(std::initializer_list<int32_t> keys = {}) {
    hold(keys);
    frameTick();
  }
  static void frames(int32_t n, std::initializer_list<int32_t> keys = {}) {
    for (int32_t i = 0; i < n; ++i) frame(keys);
  }

  // Writes the live grid, entities and portals as a version 4 level file.
  static void writeLevelFile(const std::string& path, uint16_t startX, uint16_t startY,
                             uint16_t startAngle) {
    std::vector<uint8_t> bytes(kLevelHeaderSize);
    LevelHeader h{};
    std::memcpy(h.magic, "TVLN", 4);
    h.version = 4;
    h.width = h.height = 32;
    h.startX = startX;
    h.startY = startY;
    h.startAngle = startAngle;
    h.entityCount = static_cast<uint16_t>(entityCount);
    h.ceilingColor = 0x383838;
    h.floorColor = 0x222222;
    h.portalCount = static_cast<uint16_t>(portalCount);
    std::memcpy(bytes.data(), &h, sizeof h);
    const uint8_t* grid = mapGrid.cells;
    bytes.insert(bytes.end(), grid, grid + kGridCells);
    const uint8_t* e = reinterpret_cast<const uint8_t*>(entities);
    bytes.insert(bytes.end(), e, e + sizeof(Entity) * entityCount);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(portals);
    bytes.insert(bytes.end(), p, p + sizeof(Portal) * portalCount);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
};
