// The sine, cosine and per-column ray tables (the only floating point in the engine), and the
// player's pose.
#include <cmath>

#include "base/base.h"

int32_t sinTable[512];
int32_t cosTable[512];
int32_t rayAngleOffset[320];
int32_t rayCosine[320];
int32_t rayStepX[512];
int32_t rayStepY[512];
PlayerPose playerPose;

namespace {
// Nearest integer, ties to even. No entry lies near a tie, so any double-precision evaluation
// with the single-precision constants below gives the same tables on every build.
int32_t nearest(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

constexpr float kHalfTurn = 256.0f;
constexpr float kOne = 65536.0f;
constexpr float kHalfWidth = 160.0f;
constexpr float kTanHalfFov = 0.6681786f;   // tan 33.75 degrees
constexpr float kRadToAngle = 81.48733f;    // 256 / pi
constexpr double kPi = 3.14159265358979323846;

constexpr int32_t kNoCrossing = 0x3FFFFFFF;   // the step of an axis the ray never crosses

// 64 world units (64 x 256 rayUnits) along a ray whose component on that axis is dir (16.16).
int32_t stepLength(int32_t dir) {
  if (dir == 0) return kNoCrossing;
  const uint32_t magnitude = dir < 0 ? 0u - static_cast<uint32_t>(dir) : static_cast<uint32_t>(dir);
  return static_cast<int32_t>(0x40000000u / magnitude);
}
}  // namespace

void buildTables() {
  for (int32_t i = 0; i < 512; ++i) {
    const double x = kPi * static_cast<double>(i) / static_cast<double>(kHalfTurn);
    cosTable[i] = nearest(std::cos(x) * static_cast<double>(kOne));
    sinTable[i] = nearest(std::sin(x) * static_cast<double>(kOne));
  }
  for (int32_t i = 0; i < 512; ++i) {
    rayStepX[i] = stepLength(cosTable[i]);
    rayStepY[i] = stepLength(sinTable[i]);
  }
  for (int32_t k = 0; k < kFrameWidth; ++k) {
    const double t = (static_cast<double>(k) - static_cast<double>(kHalfWidth)) /
                     static_cast<double>(kHalfWidth) * static_cast<double>(kTanHalfFov);
    const double a = std::atan2(t, 1.0);
    rayAngleOffset[k] = nearest(a * static_cast<double>(kRadToAngle));
    rayCosine[k] = cosTable[rayAngleOffset[k] & 511];
  }
}

void clearTables() {
  for (int32_t i = 0; i < 512; ++i) sinTable[i] = cosTable[i] = rayStepX[i] = rayStepY[i] = 0;
  for (int32_t k = 0; k < kFrameWidth; ++k) rayAngleOffset[k] = rayCosine[k] = 0;
}
