// The level loader: every rule with a broken file next to its valid twin, the untouched live
// state after each rejection, the versions, path resolution and the start of the first level.
#include <functional>
#include <string>
#include <vector>

#include "world/world_support.h"

#ifdef __linux__
#include <dirent.h>
#endif

using namespace worldtest;

namespace {

// A version 4 level that uses every record type and every opcode.
LevelFile baseLevel() {
  // Ruled by its indices and its size: ruleCases() edits events, texts and portals by position and
  // quotes 1546 bytes in its messages. That is 38 header + 1024 cells + 2 * 24 entities + 2 * 42
  // portals + 10 * 16 events + 2 * 96 texts. Adding or reordering a record here means updating
  // those cases.
  LevelFile f;
  f.walls();
  f.cell(5, 5) = DoorClosed;
  f.cell(6, 5) = DoorOpen;
  f.cell(7, 7) = Glass;
  f.cell(10, 10) = PortalCell;
  f.cell(12, 12) = 9;
  f.cell(13, 12) = 15;
  // The second entity sits on the upper limits (x 2047, sprite 15, scale 0x100000), so the base
  // file already shows that the limits themselves are accepted.
  f.entities = {makeEntity(100, 200, 3, 0x10000, 0x01020304), makeEntity(2047, 0, 15, 0x100000)};
  // One portal lies on a portal cell and the other on (4, 4), which the cases turn into a wall,
  // glass or an open door to test the trigger cell.
  f.portals = {makePortal(10, 10, "next.dat", 3, 3, 128, 1),
               makePortal(4, 4, "other.DAT", 5, 6, 7, 0)};
  // Text 0 serves as a caption and text 1 as a sound name. The line feed is allowed in the first
  // and would be refused in the second.
  f.texts = {makeText("Hello\nworld"), makeText("door.wav")};
  // Ticks must not decrease and End must come last. The camera target (200, 200) falls in cell (3,
  // 3), since 200 / 64 = 3, which has to be walkable.
  f.events = {
      makeEvent(0, ShowCaption, 0, 60),            // 0
      makeEvent(10, PlaySound, 1, 0, 0, 1),        // 1
      makeEvent(20, MoveCamera, 200, 200, 30),     // 2
      makeEvent(60, Wait, 100),                    // 3
      makeEvent(160, TurnCamera, 511, 20),         // 4
      makeEvent(180, FadeScreen, 16, 20),          // 5
      makeEvent(200, HideCaption),                 // 6
      makeEvent(200, PlaySound, 0xFFFFFFFFu),      // 7
      makeEvent(210, TriggerPortal, 1),            // 8
      makeEvent(210, End),                         // 9
  };
  return f;
}

#ifdef __linux__
// The count includes "." and ".." and the descriptor opendir itself holds. That surplus is the
// same on each call, so only the difference between two calls means something.
int openFileCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}
#else
// Without /proc both counts are 0, so the leak check passes without testing anything on these
// platforms.
int openFileCount() { return 0; }
#endif

class LevelLoad : public WorldTest {
 protected:
  // A live level that differs from everything the cases load, with a door opened, the
  // player moved and a cutscene under way.
  void makePriorState() {
    // Version 2 carries no script, so the events, texts and cutscene state are filled in by hand
    // after the load.
    LevelFile prior;
    prior.version = 2;
    prior.walls();
    prior.cell(8, 8) = DoorClosed;
    prior.cell(9, 9) = PortalCell;
    prior.ceilingColor = 0xAA0000;
    prior.floorColor = 0x00BB00;
    prior.startX = 7;
    prior.startY = 3;
    prior.startAngle = 300;
    prior.entities = {makeEntity(500, 600, 7, 0x8000, 0x0A0B0C0D)};
    prior.portals = {makePortal(9, 9, "prior.dat", 1, 2, 3, 1)};
    writeAsset("prior.dat", prior);
    // A failed ASSERT leaves this helper only; the calling test goes on with whatever state is
    // live.
    ASSERT_TRUE(loadLevel("prior.dat", -1, -1, 0)) << levelLoadError;
    // Fills the tables to their full capacity, beyond the counts set below, so a commit that
    // touches records past its own count can be noticed. CommitReplacesTheLevelAsAWhole looks for
    // the 7 in event 10.
    for (int32_t i = 0; i < kMaxEvents; ++i) scriptEvents[i] = makeEvent(i, Wait, 7);
    for (int32_t i = 0; i < kMaxTexts; ++i) textRecords[i] = makeText("prior text");
    eventCount = 3;
    textCount = 1;
    // Departs from what prior.dat holds, so live state that was reloaded or restored from the file
    // would differ from the snapshot.
    setCell(8, 8, DoorOpen);
    playerPose = {300, 400, 77};
    cutscene.active = 1;
    cutscene.currentTick = 33;
    cutscene.captionIndex = 0;
    cutscene.screenFade = 5;
    cutscene.moveDuration = 9;
    loadErrorTimer = 77;
    lastTriggerCell = 123;
    playerStats.health = 42;
  }

  // Loads the file and expects a rejection with this reason and no live change.
  void expectRejected(const std::vector<uint8_t>& file, const std::string& reason,
                      const std::string& label, int32_t sx = -1, int32_t sy = -1,
                      int32_t sa = 0) {
    const std::filesystem::path path = scratch_ / "case.dat";
    writeFile(path, file);
    // The snapshot must come after the prior state is set up, because that step loads a level
    // itself and stops sounds. The descriptor count is taken here for the same reason.
    makePriorState();
    const LiveSnapshot before = LiveSnapshot::take();
    const int filesBefore = openFileCount();
    EXPECT_FALSE(loadLevel(path.string().c_str(), sx, sy, sa)) << label;
    EXPECT_EQ(levelLoadError, reason) << label;
    // firstDifference names the first region that changed and is empty when none did, so a failure
    // tells which part of the live state the rejected load touched.
    EXPECT_EQ(LiveSnapshot::take().firstDifference(before), "") << label;
    EXPECT_EQ(openFileCount(), filesBefore) << label << ": the file was left open";
    // The same bytes from memory meet the same rule with the same message.
    EXPECT_FALSE(validateLevelBytes(file.data(), static_cast<uint32_t>(file.size()), sx, sy, sa))
        << label;
    EXPECT_EQ(levelLoadError, reason) << label << " (validateLevelBytes)";
    // Runs on the state the two calls before it must have left alone, so the snapshot check at the
    // end covers validateLevelBytes and loadLevelBytes together.
    EXPECT_FALSE(loadLevelBytes(file.data(), static_cast<uint32_t>(file.size()), sx, sy, sa))
        << label;
    EXPECT_EQ(levelLoadError, reason) << label << " (loadLevelBytes)";
    EXPECT_EQ(LiveSnapshot::take().firstDifference(before), "") << label << " (bytes)";
  }

  void expectLoads(const std::vector<uint8_t>& file, const std::string& label, int32_t sx = -1,
                   int32_t sy = -1, int32_t sa = 0) {
    const std::filesystem::path path = scratch_ / "twin.dat";
    writeFile(path, file);
    makePriorState();
    const uint32_t size = static_cast<uint32_t>(file.size());
    // Validation is checked against its own snapshot before loadLevelBytes runs, since the load is
    // meant to change the live state and would hide a write made by the validator.
    const LiveSnapshot before = LiveSnapshot::take();
    EXPECT_TRUE(validateLevelBytes(file.data(), size, sx, sy, sa)) << label << ": " << levelLoadError;
    EXPECT_EQ(LiveSnapshot::take().firstDifference(before), "") << label << ": validation is pure";
    EXPECT_TRUE(loadLevelBytes(file.data(), size, sx, sy, sa)) << label << ": " << levelLoadError;
    const LiveSnapshot fromBytes = LiveSnapshot::take();

    // Both loads must start from the same live state; otherwise data the loader leaves alone, such
    // as records past the counts, would differ for reasons of the test's own making.
    makePriorState();
    EXPECT_TRUE(loadLevel(path.string().c_str(), sx, sy, sa)) << label << ": " << levelLoadError;
    EXPECT_STREQ(levelLoadError, "") << label;
    // Bytes load as the file does, but under no file name (and the prior states' sound stops
    // are counted twice over).
    const LiveSnapshot fromFile = LiveSnapshot::take();
    // Regions are paired by index, which works because both snapshots list them in the same order.
    // Comparing them singly lets two be skipped and puts the name of a differing one in the
    // message.
    for (size_t i = 0; i < fromFile.regions.size(); ++i) {
      const std::string& name = fromFile.regions[i].first;
      if (name == "liveLevelName" || name == "sound calls") continue;
      EXPECT_EQ(fromFile.regions[i].second, fromBytes.regions[i].second) << label << ": " << name;
    }
  }

  // Loads by the full path, so the asset prefix plays no part. With the default arguments the
  // start comes from the file's header.
  bool loadFile(const LevelFile& f, int32_t sx = -1, int32_t sy = -1, int32_t sa = 0) {
    const std::filesystem::path path = scratch_ / "level.dat";
    writeFile(path, f.bytes());
    return loadLevel(path.string().c_str(), sx, sy, sa);
  }
};

// `edit` is applied to a fresh baseLevel() twice over: with false it makes the twin, usually right
// at the limit, and with true the broken file, usually one step past it. `reason` is the complete
// message for the broken one.
struct RuleCase {
  const char* rule;
  std::function<void(LevelFile&, bool broken)> edit;
  std::string reason;
};

// Keeps the two base portals, so the script's TriggerPortal 1 stays valid, and adds more along row
// 20 from x = 1. The cells must differ, because two portals on one cell are rejected: for a count
// of 16 they run from (1, 20) to (14, 20).
std::vector<Portal> manyPortals(size_t count) {
  std::vector<Portal> list = baseLevel().portals;
  for (uint8_t i = 0; list.size() < count; ++i) {
    list.push_back(makePortal(static_cast<uint8_t>(1 + i), 20, "many.dat", 1, 1, 0, 0));
  }
  return list;
}

// Fills the 64 bytes of a sound name and leaves no room for the NUL. The twin drops one character
// to get 63, which fits.
const std::string kLongSound = std::string(60, 's') + ".wav";   // 64 characters

std::vector<RuleCase> ruleCases() {
  // A broken file must pass the checks that come before the rule it is meant to break, or another
  // message appears; where an edit would upset an earlier rule it repairs that too. sizeAdjust
  // changes the length written: -(1546 - 37) leaves 37 bytes, one short of a header.
  return {
      // The header, in the loader's order.
      {"header read", [](LevelFile& f, bool b) { if (b) f.sizeAdjust = -(1546 - 37); },
       "header: read 37 of 38 bytes"},
      {"empty file", [](LevelFile& f, bool b) { if (b) f.sizeAdjust = -1546; },
       "header: read 0 of 38 bytes"},
      {"magic", [](LevelFile& f, bool b) { f.magic[3] = b ? 'X' : 'N'; },
       "header: magic \"TVLX\" is not \"TVLN\""},
      {"magic bytes", [](LevelFile& f, bool b) { f.magic[0] = b ? '\x01' : 'T'; },
       "header: magic \"\\x01VLN\" is not \"TVLN\""},
      {"magic NUL", [](LevelFile& f, bool b) { f.magic[1] = b ? '\0' : 'V'; },
       "header: magic \"T\\x00LN\" is not \"TVLN\""},
      {"version 5", [](LevelFile& f, bool b) { f.version = b ? 5 : 4; },
       "header: version 5 is not 1..4"},
      {"version 0", [](LevelFile& f, bool b) { f.version = b ? 0 : 4; },
       "header: version 0 is not 1..4"},
      {"width", [](LevelFile& f, bool b) { f.width = b ? 31 : 32; }, "header: width 31 is not 32"},
      {"height", [](LevelFile& f, bool b) { f.height = b ? 33 : 32; },
       "header: height 33 is not 32"},
      {"startX", [](LevelFile& f, bool b) { f.cell(31, 2) = 0; f.startX = b ? 32 : 31; },
       "header: startX 32 is more than 31"},
      {"startY", [](LevelFile& f, bool b) { f.cell(2, 31) = 0; f.startY = b ? 32 : 31; },
       "header: startY 32 is more than 31"},
      {"startAngle", [](LevelFile& f, bool b) { f.startAngle = b ? 512 : 511; },
       "header: startAngle 512 is more than 511"},
      {"entityCount",
       [](LevelFile& f, bool b) { f.entities.resize(b ? 33 : 32, makeEntity(100, 100, 1)); },
       "header: entityCount 33 is more than 32"},
      {"portalCount", [](LevelFile& f, bool b) { f.portals = manyPortals(b ? 17 : 16); },
       "header: portalCount 17 is more than 16"},
      {"eventCount",
       [](LevelFile& f, bool b) {
         // The End added below counts too, so the twin has 127 + 1 = 128 events, the maximum, and
         // the broken file 129.
         f.events.assign(b ? 128 : 127, makeEvent(0, Wait, 0));
         f.events.push_back(makeEvent(0, End));
       },
       "header: eventCount 129 is more than 128"},
      {"textCount", [](LevelFile& f, bool b) { f.texts.resize(b ? 33 : 32, makeText("t")); },
       "header: textCount 33 is more than 32"},
      {"one byte long", [](LevelFile& f, bool b) { f.sizeAdjust = b ? 1 : 0; },
       "file size 1547 is not 1546 expected from the counts"},
      {"one byte short", [](LevelFile& f, bool b) { f.sizeAdjust = b ? -1 : 0; },
       "file size 1545 is not 1546 expected from the counts"},
      // The script, before the grid, entities and portals.
      {"flags", [](LevelFile& f, bool b) { f.flags = b ? 2 : 1; },
       "header: flags 2 has bits other than bit 0"},
      {"text without NUL",
       [](LevelFile& f, bool b) { f.texts[0] = makeText(std::string(b ? 96 : 95, 'a')); },
       "text 0: no NUL in its 96 bytes"},
      {"text control byte",
       [](LevelFile& f, bool b) { f.texts[0] = makeText(b ? "a\t\xFF" : "a\n\xFF\x7F"); },
       "text 0: byte 0x09 at offset 1 is neither a line feed nor 0x20 or above"},
      {"tick order",
       [](LevelFile& f, bool b) { f.events[0].tick = 10; f.events[1].tick = b ? 5 : 10; },
       "event 1: tick 5 is less than the tick 10 before it"},
      {"opcode",
       [](LevelFile& f, bool b) {
         // Inserted before the closing End, at index 9 and with that End's tick, so neither the
         // order of ticks nor the last-event rule is disturbed. Opcode 8, TriggerPortal, is the
         // highest one accepted.
         f.events.insert(f.events.end() - 1, makeEvent(210, b ? 9 : TriggerPortal, 0));
       },
       "event 9: opcode 9 is more than 8"},
      {"flag", [](LevelFile& f, bool b) { f.events[3].flag = b ? 1 : 0; },
       "event 3: flag 1 is not 0 (only PlaySound takes 1)"},
      {"PlaySound flag", [](LevelFile& f, bool b) { f.events[1].flag = b ? 2 : 1; },
       "event 1: PlaySound flag 2 is not 0 or 1"},
      {"End not last",
       [](LevelFile& f, bool b) {
         // Tick 0 fits between events 0 and 1, so the twin with HideCaption is valid and the
         // misplaced End is the one thing wrong in the broken file.
         f.events.insert(f.events.begin() + 1, makeEvent(0, b ? End : HideCaption));
       },
       "event 1: End is not the last event"},
      {"Wait length", [](LevelFile& f, bool b) { f.events[3].param0 = b ? 3601 : 3600; },
       "event 3: Wait param0 3601 is more than 3600"},
      // Every argument bound is unsigned: a negative argument fails it.
      {"Wait negative", [](LevelFile& f, bool b) { f.events[3].param0 = b ? 0xFFFFFFFFu : 0; },
       "event 3: Wait param0 4294967295 is more than 3600"},
      {"MoveCamera negative x",
       [](LevelFile& f, bool b) { f.events[2].param0 = b ? 0xFFFFFFC0u : 64; },
       "event 2: MoveCamera param0 4294967232 is not below 2048"},
      {"ShowCaption negative text",
       [](LevelFile& f, bool b) { f.events[0].param0 = b ? 0x80000000u : 0; },
       "event 0: ShowCaption param0 2147483648 is not below textCount 2"},
      {"MoveCamera x",
       [](LevelFile& f, bool b) { f.cell(31, 3) = 0; f.events[2].param0 = b ? 2048 : 2047; },
       "event 2: MoveCamera param0 2048 is not below 2048"},
      {"MoveCamera y",
       [](LevelFile& f, bool b) { f.cell(3, 31) = 0; f.events[2].param1 = b ? 2048 : 2047; },
       "event 2: MoveCamera param1 2048 is not below 2048"},
      {"MoveCamera wall target",
       [](LevelFile& f, bool b) {
         // World units are divided by 64 to find the cell: 12 * 64 + 5 = 773 lies in cell 12, a
         // wall of value 9, and 645 lies in cell 10, the portal cell, which a camera may enter.
         f.events[2].param0 = f.events[2].param1 = b ? 12 * 64 + 5 : 10 * 64 + 5;
       },
       "event 2: MoveCamera target cell (12, 12) holds 9, not 0, 6 or 10"},
      {"MoveCamera glass target",
       [](LevelFile& f, bool b) {
         // Uses both edges of a cell to pin the rounding down. Broken is (448, 511), the first and
         // last unit of cell 7 on either axis, which is glass. The twin is (384, 383), cell (6,
         // 5), an open door.
         f.events[2].param0 = b ? 7 * 64 : 6 * 64;
         f.events[2].param1 = b ? 7 * 64 + 63 : 5 * 64 + 63;
       },
       "event 2: MoveCamera target cell (7, 7) holds 8, not 0, 6 or 10"},
      {"MoveCamera length", [](LevelFile& f, bool b) { f.events[2].param2 = b ? 3601 : 3600; },
       "event 2: MoveCamera param2 3601 is more than 3600"},
      {"TurnCamera heading", [](LevelFile& f, bool b) { f.events[4].param0 = b ? 512 : 511; },
       "event 4: TurnCamera param0 512 is more than 511"},
      {"TurnCamera length", [](LevelFile& f, bool b) { f.events[4].param1 = b ? 3601 : 3600; },
       "event 4: TurnCamera param1 3601 is more than 3600"},
      {"ShowCaption text", [](LevelFile& f, bool b) { f.events[0].param0 = b ? 2 : 1; },
       "event 0: ShowCaption param0 2 is not below textCount 2"},
      {"ShowCaption length", [](LevelFile& f, bool b) { f.events[0].param1 = b ? 3601 : 3600; },
       "event 0: ShowCaption param1 3601 is more than 3600"},
      {"PlaySound text", [](LevelFile& f, bool b) { f.events[1].param0 = b ? 2 : 0xFFFFFFFFu; },
       "event 1: PlaySound param0 2 is neither -1 nor below textCount 2"},
      {"PlaySound name length",
       [](LevelFile& f, bool b) { f.texts[1] = makeText(b ? kLongSound : kLongSound.substr(1)); },
       "event 1: PlaySound sound name \"" + kLongSound + "\" (text 1) has no NUL in its 64 bytes"},
      {"PlaySound name byte",
       [](LevelFile& f, bool b) { f.texts[1] = makeText(b ? "a\nb.wav" : "a b.WaV"); },
       "event 1: PlaySound sound name \"a\\x0Ab.wav\" (text 1) holds byte 0x0A"},
      {"FadeScreen level", [](LevelFile& f, bool b) { f.events[5].param0 = b ? 17 : 16; },
       "event 5: FadeScreen param0 17 is more than 16"},
      {"FadeScreen length", [](LevelFile& f, bool b) { f.events[5].param1 = b ? 3601 : 3600; },
       "event 5: FadeScreen param1 3601 is more than 3600"},
      {"TriggerPortal", [](LevelFile& f, bool b) { f.events[8].param0 = b ? 2 : 1; },
       "event 8: TriggerPortal param0 2 is not below portalCount 2"},
      {"Wait past the last tick",
       [](LevelFile& f, bool b) {
         // An event must end by tick 65535. The twin reaches it exactly, 61935 + 3600 = 65535,
         // with the longest duration allowed, while the broken one ends at 65600 although its
         // duration alone is fine.
         f.events = {b ? makeEvent(65000, Wait, 600) : makeEvent(61935, Wait, 3600),
                     makeEvent(65000, End)};
       },
       "event 0: tick 65000 + duration 600 = 65600 is more than 65535"},
      {"MoveCamera past the last tick",
       [](LevelFile& f, bool b) {
         // The duration of MoveCamera is its third argument, so this shows that the sum is taken
         // from param2 and not from param0 as for Wait.
         f.events = {makeEvent(b ? 65000 : 64000, MoveCamera, 100, 100, 1000),
                     makeEvent(65000, End)};
       },
       "event 0: tick 65000 + duration 1000 = 66000 is more than 65535"},
      {"TurnCamera past the last tick",
       [](LevelFile& f, bool b) {
         // One tick apart: 65000 + 535 = 65535 still passes and 536 gives 65536, which would wrap
         // to 0 in 16 bits.
         f.events = {makeEvent(65000, TurnCamera, 0, b ? 536 : 535), makeEvent(65000, End)};
       },
       "event 0: tick 65000 + duration 536 = 65536 is more than 65535"},
      {"ShowCaption past the last tick",
       [](LevelFile& f, bool b) {
         // On the last tick a duration of 0 is the only one that fits.
         f.events = {makeEvent(65535, ShowCaption, 0, b ? 1 : 0), makeEvent(65535, End)};
       },
       "event 0: tick 65535 + duration 1 = 65536 is more than 65535"},
      {"FadeScreen past the last tick",
       [](LevelFile& f, bool b) {
         // 3000 is a valid length for a fade on its own, so the refusal can come only from the
         // sum, 68000.
         f.events = {makeEvent(65000, FadeScreen, 0, b ? 3000 : 535), makeEvent(65000, End)};
       },
       "event 0: tick 65000 + duration 3000 = 68000 is more than 65535"},
      {"last event", [](LevelFile& f, bool b) { f.events.back().opcode = b ? HideCaption : End; },
       "script: the last event 9 has opcode 5, not End (0)"},
      // The grid.
      {"cell value", [](LevelFile& f, bool b) { f.cell(20, 20) = b ? 16 : 15; },
       "grid: cell (20, 20) holds 16, more than 15"},
      // The entities.
      {"entity x high", [](LevelFile& f, bool b) { f.entities[0].x = b ? 2048 : 2047; },
       "entity 0: x 2048 is not 0..2047"},
      {"entity x low", [](LevelFile& f, bool b) { f.entities[0].x = b ? -1 : 0; },
       "entity 0: x -1 is not 0..2047"},
      {"entity y", [](LevelFile& f, bool b) { f.entities[1].y = b ? 2048 : 2047; },
       "entity 1: y 2048 is not 0..2047"},
      {"entity y low", [](LevelFile& f, bool b) { f.entities[1].y = b ? INT32_MIN : 0; },
       "entity 1: y -2147483648 is not 0..2047"},
      {"entity sprite", [](LevelFile& f, bool b) { f.entities[0].sprite = b ? 16 : 15; },
       "entity 0: sprite 16 is more than 15"},
      {"entity sprite unsigned",
       [](LevelFile& f, bool b) { f.entities[0].sprite = b ? 0x80000000u : 0; },
       "entity 0: sprite 2147483648 is more than 15"},
      {"entity scale high",
       [](LevelFile& f, bool b) { f.entities[0].scale = b ? 0x100001 : 0x100000; },
       "entity 0: scale 1048577 is not 0..1048576 (16.0)"},
      {"entity scale low", [](LevelFile& f, bool b) { f.entities[0].scale = b ? -1 : 0; },
       "entity 0: scale -1 is not 0..1048576 (16.0)"},
      // The portals.
      {"portal cellX",
       [](LevelFile& f, bool b) { f.cell(31, 4) = 0; f.portals[1].cellX = b ? 32 : 31; },
       "portal 1: cellX 32 is more than 31"},
      {"portal cellY",
       [](LevelFile& f, bool b) { f.cell(4, 31) = 0; f.portals[1].cellY = b ? 32 : 31; },
       "portal 1: cellY 32 is more than 31"},
      {"portal destX", [](LevelFile& f, bool b) { f.portals[1].destX = b ? 32 : 31; },
       "portal 1: destX 32 is more than 31"},
      {"portal destY", [](LevelFile& f, bool b) { f.portals[1].destY = b ? 32 : 31; },
       "portal 1: destY 32 is more than 31"},
      {"portal destAngle", [](LevelFile& f, bool b) { f.portals[1].destAngle = b ? 512 : 511; },
       "portal 1: destAngle 512 is more than 511"},
      {"portal fade", [](LevelFile& f, bool b) { f.portals[1].fade = b ? 2 : 1; },
       "portal 1: fade 2 is not 0 or 1"},
      {"portal name separator",
       [](LevelFile& f, bool b) { f.portals[1] = makePortal(4, 4, b ? "a/b.dat" : "a b.dat", 1, 1, 0, 0); },
       "portal 1: levelName \"a/b.dat\" holds '/'"},
      {"portal name short",
       [](LevelFile& f, bool b) { f.portals[1] = makePortal(4, 4, b ? ".dat" : "a.dat", 1, 1, 0, 0); },
       "portal 1: levelName \".dat\" is 4 characters, fewer than 5"},
      {"portal name without NUL",
       [](LevelFile& f, bool b) {
         // 28 + 4 characters fill the 32 bytes of levelName and leave no NUL; 27 + 4 = 31 leave
         // one byte for it.
         f.portals[1] = makePortal(4, 4, (std::string(b ? 28 : 27, 'n') + ".dat").c_str(), 1, 1, 0, 0);
       },
       "portal 1: levelName \"" + std::string(28, 'n') + ".dat\" has no NUL in its 32 bytes"},
      {"portal name ending",
       [](LevelFile& f, bool b) { f.portals[1] = makePortal(4, 4, b ? "a.txt" : "a.DaT", 1, 1, 0, 0); },
       "portal 1: levelName \"a.txt\" does not end in \".dat\""},
      {"portal name byte",
       [](LevelFile& f, bool b) { f.portals[1] = makePortal(4, 4, b ? "a\x7F.dat" : "a~.dat", 1, 1, 0, 0); },
       "portal 1: levelName \"a\\x7F.dat\" holds byte 0x7F"},
      {"portal on a wall", [](LevelFile& f, bool b) { f.cell(4, 4) = b ? 1 : DoorOpen; },
       "portal 1: trigger cell (4, 4) holds 1, not 0, 6 or 10"},
      {"portal on glass", [](LevelFile& f, bool b) { f.cell(4, 4) = b ? Glass : PortalCell; },
       "portal 1: trigger cell (4, 4) holds 8, not 0, 6 or 10"},
      {"two portals on a cell",
       [](LevelFile& f, bool b) { f.portals[1].cellX = f.portals[1].cellY = b ? 10 : 4; },
       "portal 1: trigger cell (10, 10) is already the trigger of portal 0"},
      {"portal cell without portal", [](LevelFile& f, bool b) { f.cell(20, 20) = b ? PortalCell : 0; },
       "grid: cell (20, 20) holds 10 (a portal cell) but no portal triggers there"},
      {"portal cell in a level without portals",
       [](LevelFile& f, bool b) {
         f.portals.clear();
         // Has to go along with the portals: the script is checked before the grid, so a
         // TriggerPortal without a portal would be reported first and this rule would not be
         // reached.
         f.events.erase(f.events.begin() + 8);   // the TriggerPortal
         f.cell(10, 10) = b ? PortalCell : 0;
       },
       "grid: cell (10, 10) holds 10 (a portal cell) but no portal triggers there"},
      // The start.
      {"start cell", [](LevelFile& f, bool b) { f.cell(2, 2) = b ? Glass : DoorOpen; },
       "start: cell (2, 2) holds 8, not 0, 6 or 10"},
  };
}

TEST_F(LevelLoad, EveryRuleRejectsItsBrokenFileAndLeavesLiveStateUnchanged) {
  // The size messages in ruleCases() are written for this number. Checking it first turns a change
  // of the base level into one clear failure here.
  ASSERT_EQ(baseLevel().bytes().size(), 1546u);
  for (const RuleCase& c : ruleCases()) {
    // The twin goes first: once it loads, everything else in the file is known to be valid, and
    // the rejection that follows can be put down to the single broken rule.
    LevelFile twin = baseLevel();
    c.edit(twin, false);
    expectLoads(twin.bytes(), c.rule);
    LevelFile broken = baseLevel();
    c.edit(broken, true);
    expectRejected(broken.bytes(), c.reason, c.rule);
  }
}

// Beside its message, every rejection says as data which record, field, value and limit it is
// about; an accepted load clears it.
struct RejectionCase {
  const char* what;
  std::function<void(LevelFile&)> edit;
  LevelPart part;
  LevelRule rule;
  // The number of the record, or for a cell x + y * 32. It is -1 for a header field, which belongs
  // to no record.
  int32_t index;
  const char* field;
  // 64 bits wide, so a value from an unsigned 32-bit field and a negative one can both be held
  // unchanged.
  int64_t value, limit;
};

TEST_F(LevelLoad, TheRejectionAsDataNamesTheRecordFieldValueAndLimit) {
  // Cell (3, 4) is reported as index 131 and the start cell (2, 2) as 66. For a range such as the
  // scale's, `limit` is the upper bound. entityCountField changes the count written without adding
  // records; the count is tested before the file size, so that rule is the one reported.
  const RejectionCase cases[] = {
      {"header start", [](LevelFile& f) { f.startAngle = 600; }, LevelPart::Header, LevelRule::MoreThan, -1,
       "startAngle", 600, 511},
      {"header count", [](LevelFile& f) { f.entityCountField = 40; }, LevelPart::Header, LevelRule::MoreThan, -1,
       "entityCount", 40, 32},
      {"grid cell", [](LevelFile& f) { f.cell(3, 4) = 16; }, LevelPart::Grid, LevelRule::MoreThan, 3 + 4 * 32,
       "cell", 16, 15},
      {"entity scale", [](LevelFile& f) { f.entities[1].scale = 0x100001; }, LevelPart::Entity, LevelRule::Outside,
       1, "scale", 0x100001, 0x100000},
      {"portal heading", [](LevelFile& f) { f.portals[1].destAngle = 512; }, LevelPart::Portal,
       LevelRule::MoreThan, 1, "destAngle", 512, 511},
      {"caption text", [](LevelFile& f) { f.events[0].param0 = 2; }, LevelPart::Event, LevelRule::NotBelow, 0,
       "param0", 2, 2},
      {"duration", [](LevelFile& f) { f.events[3].param0 = 3601; }, LevelPart::Event, LevelRule::MoreThan, 3,
       "param0", 3601, 3600},
      {"last event", [](LevelFile& f) { f.events.back() = makeEvent(210, HideCaption); }, LevelPart::Script,
       LevelRule::Other, 9, "opcode", HideCaption, End},
      {"start cell", [](LevelFile& f) { f.cell(2, 2) = Glass; }, LevelPart::Start, LevelRule::Other, 2 + 2 * 32,
       "cell", Glass, 0},
  };
  for (const RejectionCase& c : cases) {
    LevelFile f = baseLevel();
    c.edit(f);
    const std::vector<uint8_t> bytes = f.bytes();
    EXPECT_FALSE(validateLevelBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), -1, -1, 0)) << c.what;
    const LevelRejection& r = levelRejection;
    EXPECT_EQ(r.part, c.part) << c.what;
    EXPECT_EQ(r.rule, c.rule) << c.what;
    EXPECT_EQ(r.index, c.index) << c.what;
    // Compared by content, since the field name is a C string and its address says nothing.
    EXPECT_STREQ(r.field, c.field) << c.what;
    EXPECT_EQ(r.value, c.value) << c.what;
    EXPECT_EQ(r.limit, c.limit) << c.what << " (" << levelLoadError << ")";
  }
  // Runs after the rejections above, so levelRejection still holds the last one when the good file
  // is validated; None shows that it was cleared and not merely unset.
  const std::vector<uint8_t> good = baseLevel().bytes();
  EXPECT_TRUE(validateLevelBytes(good.data(), static_cast<uint32_t>(good.size()), -1, -1, 0));
  EXPECT_EQ(levelRejection.part, LevelPart::None);
}

// A start given by the caller in place of the header's. The pair -1, -1 used elsewhere in this
// suite asks for the header's start.
struct StartCase {
  int32_t x, y, angle;
  const char* reason;   // null: loads
};

TEST_F(LevelLoad, StartArguments) {
  // x is tried with -2 because -1 is the value that asks for the header's start. Beside a valid x,
  // a y of -1 is an ordinary value out of range.
  const StartCase cases[] = {
      {3, 3, 511, nullptr},
      {31, 1, 0, nullptr},                       // made walkable below
      {-2, 3, 0, "start: x -2 (argument) is not 0..31"},
      {32, 3, 0, "start: x 32 (argument) is not 0..31"},
      {3, -1, 0, "start: y -1 (argument) is not 0..31"},
      {3, 32, 0, "start: y 32 (argument) is not 0..31"},
      {3, 3, -1, "start: angle -1 (argument) is not 0..511"},
      {3, 3, 512, "start: angle 512 (argument) is not 0..511"},
      {12, 12, 0, "start: cell (12, 12) holds 9, not 0, 6 or 10"},
  };
  LevelFile f = baseLevel();
  f.cell(31, 1) = DoorOpen;
  f.cell(2, 2) = 1;   // the header's own start is not looked at for a start of the caller
  for (const StartCase& c : cases) {
    const std::string label = std::to_string(c.x) + "," + std::to_string(c.y);
    if (c.reason == nullptr) {
      // expectLoads ends with the load from the file, so the pose and trigger cell checked below
      // are the ones that load committed. For (3, 3) they are 224, 224 and 3 * 32 + 3 = 99.
      expectLoads(f.bytes(), label, c.x, c.y, c.angle);
      EXPECT_EQ(playerPose.posX, c.x * 64 + 32);
      EXPECT_EQ(playerPose.posY, c.y * 64 + 32);
      EXPECT_EQ(playerPose.angle, c.angle);
      EXPECT_EQ(lastTriggerCell, c.y * 32 + c.x);
    } else {
      expectRejected(f.bytes(), c.reason, label, c.x, c.y, c.angle);
    }
  }
  // The header's start fields are tested even when the caller gives the start.
  f.startX = 32;
  expectRejected(f.bytes(), "header: startX 32 is more than 31", "header start", 3, 3, 0);
}

TEST_F(LevelLoad, MissingFileFolderAndOverlongPath) {
  makePriorState();
  const LiveSnapshot before = LiveSnapshot::take();
  // The message shows the resolved path with its prefix and a backslash on each platform, not the
  // name that was passed in.
  EXPECT_FALSE(loadLevel("missing.dat", -1, -1, 0));
  EXPECT_STREQ(levelLoadError, "open: cannot open \"assets\\missing.dat\"");
  // A folder can exist under a level's name. It has to be refused as unopenable, with the same
  // message as a missing file, and not read as an empty one.
  std::filesystem::create_directories(scratch_ / "assets" / "folder.dat");
  EXPECT_FALSE(loadLevel("folder.dat", -1, -1, 0));
  EXPECT_STREQ(levelLoadError, "open: cannot open \"assets\\folder.dat\"");
  // The prefix "assets\" adds 7 characters, 252 + 7 = 259, one more than allowed. No such file
  // exists either, so the length is tested before the open.
  EXPECT_FALSE(loadLevel(std::string(252, 'a').c_str(), -1, -1, 0));
  EXPECT_STREQ(levelLoadError, "path: the resolved path is 259 characters, more than 258");
  // One snapshot covers the three failures, as none of them may change the live state.
  EXPECT_EQ(LiveSnapshot::take().firstDifference(before), "");
}

TEST_F(LevelLoad, CommitReplacesTheLevelAsAWhole) {
  makePriorState();
  LevelFile f = baseLevel();
  f.flags = 1;
  // The top byte is set in both colours and must be dropped on the way in, as the expectations of
  // 0x123456 and 0xABCDEF show.
  f.ceilingColor = 0xFF123456;
  f.floorColor = 0x01ABCDEF;
  f.startX = 3;
  f.startY = 4;
  f.startAngle = 100;
  ASSERT_TRUE(loadFile(f)) << levelLoadError;
  // The records are compared as raw bytes against what was written, so fields the game does not
  // interpret must survive the load too.
  EXPECT_EQ(std::memcmp(mapGrid.cells, f.grid, kGridCells), 0);
  EXPECT_EQ(entityCount, 2);
  EXPECT_EQ(std::memcmp(entities, f.entities.data(), 2 * sizeof(Entity)), 0);
  EXPECT_EQ(portalCount, 2);
  EXPECT_EQ(std::memcmp(portals, f.portals.data(), 2 * sizeof(Portal)), 0);
  EXPECT_EQ(eventCount, 10);
  EXPECT_EQ(std::memcmp(scriptEvents, f.events.data(), 10 * sizeof(ScriptEvent)), 0);
  EXPECT_EQ(textCount, 2);
  EXPECT_EQ(std::memcmp(textRecords, f.texts.data(), 2 * sizeof(TextRecord)), 0);
  EXPECT_EQ(ceilingColor, 0x123456u);
  EXPECT_EQ(floorColor, 0xABCDEFu);
  EXPECT_EQ(playerPose.posX, 3 * 64 + 32);
  EXPECT_EQ(playerPose.posY, 4 * 64 + 32);
  EXPECT_EQ(playerPose.angle, 100);
  // The start cell counts as already visited: 4 * 32 + 3 = 131. Without that a player starting on
  // a portal would be sent on at once.
  EXPECT_EQ(lastTriggerCell, 4 * 32 + 3);
  EXPECT_EQ(loadErrorTimer, 0);
  // Comes from bit 0 of the header's flags. The load merely marks the cutscene as due, so `active`
  // is still 0.
  EXPECT_EQ(cutscene.autostartPending, 1u);
  EXPECT_EQ(cutscene.active, 0u);          // the commit stops the running cutscene
  EXPECT_EQ(cutscene.captionIndex, -1);
  EXPECT_EQ(cutscene.screenFade, 0);
  ASSERT_FALSE(headlessState.sounds.empty());
  EXPECT_EQ(headlessState.sounds.back().path, "");   // ... and its sound
  EXPECT_EQ(playerStats.health, 42);       // the stats carry over
  // The 7 was put there by makePriorState; the level has ten events, so index 10 is the first
  // record the commit must not touch.
  EXPECT_EQ(scriptEvents[10].param0, 7u);  // records past the counts are left as they were
}

TEST_F(LevelLoad, VersionOne) {
  LevelFile f;
  f.version = 1;
  f.walls();
  // The top 16 bits are the whole units: 0x00A00000 >> 16 = 160 and 0x07FF0000 >> 16 = 2047, the
  // largest position.
  f.entities = {makeEntity(0x00A00000, 0x7FF0000, 2)};   // 160 and 2047 in 16.16
  f.portalCountField = 3;   // ignored: version 1 has no portals
  // Five events and five texts are claimed but no records follow. The file passes the size check
  // only because version 1 leaves these counts out of the expected size.
  f.eventCountField = 5;
  f.textCountField = 5;
  f.flags = 1;
  ASSERT_TRUE(loadFile(f)) << levelLoadError;
  EXPECT_EQ(entities[0].x, 160);
  EXPECT_EQ(entities[0].y, 2047);
  EXPECT_EQ(portalCount, 0);
  EXPECT_EQ(eventCount, 0);
  EXPECT_EQ(cutscene.autostartPending, 0u);

  // -0x10000 is -1.0, and the message quotes the converted value. The range is therefore tested
  // after the conversion, in world units.
  f.entities[0].x = -0x10000;
  EXPECT_FALSE(loadFile(f));
  EXPECT_STREQ(levelLoadError, "entity 0: x -1 (after the 16.16 conversion) is not 0..2047");
  f.entities[0].x = 0x08000000;   // 2048
  EXPECT_FALSE(loadFile(f));
  // The fraction is cut off before the test, so everything below 2048.0 is accepted.
  f.entities[0].x = 0x07FFFFFF;   // 2047.99... floors to 2047
  EXPECT_TRUE(loadFile(f)) << levelLoadError;

  // Portal records in a version 1 file make it too long.
  f.portals = {makePortal(4, 4, "a.dat", 1, 1, 0, 0)};
  // One entity gives 38 + 1024 + 24 = 1086 bytes; the 42 bytes of the portal record make it 1128.
  EXPECT_FALSE(loadFile(f));
  EXPECT_STREQ(levelLoadError, "file size 1128 is not 1086 expected from the counts");
}

TEST_F(LevelLoad, VersionsTwoAndThreeIgnoreTheScriptFields) {
  LevelFile f = baseLevel();
  // The records are removed but the count fields below still claim some, so the file has the right
  // size only if these versions ignore the counts.
  f.events.clear();
  f.texts.clear();
  f.eventCountField = 7;
  f.textCountField = 9;
  f.flags = 3;   // not even tested
  std::vector<LiveSnapshot> after;
  for (uint16_t version : {2, 3}) {
    // Puts both versions on the same footing. Otherwise the second snapshot would carry traces of
    // the first load and the comparison at the end would mean nothing.
    resetGameState();
    buildTables();
    headlessReset();
    f.version = version;
    ASSERT_TRUE(loadFile(f)) << "version " << version << ": " << levelLoadError;
    EXPECT_EQ(eventCount, 0);
    EXPECT_EQ(textCount, 0);
    EXPECT_EQ(portalCount, 2);
    EXPECT_EQ(cutscene.autostartPending, 0u);
    after.push_back(LiveSnapshot::take());
  }
  // Both versions were loaded from the same path with the same content, so the whole live state
  // must agree, the level name included.
  EXPECT_EQ(after[0].firstDifference(after[1]), "");
}

TEST_F(LevelLoad, LargestFile) {
  // Brings each table to its limit: 38 + 1024 + 32 * 24 + 16 * 42 + 128 * 16 + 32 * 96 = 7622
  // bytes. kMaxLevelFileSize has to match this sum, or the largest valid file would be refused.
  LevelFile f = baseLevel();
  f.entities.resize(32, makeEntity(1000, 1000, 4));
  f.portals = manyPortals(16);
  f.texts.resize(32, makeText(std::string(95, 'x')));
  // Replaces the base script, which used text 1 as a sound name, and leaves one place for the End.
  f.events.assign(127, makeEvent(0, HideCaption));
  f.events.push_back(makeEvent(0, End));
  ASSERT_EQ(f.bytes().size(), kMaxLevelFileSize);
  ASSERT_TRUE(loadFile(f)) << levelLoadError;
  EXPECT_EQ(entityCount, 32);
  EXPECT_EQ(portalCount, 16);
  EXPECT_EQ(eventCount, 128);
  EXPECT_EQ(textCount, 32);
  EXPECT_EQ(std::memcmp(textRecords, f.texts.data(), sizeof textRecords), 0);
}

TEST_F(LevelLoad, AcceptedValues) {
  LevelFile f = baseLevel();
  // The value doubles as the column, so value 9 goes to (9, 25) and so on. 10 is left out because
  // a portal cell needs a portal of its own.
  for (uint8_t v : {9, 11, 12, 13, 14, 15}) f.cell(v, 25) = v;   // walls
  f.portals[1].cellX = 20;                    // a portal on an empty cell
  f.portals[1].cellY = 20;
  f.texts[0] = makeText(std::string(95, 'y'));
  // 0xFFFFFFFF is -1, the PlaySound argument that names no text, and it is valid together with
  // flag 1 as well.
  f.events = {makeEvent(0, PlaySound, 0xFFFFFFFFu, 0, 0, 1), makeEvent(0, End)};
  EXPECT_TRUE(loadFile(f)) << levelLoadError;
  // With no events the rule that the last one must be End does not apply. The autostart flag is
  // still taken over as it stands.
  f.events.clear();                           // no script at all, and autostart asked
  f.flags = 1;
  EXPECT_TRUE(loadFile(f)) << levelLoadError;
  EXPECT_EQ(eventCount, 0);
  EXPECT_EQ(cutscene.autostartPending, 1u);

  // Fields the loader does not read: the header's reserved bytes, distSq, the portal's last byte.
  f.entities[0].distSq = 0xFFFFFFFFu;
  f.portals[0].reserved = 0xFF;
  std::vector<uint8_t> bytes = f.bytes();
  // Bytes 34 to 37 are the last four of the 38-byte header. They are patched in the finished bytes
  // because the loader must accept whatever they hold.
  for (size_t i = 34; i < 38; ++i) bytes[i] = 0xFF;
  writeFile(scratch_ / "unread.dat", bytes);
  EXPECT_TRUE(loadLevel((scratch_ / "unread.dat").string().c_str(), -1, -1, 0)) << levelLoadError;
  EXPECT_EQ(entities[0].distSq, 0xFFFFFFFFu);
}

TEST_F(LevelLoad, StartOnAPortalCellWaitsForAnArrival) {
  LevelFile f = baseLevel();
  f.startX = 10;
  f.startY = 10;
  ASSERT_TRUE(loadFile(f)) << levelLoadError;
  // The load stores the start cell, 10 * 32 + 10 = 330, so the first checkPortalTrigger sees no
  // change of cell and does nothing.
  EXPECT_EQ(lastTriggerCell, 10 * 32 + 10);
  checkPortalTrigger();
  EXPECT_EQ(transitionState, Idle);   // standing on it does not fire it
  // Moves one cell to the right, 64 units, and checks there, which makes (11, 10) the last cell.
  // Coming back is then a real arrival and fires the portal; without the check in between the cell
  // would seem unchanged.
  playerPose.posX += 64;
  checkPortalTrigger();
  playerPose.posX -= 64;
  checkPortalTrigger();
  EXPECT_EQ(transitionState, FadingOut);
  EXPECT_STREQ(pendingLevelName, "next.dat");
}

TEST(LevelNames, Rules) {
  // Each name is put to both validators, as level and sound names share their character rules but
  // differ in ending and length: at most 31 characters for a level and 63 for a sound.
  struct Name {
    std::string bytes;   // padded with NULs to 64 bytes
    bool level, sound;
  };
  const Name names[] = {
      {"a.dat", true, false},
      {"x.DAT", true, false},
      {"x.DaT", true, false},
      {"my level.dat", true, false},
      {".dat", false, false},
      {"abcd", false, false},
      {"a.da", false, false},
      {"adat.", false, false},
      {"a.dat\x01junk", true, false},   // the first NUL ends the name: padded below
      {std::string(27, 'n') + ".dat", true, false},
      {std::string(28, 'n') + ".dat", false, false},   // 32 bytes, no NUL
      {"s.wav", false, true},
      {"s.WaV", false, true},
      {std::string(59, 's') + ".wav", false, true},
      {std::string(60, 's') + ".wav", false, false},
      {"a\nb.wav", false, false},
      {"a\x7F.wav", false, false},
      {"a\x80.dat", false, false},
      {"a\x1F.dat", false, false},
  };
  for (const Name& n : names) {
    // The zeroed 64 bytes supply the NUL for shorter names. A level name of 32 characters is
    // followed by a NUL in this buffer and still fails, because only its first 32 bytes count. The
    // 64-character sound name fills the buffer completely.
    char buffer[64] = {};
    std::string bytes = n.bytes;
    // Built with an explicit length, since a string made from the bare literal would stop at the
    // embedded NUL. What follows the NUL is not part of the name, so the control byte there does
    // no harm.
    if (bytes == "a.dat\x01junk") bytes = std::string("a.dat\0\x01junk", 10);
    std::memcpy(buffer, bytes.data(), std::min(bytes.size(), sizeof buffer));
    EXPECT_EQ(validateLevelName(buffer), n.level) << n.bytes;
    EXPECT_EQ(validateSoundName(buffer), n.sound) << n.bytes;
  }
  // The characters Windows forbids in file names, separators included. Keeping them out of a name
  // also keeps a level from pointing outside the asset folder.
  for (char c : std::string("\\/:*?\"<>|")) {
    const std::string level = std::string("a") + c + "b.dat";
    const std::string sound = std::string("a") + c + "b.wav";
    EXPECT_FALSE(validateLevelName(level.c_str())) << level;
    EXPECT_FALSE(validateSoundName(sound.c_str())) << sound;
  }
}

TEST_F(LevelLoad, PathResolution) {
  LevelFile f = baseLevel();
  struct Where {
    // Null and an empty name both stand for the default level, map.dat.
    const char* name;   // passed to loadLevel
    const char* file;   // where it must be found, under the scratch folder
  };
  const Where cases[] = {
      {nullptr, "assets/map.dat"},
      {"", "assets/map.dat"},
      {"maps\\a.dat", "assets/maps/a.dat"},
      {"maps/b.dat", "assets/maps/b.dat"},
      {"assetsx.dat", "assets/assetsx.dat"},
      {"assets\\c.dat", "assets/c.dat"},
      {"AsSeTs/d.dat", "assets/d.dat"},
      {"assets", "assets/assets"},
  };
  // A different colour goes into each file, so the check after the load proves that this very file
  // was read and not one left by an earlier case.
  int colour = 1;
  for (const Where& w : cases) {
    f.ceilingColor = static_cast<uint32_t>(colour);
    writeFile(scratch_ / w.file, f.bytes());
    EXPECT_TRUE(loadLevel(w.name, -1, -1, 0)) << w.file << ": " << levelLoadError;
    EXPECT_EQ(ceilingColor, static_cast<uint32_t>(colour)) << w.file;
    ++colour;
  }
  // An absolute path is used as it is.
  f.ceilingColor = 0x777777;
  writeFile(scratch_ / "elsewhere.dat", f.bytes());
  EXPECT_TRUE(loadLevel((scratch_ / "elsewhere.dat").string().c_str(), -1, -1, 0)) << levelLoadError;
  EXPECT_EQ(ceilingColor, 0x777777u);
  // "assets" without a separator after it gets the prefix.
  EXPECT_FALSE(loadLevel("assets.dat", -1, -1, 0));
  EXPECT_STREQ(levelLoadError, "open: cannot open \"assets\\assets.dat\"");
#ifndef _WIN32
  // A drive (second character ':') and a leading '\' are used as they are, without the prefix.
  f.ceilingColor = 0x787878;
  // Outside Windows a colon is an ordinary character in a file name, so a file of this name can
  // stand in the working folder. With the prefix added it would be looked for under assets and not
  // be found.
  writeFile(scratch_ / "x:drive.dat", f.bytes());
  EXPECT_TRUE(loadLevel("x:drive.dat", -1, -1, 0)) << levelLoadError;
  EXPECT_EQ(ceilingColor, 0x787878u);
  f.ceilingColor = 0x797979;
  writeFile(scratch_ / "rooted.dat", f.bytes());
  std::string rooted = (scratch_ / "rooted.dat").string();
  // The path then begins with a backslash, which counts as rooted. The loader must turn the
  // separators back into '/' to open the file on this platform.
  std::replace(rooted.begin(), rooted.end(), '/', '\\');
  EXPECT_TRUE(loadLevel(rooted.c_str(), -1, -1, 0)) << levelLoadError;
  EXPECT_EQ(ceilingColor, 0x797979u);
#endif
}

#ifndef _WIN32
TEST_F(LevelLoad, PathOfExactly258Characters) {
  // assets\ + 124 + \ + 120 + \a.dat = 258
  const std::string first(124, 'p');
  // The length is spread over two folders because common file systems limit a single name to 255
  // bytes.
  const std::string second(120, 'q');
  const std::string name = first + "\\" + second + "\\a.dat";
  ASSERT_EQ(std::string("assets\\").size() + name.size(), 258u);
  writeFile(scratch_ / "assets" / first / second / "a.dat", baseLevel().bytes());
  EXPECT_TRUE(loadLevel(name.c_str(), -1, -1, 0)) << levelLoadError;
  const std::string longer = first + "p\\" + second + "\\a.dat";
  // This file really exists, so the refusal comes from the length of 259 and not from a failed
  // open.
  writeFile(scratch_ / "assets" / (first + "p") / second / "a.dat", baseLevel().bytes());
  EXPECT_FALSE(loadLevel(longer.c_str(), -1, -1, 0));
  EXPECT_STREQ(levelLoadError, "path: the resolved path is 259 characters, more than 258");
}
#endif

TEST_F(LevelLoad, StartLevelFallsBackToTheBuiltInLevel) {
  LevelFile f = baseLevel();
  f.ceilingColor = 0x010203;
  writeAsset("map.dat", f);
  // Without a command-line argument the default level, assets/map.dat, is loaded.
  startLevel();
  EXPECT_EQ(ceilingColor, 0x010203u);

  f.ceilingColor = 0x040506;
  writeAsset("maps/arg.dat", f);
  std::strcpy(shell.commandArg, "maps\\arg.dat");
  startLevel();
  EXPECT_EQ(ceilingColor, 0x040506u);
  EXPECT_STREQ(liveLevelName, "assets\\maps\\arg.dat");

  // A command-line level that fails: no second file is tried.
  std::strcpy(shell.commandArg, "missing.dat");
  startLevel();
  EXPECT_EQ(ceilingColor, 0x383838u);
  // The built-in map has a closed door at (10, 8), so the grid was replaced as well and not just
  // the colour.
  EXPECT_EQ(cellAt(10, 8), DoorClosed);
  // The built-in level comes from no file, so the name of the previous level must be cleared. Its
  // two portals must be gone for the same reason.
  EXPECT_STREQ(liveLevelName, "");
  EXPECT_EQ(portalCount, 0);
}

}  // namespace
