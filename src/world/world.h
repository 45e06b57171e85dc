// World and levels: the 32 x 32 cell grid and its walk, the built-in level, the level file
// format and its staged loader, doors, portals and the records of level transitions.
//
// Lifetimes: the live level (grid, entity, portal, event and text records and their counts)
// is replaced as a whole by a successful load or by buildBuiltinWorld; nothing of it is
// remembered across loads (opened doors, collected pickups). A load also sets `playerPose`,
// `ceilingColor` and `floorColor`. The staging is scratch of the load under way. The
// transition state, the pending destination and loadErrorTimer live for the whole run;
// `portalRequest` lives within one tick, from the player's update that asks to the shell's
// level flow that takes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/base.h"
#include "world/level_rules.h"

// ---- Grid ---------------------------------------------------------------------------------
constexpr int32_t kGridSize = 32;
constexpr int32_t kGridCells = kGridSize * kGridSize;

enum CellType : uint8_t {
  Empty = 0,
  DoorClosed = 5,
  DoorOpen = 6,
  Glass = 8,
  PortalCell = 10,
  // every other value 1..15 is a wall with the texture slot of its value
};

struct MapGrid {
  uint8_t cells[kGridCells] = {};  // cell (x, y) at x + y * 32; values 0..15
};
extern MapGrid mapGrid;

// The cell at (x, y); 1 (a wall) outside the grid, so the world is always closed. Inline: the
// ray caster's traversal calls it for every cell it steps through.
inline int32_t cellAt(int32_t x, int32_t y) {
  if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(kGridSize) ||
      static_cast<uint32_t>(y) >= static_cast<uint32_t>(kGridSize)) {
    return 1;
  }
  return mapGrid.cells[x + y * kGridSize];
}
// One axis of a walk along a direction through the grid lines (the ray caster's columns, the
// weapon's centre line). Distances are rayUnits, 1/256 world unit, along the direction.
struct GridAxis {
  int32_t delta;   // rayUnits between successive grid lines of the axis
  int32_t side;    // rayUnits to the first grid line crossed, 0..delta
  int32_t step;    // -1 or +1 cell
};
// The axis of direction component `dir` (16.16, from the tables) from position `pos` (world
// units), whose line spacing `delta` is gridStepLength(dir) (the ray caster takes it from
// rayStepX/rayStepY). A component of 0 never crosses a line. Inline: the ray caster sets up two
// per column.
inline GridAxis startGridAxis(int32_t dir, int32_t pos, int32_t delta) {
  if (dir == 0) return {kNoCrossing, kNoCrossing, 1};
  // pos & 63 is the offset in the cell, so the first line is 0..64 world units away.
  const int32_t offset = pos & kCellMask;
  if (dir < 0) return {delta, mulShift(offset, delta, kCellShift), -1};
  return {delta, mulShift(kCellSize - offset, delta, kCellShift), 1};
}
inline GridAxis startGridAxis(int32_t dir, int32_t pos) {
  return startGridAxis(dir, pos, gridStepLength(dir));
}

// Stores the low 8 bits of value at (x, y); does nothing outside the grid.
void setCell(int32_t x, int32_t y, int32_t value);
// False only for 0 (empty) and 6 (open door); glass and portal cells are solid.
inline bool isSolid(int32_t value) { return value != Empty && value != DoorOpen; }
// Where the player may stand and a camera move may end: empty cells, open doors, portal cells.
inline bool isWalkable(int32_t value) { return value == PortalCell || !isSolid(value); }
// Replaces the world's level records with the level built into the code: grid, no records,
// the start pose, the start colours, no live file. (The level flow's buildBuiltinLevel also
// stops the cutscene.)
void buildBuiltinWorld();

constexpr Color kStartCeilingColor = 0x383838;   // also the built-in level's
constexpr Color kStartFloorColor = 0x222222;
extern Color ceilingColor;   // fills rows 0..119; kStartCeilingColor at start
extern Color floorColor;     // fills rows 120..239; kStartFloorColor at start

// ---- Level records (byte layouts of the file; the live arrays hold the same bytes) -------
constexpr int32_t kMaxEntities = 32;
constexpr int32_t kMaxPortals = 16;
constexpr int32_t kMaxEvents = 128;
constexpr int32_t kMaxTexts = 32;
constexpr uint32_t kLevelHeaderSize = 38;
constexpr uint32_t kMaxLevelFileSize = 7622;

#pragma pack(push, 1)
struct LevelHeader {
  char magic[4];          // "TVLN"
  uint16_t version;       // 1..4
  uint16_t width;         // 32
  uint16_t height;        // 32
  uint16_t startX;        // cell column, at most 31
  uint16_t startY;        // cell row, at most 31
  uint16_t startAngle;    // at most 511
  uint16_t entityCount;   // at most 32
  uint32_t ceilingColor;  // 0x00RRGGBB; top byte ignored
  uint32_t floorColor;
  uint16_t portalCount;   // at most 16; version 1 ignores it
  uint16_t eventCount;    // at most 128; versions 1..3 ignore it
  uint16_t textCount;     // at most 32; versions 1..3 ignore it
  uint16_t flags;         // bit 0: start the cutscene automatically (version 4)
  uint8_t reserved[4];
};

struct Entity {
  int32_t x;          // world units 0..2047 (version 1 files: 16.16)
  int32_t y;
  uint32_t sprite;    // texture slot 0..15; 0 = gone (collected, removed, or inactive)
  int32_t scale;      // 16.16, 0 means 1.0; at most 16.0
  uint32_t distSq;    // squared distance to the camera, rewritten by every sprite pass
  uint32_t behavior;  // packed kind, hit points, speed, range in cells (one byte each)
};

struct Portal {
  uint8_t cellX;          // trigger cell column
  uint8_t cellY;          // trigger cell row
  char levelName[32];     // destination file name, NUL-terminated
  uint16_t destX;         // destination cell column
  uint16_t destY;         // destination cell row
  uint16_t destAngle;     // destination heading
  uint8_t fade;           // 1 = fade out and in around the load
  uint8_t reserved;
};

struct ScriptEvent {
  uint16_t tick;     // start tick, never decreasing through the script
  uint8_t opcode;    // a ScriptOpcode
  uint8_t flag;      // PlaySound: 1 = loop
  uint32_t param0;
  uint32_t param1;
  uint32_t param2;
};

struct TextRecord {
  char text[96];     // NUL-terminated, at most 95 bytes; lines separated by 0x0A
};
#pragma pack(pop)

static_assert(sizeof(LevelHeader) == 38);
static_assert(offsetof(LevelHeader, ceilingColor) == 18 && offsetof(LevelHeader, floorColor) == 22);
static_assert(offsetof(LevelHeader, portalCount) == 26 && offsetof(LevelHeader, flags) == 32);
static_assert(sizeof(Entity) == 24);
static_assert(sizeof(Portal) == 42 && offsetof(Portal, destX) == 34 && offsetof(Portal, fade) == 40);
static_assert(sizeof(ScriptEvent) == 16);
static_assert(sizeof(TextRecord) == 96);

extern Entity entities[kMaxEntities];
extern Portal portals[kMaxPortals];
extern ScriptEvent scriptEvents[kMaxEvents];
extern TextRecord textRecords[kMaxTexts];
extern int32_t entityCount;
extern int32_t portalCount;
extern int32_t eventCount;
extern int32_t textCount;

// ---- Loading ------------------------------------------------------------------------------
// A level is loaded in stages. Reading (from a file, or from bytes already in memory) fills
// the staging records below and checks only what decides how much to read: the header's rules
// and the size its counts give. Validation then checks the staged data without reading
// anything else or changing anything live: first the script (the cutscene's rules,
// validateScript), then validateStagedLevel. Only a level that passed both is committed. The
// level flow (app/) runs the stages, because a commit also stops the cutscene and the entities'
// run-time state is derived again after it.
//
// Every stage that rejects writes why into levelLoadError and returns false; a rejected level
// may leave any part of the staging written, and nothing reads it then.
constexpr const char* kDefaultLevel = "assets\\map.dat";
constexpr uint32_t kLevelPathSize = 260;   // a resolved path: at most 258 characters and its NUL

// The whole level being loaded, at full capacity. Version-1 entity positions are converted to
// world units as they are read, so the staged entities are in the live layout.
struct LevelStaging {
  LevelHeader header;
  uint8_t grid[kGridCells];
  Entity entities[kMaxEntities];
  Portal portals[kMaxPortals];
  ScriptEvent events[kMaxEvents];
  TextRecord texts[kMaxTexts];
  uint32_t entityCount;   // the counts the header's version gives (portals from 2, script 4)
  uint32_t portalCount;
  uint32_t eventCount;
  uint32_t textCount;
  uint32_t flags;         // header flags (version 4; 0 before)
  char path[kLevelPathSize];   // the resolved path read from (or tried); "" for bytes
};
extern LevelStaging levelStaging;

// Where a validated level starts: a cell and a heading.
struct LevelStart {
  uint32_t x;       // cell column 0..31
  uint32_t y;       // cell row 0..31
  uint32_t angle;   // 0..511
};

// Resolves `name` (null or "" = "assets\map.dat"; a name without a drive, a leading separator
// or an "assets" folder is looked for in "assets\"), opens the file, reads it into the staging
// and closes it. Reads header, size and five record sections through the platform in that order.
bool readLevelFile(const char* name);
// The path readLevelFile opens for `name`, into `path` (kLevelPathSize bytes); false, with the
// reason in levelLoadError, when it would be longer than 258 characters.
bool resolveLevelPath(const char* name, char* path);
// The same reading on `size` bytes at `bytes`, as a file holding them would be read: the
// rejections and their messages are the same. Nothing is read beyond `size`.
bool readLevelBytes(const uint8_t* bytes, uint32_t size);
// The staged grid, entities, portals, the cells portals trigger from and the start: startX -1
// takes the header's start, otherwise (startX, startY, startAngle) is the start. Reads only the
// staging; fills *start when the level passes.
bool validateStagedLevel(int32_t startX, int32_t startY, int32_t startAngle, LevelStart* start);
// Makes the staged level live: grid, records and counts, colours, the pose at the start cell's
// centre, liveLevelName; clears loadErrorTimer and levelLoadError. Only after both validations
// passed. The cutscene records are the level flow's to set (the staged flags ask for autostart).
void commitStagedLevel(const LevelStart& start);

// The file-name rule of level and sound names: `scan` bytes at most, 5 characters or more up to
// the first NUL, no forbidden byte (controls, bytes above 0x7E, \ / : * ? " < > |), and the dot
// and the three letters of `ending` (".dat", ".wav") in either case at the end. On failure `why`
// says what is wrong ("holds '/'").
bool checkFileName(const char* name, uint32_t scan, const char* ending, char* why,
                   uint32_t whySize);
constexpr uint32_t kLevelNameScan = 32;
constexpr uint32_t kSoundNameScan = 64;
bool validateLevelName(const char* name);   // reads at most 32 bytes
bool validateSoundName(const char* name);   // reads at most 64 bytes

// Why the last load failed, for callers who ask (the level tool): the record and field, the
// value and the rule, for example `portal 2: levelName "a/b.dat" holds '/'`. Empty after a
// successful load.
constexpr uint32_t kLevelLoadErrorSize = 512;
extern char levelLoadError[kLevelLoadErrorSize];
// The same rejection as data, for the tools that point at the record or say the rule in their
// own terms: the part of the file, the record's index, the stored field as the message names
// it, the value found and the limit it broke. Cleared (part None) whenever levelLoadError is.
enum class LevelPart : uint8_t { None, File, Header, Grid, Entity, Portal, Event, Text, Start, Script };
enum class LevelRule : uint8_t {
  Other,      // a rule of its own: the message says which
  MoreThan,   // value is more than limit
  Outside,    // value is outside 0..limit
  NotBelow,   // value is not below limit (a coordinate bound, or the count an index must stay below)
};
struct LevelRejection {
  LevelPart part = LevelPart::None;
  LevelRule rule = LevelRule::Other;
  int32_t index = -1;       // the record's index; the grid's and the start's cell: x + y * 32; -1 none
  const char* field = "";   // a literal: "scale", "destAngle", "param0", "opcode", ...
  int64_t value = 0;
  int64_t limit = 0;
};
extern LevelRejection levelRejection;
// Writes a rejection into levelRejection and its words (printf format) into levelLoadError;
// always false. For every stage's rules.
__attribute__((format(printf, 2, 3))) bool rejectLevel(const LevelRejection& what, const char* format, ...);
// `bytes` (up to its NUL unless `throughNul`, at most `limit` bytes) between quote marks, every
// byte outside 0x20..0x7E as \xHH, into `out` (at least 4 * limit + 3 bytes). Returns `out`.
const char* quoteBytes(const char* bytes, uint32_t limit, char* out, uint32_t outSize,
                       bool throughNul = false);

// The resolved path of the level file now live ("assets\e1m2.dat"), set by every successful
// load; "" while the built-in level is live. Read by the replay tool's trace.
extern char liveLevelName[kLevelPathSize];

// ---- Doors, portals and transitions ------------------------------------------------------
// The transition records live here, where the player, the script and the HUD read them; the
// level flow (app/) starts, runs and ends transitions.
enum TransitionState : int32_t { Idle = 0, FadingOut = 1, Loading = 2, FadingIn = 3 };
enum LookTarget : int32_t { LookNone = 0, LookDoor = 1, LookPortal = 2 };

constexpr int32_t kLoadErrorFrames = 180;
constexpr int32_t kProbeDistance = 60;   // the use action acts on the cell 60 units ahead
constexpr int32_t kFadeSteps = 16;       // a transition's fade: 16 frames out, 16 back in

extern TransitionState transitionState;
extern int32_t fadeStep;                 // 0..16: how far the transition darkened the frame
extern char pendingLevelName[32];
extern int32_t pendingX;                 // destination cell column
extern int32_t pendingY;
extern int32_t pendingAngle;
extern int32_t lastTriggerCell;          // x + y * 32 of the cell last looked at; -1 = none
extern int32_t loadErrorTimer;           // frames "Cannot load destination level" still shows

// A portal the player or the script asked to enter in this tick. The level flow takes it right
// after the player's update, and starts the transition as entering it at once would have; the
// rest of the player's update does nothing that reads or changes it.
enum PortalSource : int32_t {
  PortalNone = 0,       // no request
  PortalByUse = 1,      // the use action on a portal cell ahead
  PortalByWalk = 2,     // the walk-in trigger
  PortalByScript = 3,   // a TriggerPortal event
};
struct PortalRequest {
  PortalSource source = PortalNone;
  int32_t darkness = 0;   // PortalByScript: the script's screen fade when it fired (0..16)
  Portal portal{};        // a copy: a load without fade replaces the live portal records
};
extern PortalRequest portalRequest;
void requestPortal(PortalSource source, const Portal& portal, int32_t darkness);

// The world's part of the use action: opens or closes the door on the cell ahead, else asks
// for the first portal whose trigger cell it is.
void useCellAhead();
LookTarget lookTarget();
// The world's part of the walk-in trigger: once per arrival in a cell (not while a transition
// runs), asks for the portal whose trigger cell it is.
void checkPortalArrival();
// The cell the player stands in does not fire its portal until the player has left it and
// come back (after a load, and where a cutscene leaves the camera).
void holdPortalTriggerHere();

void resetWorldState();   // every record above to its start value
