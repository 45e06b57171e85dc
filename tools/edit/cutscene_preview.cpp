// The cutscene timeline: the engine's own loader, start and per-tick update, run headless.
#include "cutscene_preview.h"

#include <cstring>

#include "engine.h"
#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "hud/hud.h"
#include "render/render.h"
#include "world/world.h"

namespace torvaedit {

namespace {
// Past this many ticks a script has either ended or never will (the loader caps an event's
// start plus its duration at 0xFFFF).
constexpr size_t kMaxTicks = 0x10000 + 16;
}  // namespace

std::vector<uint32_t> captionBand(const std::string& text, std::string& warning) {
  constexpr Color kBackdrop = 0x505860;  // stands for the view behind the band
  torvaengine::freshEngine();
  TextRecord rec{};
  std::memcpy(rec.text, text.data(), std::min(text.size(), sizeof rec.text - 1));
  textRecords[0] = rec;
  textCount = 1;
  cutscene.captionIndex = 0;
  for (Color& c : framebuffer) c = kBackdrop;
  drawCutsceneOverlay();
  std::vector<uint32_t> band(framebuffer + kCaptionBandTop * kFrameWidth,
                             framebuffer + (kCaptionBandTop + kCaptionBandRows) * kFrameWidth);
  // The same line breaking as the overlay: what is left after three lines is not shown.
  const char* p = rec.text;
  const char* const end = p + sizeof rec.text;
  warning.clear();
  for (int k = 0; k < 3; ++k) {
    takeCaptionLine(p, end);
    if (p == end || *p == 0) break;
  }
  if (p != end && *p != 0) {
    warning = "the text runs past three lines of 38 characters; \"" +
              std::string(p, strnlen(p, static_cast<size_t>(end - p))) + "\" is not shown";
  }
  textCount = 0;
  cutscene.captionIndex = -1;
  return band;
}

Timeline playScript(const LevelData& level) {
  Timeline t;
  if (level.events.empty()) return t;
  const std::vector<uint8_t> bytes = encodeLevel(level);
  torvaengine::freshEngine();
  if (!loadLevelBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), -1, -1, 0)) {
    t.error = levelLoadError[0] != 0 ? levelLoadError : "rejected by the loader (no reason given)";
  }
  if (!t.error.empty()) return t;
  resetEntities();
  startCutscene();
  while (cutscene.active != 0 && t.ticks.size() < kMaxTicks) {
    updateCutscene();
    t.ticks.push_back(
        {playerPose.posX, playerPose.posY, playerPose.angle, cutscene.captionIndex, cutscene.screenFade});
    if (transitionState != Idle) {
      t.endReason = "a portal is triggered at tick " + std::to_string(t.ticks.size());
      return t;
    }
  }
  t.endReason = cutscene.active ? "the script runs on past tick " + std::to_string(t.ticks.size())
                                : "the script ends at tick " + std::to_string(t.ticks.size());
  return t;
}

ViewPose Timeline::pose(const LevelData& level, size_t tick) const {
  if (tick == 0 || tick > ticks.size()) return startPose(level);
  const TimelineSample& s = ticks[tick - 1];
  ViewPose p;
  p.x = s.posX;
  p.y = s.posY;
  p.angle = s.angle;
  p.overlay = true;
  p.fade = s.fade;
  if (s.captionIndex >= 0 && static_cast<size_t>(s.captionIndex) < level.texts.size()) {
    const char* text = level.texts[static_cast<size_t>(s.captionIndex)].text;
    p.caption.assign(text, strnlen(text, sizeof(TextRecord)));
  }
  return p;
}

}  // namespace torvaedit
