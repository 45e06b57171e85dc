// Level file bytes <-> the records of a level, by the packed layouts world.h asserts.
#include "level_file.h"

#include <cstring>

#include "files.h"

namespace torvalevel {

using torvaio::InputError;

// Converts a level between its records in memory and the flat bytes of a file: header, grid,
// entities, portals, events, texts, in that order without gaps. readLevelData fetches the bytes
// and decodeLevel checks the version, then the exact size, then copies each block. The stored
// counts treat a field the version ignores as zero, so size check and copying agree. encodeLevel
// trusts its caller: header counts must already match the vectors.
uint32_t storedPortalCount(const LevelHeader& h) { return h.version >= 2 ? h.portalCount : 0; }
uint32_t storedEventCount(const LevelHeader& h) { return h.version == 4 ? h.eventCount : 0; }
uint32_t storedTextCount(const LevelHeader& h) { return h.version == 4 ? h.textCount : 0; }

std::vector<uint8_t> encodeLevel(const LevelData& level) {
  std::vector<uint8_t> out(sizeof(LevelHeader) + kGridCells);
  LevelHeader h = level.header;
  std::memset(h.reserved, 0, sizeof h.reserved);
  std::memcpy(out.data(), &h, sizeof(LevelHeader));
  std::memcpy(out.data() + sizeof(LevelHeader), level.grid, kGridCells);
  auto append = [&out](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  for (Entity e : level.entities) {
    // The loop variable is a copy, so clearing the field leaves the caller's level as it was.
    e.distSq = 0;
    append(&e, sizeof e);
  }
  for (Portal p : level.portals) {
    p.reserved = 0;
    append(&p, sizeof p);
  }
  for (const ScriptEvent& e : level.events) append(&e, sizeof e);
  for (const TextRecord& t : level.texts) append(&t, sizeof t);
  return out;
}

LevelData decodeLevel(const std::vector<uint8_t>& bytes, const std::string& file) {
  LevelData level;
  if (bytes.size() < sizeof(LevelHeader)) {
    throw InputError(file + ": " + std::to_string(bytes.size()) +
                     " bytes is shorter than the 38-byte header");
  }
  std::memcpy(&level.header, bytes.data(), sizeof(LevelHeader));
  const LevelHeader& h = level.header;
  if (h.version < 1 || h.version > 4) {
    throw InputError(file + ": header: version " + std::to_string(h.version) +
                     " is not a known layout (1..4)");
  }
  // Needs the version check above, since the version decides which counts apply. A version 3
  // header contributes portals here but neither events nor texts.
  const size_t want = sizeof(LevelHeader) + kGridCells + sizeof(Entity) * h.entityCount +
                      sizeof(Portal) * storedPortalCount(h) + sizeof(ScriptEvent) * storedEventCount(h) +
                      sizeof(TextRecord) * storedTextCount(h);
  // Equality refuses trailing bytes as well as missing ones, and it keeps every copy below inside
  // the buffer.
  if (bytes.size() != want) {
    throw InputError(file + ": file size " + std::to_string(bytes.size()) +
                     " does not match the header's counts, which need " + std::to_string(want));
  }
  const uint8_t* p = bytes.data() + sizeof(LevelHeader);
  std::memcpy(level.grid, p, kGridCells);
  p += kGridCells;
  // Advances the shared cursor p, so the calls must follow file order. The zero test avoids
  // handing memcpy the possibly null data() of an empty vector.
  auto take = [&p](auto& vec, uint32_t n) {
    vec.resize(n);
    if (n != 0) std::memcpy(vec.data(), p, n * sizeof(vec[0]));
    p += n * sizeof(vec[0]);
  };
  take(level.entities, h.entityCount);
  take(level.portals, storedPortalCount(h));
  take(level.events, storedEventCount(h));
  take(level.texts, storedTextCount(h));
  return level;
}

LevelData readLevelData(const std::string& file) {
  auto data = torvaio::readFile(file);
  if (!data) throw InputError(file + ": cannot read the file");
  return decodeLevel(*data, file);
}

}  // namespace torvalevel
