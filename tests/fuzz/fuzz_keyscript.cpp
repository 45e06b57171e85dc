// Fuzzer of torva-play's key-script reader: any text is refused with an error that starts with
// "line N: ", N a line of the text, or read into spans that keep every rule (1 tick or more,
// known keys, the total within 2^32 - 1) and that, written out again with the key names, read
// back to the same spans.
#include <cstdint>
#include <string>
#include <vector>

#include "keyscript.h"

using namespace torvareplay;

namespace {
const char* nameOf(int32_t vk) {
  for (const KeyName& k : keyNames()) {
    if (k.virtualKey == vk) return k.name;
  }
  return nullptr;
}

bool sameSpans(const KeyScript& a, const KeyScript& b) {
  if (a.spans.size() != b.spans.size() || a.totalTicks != b.totalTicks) return false;
  for (size_t i = 0; i < a.spans.size(); ++i) {
    if (a.spans[i].ticks != b.spans[i].ticks || a.spans[i].keys != b.spans[i].keys ||
        a.spans[i].unfocused != b.spans[i].unfocused) {
      return false;
    }
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  KeyScript script;
  std::string error;
  if (!parseKeyScript(text, script, error)) {
    if (error.compare(0, 5, "line ") != 0) __builtin_trap();
    size_t at = 5;
    uint64_t line = 0;
    while (at < error.size() && at < 17 && error[at] >= '0' && error[at] <= '9') {
      line = line * 10 + static_cast<uint64_t>(error[at++] - '0');
    }
    uint64_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (at == 5 || error.compare(at, 2, ": ") != 0 || line < 1 || line > lines) __builtin_trap();
    if (!script.spans.empty()) __builtin_trap();
    return 0;
  }
  uint64_t total = 0;
  uint32_t lastLine = 0;
  std::string again;
  for (const KeySpan& s : script.spans) {
    if (s.ticks == 0 || s.line <= lastLine) __builtin_trap();
    lastLine = s.line;
    total += s.ticks;
    again += std::to_string(s.ticks);
    if (s.unfocused) again += " Unfocused";
    for (int32_t vk : s.keys) {
      const char* name = nameOf(vk);
      if (name == nullptr) __builtin_trap();
      again += std::string(" ") + name;
    }
    if (s.keys.empty() && !s.unfocused) again += " -";
    again += "\n";
  }
  if (total != script.totalTicks || total > 0xFFFFFFFFull) __builtin_trap();
  KeyScript back;
  std::string backError;
  if (!parseKeyScript(again, back, backError) || !sameSpans(script, back)) __builtin_trap();
  return 0;
}
