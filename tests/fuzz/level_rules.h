// The level file rules read again from the bytes alone, independently of the loader, for the
// fuzzers that judge its verdicts: what a load must give, and what the live level must then hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/app.h"
#include "cutscene/cutscene.h"
#include "world/world.h"

namespace levelrules {

inline uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned before the shift; as an int, a value of 0x80 or more would
// be shifted into the sign bit.
inline uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
inline bool walkableByte(uint8_t v) { return v == 0 || v == 6 || v == 10; }

// A name of `scan` bytes at most: printable, none of \ / : * ? " < > |, 5 or more characters
// before the NUL, ending in '.' and the three letters in either case.
inline bool nameRule(const uint8_t* name, int scan, const char* ending) {
  for (int i = 0; i < scan; ++i) {
    const uint8_t b = name[i];
    if (b == 0) {
      // The length test comes first and keeps `i - 4` inside the name. For "a.dat" the NUL is at
      // 5, the dot at 1 and the letters at 2 to 4.
      if (i < 5 || name[i - 4] != '.') return false;
      for (int k = 0; k < 3; ++k) {
        // Setting bit 0x20 folds upper case to lower, so `ending` must be given in lower case.
        if ((name[i - 3 + k] | 0x20) != ending[k]) return false;
      }
      return true;
    }
    // strchr would also find the terminator of its own list, but a zero byte has already returned
    // above.
    if (b < 0x20 || b >= 0x7F || std::strchr("\\/:*?\"<>|", b) != nullptr) return false;
  }
  return false;
}

// What the live level must hold after a load the rules accept.
struct Expected {
  // The arrays hold raw records at their file sizes. judge fills only the first count records of
  // each, so a comparison must stop at the counts.
  uint8_t grid[1024];
  uint8_t entities[32 * 24];
  uint8_t portals[16 * 42];
  uint8_t events[128 * 16];
  uint8_t texts[32 * 96];
  int32_t entityCount, portalCount, eventCount, textCount;
  uint32_t ceiling, floor, flags;
  uint32_t x, y, heading;
};

// False when a load of these bytes with these start arguments must fail; otherwise true with
// `e` filled.
inline bool judge(const uint8_t* d, size_t n, int32_t sx, int32_t sy, int32_t sa, Expected& e) {
  // The length test must stay first: it covers every header read that follows.
  if (n < 38 || std::memcmp(d, "TVLN", 4) != 0) return false;
  const uint32_t version = u16(d + 4);
  if (version < 1 || version > 4 || u16(d + 6) != 32 || u16(d + 8) != 32) return false;
  // The file's own start cell and heading must be in range even when the arguments replace them.
  if (u16(d + 10) > 31 || u16(d + 12) > 31 || u16(d + 14) > 511) return false;
  const uint32_t ents = u16(d + 16);
  // Fields that a version does not have are taken as 0 whatever their bytes hold: portals before
  // version 2, events, texts and flags before version 4.
  const uint32_t ports = version == 1 ? 0 : u16(d + 26);
  const uint32_t evs = version < 4 ? 0 : u16(d + 28);
  const uint32_t txts = version < 4 ? 0 : u16(d + 30);
  const uint32_t flags = version < 4 ? 0 : u16(d + 32);
  if (ents > 32 || ports > 16 || evs > 128 || txts > 32 || (flags & ~1u) != 0) return false;
  // 1062 is the 38 header bytes plus the 1024 grid cells. One entity and one portal make 1062 + 24
  // + 42 = 1128. The match is exact, so every record pointer set below stays inside the data.
  if (n != 1062 + 24 * ents + 42 * ports + 16 * evs + 96 * txts) return false;
  const uint8_t* grid = d + 38;
  const uint8_t* ent = grid + 1024;
  const uint8_t* port = ent + 24 * ents;
  const uint8_t* ev = port + 42 * ports;
  const uint8_t* txt = ev + 16 * evs;

  for (uint32_t i = 0; i < txts; ++i) {
    const uint8_t* t = txt + 96 * i;
    const void* nul = std::memchr(t, 0, 96);
    if (nul == nullptr) return false;
    for (const uint8_t* b = t; b != nul; ++b) {
      // Below 0x20 only the line feed is allowed. Bytes after the first NUL are not looked at.
      if (*b != 0x0A && *b < 0x20) return false;
    }
  }
  uint32_t previousTick = 0;
  for (uint32_t i = 0; i < evs; ++i) {
    const uint8_t* v = ev + 16 * i;
    const uint32_t tick = u16(v), op = v[2], flag = v[3];
    const uint32_t p0 = u32(v + 4), p1 = u32(v + 8), p2 = u32(v + 12);
    // Ticks may repeat but never go back.
    if (tick < previousTick) return false;
    previousTick = tick;
    if (op > 8 || (flag != 0 && !(op == 6 && flag == 1))) return false;
    uint32_t duration = 0;
    switch (op) {
      // Together with the check after the loop, this makes op 0 appear exactly once in a script
      // that has events, at its end.
      case 0: if (i != evs - 1) return false; break;
      case 1: if (p0 > 3600) return false; duration = p0; break;
      case 2:
        // The range tests run before the grid lookup and keep it inside the 32 by 32 cells.
        // Position 160, 224 is column 2, row 3, so cell 98.
        if (p0 >= 2048 || p1 >= 2048 || !walkableByte(grid[(p1 >> 6) * 32 + (p0 >> 6)]) || p2 > 3600) return false;
        duration = p2;
        break;
      case 3: if (p0 > 511 || p1 > 3600) return false; duration = p1; break;
      case 4: if (p0 >= txts || p1 > 3600) return false; duration = p1; break;
      case 5: break;
      case 6:
        // 0xFFFFFFFF passes without naming a text. Any other value must index a text that is a
        // .wav name with its NUL within the first 64 of the 96 bytes.
        if (p0 != 0xFFFFFFFFu && (p0 >= txts || !nameRule(txt + 96 * p0, 64, "wav"))) return false;
        break;
      case 7: if (p0 > 16 || p1 > 3600) return false; duration = p1; break;
      case 8: if (p0 >= ports) return false; break;
    }
    // The last tick an event reaches must fit in 16 bits: tick 65000 with duration 600 ends at
    // 65600 and is refused.
    if (tick + duration > 0xFFFF) return false;
  }
  if (evs > 0 && ev[16 * (evs - 1) + 2] != 0) return false;

  for (int i = 0; i < 1024; ++i) {
    if (grid[i] > 15) return false;
  }
  // The copy comes before the checks because version 1 positions are converted in it. `e` can
  // therefore be partly written when the result is false, and must not be used then.
  std::memcpy(e.entities, ent, 24 * ents);
  for (uint32_t i = 0; i < ents; ++i) {
    uint8_t* r = e.entities + 24 * i;
    int32_t x = static_cast<int32_t>(u32(r)), y = static_cast<int32_t>(u32(r + 4));
    // The shift drops the fraction and keeps the sign: 0x00A08000 (160.5) becomes 160, while a
    // negative position stays negative and is refused below.
    if (version == 1) {   // 16.16 in the file
      x >>= 16;
      y >>= 16;
      std::memcpy(r, &x, 4);
      std::memcpy(r + 4, &y, 4);
    }
    const int32_t scale = static_cast<int32_t>(u32(r + 12));
    if (x < 0 || x > 2047 || y < 0 || y > 2047 || u32(r + 8) > 15 || scale < 0 || scale > 0x100000) return false;
  }
  bool trigger[1024] = {};
  for (uint32_t i = 0; i < ports; ++i) {
    const uint8_t* p = port + 42 * i;
    const uint32_t cx = p[0], cy = p[1];
    if (cx > 31 || cy > 31 || u16(p + 34) > 31 || u16(p + 36) > 31 || u16(p + 38) > 511 || p[40] > 1) return false;
    // `trigger` marks cells already taken, so a second portal on the same cell is refused. The
    // column and row were limited to 31 on the line above, before they index anything.
    if (!nameRule(p + 2, 32, "dat") || !walkableByte(grid[cy * 32 + cx]) || trigger[cy * 32 + cx]) return false;
    trigger[cy * 32 + cx] = true;
  }
  for (int i = 0; i < 1024; ++i) {
    // A cell of 10 needs a portal record, but the reverse does not hold: a portal may also lie on
    // a cell of 0 or 6.
    if (grid[i] == 10 && !trigger[i]) return false;
  }
  // `sx` alone chooses the source: at -1 all three values come from the file and `sy` and `sa` are
  // ignored. Any other negative argument turns into a huge unsigned value and fails the range
  // test.
  const uint32_t x = sx == -1 ? u16(d + 10) : static_cast<uint32_t>(sx);
  const uint32_t y = sx == -1 ? u16(d + 12) : static_cast<uint32_t>(sy);
  const uint32_t heading = sx == -1 ? u16(d + 14) : static_cast<uint32_t>(sa);
  if (x > 31 || y > 31 || heading > 511 || !walkableByte(grid[y * 32 + x])) return false;

  std::memcpy(e.grid, grid, 1024);
  std::memcpy(e.portals, port, 42 * ports);
  std::memcpy(e.events, ev, 16 * evs);
  std::memcpy(e.texts, txt, 96 * txts);
  e.entityCount = static_cast<int32_t>(ents);
  e.portalCount = static_cast<int32_t>(ports);
  e.eventCount = static_cast<int32_t>(evs);
  e.textCount = static_cast<int32_t>(txts);
  // The top byte of each colour is dropped, so 0xFF383838 in the file is expected as 0x383838.
  e.ceiling = u32(d + 18) & 0xFFFFFF;
  e.floor = u32(d + 22) & 0xFFFFFF;
  e.flags = flags;
  e.x = x;
  e.y = y;
  e.heading = heading;
  return true;
}

// The first way the live level differs from `e`, or null when it holds exactly that.
inline const char* liveDifference(const Expected& e) {
  // The records are compared byte for byte, so this holds only while the live structures keep the
  // file's layout.
  if (std::memcmp(mapGrid.cells, e.grid, 1024) != 0) return "the live grid differs from the file";
  if (entityCount != e.entityCount || portalCount != e.portalCount || eventCount != e.eventCount ||
      textCount != e.textCount) {
    return "a live count differs from the file";
  }
  if (std::memcmp(entities, e.entities, 24 * e.entityCount) != 0) return "the live entities differ from the file";
  if (std::memcmp(portals, e.portals, 42 * e.portalCount) != 0) return "the live portals differ from the file";
  if (std::memcmp(scriptEvents, e.events, 16 * e.eventCount) != 0) return "the live events differ from the file";
  if (std::memcmp(textRecords, e.texts, 96 * e.textCount) != 0) return "the live texts differ from the file";
  if (ceilingColor != e.ceiling || floorColor != e.floor) return "the live colours differ from the file";
  if (cutscene.autostartPending != e.flags || cutscene.active != 0) return "the cutscene state after a load";
  // The start position is the middle of the 64-unit cell: cell 3 gives 3 * 64 + 32 = 224.
  if (playerPose.posX != static_cast<int32_t>(e.x * 64 + 32) ||
      playerPose.posY != static_cast<int32_t>(e.y * 64 + 32) ||
      playerPose.angle != static_cast<int32_t>(e.heading)) {
    return "the start pose differs from the file or the arguments";
  }
  // The start cell must already be recorded as the last trigger cell, by index: x 5, y 3 gives 3 *
  // 32 + 5 = 101.
  if (lastTriggerCell != static_cast<int32_t>(e.y * 32 + e.x) || loadErrorTimer != 0) {
    return "the trigger or error state after a load";
  }
  return nullptr;
}

}  // namespace levelrules
