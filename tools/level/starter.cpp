// The starting level: two rooms joined by a door, an enemy, a health kit, a portal that leads
// back to the level's own start, and a two-line intro caption. It keeps every loader rule and
// every warning rule, so it compiles with --strict as it is.
#include "starter.h"

namespace torvalevel {

namespace {

// Rows 4..12 hold the rooms: the west room x 1..10, a wall with a door at x 11, the east room
// x 12..25 with the portal cell at (24, 8); everything else is wall.
std::string starterGrid() {
  std::string g = "grid = [\n";
  for (int y = 0; y < 32; ++y) {
    std::string row(32, '1');
    if (y >= 4 && y <= 12) {
      for (int x = 1; x <= 25; ++x) row[x] = '.';
      row[11] = y == 8 ? 'D' : '3';
      if (y == 8) row[24] = 'P';
    }
    g += "  \"" + row + "\",  # " + std::to_string(y) + "\n";
  }
  return g + "]\n";
}

}  // namespace

std::string starterLevel(const std::string& levelName) {
  return "# A starting level written by torva-level new. Compile it into the game's assets folder and\n"
         "# play it:\n"
         "#   torva-level compile --strict --assets assets " + levelName.substr(0, levelName.size() - 4) +
         ".toml -o assets/" + levelName + "\n"
         "#   torva " + levelName + "\n"
         "# Cells are [x, y] from the top left, 0..31 (64 world units each); headings are 0..511\n"
         "# (0 looks east, 128 south, 256 west, 384 north); 60 ticks are one second.\n"
         "version = 4\n"
         "start = { x = 3, y = 8, angle = 0 }   # the start cell and heading\n"
         "ceiling = 0x383838                    # colours 0xRRGGBB\n"
         "floor = 0x222222\n"
         "autostart = true                      # play the script below when the level loads\n"
         "\n"
         "# 32 rows of 32 cells: . empty, 1-4 7 9 walls, D closed door, d open door, G glass,\n"
         "# P portal cell (a [[portal]] below triggers there).\n" +
         starterGrid() +
         "\n"
         "[[portal]]   # walking onto the portal cell starts the level again\n"
         "cell = [24, 8]\n"
         "level = \"" + levelName + "\"\n"
         "dest = [3, 8]\n"
         "angle = 0\n"
         "fade = true\n"
         "\n"
         "# The enemy and the health kit are drawn from slots 13 and 14 of the texture pack\n"
         "# (assets/textures/texturepack.bin); the generated textures leave those slots empty.\n"
         "[[entity]]   # an enemy behind the door: 40 hit points, chases within 8 cells\n"
         "cell = [18, 6]\n"
         "sprite = \"enemy\"\n"
         "kind = \"enemy\"\n"
         "hitPoints = 40\n"
         "range = 8\n"
         "\n"
         "[[entity]]   # a health kit (sprite 14 alone makes one)\n"
         "cell = [6, 11]\n"
         "sprite = \"health\"\n"
         "\n"
         "[[text]]   # a caption shows up to 3 lines of 38 characters\n"
         "id = \"intro\"\n"
         "text = \"A new level.\\nOpen the door to the east.\"\n"
         "\n"
         "[[event]]\n"
         "tick = 0\n"
         "op = \"ShowCaption\"\n"
         "text = \"intro\"\n"
         "ticks = 180\n"
         "\n"
         "[[event]]   # every script ends with End; Tab skips a cutscene\n"
         "tick = 180\n"
         "op = \"End\"\n";
}

}  // namespace torvalevel
