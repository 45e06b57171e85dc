// Fuzzer of the level source format: any bytes as a source must compile or fail with an
// error, and any bytes as a level file that decode must decompile to a source that compiles
// back to the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "files.h"
#include "levelsrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    LevelData level = compileSource(text, "fuzz.toml");
    std::vector<uint8_t> bytes = encodeLevel(level);
    LevelData back = decodeLevel(bytes, "fuzz.dat");
    if (encodeLevel(compileSource(decompileLevel(back, "fuzz.dat"), "again.toml")) != bytes) __builtin_trap();
  } catch (const toolio::InputError&) {
  }
  try {
    const std::vector<uint8_t> file(data, data + size);
    LevelData level = decodeLevel(file, "fuzz.dat");
    std::string source = decompileLevel(level, "fuzz.dat");
    if (encodeLevel(compileSource(source, "again.toml")) != encodeLevel(level)) __builtin_trap();
  } catch (const toolio::InputError&) {
  }
  return 0;
}
