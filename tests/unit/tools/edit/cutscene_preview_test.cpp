// The editor's cutscene timeline against the game: the pose, caption and fade at every tick
// equal torva-play's trace of the same level (the game's real frame loop, autostarting the
// script).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "cutscene/cutscene.h"
#include "cutscene_preview.h"
#include "level_files.h"
#include "model.h"
#include "world/world_support.h"

namespace fs = std::filesystem;
using namespace torvaedit;
using worldtest::makeEvent;

namespace {
int64_t number(const std::string& line, const char* key) {
  std::smatch m;
  std::regex re(std::string("\"") + key + "\":(-?[0-9]+)");
  if (!std::regex_search(line, m, re)) return INT64_MIN;
  return std::stoll(m[1]);
}
}  // namespace

TEST(EditCutscene, TimelineEqualsTheReplayTrace) {
  Document d;
  ASSERT_EQ(d.addText("NORTH GATE\nopens"), "");
  ASSERT_EQ(d.addText("second caption"), "");
  // Moves, turns (both ways, across angle 0), captions with and without an end (one held back by
  // a wait), fades in and out, waits, overlapping a move with a turn.
  const ScriptEvent script[] = {
      makeEvent(0, FadeScreen, 16, 0),         makeEvent(0, FadeScreen, 0, 12),
      makeEvent(2, ShowCaption, 0, 63),        makeEvent(5, MoveCamera, 600, 200, 40),
      makeEvent(10, TurnCamera, 500, 25),      makeEvent(50, TurnCamera, 100, 7),
      makeEvent(60, Wait, 10),                 makeEvent(60, MoveCamera, 150, 600, 33),
      makeEvent(66, ShowCaption, 1, 0),        makeEvent(140, HideCaption),
      makeEvent(141, FadeScreen, 9, 20),       makeEvent(170, End),
  };
  for (size_t i = 0; i < std::size(script); ++i) ASSERT_EQ(d.addEvent(static_cast<int>(i), script[i]), "");
  ASSERT_EQ(d.setField(Field::Autostart, 0, 1), "");
  ASSERT_TRUE(checkLevel(d.level()).empty()) << checkLevel(d.level())[0].message;

  Timeline t = playScript(d.level());
  ASSERT_TRUE(t.error.empty()) << t.error;
  ASSERT_GT(t.ticks.size(), 100u);

  char dirName[] = "/tmp/torva-edit-cutscene.XXXXXX";
  fs::path dir = mkdtemp(dirName);
  std::string error;
  ASSERT_TRUE(writeLevel((dir / "script.dat").string(), d.level(), error)) << error;
  std::ofstream(dir / "keys.txt") << "200 -\n";
  const std::string cmd = std::string(TORVA_BINARY_DIR) + "/torva-play --level " +
                          (dir / "script.dat").string() + " --trace " + (dir / "trace.jsonl").string() +
                          " --no-draw " + (dir / "keys.txt").string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::ifstream trace(dir / "trace.jsonl");
  std::string line;
  size_t compared = 0;
  int64_t lastActiveTick = 0;
  while (std::getline(trace, line)) {
    if (number(line, "active") != 1) continue;
    const int64_t tick = number(line, "currentTick");
    ASSERT_GE(tick, 1);
    ASSERT_LE(static_cast<size_t>(tick), t.ticks.size());
    const TimelineSample& s = t.ticks[static_cast<size_t>(tick - 1)];
    SCOPED_TRACE("cutscene tick " + std::to_string(tick));
    EXPECT_EQ(number(line, "posX"), s.posX);
    EXPECT_EQ(number(line, "posY"), s.posY);
    EXPECT_EQ(number(line, "angle"), s.angle);
    EXPECT_EQ(number(line, "captionIndex"), s.captionIndex);
    EXPECT_EQ(number(line, "screenFade"), s.fade);
    lastActiveTick = tick;
    ++compared;
  }
  fs::remove_all(dir);
  // Every tick the game played with the cutscene active was compared, and the timeline ends
  // where the game's cutscene ends.
  EXPECT_EQ(compared, t.ticks.size() - 1);
  EXPECT_EQ(static_cast<size_t>(lastActiveTick) + 1, t.ticks.size());
  EXPECT_EQ(t.endReason, "the script ends at tick " + std::to_string(t.ticks.size()));

  // The pose the 3D view is sent at a tick: the overlay, that tick's caption text and fade.
  ViewPose p = t.pose(d.level(), 20);
  EXPECT_TRUE(p.overlay);
  EXPECT_EQ(p.caption, "NORTH GATE\nopens");
  EXPECT_EQ(p.fade, t.ticks[19].fade);
}

// The caption band is the overlay the game draws: the text changes it, the same text gives the
// same band every time, and a text past three lines says what is not shown.
TEST(EditCutscene, CaptionBandShowsTheTextAndWhatIsCut) {
  std::string warning;
  const std::vector<uint32_t> empty = captionBand("", warning);
  ASSERT_EQ(empty.size(), static_cast<size_t>(kCaptionBandRows * kFrameWidth));
  EXPECT_EQ(warning, "");
  const std::vector<uint32_t> hello = captionBand("HELLO\nthere", warning);
  EXPECT_NE(hello, empty);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(captionBand("HELLO\nthere", warning), hello);
  captionBand("one\ntwo\nthree\nfour", warning);
  EXPECT_EQ(warning, "the text runs past three lines of 38 characters; \"four\" is not shown");
}
