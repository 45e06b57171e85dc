// torva-pack's image input on the tools' checked PNG reader, from the bytes of the file.
#include "image_input.h"

#include "files.h"
#include "png_read.h"

std::vector<Color> decodeTexture(const uint8_t* bytes, size_t size, const std::string& name) {
  using torvaio::InputError;
  // The size from the header first (once every chunk has passed its CRC): an image of the wrong
  // size is named as such, and a huge one is never inflated.
  const auto mustBeTexture = [&name](const torvaio::PngHeader& h) {
    if (h.width != uint32_t(kTextureSize) || h.height != uint32_t(kTextureSize)) {
      throw InputError(name + ": " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                       " pixels; a texture is 128 x 128");
    }
  };
  torvaio::PngHeader header;
  const std::vector<uint8_t> px =
      torvaio::decodePngRgba(std::vector<uint8_t>(bytes, bytes + size), name, header, {}, mustBeTexture);
  std::vector<Color> out(kTexels);
  for (int i = 0; i < kTexels; ++i) {
    const unsigned char* p = px.data() + i * 4;
    Color c = (Color(p[0]) << 16) | (Color(p[1]) << 8) | p[2];
    out[i] = (p[3] == 0 || c == transparentColor) ? transparentColor : c;
  }
  return out;
}
