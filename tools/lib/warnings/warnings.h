// Level warnings: what the engine accepts but the game will show otherwise than the designer
// meant (a caption cut mid-word, a sound that does not exist, an entity inside a wall). One
// table of rules, read by torva-level (validate, compile, check-portals) and the level editor.
//
// Lifetimes: `levelWarnings` runs the engine's own loader and cutscene player on the level, so
// it resets every engine record first and leaves the level live in them afterwards; callers
// that keep a level of their own in the engine load it again.
#pragma once
#include <string>
#include <vector>

#include "levelsrc.h"

namespace torvalevel {

struct LevelWarning {
  std::string file;      // the level file or source, as the caller named it
  int line = 0;          // source line of the record; 0 for a level file
  std::string record;    // "text 2", "event 5", "entity 0", "portal 1", "grid", "header"
  std::string rule;      // the rule's name in kWarningRules
  std::string message;   // what is there and what the game will do with it
  LevelPart part = LevelPart::None;   // the record as data: the part of the level ...
  int index = -1;                     // ... and the record's index (-1: the part as a whole)
};

// Where the game would find what the level names.
struct WarningContext {
  std::string file;        // names the level in each warning
  // The game's assets folder the level is played from: sounds are looked up in its sounds/
  // folder and the texture pack at textures/texturepack.bin, as the game looks them up
  // (without regard to case). Empty (and no pack): sound files and sprite images are not
  // checked.
  std::string assetsDir;
  std::string pack;        // a texture pack to use instead of the assets folder's ("" = none)
  bool portals = false;    // also load every portal's destination from assetsDir
};

struct WarningRule {
  const char* name;      // short name, as printed
  const char* summary;   // one line for the documentation
};
// Every rule, in the order they are checked.
extern const WarningRule kWarningRules[];
extern const size_t kWarningRuleCount;

// The warnings of a level the engine's loader accepts (none for a level it rejects: the
// loader's reason is the message then). Throws torvaio::InputError when ctx.pack cannot be used.
std::vector<LevelWarning> levelWarnings(const LevelData& level, const WarningContext& ctx);

// "FILE:LINE: warning: RECORD: MESSAGE" (no ":LINE" for a level file).
std::string formatWarning(const LevelWarning& w);

// An asset's path as the game would open it: on Linux each component matches an existing name
// without regard to case, as the Windows file system does by itself.
std::string resolveAssetPath(const std::string& path);

// "" when the file is a WAV the game's sound player plays, else why not.
std::string wavProblem(const std::string& path);

}  // namespace torvalevel
