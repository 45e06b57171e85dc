// Renderer timings: castWalls per frame for four scenes against the floor of a plain
// texture-mapped frame; prints each scene's median as a ratio to the floor's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "render_scenes.h"

namespace {

// Times castWalls in four scenes and a plain texture-mapped baseline, then expresses each scene as
// a multiple of that baseline. Each benchmark sets its scene up once and times only the drawing.
// The reporter collects medians while the benchmarks run, and main reads them afterwards, so the
// ratio table can only follow RunSpecifiedBenchmarks.
constexpr int kRepetitions = 15;

void BM_Floor(benchmark::State& state) {
  renderScenes::builtinStart();
  for (auto _ : state) {
    renderScenes::floorFrame();
    // Makes the compiler treat the framebuffer stores as observed, so the inlined loop cannot be
    // dropped as dead work.
    benchmark::ClobberMemory();
  }
}

// The scene is built before the timed loop, so table, texture and grid set-up stay out of the
// result.
void runCastWalls(benchmark::State& state, void (*scene)()) {
  scene();
  for (auto _ : state) {
    castWalls();
    benchmark::ClobberMemory();
  }
}

void BM_CastWallsBuiltinStart(benchmark::State& state) { runCastWalls(state, renderScenes::builtinStart); }
void BM_CastWallsGlassAndSprites(benchmark::State& state) { runCastWalls(state, renderScenes::glassAndSprites); }
void BM_CastWallsBigSprites(benchmark::State& state) { runCastWalls(state, renderScenes::bigSprites); }
void BM_CastWallsHollowSprites(benchmark::State& state) { runCastWalls(state, renderScenes::hollowSprites); }

BENCHMARK(BM_Floor)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CastWallsBuiltinStart)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CastWallsGlassAndSprites)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CastWallsBigSprites)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CastWallsHollowSprites)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// The console output, plus the median real time of every benchmark for the ratios.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Medians exist as aggregate runs only when a benchmark repeats, which kRepetitions ensures
      // here.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        // function_name carries no repetition or median suffix, so main can look up the plain
        // registered name. The time is in the benchmark's own unit, microseconds for these five.
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

// The one entry point of the benchmark program: every bench/*.cpp registers benchmarks only.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto floor = reporter.medians.find("BM_Floor");
  // A command-line filter may leave the baseline out; without it there is nothing to divide by and
  // no table is printed.
  if (floor != reporter.medians.end() && floor->second > 0) {
    std::printf("\nRenderer, median per frame as a ratio to the floor (%.1f us):\n", floor->second);
    for (const char* name : {"BM_CastWallsBuiltinStart", "BM_CastWallsGlassAndSprites", "BM_CastWallsBigSprites",
                             "BM_CastWallsHollowSprites"}) {
      const auto it = reporter.medians.find(name);
      if (it != reporter.medians.end()) {
        // With a floor of 200 us, a scene at 500 us prints 2.50x.
        std::printf("  %-28s %8.1f us  %5.2fx\n", name, it->second, it->second / floor->second);
      }
    }
  }
  benchmark::Shutdown();
  return 0;
}
