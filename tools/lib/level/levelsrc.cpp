// Level source format: TOML text <-> the records of a level file <-> the file's bytes.
#include "levelsrc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "files.h"
#include "text.h"
#include "toml_bounds.h"
#include "cutscene/cutscene.h"

namespace torvalevel {

using torvaio::InputError;

// 0 '.', walls 1..4, 7, 9 as their digit, 5 'D' closed door, 6 'd' open door, 8 'G' glass,
// 10 'P' portal cell, 11..15 'V'..'Z' (walls drawn with the sprite slots' images).
const char kCellChars[17] = ".1234Dd7G9PVWXYZ";

namespace {

// The colours a source without ceiling / floor gets: the engine's start colours.
constexpr uint32_t kDefaultCeilingColor = 0x383838;
constexpr uint32_t kDefaultFloorColor = 0x222222;
// PlaySound's param0 that stops the sound playing.
constexpr uint32_t kStopSound = kScriptStopSound;

// The index is the kind byte of the behaviour word, so the order belongs to the format: "health"
// compiles to 2. readEntityBehavior and behaviorKeys bound it with the literals 5 and 4,
// describeBehavior with kLastEntityKind; a new name has to move all three.
const char* kKindNames[5] = {"none", "enemy", "health", "ammo", "key"};

// Used in both directions: readEntities turns a name into its slot, and spriteValue turns a slot
// back into the name when an editor saves.
struct SpriteName {
  const char* name;
  uint32_t slot;
};
// Slot names a source may use for `sprite` (6 holds the key in the sample campaign's pack).
constexpr SpriteName kSpriteNames[] = {{"key", 6},     {"lamp", 10},   {"barrel", 11},
                                       {"statue", 12}, {"enemy", 13},  {"health", 14},
                                       {"ammo", 15}};

// ---- Source reading ------------------------------------------------------------------------
class Reader {
 public:
  explicit Reader(std::string file) : file_(std::move(file)) {}

  [[noreturn]] void fail(const toml::node* at, const std::string& what) const {
    int line = at ? static_cast<int>(at->source().begin.line) : 0;
    fail(line, what);
  }
  // The message has the form FILE:LINE: what, the same form the bounds check gives for a line it
  // refuses.
  [[noreturn]] void fail(int line, const std::string& what) const {
    throw InputError(file_ + ":" + std::to_string(line > 0 ? line : 1) + ": " + what);
  }

  static int lineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

  // Every key of `t` must be one of `allowed`.
  void onlyKeys(const toml::table& t, const std::string& where,
                std::initializer_list<const char*> allowed) const {
    for (auto&& [k, v] : t) {
      // A key the format does not know is an error rather than being ignored, so a misspelt
      // optional key cannot silently fall back to its default. The list of known keys is put
      // together only for the message.
      bool ok = false;
      for (const char* a : allowed) ok = ok || k.str() == a;
      if (!ok) {
        std::string list;
        for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        fail(&v, where + ": unknown key '" + std::string(k.str()) + "' (known: " + list + ")");
      }
    }
  }

  // Both bounds are inclusive. Callers cast the result straight to the field's type, so the range
  // they pass is what keeps the cast from dropping bits, as 0..65535 does for a uint16_t.
  int64_t integer(const toml::node& n, const std::string& what, int64_t lo, int64_t hi) const {
    // Only an integer node is asked for its value: toml++ would convert a float such as 1e300
    // to int64_t, which does not fit.
    if (!n.is_integer()) fail(&n, what + " must be an integer");
    auto v = n.value<int64_t>();
    if (!v) fail(&n, what + " must be an integer");
    if (*v < lo || *v > hi) {
      fail(&n, what + " " + std::to_string(*v) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    return *v;
  }
  // An absent key comes back as nullopt, not 0, so that the caller can choose a default or leave
  // its field alone. A key that is present but wrong still fails.
  std::optional<int64_t> optInt(const toml::table& t, const char* key, const std::string& where,
                                int64_t lo, int64_t hi) const {
    const toml::node* n = t.get(key);
    if (!n) return std::nullopt;
    return integer(*n, where + ": " + key, lo, hi);
  }
  // A 32-bit field: any value from -2^31 to 2^32 - 1, stored as its low 32 bits.
  std::optional<uint32_t> optWord(const toml::table& t, const char* key,
                                  const std::string& where) const {
    // The wide range lets a source write a word signed or unsigned: -1 and 4294967295 both end as
    // 0xFFFFFFFF.
    auto v = optInt(t, key, where, INT32_MIN, UINT32_MAX);
    if (!v) return std::nullopt;
    return static_cast<uint32_t>(*v);
  }
  // The numbers 0 and 1 are refused here; a field that takes both forms, such as a portal's fade,
  // has to look at the node's type first.
  bool boolean(const toml::node& n, const std::string& what) const {
    if (!n.is_boolean()) fail(&n, what + " must be true or false");
    return *n.value<bool>();
  }
  // The reference points into the parsed tree, so it may be used only while the root table lives.
  // compileSource keeps that table until every record is read.
  const std::string& string(const toml::node& n, const std::string& what) const {
    if (!n.is_string()) fail(&n, what + " must be a string");
    return n.as_string()->get();
  }
  // A two-element [x, y] array.
  std::pair<int64_t, int64_t> pair(const toml::node& n, const std::string& what, int64_t lo,
                                   int64_t hi) const {
    // as_array gives null for a node of another type, so the one test covers both a wrong type and
    // a wrong length.
    const toml::array* a = n.as_array();
    if (!a || a->size() != 2) fail(&n, what + " must be [x, y]");
    return {integer(*a->get(0), what + " x", lo, hi), integer(*a->get(1), what + " y", lo, hi)};
  }
  // Text in UTF-8 converted to the Windows-1251 bytes the engine's font reads.
  std::string cp1251(const toml::node& n, const std::string& what, size_t maxBytes) const {
    // The limit counts converted bytes, not those of the source. A Cyrillic letter takes two bytes
    // in UTF-8 and one in Windows-1251, so 95 such letters fit a limit of 95 though the source
    // spends 190 on them.
    std::string out, bad;
    if (!torvaio::utf8ToCp1251(string(n, what), out, bad)) {
      fail(&n, what + ": the character '" + bad + "' has no Windows-1251 byte");
    }
    if (out.size() > maxBytes) {
      fail(&n, what + " takes " + std::to_string(out.size()) + " bytes; the record holds " +
                   std::to_string(maxBytes));
    }
    return out;
  }
  // The array form stores values that quoted text cannot give back, among them zeros in the middle
  // of a field. The std::string result keeps such zeros because its length is held apart from its
  // contents.
  std::string bytes(const toml::node& n, const std::string& what, size_t maxBytes) const {
    const toml::array* a = n.as_array();
    if (!a) fail(&n, what + " must be an array of byte values");
    if (a->size() > maxBytes) {
      fail(&n, what + " holds " + std::to_string(a->size()) + " bytes; the record holds " +
                   std::to_string(maxBytes));
    }
    std::string out;
    for (const toml::node& b : *a) out.push_back(static_cast<char>(integer(b, what, 0, 255)));
    return out;
  }

 private:
  std::string file_;
};

// The field is cleared first, so a shorter string is followed by zeros up to N: "lamp" in a
// 32-byte field leaves 28 of them. A string of N bytes or more fills the field and leaves no NUL,
// which is why callers check the length themselves.
template <size_t N>
void putText(char (&dst)[N], const std::string& s) {
  std::memset(dst, 0, N);
  std::memcpy(dst, s.data(), std::min(s.size(), N));
}

// The digits argument is a minimum width filled with zeros, so hex(0x22, 6) gives 0x000022 while a
// wider value is not cut. The buffer has room for the prefix, eight digits and the NUL.
std::string hex(uint32_t v, int digits = 0) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

// to_chars gives the shortest text that reads back as the same double, and a 32-bit value divided
// by 65536 is exact in a double. Compiling the text therefore restores the stored number: 98304
// becomes 1.5 and returns as 98304.
std::string fixedToString(int32_t v) {   // a 16.16 value as a TOML float
  double d = static_cast<double>(v) / 65536.0;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, r.ptr);
  // A whole number prints without a point, and TOML would read it as an integer; 65536 is
  // therefore written as 1.0.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

// One quoted TOML basic string for Windows-1251 bytes; false when a byte has no character.
bool quoteCp1251(const char* data, size_t n, std::string& out) {
  // The output is replaced, not appended to, and holds an unfinished string when the function
  // returns false. Callers use it only after a true result.
  out = "\"";
  for (size_t i = 0; i < n; ++i) {
    auto b = static_cast<uint8_t>(data[i]);
    int32_t u = torvaio::cp1251ToUnicode(b);
    // Only byte 0x98 gets here. textField then falls back to the byte array, while rawHeaderFields
    // has no such form for the magic and throws.
    if (u < 0) return false;
    if (b == '"') out += "\\\"";
    else if (b == '\\') out += "\\\\";
    else if (b == '\n') out += "\\n";
    else if (b < 0x20 || b == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", b);
      out += buf;
    } else {
      torvaio::appendUtf8(out, static_cast<uint32_t>(u));
    }
  }
  out += "\"";
  return true;
}

// A fixed-size NUL-terminated field as `key = "text"` when that gives its bytes back exactly,
// else as `bytesKey = [..]`.
std::string textField(const char* data, size_t size, const char* key, const char* bytesKey) {
  // The text ends at the first NUL; n equal to size means that there is none.
  size_t n = 0;
  while (n < size && data[n] != 0) ++n;
  // Bytes left behind the first NUL would be lost in a quoted string. A field starting 65, 66, 0,
  // 67 therefore goes out as an array, although its text reads "AB".
  bool tailZero = true;
  for (size_t i = n; i < size; ++i) tailZero = tailZero && data[i] == 0;
  std::string quoted;
  if (n < size && tailZero && quoteCp1251(data, n, quoted)) return std::string(key) + " = " + quoted;
  // Trailing zeros are left out of the array because putText clears the field before it copies.
  // The example above is written as [65, 66, 0, 67], whatever the size of the field.
  size_t last = size;
  while (last > 0 && data[last - 1] == 0) --last;
  std::string s = std::string(bytesKey) + " = [";
  for (size_t i = 0; i < last; ++i) {
    s += (i ? ", " : "") + std::to_string(static_cast<uint8_t>(data[i]));
  }
  return s + "]";
}

// The figures shown are the decoded ones, not the raw bytes of the word. An entity with no
// behaviour word is described by what its sprite slot makes of it, and the ending added last says
// so.
std::string describeBehavior(uint32_t word, uint32_t sprite) {
  const EntityBehavior b = decodeBehavior(word, sprite);
  const int32_t kind = b.kind, hp = b.hitPoints, speed = b.speed, range = b.range;
  std::string s = kind <= kLastEntityKind ? kKindNames[kind] : "kind " + std::to_string(kind) + " (none)";
  // Only the word 0 is called scenery. A nonzero word whose kind byte is 0 keeps the name "none",
  // which tells the two apart in listings.
  if (kind == KindNone && word == 0) s = "scenery";
  if (kind == Enemy) {
    s += ", " + std::to_string(hp) + " hit points, speed " + std::to_string(speed) +
         ", chases within " + std::to_string(range) + " units";
  }
  if (word == 0) s += " (from the sprite slot)";
  return s;
}

}  // namespace

namespace {
constexpr const char* kTicks = "ticks (60 per second)";
constexpr int64_t kLastText = kMaxTexts - 1;
constexpr int64_t kLastWorldUnit = kMaxEntityCoord;
}  // namespace

// The names come from the engine's own opcode table (the loader's messages use the same ones);
// this table adds how the source writes each argument, its unit and its range.
namespace {
// The reference spells out the array's length, so an engine table with another number of opcodes
// stops the build here instead of leaving the rows below out of step.
constexpr const ScriptOpcodeInfo (&kOps)[kScriptOpcodeCount] = kScriptOpcodes;
}  // namespace

// opcodeSchema uses the opcode as an index, so the rows must stand in the order of the opcode
// values. A row that takes a cell must have x and y as its first two arguments: readEvents fills
// args[0] and args[1] from the cell, and writeSource goes on at argument 2. The ranges given here
// are not applied by readEvents, which accepts any 32-bit number.
const OpcodeSchema kOpcodeSchemas[9] = {
    {End, kOps[End].name, 0, {}, false},
    {Wait, kOps[Wait].name, 1,
     {{kOps[Wait].params[0], EventSlot::Param0, ArgValue::Number, kTicks, 0, kMaxEventTicks, "duration"}}, false},
    {MoveCamera, kOps[MoveCamera].name, 3,
     {{kOps[MoveCamera].params[0], EventSlot::Param0, ArgValue::Number, "world units (64 per cell)", 0, kLastWorldUnit,
       "target x"},
      {kOps[MoveCamera].params[1], EventSlot::Param1, ArgValue::Number, "world units (64 per cell)", 0, kLastWorldUnit,
       "target y"},
      {kOps[MoveCamera].params[2], EventSlot::Param2, ArgValue::Number, kTicks, 0, kMaxEventTicks, "duration"}},
     true},
    {TurnCamera, kOps[TurnCamera].name, 2,
     {{kOps[TurnCamera].params[0], EventSlot::Param0, ArgValue::Number, "angle units (512 per turn)", 0, kMaxHeading,
       "heading"},
      {kOps[TurnCamera].params[1], EventSlot::Param1, ArgValue::Number, kTicks, 0, kMaxEventTicks, "duration"}},
     false},
    {ShowCaption, kOps[ShowCaption].name, 2,
     {{kOps[ShowCaption].params[0], EventSlot::Param0, ArgValue::TextRef, "text record", 0, kLastText, "text"},
      {kOps[ShowCaption].params[1], EventSlot::Param1, ArgValue::Number, "ticks (60 per second; 0 = until hidden)", 0,
       kMaxEventTicks, "duration", "0 = until hidden"}},
     false},
    {HideCaption, kOps[HideCaption].name, 0, {}, false},
    {PlaySound, kOps[PlaySound].name, 2,
     {{kOps[PlaySound].params[0], EventSlot::Param0, ArgValue::SoundRef, "text record naming a .wav file", 0, kLastText,
       "sound text", "-1 = stop: 4294967295"},
      {kOps[PlaySound].flagName, EventSlot::Flag, ArgValue::Boolean, "true = loop, false = once", 0, 1, "loop"}},
     false},
    {FadeScreen, kOps[FadeScreen].name, 2,
     {{kOps[FadeScreen].params[0], EventSlot::Param0, ArgValue::Number, "sixteenths of darkness (16 = black)", 0,
       kScriptFadeSteps, "fade level"},
      {kOps[FadeScreen].params[1], EventSlot::Param1, ArgValue::Number, kTicks, 0, kMaxEventTicks, "duration"}},
     false},
    {TriggerPortal, kOps[TriggerPortal].name, 1,
     {{kOps[TriggerPortal].params[0], EventSlot::Param0, ArgValue::PortalRef, "portal record", 0, kMaxPortals - 1,
       "portal"}},
     false},
};

// An opcode above 8 gives null rather than an error. Sources may hold such numbers, and readers
// and writers then use only the raw slots param0, param1, param2 and flag.
const OpcodeSchema* opcodeSchema(uint32_t opcode) { return opcode <= 8 ? &kOpcodeSchemas[opcode] : nullptr; }
const char* opcodeName(uint32_t opcode) { return opcode <= 8 ? kOpcodeSchemas[opcode].name : nullptr; }

// readOpcode puts this list into its messages, so a row added to the table shows up there without
// further work.
std::string opcodeNameList() {
  std::string list;
  for (const OpcodeSchema& s : kOpcodeSchemas) list += (list.empty() ? "" : ", ") + std::string(s.name);
  return list;
}

// ---- Compile --------------------------------------------------------------------------------
namespace {

// torvatoml has a constant of the same name that bounds a whole source; this one is for a single
// record.
constexpr size_t kMaxTextBytes = 95;   // a text record's bytes before its NUL

// The ids that events name instead of an index.
struct SourceIds {
  // Each id leads to the index of its record in source order, which is the number an event stores.
  // Sounds have no map of their own, since a sound argument names a text record.
  std::map<std::string, uint32_t> texts, portals;
};

// A syntax error of the parser is turned into the same FILE:LINE message as the other faults, so
// callers have one exception type to catch. The recursion bounds must have been checked before
// this call.
toml::table parseSource(const Reader& rd, const std::string& text, const std::string& file) {
  try {
    return toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    rd.fail(static_cast<int>(e.source().begin.line), std::string(e.description()));
  }
}

// The [[key]] tables of the root, in order (none when the key is absent).
std::vector<const toml::table*> recordTables(const Reader& rd, const toml::table& root, const char* key) {
  // The pointers lead into the root table and must not outlive it. Their order is the order in the
  // source, and a position in this list becomes the index of the record.
  std::vector<const toml::table*> out;
  const toml::node* n = root.get(key);
  if (!n) return out;
  const toml::array* a = n->as_array();
  if (!a) rd.fail(n, std::string(key) + " must be written as [[" + key + "]] tables");
  for (const toml::node& e : *a) {
    // An array of plain values, such as entity = [1, 2], passes the array test and is refused here
    // at its first element.
    if (!e.as_table()) rd.fail(&e, std::string(key) + " must be written as [[" + key + "]] tables");
    out.push_back(e.as_table());
  }
  return out;
}

// The id = "..." labels of texts or portals, each naming its record's index.
std::map<std::string, uint32_t> collectIds(const Reader& rd, const std::vector<const toml::table*>& ts,
                                           const char* what) {
  // Records without an id are skipped but still counted, so with an id only on the third text the
  // map holds that id with index 2.
  std::map<std::string, uint32_t> ids;
  for (size_t i = 0; i < ts.size(); ++i) {
    if (const toml::node* id = ts[i]->get("id")) {
      const std::string& s = rd.string(*id, std::string(what) + " id");
      // The check covers portals as well as texts, although only a sound argument gives the word a
      // meaning.
      if (s == "stop") rd.fail(id, "the id \"stop\" is reserved (PlaySound sound = \"stop\")");
      // emplace leaves an existing entry alone and reports that through its second value, so the
      // message points at the later of the two uses.
      if (!ids.emplace(s, static_cast<uint32_t>(i)).second) {
        rd.fail(id, std::string(what) + " id \"" + s + "\" is used twice");
      }
    }
  }
  return ids;
}

// version, start, colours and flags; the magic, size and counts take their usual values.
void readHeader(const Reader& rd, const toml::table& root, LevelData& level) {
  // Runs before the records are read, because the version decides how entity positions are stored.
  // The counts are filled in later by setCounts.
  LevelHeader& h = level.header;
  std::memcpy(h.magic, "TVLN", 4);
  h.width = h.height = 32;
  h.version = 4;
  if (const toml::node* v = root.get("version")) {
    h.version = static_cast<uint16_t>(rd.integer(*v, "version", kMinLevelVersion, kMaxLevelVersion));
    // The line is remembered only for a key that is present; a source without version compiles as
    // version 4 and leaves headerLine as it was.
    level.headerLine = Reader::lineOf(*v);
  }
  if (const toml::node* s = root.get("start")) {
    const toml::table* t = s->as_table();
    if (!t) rd.fail(s, "start must be a table { x = .., y = .., angle = .. }");
    rd.onlyKeys(*t, "start", {"x", "y", "angle"});
    level.startLine = Reader::lineOf(*s);
    // x and y must be known to exist before the next two lines, which dereference their optionals
    // without a test. Only the angle may be missing, and then it is 0.
    if (!t->get("x") || !t->get("y")) rd.fail(s, "start needs x and y (a cell)");
    h.startX = static_cast<uint16_t>(*rd.optInt(*t, "x", "start", 0, 65535));
    h.startY = static_cast<uint16_t>(*rd.optInt(*t, "y", "start", 0, 65535));
    h.startAngle = static_cast<uint16_t>(rd.optInt(*t, "angle", "start", 0, 65535).value_or(0));
  } else {
    rd.fail(1, "the level needs a start = { x = .., y = .., angle = .. }");
  }
  if (const toml::node* c = root.get("ceiling")) level.ceilingLine = Reader::lineOf(*c);
  if (const toml::node* f = root.get("floor")) level.floorLine = Reader::lineOf(*f);
  h.ceilingColor = rd.optWord(root, "ceiling", "level").value_or(kDefaultCeilingColor);
  h.floorColor = rd.optWord(root, "floor", "level").value_or(kDefaultFloorColor);
  // Both keys write the same field, so a source with both would have one silently override the
  // other.
  if (root.get("autostart") && root.get("flags")) {
    rd.fail(root.get("flags"), "give either autostart or flags, not both");
  }
  // autostart = true stores the whole field as 1. Any other combination of bits has to be written
  // with flags.
  if (const toml::node* a = root.get("autostart")) h.flags = rd.boolean(*a, "autostart") ? 1 : 0;
  if (auto f = rd.optInt(root, "flags", "level", 0, 65535)) h.flags = static_cast<uint16_t>(*f);
}

// 32 rows of 32 cell characters.
void readGrid(const Reader& rd, const toml::table& root, LevelData& level) {
  const toml::node* g = root.get("grid");
  if (!g) rd.fail(1, "the level needs a grid of 32 rows");
  const toml::array* rows = g->as_array();
  // A grid that is no array is reported as having 0 rows, since there is nothing to count.
  if (!rows || rows->size() != 32) {
    rd.fail(g, "grid must be an array of 32 rows, found " +
                   std::to_string(rows ? rows->size() : 0));
  }
  for (size_t y = 0; y < 32; ++y) {
    const toml::node& rowNode = *rows->get(y);
    const std::string& row = rd.string(rowNode, "grid row " + std::to_string(y));
    level.gridLines[y] = Reader::lineOf(rowNode);
    // The length is counted in UTF-8 bytes. A row of 32 characters with one Cyrillic letter counts
    // 33 and is refused here, before its characters are looked at.
    if (row.size() != 32) {
      rd.fail(&rowNode, "grid row " + std::to_string(y) + " has " + std::to_string(row.size()) +
                            " characters; every row has 32");
    }
    for (size_t x = 0; x < 32; ++x) {
      const char* at = std::strchr(kCellChars, row[x]);
      // strchr also finds the terminating NUL of kCellChars, at index 16, so a NUL in the row has
      // to be ruled out by itself or it would be stored as cell value 16.
      if (row[x] == 0 || at == nullptr) {
        rd.fail(&rowNode, "grid row " + std::to_string(y) + " column " + std::to_string(x) +
                              ": '" + std::string(1, row[x]) +
                              "' is not a cell character (" + kCellChars + ")");
      }
      // The position in kCellChars is the cell value, so 'D' gives 5 and 'V' gives 11. Rows follow
      // each other in the grid: column 3 of row 2 is at 3 + 2 * 32 = 67.
      level.grid[x + y * 32] = static_cast<uint8_t>(at - kCellChars);
    }
  }
}

void readTexts(const Reader& rd, const std::vector<const toml::table*>& tables, LevelData& level) {
  for (size_t i = 0; i < tables.size(); ++i) {
    const toml::table& t = *tables[i];
    std::string where = "text " + std::to_string(i);
    rd.onlyKeys(t, where, {"id", "text", "bytes"});
    TextRecord rec{};
    const toml::node* s = t.get("text");
    const toml::node* b = t.get("bytes");
    // The two tests are equal both when neither key is given and when both are, so one comparison
    // refuses both cases.
    if ((s != nullptr) == (b != nullptr)) rd.fail(&t, where + ": give exactly one of text and bytes");
    // A text ends with its NUL inside the 96-byte record, so it holds 95 bytes; `bytes` may fill
    // all 96 (a test file the loader refuses).
    putText(rec.text, s ? rd.cp1251(*s, where + ": text", kMaxTextBytes) : rd.bytes(*b, where + ": bytes", 96));
    level.texts.push_back(rec);
    // The line list grows with the record list, so both share an index. checkVersionHoldsRecords
    // and setCounts rely on that to name the line of a record.
    level.textLines.push_back(Reader::lineOf(t));
  }
}

void readPortals(const Reader& rd, const std::vector<const toml::table*>& tables, LevelData& level) {
  for (size_t i = 0; i < tables.size(); ++i) {
    const toml::table& t = *tables[i];
    std::string where = "portal " + std::to_string(i);
    rd.onlyKeys(t, where, {"id", "cell", "level", "levelBytes", "dest", "angle", "fade"});
    Portal p{};
    const toml::node* c = t.get("cell");
    if (!c) rd.fail(&t, where + ": needs cell = [x, y]");
    // The range is that of the stored bytes, not of the grid. A cell such as [40, 2] compiles, and
    // this reader leaves judging it to others.
    auto [cx, cy] = rd.pair(*c, where + ": cell", 0, 255);
    p.cellX = static_cast<uint8_t>(cx);
    p.cellY = static_cast<uint8_t>(cy);
    const toml::node* s = t.get("level");
    const toml::node* b = t.get("levelBytes");
    if ((s != nullptr) == (b != nullptr)) rd.fail(&t, where + ": give exactly one of level and levelBytes");
    // Unlike a text record, the name may take all 32 bytes and then has no NUL. The writers put
    // such a full field out as levelBytes, which gives back the same bytes.
    putText(p.levelName, s ? rd.cp1251(*s, where + ": level", 32) : rd.bytes(*b, where + ": levelBytes", 32));
    const toml::node* d = t.get("dest");
    if (!d) rd.fail(&t, where + ": needs dest = [x, y] (a cell of the destination level)");
    auto [dx, dy] = rd.pair(*d, where + ": dest", 0, 65535);
    p.destX = static_cast<uint16_t>(dx);
    p.destY = static_cast<uint16_t>(dy);
    p.destAngle = static_cast<uint16_t>(rd.optInt(t, "angle", where, 0, 65535).value_or(0));
    if (const toml::node* f = t.get("fade")) {
      // A number is accepted beside true and false so that a stored byte of 2 or more can be
      // written in a source.
      p.fade = f->is_boolean() ? (rd.boolean(*f, where + ": fade") ? 1 : 0)
                               : static_cast<uint8_t>(rd.integer(*f, where + ": fade", 0, 255));
    }
    level.portals.push_back(p);
    level.portalLines.push_back(Reader::lineOf(t));
  }
}

// x and y of an entity: cell = [x, y], world units, or the stored values; version 1 stores
// 16.16 fixed point.
void readEntityPosition(const Reader& rd, const toml::table& t, const std::string& where, bool fixed, Entity& e) {
  // In version 1 the value is multiplied by 65536 before it is stored, so only what still fits 32
  // bits may pass: 32767 * 65536 is 2147418112, and -32768 * 65536 is exactly the lowest 32-bit
  // value.
  const int64_t worldLo = fixed ? -32768 : INT32_MIN, worldHi = fixed ? 32767 : INT32_MAX;
  int given = (t.get("cell") ? 1 : 0);
  int32_t* coords[2] = {&e.x, &e.y};
  const char* keys[2] = {"x", "y"};
  const char* rawKeys[2] = {"rawX", "rawY"};
  if (const toml::node* c = t.get("cell")) {
    auto [cx, cy] = rd.pair(*c, where + ": cell", 0, kGridSize - 1);
    // A cell stands for its centre. At 64 units per cell, cell 3 gives 3 * 64 + 32 = 224, which
    // version 1 stores as 224 * 65536 = 14680064.
    int64_t v[2] = {cx * kCellSize + kCellSize / 2, cy * kCellSize + kCellSize / 2};
    for (int k = 0; k < 2; ++k) *coords[k] = static_cast<int32_t>(fixed ? v[k] * 65536 : v[k]);
  }
  for (int k = 0; k < 2; ++k) {
    const toml::node* w = t.get(keys[k]);
    const toml::node* r = t.get(rawKeys[k]);
    // Counted for each axis apart, so x may be in world units while y is the stored value. A cell
    // counts for both axes: cell together with x makes 2, a missing y makes 0, and both are
    // refused.
    if ((w ? 1 : 0) + (r ? 1 : 0) + given != 1) {
      rd.fail(&t, where + ": give the position once: cell = [x, y], or " + keys[k] + " (world units) or " +
                      rawKeys[k] + " (the stored value)");
    }
    if (w) {
      int64_t v = rd.integer(*w, where + ": " + keys[k], worldLo, worldHi);
      *coords[k] = static_cast<int32_t>(fixed ? v * 65536 : v);
    }
    // The stored value goes in unscaled whatever the version. Above 2147483647 it is taken as the
    // unsigned spelling of a negative number, as its low 32 bits.
    if (r) *coords[k] = static_cast<int32_t>(rd.integer(*r, where + ": " + rawKeys[k], INT32_MIN, UINT32_MAX));
  }
}

// The behaviour word: given whole, or as kind / hitPoints / speed / range bytes.
void readEntityBehavior(const Reader& rd, const toml::table& t, const std::string& where, Entity& e) {
  // The presence of a key counts, not its value, so even kind = "none" beside behavior is refused.
  const bool named = t.get("kind") || t.get("hitPoints") || t.get("speed") || t.get("range");
  if (const toml::node* b = t.get("behavior")) {
    if (named) rd.fail(b, where + ": give behavior as one word or as kind/hitPoints/speed/range, not both");
    e.behavior = static_cast<uint32_t>(rd.integer(*b, where + ": behavior", 0, UINT32_MAX));
    return;
  }
  // With no key at all the word stays 0, which leaves the decision to the sprite slot.
  if (!named) return;
  uint32_t kind = 0;
  if (const toml::node* k = t.get("kind")) {
    if (k->is_string()) {
      const std::string& name = k->as_string()->get();
      bool found = false;
      for (uint32_t n = 0; n < 5; ++n) {
        if (name == kKindNames[n]) { kind = n; found = true; }
      }
      if (!found) rd.fail(k, where + ": kind \"" + name + "\" is not one of none, enemy, health, ammo, key");
    } else {
      // A number reaches kind bytes that have no name. behaviorKeys writes those as numbers too,
      // so they survive a save.
      kind = static_cast<uint32_t>(rd.integer(*k, where + ": kind", 0, 255));
    }
  }
  // A byte of 0 in the word means "the default": a source leaves the key out for that, so 0 is
  // refused rather than silently turned into 100 hit points.
  auto byte = [&](const char* key, const char* byDefault) -> uint32_t {
    const toml::node* n = t.get(key);
    if (n == nullptr) return 0;
    if (n->is_integer() && *n->value<int64_t>() == 0) {
      rd.fail(n, where + ": " + key + " 0 is outside 1..255 (leave it out for the default, " + byDefault + ")");
    }
    return static_cast<uint32_t>(rd.integer(*n, where + ": " + key, 1, 255));
  };
  uint32_t hp = byte("hitPoints", "100");
  uint32_t speed = byte("speed", "2 units per tick");
  uint32_t range = byte("range", "6 cells");
  // One byte each, the kind lowest. An enemy with 50 hit points, speed 3 and range 8 becomes 1 |
  // 50 << 8 | 3 << 16 | 8 << 24, or 0x08033201.
  e.behavior = kind | (hp << 8) | (speed << 16) | (range << 24);
  // The word can be 0 here only when kind was given as none or 0, since the other keys refuse 0;
  // the kind key named in the message therefore exists. The entity's sprite has to be set before
  // this function runs.
  if (e.behavior == 0 && spriteKind(e.sprite) != KindNone) {
    rd.fail(t.get("kind"), where + ": kind \"none\" with no other byte is the word 0, which lets sprite " +
                               std::to_string(e.sprite) + " decide the kind; give hitPoints too, or another sprite");
  }
}

void readEntities(const Reader& rd, const std::vector<const toml::table*>& tables, LevelData& level) {
  for (size_t i = 0; i < tables.size(); ++i) {
    const toml::table& t = *tables[i];
    std::string where = "entity " + std::to_string(i);
    rd.onlyKeys(t, where, {"x", "y", "rawX", "rawY", "cell", "sprite", "scale", "behavior", "kind",
                           "hitPoints", "speed", "range"});
    Entity e{};
    // The position depends on the version already read from the header, and the behaviour further
    // down on the sprite read in between, so these steps cannot change places.
    readEntityPosition(rd, t, where, level.header.version == 1, e);
    const toml::node* sp = t.get("sprite");
    if (!sp) rd.fail(&t, where + ": needs a sprite (texture slot 1..15, 0 = inactive)");
    if (sp->is_string()) {
      const std::string& name = sp->as_string()->get();
      bool found = false;
      for (const SpriteName& sn : kSpriteNames) {
        if (name == sn.name) { e.sprite = sn.slot; found = true; }
      }
      if (!found) rd.fail(sp, where + ": sprite \"" + name + "\" is not a slot name (key, lamp, barrel, statue, enemy, health, ammo)");
    } else {
      // Any 32-bit number is stored, also one that is no texture slot.
      e.sprite = static_cast<uint32_t>(rd.integer(*sp, where + ": sprite", 0, UINT32_MAX));
    }
    if (const toml::node* sc = t.get("scale")) {
      double v;
      // A whole number is accepted as well, so scale = 2 means the same as 2.0. Without the key
      // the field stays 0, and the writers leave the key out for 0.
      if (sc->is_integer()) v = static_cast<double>(*sc->value<int64_t>());
      else if (sc->is_floating_point()) v = *sc->value<double>();
      else rd.fail(sc, where + ": scale must be a number (1.0 = natural size)");
      // The 16.16 form is the nearest multiple of 1/65536; 1.5 becomes 98304.
      double raw = std::round(v * 65536.0);
      // The range test is negated rather than turned round because every comparison with NaN is
      // false; written as two "outside" tests it would let NaN through to the cast. Only the width
      // of the field is tested here, so a scale of 20.0 passes.
      if (!(raw >= INT32_MIN && raw <= INT32_MAX)) {   // the stored 16.16 cannot hold it (or NaN)
        char shown[32];
        std::snprintf(shown, sizeof shown, "%g", v);
        rd.fail(sc, where + ": scale " + shown + (v < 0 ? " is less than 0.0" : v > 0 ? " is more than 16.0" : " is not 0.0..16.0"));
      }
      e.scale = static_cast<int32_t>(raw);
    }
    readEntityBehavior(rd, t, where, e);
    level.entities.push_back(e);
    level.entityLines.push_back(Reader::lineOf(t));
  }
}

// The order follows the values of EventSlot, because readEvents casts the index of a key here to
// its slot.
const char* const kRawSlotKeys[4] = {"param0", "param1", "param2", "flag"};

// The opcode of an event: a name of the table or a number 0..255.
uint8_t readOpcode(const Reader& rd, const toml::table& t, const std::string& where) {
  const toml::node* op = t.get("op");
  if (!op) rd.fail(&t, where + ": needs an op (" + opcodeNameList() + ")");
  // A number needs no row in the table. Event opcodes from 9 to 255 compile this way, with their
  // arguments in the raw slots.
  if (!op->is_string()) return static_cast<uint8_t>(rd.integer(*op, where + ": op", 0, 255));
  const std::string& name = op->as_string()->get();
  for (const OpcodeSchema& s : kOpcodeSchemas) {
    if (name == s.name) return s.opcode;
  }
  rd.fail(op, where + ": op \"" + name + "\" is not an opcode name (" + opcodeNameList() + ")");
}

// Every key of the event must be tick, op, one of its opcode's arguments or a raw slot.
void checkEventKeys(const Reader& rd, const toml::table& t, const std::string& where, uint8_t opcode) {
  // For an opcode without a schema only the common keys are allowed. The set decides and the list
  // feeds the message, so a new kind of key has to be added to both.
  const OpcodeSchema* schema = opcodeSchema(opcode);
  std::set<std::string> allowed = {"tick", "op", "param0", "param1", "param2", "flag"};
  std::string list;
  if (schema) {
    for (int a = 0; a < schema->argCount; ++a) {
      allowed.insert(schema->args[a].key);
      list += std::string(", ") + schema->args[a].key;
    }
    if (schema->takesCell) {
      allowed.insert("cell");
      list += ", cell";
    }
  }
  for (auto&& [k, v] : t) {
    if (!allowed.count(std::string(k.str()))) {
      rd.fail(&v, where + ": unknown key '" + std::string(k.str()) + "' for " +
                      (schema ? std::string(schema->name) : "op " + std::to_string(opcode)) +
                      " (known: tick, op" + list + ", param0, param1, param2, flag)");
    }
  }
}

// The ids must have been collected from all texts and portals before this runs; where those tables
// stand in the file does not matter, so an event may name a text that is written below it.
void readEvents(const Reader& rd, const std::vector<const toml::table*>& tables, const SourceIds& ids,
                LevelData& level) {
  for (size_t i = 0; i < tables.size(); ++i) {
    const toml::table& t = *tables[i];
    std::string where = "event " + std::to_string(i);
    ScriptEvent ev{};
    const toml::node* tk = t.get("tick");
    if (!tk) rd.fail(&t, where + ": needs a tick");
    ev.tick = static_cast<uint16_t>(rd.integer(*tk, where + ": tick", 0, 65535));
    ev.opcode = readOpcode(rd, t, where);
    checkEventKeys(rd, t, where, ev.opcode);

    uint32_t* params[3] = {&ev.param0, &ev.param1, &ev.param2};
    // One mark for each slot, the flag last. They catch an argument given twice in different
    // spellings, such as sound and param0 of a PlaySound, where the later would otherwise win
    // unnoticed.
    bool set[4] = {};
    // Each source of an argument goes through here: named keys, the cell and the raw slots. The
    // slot's value serves as an index, so Param0 to Param2 must be 0 to 2 and Flag 3.
    auto put = [&](EventSlot slot, uint32_t value, const toml::node* at, const char* key) {
      const int s = static_cast<int>(slot);
      if (set[s]) rd.fail(at, where + ": " + key + " gives an argument that is already given");
      set[s] = true;
      if (slot == EventSlot::Flag) ev.flag = static_cast<uint8_t>(value);
      else *params[s] = value;
    };
    // A string is looked up as an id and a number is taken as the index itself. The number is not
    // compared with the records present, so a reference past the last record compiles.
    auto reference = [&](const toml::node& n, const EventArg& a, const std::map<std::string, uint32_t>& names) {
      if (n.is_string()) {
        const std::string& s = n.as_string()->get();
        // Tested before the lookup. It hides no record, because collectIds refuses "stop" as an
        // id.
        if (a.value == ArgValue::SoundRef && s == "stop") return kStopSound;
        auto it = names.find(s);
        if (it == names.end()) rd.fail(&n, where + ": " + a.key + " \"" + s + "\" names no record with that id");
        return it->second;
      }
      return static_cast<uint32_t>(rd.integer(n, where + ": " + a.key, INT32_MIN, UINT32_MAX));
    };
    const OpcodeSchema* schema = opcodeSchema(ev.opcode);
    for (int k = 0; schema && k < schema->argCount; ++k) {
      const EventArg& a = schema->args[k];
      const toml::node* n = t.get(a.key);
      // A missing argument is not an error; its slot keeps the 0 the event started with.
      if (!n) continue;
      uint32_t v = 0;
      switch (a.value) {
        case ArgValue::TextRef:
        case ArgValue::SoundRef: v = reference(*n, a, ids.texts); break;
        case ArgValue::PortalRef: v = reference(*n, a, ids.portals); break;
        case ArgValue::Boolean: v = rd.boolean(*n, where + ": " + a.key) ? 1 : 0; break;
        case ArgValue::Number:
          // The low 32 bits are stored, so -1 becomes 4294967295.
          v = static_cast<uint32_t>(rd.integer(*n, where + ": " + a.key, INT32_MIN, UINT32_MAX));
          break;
      }
      put(a.slot, v, n, a.key);
    }
    // The schema is tested first because an unknown opcode has none. checkEventKeys has already
    // refused a cell for opcodes that take none.
    if (const toml::node* c = schema && schema->takesCell ? t.get("cell") : nullptr) {
      auto [cx, cy] = rd.pair(*c, where + ": cell", 0, kGridSize - 1);
      // The camera target is the centre of the cell: [3, 5] gives x = 224 and y = 352. Giving a
      // coordinate beside the cell fails in put, since its slot is already taken.
      put(schema->args[0].slot, static_cast<uint32_t>(cx * 64 + 32), c, "cell");
      put(schema->args[1].slot, static_cast<uint32_t>(cy * 64 + 32), c, "cell");
    }
    // The raw slots come last, so when a slot is given twice the message names the raw key.
    for (int k = 0; k < 4; ++k) {
      const toml::node* n = t.get(kRawSlotKeys[k]);
      if (!n) continue;
      uint32_t v = k == 3 ? static_cast<uint32_t>(rd.integer(*n, where + ": flag", 0, 255))
                          : static_cast<uint32_t>(rd.integer(*n, where + ": " + kRawSlotKeys[k], INT32_MIN, UINT32_MAX));
      put(static_cast<EventSlot>(k), v, n, kRawSlotKeys[k]);
    }
    level.events.push_back(ev);
    level.eventLines.push_back(Reader::lineOf(t));
  }
}

// Records the level's version cannot store.
void checkVersionHoldsRecords(const Reader& rd, const LevelData& level) {
  const uint16_t version = level.header.version;
  // The first record's line is reported. Versions 2 and 3 may hold portals but neither events nor
  // texts, which the tests below see to.
  if (version == 1 && !level.portals.empty()) {
    rd.fail(level.portalLines[0], "version 1 files hold no portal records (use version 2 or later)");
  }
  if (version < 4 && !level.events.empty()) {
    rd.fail(level.eventLines[0], "script events need version 4");
  }
  if (version < 4 && !level.texts.empty()) {
    rd.fail(level.textLines[0], "text records need version 4");
  }
}

// The counts are 16-bit fields: a number of records they cannot hold is refused with the real
// number, never stored wrapped (a wrapped count can even look valid).
void setCounts(const Reader& rd, LevelData& level) {
  LevelHeader& h = level.header;
  // The lines and the header field are held by reference, so assigning to stored in the loop
  // writes the header itself.
  struct Count { const char* table; size_t records; size_t capacity; const std::vector<int>& lines; uint16_t& stored; };
  Count counts[] = {{"entity", level.entities.size(), kMaxEntities, level.entityLines, h.entityCount},
                    {"portal", level.portals.size(), kMaxPortals, level.portalLines, h.portalCount},
                    {"event", level.events.size(), kMaxEvents, level.eventLines, h.eventCount},
                    {"text", level.texts.size(), kMaxTexts, level.textLines, h.textCount}};
  for (Count& c : counts) {
    // Named at the first record past the capacity, in the words the loader's count rule takes
    // for a source.
    if (c.records > UINT16_MAX) {
      // The index is valid because there is a line for each record and more than 65535 records
      // here, far beyond the capacity. A number over the capacity that still fits 16 bits is
      // stored as it is.
      rd.fail(c.lines[c.capacity], std::to_string(c.records) + " [[" + c.table + "]] records; a level holds at most " +
                                       std::to_string(c.capacity));
    }
    c.stored = static_cast<uint16_t>(c.records);
  }
}

// raw = { ... }: header fields as stored, for the fields a version ignores and for test files.
void readRawHeader(const Reader& rd, const toml::table& root, LevelHeader& h) {
  // This has to run after setCounts, whose counts it replaces. A raw field changes only the
  // header: the grid and the record lists stay as they were read.
  const toml::node* r = root.get("raw");
  if (!r) return;
  const toml::table* t = r->as_table();
  if (!t) rd.fail(r, "raw must be a table");
  rd.onlyKeys(*t, "raw", {"magic", "width", "height", "entityCount", "portalCount", "eventCount", "textCount"});
  if (const toml::node* m = t->get("magic")) {
    const std::string& s = rd.string(*m, "raw: magic");
    // The field is copied as four UTF-8 bytes, without conversion, so the length is counted in
    // bytes.
    if (s.size() != 4) rd.fail(m, "raw: magic must be 4 characters");
    std::memcpy(h.magic, s.data(), 4);
  }
  // A key that is absent leaves the value worked out before, so a source names only the fields
  // that differ.
  auto field = [&](const char* key, uint16_t& dst) {
    if (auto v = rd.optInt(*t, key, "raw", 0, 65535)) dst = static_cast<uint16_t>(*v);
  };
  field("width", h.width);
  field("height", h.height);
  field("entityCount", h.entityCount);
  field("portalCount", h.portalCount);
  field("eventCount", h.eventCount);
  field("textCount", h.textCount);
}

}  // namespace

// Faults in the source are thrown as InputError, and no partly filled level comes back. Comments
// are not gathered here: readSourceNotes takes them from the same text, and the caller puts the
// result in the level's notes.
LevelData compileSource(const std::string& text, const std::string& file) {
  Reader rd(file);
  // This must come before the parser, whose recursion depth follows the nesting of the text. The
  // message already names file and line, so it is thrown as it stands.
  if (std::string bound = torvatoml::check(text, file); !bound.empty()) throw InputError(bound);
  const toml::table root = parseSource(rd, text, file);
  // Unknown keys are refused before anything is read, so a misspelt grid is reported under its own
  // name rather than as a missing grid.
  rd.onlyKeys(root, "level", {"version", "start", "ceiling", "floor", "autostart", "flags", "grid",
                              "raw", "entity", "portal", "text", "event"});
  LevelData level;
  readHeader(rd, root, level);
  readGrid(rd, root, level);
  SourceIds ids;
  const auto texts = recordTables(rd, root, "text");
  ids.texts = collectIds(rd, texts, "text");
  readTexts(rd, texts, level);
  const auto portals = recordTables(rd, root, "portal");
  ids.portals = collectIds(rd, portals, "portal");
  readPortals(rd, portals, level);
  readEntities(rd, recordTables(rd, root, "entity"), level);
  // Events come after texts and portals because their references need both id maps filled.
  readEvents(rd, recordTables(rd, root, "event"), ids, level);
  checkVersionHoldsRecords(rd, level);
  setCounts(rd, level);
  readRawHeader(rd, root, level.header);
  return level;
}

namespace {

// The header fields a source writes under `raw` because they are not what the records imply
// ("name = value" each; none for a usual header).
std::vector<std::string> rawHeaderFields(const LevelData& level, const std::string& file) {
  // A field is listed when it differs from what compiling the records would store. A version 1
  // level with 7 in its unused portal count, for example, gives "portalCount = 7", and
  // readRawHeader puts it back.
  const LevelHeader& h = level.header;
  std::vector<std::string> raw;
  if (std::memcmp(h.magic, "TVLN", 4) != 0) {
    std::string q;
    if (!quoteCp1251(h.magic, 4, q)) throw InputError(file + ": header: the magic bytes cannot be written as text");
    raw.push_back("magic = " + q);
  }
  if (h.width != 32) raw.push_back("width = " + std::to_string(h.width));
  if (h.height != 32) raw.push_back("height = " + std::to_string(h.height));
  if (h.portalCount != level.portals.size()) raw.push_back("portalCount = " + std::to_string(h.portalCount));
  if (h.eventCount != level.events.size()) raw.push_back("eventCount = " + std::to_string(h.eventCount));
  if (h.textCount != level.texts.size()) raw.push_back("textCount = " + std::to_string(h.textCount));
  return raw;
}

// One "key = value" line of a record.
struct KeyLine {
  std::string key, value;
};

// A line textField wrote ("key = value"), split.
KeyLine keyLine(const std::string& line) {
  // The line is cut at the first " = ". The key in front contains none, so a text such as "a = b"
  // stays whole in the value. The line must contain the separator, as those of textField do.
  const size_t eq = line.find(" = ");
  return {line.substr(0, eq), line.substr(eq + 3)};
}

// An entity's behaviour word as the source writes it: its kind, then each nonzero byte by name.
std::vector<KeyLine> behaviorKeys(uint32_t behavior) {
  // The reverse of readEntityBehavior: 0x08033201 gives kind "enemy", hitPoints 50, speed 3 and
  // range 8. A byte of 0 gets no key, which the reader turns back into 0, and the word 0 gives no
  // keys at all.
  std::vector<KeyLine> keys;
  if (behavior == 0) return keys;
  const uint32_t kind = behavior & 255;
  // The kind is written for every nonzero word, also as "none".
  keys.push_back({"kind", kind <= 4 ? std::string("\"") + kKindNames[kind] + "\"" : std::to_string(kind)});
  const char* names[3] = {"hitPoints", "speed", "range"};
  for (int b = 1; b <= 3; ++b) {
    const uint32_t byte = (behavior >> (8 * b)) & 255;
    if (byte) keys.push_back({names[b - 1], std::to_string(byte)});
  }
  return keys;
}

// Row y of the grid in the source's cell characters.
std::string gridRowText(const LevelData& level, int y, const std::string& file) {
  std::string row;
  for (int x = 0; x < 32; ++x) {
    const uint8_t v = level.grid[x + y * 32];
    // A value above 15 has no character, and the lookup below would run past the letters of
    // kCellChars. Refusing it keeps a save from changing the cell without notice.
    if (v > 15) {
      throw InputError(file + ": grid cell (" + std::to_string(x) + ", " + std::to_string(y) + ") holds " +
                       std::to_string(v) + "; the source writes only cell values 0..15");
    }
    row += kCellChars[v];
  }
  return row;
}

}  // namespace

// ---- Decompile ------------------------------------------------------------------------------
std::string decompileLevel(const LevelData& level, const std::string& file) {
  // Unlike writeSource, this ignores the level's notes: its comments are made up from the records,
  // and references stay plain numbers. Compiling the result is meant to give back the stored
  // fields, so odd values go out in their raw form.
  const LevelHeader& h = level.header;
  std::ostringstream o;
  o << "# Torva level source: torva-level compile THIS.toml -o LEVEL.dat\n"
    << "# Grid characters: . empty, 1-4 7 9 walls, D closed door, d open door, G glass,\n"
    << "# P portal cell, V-Z walls 11-15.\n";
  o << "version = " << h.version << "\n";
  o << "start = { x = " << h.startX << ", y = " << h.startY << ", angle = " << h.startAngle << " }\n";
  o << "ceiling = " << hex(h.ceilingColor, 6) << "\n";
  o << "floor = " << hex(h.floorColor, 6) << "\n";
  // autostart can express only 0 and 1. Other values go out as flags, and a zero field in an older
  // version is not mentioned.
  if (h.version == 4 && (h.flags == 0 || h.flags == 1)) o << "autostart = " << (h.flags ? "true" : "false") << "\n";
  else if (h.flags != 0) o << "flags = " << h.flags << "\n";
  const std::vector<std::string> raw = rawHeaderFields(level, file);
  if (!raw.empty()) {
    o << "raw = { ";
    for (size_t i = 0; i < raw.size(); ++i) o << (i ? ", " : "") << raw[i];
    o << " }   # header fields as stored\n";
  }
  o << "\ngrid = [\n";
  for (int y = 0; y < 32; ++y) {
    o << "  \"" << gridRowText(level, y, file) << "\",  # " << y << "\n";
  }
  o << "]\n";
  for (size_t i = 0; i < level.texts.size(); ++i) {
    o << "\n[[text]]   # " << i << "\n" << textField(level.texts[i].text, 96, "text", "bytes") << "\n";
  }
  for (size_t i = 0; i < level.portals.size(); ++i) {
    const Portal& p = level.portals[i];
    o << "\n[[portal]]   # " << i << "\n";
    o << "cell = [" << int(p.cellX) << ", " << int(p.cellY) << "]\n";
    o << textField(p.levelName, 32, "level", "levelBytes") << "\n";
    o << "dest = [" << p.destX << ", " << p.destY << "]\n";
    o << "angle = " << p.destAngle << "\n";
    // A byte of 2 or more would turn into 1 if it were written as true, so it keeps its number.
    if (p.fade <= 1) o << "fade = " << (p.fade ? "true" : "false") << "\n";
    else o << "fade = " << int(p.fade) << "\n";
  }
  for (size_t i = 0; i < level.entities.size(); ++i) {
    const Entity& e = level.entities[i];
    o << "\n[[entity]]   # " << i << ": " << describeBehavior(e.behavior, e.sprite) << "\n";
    const int32_t v[2] = {e.x, e.y};
    const char* keys[2] = {"x", "y"};
    const char* rawKeys[2] = {"rawX", "rawY"};
    for (int k = 0; k < 2; ++k) {
      // In version 1 a position with no fraction is written in world units and any other as
      // stored: 14680064 becomes x = 224, but 14680065 becomes rawX = 14680065.
      if (h.version != 1) o << keys[k] << " = " << v[k] << "\n";
      else if ((v[k] & 0xFFFF) == 0) o << keys[k] << " = " << (v[k] >> 16) << "\n";
      else o << rawKeys[k] << " = " << v[k] << "   # 16.16\n";
    }
    o << "sprite = " << e.sprite << "\n";
    if (e.scale != 0) o << "scale = " << fixedToString(e.scale) << "\n";
    for (const KeyLine& k : behaviorKeys(e.behavior)) {
      o << k.key << " = " << k.value << (k.key == "range" ? "   # cells" : "") << "\n";
    }
  }
  for (size_t i = 0; i < level.events.size(); ++i) {
    const ScriptEvent& ev = level.events[i];
    o << "\n[[event]]   # " << i << "\n";
    o << "tick = " << ev.tick << "\n";
    if (const char* name = opcodeName(ev.opcode)) o << "op = \"" << name << "\"\n";
    else o << "op = " << int(ev.opcode) << "\n";
    const uint32_t params[3] = {ev.param0, ev.param1, ev.param2};
    // Marks the slots that got a named key, so that the raw lines below write only what is left. A
    // slot written both ways would be refused on compiling.
    bool named[4] = {};
    // The named arguments; a flag byte a Boolean cannot write, and every slot the opcode does
    // not name, are written raw below.
    const OpcodeSchema* schema = opcodeSchema(ev.opcode);
    for (int k = 0; schema && k < schema->argCount; ++k) {
      const EventArg& a = schema->args[k];
      const int slot = static_cast<int>(a.slot);
      if (a.slot == EventSlot::Flag) {
        // Leaving the loop step here keeps the slot unmarked, so a flag of 2 is written below as
        // flag = 2.
        if (ev.flag > 1) continue;
        o << a.key << " = " << (ev.flag ? "true" : "false") << "\n";
      } else if (a.value == ArgValue::SoundRef && params[slot] == kStopSound) {
        o << a.key << " = \"stop\"\n";
      } else {
        o << a.key << " = " << params[slot] << "\n";
      }
      named[slot] = true;
    }
    for (int k = 0; k < 3; ++k) {
      // A zero in an unnamed slot is left out because events start with zeros on compiling. A
      // named argument is written even when it is 0.
      if (!named[k] && params[k] != 0) o << "param" << k << " = " << params[k] << "\n";
    }
    if (!named[3] && ev.flag != 0) o << "flag = " << int(ev.flag) << "\n";
  }
  return o.str();
}

// ---- Notes: a source's comments and ids ----------------------------------------------------
namespace {

// Where a line's scan stands at its end: inside a multi-line string, and how many brackets
// ([ and {) are open, so that a value written over several lines is not read as statements.
struct ScanState {
  // The state is carried from one line to the next. Ordinary strings are not part of it, since
  // TOML does not let them run over a line end.
  enum Mode { Normal, MultiBasic, MultiLiteral } mode = Normal;
  int depth = 0;
};

// Scans one line from `st`; returns where its comment starts (npos: none).
size_t scanLine(const std::string& line, ScanState& st) {
  // Only as much TOML is understood as is needed to tell a comment and an open value: strings are
  // stepped over whole, so a '#' or bracket inside one does not count. The state is updated in
  // place, and whoever needs the earlier state must look at it before the call.
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    const char c = line[i];
    if (st.mode == ScanState::MultiBasic) {
      // A backslash takes the next character with it, so an escaped quote cannot start the closing
      // three. At the end of a line this steps past the length, which ends the loop.
      if (c == '\\') { i += 2; continue; }
      if (line.compare(i, 3, "\"\"\"") == 0) { st.mode = ScanState::Normal; i += 3; continue; }
      ++i;
      continue;
    }
    if (st.mode == ScanState::MultiLiteral) {
      if (line.compare(i, 3, "'''") == 0) { st.mode = ScanState::Normal; i += 3; continue; }
      ++i;
      continue;
    }
    // The rest of the line is not scanned, so brackets and quotes in a comment leave the state
    // alone.
    if (c == '#') return i;
    if (c == '"') {
      if (line.compare(i, 3, "\"\"\"") == 0) { st.mode = ScanState::MultiBasic; i += 3; continue; }
      // For x = "a#b" # c the first '#' is passed over here and the second is returned. An
      // unclosed string takes up the rest of the line and leaves the mode normal.
      for (++i; i < n && line[i] != '"'; ++i) {
        if (line[i] == '\\') ++i;
      }
      ++i;
      continue;
    }
    if (c == '\'') {
      if (line.compare(i, 3, "'''") == 0) { st.mode = ScanState::MultiLiteral; i += 3; continue; }
      // Literal strings have no escapes, so a backslash is an ordinary character here.
      for (++i; i < n && line[i] != '\''; ++i) {}
      ++i;
      continue;
    }
    if (c == '[' || c == '{') ++st.depth;
    // A stray closing bracket does not take the depth below 0, where it would hide a later opening
    // one. A [[table]] line opens two and closes two, so it leaves the depth unchanged.
    if ((c == ']' || c == '}') && st.depth > 0) --st.depth;
    ++i;
  }
  return std::string::npos;
}

// Only blanks and tabs are taken off; the carriage return of a CRLF line is removed by
// readSourceNotes beforehand.
std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// A key as written before its '=': quotes taken off (bare, "quoted" or 'literal'; dotted kept).
std::string keyName(const std::string& lhs) {
  std::string k = trimmed(lhs);
  // The first and last characters must be the same quote and two separate characters, so a lone
  // quote stays as it is.
  if (k.size() >= 2 && (k.front() == '"' || k.front() == '\'') && k.back() == k.front()) k = k.substr(1, k.size() - 2);
  return k;
}

// Finds the key's note or adds an empty one at the end, which keeps source order. The reference is
// good only until the next key is added to the same record, because the vector may then move its
// elements.
KeyNote& keyNote(RecordNotes& r, const std::string& name) {
  for (auto& k : r.keys) {
    if (k.first == name) return k.second;
  }
  r.keys.emplace_back(name, KeyNote{});
  return r.keys.back().second;
}

// The waiting lines are moved out and the list is emptied, so a comment is attached to one place
// only.
void appendComments(std::vector<std::string>& to, std::vector<std::string>& pending) {
  for (std::string& c : pending) {
    if (!c.empty()) to.push_back(std::move(c));
  }
  pending.clear();
}

// Null stands for a table the level does not know. The returned pointer leads into the notes
// passed in.
std::vector<RecordNotes>* recordList(SourceNotes& notes, const std::string& table) {
  if (table == "entity") return &notes.entities;
  if (table == "portal") return &notes.portals;
  if (table == "event") return &notes.events;
  if (table == "text") return &notes.texts;
  return nullptr;
}

// The ids of [[text]] and [[portal]] records, read by the TOML reader itself.
void readIds(const std::string& text, SourceNotes& notes) {
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error&) {
    // Text that does not parse leaves the ids empty, while the comments gathered so far are kept.
    return;
  }
  for (const char* table : {"text", "portal"}) {
    const toml::array* a = root.get(table) ? root.get(table)->as_array() : nullptr;
    // The pointer can be used without a test because both names of this loop are known to
    // recordList.
    std::vector<RecordNotes>& list = *recordList(notes, table);
    for (size_t i = 0; a && i < a->size(); ++i) {
      const toml::table* t = a->get(i)->as_table();
      const toml::node* id = t ? t->get("id") : nullptr;
      if (!id || !id->is_string()) continue;
      // The line scan counts [[text]] lines only. Records written as text = [{ id = "a", text =
      // "b" }] are found by the parser alone, so the list has to grow here before it is indexed.
      if (list.size() <= i) list.resize(i + 1);
      list[i].id = id->as_string()->get();
    }
  }
}

}  // namespace

// The text is read line by line: comment lines wait in pending until a key, table or grid row
// below claims them, and a comment at the end of a line goes to what stands on that line. Comments
// that nothing claims become the trailer. Faulty TOML is not reported here; a bad line only leads
// to notes that fit less well.
SourceNotes readSourceNotes(const std::string& text) {
  SourceNotes notes;
  RecordNotes ignored;                 // a table the level does not know: its notes are not kept
  RecordNotes* current = &notes.top;
  std::string prefix;                  // "start." under a [start] table
  std::vector<std::string> pending;    // comment lines waiting for the statement below them
  bool seenStatement = false;
  ScanState st;
  // The key whose value spans lines (its index in current->keys), and whether it is the grid.
  int openKey = -1;
  bool inGrid = false;
  int gridRow = 0;

  size_t pos = 0;
  // The test includes pos equal to the size, so a text ending in a newline gives one last empty
  // line, which adds nothing to the trailer. The last step sets pos to size + 1 and ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();

    // Taken before scanLine changes the state: this tells whether the line begins inside a value,
    // and valueOpen below whether it ends inside one.
    const bool continuation = st.mode != ScanState::Normal || st.depth > 0;
    const size_t hash = scanLine(line, st);
    const std::string content = trimmed(line.substr(0, hash));
    const std::string comment = hash == std::string::npos ? "" : trimmed(line.substr(hash));
    const bool valueOpen = st.mode != ScanState::Normal || st.depth > 0;

    if (continuation) {
      // Inside the grid, a line that begins with a quote counts as one row, so the n-th such line
      // gets the notes of row n. Lines past the 32nd are ignored, since gridRows has no place for
      // them.
      if (inGrid && !content.empty() && (content[0] == '"' || content[0] == '\'')) {
        if (gridRow < 32) {
          appendComments(notes.gridRows[gridRow].above, pending);
          notes.gridRows[gridRow].beside = comment;
          ++gridRow;
        }
      } else if (inGrid && !content.empty() && content[0] == ']') {
        // Comment lines after the last row belong to the closing bracket.
        appendComments(notes.gridEnd.above, pending);
        notes.gridEnd.beside = comment;
      } else if (inGrid && content.empty() && !comment.empty()) {
        pending.push_back(comment);   // above the next row
      } else if (!comment.empty()) {
        // A comment inside another value written over several lines: kept above its key.
        if (openKey >= 0 && static_cast<size_t>(openKey) < current->keys.size()) {
          // For dest written over several lines with a comment beside each number, those comments
          // end up above dest, because a save writes the value on one line.
          current->keys[static_cast<size_t>(openKey)].second.above.push_back(comment);
        } else {
          pending.push_back(comment);
        }
      }
      // The value is complete at the end of this line, so the next line is read as a statement
      // again.
      if (!valueOpen) {
        openKey = -1;
        inGrid = false;
      }
      continue;
    }

    if (content.empty()) {
      if (!comment.empty()) pending.push_back(comment);
      else if (!seenStatement && !pending.empty()) pending.push_back("");   // a blank line of the header
      continue;
    }
    if (!seenStatement) {
      while (!pending.empty() && pending.back().empty()) pending.pop_back();
      // All comments before the first statement go to the header, also those directly above it, so
      // the first key has no comments above it of its own. Blank lines at the end of the block are
      // dropped.
      notes.header = std::move(pending);
      // A moved-from vector has no promised contents, so it is cleared before it is used again.
      pending.clear();
      seenStatement = true;
    }
    openKey = -1;
    inGrid = false;
    if (content[0] == '[') {
      const bool array = content.compare(0, 2, "[[") == 0;
      const size_t close = content.find(']');
      // The name lies between the opening brackets and the first closing one: in [[entity]] that
      // bracket is at 8, so six characters from position 2 are taken. Without a closing bracket
      // the rest of the line is used.
      const std::string name = keyName(content.substr(array ? 2 : 1, close == std::string::npos ? std::string::npos
                                                                                                : close - (array ? 2 : 1)));
      if (array) {
        std::vector<RecordNotes>* list = recordList(notes, name);
        // Adding a record may move the others of its list, which is harmless because current is
        // set to the new one in the same step. Comments in unknown tables go to ignored and are
        // dropped with it.
        current = list ? &list->emplace_back() : &ignored;
        // A table is listed at its first use only; writeSource writes a whole table for each
        // entry, so a name listed twice would write its records twice.
        if (list && std::find(notes.order.begin(), notes.order.end(), name) == notes.order.end()) {
          notes.order.push_back(name);
        }
        prefix.clear();
        appendComments(current->above, pending);
        current->beside = comment;
      } else {
        // [start] and the like: its keys are the level's, named "start.x" (a save writes them inline).
        current = &notes.top;
        prefix = name + ".";
        KeyNote& k = keyNote(notes.top, name);
        appendComments(k.above, pending);
        k.beside = comment;
      }
      continue;
    }
    // A line without '=' is taken whole as a key name, because substr accepts npos as a length.
    const size_t eq = content.find('=');
    const std::string key = prefix + keyName(content.substr(0, eq));
    KeyNote& k = keyNote(*current, key);
    appendComments(k.above, pending);
    k.beside = comment;
    // The key is remembered by index, not by reference, since the notes vector may move its
    // elements.
    if (valueOpen) {
      for (size_t i = 0; i < current->keys.size(); ++i) {
        if (current->keys[i].first == key) openKey = static_cast<int>(i);
      }
      // Only a grid among the level's own keys counts; a key of that name in a record is treated
      // like any other value.
      inGrid = current == &notes.top && key == "grid";
      gridRow = 0;
    }
  }
  // A text with no statement at all is one header, blank lines between its comments included.
  if (!seenStatement) {
    while (!pending.empty() && pending.back().empty()) pending.pop_back();
    notes.header = std::move(pending);
  } else {
    appendComments(notes.trailer, pending);
  }
  // Runs after the scan, so the ids join the records already found and fill in by index.
  readIds(text, notes);
  return notes;
}

// ---- Tidy source ---------------------------------------------------------------------------
namespace {

// A TOML basic string for UTF-8 text (an id as the source gave it).
std::string quoteUtf8(const std::string& s) {
  std::string out = "\"";
  // The loop variable is unsigned so that the bytes of a UTF-8 character, 0x80 and above, are not
  // taken for control characters where char is signed. They are copied unchanged.
  for (unsigned char c : s) {
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Writes one record's keys with their comments; orphans() gives the comments of the keys a
// record no longer writes, for above the record.
class RecordWriter {
 public:
  // Holds the stream by reference and the notes by pointer, so both must outlive the writer. Null
  // notes mean a record without comments.
  RecordWriter(std::ostringstream& o, const RecordNotes* notes) : o_(o), notes_(notes) {}

  // The value has to be finished TOML, quotes included, as it goes out unchanged. The comment
  // beside a key is set off by two blanks and already begins with its '#'.
  void key(const std::string& name, const std::string& value, const char* indent = "") {
    const KeyNote* k = notes_ ? notes_->key(name) : nullptr;
    if (k) {
      for (const std::string& c : k->above) o_ << indent << c << "\n";
    }
    o_ << indent << name << " = " << value;
    if (k && !k->beside.empty()) o_ << "  " << k->beside;
    o_ << "\n";
  }
  // The comments of the keys `names` will not write (in source order).
  static std::vector<std::string> orphans(const RecordNotes* notes, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    if (!notes) return out;
    // A save may spell a record differently from the source. When an entity's x and y become a
    // cell, the comments on x and y match no written key and would be lost if they were not
    // collected here.
    for (const auto& [name, k] : notes->keys) {
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      out.insert(out.end(), k.above.begin(), k.above.end());
      if (!k.beside.empty()) out.push_back(k.beside);
    }
    return out;
  }

 private:
  std::ostringstream& o_;
  const RecordNotes* notes_;
};

// Null for a record past the end of the notes, such as one added without extending the list; it is
// then written without comments.
const RecordNotes* noteAt(const std::vector<RecordNotes>& list, size_t i) {
  return i < list.size() ? &list[i] : nullptr;
}

std::string cellPair(int64_t x, int64_t y) {
  return "[" + std::to_string(x) + ", " + std::to_string(y) + "]";
}

// The cell whose centre is at world position v (-1: not a cell centre of the grid).
int64_t centreCell(int64_t v) {
  // The low six bits are the place within a cell, and 32 is its centre: 224 gives cell 3, while
  // 225 gives -1. Positions outside the grid give -1 too, so the result can be written as a cell
  // that compiles back to the same position.
  return v >= 0 && v < kGridSize * 64 && (v & 63) == 32 ? v >> 6 : -1;
}

// The ids a save may write: unique, not "stop", not empty (anything else is left out).
std::vector<std::string> usableIds(const std::vector<RecordNotes>& list, size_t records) {
  // The result has one entry for each record, empty where no id is written, so callers may index
  // it by record even when the notes are shorter. Of two equal ids the first is kept, because a
  // source with both would no longer compile.
  std::vector<std::string> ids(records);
  for (size_t i = 0; i < records && i < list.size(); ++i) {
    const std::string& id = list[i].id;
    if (id.empty() || id == "stop" || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    ids[i] = id;
  }
  return ids;
}

void writeRecord(std::ostringstream& o, const char* table, const RecordNotes* notes, const std::vector<KeyLine>& keys) {
  // The names to be written are gathered first because the comments of all other keys must come
  // out above the [[table]] line, before any key is written.
  std::vector<std::string> names;
  for (const KeyLine& k : keys) names.push_back(k.key);
  o << "\n";
  if (notes) {
    for (const std::string& c : notes->above) o << c << "\n";
  }
  for (const std::string& c : RecordWriter::orphans(notes, names)) o << c << "\n";
  o << "[[" << table << "]]";
  if (notes && !notes->beside.empty()) o << "  " << notes->beside;
  o << "\n";
  RecordWriter w(o, notes);
  for (const KeyLine& k : keys) w.key(k.key, k.value);
}

std::string spriteValue(uint32_t slot) {
  // Name and number compile to the same slot. Slots without a name here are written as numbers.
  for (const SpriteName& sn : kSpriteNames) {
    if (sn.slot == slot) return std::string("\"") + sn.name + "\"";
  }
  return std::to_string(slot);
}

}  // namespace

// The editor's save: values come from the level, comments and ids from its notes, matched by key
// name and record index. Where it can, it writes the form a designer would use, such as cells,
// sprite names and ids, but only where that compiles back to the stored value.
std::string writeSource(const LevelData& level, const std::string& file) {
  const LevelHeader& h = level.header;
  const SourceNotes& n = level.notes;
  std::ostringstream o;
  for (const std::string& c : n.header) o << c << "\n";

  // The level's keys, then the grid.
  std::vector<KeyLine> top;
  top.push_back({"version", std::to_string(h.version)});
  top.push_back({"start", "{ x = " + std::to_string(h.startX) + ", y = " + std::to_string(h.startY) +
                              ", angle = " + std::to_string(h.startAngle) + " }"});
  top.push_back({"ceiling", hex(h.ceilingColor, 6)});
  top.push_back({"floor", hex(h.floorColor, 6)});
  if (h.version == 4 && h.flags == 1) top.push_back({"autostart", "true"});
  else if (h.flags != 0) top.push_back({"flags", std::to_string(h.flags)});
  const std::vector<std::string> raw = rawHeaderFields(level, file);
  if (!raw.empty()) {
    std::string v = "{ ";
    for (size_t i = 0; i < raw.size(); ++i) v += (i ? ", " : "") + raw[i];
    top.push_back({"raw", v + " }"});
  }
  // The grid is written apart from the other keys, so its name is entered by hand; otherwise its
  // comments would count as orphans and appear twice.
  std::vector<std::string> topNames = {"grid"};
  for (const KeyLine& k : top) topNames.push_back(k.key);
  RecordWriter levelKeys(o, &n.top);
  for (const KeyLine& k : top) levelKeys.key(k.key, k.value);

  o << "\n";
  // Comments of level keys a save does not write (start.x under a [start] table, say) go above the grid.
  for (const std::string& c : RecordWriter::orphans(&n.top, topNames)) o << c << "\n";
  const KeyNote* g = n.top.key("grid");
  // Null when the source had no grid key in its notes, as for a level not read from a source.
  if (g) {
    for (const std::string& c : g->above) o << c << "\n";
  }
  o << "grid = [";
  if (g && !g->beside.empty()) o << "  " << g->beside;
  o << "\n";
  for (int y = 0; y < 32; ++y) {
    for (const std::string& c : n.gridRows[y].above) o << "  " << c << "\n";
    o << "  \"" << gridRowText(level, y, file);
    // A row without a comment is labelled with its y, as a designer counts rows.
    o << "\",  " << (n.gridRows[y].beside.empty() ? "# " + std::to_string(y) : n.gridRows[y].beside) << "\n";
  }
  for (const std::string& c : n.gridEnd.above) o << "  " << c << "\n";
  o << "]";
  if (!n.gridEnd.beside.empty()) o << "  " << n.gridEnd.beside;
  o << "\n";

  // Both lists are made before any table is written, since events may come first in the file and
  // still name texts and portals.
  const std::vector<std::string> textIds = usableIds(n.texts, level.texts.size());
  const std::vector<std::string> portalIds = usableIds(n.portals, level.portals.size());
  auto reference = [](uint32_t index, const std::vector<std::string>& ids) {
    // A number is written for a record without a usable id and for an index past the last record,
    // so a broken reference keeps its value.
    return index < ids.size() && !ids[index].empty() ? quoteUtf8(ids[index]) : std::to_string(index);
  };

  auto writeTexts = [&] {
    for (size_t i = 0; i < level.texts.size(); ++i) {
      std::vector<KeyLine> keys;
      // The id is a key of the source only; the binary record has no place for it, so it comes
      // from the notes.
      if (!textIds[i].empty()) keys.push_back({"id", quoteUtf8(textIds[i])});
      keys.push_back(keyLine(textField(level.texts[i].text, 96, "text", "bytes")));
      writeRecord(o, "text", noteAt(n.texts, i), keys);
    }
  };
  auto writePortals = [&] {
    for (size_t i = 0; i < level.portals.size(); ++i) {
      const Portal& p = level.portals[i];
      std::vector<KeyLine> keys;
      if (!portalIds[i].empty()) keys.push_back({"id", quoteUtf8(portalIds[i])});
      keys.push_back({"cell", cellPair(p.cellX, p.cellY)});
      keys.push_back(keyLine(textField(p.levelName, 32, "level", "levelBytes")));
      keys.push_back({"dest", cellPair(p.destX, p.destY)});
      keys.push_back({"angle", std::to_string(p.destAngle)});
      keys.push_back({"fade", p.fade <= 1 ? (p.fade ? "true" : "false") : std::to_string(p.fade)});
      writeRecord(o, "portal", noteAt(n.portals, i), keys);
    }
  };
  auto writeEntities = [&] {
    const bool fixed = h.version == 1;
    for (size_t i = 0; i < level.entities.size(); ++i) {
      const Entity& e = level.entities[i];
      std::vector<KeyLine> keys;
      // World positions: version 1 stores 16.16, whose whole part is the world unit.
      const bool whole[2] = {!fixed || (e.x & 0xFFFF) == 0, !fixed || (e.y & 0xFFFF) == 0};
      const int64_t world[2] = {fixed ? e.x >> 16 : e.x, fixed ? e.y >> 16 : e.y};
      const int64_t cx = centreCell(world[0]), cy = centreCell(world[1]);
      // Both axes must be at a cell centre, since cell sets both. In version 1 the stored pair
      // 14680064, 14680064 gives world 224, 224 and is written as cell = [3, 3]; with x one larger
      // it becomes rawX and y = 224.
      if (whole[0] && whole[1] && cx >= 0 && cy >= 0) {
        keys.push_back({"cell", cellPair(cx, cy)});
      } else {
        const char* names[2] = {"x", "y"};
        const char* rawNames[2] = {"rawX", "rawY"};
        const int32_t stored[2] = {e.x, e.y};
        for (int k = 0; k < 2; ++k) {
          if (whole[k]) keys.push_back({names[k], std::to_string(world[k])});
          else keys.push_back({rawNames[k], std::to_string(stored[k])});
        }
      }
      keys.push_back({"sprite", spriteValue(e.sprite)});
      if (e.scale != 0) keys.push_back({"scale", fixedToString(e.scale)});
      const std::vector<KeyLine> behavior = behaviorKeys(e.behavior);
      keys.insert(keys.end(), behavior.begin(), behavior.end());
      writeRecord(o, "entity", noteAt(n.entities, i), keys);
    }
  };
  auto writeEvents = [&] {
    for (size_t i = 0; i < level.events.size(); ++i) {
      const ScriptEvent& ev = level.events[i];
      std::vector<KeyLine> keys;
      keys.push_back({"tick", std::to_string(ev.tick)});
      const char* name = opcodeName(ev.opcode);
      keys.push_back({"op", name ? std::string("\"") + name + "\"" : std::to_string(ev.opcode)});
      const uint32_t params[3] = {ev.param0, ev.param1, ev.param2};
      bool named[4] = {};
      const OpcodeSchema* schema = opcodeSchema(ev.opcode);
      int first = 0;
      if (schema && schema->takesCell) {
        // The parameters are unsigned and widened to 64 bits, so a large one such as 4294967295 is
        // seen as beyond the grid and not as -1.
        const int64_t cx = centreCell(params[static_cast<int>(schema->args[0].slot)]);
        const int64_t cy = centreCell(params[static_cast<int>(schema->args[1].slot)]);
        if (cx >= 0 && cy >= 0) {
          keys.push_back({"cell", cellPair(cx, cy)});
          // Both slots are marked as written and the loop below starts at the third argument.
          // Writing x or y as well would make the saved source fail to compile.
          named[static_cast<int>(schema->args[0].slot)] = named[static_cast<int>(schema->args[1].slot)] = true;
          first = 2;
        }
      }
      for (int k = first; schema && k < schema->argCount; ++k) {
        const EventArg& a = schema->args[k];
        const int slot = static_cast<int>(a.slot);
        if (a.slot == EventSlot::Flag) {
          // The slot stays unmarked, which is what makes the raw line after the loop pick it up.
          if (ev.flag > 1) continue;   // a flag byte a Boolean cannot write is written raw below
          // false is what a source without the key means
          if (ev.flag == 1) keys.push_back({a.key, "true"});
        } else if (a.value == ArgValue::SoundRef && params[slot] == kStopSound) {
          keys.push_back({a.key, "\"stop\""});
        } else if (a.value == ArgValue::TextRef || a.value == ArgValue::SoundRef) {
          // Looked up in the text ids for captions and sounds alike, as the compiler does. The
          // stop value has been handled above, so it is not mistaken for an index.
          keys.push_back({a.key, reference(params[slot], textIds)});
        } else if (a.value == ArgValue::PortalRef) {
          keys.push_back({a.key, reference(params[slot], portalIds)});
        } else {
          keys.push_back({a.key, std::to_string(params[slot])});
        }
        named[slot] = true;
      }
      for (int k = 0; k < 3; ++k) {
        // Values in slots the opcode does not use are kept, so that a save does not drop data from
        // a level file. Zeros need no key.
        if (!named[k] && params[k] != 0) keys.push_back({"param" + std::to_string(k), std::to_string(params[k])});
      }
      if (!named[3] && ev.flag != 0) keys.push_back({"flag", std::to_string(ev.flag)});
      writeRecord(o, "event", noteAt(n.events, i), keys);
    }
  };

  // The tables in the order the source used them; a table it did not use follows in the
  // order portals, entities, texts, events.
  std::vector<std::string> order = n.order;
  // Completing the list here ensures that records of a table new to the source are written too. An
  // empty table writes nothing.
  for (const char* t : {"portal", "entity", "text", "event"}) {
    if (std::find(order.begin(), order.end(), t) == order.end()) order.push_back(t);
  }
  for (const std::string& t : order) {
    if (t == "text") writeTexts();
    else if (t == "portal") writePortals();
    else if (t == "entity") writeEntities();
    else if (t == "event") writeEvents();
  }
  if (!n.trailer.empty()) {
    o << "\n";
    for (const std::string& c : n.trailer) o << c << "\n";
  }
  return o.str();
}

// ---- Info -----------------------------------------------------------------------------------
std::string describeLevel(const LevelData& level) {
  const LevelHeader& h = level.header;
  std::ostringstream o;
  // The magic is four bytes without a NUL, so the length is given explicitly.
  std::string magic(h.magic, 4);
  // Bytes outside printable ASCII are shown as '?', which keeps control characters out of the
  // listing.
  for (char& c : magic) if (static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) > 0x7E) c = '?';
  o << "header: magic \"" << magic << "\", version " << h.version << ", " << h.width << " x "
    << h.height << "\n";
  o << "start: cell (" << h.startX << ", " << h.startY << "), heading " << h.startAngle << "\n";
  o << "colours: ceiling " << hex(h.ceilingColor, 6) << ", floor " << hex(h.floorColor, 6) << "\n";
  o << "flags: " << h.flags << ((h.version == 4 && (h.flags & 1)) ? " (autostart cutscene)" : "")
    << (h.version < 4 ? " (ignored by this version)" : "") << "\n";
  o << "counts: " << level.entities.size() << " entities, " << level.portals.size() << " portals, "
    << level.events.size() << " events, " << level.texts.size() << " texts";
  // Header counts are mentioned apart from the records only where the version does not use them;
  // the numbers before this are those of the lists.
  if (h.version == 1 && h.portalCount) o << " (portalCount field " << h.portalCount << " ignored)";
  if (h.version < 4 && (h.eventCount || h.textCount)) o << " (event/text count fields ignored)";
  // The size is found by encoding the level, not by adding up the records.
  o << "\nsize: " << encodeLevel(level).size() << " bytes\n\ngrid:\n";
  for (int y = 0; y < 32; ++y) {
    // Row numbers below 10 get one more blank, so that the rows line up.
    o << (y < 10 ? "   " : "  ") << y << "  ";
    for (int x = 0; x < 32; ++x) {
      uint8_t v = level.grid[x + y * 32];
      // A value without a character is shown as '?' here, where gridRowText throws; a listing
      // changes nothing in the level, so it can go on.
      o << (v <= 15 ? kCellChars[v] : '?');
    }
    o << "\n";
  }
  if (!level.entities.empty()) o << "\nentities:\n";
  for (size_t i = 0; i < level.entities.size(); ++i) {
    const Entity& e = level.entities[i];
    // For version 1 the shift drops the fraction, so a listed position may be a little below the
    // stored one.
    int32_t x = h.version == 1 ? e.x >> 16 : e.x, y = h.version == 1 ? e.y >> 16 : e.y;
    // The shift by six divides by the 64 units of a cell and rounds down: 224 is in cell 3, and -1
    // in cell -1 rather than 0.
    o << "  " << i << ": (" << x << ", " << y << ") cell (" << (x >> 6) << ", " << (y >> 6)
      << "), sprite " << e.sprite;
    if (e.scale) o << ", scale " << fixedToString(e.scale);
    o << ", behaviour " << hex(e.behavior, 8) << ": " << describeBehavior(e.behavior, e.sprite) << "\n";
  }
  if (!level.portals.empty()) o << "\nportals:\n";
  for (size_t i = 0; i < level.portals.size(); ++i) {
    const Portal& p = level.portals[i];
    // The name appears with its key in front, so the listing shows whether it is text or a byte
    // array.
    std::string name = textField(p.levelName, 32, "level", "levelBytes");
    o << "  " << i << ": cell (" << int(p.cellX) << ", " << int(p.cellY) << ") -> " << name
      << ", cell (" << p.destX << ", " << p.destY << ") heading " << p.destAngle
      << (p.fade == 1 ? ", with fade" : p.fade == 0 ? ", no fade" : ", fade " + std::to_string(p.fade)) << "\n";
  }
  if (!level.texts.empty()) o << "\ntexts:\n";
  for (size_t i = 0; i < level.texts.size(); ++i) {
    o << "  " << i << ": " << textField(level.texts[i].text, 96, "text", "bytes") << "\n";
  }
  if (!level.events.empty()) o << "\nscript:\n";
  for (const ScriptEvent& ev : level.events) {
    o << "  tick " << ev.tick << ": ";
    // The units are written out for each opcode. The parameters are printed as stored, without a
    // check that a text or portal of that index exists.
    switch (ev.opcode) {
      case End: o << "End"; break;
      case Wait: o << "Wait " << ev.param0 << " ticks"; break;
      case MoveCamera:
        o << "MoveCamera to (" << ev.param0 << ", " << ev.param1 << ") over " << ev.param2 << " ticks";
        break;
      case TurnCamera: o << "TurnCamera to heading " << ev.param0 << " over " << ev.param1 << " ticks"; break;
      case ShowCaption:
        o << "ShowCaption text " << ev.param0
          << (ev.param1 ? " for " + std::to_string(ev.param1) + " ticks" : " until hidden");
        break;
      case HideCaption: o << "HideCaption"; break;
      case PlaySound:
        if (ev.param0 == kStopSound) o << "PlaySound stop";
        else o << "PlaySound text " << ev.param0 << (ev.flag == 1 ? " looped" : " once");
        break;
      case FadeScreen: o << "FadeScreen to " << ev.param0 << "/16 over " << ev.param1 << " ticks"; break;
      case TriggerPortal: o << "TriggerPortal portal " << ev.param0; break;
      default: o << "opcode " << int(ev.opcode) << " (ends the cutscene)"; break;
    }
    // The flag has a meaning only for PlaySound, whose line already shows it; elsewhere a nonzero
    // flag is added so that it does not go unseen.
    if (ev.flag && ev.opcode != PlaySound) o << " [flag " << int(ev.flag) << "]";
    o << "\n";
  }
  return o.str();
}

// Only the extension decides; the file is not opened and need not exist. Case does not matter, so
// LEVEL.TOML counts as a source.
bool isLevelSource(const std::string& path) {
  std::string ext = torvaio::fromPath(torvaio::toPath(path).extension());
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 0x7F have where char is signed.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".toml";
}

}  // namespace torvalevel
