// The tables, fixed point, cells and angles of the base layer.
#include "base/base.h"
#include "test_support.h"

namespace {

// Angles run 512 to a turn and values are 16.16 fixed point, so 65536 is 1.0. Entry 64 is 45
// degrees: 0.70711 * 65536 = 46340.95, which must round to 46341, not truncate.
TEST(Tables, NamedValues) {
  buildTables();
  EXPECT_EQ(sinTable[0], 0);
  EXPECT_EQ(sinTable[1], 804);
  EXPECT_EQ(sinTable[64], 46341);
  EXPECT_EQ(sinTable[128], 65536);
  EXPECT_EQ(sinTable[256], 0);
  EXPECT_EQ(sinTable[384], -65536);
  EXPECT_EQ(cosTable[0], 65536);
  EXPECT_EQ(cosTable[1], 65531);
  EXPECT_EQ(cosTable[64], 46341);
  EXPECT_EQ(cosTable[128], 0);
  EXPECT_EQ(cosTable[256], -65536);
  EXPECT_EQ(cosTable[384], 0);
  for (int k : {0, 1, 2, 318, 319}) EXPECT_EQ(rayCosine[k], 54491) << k;
  for (int k : {159, 160, 161}) EXPECT_EQ(rayCosine[k], 65536) << k;
  // Step lengths: 64 world units over the direction's component, by its magnitude.
  EXPECT_EQ(rayStepX[0], 16384);
  EXPECT_EQ(rayStepX[256], 16384);
  // 0x40000000 is 64 << 24, so dividing by a 16.16 component leaves 8 fraction bits: 0x40000000 /
  // 65536 = 16384 = 64 * 256.
  EXPECT_EQ(rayStepX[1], static_cast<int32_t>(0x40000000u / 65531u));
  // The cosine is 0 here, so there is no quotient; the entry holds a huge finite step instead.
  EXPECT_EQ(rayStepX[128], 0x3FFFFFFF);
  EXPECT_EQ(rayStepX[384], 0x3FFFFFFF);
  EXPECT_EQ(rayStepY[0], 0x3FFFFFFF);
  EXPECT_EQ(rayStepY[384], 16384);
  EXPECT_EQ(rayStepY[1], static_cast<int32_t>(0x40000000u / 804u));
}

TEST(Tables, RayAngleOffsetRanges) {
  buildTables();
  // The first column of each run of equal offsets, -48 .. 0 (the table of column ranges).
  const int firstColumn[] = {0,   3,   7,   11,  15,  19,  23,  27,  31,  34,  38,  42,  45,
                             49,  53,  56,  60,  63,  66,  70,  73,  76,  80,  83,  86,  89,
                             93,  96,  99,  102, 105, 108, 111, 114, 117, 120, 123, 126, 129,
                             132, 135, 138, 141, 144, 147, 150, 153, 156, 159};
  int run = 0;
  for (int k = 0; k <= 161; ++k) {
    // The bound keeps the lookup inside the 49 entries once run reaches 48, so columns 159 to 161
    // all expect offset 0.
    if (run + 1 < 49 && k == firstColumn[run + 1]) ++run;
    EXPECT_EQ(rayAngleOffset[k], -48 + run) << "column " << k;
  }
  // Column 0 has no mirror image, since 320 - 0 is past the last column.
  for (int k = 1; k <= 159; ++k) EXPECT_EQ(rayAngleOffset[320 - k], -rayAngleOffset[k]) << k;
  EXPECT_EQ(rayAngleOffset[318], 48);
  EXPECT_EQ(rayAngleOffset[319], 48);
  // The mask wraps negative offsets into the table: -48 & 511 = 464, whose cosine equals that of
  // 48.
  for (int k = 0; k < 320; ++k) EXPECT_EQ(rayCosine[k], cosTable[rayAngleOffset[k] & 511]);
}

TEST(FixedPoint, MultipliesFloor) {
  buildTables();
  EXPECT_EQ(mul16(cosTable[256], 3), -3);
  // -3 / 65536 floors to -1, where truncation would give 0.
  EXPECT_EQ(mul16(-1, 3), -1);
  EXPECT_EQ(mul16(1, 3), 0);
  // 2^60 >> 16 is 2^44, whose low 32 bits are 0.
  EXPECT_EQ(mulLong16(0x40000000, 0x40000000), static_cast<int32_t>(0x100000000000ll));
  EXPECT_EQ(mulLong16(-1, 1), -1);
  EXPECT_EQ(mulLong16(3 << 16, -(5 << 16)), -(15 << 16));
  EXPECT_EQ(-1 >> 6, -1);   // the cell of position -1 is -1, outside the grid
  EXPECT_EQ(mulShift(-3, 5, 2), -4) << "floors like the arithmetic shift";
  EXPECT_EQ(mulShift(0x7FFFFFFF, 0x7FFFFFFF, 32), 0x3FFFFFFF) << "the product is 64 bits";
}

TEST(Cells, PositionsAndAngles) {
  EXPECT_EQ(cellOf(0), 0);
  EXPECT_EQ(cellOf(63), 0);
  EXPECT_EQ(cellOf(64), 1);
  EXPECT_EQ(cellOf(-1), -1);
  EXPECT_EQ(cellOf(-64), -1);
  // Cells are 64 wide and floor below zero; plain division would give -65 / 64 = -1.
  EXPECT_EQ(cellOf(-65), -2);
  EXPECT_EQ(cellCentre(0), 32);
  EXPECT_EQ(cellCentre(31), 2016);
  // Zero must stay 0, as 512 would be no valid angle index.
  EXPECT_EQ(negatedAngle(0), 0);
  EXPECT_EQ(negatedAngle(1), 511);
  EXPECT_EQ(negatedAngle(256), 256);
  EXPECT_EQ(negatedAngle(511), 1);
}

}  // namespace
