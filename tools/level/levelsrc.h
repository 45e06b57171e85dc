// The level source format of torva-level: a level held as the records of its file, decoded from
// and encoded to the file's bytes, compiled from and decompiled to TOML source text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "level_file.h"
// Throws toolio::InputError whose message is "FILE:LINE: what".
LevelData compileSource(const std::string& text, const std::string& file);
// Throws toolio::InputError when the level holds something the source cannot write.
std::string decompileLevel(const LevelData& level, const std::string& file);
// The readable listing of `info`.
std::string describeLevel(const LevelData& level);

// The grid character of each cell value 0..15.
extern const char kCellChars[17];
const char* opcodeName(uint32_t opcode);   // nullptr above 8
