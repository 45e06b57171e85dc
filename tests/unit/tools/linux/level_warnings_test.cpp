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

// Reading pace is judged from the script as the game plays it: a caption for 0 ticks lasts
// until the next caption event, a Wait holds back the events after it, and a caption replaced
// in the call that shows it is never on screen.
TEST(LevelWarnings, CaptionPaceFollowsTheScriptsOwnTiming) {
  struct Case {
    const char* name;
    const char* events;       // after the first ShowCaption of text 0 (15 characters) at tick 0
    std::string expected;     // the caption-pace message's start, "" for none
  };
  const Case cases[] = {
      {"0 ticks, hidden in time", "tick = 70\nop = \"HideCaption\"\n", ""},
      {"0 ticks, replaced early", "tick = 40\nop = \"ShowCaption\"\ntext = 1\nticks = 70\n",
       "text 0 (15 characters) is on screen for 40 ticks (640 ms, 23.4 characters a second)"},
      {"a Wait holds the hide back", "tick = 10\nop = \"Wait\"\nticks = 60\n\n[[event]]\ntick = 20\nop = \"HideCaption\"\n", ""},
      {"replaced in the same tick", "tick = 0\nop = \"ShowCaption\"\ntext = 1\nticks = 70\n",
       "text 0 (15 characters) is on screen for 0 ticks (0 ms); reading it takes at least 63 ticks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = kHeader + grid() + "\n[[text]]\ntext = \"The gate\\nis open\"\n\n[[text]]\ntext = \"Go on.\"\n" +
                             "\n[[event]]\ntick = 0\nop = \"ShowCaption\"\ntext = 0\nticks = 0\n\n[[event]]\n" + c.events +
                             "\n[[event]]\ntick = 200\nop = \"End\"\n";
    WarningContext ctx;
    ctx.file = "t.toml";
    std::vector<std::string> got;
    for (const LevelWarning& w : levelWarnings(compileSource(text, "t.toml"), ctx)) {
      if (w.rule == "caption-pace") got.push_back(w.record + ": " + w.message);
    }
    if (c.expected.empty()) {
      EXPECT_TRUE(got.empty()) << got.front();
    } else {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].rfind("event 0: " + c.expected, 0), 0u) << got[0];
    }
  }
}

}  // namespace
