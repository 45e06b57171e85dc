// The overlays drawn over the rendered view: the heads-up display with the minimap and the
// status bar, the cutscene's letterbox and captions, and the two fades (the cutscene's screen
// fade, the level transition's fade).
//
// Lifetimes: `captionLine` is scratch of the caption drawing, rewritten for every line; nothing
// else here keeps state between frames.
#pragma once
#include <cstdint>
#include "base/base.h"

// ---- Heads-up display ---------------------------------------------------------------------
constexpr const char* kHudTitle = "TORVA ENGINE 3D (" TORVA_BUILD_TAG ")";   // 26 characters
// Title, frame rate, help bar, the look prompt, the load error and the minimap; the cutscene
// overlay instead while a cutscene plays.
void drawHud(uint32_t framesPerSecond);
void drawMinimap();
void drawStatusBar();

// ---- Cutscene overlay and screen fade -----------------------------------------------------
extern char captionLine[40];
void drawCutsceneOverlay();     // bars, skip hint, caption band and lines
// Copies the next caption line from p into captionLine: up to a NUL (p stays on it), a line feed
// (p moves past it) or 38 characters (p stays on the next one); `end` counts as a NUL. Returns
// the number of characters copied. The line-breaking step of drawCutsceneOverlay.
constexpr uint32_t kCaptionLineChars = 38;
uint32_t takeCaptionLine(const char*& p, const char* end);
void applyScreenFade();         // darkens the whole frame by the cutscene's screenFade
// Darkens the finished frame by the transition's fadeStep sixteenths (black at 16).
void applyTransitionFade();

void resetHudState();   // the caption scratch to zero
