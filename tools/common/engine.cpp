// A fresh engine and the engine's loaders on files at any path, for the tools.
#include "engine.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "app/app.h"
#include "files.h"
#include "platform/headless/headless.h"
#include "render/render.h"
#include "world/world.h"

namespace enginetools {

namespace fs = std::filesystem;

void freshEngine() {
  headlessReset();
  resetGameState();
  buildTables();
}

std::string engineLoadLevel(const std::string& file, int32_t startX, int32_t startY, int32_t startAngle) {
  // The loader takes a command-line argument's path: at most kCommandArgMaxChars characters.
  // A longer absolute path is offered as a short scratch copy instead.
  std::error_code ec;
  std::string path = fs::absolute(file, ec).lexically_normal().string();
  std::unique_ptr<toolio::ScratchFile> copy;
  if (path.size() > kCommandArgMaxChars) {
    auto bytes = toolio::readFile(file);
    if (!bytes) return "cannot open the file";
    copy = std::make_unique<toolio::ScratchFile>(*bytes);
    path = copy->path();
  }
  levelLoadError[0] = 0;
  if (loadLevel(path.c_str(), startX, startY, startAngle)) return "";
  if (levelLoadError[0] == 0) return "rejected by the loader (no reason given)";
  return std::string(levelLoadError);
}

bool engineLoadPack(const std::string& pack) {
  // The loader reads the fixed path assets\textures\texturepack.bin: the pack is copied under
  // that name into a scratch game folder, entered for the call.
  std::error_code ec;
  const auto bytes = toolio::readFile(pack);
  if (!bytes) return false;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) return false;
  fs::path root;
  for (unsigned n = 0; n < 1000 && root.empty(); ++n) {
    const fs::path candidate = base / ("torva-pack-" + std::to_string(n) + "-" +
                                       std::to_string(fs::file_time_type::clock::now().time_since_epoch().count()));
    if (fs::create_directory(candidate, ec)) root = candidate;
  }
  if (root.empty()) return false;
  bool ok = false;
  const fs::path textures = root / "assets" / "textures";
  fs::create_directories(textures, ec);
  if (!ec && toolio::writeFileAtomic((textures / "texturepack.bin").string(), *bytes).empty()) {
    const fs::path back = fs::current_path(ec);
    if (!ec) {
      fs::current_path(root, ec);
      if (!ec) {
        ok = loadTexturePack();
        fs::current_path(back, ec);
        if (ec) ok = false;
      }
    }
  }
  fs::remove_all(root, ec);
  return ok;
}

}  // namespace enginetools
