// The world's hot paths: the transition's darkening of the frame and a whole level load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "cutscene/cutscene.h"
#include "platform/headless/headless.h"
#include "world/world.h"
#include "render/render.h"

namespace {

// One darkened frame of a fade-out (fadeStep 8 after the step).
void BM_TransitionDarken(benchmark::State& state) {
  for (Color& pixel : framebuffer) pixel = 0x123456;
  for (auto _ : state) {
    transitionState = FadingOut;
    fadeStep = 7;
    updateTransition();
    benchmark::DoNotOptimize(framebuffer[0]);
  }
  transitionState = Idle;
  fadeStep = 0;
}
BENCHMARK(BM_TransitionDarken);

// The frame of a fade-in that ends the transition: nothing is darkened.
void BM_TransitionIdle(benchmark::State& state) {
  for (auto _ : state) {
    transitionState = Idle;
    updateTransition();
    benchmark::DoNotOptimize(framebuffer[0]);
  }
}
BENCHMARK(BM_TransitionIdle);

// Opening, reading, validating and committing the largest valid file (7622 bytes).
void BM_LoadLargestLevel(benchmark::State& state) {
  std::vector<uint8_t> file(kMaxLevelFileSize, 0);
  LevelHeader h{};
  std::memcpy(h.magic, "TVLN", 4);
  h.version = 4;
  h.width = h.height = 32;
  h.startX = h.startY = 2;
  h.entityCount = kMaxEntities;
  h.portalCount = kMaxPortals;
  h.eventCount = kMaxEvents;
  h.textCount = kMaxTexts;
  std::memcpy(file.data(), &h, sizeof h);
  auto* portalsInFile = reinterpret_cast<Portal*>(file.data() + 1062 + 24 * kMaxEntities);
  for (int32_t i = 0; i < kMaxPortals; ++i) {
    Portal p{};
    p.cellX = static_cast<uint8_t>(1 + i);
    p.cellY = 20;
    std::memcpy(p.levelName, "next.dat", 9);
    std::memcpy(&portalsInFile[i], &p, sizeof p);
  }
  uint8_t* events = file.data() + 1062 + 24 * kMaxEntities + 42 * kMaxPortals;
  for (int32_t i = 0; i < kMaxEvents; ++i) {
    events[16 * i + 2] = i + 1 < kMaxEvents ? HideCaption : End;   // offset 2: the opcode
  }
  const std::string path =
      (std::filesystem::temp_directory_path() / "torva-bench-largest.dat").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  headlessReset();
  resetGameState();
  buildTables();
  if (!loadLevel(path.c_str(), -1, -1, 0)) state.SkipWithError(levelLoadError);
  for (auto _ : state) {
    headlessState.sounds.clear();
    benchmark::DoNotOptimize(loadLevel(path.c_str(), -1, -1, 0));
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_LoadLargestLevel);

}  // namespace
