// torva-pack's image input on stb_image, from the bytes of the file.
#include "image_input.h"

#include <climits>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "../content/engine_tools.h"
#include "../content/toolio.h"

// Decodes an image file held in memory into kTexels colours of the form 0xRRGGBB, or throws
// InputError with the image's name in front.
std::vector<Color> decodeTexture(const uint8_t* bytes, size_t size, const std::string& name) {
  using toolio::InputError;
  if (size > INT_MAX) throw InputError(name + ": not a readable image (too large)");
  const int length = static_cast<int>(size);
  int w = 0, h = 0, n = 0;
  const auto wrongSize = [&] {
    return InputError(name + ": " + std::to_string(w) + " x " + std::to_string(h) +
                      " pixels; a texture is 128 x 128");
  };
  // Reading the header first refuses a wrong size before any pixels are decoded. An unreadable
  // header falls through to the load below, which supplies the reason.
  if (stbi_info_from_memory(bytes, length, &w, &h, &n) && (w != kTextureSize || h != kTextureSize)) {
    throw wrongSize();
  }
  unsigned char* px = stbi_load_from_memory(bytes, length, &w, &h, &n, 4);
  if (px == nullptr) throw InputError(name + ": not a readable image (" + stbi_failure_reason() + ")");
  if (w != kTextureSize || h != kTextureSize) {
    // The buffer belongs to stb_image and must be freed before the throw.
    stbi_image_free(px);
    throw wrongSize();
  }
  std::vector<Color> out(kTexels);
  for (int i = 0; i < kTexels; ++i) {
    const unsigned char* p = px + i * 4;
    Color c = (Color(p[0]) << 16) | (Color(p[1]) << 8) | p[2];
    // Only alpha 0 counts as transparent; partly transparent pixels keep their full colour.
    out[i] = (p[3] == 0 || c == transparentColor) ? transparentColor : c;
  }
  stbi_image_free(px);
  return out;
}
