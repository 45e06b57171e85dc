// The engine's own code as the tools run it: a fresh engine, and the level and texture pack
// loaders' verdicts on bytes or on a file at any path. Tools link torva_core and the headless
// backend through this library.
//
// Lifetimes: every call here works on the engine's one global set of records. freshEngine puts
// them all back to their start values; a level or pack that loads stays live in them until the
// next freshEngine or load. The validate calls leave the live records as they were (only the
// loaders' staging changes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace torvaengine {

// Every record back at its start value and the tables built, as at the start of a run.
void freshEngine();

// The engine's loader on the bytes of a level file (a start of -1 keeps the file's own start):
// "" when it accepts them, else its reason (levelLoadError). On success the level is live.
std::string engineLoadLevel(const std::vector<uint8_t>& bytes, int32_t startX = -1, int32_t startY = -1,
                            int32_t startAngle = 0);
// The same on a file; "cannot open the file" when it cannot be read.
std::string engineLoadLevelFile(const std::string& file, int32_t startX = -1, int32_t startY = -1,
                                int32_t startAngle = 0);
// Every rule of the loader without making the level live: "" or the reason. On success the
// engine's levelStaging holds the level as it would be loaded.
std::string engineValidateLevel(const std::vector<uint8_t>& bytes);

// The engine's texture pack loader on bytes or a file: true when it applied the pack to the
// bank. The reason of a refusal is in texturePackError.
bool engineLoadPack(const std::vector<uint8_t>& bytes);
bool engineLoadPackFile(const std::string& pack);
// The pack's rules alone: "" or the reason (texturePackError). The bank does not change.
std::string engineValidatePack(const std::vector<uint8_t>& bytes);

}  // namespace torvaengine
