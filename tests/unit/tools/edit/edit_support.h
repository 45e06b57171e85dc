// What the editor's area and history tests share: a level's bytes and a portal to add.
#pragma once
#include <cstring>
#include <vector>

#include "level_file.h"
#include "model.h"

namespace edittest {

inline std::vector<uint8_t> bytesOf(const torvaedit::Document& d) {
  return encodeLevel(d.level());
}

// A portal on cell (x, y) to `name`, arriving at (2, 2).
inline Portal makePortal(uint8_t x, uint8_t y, const char* name) {
  Portal p{};
  p.cellX = x;
  p.cellY = y;
  std::strncpy(p.levelName, name, sizeof p.levelName - 1);
  p.destX = p.destY = 2;
  return p;
}

}  // namespace edittest
