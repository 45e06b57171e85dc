// A fresh engine and the engine's loaders on bytes, for the tools.
#include "engine.h"

#include "app/app.h"
#include "files.h"
#include "platform/headless/headless.h"
#include "render/render.h"
#include "world/world.h"

namespace torvaengine {

namespace {
// The loaders take a 32-bit size; anything larger cannot be a level or a pack, and is offered
// as its first 4 GB minus one, which the size rules refuse.
uint32_t loaderSize(const std::vector<uint8_t>& bytes) {
  return bytes.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes.size());
}

std::string levelReason(bool accepted) {
  if (accepted) return "";
  if (levelLoadError[0] == 0) return "rejected by the loader (no reason given)";
  return std::string(levelLoadError);
}
}  // namespace

void freshEngine() {
  headlessReset();
  resetGameState();
  buildTables();
}

std::string engineLoadLevel(const std::vector<uint8_t>& bytes, int32_t startX, int32_t startY, int32_t startAngle) {
  levelLoadError[0] = 0;
  return levelReason(loadLevelBytes(bytes.data(), loaderSize(bytes), startX, startY, startAngle));
}

std::string engineLoadLevelFile(const std::string& file, int32_t startX, int32_t startY, int32_t startAngle) {
  std::vector<uint8_t> bytes;
  switch (torvaio::readFileBounded(file, torvaio::kMaxInputBytes, bytes)) {
    case torvaio::ReadStatus::Ok: return engineLoadLevel(bytes, startX, startY, startAngle);
    case torvaio::ReadStatus::TooLarge:
      return "file size: more than " + std::to_string(torvaio::kMaxInputBytes) + " bytes, far more than any level";
    case torvaio::ReadStatus::CannotRead: break;
  }
  return "cannot open the file";
}

std::string engineValidateLevel(const std::vector<uint8_t>& bytes) {
  levelLoadError[0] = 0;
  return levelReason(validateLevelBytes(bytes.data(), loaderSize(bytes), -1, -1, 0));
}

bool engineLoadPack(const std::vector<uint8_t>& bytes) { return loadTexturePackBytes(bytes.data(), loaderSize(bytes)); }

bool engineLoadPackFile(const std::string& pack) {
  const auto bytes = torvaio::readFile(pack);
  return bytes && engineLoadPack(*bytes);
}

std::string engineValidatePack(const std::vector<uint8_t>& bytes) {
  if (validateTexturePackBytes(bytes.data(), loaderSize(bytes)) != 0) return "";
  return texturePackError[0] != 0 ? std::string(texturePackError) : "rejected by the loader (no reason given)";
}

}  // namespace torvaengine
