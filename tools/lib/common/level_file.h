// Level files as the tools hold them: the records of a file (the world's own LevelHeader,
// Entity, Portal, ScriptEvent and TextRecord), decoded from and encoded to the file's bytes.
// Whether a level is valid is the engine's loader's word (torvaengine::EngineSession::loadLevel).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "source_notes.h"
#include "world/world.h"

namespace torvalevel {

struct LevelData {
  LevelHeader header{};          // as stored, counts included
  uint8_t grid[kGridCells] = {};
  std::vector<Entity> entities;  // the records the file holds, whatever the header's counts say
  std::vector<Portal> portals;
  std::vector<ScriptEvent> events;
  std::vector<TextRecord> texts;
  // Source line of each record (compiled levels only; 0 = unknown).
  std::vector<int> entityLines, portalLines, eventLines, textLines;
  int headerLine = 0;            // the line of `version` (or 1)
  int startLine = 0;             // the line of `start`
  int ceilingLine = 0, floorLine = 0;   // the lines of `ceiling` and `floor`
  int gridLines[kGridSize] = {}; // the line of each grid row
  SourceNotes notes;             // comments and ids of a source (empty for a level file)
};

// Records each version stores (a count the version ignores counts as 0).
uint32_t storedPortalCount(const LevelHeader& h);
uint32_t storedEventCount(const LevelHeader& h);
uint32_t storedTextCount(const LevelHeader& h);

// The file's bytes; padding the loader never reads (header reserved bytes, Entity::distSq,
// Portal::reserved) is written as 0.
std::vector<uint8_t> encodeLevel(const LevelData& level);
// Structural decoding only (a version the layout knows, a size that matches the counts); the
// engine's loader decides whether the level is valid. Throws torvaio::InputError naming `file`.
LevelData decodeLevel(const std::vector<uint8_t>& bytes, const std::string& file);
// A level file read and decoded; throws torvaio::InputError naming the file.
LevelData readLevelData(const std::string& file);

}  // namespace torvalevel
