// Bounds a TOML text must keep before toml++ parses it: the parser recurses once per part of a
// dotted key, per part of a table header and per nested array or inline table, so a hostile
// file of a few kilobytes could exhaust the stack. The scan below is far cheaper than a parse
// and names the line that breaks a bound.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvatoml {

// A level source of the largest level (128 events, 32 texts, 32 entities, 16 portals) with
// comments is some 30 KB, a sound source of the most notes a few KB.
constexpr size_t kMaxTextBytes = 1u << 20;
// The formats use keys of one part and tables one level deep; 16 leaves room for any layout.
constexpr uint32_t kMaxKeyParts = 16;
// Arrays and inline tables inside each other; the formats use at most 2.
constexpr uint32_t kMaxNesting = 16;

// "" when the text keeps every bound, else "FILE:LINE: what" (or "FILE: what" for its size).
inline std::string check(std::string_view text, const std::string& file) {
  if (text.size() > kMaxTextBytes) {
    return file + ": " + std::to_string(text.size()) + " bytes is more than a source may hold (" +
           std::to_string(kMaxTextBytes) + ")";
  }
  // Open arrays ('[') and inline tables ('{'); keys are read at the top level and directly
  // inside an inline table, values everywhere else.
  std::vector<char> open;
  bool inKey = true, inHeader = false, lineStart = true;
  uint32_t parts = 1, line = 1, keyLine = 1;
  auto fail = [&](uint32_t at, const std::string& what) { return file + ":" + std::to_string(at) + ": " + what; };
  auto tooDeep = [&]() {
    return fail(keyLine, "a dotted key or table name of more than " + std::to_string(kMaxKeyParts) +
                             " parts; a source allows at most " + std::to_string(kMaxKeyParts));
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      if (open.empty()) {   // a line at the top level ends its key or value
        inKey = true;
        inHeader = false;
        parts = 1;
        keyLine = line;
      }
      lineStart = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') continue;
    const bool first = lineStart;
    lineStart = false;
    if (c == '#') {   // a comment runs to the end of the line
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      // Strings: basic with escapes, literal without, each also in a multi-line form.
      const bool multi = text.substr(i, 3) == std::string(3, c);
      const std::string_view close = multi ? std::string_view(c == '"' ? "\"\"\"" : "'''") : std::string_view(&text[i], 1);
      i += multi ? 3 : 1;
      while (i < text.size()) {
        if (text[i] == '\n') {
          if (!multi) break;   // an unterminated string: the parser reports it
          ++line;
        }
        if (c == '"' && text[i] == '\\') {
          if (i + 1 < text.size() && text[i + 1] == '\n') ++line;
          i += 2;
          continue;
        }
        if (text.substr(i, close.size()) == close) {
          // Up to two quotes may end the content itself: """a""""" closes after the last three.
          while (multi && i + 3 < text.size() && text[i + 3] == c) ++i;
          i += close.size() - 1;
          break;
        }
        ++i;
      }
      continue;
    }
    if (inHeader) {
      if (c == '.' && ++parts > kMaxKeyParts) return tooDeep();
      if (c == ']') inHeader = false;
      continue;
    }
    if (first && open.empty() && c == '[') {   // [table] or [[array of tables]]
      inHeader = true;
      parts = 1;
      keyLine = line;
      if (i + 1 < text.size() && text[i + 1] == '[') ++i;
      continue;
    }
    if (inKey) {
      if (c == '.' && ++parts > kMaxKeyParts) return tooDeep();
      if (c == '=') inKey = false;
      if (c == '}' && !open.empty() && open.back() == '{') open.pop_back();   // an empty { }
      continue;
    }
    if (c == '[' || c == '{') {
      open.push_back(c);
      if (open.size() > kMaxNesting) {
        return fail(line, "arrays and inline tables nested more than " + std::to_string(kMaxNesting) +
                              " deep (a source allows at most " + std::to_string(kMaxNesting) + ")");
      }
      if (c == '{') {
        inKey = true;
        parts = 1;
        keyLine = line;
      }
      continue;
    }
    if ((c == ']' || c == '}') && !open.empty()) {
      open.pop_back();
      continue;
    }
    if (c == ',' && !open.empty() && open.back() == '{') {
      inKey = true;
      parts = 1;
      keyLine = line;
    }
  }
  return "";
}

}  // namespace torvatoml
