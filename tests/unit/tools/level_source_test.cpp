// The level source reader on hostile text: nesting that would exhaust the parser's stack,
// floats where integers go, more records than a 16-bit count holds.
#include <gtest/gtest.h>

#include <string>

#include "files.h"
#include "levelsrc.h"
#include "tools/level_source_support.h"
#include "toml_bounds.h"

using namespace torvalevel;

namespace {

using levelsrctest::grid;
using levelsrctest::kHeader;

// The message compileSource throws, or "" when it accepts the text.
std::string compileError(const std::string& text) {
  try {
    compileSource(text, "t.toml");
  } catch (const torvaio::InputError& e) {
    return e.what();
  }
  return "";
}

TEST(LevelSource, RefusesNestingBeforeParsingAndNamesTheLine) {
  std::string dotted = "a";
  for (int i = 0; i < 35000; ++i) dotted += ".a";
  std::string header = "[a";
  for (int i = 0; i < 35000; ++i) header += ".a";
  std::string inlineTables;
  for (int i = 0; i < 5000; ++i) inlineTables += "{ a = ";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {kHeader + dotted + " = 1\n", "t.toml:3: a dotted key or table name of more than 16 parts"},
      {kHeader + "\n" + header + "]\n", "t.toml:4: a dotted key or table name of more than 16 parts"},
      {kHeader + "x = " + std::string(5000, '[') + std::string(5000, ']') + "\n", "t.toml:3: arrays and inline tables nested more than 16 deep"},
      {kHeader + "x = " + inlineTables + "\n", "t.toml:3: arrays and inline tables nested"},
      {std::string(torvatoml::kMaxTextBytes + 1, '#'), "t.toml: 1048577 bytes is more than a source may hold"},
  };
  for (const auto& c : cases) EXPECT_EQ(compileError(c.text).rfind(c.message, 0), 0u) << compileError(c.text);
}

TEST(LevelSource, BoundsLeaveRealSourcesAlone) {
  // Dots and brackets inside strings, comments and multi-line strings are not structure.
  const std::string text = kHeader + "# a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r [[[[[[[[[[[[[[[[[\n" + grid() +
                           "[[text]]\ntext = \"" + std::string(40, '.') + "\"\n[[text]]\ntext = '''\n" +
                           std::string(17, '[') + "'''\n";
  EXPECT_EQ(torvatoml::check(text, "t.toml"), "");
  EXPECT_EQ(compileError(text), "");
}

TEST(LevelSource, FloatsWhereIntegersGoAreRefusedByName) {
  // 1e300 does not fit an integer: it must be refused, never converted.
  for (const char* start : {"start = { x = 1e300, y = 1, angle = 0 }", "start = { x = 2.5, y = 1 }",
                            "start = { x = nan, y = 1 }"}) {
    EXPECT_EQ(compileError("version = 4\n" + std::string(start) + "\n" + grid()), "t.toml:2: start: x must be an integer");
  }
}

TEST(LevelSource, RecordCountsAreReportedWithTheRealNumber) {
  // 70000 texts would wrap to 4464 in the 16-bit count; the inline form keeps the file small.
  std::string texts = "text = [";
  for (int i = 0; i < 70000; ++i) texts += "{ text = \"\" },";
  texts.back() = ']';
  EXPECT_EQ(compileError(kHeader + grid() + texts + "\n"), "t.toml:37: 70000 [[text]] records; a level holds at most 32");
}

}  // namespace
