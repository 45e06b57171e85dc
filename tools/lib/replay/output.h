// What torva-play writes: the per-tick trace line, frames as BMP or PNG, the sound list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace torvareplay {

// One JSON object (no line end) with the state after tick `tick`; `level` is the live level
// file, empty for the built-in level (written as null).
std::string traceLine(uint32_t tick, const char* level);

// A 320 x 240 frame (0x00RRGGBB, top row first) as the game's screenshot file, or as an
// 8-bit RGB PNG (stored deflate blocks; the top byte of each pixel is dropped).
std::vector<uint8_t> encodeBmp(const uint32_t* frame);
std::vector<uint8_t> encodePng(const uint32_t* frame);

// A JSON string literal of text (bytes 0x80..0xFF are read as Latin-1).
std::string jsonString(const std::string& text);

}  // namespace torvareplay
