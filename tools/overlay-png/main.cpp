// overlay_png: writes the font sheet (all 256 glyphs on a 16 x 16 grid) or a game frame with the
// HUD over the level as a PNG, so that the overlay can be looked at.
//
//   overlay_png font OUT.png            the sheet, glyphs 4x, rows 0x00.., columns ..0..F
//   overlay_png hud OUT.png [LEVEL] [--dead] [--flash] [--keys N] [--scale N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "cli.h"
#include "cutscene/cutscene.h"
#include "engine.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "png.h"
#include "render/render.h"
#include "world/world.h"
#include "hud/hud.h"

namespace {

// Paints a picture in memory and saves it as a PNG: either a sheet of the engine's font or one
// game frame. main parses the subcommand and hands over to fontSheet or hudFrame. fontSheet reads
// the font table and draws through glyph and label, while hudFrame lets the engine render into its
// framebuffer and copies that out enlarged. Both paint on an Image, which stores three bytes a
// pixel, row by row from the top, and both return 1 when the PNG cannot be written.
struct Image {
  int width, height;
  std::vector<uint8_t> rgb;
  Image(int w, int h, uint32_t fill) : width(w), height(h), rgb(size_t(w) * h * 3) {
    for (int i = 0; i < w * h; ++i) set(i % w, i / w, fill);
  }
  void set(int x, int y, uint32_t c) {
    // Pixels outside the picture are dropped, so block and glyph may run over an edge without
    // writing outside rgb.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    p[0] = uint8_t(c >> 16);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c);
  }
  void block(int x, int y, int s, uint32_t c) {
    for (int dy = 0; dy < s; ++dy)
      for (int dx = 0; dx < s; ++dx) set(x + dx, y + dy, c);
  }
  // writePng answers with an error text, empty on success. Only success or failure is passed on,
  // so the callers print their own message.
  bool save(const std::string& path) const { return torvaio::writePng(path, rgb.data(), width, height, 3).empty(); }
};

// One glyph from the engine's font table at scale s, cells 8 x 8 with the unused columns shaded.
void glyph(Image& img, int x, int y, int code, int s, uint32_t ink, bool shadeCell) {
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      // The leftmost column is bit 0x80 and column 7 is bit 0x01. The mask keeps the index within
      // the 256 glyphs.
      const bool on = (font[code & 0xFF][row] & (0x80 >> col)) != 0;
      uint32_t c = on ? ink : (shadeCell ? (col >= 6 || row == 7 ? 0x202838 : 0x101010) : 0);
      // Unset pixels of an unshaded glyph are not painted at all, so labels keep the sheet's
      // background.
      if (on || shadeCell) img.block(x + col * s, y + row * s, s, c);
    }
}

void label(Image& img, int x, int y, const char* text, int s) {
  for (int i = 0; text[i]; ++i) glyph(img, x + i * 8 * s, y, uint8_t(text[i]), s, 0xC0C0C0, false);
}

int fontSheet(const std::string& out) {
  // A cell is 8 * 4 + 4 = 36 pixels, so the sheet is 48 + 16 * 36 = 624 pixels square; the margin
  // holds the labels.
  const int s = 4, cell = 8 * s + 4, margin = 48;
  Image img(margin + 16 * cell, margin + 16 * cell, 0x303030);
  char text[8];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(text, sizeof text, "%X", i);
    label(img, margin + i * cell + 10, 12, text, 2);
    std::snprintf(text, sizeof text, "%X0", i);
    label(img, 6, margin + i * cell + 10, text, 2);
  }
  for (int code = 0; code < 256; ++code) {
    // Low digit gives the column, high digit the row: code 0x41 (65) lands at x = 48 + 36 + 2 =
    // 86, y = 48 + 144 + 2 = 194. The 2 centres a 32 pixel glyph in its cell.
    glyph(img, margin + (code % 16) * cell + 2, margin + (code / 16) * cell + 2, code, s, 0xFFFFFF,
          true);
  }
  if (!img.save(out)) {
    std::fprintf(stderr, "overlay_png: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

int hudFrame(const std::string& out, const std::string& level, bool dead, bool flash, int keys,
             int scale) {
  torvaengine::EngineSession engine;
  engine.generatedTextures();
  if (!level.empty()) headlessState.commandLine = "torva \"" + level + "\"";
  parseCommandLine();
  startLevel();
  // Set after startLevel, so that nothing the level start writes to these fields can replace the
  // options.
  playerStats.dead = dead ? 1 : 0;
  playerStats.muzzleFlash = flash ? 2 : 0;
  playerStats.damageFlash = flash ? 2 : 0;
  playerStats.keys = keys;
  // The walls come first because the HUD is drawn over them in the same framebuffer.
  castWalls();
  drawHud(frameClock.displayedFps);
  if (cutscene.active == 0) drawStatusBar();
  Image img(kFrameWidth * scale, kFrameHeight * scale, 0);
  // Each framebuffer pixel becomes a scale x scale block; set uses only its low 24 bits.
  for (int y = 0; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) img.block(x * scale, y * scale, scale, framebuffer[y * kFrameWidth + x]);
  if (!img.save(out)) {
    std::fprintf(stderr, "overlay_png: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"overlay_png: the font sheet or a HUD frame as a PNG picture"};
  torvacli::setUp(app, "overlay_png", "1.0");
  app.require_subcommand(1);
  std::string out, level;
  bool dead = false, flash = false;
  int keys = 0, scale = 2;
  auto* font = app.add_subcommand("font", "the sheet, glyphs 4x, rows 0x00.., columns ..0..F");
  font->add_option("OUT", out, "PNG to write")->required();
  auto* hud = app.add_subcommand("hud", "a game frame with the HUD over the level");
  hud->add_option("OUT", out, "PNG to write")->required();
  hud->add_option("LEVEL", level, "level argument of the game (default: the built-in level)");
  hud->add_flag("--dead", dead, "the player is dead");
  hud->add_flag("--flash", flash, "muzzle and damage flashes on");
  hud->add_option("--keys", keys, "keys held, 0..999")->check(CLI::Range(0, 999));
  hud->add_option("--scale", scale, "enlarge each pixel N times, 1..8 (0 = 1)")->check(CLI::Range(0, 8));
  // A negative result means carry on; zero or more is the exit code to leave with.
  if (const int code = torvacli::parse(app, argc, argv); code >= 0) return code;
  if (*font) return fontSheet(out);
  // Scale 0 counts as 1, since it would otherwise give a picture without pixels.
  return hudFrame(out, level, dead, flash, keys, scale == 0 ? 1 : scale);
}
