// The HUD, minimap and status bar: texts, health bar, minimap cells and marker, weapon, keys,
// damage border, death box, and nothing of it while a cutscene plays.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cutscene/cutscene.h"
#include "game/game.h"
#include "render/render.h"
#include "test_support.h"
#include "world/world.h"
#include "hud/hud.h"

namespace {

constexpr Color kBack = 0x123456;

class HudTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    clearFrame();
  }
  static void clearFrame() {
    for (Color& p : framebuffer) p = kBack;
  }
  static Color at(int x, int y) { return framebuffer[y * kFrameWidth + x]; }
  static std::vector<Color> frame() { return std::vector<Color>(framebuffer, framebuffer + kFramePixels); }
  // True when every ink pixel of `text` drawn at (x, y) shows `colour` (shadows are not asked).
  static bool textShown(int x, int y, const char* text, Color colour) {
    for (int i = 0; text[i] != '\0'; ++i)
      for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
          if ((font[static_cast<uint8_t>(text[i])][row] & (0x80 >> col)) == 0) continue;
          const int px = x + 8 * i + col, py = y + row;
          if (px < 0 || px >= kFrameWidth || py < 0 || py >= kFrameHeight) continue;
          if (at(px, py) != colour) return false;
        }
    return true;
  }
  // The pixels of a rectangle, to compare one frame's region with another's.
  static std::vector<Color> region(int x, int y, int w, int h) {
    std::vector<Color> out;
    for (int r = y; r < y + h; ++r)
      for (int c = x; c < x + w; ++c) out.push_back(at(c, r));
    return out;
  }
  static void drawAll() {
    drawHud(frameClock.displayedFps);
    if (cutscene.active == 0) drawStatusBar();
  }
};

TEST_F(HudTest, TitleFrameRateAndHelpBar) {
  EXPECT_EQ(std::strlen(kHudTitle), 26u);
  frameClock.displayedFps = 59;
  drawHud(frameClock.displayedFps);
  EXPECT_TRUE(textShown(10, 10, kHudTitle, 0xFFFF00));
  EXPECT_TRUE(textShown(10, 24, "FPS: ", 0x00FFFF));
  EXPECT_TRUE(textShown(42, 24, "59", 0x00FFFF));
  EXPECT_TRUE(textShown(10, 218, "WASD: Move / Strafe | Shift: Run", 0xFFFFFF));
  EXPECT_TRUE(textShown(10, 228, "E:Use C:Scene M:Map F12:Shot Esc:Exit", 0x00FF00));
  // The bar fills rows 215..239 edge to edge; row 214 keeps the view.
  for (int x : {0, 5, 319}) {
    EXPECT_EQ(at(x, 215), 0x101010u) << x;
    EXPECT_EQ(at(x, 239), 0x101010u) << x;
    EXPECT_EQ(at(x, 214), kBack) << x;
  }
  EXPECT_FALSE(textShown(44, 164, "Cannot load destination level", 0xFF0000));
  EXPECT_EQ(region(44, 164, 232, 9), std::vector<Color>(232 * 9, kBack));
  EXPECT_EQ(region(100, 150, 150, 9), std::vector<Color>(150 * 9, kBack));   // no prompt
}

TEST_F(HudTest, LoadErrorMessage) {
  loadErrorTimer = 1;
  drawHud(frameClock.displayedFps);
  EXPECT_TRUE(textShown(44, 164, "Cannot load destination level", 0xFF0000));
}

// The use prompt names what lies 60 units ahead: a door (closed or open) or a portal.
TEST_F(HudTest, UsePrompt) {
  struct Case { int cell; LookTarget target; };
  const Case cases[] = {{0, LookNone}, {5, LookDoor}, {6, LookDoor}, {10, LookPortal}, {2, LookNone}};
  for (const Case& c : cases) {
    clearFrame();
    setCell(3, 2, c.cell);   // the player at (160, 160) heading +x probes cell (3, 2)
    ASSERT_EQ(lookTarget(), c.target) << c.cell;
    drawHud(frameClock.displayedFps);
    EXPECT_EQ(textShown(128, 150, "[E] - Door", 0xFFFF00), c.target == LookDoor) << c.cell;
    EXPECT_EQ(textShown(110, 150, "[E] - Enter Portal", 0x00FFFF), c.target == LookPortal) << c.cell;
    if (c.target == LookNone) {
      EXPECT_EQ(region(100, 150, 160, 9), std::vector<Color>(160 * 9, kBack)) << c.cell;
    }
  }
}

TEST_F(HudTest, MinimapCells) {
  struct Cell { int x, y, value; Color colour; };
  const Cell cells[] = {{0, 0, 1, 0x808080},       {31, 31, 15, 0x808080},     {5, 3, DoorClosed, 0xE0A000},
                        {6, 3, DoorOpen, 0x00FF00}, {7, 3, Glass, 0x808080},   {8, 3, PortalCell, 0x808080},
                        {9, 3, 0, 0x101010},       {31, 0, 3, 0x808080}};
  for (const Cell& c : cells) setCell(c.x, c.y, c.value);
  playerPose.posX = 1000;   // marker out of the way
  playerPose.posY = 1000;
  drawHud(frameClock.displayedFps);
  for (const Cell& c : cells) {
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
        EXPECT_EQ(at(251 + 2 * c.x + dx, 11 + 2 * c.y + dy), c.colour) << c.x << "," << c.y;
  }
  // The box: outline at its corners, the grid inside x 251..314, y 11..74.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{250, 10}, {315, 10}, {250, 75}, {315, 75}, {280, 75}}) {
    EXPECT_EQ(at(x, y), 0xFFD000u) << x << "," << y;
  }
  EXPECT_EQ(at(249, 40), kBack);
  EXPECT_EQ(at(316, 40), kBack);
  EXPECT_EQ(at(280, 76), kBack);
}

TEST_F(HudTest, MinimapMarkerAndHeading) {
  struct Case { int32_t x, y, angle; int markerX, markerY, dotX, dotY; };
  const Case cases[] = {
      {160, 160, 0, 256, 16, 262, 16},   {160, 160, 128, 256, 16, 256, 22},
      {160, 160, 256, 256, 16, 250, 16}, {160, 160, 384, 256, 16, 256, 10},
      {160, 160, 640, 256, 16, 256, 22}, {160, 160, -384, 256, 16, 256, 22},
      {64, 2000, 64, 253, 73, 257, 77},  {0, 0, 0, 251, 11, 257, 11},
  };
  for (const Case& c : cases) {
    clearFrame();
    playerPose = PlayerPose{c.x, c.y, c.angle};
    drawHud(frameClock.displayedFps);
    SCOPED_TRACE("pose " + std::to_string(c.x) + "," + std::to_string(c.y) + " angle " + std::to_string(c.angle));
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(at(c.markerX + dx, c.markerY + dy), 0xFFFF00u);
    EXPECT_EQ(at(c.dotX, c.dotY), 0xFF0000u);
  }
  // Positions far outside the grid draw clipped, wherever that is.
  for (int32_t v : {-100000, -1, 10240, 2000000000}) {
    playerPose = PlayerPose{v, -v, 77};
    drawHud(frameClock.displayedFps);
  }
}

TEST_F(HudTest, HiddenMinimapLeavesTheView) {
  inputState.minimapVisible = 0;
  playerStats.keys = 0;
  drawAll();
  // Only the SCORE text row (42..49) is drawn inside the box area.
  const std::vector<Color> above = region(250, 10, 66, 32);
  const std::vector<Color> below = region(250, 51, 66, 25);
  EXPECT_EQ(above, std::vector<Color>(above.size(), kBack));
  EXPECT_EQ(below, std::vector<Color>(below.size(), kBack));
  EXPECT_TRUE(textShown(222, 42, "SCORE:", 0x00FFFF));
}

TEST_F(HudTest, HealthBar) {
  struct Case { int32_t health, maxHealth, width; Color colour; };
  const Case cases[] = {
      {100, 100, 58, 0x00CC33}, {31, 100, 17, 0x00CC33}, {30, 100, 17, 0xFF2222}, {2, 100, 1, 0xFF2222},
      {1, 100, 0, 0},           {0, 100, 0, 0},           {50, 0, 29, 0x00CC33},   {250, 100, 58, 0x00CC33},
      {-20, 100, 0, 0},         {40, 40, 58, 0x00CC33},   {2147483647, 100, 58, 0x00CC33},
  };
  for (const Case& c : cases) {
    clearFrame();
    playerStats.health = c.health;
    playerStats.maxHealth = c.maxHealth;
    drawStatusBar();
    SCOPED_TRACE("health " + std::to_string(c.health) + " of " + std::to_string(c.maxHealth));
    for (int x = 68; x < 128; ++x) {   // outline: white top and bottom rows
      EXPECT_EQ(at(x, 42), 0xFFFFFFu);
      EXPECT_EQ(at(x, 49), 0xFFFFFFu);
    }
    for (int y = 43; y < 49; ++y) {
      EXPECT_EQ(at(68, y), 0xFFFFFFu);
      EXPECT_EQ(at(127, y), 0xFFFFFFu);
      for (int x = 69; x < 127; ++x) {
        EXPECT_EQ(at(x, y), x - 69 < c.width ? c.colour : 0x441010u) << x << "," << y;
      }
    }
  }
}

TEST_F(HudTest, StatisticsAndKeys) {
  playerStats.health = 77;
  playerStats.ammo = 12;
  playerStats.score = 4500;
  drawHud(frameClock.displayedFps);
  const std::vector<Color> keyArea = region(222, 10, 48, 9);   // minimap under the KEY label
  drawStatusBar();
  EXPECT_TRUE(textShown(8, 42, "HP:", 0x00FF00));
  EXPECT_TRUE(textShown(34, 42, "77", 0xFFFFFF));
  EXPECT_TRUE(textShown(140, 42, "AMMO:", 0xFFFF00));
  EXPECT_TRUE(textShown(182, 42, "12", 0xFFFF00));
  EXPECT_TRUE(textShown(222, 42, "SCORE:", 0x00FFFF));
  EXPECT_TRUE(textShown(272, 42, "4500", 0x00FFFF));
  EXPECT_EQ(region(222, 10, 48, 9), keyArea) << "keys 0: no KEY label";

  playerStats.keys = 2;
  drawAll();
  EXPECT_TRUE(textShown(222, 10, "KEY:", 0xFF00FF));   // over the minimap
  EXPECT_TRUE(textShown(258, 10, "2", 0xFF00FF));
}

TEST_F(HudTest, CrosshairAndWeapon) {
  drawStatusBar();
  EXPECT_EQ(at(160, 120), 0x00FF00u);
  for (auto [x, y] : std::vector<std::pair<int, int>>{{156, 120}, {164, 120}, {160, 116}, {160, 124}}) {
    EXPECT_EQ(at(x, y), 0xFFFFFFu) << x << "," << y;
  }
  EXPECT_EQ(at(155, 120), kBack);
  EXPECT_EQ(at(160, 125), kBack);
  // Resting weapon: barrel from row 192, grip to the bottom row, no flash.
  EXPECT_EQ(at(160, 191), kBack);
  EXPECT_EQ(at(160, 192), 0x777777u);
  EXPECT_EQ(at(155, 192), 0x3A3A3Au);
  EXPECT_EQ(at(157, 192), 0x555555u);
  EXPECT_EQ(at(150, 216), 0x252525u);
  EXPECT_EQ(at(160, 218), 0x453020u);
  EXPECT_EQ(at(160, 239), 0x453020u);
  EXPECT_EQ(at(160, 166), kBack);

  // Firing: three flash rectangles above, the weapon 3 rows lower and cut at row 239.
  clearFrame();
  playerStats.muzzleFlash = 2;
  drawStatusBar();
  EXPECT_EQ(at(160, 166), 0xFFFF00u);
  EXPECT_EQ(at(153, 172), 0xFFAA00u);
  EXPECT_EQ(at(160, 170), 0xFFFFFFu);
  EXPECT_EQ(at(160, 194), kBack);
  EXPECT_EQ(at(160, 195), 0x777777u);
  EXPECT_EQ(at(150, 218), kBack);
  EXPECT_EQ(at(150, 219), 0x252525u);
  EXPECT_EQ(at(160, 239), 0x453020u);
}

TEST_F(HudTest, DamageBorder) {
  drawStatusBar();
  EXPECT_NE(at(0, 0), 0xFF0000u);
  playerStats.damageFlash = 1;
  drawStatusBar();
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {319, 239}, {2, 120}, {317, 120}, {160, 2}, {160, 237}}) {
    EXPECT_EQ(at(x, y), 0xFF0000u) << x << "," << y;
  }
  EXPECT_EQ(at(3, 100), kBack);
  EXPECT_EQ(at(316, 100), kBack);
  EXPECT_EQ(at(100, 3), kBack);
}

TEST_F(HudTest, DeathBox) {
  drawStatusBar();
  EXPECT_EQ(at(21, 96), kBack);
  playerStats.dead = 1;
  playerStats.health = 0;
  drawAll();
  EXPECT_EQ(at(20, 95), 0xFFFFFFu);
  EXPECT_EQ(at(299, 144), 0xFFFFFFu);
  EXPECT_EQ(at(21, 96), 0x880000u);
  EXPECT_EQ(at(298, 143), 0x880000u);
  EXPECT_EQ(at(19, 95), kBack);
  EXPECT_TRUE(textShown(32, 114, "YOU DIED! PRESS [R] TO RESTART", 0xFFFF00));
  // The statistics and the weapon stay; the box, drawn last, covers the crosshair.
  EXPECT_TRUE(textShown(34, 42, "0", 0xFFFFFF));
  EXPECT_EQ(at(160, 192), 0x777777u);
  EXPECT_EQ(at(160, 120), 0x880000u);
}

// During a cutscene drawHud draws the cutscene overlay and nothing else, and the status bar is
// not drawn: the death box, prompts and messages included.
TEST_F(HudTest, NothingDuringACutscene) {
  playerStats.dead = 1;
  playerStats.keys = 3;
  playerStats.damageFlash = 5;
  playerStats.muzzleFlash = 2;
  loadErrorTimer = 100;
  setCell(3, 2, DoorClosed);
  cutscene.active = 1;
  drawCutsceneOverlay();
  const std::vector<Color> overlayOnly = frame();
  clearFrame();
  drawAll();
  EXPECT_EQ(frame(), overlayOnly);
}

}  // namespace
