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

// How the script rules check one parameter of an event. The bound is the rule's `limit`; a
// reference is checked against the level's own record count, its limit being the most records
// the table can hold.
enum class ScriptParamCheck : uint8_t {
  Unused,      // not read by the opcode: any value passes
  Below,       // a world coordinate: below `limit`
  CellBelow,   // below `limit`, and with the parameter before it a cell the camera may stand in
  AtMost,      // at most `limit`
  Ticks,       // the event's duration in ticks: at most `limit`
  Text,        // a text record: below the level's textCount
  Sound,       // kScriptStopSound, or a text record (below textCount) naming a .wav file
  Portal,      // a portal record: below the level's portalCount
};
struct ScriptParamRule {
  ScriptParamCheck check = ScriptParamCheck::Unused;
  uint32_t limit = 0;
};

// What each opcode's event fields mean and the values each accepts: the one description the
// loader's rules and messages, and the level tools' source format and editor, read. A
// parameter without a name is not used by the opcode (any value passes).
struct ScriptOpcodeInfo {
  const char* name;            // as the messages and the level source spell it
  const char* params[3];       // the source format's names of param0..param2; null = unused
  ScriptParamRule rules[3];    // what param0..param2 must hold, checked in that order
  const char* flagName;        // the name of the flag byte when the opcode takes 1; null = 0 only
};
namespace scriptrule {
constexpr ScriptParamRule kUnused{};
constexpr ScriptParamRule kTicks{ScriptParamCheck::Ticks, kMaxScriptDuration};
constexpr ScriptParamRule kCameraX{ScriptParamCheck::Below, kWorldSize};
constexpr ScriptParamRule kCameraY{ScriptParamCheck::CellBelow, kWorldSize};
constexpr ScriptParamRule kHeading{ScriptParamCheck::AtMost, kMaxHeading};
constexpr ScriptParamRule kFadeLevel{ScriptParamCheck::AtMost, kScriptFadeSteps};
constexpr ScriptParamRule kText{ScriptParamCheck::Text, static_cast<uint32_t>(kMaxTexts)};
constexpr ScriptParamRule kSound{ScriptParamCheck::Sound, static_cast<uint32_t>(kMaxTexts)};
constexpr ScriptParamRule kPortal{ScriptParamCheck::Portal, static_cast<uint32_t>(kMaxPortals)};
}  // namespace scriptrule
inline constexpr ScriptOpcodeInfo kScriptOpcodes[kScriptOpcodeCount] = {
    {"End", {nullptr, nullptr, nullptr}, {}, nullptr},
    {"Wait", {"ticks", nullptr, nullptr}, {scriptrule::kTicks}, nullptr},
    {"MoveCamera", {"x", "y", "ticks"}, {scriptrule::kCameraX, scriptrule::kCameraY, scriptrule::kTicks}, nullptr},
    {"TurnCamera", {"angle", "ticks", nullptr}, {scriptrule::kHeading, scriptrule::kTicks}, nullptr},
    {"ShowCaption", {"text", "ticks", nullptr}, {scriptrule::kText, scriptrule::kTicks}, nullptr},
    {"HideCaption", {nullptr, nullptr, nullptr}, {}, nullptr},
    {"PlaySound", {"sound", nullptr, nullptr}, {scriptrule::kSound}, "loop"},
    {"FadeScreen", {"level", "ticks", nullptr}, {scriptrule::kFadeLevel, scriptrule::kTicks}, nullptr},
    {"TriggerPortal", {"portal", nullptr, nullptr}, {scriptrule::kPortal}, nullptr},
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
