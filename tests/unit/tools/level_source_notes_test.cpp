// The tidy source a save writes: the designer's comments stay with their keys and records,
// the text compiles to the same level, and writing what was written changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "files.h"
#include "level_file.h"
#include "levelsrc.h"

using namespace torvalevel;

namespace {

std::string row(int y) {
  return y == 0 || y == 31 ? std::string(32, '1') : "1" + std::string(30, '.') + "1";
}

// A commented source using what a designer writes by hand: a header of two paragraphs, comments
// beside keys and rows, a '#' inside a string, x / y where the save writes cell, a trailer.
std::string commentedSource() {
  std::string s =
      "# Test yard: the file's header.\n"
      "#\n"
      "\n"
      "# Second paragraph of the header.\n"
      "version = 4   # four holds a script\n"
      "start = { x = 2, y = 2, angle = 0 }\n"
      "ceiling = 0x101010\n"
      "floor = 0x202020\n"
      "\n"
      "# the grid\n"
      "grid = [  # rows\n";
  for (int y = 0; y < 32; ++y) {
    if (y == 2) s += "    # above row two\n";
    s += "  \"" + row(y) + "\"," + (y == 1 ? "   # row one" : "") + "\n";
  }
  s += "]  # end of grid\n"
       "\n"
       "[[text]]   # the title\n"
       "id = \"title\"\n"
       "text = \"A # is not a comment\"   # beside the text\n"
       "\n"
       "# the guard\n"
       "[[entity]]\n"
       "x = 96     # west third\n"
       "y = 96\n"
       "sprite = \"enemy\"\n"
       "\n"
       "[[event]]\n"
       "tick = 0\n"
       "op = \"ShowCaption\"\n"
       "text = \"title\"\n"
       "ticks = 30\n"
       "[[event]]  # the end\n"
       "tick = 30\n"
       "op = \"End\"\n"
       "\n"
       "# trailing remark\n";
  return s;
}

LevelData withNotes(const std::string& text) {
  LevelData level = compileSource(text, "t.toml");
  level.notes = readSourceNotes(text);
  return level;
}

TEST(LevelSourceNotes, CommentsStayWithTheirKeysAndRecords) {
  const std::string out = writeSource(withNotes(commentedSource()), "t.toml");
  std::string expected =
      "# Test yard: the file's header.\n"
      "#\n"
      "\n"
      "# Second paragraph of the header.\n"
      "version = 4  # four holds a script\n"
      "start = { x = 2, y = 2, angle = 0 }\n"
      "ceiling = 0x101010\n"
      "floor = 0x202020\n"
      "\n"
      "# the grid\n"
      "grid = [  # rows\n";
  for (int y = 0; y < 32; ++y) {
    if (y == 2) expected += "  # above row two\n";
    expected += "  \"" + row(y) + "\",  " + (y == 1 ? std::string("# row one") : "# " + std::to_string(y)) + "\n";
  }
  expected +=
      "]  # end of grid\n"
      "\n"
      "[[text]]  # the title\n"
      "id = \"title\"\n"
      "text = \"A # is not a comment\"  # beside the text\n"
      "\n"
      "# the guard\n"
      "# west third\n"   // x = 96, y = 96 is written as cell = [1, 1]: the comment moves above
      "[[entity]]\n"
      "cell = [1, 1]\n"
      "sprite = \"enemy\"\n"
      "\n"
      "[[event]]\n"
      "tick = 0\n"
      "op = \"ShowCaption\"\n"
      "text = \"title\"\n"
      "ticks = 30\n"
      "\n"
      "[[event]]  # the end\n"
      "tick = 30\n"
      "op = \"End\"\n"
      "\n"
      "# trailing remark\n";
  EXPECT_EQ(out, expected);
}

// Whatever the source, its tidy form compiles to the same bytes and is its own tidy form.
TEST(LevelSourceNotes, TheTidyFormIsStableAndKeepsTheLevel) {
  std::string grid = "grid = [\n";
  for (int y = 0; y < 32; ++y) grid += "  \"" + row(y) + "\",\n";
  grid += "]\n";
  const std::string cases[] = {
      commentedSource(),
      // No comments at all, records in another order, names given as numbers, raw slots.
      "version = 4\nstart = { x = 2, y = 2 }\n" + grid +
          "[[event]]\ntick = 0\nop = 2\nparam0 = 100\nparam1 = 96\nparam2 = 5\n"
          "[[event]]\ntick = 5\nop = \"PlaySound\"\nsound = 1\nflag = 1\n"
          "[[text]]\ntext = \"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\"\n"
          "[[text]]\nid = \"snd\"\ntext = \"a.wav\"\n"
          "[[entity]]\nx = 100\ny = 97\nsprite = 13\nscale = 0.5\nbehavior = 0x03020141\n",
      // A [start] table, a comment inside an array of bytes, a multi-line string, version 1
      // 16.16 positions and a key comment before a table ends.
      "# only a header\nversion = 3\nflags = 5\nceiling = 1\n" + grid +
          "[start]  # where it begins\nx = 3   # column\ny = 4\n"
          "[[portal]]\nid = \"out\"\ncell = [5, 5]\nlevelBytes = [\n  120, 46, # x.\n  100, 97, 116,\n]\ndest = [1, 1]\n",
      "version = 1\nstart = { x = 2, y = 2, angle = 0 }\n" + grid +
          "[[entity]]\nrawX = 6291457\ny = 96\nsprite = \"barrel\"\n",
      "version = 4\nstart = { x = 2, y = 2, angle = 0 }\n" + grid +
          "[[text]]\ntext = \"\"\"two\nlines # not a comment\"\"\"\n# last words\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    LevelData level = withNotes(text);
    const std::string once = writeSource(level, "t.toml");
    LevelData again = withNotes(once);
    EXPECT_EQ(encodeLevel(again), encodeLevel(level));
    EXPECT_EQ(writeSource(again, "t.toml"), once);
  }
}

}  // namespace
