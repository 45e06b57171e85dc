// Key scripts for torva-play: one line per span, `TICKS KEY...` (or `TICKS -` for no key),
// `#` starts a comment. A parsed script is a list of spans of identical key states.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace torvareplay {

struct KeySpan {
  uint32_t ticks = 0;           // 1..2^32-1; the whole script also stays within 2^32-1 ticks
  std::vector<int32_t> keys;    // virtual-key codes held through the span
  bool unfocused = false;       // the game window is not in the foreground
  uint32_t line = 0;            // 1-based line of the script
};

struct KeyScript {
  std::vector<KeySpan> spans;
  uint64_t totalTicks = 0;
};

struct KeyName {
  const char* name;
  int32_t virtualKey;
};
// The names a script may use, in the order of the help text; "Unfocused" is not a key.
const std::vector<KeyName>& keyNames();

// Parses the whole text. On failure returns false and sets `error` to "LINE: message" (the
// first bad line); nothing of the script is kept then.
bool parseKeyScript(const std::string& text, KeyScript& script, std::string& error);

}  // namespace torvareplay
