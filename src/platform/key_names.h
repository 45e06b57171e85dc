// The names key scripts give the keys the game polls: torva-play reads them, the Linux game's
// session recorder (TORVA_RECORD) writes them. In the order of torva-play's help.
#pragma once
#include <cstdint>

#include "platform/platform.h"

struct KeyScriptName {
  const char* name;
  int32_t virtualKey;
};

inline constexpr KeyScriptName kKeyScriptNames[] = {
    {"W", kVkW},         {"A", kVkA},         {"S", kVkS},         {"D", kVkD},
    {"Up", kVkUp},       {"Down", kVkDown},   {"Left", kVkLeft},   {"Right", kVkRight},
    {"E", kVkE},         {"Space", kVkSpace}, {"Shift", kVkShift}, {"Ctrl", kVkControl},
    {"Mouse1", kVkLButton}, {"M", kVkM},      {"F12", kVkF12},     {"C", kVkC},
    {"Tab", kVkTab},     {"R", kVkR},         {"Esc", kVkEscape},
};
inline constexpr uint32_t kKeyScriptNameCount = sizeof kKeyScriptNames / sizeof kKeyScriptNames[0];
