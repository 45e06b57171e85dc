// One whole frame (input, player, 32 enemies, weapon, view, HUD, status bar, fade, present) in
// the built-in level with every enemy chasing and the player turning and shooting.
#include <benchmark/benchmark.h>

#include <cstring>

#include "app/app.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/render.h"
#include "world/world.h"

namespace {

Entity startEntities[kMaxEntities];

void setUpLevel() {
  headlessReset();
  resetGameState();
  buildTables();
  buildTextures();
  buildBuiltinLevel();
  shell.windowHandle = platformOpenWindow(0, kWindowClassName, kWindowTitle);
  // 32 enemies on open floor south of the first wall, chasing from 16 cells.
  for (int32_t i = 0; i < kMaxEntities; ++i) {
    const int32_t cx = 2 + (i % 8) * 2;
    const int32_t cy = 10 + (i / 8) * 3;
    entities[i] = Entity{cx * 64 + 32, cy * 64 + 32, 13, 0, 0, 0x10000001};
  }
  entityCount = kMaxEntities;
  std::memcpy(startEntities, entities, sizeof entities);
  resetEntities();
  playerPose = PlayerPose{10 * 64 + 32, 6 * 64 + 32, 128};
  setCell(10, 8, DoorOpen);   // the enemies see the player through the door
}

void BM_FrameTick32Enemies(benchmark::State& state) {
  setUpLevel();
  headlessState.keyDown[kVkLeft] = true;
  uint32_t frame = 0;
  for (auto _ : state) {
    headlessState.keyDown[kVkControl] = (frame & 1) != 0;   // a shot every cooldown
    frameTick();
    // Keep the scene steady: the player never dies, the enemies go back every 256 frames.
    playerStats.health = 100;
    playerStats.ammo = 50;
    if ((++frame & 255) == 0) {
      std::memcpy(entities, startEntities, sizeof entities);
      resetEntities();
    }
    benchmark::DoNotOptimize(headlessState.lastFrame[0]);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameTick32Enemies)->Unit(benchmark::kMicrosecond);

// The gameplay updates alone, without drawing.
void BM_GameplayUpdates32Enemies(benchmark::State& state) {
  setUpLevel();
  headlessState.keyDown[kVkLeft] = true;
  uint32_t frame = 0;
  for (auto _ : state) {
    headlessState.keyDown[kVkControl] = (frame & 1) != 0;
    simulateTick();
    playerStats.health = 100;
    playerStats.ammo = 50;
    if ((++frame & 255) == 0) {
      std::memcpy(entities, startEntities, sizeof entities);
      resetEntities();
    }
    benchmark::DoNotOptimize(entities[0].x);
  }
}
BENCHMARK(BM_GameplayUpdates32Enemies)->Unit(benchmark::kMicrosecond);

}  // namespace
