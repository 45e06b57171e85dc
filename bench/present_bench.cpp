// The Linux window's present path: the frame enlarged four times into a 1280 x 960 window
// buffer, beside a memset of the same buffer, the least any drawing of the window can cost.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/sdl/scaling.h"
#include "render/render.h"
#include "render_scenes.h"
#include "world/world.h"

namespace {

constexpr int32_t kWindowWidth = kFrameWidth * 4;
constexpr int32_t kWindowHeight = kFrameHeight * 4;
alignas(64) uint32_t windowPixels[kWindowWidth * kWindowHeight];

void BM_WindowMemset(benchmark::State& state) {
  for (auto _ : state) {
    std::memset(windowPixels, 0, sizeof windowPixels);
    benchmark::ClobberMemory();
  }
}

void BM_Enlarge4x(benchmark::State& state) {
  renderScenes::builtinStart();
  castWalls();
  const PresentLayout layout = presentLayout(kWindowWidth, kWindowHeight);
  for (auto _ : state) {
    drawFrameRows(framebuffer, 0, kFrameHeight, layout, windowPixels, kWindowWidth * 4);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_WindowMemset)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Enlarge4x)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The window of a player turning: two frames a step of the turn apart, shown in turn, each
// drawn over the other where it differs, as the game's present does.
uint32_t turnFrames[2][kFramePixels];
uint32_t shownPixels[kFramePixels];

void BM_PresentTurning(benchmark::State& state) {
  for (int32_t i = 0; i < 2; ++i) {
    renderScenes::builtinStart();
    playerPose.angle = i * 3;
    castWalls();
    std::memcpy(turnFrames[i], framebuffer, sizeof framebuffer);
  }
  const PresentLayout layout = presentLayout(kWindowWidth, kWindowHeight);
  std::memcpy(shownPixels, turnFrames[0], sizeof shownPixels);
  drawFrameRows(shownPixels, 0, kFrameHeight, layout, windowPixels, kWindowWidth * 4);
  int32_t next = 1;
  for (auto _ : state) {
    drawChangedFrameRows(turnFrames[next], shownPixels, 0, kFrameHeight, layout, windowPixels, kWindowWidth * 4);
    next ^= 1;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PresentTurning)->Repetitions(15)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
