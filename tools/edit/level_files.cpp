// torva-edit's files: reading and writing levels through the level tool's format code, and the
// engine's own loader and texture pack code as the judges of what the editor holds.
#include "level_files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "engine.h"
#include "files.h"
#include "text.h"
#include "warnings.h"
#include "app/app.h"
#include "render/render.h"

namespace fs = std::filesystem;

namespace torvaedit {

bool readLevel(const std::string& path, LevelData& level, std::string& error) {
  auto data = std::make_optional<std::vector<uint8_t>>();
  if (!torvaio::readFileExplained(path, *data, error)) return false;
  try {
    const bool source = isLevelSource(path);
    const std::string text = source ? std::string(data->begin(), data->end()) : std::string();
    LevelData read = source ? compileSource(text, path) : decodeLevel(*data, path);
    // A source's comments and ids go with its records, so that a save writes them back.
    if (source) read.notes = readSourceNotes(text);
    // The editor keeps the counts equal to the records; a file whose counts a version ignores
    // (a version 1 portalCount, say) is read as holding none, which is what the engine reads.
    syncCounts(read);
    level = std::move(read);
    return true;
  } catch (const torvaio::InputError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
  }
  return false;
}

bool writeLevel(const std::string& path, const LevelData& level, std::string& error) {
  // writeFileAtomic refuses a name held by a device, a pipe or a folder rather than renaming
  // over it.
  try {
    std::string err;
    if (isLevelSource(path)) {
      err = torvaio::writeFileAtomic(path, writeSource(level, path));
    } else {
      std::vector<uint8_t> bytes = encodeLevel(level);
      err = torvaio::writeFileAtomic(path, bytes.data(), bytes.size());
    }
    if (!err.empty()) {
      error = err;
      return false;
    }
    return true;
  } catch (const torvaio::InputError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
  }
  return false;
}

RecordRef recordOf(LevelPart part, int index, const char* field) {
  switch (part) {
    case LevelPart::Entity: return {RecordKind::Entity, index};
    case LevelPart::Portal: return {RecordKind::Portal, index};
    case LevelPart::Event: return {RecordKind::Event, index};
    case LevelPart::Text: return {RecordKind::Text, index};
    case LevelPart::Grid: return index >= 0 ? RecordRef{RecordKind::Cell, index} : RecordRef{};
    case LevelPart::Start: return {RecordKind::Start, 0};
    case LevelPart::Header:
      return std::strncmp(field, "start", 5) == 0 ? RecordRef{RecordKind::Start, 0} : RecordRef{RecordKind::Header, 0};
    case LevelPart::Script: return {RecordKind::Header, 0};
    case LevelPart::File: return std::strcmp(field, "size") == 0 ? RecordRef{RecordKind::Header, 0} : RecordRef{};
    case LevelPart::None: break;
  }
  return {};
}

std::string checkFolder(const std::string& levelPath, const std::string& assets) {
  if (!assets.empty()) return assets;
  if (levelPath.empty()) return "";
  fs::path dir = torvaio::toPath(levelPath).parent_path();
  if (dir.empty()) dir = ".";
  // A source folder counts only when it holds sounds: sources usually live apart from the
  // game's assets, and every sound and neighbour would seem missing.
  std::error_code ec;
  if (!isLevelSource(levelPath) || fs::is_directory(torvaio::toPath(resolveAssetPath(torvaio::fromPath(dir / "sounds"))), ec))
    return torvaio::fromPath(dir);
  return "";
}

std::vector<Problem> checkLevel(const LevelData& level) { return checkLevel(level, CheckPlace{}); }

std::vector<Problem> checkLevel(const LevelData& level, const CheckPlace& place) {
  std::vector<Problem> out;
  const std::vector<uint8_t> bytes = encodeLevel(level);
  // Every rule of the engine's loader, on the bytes the file would hold; nothing live changes.
  const torvaengine::LevelVerdict v = torvaengine::EngineSession::validateLevel(bytes);
  if (!v.accepted()) {
    const LevelRejection& r = v.rejection;
    out.push_back({v.message, recordOf(r.part, r.index, r.field), true});
  }
  // The level tool's warnings: what the loader accepts but the game will show otherwise than
  // the designer meant. Without an assets folder the sound files and sprite images are not
  // judged; everything in the level itself is.
  if (out.empty()) {
    try {
      WarningContext ctx;
      ctx.assetsDir = place.assetsDir;
      ctx.pack = place.pack;
      ctx.portals = !place.assetsDir.empty();
      for (const LevelWarning& w : levelWarnings(level, ctx)) {
        const std::string message = w.record.empty() ? w.message : w.record + ": " + w.message;
        out.push_back({message, recordOf(w.part, w.index, ""), false});
      }
    } catch (const torvaio::InputError& e) {
      out.push_back({e.what(), RecordRef{}, false});
    }
  }
  return out;
}

LevelData levelFromHere(const LevelData& level, int x, int y, int angle) {
  LevelData out = level;
  out.header.startX = static_cast<uint16_t>(x);
  out.header.startY = static_cast<uint16_t>(y);
  out.header.startAngle = static_cast<uint16_t>(angle & 511);
  out.header.flags = static_cast<uint16_t>(out.header.flags & ~1u);
  return out;
}

std::string packBeside(const std::string& levelPath) {
  std::error_code ec;
  fs::path beside = torvaio::toPath(levelPath).parent_path() / "textures" / "texturepack.bin";
  return fs::is_regular_file(beside, ec) ? torvaio::fromPath(beside) : "";
}

bool engineTextures(const std::string& pack, std::vector<uint32_t>& slots, std::string& error) {
  torvaengine::EngineSession engine;
  engine.generatedTextures();
  bool ok = true;
  if (!pack.empty()) {
    std::error_code ec;
    if (!fs::is_regular_file(torvaio::toPath(pack), ec)) {
      const std::string why = torvaio::fileProblem(pack);
      error = pack + ": cannot open the texture pack (it " + (why.empty() ? "is not a file" : why) + ")";
      ok = false;
    } else if (!engine.loadPackFile(pack)) {
      error = pack +
              ": the engine refuses this texture pack (see torva-pack info); the generated textures are used";
      engine.generatedTextures();
      ok = false;
    }
  }
  slots = engine.textureSlots();
  return ok;
}

}  // namespace torvaedit
