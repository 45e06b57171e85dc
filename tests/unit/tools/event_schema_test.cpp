// The level source's event table against the engine's own script rules: every number argument
// the table bounds is accepted by the loader at its last value and refused one past it, and
// every named argument lands in the slot the table gives and decompiles under its own key.
#include <gtest/gtest.h>

#include <string>

#include "cutscene/cutscene.h"
#include "engine.h"
#include "files.h"
#include "levelsrc.h"

using namespace torvalevel;

namespace {

// A 32 x 32 grid of open floor (a camera may go to any cell), one text naming a sound, one portal, and the
// event followed by End.
std::string roomSource(const std::string& event) {
  std::string s = "version = 4\nstart = { x = 2, y = 2, angle = 0 }\ngrid = [\n";
  for (int y = 0; y < 32; ++y) {
    std::string row(32, '.');
    if (y == 3) row[3] = 'P';
    s += "  \"" + row + "\",\n";
  }
  s += "]\n[[text]]\ntext = \"beep.wav\"\n"
       "[[portal]]\ncell = [3, 3]\nlevel = \"next.dat\"\ndest = [2, 2]\n"
       "[[event]]\ntick = 0\n" + event + "\n[[event]]\ntick = 0\nop = \"End\"\n";
  return s;
}

// The loader's verdict on the compiled source ("" = accepted).
std::string verdict(const std::string& source) {
  torvaengine::EngineSession engine;
  return engine.validateLevel(encodeLevel(compileSource(source, "test.toml"))).message;
}

TEST(EventSchema, EveryFieldTheEngineNamesHasItsSourceArgument) {
  for (uint32_t op = 0; op < kScriptOpcodeCount; ++op) {
    const OpcodeSchema& schema = kOpcodeSchemas[op];
    const ScriptOpcodeInfo& engine = kScriptOpcodes[op];
    const char* bySlot[4] = {};
    for (int k = 0; k < schema.argCount; ++k) bySlot[static_cast<int>(schema.args[k].slot)] = schema.args[k].key;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(bySlot[k] != nullptr, engine.params[k] != nullptr) << engine.name << " param" << k;
    }
    EXPECT_EQ(bySlot[3] != nullptr, engine.flagName != nullptr) << engine.name << " flag";
  }
}

TEST(EventSchema, NumberRangesAreTheLoadersOwn) {
  for (const OpcodeSchema& op : kOpcodeSchemas) {
    for (int k = 0; k < op.argCount; ++k) {
      const EventArg& a = op.args[k];
      if (a.value != ArgValue::Number) continue;
      // The other arguments keep their default 0 (for a camera move, a cell of open floor).
      for (int64_t v : {a.lo, a.hi, a.hi + 1}) {
        const std::string src = roomSource("op = \"" + std::string(op.name) + "\"\n" + a.key +
                                           " = " + std::to_string(v));
        const std::string why = verdict(src);
        if (v == a.hi + 1) {
          EXPECT_NE(why.find("event 0: " + std::string(op.name)), std::string::npos) << op.name << " " << a.key << " " << v << ": " << why;
        } else {
          EXPECT_EQ(why, "") << op.name << " " << a.key << " " << v;
        }
      }
    }
  }
}

TEST(EventSchema, NamedArgumentsLandInTheirSlotsAndDecompileUnderTheirKeys) {
  for (const OpcodeSchema& op : kOpcodeSchemas) {
    std::string body = "op = \"" + std::string(op.name) + "\"\n";
    for (int k = 0; k < op.argCount; ++k) {
      const EventArg& a = op.args[k];
      body += std::string(a.key) + " = " + (a.value == ArgValue::Boolean ? "true" : std::to_string(k + 1)) + "\n";
    }
    LevelData level = compileSource(roomSource(body), "test.toml");
    ASSERT_EQ(level.events.size(), 2u);
    const ScriptEvent& ev = level.events[0];
    const uint32_t slots[4] = {ev.param0, ev.param1, ev.param2, ev.flag};
    for (int k = 0; k < op.argCount; ++k) {
      const EventArg& a = op.args[k];
      EXPECT_EQ(slots[static_cast<int>(a.slot)], a.value == ArgValue::Boolean ? 1u : uint32_t(k + 1)) << op.name << " " << a.key;
    }
    const std::string text = decompileLevel(level, "test.dat");
    for (int k = 0; k < op.argCount; ++k) {
      EXPECT_NE(text.find(std::string("\n") + op.args[k].key + " = "), std::string::npos) << op.name << " " << op.args[k].key;
    }
    EXPECT_EQ(encodeLevel(compileSource(text, "again.toml")), encodeLevel(level)) << op.name;
  }
}

}  // namespace
