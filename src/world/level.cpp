// The level loader's stages: path resolution, reading a file or bytes into the staging with the
// header's rules, the pure validation of the staged grid, entities, portals and start, and the
// commit. The script's rules are the cutscene's (validateScript); the level flow runs the stages.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/base.h"
#include "platform/platform.h"
#include "world/world.h"

// Only the first entityCount, portalCount, eventCount and textCount records of these tables belong
// to the live level. A commit copies just that many, so records of a longer earlier level may
// remain behind them; loops must stop at the counts.
Entity entities[kMaxEntities];
Portal portals[kMaxPortals];
ScriptEvent scriptEvents[kMaxEvents];
TextRecord textRecords[kMaxTexts];
int32_t entityCount = 0;
int32_t portalCount = 0;
int32_t eventCount = 0;
int32_t textCount = 0;
// The text of the last rejection, written by rejectLevel together with the same facts as fields in
// levelRejection. A commit empties both.
char levelLoadError[kLevelLoadErrorSize];
LevelRejection levelRejection;
// The resolved path of the committed level, or empty when it came from bytes, because
// readLevelBytes clears the staged path.
char liveLevelName[kLevelPathSize];
// The one buffer all the stages share. Every read overwrites it, so a level must be read,
// validated and committed with no other read in between. The live level stays untouched until the
// commit.
LevelStaging levelStaging;

namespace {

constexpr uint32_t kMagic = 0x4E4C5654;   // "TVLN" read as a little-endian word
// 258 characters and their NUL fill the 259-byte path buffer of readLevelFile and leave one byte
// spare in liveLevelName.
constexpr uint32_t kMaxPathChars = kLevelPathSize - 2;   // 258

// Takes an unsigned byte so that 0x80 and above compare as large values, not negative ones.
// Separators and the colon are refused, so a stored name cannot carry a directory or a drive. A
// space (0x20) is allowed.
bool isForbiddenNameChar(uint8_t c) {
  return c < 0x20 || c >= 0x7F || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' ||
         c == '"' || c == '<' || c == '>' || c == '|';
}

// "assets" in any case, then a separator.
bool hasAssetsPrefix(const char* name) {
  const char* word = "assets";
  for (int32_t i = 0; i < 6; ++i) {
    // Setting bit 0x20 folds 'A' (0x41) to 'a' (0x61). A NUL becomes 0x20, which matches no
    // letter, so a short name leaves the loop before anything past its end is read.
    if ((static_cast<uint8_t>(name[i]) | 0x20) != static_cast<uint8_t>(word[i])) return false;
  }
  return name[6] == '\\' || name[6] == '/';
}

// Where the staged level is read from: an open file through the platform, or bytes in memory
// read the way the file holding them would be.
struct LevelSource {
  PlatformFile file;      // used when bytes is null
  const uint8_t* bytes;
  uint32_t size;          // of the bytes
  // Never exceeds size, since readExact advances it by at most what is left; otherwise size -
  // offset would wrap to a huge count.
  uint32_t offset;        // the next byte of the bytes to read
};

// Fills the buffer completely or rejects the level, with the section's name in the message. A
// short read records the bytes obtained and the bytes wanted; a failed platform call records 0 and
// 0.
bool readExact(LevelSource& in, void* buffer, uint32_t count, const char* what, LevelPart part) {
  uint32_t done = 0;
  if (in.bytes == nullptr) {
    if (!platformRead(in.file, buffer, count, &done)) {
      return rejectLevel({part, LevelRule::Other, -1, "", 0, 0}, "%s: the read failed", what);
    }
  } else {
    const uint32_t left = in.size - in.offset;
    // Copies what is left even when it is too little, so that bytes in memory report a short read
    // just as a file does: a 5-byte input gives "header: read 5 of" the header's size.
    done = count < left ? count : left;
    std::memcpy(buffer, in.bytes + in.offset, done);
    in.offset += done;
  }
  if (done != count) {
    return rejectLevel({part, LevelRule::Other, -1, "", done, count}, "%s: read %u of %u bytes", what,
                       static_cast<unsigned>(done),
                       static_cast<unsigned>(count));
  }
  return true;
}

// The size of the whole source, whatever has been read already, because readStaged compares it
// with a total that includes the header.
uint32_t sourceSize(const LevelSource& in) {
  return in.bytes == nullptr ? platformFileSize(in.file) : in.size;
}

// The rules of the staged header alone; on success the counts its version gives are staged.
bool checkStagedHeader() {
  LevelStaging& st = levelStaging;
  const LevelHeader& h = st.header;
  uint32_t magic = 0;
  // The four characters are copied into a word, which equals kMagic only on a little-endian
  // machine.
  std::memcpy(&magic, h.magic, 4);
  if (magic != kMagic) {
    // Four bytes all escaped need 4 * 4 characters, two quotes and a NUL, 19 in all.
    char text[32];
    return rejectLevel({LevelPart::Header, LevelRule::Other, -1, "magic", magic, kMagic},
                       "header: magic %s is not \"TVLN\"",
                       quoteBytes(h.magic, 4, text, sizeof text, true));
  }
  const uint32_t version = h.version;
  // The messages here spell their limits as literals, so changing a constant such as
  // kMaxLevelVersion means changing its text too.
  if (version < kMinLevelVersion || version > kMaxLevelVersion) {
    return rejectLevel({LevelPart::Header, LevelRule::Other, -1, "version", version, kMaxLevelVersion},
                       "header: version %u is not 1..4", static_cast<unsigned>(version));
  }
  // Only one grid size is accepted, because cells are indexed as x + y * kGridSize everywhere and
  // not by the header's width.
  if (h.width != kGridSize) {
    return rejectLevel({LevelPart::Header, LevelRule::Other, -1, "width", h.width, kGridSize},
                       "header: width %u is not 32", h.width);
  }
  if (h.height != kGridSize) {
    return rejectLevel({LevelPart::Header, LevelRule::Other, -1, "height", h.height, kGridSize},
                       "header: height %u is not 32", h.height);
  }
  // The header's start must be in range even when the caller later passes a start of its own to
  // validateStagedLevel.
  if (h.startX > kMaxCellIndex) {
    return rejectLevel({LevelPart::Header, LevelRule::MoreThan, -1, "startX", h.startX, kMaxCellIndex},
                       "header: startX %u is more than 31", h.startX);
  }
  if (h.startY > kMaxCellIndex) {
    return rejectLevel({LevelPart::Header, LevelRule::MoreThan, -1, "startY", h.startY, kMaxCellIndex},
                       "header: startY %u is more than 31", h.startY);
  }
  if (h.startAngle > kMaxHeading) {
    return rejectLevel({LevelPart::Header, LevelRule::MoreThan, -1, "startAngle", h.startAngle, kMaxHeading},
                       "header: startAngle %u is more than 511", h.startAngle);
  }
  // Each count is capped before use: the section reads go straight into fixed arrays, and the caps
  // also keep the size sum in readStaged from wrapping.
  if (h.entityCount > kMaxEntities) {
    return rejectLevel({LevelPart::Header, LevelRule::MoreThan, -1, "entityCount", h.entityCount, kMaxEntities},
                       "header: entityCount %u is more than 32", h.entityCount);
  }
  st.entityCount = h.entityCount;
  // The staged counts, not the header's fields, are what later stages use. In version 1 the
  // portalCount field is ignored whatever it holds, and the level has no portals.
  st.portalCount = 0;
  if (version >= 2) {
    if (h.portalCount > kMaxPortals) {
      return rejectLevel({LevelPart::Header, LevelRule::MoreThan, -1, "portalCount", h.portalCount, kMaxPortals},
                         "header: portalCount %u is more than 16", h.portalCount);
    }
    st.portalCount = h.portalCount;
  }
  st.eventCount = 0;
  st.textCount = 0;
  st.flags = 0;
  // Versions 2 and 3 have portals but no events, texts or flags; for them the zeros set above
  // stand.
  if (version == 4) {
    if (h.eventCount > kMaxEvents) {
      return rejectLevel({LevelPart::Header, LevelRule::MoreThan, -1, "eventCount", h.eventCount, kMaxEvents},
                         "header: eventCount %u is more than 128", h.eventCount);
    }
    st.eventCount = h.eventCount;
    if (h.textCount > kMaxTexts) {
      return rejectLevel({LevelPart::Header, LevelRule::MoreThan, -1, "textCount", h.textCount, kMaxTexts},
                         "header: textCount %u is more than 32", h.textCount);
    }
    st.textCount = h.textCount;
    st.flags = h.flags;
  }
  return true;
}

// Header, its rules, the size its counts give, then the five record sections.
bool readStaged(LevelSource& in) {
  LevelStaging& st = levelStaging;
  // The header has to be read and checked first, since its counts decide the size and length of
  // everything that follows.
  if (!readExact(in, &st.header, kLevelHeaderSize, "header", LevelPart::Header)) return false;
  if (!checkStagedHeader()) return false;

  const uint32_t expected = kLevelHeaderSize + kGridCells + st.entityCount * sizeof(Entity) +
                            st.portalCount * sizeof(Portal) + st.eventCount * sizeof(ScriptEvent) +
                            st.textCount * sizeof(TextRecord);
  const uint32_t size = sourceSize(in);
  // The size must match exactly, so trailing bytes are rejected as well as missing ones. This
  // comes before the sections are read, so a wrong size is reported as such and not as a short
  // section.
  if (size != expected) {
    return rejectLevel({LevelPart::File, LevelRule::Other, -1, "size", size, expected},
                       "file size %u is not %u expected from the counts",
                       static_cast<unsigned>(size), static_cast<unsigned>(expected));
  }

  // The sections follow in file order and are read directly into the structs. The layout of
  // Entity, Portal, ScriptEvent and TextRecord is therefore the file format: a changed or
  // reordered field changes which files load.
  if (!readExact(in, st.grid, kGridCells, "grid", LevelPart::File)) return false;
  if (!readExact(in, st.entities, st.entityCount * sizeof(Entity), "entities", LevelPart::File)) return false;
  if (!readExact(in, st.portals, st.portalCount * sizeof(Portal), "portals", LevelPart::File)) return false;
  if (!readExact(in, st.events, st.eventCount * sizeof(ScriptEvent), "events", LevelPart::File)) return false;
  if (!readExact(in, st.texts, st.textCount * sizeof(TextRecord), "texts", LevelPart::File)) return false;
  if (st.header.version == 1) {   // version 1 stores positions as 16.16
    for (uint32_t i = 0; i < st.entityCount; ++i) {
      // Drops the fraction, so 4194304 (64.0) becomes 64. A negative position stays negative and
      // is still caught by checkStagedEntities. The shift must happen exactly once per read,
      // before validation.
      st.entities[i].x >>= 16;
      st.entities[i].y >>= 16;
    }
  }
  return true;
}

bool checkStagedGrid() {
  const uint8_t* grid = levelStaging.grid;
  for (int32_t i = 0; i < kGridCells; ++i) {
    // Stops at the first bad cell. The index runs row by row, so cell 70 is reported as (6, 2): 70
    // % 32 and 70 / 32.
    if (grid[i] > kMaxCellValue) {
      return rejectLevel({LevelPart::Grid, LevelRule::MoreThan, i, "cell", grid[i], kMaxCellValue},
                         "grid: cell (%d, %d) holds %u, more than 15",
                         static_cast<int>(i % kGridSize), static_cast<int>(i / kGridSize), grid[i]);
    }
  }
  return true;
}

bool checkStagedEntities() {
  const LevelStaging& st = levelStaging;
  // For version 1 the value in the message is the shifted one, not the number stored in the file,
  // and this note says so.
  const char* unit = st.header.version == 1 ? " (after the 16.16 conversion)" : "";
  for (uint32_t i = 0; i < st.entityCount; ++i) {
    const Entity& e = st.entities[i];
    const int32_t index = static_cast<int32_t>(i);
    if (e.x < 0 || e.x > kMaxEntityCoord) {
      return rejectLevel({LevelPart::Entity, LevelRule::Outside, index, "x", e.x, kMaxEntityCoord},
                         "entity %u: x %d%s is not 0..2047", static_cast<unsigned>(i),
                         static_cast<int>(e.x), unit);
    }
    if (e.y < 0 || e.y > kMaxEntityCoord) {
      return rejectLevel({LevelPart::Entity, LevelRule::Outside, index, "y", e.y, kMaxEntityCoord},
                         "entity %u: y %d%s is not 0..2047", static_cast<unsigned>(i),
                         static_cast<int>(e.y), unit);
    }
    if (e.sprite > kMaxSpriteSlot) {
      return rejectLevel({LevelPart::Entity, LevelRule::MoreThan, index, "sprite", e.sprite, kMaxSpriteSlot},
                         "entity %u: sprite %u is more than 15", static_cast<unsigned>(i),
                         static_cast<unsigned>(e.sprite));
    }
    // Scale is 16.16, so the limit 1048576 is 16 * 65536. Zero passes.
    if (e.scale < 0 || e.scale > kMaxEntityScale) {
      return rejectLevel({LevelPart::Entity, LevelRule::Outside, index, "scale", e.scale, kMaxEntityScale},
                         "entity %u: scale %d is not 0..1048576 (16.0)", static_cast<unsigned>(i),
                         static_cast<int>(e.scale));
    }
  }
  return true;
}

bool checkStagedPortals() {
  const LevelStaging& st = levelStaging;
  for (uint32_t i = 0; i < st.portalCount; ++i) {
    const Portal& p = st.portals[i];
    const unsigned index = static_cast<unsigned>(i);
    const int32_t at = static_cast<int32_t>(i);
    // The trigger cell is range-checked first because it indexes the staged grid further down.
    if (p.cellX > kMaxCellIndex) {
      return rejectLevel({LevelPart::Portal, LevelRule::MoreThan, at, "cellX", p.cellX, kMaxCellIndex},
                         "portal %u: cellX %u is more than 31", index, p.cellX);
    }
    if (p.cellY > kMaxCellIndex) {
      return rejectLevel({LevelPart::Portal, LevelRule::MoreThan, at, "cellY", p.cellY, kMaxCellIndex},
                         "portal %u: cellY %u is more than 31", index, p.cellY);
    }
    // The destination belongs to the level named in levelName, which is not staged now, so only
    // its range can be tested here. Whether a start cell is walkable is tested by checkStagedStart
    // against its own grid.
    if (p.destX > kMaxCellIndex) {
      return rejectLevel({LevelPart::Portal, LevelRule::MoreThan, at, "destX", p.destX, kMaxCellIndex},
                         "portal %u: destX %u is more than 31", index, p.destX);
    }
    if (p.destY > kMaxCellIndex) {
      return rejectLevel({LevelPart::Portal, LevelRule::MoreThan, at, "destY", p.destY, kMaxCellIndex},
                         "portal %u: destY %u is more than 31", index, p.destY);
    }
    if (p.destAngle > kMaxHeading) {
      return rejectLevel({LevelPart::Portal, LevelRule::MoreThan, at, "destAngle", p.destAngle, kMaxHeading},
                         "portal %u: destAngle %u is more than 511", index, p.destAngle);
    }
    if (p.fade > 1) {
      return rejectLevel({LevelPart::Portal, LevelRule::MoreThan, at, "fade", p.fade, 1},
                         "portal %u: fade %u is not 0 or 1", index, p.fade);
    }
    char why[64];
    if (!checkFileName(p.levelName, kLevelNameScan, ".dat", why, sizeof why)) {
      // Room for the worst case: every byte escaped as four characters, plus two quotes and the
      // NUL.
      char name[4 * kLevelNameScan + 3];
      return rejectLevel({LevelPart::Portal, LevelRule::Other, at, "levelName", 0, 0},
                         "portal %u: levelName %s %s", index,
                         quoteBytes(p.levelName, kLevelNameScan, name, sizeof name), why);
    }
    const uint8_t cell = st.grid[p.cellX + p.cellY * kGridSize];
    if (!isWalkable(cell)) {
      return rejectLevel({LevelPart::Portal, LevelRule::Other, at, "trigger cell", cell, 0},
                         "portal %u: trigger cell (%u, %u) holds %u, not 0, 6 or 10", index,
                         p.cellX, p.cellY, cell);
    }
    // Compares with the earlier portals only, so of two sharing a cell the later one is reported
    // and the earlier is named in the message. With at most 16 portals that is at most 120
    // comparisons.
    for (uint32_t k = 0; k < i; ++k) {
      if (st.portals[k].cellX == p.cellX && st.portals[k].cellY == p.cellY) {
        return rejectLevel({LevelPart::Portal, LevelRule::Other, at, "trigger cell", k, 0},
                           "portal %u: trigger cell (%u, %u) is already the trigger of portal %u",
                           index, p.cellX, p.cellY, static_cast<unsigned>(k));
      }
    }
  }
  return true;
}

// Every portal cell (10) of the grid is the trigger cell of a portal record.
bool checkStagedPortalCells() {
  const LevelStaging& st = levelStaging;
  for (int32_t cell = 0; cell < kGridCells; ++cell) {
    // The rule runs one way: a cell holding 10 needs a portal record, but a record may also
    // trigger from a cell holding 0 or 6.
    if (st.grid[cell] != PortalCell) continue;
    bool carried = false;
    for (uint32_t k = 0; k < st.portalCount && !carried; ++k) {
      // Relies on checkStagedPortals having run. With an unchecked cellX of 40 and cellY of 0 the
      // sum would be 40, which is really cell (8, 1).
      carried = st.portals[k].cellX + st.portals[k].cellY * kGridSize == cell;
    }
    if (!carried) {
      return rejectLevel({LevelPart::Grid, LevelRule::Other, cell, "cell", PortalCell, 0},
                         "grid: cell (%d, %d) holds 10 (a portal cell) but no portal triggers there",
                         static_cast<int>(cell % kGridSize), static_cast<int>(cell / kGridSize));
    }
  }
  return true;
}

bool checkStagedStart(int32_t startX, int32_t startY, int32_t startAngle, LevelStart* start) {
  const LevelHeader& h = levelStaging.header;
  // startX alone decides: at -1 all three values come from the header and the passed startY and
  // startAngle are ignored.
  const bool fromHeader = startX == -1;
  const char* source = fromHeader ? "header" : "argument";
  // The cast turns any other negative argument into a huge number, so one upper-limit test covers
  // both ends: -2 becomes 4294967294 and fails. The message casts it back and shows -2.
  const uint32_t x = fromHeader ? h.startX : static_cast<uint32_t>(startX);
  const uint32_t y = fromHeader ? h.startY : static_cast<uint32_t>(startY);
  const uint32_t angle = fromHeader ? h.startAngle : static_cast<uint32_t>(startAngle);
  if (x > kMaxCellIndex) {
    return rejectLevel({LevelPart::Start, LevelRule::Outside, -1, "x", static_cast<int32_t>(x), kMaxCellIndex},
                       "start: x %d (%s) is not 0..31", static_cast<int>(x), source);
  }
  if (y > kMaxCellIndex) {
    return rejectLevel({LevelPart::Start, LevelRule::Outside, -1, "y", static_cast<int32_t>(y), kMaxCellIndex},
                       "start: y %d (%s) is not 0..31", static_cast<int>(y), source);
  }
  if (angle > kMaxHeading) {
    return rejectLevel({LevelPart::Start, LevelRule::Outside, -1, "angle", static_cast<int32_t>(angle), kMaxHeading},
                       "start: angle %d (%s) is not 0..511", static_cast<int>(angle), source);
  }
  // Indexed only after x and y have passed their range tests. The start is written to the caller
  // only once the cell proves walkable.
  const uint8_t startCell = levelStaging.grid[x + y * kGridSize];
  if (!isWalkable(startCell)) {
    return rejectLevel({LevelPart::Start, LevelRule::Other, static_cast<int32_t>(x + y * kGridSize), "cell",
                        startCell, 0},
                       "start: cell (%u, %u) holds %u, not 0, 6 or 10", static_cast<unsigned>(x),
                       static_cast<unsigned>(y), startCell);
  }
  *start = {x, y, angle};
  return true;
}

}  // namespace

// The caller's path buffer must hold 259 bytes. "town.dat" becomes "assets\town.dat", while a name
// with a drive, a leading separator or the assets prefix stays as it is. On failure path is not
// written.
bool resolveLevelPath(const char* name, char* path) {
  if (name == nullptr || name[0] == '\0') name = kDefaultLevel;
  // Reading name[1] is allowed because the name is not empty here; for a single character it is
  // the NUL.
  const bool asIs = name[1] == ':' || name[0] == '\\' || name[0] == '/' || hasAssetsPrefix(name);
  const char* prefix = asIs ? "" : "assets\\";
  const size_t length = std::strlen(prefix) + std::strlen(name);
  // Must come before the copies, which have no limit of their own. The prefix takes 7 characters,
  // so a bare name can have up to 251.
  if (length > kMaxPathChars) {
    return rejectLevel({LevelPart::File, LevelRule::MoreThan, -1, "path", static_cast<int64_t>(length), kMaxPathChars},
                       "path: the resolved path is %u characters, more than %u",
                       static_cast<unsigned>(length), static_cast<unsigned>(kMaxPathChars));
  }
  std::strcpy(path, prefix);
  std::strcat(path, name);
  return true;
}

// Always returns false, so a check can record its reason and fail in one return statement. A later
// rejection replaces an earlier one, and a text that is too long is cut to fit levelLoadError.
bool rejectLevel(const LevelRejection& what, const char* format, ...) {
  levelRejection = what;
  va_list args;
  va_start(args, format);
  std::vsnprintf(levelLoadError, sizeof levelLoadError, format, args);
  va_end(args);
  return false;
}

// Writes the bytes in quotes, with unprintable ones as \xNN, and returns out so the call can sit
// inside a message's arguments. It stops at a NUL unless throughNul is set; then the bytes 0x41
// 0x00 give "A\x00". outSize must be at least 3.
const char* quoteBytes(const char* bytes, uint32_t limit, char* out, uint32_t outSize,
                       bool throughNul) {
  uint32_t n = 0;
  out[n++] = '"';
  // A step may add four characters, and the closing quote and NUL need two more, so n + 6 must not
  // exceed outSize. Bytes that do not fit are dropped without a mark.
  for (uint32_t i = 0; i < limit && (throughNul || bytes[i] != '\0') && n + 5 < outSize; ++i) {
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c >= 0x20 && c < 0x7F) {
      out[n++] = static_cast<char>(c);
    } else {
      std::snprintf(out + n, outSize - n, "\\x%02X", c);
      // Counts only the four visible characters; the NUL that snprintf adds is overwritten by the
      // next byte or the closing quote.
      n += 4;
    }
  }
  out[n++] = '"';
  out[n] = '\0';
  return out;
}

// Reads at most scan bytes and nothing past the first NUL. The reason is written to why only on
// failure, worded to follow the quoted name in a message.
bool checkFileName(const char* name, uint32_t scan, const char* ending, char* why,
                   uint32_t whySize) {
  for (uint32_t i = 0; i < scan; ++i) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    if (c == '\0') {
      // Five is one character plus a four-character ending: "a.dat" just passes.
      if (i < 5) {
        std::snprintf(why, whySize, "is %u characters, fewer than 5", static_cast<unsigned>(i));
        return false;
      }
      const char* tail = name + i - 4;
      bool matches = tail[0] == '.';
      for (uint32_t k = 1; k < 4; ++k) {
        // Only the name is lowered, so ending must be given in lower case, a dot and three
        // letters. "MAP.DAT" matches ".dat".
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
    // Comes up during the scan, before the ending is looked at, so a name with both faults is
    // reported for its character.
    if (isForbiddenNameChar(c)) {
      if (c >= 0x20 && c < 0x7F) {
        std::snprintf(why, whySize, "holds '%c'", c);
      } else {
        std::snprintf(why, whySize, "holds byte 0x%02X", c);
      }
      return false;
    }
  }
  // A field filled to its last byte is refused, because string functions would read on past it.
  // The longest accepted name is therefore scan - 1 characters.
  std::snprintf(why, whySize, "has no NUL in its %u bytes", static_cast<unsigned>(scan));
  return false;
}

// Gives only the verdict: the reason is discarded and levelLoadError and levelRejection stay as
// they were.
bool validateLevelName(const char* name) {
  char why[64];
  return checkFileName(name, kLevelNameScan, ".dat", why, sizeof why);
}

bool validateSoundName(const char* name) {
  char why[64];
  return checkFileName(name, kSoundNameScan, ".wav", why, sizeof why);
}

// Only stages the level; nothing is validated beyond the header and size, and nothing goes live.
bool readLevelFile(const char* name) {
  char path[kMaxPathChars + 1];
  // Cleared first so that a name that fails to resolve leaves an empty path, not the one from an
  // earlier read.
  for (char& c : levelStaging.path) c = '\0';
  if (!resolveLevelPath(name, path)) return false;
  // Copied up to the NUL and padded with NULs, as the commit passes it on to liveLevelName; set
  // before the open, so that a file that cannot be opened still tells which path was tried.
  std::strncpy(levelStaging.path, path, sizeof levelStaging.path);
  const PlatformFile file = platformOpenRead(path);
  if (file == kInvalidFile) {
    char shown[4 * (kMaxPathChars + 1) + 3];
    return rejectLevel({LevelPart::File, LevelRule::Other, -1, "", 0, 0}, "open: cannot open %s",
                       quoteBytes(path, kMaxPathChars + 1, shown, sizeof shown));
  }
  LevelSource in{file, nullptr, 0, 0};
  const bool read = readStaged(in);
  // Closes the file whether or not the read succeeded, which is why the result is kept in a
  // variable.
  platformClose(file);
  return read;
}

bool readLevelBytes(const uint8_t* bytes, uint32_t size) {
  static const uint8_t kNoBytes = 0;
  // A null pointer in LevelSource means "read the file", so null bytes are replaced by a real
  // address with size 0. The header read then rejects them as 0 bytes.
  LevelSource in{kInvalidFile, bytes != nullptr ? bytes : &kNoBytes, bytes != nullptr ? size : 0, 0};
  for (char& c : levelStaging.path) c = '\0';
  return readStaged(in);
}

// The order matters: the portal cell check and the start check rely on the ones before them, and
// the first failure ends the chain, so levelRejection describes that one. The staging itself is
// not changed.
bool validateStagedLevel(int32_t startX, int32_t startY, int32_t startAngle, LevelStart* start) {
  return checkStagedGrid() && checkStagedEntities() && checkStagedPortals() &&
         checkStagedPortalCells() && checkStagedStart(startX, startY, startAngle, start);
}

// Cannot fail and checks nothing: it trusts the staged counts and the start, so it may run only
// after a successful read and validateStagedLevel on the same staging.
void commitStagedLevel(const LevelStart& start) {
  const LevelStaging& st = levelStaging;
  std::memcpy(scriptEvents, st.events, sizeof(ScriptEvent) * st.eventCount);
  std::memcpy(textRecords, st.texts, sizeof(TextRecord) * st.textCount);
  eventCount = static_cast<int32_t>(st.eventCount);
  textCount = static_cast<int32_t>(st.textCount);
  std::memcpy(mapGrid.cells, st.grid, kGridCells);
  std::memcpy(entities, st.entities, sizeof(Entity) * st.entityCount);
  std::memcpy(portals, st.portals, sizeof(Portal) * st.portalCount);
  entityCount = static_cast<int32_t>(st.entityCount);
  portalCount = static_cast<int32_t>(st.portalCount);
  // Keeps the low 24 bits, so 0xFF102030 is stored as 0x102030.
  ceilingColor = st.header.ceilingColor & 0xFFFFFFu;
  floorColor = st.header.floorColor & 0xFFFFFFu;
  playerPose.posX = cellCentre(static_cast<int32_t>(start.x));
  playerPose.posY = cellCentre(static_cast<int32_t>(start.y));
  playerPose.angle = static_cast<int32_t>(start.angle);
  holdPortalTriggerHere();   // the start cell does not fire its portal on arrival
  loadErrorTimer = 0;
  levelLoadError[0] = '\0';
  levelRejection = LevelRejection{};
  // Copies the whole array, not just up to the NUL, so the zero padding replaces every byte of the
  // previous name.
  std::memcpy(liveLevelName, st.path, sizeof liveLevelName);
}

// Returns the world, the transition and the pending portal data to their starting values. It must
// not run between a read and its commit, because it wipes the staging too.
void resetWorldState() {
  mapGrid = MapGrid{};
  ceilingColor = kStartCeilingColor;
  floorColor = kStartFloorColor;
  for (Entity& e : entities) e = Entity{};
  for (Portal& p : portals) p = Portal{};
  for (ScriptEvent& e : scriptEvents) e = ScriptEvent{};
  for (TextRecord& t : textRecords) t = TextRecord{};
  entityCount = 0;
  portalCount = 0;
  eventCount = 0;
  textCount = 0;
  for (char& c : levelLoadError) c = '\0';
  levelRejection = LevelRejection{};
  for (char& c : liveLevelName) c = '\0';
  levelStaging = LevelStaging{};
  transitionState = Idle;
  fadeStep = 0;
  for (char& c : pendingLevelName) c = '\0';
  pendingX = 0;
  pendingY = 0;
  pendingAngle = 0;
  // Cell indices start at 0, so -1 stands for no cell.
  lastTriggerCell = -1;
  loadErrorTimer = 0;
  portalRequest = PortalRequest{};
}
