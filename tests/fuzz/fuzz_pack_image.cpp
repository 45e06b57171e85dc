// Fuzzer of torva-pack's image input: any bytes either decode to the 16384 texels of a 128 x 128
// image or fail with an error naming the file; never a crash, a read outside the input or an
// allocation beyond what one texture needs (run with -malloc_limit_mb).
#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "image_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const std::vector<Color> texels = decodeTexture(data, size, "fuzz.png");
    if (texels.size() != static_cast<size_t>(kTexels)) __builtin_trap();
    for (Color c : texels) {
      if (c > 0xFFFFFF) __builtin_trap();   // no alpha or top byte reaches a pack
    }
  } catch (const torvaio::InputError& e) {
    if (std::string(e.what()).rfind("fuzz.png: ", 0) != 0) __builtin_trap();
  }
  return 0;
}
