// The wall ray caster: the traversal and slice values of single columns, shading, textures by
// cell value, and the per-column depth and glass records.
#include "render/raycast.h"
#include "render/render_support.h"

namespace {

// Runs one column's traversal straight from the current pose and grid, with no frame drawn, so a
// test can set the slice values beside the pixels and records that castWalls leaves for the same
// column.
ColumnTrace trace(int32_t column) {
  ColumnTrace t;
  traceColumn(column, &t);
  return t;
}

// The texture row a slice samples at framebuffer row y.
int32_t sliceRowAt(const SliceHit& s, int32_t y) {
  // The texture row is 16.16 fixed point: the start value belongs to the clipped top row, and each
  // framebuffer row below adds one step. For height 478 at row 120 this is 2088331 + 120 * 17549 =
  // 4194211, and shifting right by 16 gives texture row 63. The mask wraps the result into 0..127.
  const uint32_t step = sliceTexStep(s.lineHeight);
  return static_cast<int32_t>(((sliceTexStart(s.top, s.lineHeight, step) + (y - s.top) * step) >> 16) & 127);
}

// One column worked by hand. The camera stands at the centre of cell (2, 2), and the west face of
// cell (3, 2) lies at x = 192, 32 units ahead. Ray lengths count 256 to the unit, so 32 units are
// 8192.
TEST_F(RenderTest, WorkedColumn) {
  setPose(160, 160, 0);
  setCell(3, 2, 1);
  const ColumnTrace t = trace(160);
  EXPECT_EQ(t.dirX, 65536);
  EXPECT_EQ(t.dirY, 0);
  // Crossing a whole cell costs 64 * 256 = 16384 along the axis; the half cell left before the
  // first x line costs 8192.
  EXPECT_EQ(t.deltaX, 16384);
  EXPECT_EQ(t.deltaY, 0x3FFFFFFF);
  EXPECT_EQ(t.sideDistX, 8192);
  EXPECT_EQ(t.mapX, 3);
  EXPECT_EQ(t.mapY, 2);
  EXPECT_EQ(t.wall.side, 0);
  EXPECT_EQ(t.wall.rayLength, 8192);
  EXPECT_EQ(t.wall.perpDist, 8192);
  EXPECT_EQ(t.wall.depth, 32);
  // 3915776 / 8192 = 478. Half of that, 239, puts the ends at rows -119 and 359, which are clamped
  // to 0 and 239.
  EXPECT_EQ(t.wall.lineHeight, 478);
  EXPECT_EQ(t.wall.top, 0);
  EXPECT_EQ(t.wall.bottom, 239);
  // Two texels cover one unit, so y = 160 gives 320 & 127 = 64, and the mirroring turns it into
  // 127 - 64 = 63.
  EXPECT_EQ(t.wall.texColumn, 63);
  EXPECT_EQ(sliceTexStep(478), 17549u);
  // The 119 rows cut off above the screen still advance the texture: 119 * 17549 = 2088331, so row
  // 0 of the frame shows texture row 31, not row 0.
  EXPECT_EQ(sliceTexStart(0, 478, 17549), 2088331u);
  EXPECT_FALSE(t.hasGlass);

  castWalls();
  EXPECT_EQ(wallDepth[160], 32);
  EXPECT_EQ(glassDepth[160], 0);
  EXPECT_EQ(pixelAt(160, 0), texel(1, 31, 63));
  uint32_t v = 2088331;
  for (int32_t y = 0; y < 240; ++y, v += 17549) {
    ASSERT_EQ(pixelAt(160, y), texel(1, (v >> 16) & 127, 63)) << "row " << y;
  }
}

// A zero direction component has no finite distance to its next grid line. The value 0x3FFFFFFF
// stands in for it and is far larger than any crossing of a 32-cell grid (32 * 16384 = 524288), so
// the ray never steps on that axis. Both rays cross the empty grid and stop at index 32, just
// outside it.
TEST_F(RenderTest, AxisAlignedRaysNeverStepAcross) {
  setPose(160, 160, 0);   // column 160 looks along +x: dirY is 0
  ColumnTrace t = trace(160);
  EXPECT_EQ(t.dirY, 0);
  EXPECT_EQ(t.sideDistY, 0x3FFFFFFF);
  EXPECT_EQ(t.mapY, 2);
  EXPECT_EQ(t.mapX, 32);
  EXPECT_EQ(t.wall.side, 0);

  setPose(160, 160, 128);   // along +y: dirX is 0
  t = trace(160);
  EXPECT_EQ(t.dirX, 0);
  EXPECT_EQ(t.deltaX, 0x3FFFFFFF);
  EXPECT_EQ(t.sideDistX, 0x3FFFFFFF);
  EXPECT_EQ(t.mapX, 2);
  EXPECT_EQ(t.mapY, 32);
  EXPECT_EQ(t.wall.side, 1);
  EXPECT_EQ(t.cell, 1);
}

TEST_F(RenderTest, TiesStepInY) {
  setPose(160, 160, 64);   // exactly diagonal from a cell centre: both first crossings equal
  // The two neighbours hold different values, so the cell that was hit shows which axis won the
  // tie.
  setCell(2, 3, 4);
  setCell(3, 2, 7);
  const ColumnTrace t = trace(160);
  EXPECT_EQ(t.sideDistX, t.sideDistY);
  EXPECT_EQ(t.mapX, 2);
  EXPECT_EQ(t.mapY, 3);
  EXPECT_EQ(t.cell, 4);
  EXPECT_EQ(t.wall.side, 1);
  fillSlot(4, 0xF0A050);
  castWalls();
  EXPECT_EQ(pixelAt(160, 120), 0x785028u);   // side 1 at half brightness
}

// x = 192 already belongs to cell 3, so the distance to its west line is zero and the first step
// lands in cell 2 with ray length 0. The clamp to 1 keeps the height division from dividing by
// zero and gives the tallest slice, 3915776 rows.
TEST_F(RenderTest, WallAtTheEyeClampsToOne) {
  setPose(192, 160, 256);   // on the cell's west line, looking west into the wall beside it
  setCell(2, 2, 3);
  const ColumnTrace t = trace(160);
  EXPECT_EQ(t.mapX, 2);
  EXPECT_EQ(t.wall.rayLength, 0);
  EXPECT_EQ(t.wall.perpDist, 1);
  EXPECT_EQ(t.wall.depth, 1);
  EXPECT_EQ(t.wall.lineHeight, 3915776);
  EXPECT_EQ(t.wall.top, 0);
  EXPECT_EQ(t.wall.bottom, 239);
  const uint32_t step = sliceTexStep(3915776);
  EXPECT_EQ(step, 2u);
  // Nearly the whole slice is cut off above the screen. The start, 3915536, is in texture row 59,
  // and 240 rows at step 2 add less than one texel, so the whole column shows that row.
  EXPECT_EQ(sliceTexStart(0, 3915776, step), (3915776u / 2 - 120) * 2);
  castWalls();
  EXPECT_EQ(wallDepth[160], 1);
  const uint32_t v = (3915776u / 2 - 120) * 2;
  EXPECT_EQ(pixelAt(160, 0), texel(3, (v >> 16) & 127, t.wall.texColumn));
}

struct ShadeCase {
  int32_t depth;
  Color side0;
  Color side1;
};

// The depths sit on both sides of the limits at 350 and 700. Side and distance halvings add up:
// 0xF0A050 becomes 0x785028 after one and 0x3C2814 after two. From 700 on, the flat 0x111111
// replaces the texel whichever side was hit.
TEST_F(RenderTest, DistanceAndSideShading) {
  fillSlot(9, 0xF0A050);
  const ShadeCase cases[] = {
      {32, 0xF0A050, 0x785028}, {349, 0xF0A050, 0x785028}, {350, 0x785028, 0x3C2814},
      {699, 0x785028, 0x3C2814}, {700, 0x111111, 0x111111}, {1500, 0x111111, 0x111111},
  };
  for (const ShadeCase& c : cases) {
    std::memset(mapGrid.cells, 0, sizeof mapGrid.cells);
    // A wall face at x = 1984 (cell 31) straight ahead along +x, then one at y = 1984 along +y.
    setCell(31, 2, 9);
    // 1984 is 31 * 64, the near line of cell 31, so standing c.depth units before it on an
    // axis-aligned ray makes the recorded depth exactly c.depth.
    setPose(1984 - c.depth, 160, 0);
    castWalls();
    EXPECT_EQ(wallDepth[160], c.depth);
    EXPECT_EQ(pixelAt(160, 120), c.side0) << "depth " << c.depth;
    setCell(2, 31, 9);
    setPose(160, 1984 - c.depth, 128);
    castWalls();
    EXPECT_EQ(wallDepth[160], c.depth);
    EXPECT_EQ(pixelAt(160, 120), c.side1) << "depth " << c.depth;
  }
}

TEST_F(RenderTest, HalveAndShadeFunctions) {
  EXPECT_EQ(halveColor(0xFFFFFF), 0x7F7F7Fu);
  // The lowest bit of each channel is cleared before the shift; otherwise it would slide into the
  // top of the channel below.
  EXPECT_EQ(halveColor(0x010101), 0u);
  EXPECT_EQ(halveColor(0xFF00FF00), 0x7F00u);   // the top byte is dropped
  EXPECT_EQ(distanceShade(0x123456, 349), 0x123456u);
  EXPECT_EQ(distanceShade(0x123456, 350), 0x091A2Bu);
  EXPECT_EQ(distanceShade(0x123456, 699), 0x091A2Bu);
  EXPECT_EQ(distanceShade(0x123456, 700), 0x111111u);
}

struct CellCase {
  int32_t value;
  int32_t slot;   // -1: the portal texture
};

TEST_F(RenderTest, TextureByCellValue) {
  // Each slot gets one flat colour of its own, so a single pixel tells which slot was drawn,
  // whatever the texture row and column.
  for (int32_t slot = 1; slot < 16; ++slot) fillSlot(slot, 0x000100u * static_cast<Color>(slot) + 0x40);
  fillSlot(13, transparentColor);   // walls draw the transparent colour like any other
  const CellCase cases[] = {{1, 1}, {5, 5}, {7, 7}, {10, -1}, {11, 11}, {13, 13}, {15, 15}, {2, 2}};
  for (const CellCase& c : cases) {
    setPose(160, 160, 0);
    setCell(3, 2, DoorOpen);   // passed through
    setCell(4, 2, Empty);
    setCell(5, 2, c.value);
    const ColumnTrace t = trace(160);
    EXPECT_EQ(t.mapX, 5) << c.value;
    castWalls();
    // The face at x = 320 is 160 units away and on side 0, so no shading applies and texels
    // compare directly. The portal texture is not filled flat here, so its exact row and column
    // are needed.
    const Color expected = c.slot < 0 ? portalTexture[sliceRowAt(t.wall, 120) * 128 + t.wall.texColumn]
                                      : texel(c.slot, 0, 0);
    EXPECT_EQ(pixelAt(160, 120), expected) << "cell " << c.value;
  }
}

// Cells outside the 32 by 32 grid read as value 1, which ends every ray even when the grid is
// empty.
TEST_F(RenderTest, RaysLeavingTheGridMeetSlotOne) {
  setPose(1024, 1000, 77);
  fillSlot(1, 0x0000F0);
  castWalls();
  for (int32_t col = 0; col < kFrameWidth; ++col) {
    const ColumnTrace t = trace(col);
    EXPECT_EQ(t.cell, 1);
    EXPECT_TRUE(t.mapX < 0 || t.mapX > 31 || t.mapY < 0 || t.mapY > 31) << col;
  }
  // Near enough to be shaded no more than by side: every wall pixel is the slot's colour or its half.
  setPose(100, 100, 300);
  castWalls();
  for (int32_t col = 0; col < kFrameWidth; ++col) {
    const Color p = pixelAt(col, 120);
    // The accepted values are the slot's colour, one halving and two halvings; the flat far colour
    // would fail.
    EXPECT_TRUE(p == 0x0000F0 || p == 0x000078 || p == 0x00003C) << col;
  }
}

// The traced top and bottom say where the background must show. Half the height is taken off and
// added around row 120, so every slice covers that row, leaving ceiling colour above it and floor
// colour below.
TEST_F(RenderTest, BackgroundAboveAndBelowEverySlice) {
  setBuiltinGrid();
  ceilingColor = 0x010203;
  floorColor = 0x040506;
  for (int32_t angle = 0; angle < 512; angle += 37) {
    setPose(700, 1500, angle);
    castWalls();
    for (int32_t col = 0; col < kFrameWidth; ++col) {
      const ColumnTrace t = trace(col);
      for (int32_t y = 0; y < t.wall.top; ++y) ASSERT_EQ(pixelAt(col, y), 0x010203u) << col << "," << y;
      for (int32_t y = t.wall.bottom + 1; y < 240; ++y) ASSERT_EQ(pixelAt(col, y), 0x040506u) << col << "," << y;
      ASSERT_LE(t.wall.top, 120);
      ASSERT_GE(t.wall.bottom, 120);
    }
  }
}

// Seen from outside, every face shows its texture mirrored: column 127 at the left edge.
TEST_F(RenderTest, FacesAreMirroredOnAllFourSides) {
  // The walls enclose cell (2, 2), where the camera stands, so each quarter turn faces a different
  // side.
  setGridFromRows({"", ".111", ".1.1", ".111"});
  for (int32_t angle : {0, 128, 256, 384}) {
    setPose(160, 160, angle);
    const ColumnTrace left = trace(150);
    // Columns 150 and 170 lie on either side of the view centre and must hit the same cell, or
    // their texture columns could not be compared.
    const ColumnTrace right = trace(170);
    EXPECT_EQ(left.mapX + left.mapY * 32, right.mapX + right.mapY * 32) << angle;
    EXPECT_GT(left.wall.texColumn, right.wall.texColumn) << angle;
  }
}

// Glass does not end the ray: the first pane's values are kept, the second pane is passed over,
// and the wall at x = 320 gives depth 320 - 160 = 160.
TEST_F(RenderTest, OnlyTheFirstOfTwoGlassCellsIsRecorded) {
  setPose(160, 160, 0);
  setCell(3, 2, Glass);
  setCell(4, 2, Glass);
  setCell(5, 2, 7);
  const ColumnTrace t = trace(160);
  ASSERT_TRUE(t.hasGlass);
  EXPECT_EQ(t.glass.rayLength, 8192);
  EXPECT_EQ(t.glass.side, 0);
  EXPECT_EQ(t.glass.lineHeight, 478);
  EXPECT_EQ(t.glass.texColumn, 63);
  EXPECT_EQ(t.cell, 7);
  castWalls();
  EXPECT_EQ(glassDepth[160], 32);
  EXPECT_EQ(glassTop[160], 0);
  EXPECT_EQ(glassBottom[160], 239);
  EXPECT_EQ(glassHeight[160], 478);
  EXPECT_EQ(glassColumn[160], 63);
  EXPECT_EQ(glassSide[160], 0);
  EXPECT_EQ(wallDepth[160], 160);
}

// A glass depth of 0 marks a column without a pane, so the second frame has to overwrite the
// depths the first one left.
TEST_F(RenderTest, ColumnsWithoutGlassThisFrameGetZero) {
  setPose(160, 160, 0);
  setCell(3, 2, Glass);
  castWalls();
  for (int32_t col = 140; col <= 180; ++col) EXPECT_NE(glassDepth[col], 0) << col;
  setCell(3, 2, Empty);
  castWalls();
  for (int32_t col = 0; col < kFrameWidth; ++col) EXPECT_EQ(glassDepth[col], 0) << col;
}

// Any pose and grid the level loader admits keeps every slice and record inside the frame.
TEST_F(RenderTest, EveryPoseStaysInsideTheFrame) {
  // The formula spreads all values 0 to 15 over the grid, glass and open doors included; the next
  // loop empties every third cell so that rays also travel some way.
  for (int32_t i = 0; i < kGridCells; ++i) mapGrid.cells[i] = static_cast<uint8_t>((i * 7 + i / 32) % 16);
  for (int32_t i = 0; i < kGridCells; i += 3) mapGrid.cells[i] = Empty;
  // The positions include the grid's outer edges, exact cell lines and the units beside them,
  // where a first crossing may be at distance zero.
  for (int32_t x : {0, 1, 63, 64, 1023, 2046, 2047}) {
    for (int32_t y : {0, 64, 2047}) {
      for (int32_t angle : {0, 1, 64, 127, 128, 255, 383, 511}) {
        setPose(x, y, angle);
        for (int32_t col = 0; col < kFrameWidth; col += 7) {
          const ColumnTrace t = trace(col);
          ASSERT_GE(t.wall.top, 0);
          ASSERT_LE(t.wall.bottom, 239);
          ASSERT_GE(t.wall.depth, 1);
          ASSERT_GE(t.wall.texColumn, 0);
          ASSERT_LE(t.wall.texColumn, 127);
        }
        castWalls();
      }
    }
  }
}

}  // namespace
