// The warnings' library interface as the level editor calls it: each warning as file, line,
// record and rule, and none for a level the loader rejects.
#include <gtest/gtest.h>

#include <string>

#include "levelsrc.h"
#include "tools/level_source_support.h"
#include "warnings.h"

using namespace torvalevel;

namespace {

using levelsrctest::grid;
using levelsrctest::kHeader;

TEST(LevelWarnings, ListFileLineRecordAndRule) {
  const std::string text = kHeader + "ceiling = 0x01102030\n" + grid() +
                           "\n[[entity]]\ncell = [0, 5]\nsprite = 10\n";
  const LevelData level = compileSource(text, "t.toml");
  WarningContext ctx;
  ctx.file = "t.toml";
  const std::vector<LevelWarning> warnings = levelWarnings(level, ctx);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].rule, "colour-top-byte");
  EXPECT_EQ(warnings[0].line, 3);
  EXPECT_EQ(warnings[0].record, "header");
  EXPECT_EQ(warnings[1].rule, "entity-in-solid");
  EXPECT_EQ(warnings[1].line, 39);
  EXPECT_EQ(warnings[1].record, "entity 0");
  EXPECT_EQ(formatWarning(warnings[1]).rfind("t.toml:39: warning: entity 0: at (32, 352) it stands in cell (0, 5), a wall (1)", 0), 0u);
  // A level the loader rejects has its loader error, no warnings.
  LevelData broken = level;
  broken.header.startX = 40;
  EXPECT_TRUE(levelWarnings(broken, ctx).empty());
}

}  // namespace
