// Cutscenes: the playback state, start and stop, the event script interpreter with its
// sounds, the opcode table and the rules a level's script must pass. The letterbox, captions and screen fade are drawn by the HUD layer.
//
// Lifetimes: `cutscene` lives for the whole run; every stop resets what the presentation shows
// (caption, fade) and ends any camera move, turn, fade and sound.
#pragma once
#include <cstdint>
#include "base/base.h"
#include "world/world.h"

struct CutsceneState {
  uint32_t active = 0;            // a cutscene is playing
  uint32_t autostartPending = 0;  // the next player update starts the script
  uint32_t currentTick = 0;       // ticks played since the start
  uint32_t nextEvent = 0;         // index of the next event to dispatch
  uint32_t waitTicks = 0;         // remaining ticks of a Wait; 0 = not waiting
  int32_t captionIndex = -1;      // text record shown as caption; -1 = none
  uint32_t captionEndTick = 0;    // currentTick at which the caption hides; 0 = until hidden
  int32_t screenFade = 0;         // 0 (none) .. 16 (black)
  int32_t moveStartX = 0;         // world units
  int32_t moveStartY = 0;
  int32_t moveTargetX = 0;
  int32_t moveTargetY = 0;
  uint32_t moveDuration = 0;      // ticks; 0 = no move running
  uint32_t moveElapsed = 0;
  int32_t turnStart = 0;          // angle units
  int32_t turnDelta = 0;          // -256..255
  uint32_t turnDuration = 0;      // ticks; 0 = no turn running
  uint32_t turnElapsed = 0;
  int32_t fadeStart = 0;
  int32_t fadeTarget = 0;         // 0..16
  uint32_t fadeDuration = 0;      // ticks; 0 = no fade running
  uint32_t fadeElapsed = 0;
};
extern CutsceneState cutscene;

enum ScriptOpcode : uint8_t {
  End = 0, Wait = 1, MoveCamera = 2, TurnCamera = 3, ShowCaption = 4, HideCaption = 5,
  PlaySound = 6, FadeScreen = 7, TriggerPortal = 8,
};
constexpr uint32_t kScriptOpcodeCount = 9;
constexpr uint32_t kScriptStopSound = 0xFFFFFFFFu;   // PlaySound param0 -1: stop the sound
constexpr uint32_t kScriptFadeSteps = 16;            // FadeScreen param0: 0 (none) .. 16 (black)
constexpr uint32_t kMaxScriptDuration = 3600;        // ticks of a wait, move, turn, caption or fade

// What each opcode's event fields mean: the one description the loader's rules and messages,
// and the level tools' source format, read. A parameter without a name is not used by the
// opcode (any value passes).
struct ScriptOpcodeInfo {
  const char* name;            // as the messages and the level source spell it
  const char* params[3];       // the source format's names of param0..param2; null = unused
  int32_t durationParam;       // the parameter that is a duration in ticks (at most 3600); -1 none
  const char* flagName;        // the name of the flag byte when the opcode takes 1; null = 0 only
};
inline constexpr ScriptOpcodeInfo kScriptOpcodes[kScriptOpcodeCount] = {
    {"End", {nullptr, nullptr, nullptr}, -1, nullptr},
    {"Wait", {"ticks", nullptr, nullptr}, 0, nullptr},
    {"MoveCamera", {"x", "y", "ticks"}, 2, nullptr},
    {"TurnCamera", {"angle", "ticks", nullptr}, 1, nullptr},
    {"ShowCaption", {"text", "ticks", nullptr}, 1, nullptr},
    {"HideCaption", {nullptr, nullptr, nullptr}, -1, nullptr},
    {"PlaySound", {"sound", nullptr, nullptr}, -1, "loop"},
    {"FadeScreen", {"level", "ticks", nullptr}, 1, nullptr},
    {"TriggerPortal", {"portal", nullptr, nullptr}, -1, nullptr},
};

// ---- Script rules (one stage of a level load) ---------------------------------------------
// The script of a level being loaded against the rest of it: the header flags (bit 0 only),
// `textCount` texts (NUL within 96 bytes, line feeds and 0x20 up), `eventCount` events (ticks
// never decreasing, opcodes 0..8 with the flag, parameters and duration the table and the
// level allow, End last and only last), the grid for camera targets and the portal count for
// TriggerPortal. Reads only what it is given; a rejection's reason goes to levelLoadError.
bool validateScript(const ScriptEvent* events, int32_t eventCount, const TextRecord* texts,
                    int32_t textCount, uint32_t flags, const uint8_t* grid, int32_t portalCount);
// validateScript on the staged level (world's levelStaging).
bool validateStagedScript();

constexpr const char* kSoundDirectory = "assets\\sounds\\";   // 14 characters
extern char soundPath[128];

void startCutscene();
void stopCutscene();
void updateCutscene();          // plays one tick while a cutscene is active

void resetCutsceneState();
