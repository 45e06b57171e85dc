// The base every layer stands on: the colour type, the frame and window sizes, the build tag,
// 16.16 fixed point with every multiply-and-shift, angles and cells, the trigonometric and ray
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
constexpr int32_t kWindowWidth = 1280;   // client area: the frame enlarged four times
constexpr int32_t kWindowHeight = 960;

// The build tag, the same on every platform (frames are identical across builds). The version
// comes from the build (CMakeLists.txt sets it once for the whole project).
#ifndef TORVA_VERSION
#error "TORVA_VERSION is set by the build"
#endif
#define TORVA_BUILD_TAG "r" TORVA_VERSION
static_assert(sizeof(TORVA_BUILD_TAG) - 1 == 8, "the HUD title's layout needs an eight-character tag");

// The player's position and heading, also the camera of every rendered view.
struct PlayerPose {
  int32_t posX = 160;   // world units, 64 per cell
  int32_t posY = 160;   // world units
  int32_t angle = 0;    // 0..511, 512 per turn; 0 looks along +x, 128 along +y
};
extern PlayerPose playerPose;

// ---- Fixed point and tables ---------------------------------------------------------------
// 16.16 fixed point: 65536 is 1.0. Positions are world units (64 per cell); the cell of a
// position is the position shifted right arithmetically by 6. Angles are 0..511.
extern int32_t sinTable[512];        // sin(i * pi / 256) * 65536, nearest
extern int32_t cosTable[512];
extern int32_t rayAngleOffset[320];  // angle of screen column k relative to the view, -48..48
extern int32_t rayCosine[320];       // cosTable[rayAngleOffset[k] & 511], the fisheye correction
// A ray's length in rayUnits (1/256 world unit) between two successive x grid lines when it
// heads at angle i: 0x40000000 / |cosTable[i]| (unsigned), or 0x3FFFFFFF where the cosine is 0
// and the ray never crosses one. rayStepY is the same for y grid lines, from sinTable.
extern int32_t rayStepX[512];
extern int32_t rayStepY[512];

// Fills the tables; the only floating point in the engine. Called once per process.
void buildTables();
// Puts the tables back to zero, as before buildTables (for resetGameState).
void clearTables();

// ---- Cells --------------------------------------------------------------------------------
constexpr int32_t kCellSize = 64;      // world units per cell side
constexpr int32_t kCellShift = 6;      // position >> 6 = cell (arithmetic, so it floors)
constexpr uint32_t kWorldSize = 2048;  // world units across the 32-cell grid
// The cell holding a position (world units); negative positions give negative cells.
inline int32_t cellOf(int32_t position) { return position >> kCellShift; }
// The position of a cell's centre.
inline int32_t cellCentre(int32_t cell) { return cell * kCellSize + kCellSize / 2; }

// Short form: 32-bit product, arithmetic shift right by 16 (floors). The product must fit.
inline int32_t mul16(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)) >> 16;
}
// Long form: full 64-bit product, arithmetic shift right by 16, low 32 bits.
inline int32_t mulLong16(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}
