// The engine's own code as the content tools use it: the level loader's verdict on a file, and
// the texture pack loader on a pack at any path. Tools link torva_core and torva_headless.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "platform/headless/headless.h"
#include "render/render.h"
#include "toolio.h"
#include "world/world.h"

namespace enginetools {

// Every record back at its start value, the tables built, as at the start of a run.
inline void freshEngine() {
  headlessReset();
  resetGameState();
  buildTables();
}

// A path the loader takes unchanged: absolute, at most 258 characters.
// Long paths are copied to a short temporary file, removed by the returned guard.
struct LoaderPath {
  std::string path;
  std::string temp;
  ~LoaderPath() {
    if (!temp.empty()) std::filesystem::remove(temp);
  }
};

inline void makeLoaderPath(const std::string& file, LoaderPath& out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path abs = fs::absolute(file, ec);
  out.path = abs.lexically_normal().string();
  if (out.path.size() > kCommandArgMaxChars) {
    auto data = toolio::readFile(file);
    if (!data) return;
    std::string name = toolio::writeScratchFile("torva-level", *data);
    if (!name.empty()) out.temp = out.path = name;
  }
}

// The engine's loadLevel on the file; "" when it accepts it, else its reason (levelLoadError).
// On success the level is live in the engine's records.
inline std::string engineLoadLevel(const std::string& file, int32_t startX = -1, int32_t startY = -1,
                                   int32_t startAngle = 0) {
  LoaderPath lp;
  makeLoaderPath(file, lp);
  levelLoadError[0] = 0;
  if (loadLevel(lp.path.c_str(), startX, startY, startAngle)) return "";
  if (levelLoadError[0] == 0) return "rejected by the loader (no reason given)";
  return std::string(levelLoadError);
}

// The engine's loadTexturePack on a pack at any path: the pack is offered to it under the
// fixed name in a scratch folder. True when the engine applied it to the bank.
inline bool engineLoadPack(const std::string& pack) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path abs = fs::absolute(pack, ec);
  std::string dir = toolio::createScratchDir("torva-pack");
  if (dir.empty()) return false;
  fs::path root(dir);
  fs::path placed = root / "assets" / "textures" / "texturepack.bin";
  fs::create_directories(placed.parent_path(), ec);
#ifdef _WIN32
  fs::copy_file(abs, placed, ec);  // links need privileges on Windows
#else
  fs::create_symlink(abs, placed, ec);
#endif
  fs::path back = fs::current_path(ec);
  bool ok = false;
  fs::current_path(root, ec);
  if (!ec) {
    ok = loadTexturePack();
    fs::current_path(back, ec);
    if (ec) ok = false;
  }
  fs::remove_all(root, ec);
  return ok;
}

}  // namespace enginetools
