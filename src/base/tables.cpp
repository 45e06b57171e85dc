// The sine, cosine and per-column ray tables (the only floating point in the engine), and the
// player's pose.
#include <cmath>

#include "base/base.h"

int32_t sinTable[kAngleCount];
int32_t cosTable[kAngleCount];
int32_t rayAngleOffset[kFrameWidth];
int32_t rayCosine[kFrameWidth];
int32_t rayStepX[kAngleCount];
int32_t rayStepY[kAngleCount];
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

}  // namespace

void buildTables() {
  for (int32_t i = 0; i < kAngleCount; ++i) {
    const double x = kPi * static_cast<double>(i) / static_cast<double>(kHalfTurn);
    cosTable[i] = nearest(std::cos(x) * static_cast<double>(kOne));
    sinTable[i] = nearest(std::sin(x) * static_cast<double>(kOne));
  }
  for (int32_t i = 0; i < kAngleCount; ++i) {
    rayStepX[i] = gridStepLength(cosTable[i]);
    rayStepY[i] = gridStepLength(sinTable[i]);
  }
  for (int32_t k = 0; k < kFrameWidth; ++k) {
    const double t = (static_cast<double>(k) - static_cast<double>(kHalfWidth)) /
                     static_cast<double>(kHalfWidth) * static_cast<double>(kTanHalfFov);
    const double a = std::atan2(t, 1.0);
    rayAngleOffset[k] = nearest(a * static_cast<double>(kRadToAngle));
    rayCosine[k] = cosTable[rayAngleOffset[k] & kAngleMask];
  }
}

void clearTables() {
  for (int32_t i = 0; i < kAngleCount; ++i) sinTable[i] = cosTable[i] = rayStepX[i] = rayStepY[i] = 0;
  for (int32_t k = 0; k < kFrameWidth; ++k) rayAngleOffset[k] = rayCosine[k] = 0;
}
