// The level source format of torva-level: a level held as the records of its file, decoded from
// and encoded to the file's bytes, compiled from and decompiled to TOML source text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cutscene/cutscene.h"
#include "level_file.h"

namespace torvalevel {
// Throws torvaio::InputError whose message is "FILE:LINE: what".
LevelData compileSource(const std::string& text, const std::string& file);
// Whether a path names a level source: it ends in .toml, in any case. Every other name is read
// as a level file.
bool isLevelSource(const std::string& path);
// Throws torvaio::InputError when the level holds something the source cannot write.
std::string decompileLevel(const LevelData& level, const std::string& file);
// The comments and record ids of a source that compiles (compileSource's input), for
// writeSource; never throws (what it cannot place is left out).
SourceNotes readSourceNotes(const std::string& text);
// The level as a tidy source carrying level.notes: the file's header comment, then the level's
// keys, the grid and the records grouped by table in the order the notes give; names for
// sprites, kinds, opcodes and for the texts and portals that have an id; each comment above or
// beside the key or record it was written with. A key's comments whose key is no longer written
// move above its record. Compiling the text gives the level's bytes back; reading its notes and
// writing again gives the same text. Throws torvaio::InputError as decompileLevel does.
std::string writeSource(const LevelData& level, const std::string& file);
// The readable listing of `info`.
std::string describeLevel(const LevelData& level);

// The grid character of each cell value 0..15.
extern const char kCellChars[17];

// ---- Script events in the source ------------------------------------------------------------
// Each opcode's named arguments: the source key, the slot of the 16-byte event that stores it,
// how the source writes its value, its unit and the values the engine's script rules accept.
// The compiler, the decompiler and the messages all read this one table; an event may also
// give any slot raw as param0, param1, param2 or flag.

enum class EventSlot : uint8_t { Param0 = 0, Param1 = 1, Param2 = 2, Flag = 3 };

enum class ArgValue : uint8_t {
  Number,      // an integer -2^31 .. 2^32 - 1, stored as its low 32 bits
  Boolean,     // true / false, stored as 1 / 0
  TextRef,     // a text record: its index, or the id = "..." it carries
  SoundRef,    // a text record holding a .wav name (index or id), or "stop" (stored as 0xFFFFFFFF)
  PortalRef,   // a portal record: its index, or the id = "..." it carries
};

struct EventArg {
  const char* key;      // the source key ("ticks", "x", ...)
  EventSlot slot;
  ArgValue value;
  const char* unit;     // what one step of the value is, for messages
  int64_t lo, hi;       // accepted by the engine; for a reference, hi is the last index the
                        // record table can hold (the level's own record count bounds it first)
  const char* label = nullptr;   // the editor's name of the field ("target x", "duration")
  const char* hint = nullptr;    // what the editor adds to the field's label, or null
};

struct OpcodeSchema {
  uint8_t opcode;       // the stored opcode byte, 0..8
  const char* name;     // the source's op = "..." name
  uint8_t argCount;     // args[0 .. argCount-1] are used
  EventArg args[3];
  bool takesCell;       // cell = [x, y] gives the first two arguments at that cell's centre
};

// Ticks a Wait, camera move or turn, caption or fade may last (the loader's limit).
constexpr int64_t kMaxEventTicks = kMaxScriptDuration;
// The opcodes 0..8 in order.
extern const OpcodeSchema kOpcodeSchemas[9];
const OpcodeSchema* opcodeSchema(uint32_t opcode);   // nullptr above 8
const char* opcodeName(uint32_t opcode);             // nullptr above 8
// "End, Wait, ..., TriggerPortal", for messages.
std::string opcodeNameList();

}  // namespace torvalevel
