// torva-edit's files: a level read from and written to .toml or .dat through the level tool's
// compile/decompile and encode/decode, the engine loader's verdict on the level being edited,
// and the texture pack in use.
//
// Lifetimes: nothing here holds state between calls. The verdict runs the loader's stages
// without committing; the textures are built in a fresh engine, whose records they replace.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace torvaedit {


// Reads a level: .toml compiled (its comments and ids kept in level.notes), anything else
// decoded as a level file. False with a message
// naming the file and the rule; `level` is then untouched.
bool readLevel(const std::string& path, LevelData& level, std::string& error);
// Writes the level whole under a temporary name beside `path`, then renames it: .toml as its
// tidy source with the notes it was read with (writeSource), anything else as the level file's bytes. False with a message; the file on disk is
// then as it was.
bool writeLevel(const std::string& path, const LevelData& level, std::string& error);

// One thing wrong with the level: the rule in the loader's words, and the record it is about
// (for a click to select).
struct Problem {
  std::string message;
  RecordRef record;
  bool fatal = true;  // the loader rejects the level (false: a warning)
};
// The engine loader's verdict on the level (empty: it loads): every rule of the real loader on the
// bytes the file would hold (validateLevelBytes); when it loads, the level tool's warnings
// follow with fatal = false.
std::vector<Problem> checkLevel(const LevelData& level);
// Where the level is played from, for the rules that look at files: its sounds, its sprites'
// images and its portals' destinations are judged in `assetsDir` as the game would find them,
// exactly as `torva-level validate --assets` and `torva-level check-portals` judge them.
struct CheckPlace {
  std::string assetsDir;  // "" = no files are judged
  std::string pack;       // the pack in use ("" = the one in assetsDir, if any)
};
std::vector<Problem> checkLevel(const LevelData& level, const CheckPlace& place);
// The assets folder the checks use for a level: `assets` when given, else the level file's own
// folder (a source's only when it holds a sounds folder, as torva-level takes it); "" = none.
std::string checkFolder(const std::string& levelPath, const std::string& assets);
// The first problem that stops the game loading the level, or null when it loads (warnings
// only, or none).
inline const Problem* firstRejection(const std::vector<Problem>& problems) {
  for (const Problem& p : problems) {
    if (p.fatal) return &p;
  }
  return nullptr;
}
// The record a loader rejection or a warning is about (its part, index and field): a rejection of
// the grid or the start selects the cell, one of a header's start fields the start.
RecordRef recordOf(LevelPart part, int index, const char* field);

// The level "Play from here" gives the game: the start at cell (x, y) with `angle` (0..511), and
// the intro's autostart flag cleared, so the game begins at that pose rather than where the
// intro's camera ends. Only the scratch copy is changed: the level in hand stays as it is.
LevelData levelFromHere(const LevelData& level, int x, int y, int angle);

// The pack in use for a level: `explicitPack` if given, else textures/texturepack.bin beside the
// level ("" when there is none).
std::string packBeside(const std::string& levelPath);

// The 16 texture slots (kTexels texels 0x00RRGGBB each, slot after slot) the engine draws with: its generated
// textures, and over them the pack's images when `pack` is given. False with a message (the
// slots are then the generated ones) when the engine refuses the pack or it cannot be read.
bool engineTextures(const std::string& pack, std::vector<uint32_t>& slots, std::string& error);

}  // namespace torvaedit
