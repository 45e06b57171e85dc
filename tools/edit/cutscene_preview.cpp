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
  torvaengine::EngineSession engine;
  TextRecord rec{};
  std::memcpy(rec.text, text.data(), std::min(text.size(), sizeof rec.text - 1));
  const std::vector<uint32_t> frame = engine.drawCaption(rec, kBackdrop);
  std::vector<uint32_t> band(frame.begin() + kCaptionBandTop * kFrameWidth,
                             frame.begin() + (kCaptionBandTop + kCaptionBandRows) * kFrameWidth);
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
  return band;
}

Timeline playScript(const LevelData& level) {
  Timeline t;
  if (level.events.empty()) return t;
  const std::vector<uint8_t> bytes = encodeLevel(level);
  torvaengine::EngineSession engine;
  t.error = engine.loadLevel(bytes).message;   // in play as the game would have it
  if (!t.error.empty()) return t;
  const torvaengine::EngineSession::CutsceneRun run = engine.playCutscene(kMaxTicks);
  for (const auto& s : run.ticks) t.ticks.push_back({s.posX, s.posY, s.angle, s.captionIndex, s.screenFade});
  const std::string at = std::to_string(t.ticks.size());
  t.endReason = run.portal    ? "a portal is triggered at tick " + at
                : run.playing ? "the script runs on past tick " + at
                              : "the script ends at tick " + at;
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
