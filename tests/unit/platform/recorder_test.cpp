// The Linux game's session recorder: ticks become spans of equal keys, unfocused ticks keep no
// keys, Esc held when the focus comes back is carried by the tick before, and the script it
// writes is one torva-play reads back tick for tick.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "keyscript.h"
#include "platform/key_names.h"
#include "platform/sdl/recorder.h"
#include "files.h"

namespace {

// Turns virtual key codes into held-key masks, feeds short tick sequences to the recorder, and
// checks the script both as text and through the parser. A key's bit is its index in
// kKeyScriptNames, and a key missing from that table gives 0, the same mask as no key held. The
// recorder is driven through free functions without a handle, so order matters:
// sessionRecordStart, one sessionRecordTick per tick, then sessionRecordScript or
// sessionRecordFinish.
uint32_t bit(int32_t vk) {
  for (uint32_t i = 0; i < kKeyScriptNameCount; ++i) {
    if (kKeyScriptNames[i].virtualKey == vk) return 1u << i;
  }
  return 0;
}

// The script's lines after its comment.
std::vector<std::string> body(const std::string& script) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < script.size()) {
    const size_t end = script.find('\n', at);
    const std::string line = script.substr(at, end - at);
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    // Without a final newline, end is npos and end + 1 would wrap to 0, rescanning the script for
    // ever; jumping to its size ends the loop.
    at = end == std::string::npos ? script.size() : end + 1;
  }
  return lines;
}

// The mask may be non-zero while focused is false; such keys must not reach the script.
struct Tick {
  bool focused;
  uint32_t held;
};

TEST(SessionRecorder, TicksBecomeTheSpansTorvaPlayReplays) {
  const uint32_t w = bit(kVkW), shift = bit(kVkShift), esc = bit(kVkEscape), f12 = bit(kVkF12);
  struct Case {
    const char* what;
    std::vector<Tick> ticks;
    std::vector<std::string> lines;
  } cases[] = {
      {"equal ticks make one span, keys in the script's order", {{true, w | shift}, {true, shift | w}, {true, 0}},
       {"2 W Shift", "1 -"}},
      {"an unfocused tick keeps no keys", {{true, w}, {false, w}, {false, f12}, {true, w}},
       {"1 W", "2 Unfocused", "1 W"}},
      {"Esc held on the focus's return: the tick before holds it",
       {{false, 0}, {false, 0}, {false, 0}, {true, esc}}, {"2 Unfocused", "1 Esc Unfocused", "1 Esc"}},
      {"a single unfocused tick before it takes Esc itself", {{true, 0}, {false, 0}, {true, esc | w}},
       {"1 -", "1 Esc Unfocused", "1 W Esc"}},
  };
  for (const Case& c : cases) {
    // The path is never written to, since the case takes its script from memory and does not call
    // sessionRecordFinish.
    sessionRecordStart("/nowhere/demo.keys", nullptr, "/home/player/.local/share/torva");
    for (const Tick& t : c.ticks) sessionRecordTick(t.focused, t.held);
    const std::string script = sessionRecordScript();
    EXPECT_EQ(body(script), c.lines) << c.what;
    torvareplay::KeyScript parsed;
    std::string error;
    ASSERT_TRUE(torvareplay::parseKeyScript(script, parsed, error)) << c.what << ": " << error;
    // Span lengths must add up to the ticks fed in: "2 Unfocused", "1 Esc Unfocused", "1 Esc"
    // gives 2 + 1 + 1 = 4.
    EXPECT_EQ(parsed.totalTicks, c.ticks.size()) << c.what;
    sessionRecordStart(nullptr, nullptr, nullptr);
  }
}

TEST(SessionRecorder, TheFileIsWrittenWholeOrNotAtAll) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "torva-recorder-test";
  // Leftovers of an earlier run would break the directory listing checked at the end.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "demo.keys").string();

  sessionRecordStart(path.c_str(), "/home/player/my level.dat", "/home/player/.local/share/torva");
  EXPECT_TRUE(sessionRecording());
  sessionRecordTick(true, bit(kVkW));
  const std::string told = sessionRecordFinish();
  EXPECT_FALSE(sessionRecording());
  // The level's name holds a space, so the replay command must quote it to stay one shell
  // argument.
  EXPECT_EQ(told, "recorded 1 ticks into " + path + " (replay: torva-play --level '/home/player/my level.dat' '" +
                      path + "')");
  const auto bytes = torvaio::readFile(path);
  ASSERT_TRUE(bytes.has_value());
  const std::string text(bytes->begin(), bytes->end());
  // Searched in the whole text because body() drops the comment line that holds the folder.
  EXPECT_NE(text.find("(/home/player/.local/share/torva)"), std::string::npos) << text;
  EXPECT_EQ(body(text), std::vector<std::string>{"1 W"});

  // No tick (the preview server samples no keys), or a folder that is not there: nothing written.
  sessionRecordStart((dir / "none.keys").string().c_str(), nullptr, nullptr);
  EXPECT_EQ(sessionRecordFinish(), "TORVA_RECORD: no tick was played; nothing written to " + (dir / "none.keys").string());
  const std::string lost = (dir / "no" / "demo.keys").string();
  sessionRecordStart(lost.c_str(), nullptr, nullptr);
  sessionRecordTick(true, 0);
  // rfind from position 0 tests for a prefix; the reason after the colon is left unchecked.
  EXPECT_EQ(sessionRecordFinish().rfind("TORVA_RECORD: cannot write the recording " + lost + ": ", 0), 0u);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
  // Only the successful recording remains, with no temporary file beside it.
  EXPECT_EQ(left, std::vector<std::string>{"demo.keys"});
  std::filesystem::remove_all(dir);
}

}  // namespace
