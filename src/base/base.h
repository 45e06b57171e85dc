// The base every layer stands on: the colour type, the frame and window sizes, the build tag,
// angles and cells, 16.16 fixed point with every multiply-and-shift, the trigonometric and ray
// tables, and the player's pose (the camera of every view).
//
// Lifetimes: the tables are zero until buildTables fills them, once per process; `playerPose`
// lives for the whole run and is set by every level load, the camera moves of cutscenes and the
// player's own movement.
#pragma once
#include <cstdint>

using Color = uint32_t;  // 0x00RRGGBB; the top byte is 0 in everything the engine generates

constexpr int32_t kFrameWidth = 320;
constexpr int32_t kFrameHeight = 240;
constexpr int32_t kFramePixels = kFrameWidth * kFrameHeight;
constexpr int32_t kHorizonRow = kFrameHeight / 2;   // row 120: the first floor row, the view's centre
constexpr int32_t kWindowWidth = 1280;   // client area: the frame enlarged four times
constexpr int32_t kWindowHeight = 960;

// The build tag, the same on every platform (frames are identical across builds). The version
// comes from the build (CMakeLists.txt sets it once for the whole project).
#ifndef TORVA_VERSION
#error "TORVA_VERSION is set by the build"
#endif
#define TORVA_BUILD_TAG "r" TORVA_VERSION
static_assert(sizeof(TORVA_BUILD_TAG) - 1 == 8, "the HUD title's layout needs an eight-character tag");

// ---- Angles -------------------------------------------------------------------------------
// 512 angle units per turn; 0 looks along +x, 128 along +y (the frame's y grows downwards, so
// increasing angles turn right).
constexpr int32_t kAngleCount = 512;
constexpr int32_t kAngleMask = kAngleCount - 1;
constexpr int32_t kQuarterTurn = kAngleCount / 4;
// The angle that turns by -angle: with its sine and cosine a world offset is rotated into the
// camera's frame (depth along the view, lateral to the right).
inline int32_t negatedAngle(int32_t angle) { return (kAngleCount - angle) & kAngleMask; }

// ---- Cells --------------------------------------------------------------------------------
constexpr int32_t kCellSize = 64;      // world units per cell side
constexpr int32_t kCellShift = 6;      // position >> 6 = cell (arithmetic, so it floors)
constexpr int32_t kCellMask = kCellSize - 1;   // position & 63 = the offset inside the cell
constexpr uint32_t kWorldSize = 2048;  // world units across the 32-cell grid
// The cell holding a position (world units); negative positions give negative cells.
inline int32_t cellOf(int32_t position) { return position >> kCellShift; }
// The position of a cell's centre.
inline int32_t cellCentre(int32_t cell) { return cell * kCellSize + kCellSize / 2; }

// The player's position and heading, also the camera of every rendered view. The start is the
// centre of cell (2, 2), looking along +x: where the built-in level starts too.
struct PlayerPose {
  int32_t posX = 160;   // world units, 64 per cell
  int32_t posY = 160;   // world units
  int32_t angle = 0;    // 0..511
};
extern PlayerPose playerPose;

// ---- Fixed point and tables ---------------------------------------------------------------
// 16.16 fixed point: 65536 is 1.0.
constexpr int32_t kFixedOne = 65536;
constexpr int32_t kFixedShift = 16;

extern int32_t sinTable[kAngleCount];        // sin(i * pi / 256) * 65536, nearest
extern int32_t cosTable[kAngleCount];
extern int32_t rayAngleOffset[kFrameWidth];  // angle of screen column k relative to the view, -48..48
extern int32_t rayCosine[kFrameWidth];       // cosTable[rayAngleOffset[k] & 511], the fisheye correction
// A ray's length in rayUnits between two successive x grid lines when it heads at angle i:
// gridStepLength(cosTable[i]). rayStepY is the same for y grid lines, from sinTable.
extern int32_t rayStepX[kAngleCount];
extern int32_t rayStepY[kAngleCount];

// Fills the tables; the only floating point in the engine. Called once per process.
void buildTables();
// Puts the tables back to zero, as before buildTables (for resetGameState).
void clearTables();

// Short form: 32-bit product, arithmetic shift right by 16 (floors). The product must fit.
inline int32_t mul16(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)) >> kFixedShift;
}
// Long form: the full 64-bit product, shifted right arithmetically by `shift`, low 32 bits.
inline int32_t mulShift(int32_t a, int32_t b, int32_t shift) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> shift);
}
// The long form of a 16.16 product.
inline int32_t mulLong16(int32_t a, int32_t b) { return mulShift(a, b, kFixedShift); }

// A walk through the grid lines (the ray caster's columns, the weapon's centre line) measures
// along its direction in rayUnits, 1/256 world unit. Between two successive lines of one axis
// it goes 64 world units over |dir| (the direction's 16.16 component on that axis):
// 0x40000000 / |dir|, unsigned; an axis whose component is 0 is never crossed.
constexpr int32_t kNoCrossing = 0x3FFFFFFF;   // both distances of an axis the walk never crosses
inline int32_t gridStepLength(int32_t dir) {
  if (dir == 0) return kNoCrossing;
  const uint32_t magnitude = dir < 0 ? 0u - static_cast<uint32_t>(dir) : static_cast<uint32_t>(dir);
  return static_cast<int32_t>(0x40000000u / magnitude);
}
