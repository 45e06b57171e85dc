// The engine's own code as the tools run it: one session that owns the engine's records, resets
// them, and gives back the loaders' verdicts and what the engine drew, by value. Tools link
// torva_core and the headless backend through this library and reach the engine only here.
//
// Lifetimes: the engine has one global set of records, so a tool holds one session at a time.
// Making a session (or reset) puts every record back to its start value and builds the tables;
// a level or pack that loads stays live until the next load or reset. The validate calls leave
// the live records as they were (only the loaders' staging changes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "world/world.h"

namespace torvaengine {

// The loader's verdict: its words ("" when it accepts) and the same as data (the record, field,
// value and limit; part None when it accepts or the file could not be read at all).
struct LevelVerdict {
  std::string message;
  LevelRejection rejection;
  bool accepted() const { return message.empty(); }
};

class EngineSession {
 public:
  EngineSession() { reset(); }
  EngineSession(const EngineSession&) = delete;
  EngineSession& operator=(const EngineSession&) = delete;

  // Every record back at its start value and the tables built, as at the start of a run.
  void reset();

  // The game's own load on the bytes of a level file (a start of -1 keeps the file's own start):
  // on success the level is in play as after a portal (committed, its entities derived again).
  LevelVerdict loadLevel(const std::vector<uint8_t>& bytes, int32_t startX = -1, int32_t startY = -1,
                         int32_t startAngle = 0);
  // The same on a file; "cannot open the file" when it cannot be read.
  LevelVerdict loadLevelFile(const std::string& file, int32_t startX = -1, int32_t startY = -1,
                             int32_t startAngle = 0);
  // Every rule of the loader without making the level live (nor resetting anything: it needs no
  // session); when it accepts and `staged` is given, the level as the loader would load it.
  static LevelVerdict validateLevel(const std::vector<uint8_t>& bytes, LevelStaging* staged = nullptr);

  // The texture pack loader on bytes or a file: true when it applied the pack to the bank.
  bool loadPack(const std::vector<uint8_t>& bytes);
  bool loadPackFile(const std::string& pack);
  // The pack's rules alone: "" or the reason. The bank does not change.
  static std::string validatePack(const std::vector<uint8_t>& bytes);
  // The engine's generated textures again, in place of any pack.
  void generatedTextures();
  // The 16 texture slots (kTexels texels 0x00RRGGBB each, slot after slot) the engine draws with.
  std::vector<uint32_t> textureSlots() const;
  // The live level's script played as the game plays it, from the live pose: started, then one
  // update a tick until it ends, a portal is triggered, or `maxTicks` ticks have passed.
  struct CutsceneTick {
    int32_t posX, posY, angle;   // the camera after the tick
    int32_t captionIndex;        // -1 = none
    int32_t screenFade;          // 0..16
  };
  struct CutsceneRun {
    std::vector<CutsceneTick> ticks;   // ticks[t - 1] is the state after tick t
    bool portal = false;               // the script triggered a portal at the last tick
    bool playing = false;              // still running after maxTicks
  };
  CutsceneRun playCutscene(size_t maxTicks);
  // The frame with the caption overlay as the game draws `text` over a view of one colour,
  // `backdrop`.
  std::vector<uint32_t> drawCaption(const TextRecord& text, uint32_t backdrop);
  // Where the player stands: after a load, the level's start (the start cell's centre).
  struct Pose {
    int32_t x, y, angle;
  };
  Pose pose() const;
  // The 3D view the game draws from a pose (world units, heading 0..511), with the HUD and the
  // status bar when `hud`: the 320 x 240 frame, 0x00RRGGBB, row after row.
  std::vector<uint32_t> drawView(int32_t x, int32_t y, int32_t angle, bool hud);

  // The step of `distance` world units along heading `angle` (0..511), with the game's own
  // tables (which this session built), as the player's walk takes it.
  struct Step {
    int32_t dx, dy;
  };
  Step headingStep(int32_t angle, int32_t distance) const;
};

}  // namespace torvaengine
