// Whole frames checked by eye once and kept as checksums, the same on every build. With
// TORVA_WRITE_PNG=DIR set, the test binary also writes each scene to DIR/<name>.png.
#include <cstdio>
#include <cstdlib>

#include "png.h"
#include "render/render_model.h"
#include "render/render_support.h"

namespace {

void writePngIfAsked(const char* name) {
  const char* dir = std::getenv("TORVA_WRITE_PNG");
  if (dir == nullptr || dir[0] == '\0') return;
  const std::string path = std::string(dir) + "/" + name + ".png";
  EXPECT_EQ(torvaio::writeFramePng(path, framebuffer), "");
}

// The checksum, and the same frame from the plain model of the drawing.
void expectFrame(const char* name, uint32_t checksum) {
  writePngIfAsked(name);
  EXPECT_EQ(frameChecksum(), checksum) << name << ": 0x" << std::hex << frameChecksum();
  model::castWalls();
  int32_t differing = 0;
  for (int32_t i = 0; i < kFramePixels; ++i) differing += framebuffer[i] != model::frame[i] ? 1 : 0;
  EXPECT_EQ(differing, 0) << name << ": pixels unlike the model";
}

TEST_F(RenderTest, GoldenBuiltinStart) {
  setBuiltinGrid();
  setPose(160, 160, 0);
  castWalls();
  expectFrame("builtin_start", 0xaf58c9d2);
}

TEST_F(RenderTest, GoldenBuiltinDoor) {
  setBuiltinGrid();
  setPose(672, 352, 128);   // facing the closed door at (10, 8) from three cells away
  castWalls();
  expectFrame("builtin_door", 0x887915ad);
}

TEST_F(RenderTest, GoldenBuiltinLongView) {
  setBuiltinGrid();
  setPose(1500, 1700, 300);   // across the gap in the dividing wall, far faces flat
  castWalls();
  expectFrame("builtin_long_view", 0xd93357f3);
}

// A room with a glass wall across it: a barrel and a figure behind the panes, a lamp in front.
TEST_F(RenderTest, GoldenGlassRoom) {
  setGridFromRows({
      "11111111111",
      "1.........1",
      "1.........1",
      "1GGGGGGGGG1",
      "1.........1",
      "1.........1",
      "1.........1",
      "11111111111",
  });
  setPose(352, 416, 384);   // facing the glass from two cells in front of it
  addEntity(300, 100, 11);
  addEntity(420, 140, 12);
  addEntity(330, 300, 10);
  castWalls();
  expectFrame("glass_room", 0x8f448bd3);
}

// Panes seen at angles and edge on, with sprites on both sides of them.
TEST_F(RenderTest, GoldenGlassMaze) {
  setGridFromRows({
      "1111111111111",
      "1...........1",
      "1...G.......1",
      "1...GGGG....1",
      "1...........7",
      "1....GG.....1",
      "1...........1",
      "1119P1D1a1c11",
  });
  setPose(96, 288, 480);
  addEntity(400, 130, 11);
  addEntity(560, 250, 12);
  addEntity(250, 260, 10, 0x8000);
  addEntity(330, 400, 12, 0x18000);
  castWalls();
  expectFrame("glass_maze", 0x795cb1e6);
}

// A figure at scale 16 right in front of the camera, clipped on every side.
TEST_F(RenderTest, GoldenScale16AgainstTheCamera) {
  setBuiltinGrid();
  setPose(400, 300, 0);
  addEntity(440, 140, 12, 0x100000);   // tz 40: its plinth's right edge in mid-frame
  addEntity(600, 200, 11);
  castWalls();
  expectFrame("scale16", 0x3ee063c2);
}

}  // namespace
