// Cost of the overlay per frame (drawHud + drawStatusBar) beside the ray caster's castWalls.
#include <benchmark/benchmark.h>

#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "render/render.h"
#include "world/world.h"
#include "hud/hud.h"
#include "render/fill.h"
#include "render_scenes.h"

namespace {

void startGame() {
  headlessReset();
  resetGameState();
  buildTables();
  buildTextures();
  startLevel();
}

// Everything the overlay can show at once over a level with no empty cell (the minimap draws
// all 1024 cells): the render-timing tool's overlay scene.
void BM_HudDenseMinimap(benchmark::State& state) {
  renderScenes::overlayScene();
  for (auto _ : state) {
    renderScenes::drawOverlay();
    benchmark::DoNotOptimize(framebuffer[kFramePixels / 2]);
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HudDenseMinimap)->Unit(benchmark::kMicrosecond);

void BM_HudBuiltinLevel(benchmark::State& state) {
  startGame();
  for (auto _ : state) {
    drawHud(frameClock.displayedFps);
    drawStatusBar();
    benchmark::DoNotOptimize(framebuffer[kFramePixels / 2]);
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HudBuiltinLevel)->Unit(benchmark::kMicrosecond);

void BM_CastWallsBuiltinLevel(benchmark::State& state) {
  startGame();
  for (auto _ : state) {
    castWalls();
    benchmark::DoNotOptimize(framebuffer[kFramePixels / 2]);
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CastWallsBuiltinLevel)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The rectangles against the background of castWalls, the same pixels set either way: the
// ceiling and the floor as two rectangles of whole rows, and the frame less two columns at each
// side as one rectangle of rows 316 wide.
void BM_BackgroundFill(benchmark::State& state) {
  for (auto _ : state) {
    fillPixels(framebuffer, kHorizonRow * kFrameWidth, 0x203040);
    fillPixels(framebuffer + kHorizonRow * kFrameWidth, (kFrameHeight - kHorizonRow) * kFrameWidth, 0x403020);
    benchmark::ClobberMemory();
  }
}
void BM_FillRectWholeRows(benchmark::State& state) {
  for (auto _ : state) {
    fillRect(0, 0, kFrameWidth, kHorizonRow, 0x203040);
    fillRect(0, kHorizonRow, kFrameWidth, kFrameHeight - kHorizonRow, 0x403020);
    benchmark::ClobberMemory();
  }
}
void BM_FillRectInset(benchmark::State& state) {
  for (auto _ : state) {
    fillRect(2, 0, kFrameWidth - 4, kFrameHeight, 0x203040);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BackgroundFill)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRectWholeRows)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillRectInset)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
