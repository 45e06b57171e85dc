// The key-script reader of torva-play: spans of held keys, with errors that name the line.
#include "keyscript.h"

#include <cctype>
#include <sstream>

#include "game/game.h"
#include "platform/key_names.h"

namespace torvareplay {

// Turns a key script into spans, each with a tick count and the virtual keys held through it.
// parseKeyScript goes line by line: it cuts the comment, gives the first word to parseCount and
// looks the others up in keyNames, a table built once from kKeyScriptNames. allNames lists the
// same table in the error for an unknown key. Spans collect in a local script that is moved out
// only after the last line, so a failed parse leaves the caller's script as it was.
const std::vector<KeyName>& keyNames() {
  static const std::vector<KeyName> names = [] {
    std::vector<KeyName> all;
    for (const KeyScriptName& k : kKeyScriptNames) all.push_back({k.name, k.virtualKey});
    return all;
  }();
  return names;
}

namespace {
bool sameName(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    // tolower is undefined for negative values, so bytes from 0x80 up must pass through unsigned
    // char.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  // Both must end together, so a mere prefix of a name does not match.
  return i == a.size() && b[i] == '\0';
}

std::string allNames() {
  std::string s;
  for (const KeyName& k : keyNames()) s += std::string(s.empty() ? "" : " ") + k.name;
  return s + " Unfocused, or -";
}

// A count: decimal digits only, 1..4294967295.
bool parseCount(const std::string& word, uint32_t& count, std::string& why) {
  if (word[0] == '-' || word[0] == '+') {
    why = "the tick count '" + word + "' must be a positive whole number";
    return false;
  }
  uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') {
      why = "the line must start with a tick count, not '" + word + "'";
      return false;
    }
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Tested after each digit, so value is at most 4294967295 before the next one and 42949672959
    // after it, far inside 64 bits.
    if (value > 0xFFFFFFFFull) {
      why = "the tick count " + word + " does not fit (at most 4294967295)";
      return false;
    }
  }
  if (value == 0) {
    why = "the tick count must be at least 1";
    return false;
  }
  count = static_cast<uint32_t>(value);
  return true;
}
}  // namespace

bool parseKeyScript(const std::string& text, KeyScript& script, std::string& error) {
  KeyScript parsed;
  std::istringstream in(text);
  std::string line;
  uint32_t number = 0;
  while (std::getline(in, line)) {
    // Counted before blank lines are skipped, so messages and span.line give the position in the
    // text.
    ++number;
    const auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    for (char& c : line) {
      // Turning '\r' into a blank lets scripts with CRLF line ends parse.
      if (c == '\t' || c == '\r') c = ' ';
    }
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;   // blank or comment only
    KeySpan span;
    span.line = number;
    std::string why;
    if (!parseCount(word, span.ticks, why)) return fail(why);
    bool none = false;
    bool any = false;
    while (words >> word) {
      if (word == "-") {
        // Together with the test below this refuses "10 W -", "10 - W" and "10 - -".
        if (any || none) return fail("'-' (no key) must stand alone after the count");
        none = true;
        continue;
      }
      if (none) return fail("'-' (no key) must stand alone after the count");
      any = true;
      if (sameName(word, "Unfocused")) {
        span.unfocused = true;
        continue;
      }
      bool known = false;
      for (const KeyName& k : keyNames()) {
        if (sameName(word, k.name)) {
          known = true;
          span.keys.push_back(k.virtualKey);
        }
      }
      if (!known) return fail("unknown key '" + word + "' (keys: " + allNames() + ")");
    }
    if (!any && !none) return fail("no keys after the count (write '-' for none)");
    // totalTicks is 64 bits wide, so the sum cannot wrap: 4294967290 ticks plus 6 gives 4294967296
    // and is refused.
    if (parsed.totalTicks + span.ticks > 0xFFFFFFFFull) {
      return fail("the script runs past 4294967295 ticks");
    }
    parsed.totalTicks += span.ticks;
    parsed.spans.push_back(span);
  }
  script = std::move(parsed);
  error.clear();
  return true;
}

}  // namespace torvareplay
