// render-timing: the renderer benchmark's scenes timed with a plain clock, printed as medians
// per frame and as ratios to the floor (a plain texture-mapped frame). Usage: render-timing [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "cli.h"
#include "render_scenes.h"

namespace {

// Median over `rounds` of the mean time per call of `frames` calls, in microseconds.
template <class Setup, class Frame>
double medianMicros(Setup setup, Frame frame, int rounds, int frames) {
  setup();
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) frame();
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::micro>(end - start).count() / frames);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"render-timing: median castWalls times of the benchmark scenes"};
  toolcli::setUp(app, "render-timing", "1.0");
  int rounds = 31;
  app.add_option("ROUNDS", rounds, "rounds of each scene; the median is printed (default 31)")->check(CLI::Range(1, 100000));
  if (const int code = toolcli::parse(app, argc, argv); code >= 0) return code;
  const double floorTime = medianMicros(renderScenes::builtinStart, renderScenes::floorFrame, rounds, 200);
  struct Scene {
    const char* name;
    void (*setup)();
    int frames;
  };
  const Scene scenes[] = {
      {"built-in level, start pose", renderScenes::builtinStart, 200},
      {"glass in every column, 32 sprites", renderScenes::glassAndSprites, 20},
      {"32 sprites at scale 16", renderScenes::bigSprites, 3},
      {"32 hollow sprites at scale 16", renderScenes::hollowSprites, 3},
  };
  std::printf("floor (plain texture-mapped frame): %9.1f us\n", floorTime);
  for (const Scene& s : scenes) {
    const double t = medianMicros(s.setup, castWalls, rounds, s.frames);
    std::printf("%-35s %9.1f us  %6.2fx\n", s.name, t, t / floorTime);
  }
  return 0;
}
