// The level file loader: path resolution, every rule a file must pass, and the commit.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/base.h"
#include "cutscene/cutscene.h"
#include "platform/platform.h"
#include "world/world.h"

Entity entities[kMaxEntities];
Portal portals[kMaxPortals];
ScriptEvent scriptEvents[kMaxEvents];
TextRecord textRecords[kMaxTexts];
int32_t entityCount = 0;
int32_t portalCount = 0;
int32_t eventCount = 0;
int32_t textCount = 0;
char levelLoadError[kLevelLoadErrorSize];
char liveLevelName[260];

namespace {

constexpr uint32_t kMagic = 0x4E4C5654;   // "TVLN" read as a little-endian word
constexpr uint32_t kMaxPathChars = 258;
constexpr uint32_t kLevelNameScan = 32;
constexpr uint32_t kSoundNameScan = 64;
constexpr uint32_t kMaxScriptDuration = 3600;   // ticks of a wait, move, turn, caption or fade
constexpr uint32_t kLastScriptTick = 0xFFFF;
constexpr int32_t kMaxEntityCoord = 2047;
constexpr int32_t kMaxEntityScale = 0x100000;   // 16.0 in 16.16

// The whole file being loaded, at full capacity; the live level is touched only after every
// rule has passed. A rejected file may leave any part of it here; nothing reads it then.
struct LevelStaging {
  LevelHeader header;
  uint8_t grid[kGridCells];
  Entity entities[kMaxEntities];
  Portal portals[kMaxPortals];
  ScriptEvent events[kMaxEvents];
  TextRecord texts[kMaxTexts];
};
LevelStaging staging;

// Writes the reason of a rejection into levelLoadError; always false.
__attribute__((format(printf, 1, 2))) bool reject(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(levelLoadError, sizeof levelLoadError, format, args);
  va_end(args);
  return false;
}

// `bytes` (up to its NUL unless `throughNul`, at most `limit` bytes) between quote marks,
// every byte outside 0x20..0x7E as \xHH, into `out` (at least 4 * limit + 3 bytes).
const char* quoted(const char* bytes, uint32_t limit, char* out, uint32_t outSize,
                   bool throughNul = false) {
  uint32_t n = 0;
  out[n++] = '"';
  for (uint32_t i = 0; i < limit && (throughNul || bytes[i] != '\0') && n + 5 < outSize; ++i) {
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c >= 0x20 && c < 0x7F) {
      out[n++] = static_cast<char>(c);
    } else {
      std::snprintf(out + n, outSize - n, "\\x%02X", c);
      n += 4;
    }
  }
  out[n++] = '"';
  out[n] = '\0';
  return out;
}

bool isForbiddenNameChar(uint8_t c) {
  return c < 0x20 || c >= 0x7F || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' ||
         c == '"' || c == '<' || c == '>' || c == '|';
}

// The file name rule shared by level and sound names: `scan` bytes at most, 5 characters or
// more up to the first NUL, no forbidden byte, the dot and the three letters of `ending` in
// either case at the end. On failure `why` says what is wrong ("holds '/'").
bool checkFileName(const char* name, uint32_t scan, const char* ending, char* why,
                   uint32_t whySize) {
  for (uint32_t i = 0; i < scan; ++i) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    if (c == '\0') {
      if (i < 5) {
        std::snprintf(why, whySize, "is %u characters, fewer than 5", static_cast<unsigned>(i));
        return false;
      }
      const char* tail = name + i - 4;
      bool matches = tail[0] == '.';
      for (uint32_t k = 1; k < 4; ++k) {
        const char lower = (tail[k] >= 'A' && tail[k] <= 'Z') ? static_cast<char>(tail[k] + 32)
                                                              : tail[k];
        matches = matches && lower == ending[k];
      }
      if (!matches) {
        std::snprintf(why, whySize, "does not end in \"%s\"", ending);
        return false;
      }
      return true;
    }
    if (isForbiddenNameChar(c)) {
      if (c >= 0x20 && c < 0x7F) {
        std::snprintf(why, whySize, "holds '%c'", c);
      } else {
        std::snprintf(why, whySize, "holds byte 0x%02X", c);
      }
      return false;
    }
  }
  std::snprintf(why, whySize, "has no NUL in its %u bytes", static_cast<unsigned>(scan));
  return false;
}

bool walkable(uint8_t cell) { return cell == Empty || cell == DoorOpen || cell == PortalCell; }

// "assets" in any case, then a separator.
bool hasAssetsPrefix(const char* name) {
  const char* word = "assets";
  for (int32_t i = 0; i < 6; ++i) {
    if ((static_cast<uint8_t>(name[i]) | 0x20) != static_cast<uint8_t>(word[i])) return false;
  }
  return name[6] == '\\' || name[6] == '/';
}

// The path a level name opens, into `path` (kMaxPathChars + 1 bytes); false if it would be
// longer than kMaxPathChars characters.
bool resolveLevelPath(const char* name, char* path) {
  if (name == nullptr || name[0] == '\0') name = kDefaultLevel;
  const bool asIs = name[1] == ':' || name[0] == '\\' || name[0] == '/' || hasAssetsPrefix(name);
  const char* prefix = asIs ? "" : "assets\\";
  const size_t length = std::strlen(prefix) + std::strlen(name);
  if (length > kMaxPathChars) {
    return reject("path: the resolved path is %u characters, more than %u",
                  static_cast<unsigned>(length),
                  static_cast<unsigned>(kMaxPathChars));
  }
  std::strcpy(path, prefix);
  std::strcat(path, name);
  return true;
}

bool readExact(PlatformFile file, void* buffer, uint32_t count, const char* what) {
  uint32_t done = 0;
  if (!platformRead(file, buffer, count, &done)) return reject("%s: the read failed", what);
  if (done != count) {
    return reject("%s: read %u of %u bytes", what, static_cast<unsigned>(done),
                  static_cast<unsigned>(count));
  }
  return true;
}

// Steps 2 to 17 of a load: everything between opening the file and the commit. Fills the
// staging and, on success, the start cell and heading.
bool readAndValidate(PlatformFile file, int32_t startX, int32_t startY, int32_t startAngle,
                     uint32_t* outX, uint32_t* outY, uint32_t* outAngle, uint32_t* outFlags) {
  LevelHeader& h = staging.header;
  if (!readExact(file, &h, kLevelHeaderSize, "header")) return false;

  uint32_t magic = 0;
  std::memcpy(&magic, h.magic, 4);
  if (magic != kMagic) {
    char text[32];
    return reject("header: magic %s is not \"TVLN\"", quoted(h.magic, 4, text, sizeof text, true));
  }
  const uint32_t version = h.version;
  if (version < 1 || version > 4) {
    return reject("header: version %u is not 1..4", static_cast<unsigned>(version));
  }
  if (h.width != kGridSize) return reject("header: width %u is not 32", h.width);
  if (h.height != kGridSize) return reject("header: height %u is not 32", h.height);
  if (h.startX > 31) return reject("header: startX %u is more than 31", h.startX);
  if (h.startY > 31) return reject("header: startY %u is more than 31", h.startY);
  if (h.startAngle > 511) return reject("header: startAngle %u is more than 511", h.startAngle);
  const uint32_t entities = h.entityCount;
  if (entities > kMaxEntities) return reject("header: entityCount %u is more than 32", h.entityCount);
  uint32_t portals = 0;
  if (version >= 2) {
    portals = h.portalCount;
    if (portals > kMaxPortals) return reject("header: portalCount %u is more than 16", h.portalCount);
  }
  uint32_t events = 0;
  uint32_t texts = 0;
  uint32_t flags = 0;
  if (version == 4) {
    events = h.eventCount;
    if (events > kMaxEvents) return reject("header: eventCount %u is more than 128", h.eventCount);
    texts = h.textCount;
    if (texts > kMaxTexts) return reject("header: textCount %u is more than 32", h.textCount);
    flags = h.flags;
  }

  const uint32_t expected = kLevelHeaderSize + kGridCells + entities * sizeof(Entity) +
                            portals * sizeof(Portal) + events * sizeof(ScriptEvent) +
                            texts * sizeof(TextRecord);
  const uint32_t size = platformFileSize(file);
  if (size != expected) {
    return reject("file size %u is not %u expected from the counts", static_cast<unsigned>(size),
                  static_cast<unsigned>(expected));
  }

  if (!readExact(file, staging.grid, kGridCells, "grid")) return false;
  if (!readExact(file, staging.entities, entities * sizeof(Entity), "entities")) return false;
  if (!readExact(file, staging.portals, portals * sizeof(Portal), "portals")) return false;
  if (!readExact(file, staging.events, events * sizeof(ScriptEvent), "events")) return false;
  if (!readExact(file, staging.texts, texts * sizeof(TextRecord), "texts")) return false;

  if (!validateScript(static_cast<int32_t>(events), static_cast<int32_t>(texts), flags,
                      staging.grid, static_cast<int32_t>(portals))) {
    return false;
  }

  for (int32_t i = 0; i < kGridCells; ++i) {
    if (staging.grid[i] > 15) {
      return reject("grid: cell (%d, %d) holds %u, more than 15", static_cast<int>(i % kGridSize),
                    static_cast<int>(i / kGridSize), staging.grid[i]);
    }
  }

  for (uint32_t i = 0; i < entities; ++i) {
    Entity& e = staging.entities[i];
    const char* unit = "";
    if (version == 1) {
      e.x >>= 16;
      e.y >>= 16;
      unit = " (after the 16.16 conversion)";
    }
    if (e.x < 0 || e.x > kMaxEntityCoord) {
      return reject("entity %u: x %d%s is not 0..2047", static_cast<unsigned>(i),
                    static_cast<int>(e.x), unit);
    }
    if (e.y < 0 || e.y > kMaxEntityCoord) {
      return reject("entity %u: y %d%s is not 0..2047", static_cast<unsigned>(i),
                    static_cast<int>(e.y), unit);
    }
    if (e.sprite > 15) {
      return reject("entity %u: sprite %u is more than 15", static_cast<unsigned>(i),
                    static_cast<unsigned>(e.sprite));
    }
    if (e.scale < 0 || e.scale > kMaxEntityScale) {
      return reject("entity %u: scale %d is not 0..1048576 (16.0)", static_cast<unsigned>(i),
                    static_cast<int>(e.scale));
    }
  }

  for (uint32_t i = 0; i < portals; ++i) {
    const Portal& p = staging.portals[i];
    const unsigned index = static_cast<unsigned>(i);
    if (p.cellX > 31) return reject("portal %u: cellX %u is more than 31", index, p.cellX);
    if (p.cellY > 31) return reject("portal %u: cellY %u is more than 31", index, p.cellY);
    if (p.destX > 31) return reject("portal %u: destX %u is more than 31", index, p.destX);
    if (p.destY > 31) return reject("portal %u: destY %u is more than 31", index, p.destY);
    if (p.destAngle > 511) {
      return reject("portal %u: destAngle %u is more than 511", index, p.destAngle);
    }
    if (p.fade > 1) return reject("portal %u: fade %u is not 0 or 1", index, p.fade);
    char why[64];
    if (!checkFileName(p.levelName, kLevelNameScan, ".dat", why, sizeof why)) {
      char name[4 * kLevelNameScan + 3];
      return reject("portal %u: levelName %s %s", index,
                    quoted(p.levelName, kLevelNameScan, name, sizeof name), why);
    }
    const uint8_t cell = staging.grid[p.cellX + p.cellY * kGridSize];
    if (!walkable(cell)) {
      return reject("portal %u: trigger cell (%u, %u) holds %u, not 0, 6 or 10", index, p.cellX,
                    p.cellY, cell);
    }
    for (uint32_t k = 0; k < i; ++k) {
      if (staging.portals[k].cellX == p.cellX && staging.portals[k].cellY == p.cellY) {
        return reject("portal %u: trigger cell (%u, %u) is already the trigger of portal %u",
                      index, p.cellX, p.cellY, static_cast<unsigned>(k));
      }
    }
  }

  for (int32_t cell = 0; cell < kGridCells; ++cell) {
    if (staging.grid[cell] != PortalCell) continue;
    bool carried = false;
    for (uint32_t k = 0; k < portals && !carried; ++k) {
      carried = staging.portals[k].cellX + staging.portals[k].cellY * kGridSize == cell;
    }
    if (!carried) {
      return reject("grid: cell (%d, %d) holds 10 (a portal cell) but no portal triggers there",
                    static_cast<int>(cell % kGridSize), static_cast<int>(cell / kGridSize));
    }
  }

  const bool fromHeader = startX == -1;
  const char* source = fromHeader ? "header" : "argument";
  const uint32_t x = fromHeader ? h.startX : static_cast<uint32_t>(startX);
  const uint32_t y = fromHeader ? h.startY : static_cast<uint32_t>(startY);
  const uint32_t angle = fromHeader ? h.startAngle : static_cast<uint32_t>(startAngle);
  if (x > 31) return reject("start: x %d (%s) is not 0..31", static_cast<int>(x), source);
  if (y > 31) return reject("start: y %d (%s) is not 0..31", static_cast<int>(y), source);
  if (angle > 511) {
    return reject("start: angle %d (%s) is not 0..511", static_cast<int>(angle), source);
  }
  const uint8_t startCell = staging.grid[x + y * kGridSize];
  if (!walkable(startCell)) {
    return reject("start: cell (%u, %u) holds %u, not 0, 6 or 10", static_cast<unsigned>(x),
                  static_cast<unsigned>(y), startCell);
  }
  *outX = x;
  *outY = y;
  *outAngle = angle;
  *outFlags = flags;
  return true;
}

}  // namespace

bool validateLevelName(const char* name) {
  char why[64];
  return checkFileName(name, kLevelNameScan, ".dat", why, sizeof why);
}

bool validateSoundName(const char* name) {
  char why[64];
  return checkFileName(name, kSoundNameScan, ".wav", why, sizeof why);
}

bool validateScript(int32_t stagedEventCount, int32_t stagedTextCount, uint32_t flags,
                    const uint8_t* stagedGrid, int32_t stagedPortalCount) {
  const uint32_t events = static_cast<uint32_t>(stagedEventCount);
  const uint32_t texts = static_cast<uint32_t>(stagedTextCount);
  const uint32_t portals = static_cast<uint32_t>(stagedPortalCount);
  if (events > kMaxEvents) {
    return reject("script: eventCount %d is more than 128", static_cast<int>(stagedEventCount));
  }
  if (texts > kMaxTexts) {
    return reject("script: textCount %d is more than 32", static_cast<int>(stagedTextCount));
  }
  if ((flags & ~1u) != 0) {
    return reject("header: flags %u has bits other than bit 0", static_cast<unsigned>(flags));
  }

  for (uint32_t i = 0; i < texts; ++i) {
    const uint8_t* text = reinterpret_cast<const uint8_t*>(staging.texts[i].text);
    uint32_t k = 0;
    while (k < sizeof(TextRecord) && text[k] != 0) {
      if (text[k] != 0x0A && text[k] < 0x20) {
        return reject("text %u: byte 0x%02X at offset %u is neither a line feed nor 0x20 or above",
                      static_cast<unsigned>(i), text[k], static_cast<unsigned>(k));
      }
      ++k;
    }
    if (k == sizeof(TextRecord)) {
      return reject("text %u: no NUL in its 96 bytes", static_cast<unsigned>(i));
    }
  }

  uint32_t previousTick = 0;
  for (uint32_t i = 0; i < events; ++i) {
    const ScriptEvent& e = staging.events[i];
    const unsigned index = static_cast<unsigned>(i);
    const uint32_t tick = e.tick;
    const uint32_t p0 = e.param0;
    const uint32_t p1 = e.param1;
    const uint32_t p2 = e.param2;
    if (tick < previousTick) {
      return reject("event %u: tick %u is less than the tick %u before it", index,
                    static_cast<unsigned>(tick), static_cast<unsigned>(previousTick));
    }
    previousTick = tick;
    if (e.opcode > 8) return reject("event %u: opcode %u is more than 8", index, e.opcode);
    if (e.opcode == PlaySound ? e.flag > 1 : e.flag != 0) {
      return reject(e.opcode == PlaySound ? "event %u: PlaySound flag %u is not 0 or 1"
                                          : "event %u: flag %u is not 0 (only PlaySound takes 1)",
                    index, e.flag);
    }
    uint32_t duration = 0;
    switch (e.opcode) {
      case End:
        if (i + 1 != events) return reject("event %u: End is not the last event", index);
        break;
      case Wait:
        if (p0 > kMaxScriptDuration) {
          return reject("event %u: Wait param0 %u is more than 3600", index, static_cast<unsigned>(p0));
        }
        duration = p0;
        break;
      case MoveCamera: {
        if (p0 >= 2048) {
          return reject("event %u: MoveCamera param0 %u is not below 2048", index,
                        static_cast<unsigned>(p0));
        }
        if (p1 >= 2048) {
          return reject("event %u: MoveCamera param1 %u is not below 2048", index,
                        static_cast<unsigned>(p1));
        }
        const uint8_t target = stagedGrid[(p0 >> 6) + (p1 >> 6) * kGridSize];
        if (!walkable(target)) {
          return reject("event %u: MoveCamera target cell (%u, %u) holds %u, not 0, 6 or 10",
                        index, static_cast<unsigned>(p0 >> 6), static_cast<unsigned>(p1 >> 6),
                        target);
        }
        if (p2 > kMaxScriptDuration) {
          return reject("event %u: MoveCamera param2 %u is more than 3600", index,
                        static_cast<unsigned>(p2));
        }
        duration = p2;
        break;
      }
      case TurnCamera:
        if (p0 > 511) {
          return reject("event %u: TurnCamera param0 %u is more than 511", index,
                        static_cast<unsigned>(p0));
        }
        if (p1 > kMaxScriptDuration) {
          return reject("event %u: TurnCamera param1 %u is more than 3600", index,
                        static_cast<unsigned>(p1));
        }
        duration = p1;
        break;
      case ShowCaption:
        if (p0 >= texts) {
          return reject("event %u: ShowCaption param0 %u is not below textCount %u", index,
                        static_cast<unsigned>(p0), static_cast<unsigned>(texts));
        }
        if (p1 > kMaxScriptDuration) {
          return reject("event %u: ShowCaption param1 %u is more than 3600", index,
                        static_cast<unsigned>(p1));
        }
        duration = p1;
        break;
      case HideCaption:
        break;
      case PlaySound:
        if (p0 != 0xFFFFFFFFu) {
          if (p0 >= texts) {
            return reject("event %u: PlaySound param0 %u is neither -1 nor below textCount %u",
                          index, static_cast<unsigned>(p0), static_cast<unsigned>(texts));
          }
          char why[64];
          const char* name = staging.texts[p0].text;
          if (!checkFileName(name, kSoundNameScan, ".wav", why, sizeof why)) {
            char shown[4 * kSoundNameScan + 3];
            return reject("event %u: PlaySound sound name %s (text %u) %s", index,
                          quoted(name, kSoundNameScan, shown, sizeof shown),
                          static_cast<unsigned>(p0), why);
          }
        }
        break;
      case FadeScreen:
        if (p0 > 16) {
          return reject("event %u: FadeScreen param0 %u is more than 16", index,
                        static_cast<unsigned>(p0));
        }
        if (p1 > kMaxScriptDuration) {
          return reject("event %u: FadeScreen param1 %u is more than 3600", index,
                        static_cast<unsigned>(p1));
        }
        duration = p1;
        break;
      case TriggerPortal:
        if (p0 >= portals) {
          return reject("event %u: TriggerPortal param0 %u is not below portalCount %u", index,
                        static_cast<unsigned>(p0), static_cast<unsigned>(portals));
        }
        break;
    }
    if (tick + duration > kLastScriptTick) {
      return reject("event %u: tick %u + duration %u = %u is more than 65535", index,
                    static_cast<unsigned>(tick), static_cast<unsigned>(duration),
                    static_cast<unsigned>(tick + duration));
    }
  }
  if (events > 0 && staging.events[events - 1].opcode != End) {
    return reject("script: the last event %u has opcode %u, not End (0)",
                  static_cast<unsigned>(events - 1), staging.events[events - 1].opcode);
  }
  return true;
}

bool loadLevel(const char* name, int32_t startX, int32_t startY, int32_t startAngle) {
  char path[kMaxPathChars + 1];
  if (!resolveLevelPath(name, path)) return false;
  const PlatformFile file = platformOpenRead(path);
  if (file == kInvalidFile) {
    char shown[4 * (kMaxPathChars + 1) + 3];
    return reject("open: cannot open %s", quoted(path, kMaxPathChars + 1, shown, sizeof shown));
  }
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t angle = 0;
  uint32_t flags = 0;
  const bool valid = readAndValidate(file, startX, startY, startAngle, &x, &y, &angle, &flags);
  platformClose(file);
  if (!valid) return false;

  // The commit: nothing live has changed before this point.
  stopCutscene();
  const uint32_t version = staging.header.version;
  const int32_t events = version == 4 ? staging.header.eventCount : 0;
  const int32_t texts = version == 4 ? staging.header.textCount : 0;
  const int32_t portalsLoaded = version >= 2 ? staging.header.portalCount : 0;
  std::memcpy(scriptEvents, staging.events, sizeof(ScriptEvent) * events);
  std::memcpy(textRecords, staging.texts, sizeof(TextRecord) * texts);
  eventCount = events;
  textCount = texts;
  cutscene.autostartPending = flags & 1u;
  std::memcpy(mapGrid.cells, staging.grid, kGridCells);
  std::memcpy(entities, staging.entities, sizeof(Entity) * staging.header.entityCount);
  std::memcpy(portals, staging.portals, sizeof(Portal) * portalsLoaded);
  entityCount = staging.header.entityCount;
  portalCount = portalsLoaded;
  ceilingColor = staging.header.ceilingColor & 0xFFFFFFu;
  floorColor = staging.header.floorColor & 0xFFFFFFu;
  lastTriggerCell = static_cast<int32_t>(y * kGridSize + x);
  playerPose.posX = static_cast<int32_t>(x * 64 + 32);
  playerPose.posY = static_cast<int32_t>(y * 64 + 32);
  playerPose.angle = static_cast<int32_t>(angle);
  loadErrorTimer = 0;
  levelLoadError[0] = '\0';
  // Copied up to the NUL and padded with NULs: the bytes after the path's NUL are not set.
  std::strncpy(liveLevelName, path, sizeof liveLevelName);
  return true;
}

void resetWorldState() {
  mapGrid = MapGrid{};
  ceilingColor = 0x383838;
  floorColor = 0x222222;
  for (Entity& e : entities) e = Entity{};
  for (Portal& p : portals) p = Portal{};
  for (ScriptEvent& e : scriptEvents) e = ScriptEvent{};
  for (TextRecord& t : textRecords) t = TextRecord{};
  entityCount = 0;
  portalCount = 0;
  eventCount = 0;
  textCount = 0;
  for (char& c : levelLoadError) c = '\0';
  for (char& c : liveLevelName) c = '\0';
  staging = LevelStaging{};
  transitionState = Idle;
  fadeStep = 0;
  for (char& c : pendingLevelName) c = '\0';
  pendingX = 0;
  pendingY = 0;
  pendingAngle = 0;
  lastTriggerCell = -1;
  loadErrorTimer = 0;
}
