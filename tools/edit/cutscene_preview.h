// The cutscene timeline of the editor: the level's script played by the engine's own cutscene
// code (startCutscene, then one updateCutscene per tick, as the game's player update does),
// headless, recording the camera, the caption and the fade after every tick.
//
// Lifetimes: a Timeline is a value computed from one revision of the level; the editor
// recomputes it when the level changes. Computing it resets the engine's records.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "preview_link.h"

namespace torvaedit {

struct TimelineSample {
  int32_t posX, posY, angle;  // the camera after the tick
  int32_t captionIndex;       // -1 = none
  int32_t fade;               // 0..16
};

struct Timeline {
  std::vector<TimelineSample> ticks;  // ticks[t - 1] is the state after tick t (t = 1..)
  std::string endReason;              // how the script ended ("End at tick 40", a portal, ...)
  std::string error;                  // the loader's reason when the level does not load
  // The 3D view's pose at tick t (1..ticks.size()): the camera with the overlay, the caption's
  // text and the fade.
  ViewPose pose(const LevelData& level, size_t t) const;
};

// A caption as the game shows it: the engine's own overlay drawn over a grey frame, the band's
// rows (kCaptionBandRows of 320 pixels, 0x00RRGGBB). `warning` says when the text does not fit
// the three lines of 38 characters (the game then shows only what fits).
constexpr int32_t kCaptionBandTop = 158;
constexpr int32_t kCaptionBandRows = 30;
std::vector<uint32_t> captionBand(const std::string& text, std::string& warning);

// Plays the script of the level. A level without events gives an empty timeline.
Timeline playScript(const LevelData& level);

}  // namespace torvaedit
