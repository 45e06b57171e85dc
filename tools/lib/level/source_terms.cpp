// The loader's reasons in a source's terms: each stored field the loader names is mapped back
// to the source key that sets it, through the event table for script arguments.
#include "source_terms.h"

#include <cstdio>
#include <cstring>
#include <regex>

namespace torvalevel {

namespace {

constexpr int64_t kTicksPerSecond = 60;

// Header and portal fields the source writes under another name.
struct Rename {
  const char* stored;   // as the loader names it, with what precedes it
  const char* source;
};
constexpr Rename kRenames[] = {
    {"header: startX ", "start: x "},     {"header: startY ", "start: y "},
    {"header: startAngle ", "start: angle "}, {": cellX ", ": cell x "},
    {": cellY ", ": cell y "},            {": destX ", ": dest x "},
    {": destY ", ": dest y "},            {": destAngle ", ": angle "},
    {": levelName ", ": level "},
};

std::string fixed16(int64_t v) {   // a 16.16 value as the source writes it: 100.0, 16.5
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v) / 65536.0);
  std::string s = buf;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

}  // namespace

int sourceLineOf(const LevelData& level, const std::string& reason) {
  static const std::regex rec("^(entity|portal|event|text) ([0-9]+)");
  static const std::regex cell("^grid: cell \\([0-9]+, ([0-9]+)\\)");
  std::smatch m;
  int line = level.headerLine > 0 ? level.headerLine : 1;
  if (std::regex_search(reason, m, rec)) {
    const size_t i = std::stoul(m[2]);
    const std::vector<int>* lines = m[1] == "entity"   ? &level.entityLines
                                    : m[1] == "portal" ? &level.portalLines
                                    : m[1] == "event"  ? &level.eventLines
                                                       : &level.textLines;
    if (i < lines->size()) line = (*lines)[i];
  } else if (std::regex_search(reason, m, cell)) {
    const size_t y = std::stoul(m[1]);
    if (y < 32 && level.gridLines[y] > 0) line = level.gridLines[y];
  } else if ((reason.rfind("start:", 0) == 0 || reason.rfind("header: start", 0) == 0) && level.startLine > 0) {
    line = level.startLine;
  } else if (reason.rfind("script: the last event ", 0) == 0 && !level.eventLines.empty()) {
    line = level.eventLines.back();
  }
  return line;
}

std::string inSourceTerms(const LevelData& level, const std::string& reason) {
  std::smatch m;
  // Script arguments: "event N: OP paramK V REST".
  static const std::regex arg("^event ([0-9]+): ([A-Za-z]+) param([0-2]) ([0-9]+) (.*)$");
  if (std::regex_match(reason, m, arg)) {
    const size_t index = std::stoul(m[1]);
    const int slot = std::stoi(m[3]);
    const OpcodeSchema* op = index < level.events.size() ? opcodeSchema(level.events[index].opcode) : nullptr;
    const EventArg* a = nullptr;
    for (int k = 0; op != nullptr && k < op->argCount; ++k) {
      if (static_cast<int>(op->args[k].slot) == slot) a = &op->args[k];
    }
    if (a == nullptr) return reason;
    const std::string head = "event " + m[1].str() + ": " + m[2].str() + " " + a->key + " " + m[4].str();
    std::smatch r;
    const std::string rest = m[5].str();
    static const std::regex below("^(is neither -1 nor|is not) below (textCount|portalCount) ([0-9]+)$");
    if (std::regex_match(rest, r, below)) {
      const char* table = r[2] == "textCount" ? "[[text]]" : "[[portal]]";
      return head + " names no " + table + " record (the level has " + r[3].str() + ")";
    }
    std::string tail = " " + rest;
    if (std::string(a->unit).rfind("ticks", 0) == 0 && a->hi % kTicksPerSecond == 0) {
      tail += " (" + std::to_string(a->hi / kTicksPerSecond) + " s)";
    }
    return head + tail;
  }
  // Entity scale: stored 16.16, written as a number where 1.0 is the natural size.
  static const std::regex scale("^entity ([0-9]+): scale (-?[0-9]+) is not 0\\.\\.1048576 \\(16\\.0\\)$");
  if (std::regex_match(reason, m, scale)) {
    const int64_t v = std::stoll(m[2]);
    return "entity " + m[1].str() + ": scale " + fixed16(v) + (v < 0 ? " is less than 0.0" : " is more than 16.0");
  }
  static const std::regex count("^header: (entity|portal|event|text)Count ([0-9]+) is more than ([0-9]+)$");
  if (std::regex_match(reason, m, count)) {
    return m[2].str() + " [[" + m[1].str() + "]] records; a level holds at most " + m[3].str();
  }
  static const std::regex last("^script: the last event ([0-9]+) has opcode ([0-9]+), not End \\(0\\)$");
  if (std::regex_match(reason, m, last)) {
    const char* name = opcodeName(static_cast<uint32_t>(std::stoul(m[2])));
    return "script: the script does not end with End (the last event, " + m[1].str() + ", is " +
           (name ? std::string(name) : "op " + m[2].str()) + ")";
  }
  for (const Rename& r : kRenames) {
    const size_t at = reason.find(r.stored);
    if (at != std::string::npos) return reason.substr(0, at) + r.source + reason.substr(at + std::strlen(r.stored));
  }
  return reason;
}

}  // namespace torvalevel
