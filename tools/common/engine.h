// The engine's own code as the tools run it: a fresh engine, the level loader's verdict on a
// file, and the texture pack loader on a pack at any path. Tools link torva_core and the
// headless backend through this library.
//
// Lifetimes: every call here works on the engine's one global set of records. freshEngine puts
// them all back to their start values; a level or pack that loads stays live in them until the
// next freshEngine or load.
#pragma once
#include <cstdint>
#include <string>

namespace enginetools {

// Every record back at its start value and the tables built, as at the start of a run.
void freshEngine();

// The engine's loadLevel on the file (a start of -1 keeps the file's own start); "" when it
// accepts it, else its reason (levelLoadError). On success the level is live in the engine's
// records.
std::string engineLoadLevel(const std::string& file, int32_t startX = -1, int32_t startY = -1,
                            int32_t startAngle = 0);

// The engine's loadTexturePack on a pack at any path. True when the engine applied it to the
// bank.
bool engineLoadPack(const std::string& pack);

}  // namespace enginetools
