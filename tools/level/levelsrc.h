// The level source format of torva-level: a level held as the records of its file, decoded from
// and encoded to the file's bytes, compiled from and decompiled to TOML source text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "world/world.h"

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
};

// Records each version stores (a count the version ignores counts as 0).
uint32_t storedPortalCount(const LevelHeader& h);
uint32_t storedEventCount(const LevelHeader& h);
uint32_t storedTextCount(const LevelHeader& h);

std::vector<uint8_t> encodeLevel(const LevelData& level);
// Structural decoding only (a version the layout knows, a size that matches the counts); the
// engine's loader decides whether the level is valid. Throws toolio::InputError.
LevelData decodeLevel(const std::vector<uint8_t>& bytes, const std::string& file);
// Throws toolio::InputError whose message is "FILE:LINE: what".
LevelData compileSource(const std::string& text, const std::string& file);
// Throws toolio::InputError when the level holds something the source cannot write.
std::string decompileLevel(const LevelData& level, const std::string& file);
// The readable listing of `info`.
std::string describeLevel(const LevelData& level);

// The grid character of each cell value 0..15.
extern const char kCellChars[17];
const char* opcodeName(uint32_t opcode);   // nullptr above 8
