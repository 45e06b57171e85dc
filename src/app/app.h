// Application shell: the shell record and the frame clock, the command line, start-up, the
// frame loop, level flow, the screenshot and the reset of every record.
//
// Lifetimes: every record here exists for the whole run and starts at the value its member
// initialiser gives. `frameClock` is set once by initGame and then advanced by every frame.
#pragma once
#include <cstdint>
#include "base/base.h"

constexpr uint32_t kCommandArgSize = 260;
constexpr uint32_t kCommandArgMaxChars = 258;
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

// Puts every record of every subsystem back to its start value (for tests and tools).
void resetGameState();

// ---- Start-up, frame loop, shutdown -------------------------------------------------------
// Fills shell.commandArg from platformCommandLine().
void parseCommandLine();
// The same rules on any text (for tests and tools): writes at most kCommandArgSize bytes.
void parseCommandLineText(const char* line, char* out);
// engineMain, the whole program, is declared in platform.h: the backends' entry points call it.
// Game-mode start-up: timer period, tables, textures, texture pack, first level, window.
void initGame();
// Runs the main loop until `running` is cleared or WM_QUIT is drained; then shuts down.
// Returns the exit code (0).
uint32_t runMainLoop();
// windowProc (declared in platform.h, which calls it back) is the shell's too: WM_DESTROY and
// the Esc key-down end the run; the rest goes to the platform's default handling.
// One game frame, in the fixed order of work.
void frameTick();
// The same frame without its pure drawing steps (view, HUD or cutscene overlay, status bar,
// screen fade): every record but the frame and the renderer's scratch arrays ends as after
// frameTick. For the replay tool's timing runs.
void frameTickWithoutDrawing();

// ---- Level flow ---------------------------------------------------------------------------
// The stages of a load (world.h) and what a load means beyond the world: the cutscene stops
// before the commit, and a level whose header asks for it starts its cutscene by itself.
//
// loadLevel: name null or "" = "assets\map.dat"; startX -1 takes the header's start, otherwise
// (startX, startY, startAngle) is the start. True: the level is live. False: nothing changed,
// and levelLoadError says why.
bool loadLevel(const char* name, int32_t startX, int32_t startY, int32_t startAngle);
// The same on `size` bytes in memory, as a file holding them would load; liveLevelName becomes "".
bool loadLevelBytes(const uint8_t* bytes, uint32_t size, int32_t startX, int32_t startY,
                    int32_t startAngle);
// Every rule loadLevelBytes applies, without committing: for tools and the editor to check a
// level as the engine would. Nothing live changes; levelLoadError says why it fails (and is
// cleared when it passes).
bool validateLevelBytes(const uint8_t* bytes, uint32_t size, int32_t startX, int32_t startY,
                        int32_t startAngle);
// Brings a level into play, the one way every caller does: loadLevel (the cutscene stops, the
// level is committed, its autostart is noted), then reportLevelLoad with `fallback`, then, when
// it loaded, resetEntities derives the entities' run-time state from the new records. True when
// the level is live; on false nothing changed and the caller applies its fallback.
bool enterLevel(const char* name, int32_t startX, int32_t startY, int32_t startAngle, const char* fallback);
// The same on bytes in memory, for the tools (nothing to report): loadLevelBytes, then
// resetEntities when it loaded.
bool enterLevelBytes(const uint8_t* bytes, uint32_t size, int32_t startX, int32_t startY, int32_t startAngle);
// The built-in level: the cutscene stops (and any sound with it), then the world's records.
void buildBuiltinLevel();
// The command-line level, else the default level file, else the built-in level; then
// resetEntities. Called at start-up and on restart after death.
void startLevel();
// Tells whoever started the game how the loadLevel of `asked` just made went
// (platformDiagnostic): on failure the name, the path read and the reason, then `fallback`
// (what the game does instead); a success only when the platform is verbose.
void reportLevelLoad(const char* asked, bool loaded, const char* fallback);
// R after death: health and ammunition back to their start, alive, the first level again.
void restartAfterDeath();

// The use action: the door ahead opens or closes, else the portal ahead is entered.
void useAction();
// The walk-in trigger: the portal of a cell the player has just arrived in is entered.
void checkPortalTrigger();
// Starts the transition of the portal asked for in portalRequest (if any) and takes the request.
void enterRequestedPortal();
// Begins the transition to a level: busy, the destination copied to the pending records, then
// the fade-out (fade 1) or the load at once (fade 0). Nothing while a transition runs.
void startTransition(const char* levelName, uint32_t destX, uint32_t destY, uint32_t destAngle,
                     uint32_t fade);
// Loads the pending destination at the pending start; on failure the load error shows.
void performLoad();
// The transition's step at the end of a frame: fade-out, the load in the black frame, fade-in;
// darkens the finished frame by the step reached.
void updateTransition();

// ---- One tick's simulation (frameTick's order) ------------------------------------------
// The keys (the game's sampleKeys against our window, masked while a cutscene plays); Esc held
// ends the run.
void readInput();
// The player's tick: busy is set; a dead player or a running transition does nothing more; a
// cutscene pending or asked for (C) starts, and a playing one steps or is skipped (Tab) with
// busy left set; otherwise busy is cleared and the player has control. Then the walk-in
// trigger, unless a transition runs.
void updatePlayer();
// busy | dead | cutscene active | autostartPending | transitionState; non-zero = blocked.
uint32_t isInputBlocked();
// The simulation of one frame, before anything is drawn: the load error's countdown,
// readInput, updatePlayer, updateEntities (or the restart when R is pressed after death) and
// updateWeapon, each of the last two only while the input is not blocked.
void simulateTick();

// ---- Screenshot ---------------------------------------------------------------------------
constexpr const char* kScreenshotName = "screenshot.bmp";
constexpr uint32_t kScreenshotHeaderSize = 54;
constexpr uint32_t kScreenshotFileSize = 307254;
extern const uint8_t screenshotHeader[kScreenshotHeaderSize];
// Writes the framebuffer as "screenshot.bmp" in the current directory; failures are skipped.
void saveScreenshot();
