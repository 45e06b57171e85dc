// The loader's verdicts in a source's terms: each stored field the loader names is mapped back
// to the source key that sets it, through the event table for script arguments.
#include "source_terms.h"

#include <cstdio>
#include <cstring>

namespace torvalevel {

namespace {

constexpr int64_t kTicksPerSecond = 60;

// Header and portal fields the source writes under another name: the message's opening words
// for the record and field, and the source's.
struct Rename {
  LevelPart part;
  const char* field;
  const char* source;   // the source key, as it replaces "<record>: <field> "
};
constexpr Rename kRenames[] = {
    {LevelPart::Header, "startX", "start: x"},      {LevelPart::Header, "startY", "start: y"},
    {LevelPart::Header, "startAngle", "start: angle"}, {LevelPart::Portal, "cellX", "cell x"},
    {LevelPart::Portal, "cellY", "cell y"},         {LevelPart::Portal, "destX", "dest x"},
    {LevelPart::Portal, "destY", "dest y"},         {LevelPart::Portal, "destAngle", "angle"},
    {LevelPart::Portal, "levelName", "level"},
};

std::string fixed16(int64_t v) {   // a 16.16 value as the source writes it: 100.0, 16.5
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v) / 65536.0);
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

bool is(const LevelRejection& r, LevelPart part, const char* field) {
  return r.part == part && std::strcmp(r.field, field) == 0;
}

// The record a rejection names, as its message opens: "entity 3", "header".
std::string recordWords(const LevelRejection& r) {
  switch (r.part) {
    case LevelPart::Entity: return "entity " + std::to_string(r.index);
    case LevelPart::Portal: return "portal " + std::to_string(r.index);
    case LevelPart::Event: return "event " + std::to_string(r.index);
    case LevelPart::Text: return "text " + std::to_string(r.index);
    default: return "header";
  }
}

const char* const kCountRecords[] = {"entity", "portal", "event", "text"};

}  // namespace

int sourceLineOf(const LevelData& level, const LevelRejection& r) {
  int line = level.headerLine > 0 ? level.headerLine : 1;
  const std::vector<int>* lines = r.part == LevelPart::Entity   ? &level.entityLines
                                  : r.part == LevelPart::Portal ? &level.portalLines
                                  : r.part == LevelPart::Event  ? &level.eventLines
                                  : r.part == LevelPart::Text   ? &level.textLines
                                                                : nullptr;
  const bool startField = r.part == LevelPart::Header && std::strncmp(r.field, "start", 5) == 0;
  if (lines != nullptr) {
    if (r.index >= 0 && static_cast<size_t>(r.index) < lines->size()) line = (*lines)[static_cast<size_t>(r.index)];
  } else if (r.part == LevelPart::Grid) {
    const int y = r.index / kGridSize;
    if (r.index >= 0 && y < kGridSize && level.gridLines[y] > 0) line = level.gridLines[y];
  } else if ((r.part == LevelPart::Start || startField) && level.startLine > 0) {
    line = level.startLine;
  } else if (is(r, LevelPart::Script, "opcode") && !level.eventLines.empty()) {
    line = level.eventLines.back();   // the script does not end with End
  }
  return line;
}

std::string inSourceTerms(const LevelData& level, const std::string& message, const LevelRejection& r) {
  const std::string value = std::to_string(static_cast<uint32_t>(r.value));
  // Script arguments: "event N: OP paramK V ..." with the argument's source key.
  if (r.part == LevelPart::Event && std::strncmp(r.field, "param", 5) == 0) {
    const int slot = r.field[5] - '0';
    const size_t index = static_cast<size_t>(r.index);
    const OpcodeSchema* op = index < level.events.size() ? opcodeSchema(level.events[index].opcode) : nullptr;
    const EventArg* a = nullptr;
    for (int k = 0; op != nullptr && k < op->argCount; ++k) {
      if (static_cast<int>(op->args[k].slot) == slot) a = &op->args[k];
    }
    if (a == nullptr) return message;
    const std::string head = "event " + std::to_string(r.index) + ": " + op->name + " " + a->key + " " + value;
    const std::string limit = std::to_string(r.limit);
    if (r.rule == LevelRule::NotBelow && a->value != ArgValue::Number) {
      const char* table = a->value == ArgValue::PortalRef ? "[[portal]]" : "[[text]]";
      return head + " names no " + table + " record (the level has " + limit + ")";
    }
    std::string tail = (r.rule == LevelRule::NotBelow ? " is not below " : " is more than ") + limit;
    if (std::string(a->unit).rfind("ticks", 0) == 0 && a->hi % kTicksPerSecond == 0) {
      tail += " (" + std::to_string(a->hi / kTicksPerSecond) + " s)";
    }
    return head + tail;
  }
  // Entity scale: stored 16.16, written as a number where 1.0 is the natural size.
  if (is(r, LevelPart::Entity, "scale")) {
    return "entity " + std::to_string(r.index) + ": scale " + fixed16(r.value) +
           (r.value < 0 ? " is less than 0.0" : " is more than 16.0");
  }
  if (r.part == LevelPart::Header) {
    for (const char* rec : kCountRecords) {
      if (std::string(r.field) == std::string(rec) + "Count") {
        return value + " [[" + rec + "]] records; a level holds at most " + std::to_string(r.limit);
      }
    }
  }
  if (is(r, LevelPart::Script, "opcode")) {
    const char* name = opcodeName(static_cast<uint32_t>(r.value));
    return "script: the script does not end with End (the last event, " + std::to_string(r.index) + ", is " +
           (name ? std::string(name) : "op " + value) + ")";
  }
  for (const Rename& rn : kRenames) {
    if (!is(r, rn.part, rn.field)) continue;
    const std::string stored = recordWords(r) + ": " + rn.field + " ";
    if (message.compare(0, stored.size(), stored) != 0) return message;
    const std::string record = rn.part == LevelPart::Header ? "" : recordWords(r) + ": ";
    return record + rn.source + " " + message.substr(stored.size());
  }
  return message;
}

}  // namespace torvalevel
