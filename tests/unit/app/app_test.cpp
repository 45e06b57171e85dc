// The command line, the reset of every record, the main loop on the headless clock.
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/app.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "app/preview.h"
#include "render/render.h"
#include "test_support.h"
#include "world/world.h"
#include "hud/hud.h"

namespace {

// The buffer is filled with 'X' first, so an empty result appears only if the parser really wrote
// a terminator. The conversion to a string stops at the first NUL and relies on the parser to
// write one every time.
std::string parse(const std::string& line) {
  char out[kCommandArgSize];
  std::memset(out, 'X', sizeof out);
  parseCommandLineText(line.c_str(), out);
  return out;
}

struct CommandLineCase {
  const char* line;
  const char* expected;
};

TEST(CommandLine, Rules) {
  // The cases follow two steps: the program name is passed over, up to its closing quote or the
  // first blank, and then one argument is taken. A quoted argument keeps its blanks; an unquoted
  // one ends at a blank, a tab or a quote.
  const CommandLineCase cases[] = {
      {"torva.exe", ""},
      {"\"C:\\Games\\torva.exe\"", ""},
      {"torva.exe \"\"", ""},
      {"\"C:\\My Games\\torva.exe\" \"maps\\my level.dat\" extra", "maps\\my level.dat"},
      {"torva.exe level.dat rest", "level.dat"},
      {"torva.exe level.dat\trest", "level.dat"},
      {"torva.exe level\"x.dat", "level"},
      {"torva.exe  \t \t level.dat", "level.dat"},
      {"torva.exe\tlevel.dat", ""},             // a tab does not end an unquoted program name
      {"torva.exe\tlevel.dat more", "more"},    // ... a blank further on does
      {"\"torva.exe", ""},                       // the line ends inside the quoted name
      {"torva.exe \"open ended", "open ended"},
      {"torva.exe --preview:abc", "--preview:abc"},
      {"", ""},
  };
  for (const CommandLineCase& c : cases) {
    EXPECT_EQ(parse(c.line), c.expected) << "line: " << c.line;
  }
}

// An argument of 258 characters is the longest accepted. A longer one gives an empty result and
// not a shortened name, and surrounding quotes do not count towards the length.
TEST(CommandLine, LengthLimit) {
  const std::string ok(258, 'a');
  const std::string tooLong(259, 'a');
  EXPECT_EQ(parse("t " + ok), ok);
  EXPECT_EQ(parse("t " + tooLong), "");
  EXPECT_EQ(parse("t \"" + tooLong + "\""), "");
  EXPECT_EQ(parse("t " + std::string(100000, 'b')), "");
}

TEST(CommandLine, FromPlatform) {
  headlessReset();
  // The backslash and the blank check that the platform's command line reaches the shell record
  // unchanged, through the same rules as the direct calls above.
  headlessState.commandLine = "torva \"maps\\a b.dat\"";
  parseCommandLine();
  EXPECT_STREQ(shell.commandArg, "maps\\a b.dat");
}

// ---- Start values ------------------------------------------------------------------------

// One record as raw bytes: scribbled over, then compared with its start value.
struct RecordBytes {
  const char* name;
  void* data;
  size_t size;
};

template <typename T>
RecordBytes bytesOf(const char* name, T& record) {
  // Padding bytes have no defined value, so a type with padding could fail the comparison at
  // random. Array extents are removed first to test the element type.
  static_assert(std::has_unique_object_representations_v<std::remove_all_extents_t<T>> ||
                std::is_enum_v<T>, "padding would make the byte comparison meaningless");
  // `record` is a reference, so for an array sizeof gives the whole array and not the size of a
  // pointer.
  return {name, &record, sizeof record};
}

TEST(GameState, ResetPutsEveryRecordBack) {
  // A record missing from this list is not checked at all, so a new global that the reset must
  // restore has to be added here.
  const RecordBytes records[] = {
      bytesOf("shell", shell), bytesOf("frameClock", frameClock),
      bytesOf("playerPose", playerPose), bytesOf("playerStats", playerStats),
      bytesOf("busy", busy), bytesOf("ceilingColor", ceilingColor),
      bytesOf("floorColor", floorColor), bytesOf("framebuffer", framebuffer),
      bytesOf("sinTable", sinTable), bytesOf("cosTable", cosTable),
      bytesOf("rayAngleOffset", rayAngleOffset), bytesOf("rayCosine", rayCosine),
      bytesOf("rayStepX", rayStepX), bytesOf("rayStepY", rayStepY),
      bytesOf("mapGrid", mapGrid), bytesOf("entities", entities), bytesOf("portals", portals),
      bytesOf("scriptEvents", scriptEvents), bytesOf("textRecords", textRecords),
      bytesOf("entityCount", entityCount), bytesOf("portalCount", portalCount),
      bytesOf("eventCount", eventCount), bytesOf("textCount", textCount),
      bytesOf("levelLoadError", levelLoadError), bytesOf("liveLevelName", liveLevelName),
      bytesOf("transitionState", transitionState), bytesOf("fadeStep", fadeStep),
      bytesOf("pendingLevelName", pendingLevelName), bytesOf("pendingX", pendingX),
      bytesOf("pendingY", pendingY), bytesOf("pendingAngle", pendingAngle),
      bytesOf("lastTriggerCell", lastTriggerCell), bytesOf("loadErrorTimer", loadErrorTimer),
      bytesOf("textureBank", textureBank), bytesOf("portalTexture", portalTexture),
      bytesOf("texturePackStaging", texturePackStaging),
      bytesOf("texturePackError", texturePackError), bytesOf("wallDepth", wallDepth),
      bytesOf("glassDepth", glassDepth), bytesOf("glassTop", glassTop),
      bytesOf("glassBottom", glassBottom), bytesOf("glassHeight", glassHeight),
      bytesOf("glassColumn", glassColumn), bytesOf("glassSide", glassSide),
      bytesOf("spriteOrder", spriteOrder), bytesOf("inputState", inputState),
      bytesOf("entityRuntime", entityRuntime), bytesOf("cutscene", cutscene),
      bytesOf("soundPath", soundPath), bytesOf("captionLine", captionLine),
      bytesOf("lastTextureRevision", lastTextureRevision), bytesOf("textureColumns", textureColumns),
  };
  // The start values: the member initialisers, zero for everything else.
  ShellRecord shellStart;
  FrameClock clockStart;
  PlayerPose poseStart;
  PlayerStats statsStart;
  InputState inputStart;
  CutsceneState cutsceneStart;
  const uint32_t busyStart = 0, ceilingStart = 0x383838, floorStart = 0x222222;
  const int32_t noCell = -1;
  const uint32_t noRevision = 0xFFFFFFFFu;
  // Entries are matched to `records` by name. A name that matches nothing is silently passed over,
  // and its record is then expected to be all zero. Each start value must have the type of its
  // record, because the copy below reads the record's full size from it.
  const std::pair<const char*, const void*> starts[] = {
      {"shell", &shellStart}, {"frameClock", &clockStart}, {"playerPose", &poseStart},
      {"playerStats", &statsStart}, {"busy", &busyStart}, {"ceilingColor", &ceilingStart},
      {"floorColor", &floorStart}, {"inputState", &inputStart}, {"cutscene", &cutsceneStart},
      {"lastTriggerCell", &noCell}, {"lastTextureRevision", &noRevision},
  };

  // All records are overwritten before the single reset, so one that the reset forgets keeps its
  // 0xA5 bytes and fails by name.
  for (const RecordBytes& r : records) std::memset(r.data, 0xA5, r.size);
  resetGameState();
  for (const RecordBytes& r : records) {
    std::vector<uint8_t> expected(r.size, 0);
    for (const auto& [name, start] : starts) {
      if (std::strcmp(name, r.name) == 0) std::memcpy(expected.data(), start, r.size);
    }
    EXPECT_EQ(std::memcmp(r.data, expected.data(), r.size), 0) << r.name << " is not back at its start value";
  }
  // The expected bytes above come from the same member initialisers that the engine uses, so a
  // changed initialiser would pass there. These fixed numbers catch it.
  EXPECT_EQ(playerPose.posX, 160);
  EXPECT_EQ(playerStats.ammo, 50);
  EXPECT_EQ(frameClock.displayedFps, 60u);
  EXPECT_EQ(shell.running, 1u);
}

// ---- The main loop on the virtual clock ---------------------------------------------------

class MainLoopTest : public EngineTest {
 protected:
  // The limit is static because stopWhenDone is, and so has no test object to read it from.
  static inline uint32_t stopAfter = 0;
  static void stopWhenDone() {
    // The message is only queued here, during the present. The frame in progress completes, and
    // the loop ends when it next drains its messages.
    if (headlessState.presentCount >= stopAfter) headlessState.messages.push_back({kMsgDestroy, 0});
  }
  // The limit and the hook are set before the loop starts, since the hook is the only thing here
  // that ends it. Clock settings such as `now` or `presentCostMs` must be made before the call.
  void runFrames(uint32_t frames) {
    stopAfter = frames;
    headlessState.onPresent = stopWhenDone;
    initGame();
    EXPECT_EQ(runMainLoop(), 0u);
  }
};

TEST_F(MainLoopTest, FramesStartSixteenMillisecondsApart) {
  // A start away from zero shows that frames are timed from start-up: the presents fall at 1016,
  // 1032, 1048 and so on.
  headlessState.now = 1000;
  runFrames(5);
  ASSERT_EQ(headlessState.presentTicks.size(), 5u);
  EXPECT_EQ(headlessState.presentTicks[0], 1016u);   // 16 ms after start-up
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(headlessState.presentTicks[i] - headlessState.presentTicks[i - 1], 16u);
  }
  EXPECT_GE(headlessState.sleepCount, 5u * 15u);   // the wait is Sleep(1) passes
  EXPECT_FALSE(headlessState.timerPeriodSet);       // restored at shutdown
}

TEST_F(MainLoopTest, SlowFramesRunOnePerPassWithoutCatchUp) {
  // Each present takes 40 ms, longer than the 16 ms frame, so the next frame is already due when
  // it returns. The gaps must stay at 40 ms, with no burst of frames to make up for lost time.
  headlessState.presentCostMs = 40;
  runFrames(6);
  ASSERT_EQ(headlessState.presentTicks.size(), 6u);
  for (size_t i = 1; i < 6; ++i) {
    EXPECT_EQ(headlessState.presentTicks[i] - headlessState.presentTicks[i - 1], 40u) << i;
  }
  EXPECT_EQ(headlessState.sleepCount, 16u);   // only the wait before the first frame
}

TEST_F(MainLoopTest, TickCounterWraps) {
  // The clock starts 16 ms before the 32-bit counter wraps, so the first deadline is 0. A plain
  // "now >= deadline" test would already hold at 0xFFFFFFF0 and present too early; elapsed time
  // has to be taken as an unsigned difference.
  headlessState.now = 0xFFFFFFF0u;
  runFrames(4);
  ASSERT_EQ(headlessState.presentTicks.size(), 4u);
  EXPECT_EQ(headlessState.presentTicks[0], 0u);   // 0xFFFFFFF0 + 16 wraps to 0
  EXPECT_EQ(headlessState.presentTicks[1], 16u);
}

// Messages must be handled before the due frame is run. If the order were reversed, one frame
// would be presented after the request to quit.
TEST_F(MainLoopTest, QuitDrainedWithDueFrameRunsNoFrame) {
  initGame();
  headlessState.now += 100;   // a frame is due
  headlessState.messages.push_back({kMsgQuit, 0});
  EXPECT_EQ(runMainLoop(), 0u);
  EXPECT_EQ(headlessState.presentCount, 0u);
}

TEST_F(MainLoopTest, EscapeKeyMessageAndDestroyEndTheRun) {
  for (uint32_t message : {kMsgDestroy, kMsgKeyDown}) {
    // The previous message leaves `shell.running` at 0, so the platform and the engine are both
    // reset before each round.
    headlessReset();
    resetGameState();
    initGame();
    headlessState.now += 100;
    // 0x1B is the key code of Escape; the destroy message carries no key.
    headlessState.messages.push_back({message, message == kMsgKeyDown ? 0x1Bu : 0u});
    EXPECT_EQ(runMainLoop(), 0u);
    EXPECT_EQ(shell.running, 0u);
    EXPECT_EQ(headlessState.presentCount, 0u);
  }
}

TEST_F(MainLoopTest, OtherKeysDoNotEndTheRun) {
  initGame();
  // The key message (0x41, the A key) is queued before the loop starts, so it is handled ahead of
  // the first frame. One presented frame then proves that the loop went on.
  headlessState.messages.push_back({kMsgKeyDown, 0x41});
  stopAfter = 1;
  headlessState.onPresent = stopWhenDone;
  runMainLoop();
  EXPECT_EQ(headlessState.presentCount, 1u);
}

TEST_F(MainLoopTest, FramesPerSecondCountedOverOneSecond) {
  // 70 frames are enough to pass the 63rd, which closes the first count window, and too few to
  // close a second one that would replace the result.
  runFrames(70);
  // Frames end at 16, 32, ... ms after start-up; the 63rd, at 1008 ms, is the first at least
  // 1000 ms after the window of the count began, and it counts itself.
  EXPECT_EQ(frameClock.displayedFps, 63u);
}

// The new count window starts at a second reading of the clock, taken after the first.
TEST_F(MainLoopTest, FramesPerSecondWindowRestartsAtAFreshReading) {
  initGame();
  // 5000 - 4000 is exactly 1000 ms, the shortest time that closes a window. The frame counts
  // itself, so 41 becomes 42.
  headlessState.now = 5000;
  frameClock.fpsWindowStart = 4000;
  frameClock.frameCount = 41;
  // Each reading of the clock now costs 7 ms, which tells the two readings apart: the first gives
  // 5000, the second 5007. Reusing the first would leave the window start at 5000.
  headlessState.tickReadCostMs = 7;
  frameTick();
  EXPECT_EQ(frameClock.displayedFps, 42u);
  EXPECT_EQ(frameClock.frameCount, 0u);
  EXPECT_EQ(frameClock.fpsWindowStart, 5007u);
}

}  // namespace
