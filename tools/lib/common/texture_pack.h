// Texture pack files as the tools hold them: the "TVTX" header and up to 16 images of 128 x 128
// texels, read with the rule that failed named, and written from the engine's texture bank.
// Whether a pack is applied is the engine's loader's word (torvaengine::EngineSession::loadPack).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "render/render.h"

namespace torvaio {

constexpr uint32_t kPackHeaderBytes = 8;             // "TVTX", version (u16), count (u16)
constexpr uint32_t kPackImageBytes = kTexels * 4;    // one 128 x 128 image of 0x00RRGGBB texels
constexpr uint16_t kPackVersion = 1;
constexpr uint16_t kPackMaxImages = 16;              // slots 0..15

struct TexturePack {
  uint16_t version = 0, count = 0;
  std::vector<uint8_t> bytes;   // the whole file
  Color texel(int slot, int i) const;   // slot 0..count-1, texel 0..kTexels-1
};

// The layout of a pack file, checked field by field; throws InputError naming the file, the
// field and the rule.
TexturePack decodePack(const std::vector<uint8_t>& bytes, const std::string& file);
TexturePack readPackFile(const std::string& file);

// A pack of the first `count` slots (1..16) of the texture bank.
std::vector<uint8_t> encodePack(const TextureBank& bank, int count);

}  // namespace torvaio
