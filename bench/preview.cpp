// The preview server's work per request, in process: checks, copies, the view and the frame copy,
// with unchanged textures, with a new texture revision every request over the same bytes, over
// one texel changed in one slot (an editor's usual edit), and over every slot changed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/preview.h"
#include "render/render.h"

namespace {

struct BenchBlock {
  std::vector<uint64_t> storage = std::vector<uint64_t>(kPreviewBlockSize / 8 + 1, 0);
  PreviewBlock* block = reinterpret_cast<PreviewBlock*>(storage.data());
  BenchBlock() {
    resetGameState();
    buildTables();
    buildTextures();
    std::memcpy(block->magic, "TVPV", 4);
    block->version = 1;
    block->camX = 3 * 64 + 32;
    block->camY = 5 * 64 + 10;
    for (int32_t i = 0; i < 32; ++i) {
      block->mapCells[i] = block->mapCells[i * 32] = block->mapCells[31 + i * 32] = block->mapCells[i + 31 * 32] = 1;
    }
    block->entityCount = 2;
    block->entities[0] = Entity{9 * 64 + 32, 5 * 64 + 32, 11, 0, 0, 0};
    block->entities[1] = Entity{7 * 64 + 16, 6 * 64 + 40, 12, 0x18000, 0, 0};
  }
};

void BM_PreviewRequestUnchangedTextures(benchmark::State& state) {
  BenchBlock b;
  uint32_t angle = 0;
  for (auto _ : state) {
    b.block->camAngle = angle++;
    b.block->state = RenderRequested;
    if (!servePreviewRequest(b.block)) state.SkipWithError("request refused");
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PreviewRequestUnchangedTextures);

void BM_PreviewRequestNewTextures(benchmark::State& state) {
  BenchBlock b;
  uint32_t revision = 0;
  for (auto _ : state) {
    b.block->textureRevision = revision++;
    b.block->state = RenderRequested;
    if (!servePreviewRequest(b.block)) state.SkipWithError("request refused");
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PreviewRequestNewTextures);

// A new revision every request whose bank differs from the last in one texel of `slots` slots
// (slot 0 first): each request flips those texels.
void runChangedTextures(benchmark::State& state, int32_t slots) {
  BenchBlock b;
  uint32_t revision = 0;
  for (auto _ : state) {
    for (int32_t slot = 0; slot < slots; ++slot) b.block->textures[slot][slot * 131] ^= 0x010101u;
    b.block->textureRevision = revision++;
    b.block->state = RenderRequested;
    if (!servePreviewRequest(b.block)) state.SkipWithError("request refused");
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_PreviewRequestOneTextureChanged(benchmark::State& state) { runChangedTextures(state, 1); }
void BM_PreviewRequestAllTexturesChanged(benchmark::State& state) { runChangedTextures(state, kTextureSlots); }
BENCHMARK(BM_PreviewRequestOneTextureChanged);
BENCHMARK(BM_PreviewRequestAllTexturesChanged);

}  // namespace
