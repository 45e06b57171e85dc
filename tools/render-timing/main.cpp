// render-timing: the renderer benchmark's scenes timed with a plain clock, printed as medians
// per frame and as ratios to the floor (a plain texture-mapped frame) timed in the same rounds.
// Usage: render-timing [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "cli.h"
#include "render/render.h"
#include "render_scenes.h"

namespace {

constexpr int kFloorFrames = 50;   // floor frames per round, about 2 ms

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Mean time per call of `frames` calls of `frame`, in microseconds.
template <class Frame>
double meanMicros(Frame frame, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / frames;
}

// One scene over `rounds` rounds, each timing the floor and then the scene, so that every ratio
// compares two measurements taken moments apart on a machine whose load keeps changing.
struct Timing {
  double floor;   // median floor time, microseconds
  double scene;   // median scene time, microseconds
  double ratio;   // median of the rounds' scene / floor ratios
};
Timing timeScene(void (*setup)(), void (*frame)(), int frames, int rounds) {
  setup();
  std::vector<double> floors, scenes, ratios;
  for (int r = 0; r < rounds; ++r) {
    const double f = meanMicros(renderScenes::floorFrame, kFloorFrames);
    const double t = meanMicros(frame, frames);
    floors.push_back(f);
    scenes.push_back(t);
    ratios.push_back(t / f);
  }
  return {median(floors), median(scenes), median(ratios)};
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"render-timing: median castWalls times of the benchmark scenes"};
  torvacli::setUp(app, "render-timing", "1.0");
  int rounds = 31;
  app.add_option("ROUNDS", rounds, "rounds of each scene; the median is printed (default 31)")->check(CLI::Range(1, 100000));
  if (const int code = torvacli::parse(app, argc, argv); code >= 0) return code;
  struct Scene {
    const char* name;
    void (*setup)();
    int frames;
    void (*frame)() = castWalls;   // what is timed
  };
  const Scene scenes[] = {
      {"built-in level, start pose", renderScenes::builtinStart, 200},
      {"glass in every column, 32 sprites", renderScenes::glassAndSprites, 40},
      {"32 sprites at scale 16", renderScenes::bigSprites, 20},
      {"32 hollow sprites at scale 16", renderScenes::hollowSprites, 60},
      {"overlay: HUD, dense minimap, status", renderScenes::overlayScene, 100, renderScenes::drawOverlay},
  };
  std::vector<Timing> timings;
  std::vector<double> floors;
  for (const Scene& s : scenes) {
    timings.push_back(timeScene(s.setup, s.frame, s.frames, rounds));
    floors.push_back(timings.back().floor);
  }
  std::printf("floor (plain texture-mapped frame): %9.1f us\n", median(floors));
  for (size_t i = 0; i < timings.size(); ++i) {
    std::printf("%-35s %9.1f us  %6.2fx\n", scenes[i].name, timings[i].scene, timings[i].ratio);
  }
  return 0;
}
