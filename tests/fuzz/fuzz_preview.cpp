// Fuzzes the preview request checks: any block content is either served whole (state 2, the
// frame copied) or refused (state still 1, frame untouched), exactly as an independent reading
// of the rules decides, and never reads or writes outside the block or the engine's records.
// The bytes past the request are repeated over the whole texture area, so every slot is drawn
// from input; a served request must leave the texture bank equal to the block's textures when
// the revision changed and as it was when it did not.
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "app/preview.h"
#include "render/render.h"

namespace {
constexpr uint32_t kSentinel = 0xA5A5A5A5u;
constexpr size_t kRequestBytes = offsetof(PreviewBlock, textures);   // header to caption

uint32_t word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool acceptable(const PreviewBlock& b) {
  if (b.camX >= 2048 || b.camY >= 2048 || b.entityCount > 32) return false;
  for (uint8_t c : b.mapCells) {
    if (c > 15) return false;
  }
  for (uint32_t i = 0; i < b.entityCount; ++i) {
    const auto* e = reinterpret_cast<const uint8_t*>(&b.entities[i]);
    if (word(e + 8) >= 16 || word(e) >= 2048 || word(e + 4) >= 2048 || word(e + 12) > 0x100000) return false;
  }
  return b.overlay == 0 || b.fadeLevel <= 16;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint64_t> storage(kPreviewBlockSize / 8 + 1);
  static bool ready = false;
  if (!ready) {
    resetGameState();
    buildTables();
    buildTextures();
    ready = true;
  }
  auto* block = reinterpret_cast<PreviewBlock*>(storage.data());
  auto* bytes = reinterpret_cast<uint8_t*>(block);
  std::memset(bytes, 0, kRequestBytes);
  std::memcpy(bytes, data, size < kRequestBytes ? size : kRequestBytes);
  if (size > kRequestBytes) {
    const size_t extra = size - kRequestBytes;
    auto* area = reinterpret_cast<uint8_t*>(block->textures);
    for (size_t at = 0; at < sizeof block->textures; at += extra) {
      const size_t n = extra < sizeof block->textures - at ? extra : sizeof block->textures - at;
      std::memcpy(area + at, data + kRequestBytes, n);
    }
  }
  static std::vector<uint8_t> bankBefore(sizeof textureBank.slots);
  std::memcpy(bankBefore.data(), textureBank.slots, bankBefore.size());
  const uint32_t revisionBefore = lastTextureRevision;
  std::memcpy(block->magic, "TVPV", 4);
  block->version = 1;
  block->state = RenderRequested;
  for (uint32_t& p : block->frame) p = kSentinel;

  const bool expected = acceptable(*block);
  const bool served = servePreviewRequest(block);
  if (served != expected) __builtin_trap();
  if (served) {
    if (block->state != FrameReady) __builtin_trap();
    if (std::memcmp(block->frame, framebuffer, sizeof block->frame) != 0) __builtin_trap();
    const void* bank = block->textureRevision != revisionBefore ? static_cast<const void*>(block->textures)
                                                                 : static_cast<const void*>(bankBefore.data());
    if (lastTextureRevision != block->textureRevision) __builtin_trap();
    if (std::memcmp(textureBank.slots, bank, sizeof textureBank.slots) != 0) __builtin_trap();
  } else {
    if (block->state != RenderRequested) __builtin_trap();
    for (uint32_t p : block->frame) {
      if (p != kSentinel) __builtin_trap();
    }
  }
  return 0;
}
