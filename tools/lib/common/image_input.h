// torva-pack's image input: one 128 x 128 PNG file's bytes decoded to texels (the fuzzed form of
// what torva-pack build reads).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/render.h"

// The 16384 texels of a 128 x 128 image: 0xFF00FF or alpha 0 becomes the transparent colour,
// other alpha is ignored. Throws torvaio::InputError naming `name` for bytes that are not a
// readable image of that size; the size is read from the header first, so an image of another
// size is never decoded.
std::vector<Color> decodeTexture(const uint8_t* bytes, size_t size, const std::string& name);
