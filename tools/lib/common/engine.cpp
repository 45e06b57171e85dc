// The tools' engine session: the reset, the loaders on bytes and files, the texture bank.
#include "engine.h"

#include "app/app.h"
#include "cutscene/cutscene.h"
#include "hud/hud.h"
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

// The loaders report through globals that outlive a call. Both are emptied before each load or
// check, so a rejection that sets no reason can't pick up the words of an earlier one.
void clearVerdict() {
  levelLoadError[0] = 0;
  levelRejection = LevelRejection{};
}

LevelVerdict levelVerdict(bool accepted) {
  if (accepted) return {};
  if (levelLoadError[0] == 0) return {"rejected by the loader (no reason given)", levelRejection};
  return {std::string(levelLoadError), levelRejection};
}
}  // namespace

void EngineSession::reset() {
  headlessReset();
  resetGameState();
  buildTables();
}

LevelVerdict EngineSession::loadLevel(const std::vector<uint8_t>& bytes, int32_t startX, int32_t startY,
                                      int32_t startAngle) {
  clearVerdict();
  return levelVerdict(enterLevelBytes(bytes.data(), loaderSize(bytes), startX, startY, startAngle));
}

LevelVerdict EngineSession::loadLevelFile(const std::string& file, int32_t startX, int32_t startY,
                                          int32_t startAngle) {
  std::vector<uint8_t> bytes;
  switch (torvaio::readFileBounded(file, torvaio::kMaxInputBytes, bytes)) {
    case torvaio::ReadStatus::Ok: return loadLevel(bytes, startX, startY, startAngle);
    case torvaio::ReadStatus::TooLarge:
      return {"file size: more than " + std::to_string(torvaio::kMaxInputBytes) + " bytes, far more than any level",
              {LevelPart::File, LevelRule::MoreThan, -1, "size", static_cast<int64_t>(bytes.size()),
               static_cast<int64_t>(torvaio::kMaxInputBytes)}};
    case torvaio::ReadStatus::CannotRead: break;
  }
  return {"cannot open the file", {LevelPart::File, LevelRule::Other, -1, "", 0, 0}};
}

LevelVerdict EngineSession::validateLevel(const std::vector<uint8_t>& bytes, LevelStaging* staged) {
  clearVerdict();
  // The start -1, -1, 0 matches loadLevel's defaults, so the check runs against the file's own
  // start.
  const bool accepted = validateLevelBytes(bytes.data(), loaderSize(bytes), -1, -1, 0);
  // Copied out because the staging area is one global that later validations change; on a
  // rejection the caller's record keeps what it held.
  if (accepted && staged != nullptr) *staged = levelStaging;
  return levelVerdict(accepted);
}

bool EngineSession::loadPack(const std::vector<uint8_t>& bytes) {
  return loadTexturePackBytes(bytes.data(), loaderSize(bytes));
}

bool EngineSession::loadPackFile(const std::string& pack) {
  const auto bytes = torvaio::readFile(pack);
  // An unreadable file and a rejected pack both come back as plain false; validatePack gives the
  // reason for a rejection.
  return bytes && loadPack(*bytes);
}

std::string EngineSession::validatePack(const std::vector<uint8_t>& bytes) {
  if (validateTexturePackBytes(bytes.data(), loaderSize(bytes)) != 0) return "";
  return texturePackError[0] != 0 ? std::string(texturePackError) : "rejected by the loader (no reason given)";
}

void EngineSession::generatedTextures() { buildTextures(); }

EngineSession::CutsceneRun EngineSession::playCutscene(size_t maxTicks) {
  CutsceneRun run;
  startCutscene();
  while (cutscene.active != 0 && run.ticks.size() < maxTicks) {
    updateCutscene();
    // Recorded before the portal test, so the tick that triggers a portal is the last entry in the
    // run.
    run.ticks.push_back(
        {playerPose.posX, playerPose.posY, playerPose.angle, cutscene.captionIndex, cutscene.screenFade});
    // The transition is only noticed, not carried out: the run stops with `playing` false and the
    // next level is not entered.
    if (transitionState != Idle) {
      run.portal = true;
      return run;
    }
  }
  // Read again after the loop, so a script that ends exactly on tick maxTicks counts as finished.
  run.playing = cutscene.active != 0;
  return run;
}

// Borrows text record 0 and the caption index, then leaves the text count at 0, so a level loaded
// earlier has no captions left to show afterwards.
std::vector<uint32_t> EngineSession::drawCaption(const TextRecord& text, uint32_t backdrop) {
  textRecords[0] = text;
  textCount = 1;
  cutscene.captionIndex = 0;
  for (Color& c : framebuffer) c = backdrop;
  drawCutsceneOverlay();
  textCount = 0;
  cutscene.captionIndex = -1;
  return std::vector<uint32_t>(framebuffer, framebuffer + kFramePixels);
}

EngineSession::Pose EngineSession::pose() const { return {playerPose.posX, playerPose.posY, playerPose.angle}; }

// Moves the live player and does not put it back: pose() and a later playCutscene start from here.
// The mask wraps the heading, so 512 becomes 0 and -1 becomes 511.
std::vector<uint32_t> EngineSession::drawView(int32_t x, int32_t y, int32_t angle, bool hud) {
  playerPose.posX = x;
  playerPose.posY = y;
  playerPose.angle = angle & kAngleMask;
  castWalls();
  if (hud) {
    drawHud(frameClock.displayedFps);
    drawStatusBar();
  }
  return std::vector<uint32_t>(framebuffer, framebuffer + kFramePixels);
}

EngineSession::Step EngineSession::headingStep(int32_t angle, int32_t distance) const {
  // Cells count y downwards, so heading 128 (south) gives a positive dy and a dx of about 0.
  return {mul16(distance, cosTable[angle & kAngleMask]), mul16(distance, sinTable[angle & kAngleMask])};
}

std::vector<uint32_t> EngineSession::textureSlots() const {
  // The slots lie end to end in the bank and are copied as one run: slot 13 starts at 13 * kTexels
  // in the result.
  return std::vector<uint32_t>(&textureBank.slots[0][0],
                               &textureBank.slots[0][0] + static_cast<size_t>(kTextureSlots) * kTexels);
}

}  // namespace torvaengine
