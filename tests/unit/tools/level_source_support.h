// Level sources for the source reader's and the warnings' tests: a walled 32 x 32 grid and a
// version 4 header that starts in it.
#pragma once
#include <string>

namespace levelsrctest {

// Walls all round, open floor inside.
inline std::string grid() {
  std::string g = "grid = [\n";
  for (int y = 0; y < 32; ++y) {
    g += "  \"" + (y == 0 || y == 31 ? std::string(32, '1') : "1" + std::string(30, '.') + "1") + "\",\n";
  }
  return g + "]\n";
}

inline const std::string kHeader = "version = 4\nstart = { x = 2, y = 2, angle = 0 }\n";

}  // namespace levelsrctest
