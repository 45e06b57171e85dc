// Fuzzer of the level source format. Any bytes as a source must compile or fail with an error;
// a compiled level must decompile to a source that compiles to the same bytes, and the engine's
// loader, given the compiled file, must give the verdict an independent reading of the file
// rules gives and then hold exactly the source's records. Any bytes as a level file that decode
// must decompile to a source that compiles back to the same bytes. The editor's tidy form of a
// source compiles to the same bytes and writes itself again unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "level_rules.h"
#include "app/app.h"
#include "files.h"
#include "levelsrc.h"
#include "platform/headless/headless.h"
#include "world/world.h"

using namespace torvalevel;

namespace {
std::string levelPath;

void fail(const char* what) {
  std::fprintf(stderr, "fuzz_level_source: %s (loader: \"%s\")\n", what, levelLoadError);
  std::abort();
}

// The compiled file through the engine's loader, judged by the rules read from its bytes.
void checkWithEngine(const std::vector<uint8_t>& bytes) {
  {
    std::ofstream out(levelPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static levelrules::Expected expected;
  const bool valid = levelrules::judge(bytes.data(), bytes.size(), -1, -1, 0, expected);
  const bool loaded = loadLevel(levelPath.c_str(), -1, -1, 0);
  if (loaded != valid) fail(loaded ? "the loader accepted a compiled level the rules refuse" : "the loader refused a valid compiled level");
  if (loaded) {
    if (const char* difference = levelrules::liveDifference(expected)) fail(difference);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  headlessReset();
  resetGameState();
  buildTables();
  buildBuiltinLevel();
  levelPath = (std::filesystem::temp_directory_path() /
               ("torva-fuzz-level-source-" + std::to_string(::getpid()) + ".dat"))
                  .string();
  std::atexit([] { std::remove(levelPath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    LevelData level = compileSource(text, "fuzz.toml");
    std::vector<uint8_t> bytes = encodeLevel(level);
    LevelData back = decodeLevel(bytes, "fuzz.dat");
    if (encodeLevel(back) != bytes) fail("a compiled level does not decode to its own values");
    if (encodeLevel(compileSource(decompileLevel(back, "fuzz.dat"), "again.toml")) != bytes) {
      fail("a compiled level decompiles to a source of other values");
    }
    // The editor's tidy form keeps the level, and is its own tidy form.
    level.notes = readSourceNotes(text);
    const std::string tidy = writeSource(level, "fuzz.toml");
    LevelData again = compileSource(tidy, "tidy.toml");
    if (encodeLevel(again) != bytes) fail("the tidy source compiles to other values");
    again.notes = readSourceNotes(tidy);
    if (writeSource(again, "tidy.toml") != tidy) fail("the tidy source of a tidy source differs");
    checkWithEngine(bytes);
  } catch (const torvaio::InputError&) {
  }
  try {
    const std::vector<uint8_t> file(data, data + size);
    LevelData level = decodeLevel(file, "fuzz.dat");
    std::string source = decompileLevel(level, "fuzz.dat");
    if (encodeLevel(compileSource(source, "again.toml")) != encodeLevel(level)) fail("a decoded file does not round-trip");
  } catch (const torvaio::InputError&) {
  }
  return 0;
}
