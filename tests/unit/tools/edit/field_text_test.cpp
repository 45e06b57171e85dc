// Number fields committed whole: what a typed text holds, and that one entry is one step and a
// refused entry changes nothing at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "field_text.h"
#include "levelsrc.h"

using namespace torvaedit;

TEST(FieldText, TheTypedTextIsANumberOrTheReason) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // The hex prefix and digits are read in either case: 0XfF00 is 255 * 256 = 65280. A bare sign, a
  // bare 0x, a space inside and a number too large for 64 bits are refused, not read in part.
  const Case cases[] = {
      {"200", true, 200},    {" 12 ", true, 12},      {"-3", true, -3},     {"+7", true, 7},
      {"0x1F", true, 31},    {"0XfF00", true, 65280}, {"0", true, 0},       {"", false, 0},
      {"   ", false, 0},     {"12a", false, 0},       {"0x", false, 0},     {"1 2", false, 0},
      {"-", false, 0},       {"99999999999999999999999", false, 0},        {"3.5", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -99, so the last check also shows that a refused text leaves the output
    // untouched.
    int64_t v = -99;
    const std::string why = parseFieldText(c.text, v);
    EXPECT_EQ(why.empty(), c.ok) << why;
    EXPECT_EQ(v, c.ok ? c.value : -99);
  }
}

TEST(FieldText, AnEntryIsOneStepAndARefusalChangesNothing) {
  struct Case {
    Field field;
    const char* text;
    bool stored;
  };
  const Case cases[] = {
      {Field::StartX, "20", true},     {Field::StartX, "40", false},          {Field::StartX, "x", false},
      {Field::StartAngle, "200", true}, {Field::StartAngle, "512", false},    {Field::CeilingColor, "0x102030", true},
      {Field::StartY, "1", true},       // the value it has: stored as no step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Document d;
    const std::vector<uint8_t> before = encodeLevel(d.level());
    const std::string why = commitFieldText(d, c.field, 0, c.text);
    EXPECT_EQ(why.empty(), c.stored) << why;
    int64_t v = 0;
    // Compared with a fresh document's value, because the commit above may already have changed d.
    // StartY begins at 1, so typing 1 is accepted yet adds no step. A refused 40 parses but
    // differs, and there c.stored keeps the expected count at 0.
    const bool same = parseFieldText(c.text, v).empty() && v == Document().field(c.field, 0);
    EXPECT_EQ(d.historySize(), c.stored && !same ? 1u : 0u);
    if (!c.stored || same) {
      EXPECT_EQ(encodeLevel(d.level()), before);
      EXPECT_FALSE(d.changed());
    } else {
      EXPECT_EQ(d.field(c.field, 0), v);
      EXPECT_TRUE(d.changed());
    }
  }
  // The refusal names the field and the rule.
  Document d;
  EXPECT_THAT(commitFieldText(d, Field::StartX, 0, "40"), ::testing::HasSubstr("40"));
  EXPECT_THAT(commitFieldText(d, Field::StartX, 0, "abc"), ::testing::HasSubstr("not a number"));
  EXPECT_EQ(fieldText(d, Field::CeilingColor, 0).substr(0, 2), "0x");
  // Both commits above were refused, so StartX still reads as its first value.
  EXPECT_EQ(fieldText(d, Field::StartX, 0), "1");
}
