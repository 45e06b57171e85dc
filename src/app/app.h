// Application shell: the records of the shell and the player, the frame, the fixed-point tables,
// the command line, start-up, the frame loop and the screenshot.
//
// Lifetimes: every record here exists for the whole run and starts at the value its member
// initialiser gives. A level load sets `playerPose`, `ceilingColor` and `floorColor` only;
// `playerStats` carries over across levels (health, ammunition, score and keys survive portals).
// `frameClock` is set once by initGame and then advanced by every frame.
#pragma once
#include <cstdint>

using Color = uint32_t;  // 0x00RRGGBB; the top byte is 0 in everything the engine generates

constexpr int32_t kFrameWidth = 320;
constexpr int32_t kFrameHeight = 240;
constexpr int32_t kFramePixels = kFrameWidth * kFrameHeight;
constexpr int32_t kWindowWidth = 1280;   // client area: the frame enlarged four times
constexpr int32_t kWindowHeight = 960;
constexpr uint32_t kCommandArgSize = 260;
constexpr uint32_t kCommandArgMaxChars = 258;

// The build tag, the same on every platform (frames are identical across builds). The version
// comes from the build (CMakeLists.txt sets it once for the whole project).
#ifndef TORVA_VERSION
#error "TORVA_VERSION is set by the build"
#endif
#define TORVA_BUILD_TAG "r" TORVA_VERSION
static_assert(sizeof(TORVA_BUILD_TAG) - 1 == 8, "the HUD title's layout needs an eight-character tag");
constexpr const char* kWindowClassName = "TorvaEngine3DWndClass";
constexpr const char* kWindowTitle = "TORVA ENGINE 3D - Retro Raycaster [" TORVA_BUILD_TAG "]";

struct ShellRecord {
  uintptr_t windowHandle = 0;   // the game window; compared with the foreground window
  uintptr_t windowDc = 0;       // device context kept for the whole run
  uintptr_t moduleHandle = 0;
  uint32_t running = 1;         // cleared by windowProc or by Esc held; never set again
  char commandArg[kCommandArgSize] = {};  // the one argument, at most 258 characters; "" = none
};
extern ShellRecord shell;

struct FrameClock {
  int32_t frameIntervalMs = 16;   // ms from the start of one frame to the start of the next
  uint32_t lastFrameTick = 0;     // ms tick at which the last frame started
  uint32_t frameCount = 0;        // frames in the current one-second window
  uint32_t fpsWindowStart = 0;    // ms tick at which the window began
  uint32_t displayedFps = 60;     // frames per second shown by the HUD
};
extern FrameClock frameClock;

// The player's position and heading, also the camera of every rendered view.
struct PlayerPose {
  int32_t posX = 160;   // world units, 64 per cell
  int32_t posY = 160;   // world units
  int32_t angle = 0;    // 0..511, 512 per turn; 0 looks along +x, 128 along +y
};
extern PlayerPose playerPose;

struct MovementTuning {
  int32_t walkSpeed = 3;         // world units per tick
  int32_t runSpeed = 6;          // world units per tick
  int32_t turnSpeed = 4;         // angle units per tick
  int32_t collisionRadius = 16;  // world units
};
constexpr MovementTuning movementTuning{};

struct PlayerStats {
  int32_t health = 100;      // points, never below 0
  int32_t maxHealth = 100;   // constant
  int32_t ammo = 50;         // rounds
  int32_t maxAmmo = 99;      // constant
  int32_t score = 0;         // only ever increased
  int32_t keys = 0;          // only ever increased by 1
  int32_t fireCooldown = 0;  // ticks until the next shot may fire
  int32_t muzzleFlash = 0;   // ticks the flash is still shown
  int32_t damageFlash = 0;   // ticks the damage border is still shown
  int32_t dead = 0;          // flag
};
extern PlayerStats playerStats;

// Set by updatePlayer on entry and cleared once the player has normal control; set by
// startTransition. Non-zero: the player may not act for the rest of the tick.
extern uint32_t busy;
extern Color ceilingColor;   // fills rows 0..119; 0x383838 at start
extern Color floorColor;     // fills rows 120..239; 0x222222 at start

// The one frame every drawing operation writes, 320 x 240, row-major, top row first.
extern Color framebuffer[kFramePixels];

// Puts every record of every subsystem back to its start value (for tests and tools).
void resetGameState();

// ---- Fixed point and tables ---------------------------------------------------------------
// 16.16 fixed point: 65536 is 1.0. Positions are world units (64 per cell); the cell of a
// position is the position shifted right arithmetically by 6. Angles are 0..511.
extern int32_t sinTable[512];        // sin(i * pi / 256) * 65536, nearest
extern int32_t cosTable[512];
extern int32_t rayAngleOffset[320];  // angle of screen column k relative to the view, -48..48
extern int32_t rayCosine[320];       // cosTable[rayAngleOffset[k] & 511], the fisheye correction

// Fills the four tables; the only floating point in the engine. Called once per process.
void buildTables();

// Short form: 32-bit product, arithmetic shift right by 16 (floors). The product must fit.
inline int32_t mul16(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)) >> 16;
}
// Long form: full 64-bit product, arithmetic shift right by 16, low 32 bits.
inline int32_t mulLong16(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// ---- Start-up, frame loop, shutdown -------------------------------------------------------
// Fills shell.commandArg from platformCommandLine().
void parseCommandLine();
// The same rules on any text (for tests and tools): writes at most kCommandArgSize bytes.
void parseCommandLineText(const char* line, char* out);
// The whole program: command line, preview switch, start-up, main loop, shutdown. Returns the
// process exit code; the backend's entry point passes it to platformExit.
uint32_t engineMain();
// Game-mode start-up: timer period, tables, textures, texture pack, first level, window.
void initGame();
// Runs the main loop until `running` is cleared or WM_QUIT is drained; then shuts down.
// Returns the exit code (0).
uint32_t runMainLoop();
// The window procedure: WM_DESTROY and the Esc key-down end the run; the rest goes to the
// platform's default handling.
intptr_t windowProc(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// One game frame, in the fixed order of work.
void frameTick();
// The same frame without its pure drawing steps (view, HUD or cutscene overlay, status bar,
// screen fade): every record but the frame and the renderer's scratch arrays ends as after
// frameTick. For the replay tool's timing runs.
void frameTickWithoutDrawing();

// ---- Screenshot ---------------------------------------------------------------------------
constexpr const char* kScreenshotName = "screenshot.bmp";
constexpr uint32_t kScreenshotHeaderSize = 54;
constexpr uint32_t kScreenshotFileSize = 307254;
extern const uint8_t screenshotHeader[kScreenshotHeaderSize];
// Writes the framebuffer as "screenshot.bmp" in the current directory; failures are skipped.
void saveScreenshot();
