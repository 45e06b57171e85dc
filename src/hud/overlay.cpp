// The cutscene look (letterbox bars, the skip hint, the caption band with up to three centred
// lines) and the two fades over the finished frame: the cutscene's and the transition's.
#include <cstdint>

#include "cutscene/cutscene.h"
#include "hud/hud.h"
#include "render/render.h"
#include "world/world.h"

char captionLine[40];

namespace {
constexpr int32_t kBarHeight = 52;            // rows 0..51 and 188..239
constexpr int32_t kBottomBarY = 188;
constexpr int32_t kBandTop = 158;             // the darkened caption band, rows 158..187
constexpr int32_t kBandBottom = 187;
constexpr int32_t kCaptionLines = 3;
constexpr int32_t kCaptionFirstY = 160;       // line k at y 160 + 10k
constexpr int32_t kCaptionLineStep = 10;
constexpr int32_t kFrameCentreX = 160;
constexpr Color kSkipHintColour = 0x808080;
constexpr Color kCaptionColour = 0xFFFFFF;
}  // namespace

uint32_t takeCaptionLine(const char*& p, const char* end) {
  uint32_t n = 0;
  while (n < kCaptionLineChars && p != end && *p != 0) {
    if (*p == '\n') {
      ++p;
      break;
    }
    captionLine[n++] = *p++;
  }
  captionLine[n] = 0;
  return n;
}

void drawCutsceneOverlay() {
  fillRect(0, 0, kFrameWidth, kBarHeight, 0x000000);
  fillRect(0, kBottomBarY, kFrameWidth, kBarHeight, 0x000000);
  drawText(232, 10, "[Tab] Skip", kSkipHintColour);

  // Unsigned: any negative index fails too. The array bound guards a count set by the editor.
  const uint32_t index = static_cast<uint32_t>(cutscene.captionIndex);
  if (index >= static_cast<uint32_t>(textCount) || index >= static_cast<uint32_t>(kMaxTexts)) return;

  for (int32_t i = kBandTop * kFrameWidth; i < (kBandBottom + 1) * kFrameWidth; ++i) {
    framebuffer[i] = halveColor(framebuffer[i]);
  }

  // A record's end counts as its NUL, so a record without one still stops the scan.
  const char* p = textRecords[index].text;
  const char* const end = p + sizeof textRecords[index].text;
  for (int32_t k = 0; k < kCaptionLines; ++k) {
    const uint32_t n = takeCaptionLine(p, end);
    drawText(kFrameCentreX - 4 * static_cast<int32_t>(n), kCaptionFirstY + kCaptionLineStep * k,
             captionLine, kCaptionColour);
    if (p == end || *p == 0) break;
  }
}

void applyScreenFade() {
  const uint32_t m = kScriptFadeSteps - static_cast<uint32_t>(cutscene.screenFade);
  if (m >= kScriptFadeSteps) return;   // 0, negative and above 16 leave the frame alone
  dimFrame(m);
}

void applyTransitionFade() {
  if (fadeStep <= 0) return;
  if (fadeStep >= kFadeSteps) {
    for (Color& pixel : framebuffer) pixel = 0;
    return;
  }
  dimFrame(static_cast<uint32_t>(kFadeSteps - fadeStep));
}

void resetHudState() {
  for (char& c : captionLine) c = '\0';
}
