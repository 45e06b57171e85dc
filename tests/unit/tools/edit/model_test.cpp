// The editor's model without a window: each edit with its undo and redo, refused values, the
// round trip of every level version through .dat and .toml, and the loader's verdict.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cutscene/cutscene.h"
#include "files.h"
#include "level_files.h"
#include "model.h"
#include "world/world_support.h"
#include "render/render.h"

namespace fs = std::filesystem;
using namespace torvaedit;
using worldtest::makeEvent;

namespace {

std::vector<uint8_t> bytesOf(const Document& d) {
  return encodeLevel(d.level());
}

Portal makePortal(uint8_t x, uint8_t y, const char* name, uint16_t dx = 3, uint16_t dy = 3) {
  Portal p{};
  p.cellX = x;
  p.cellY = y;
  std::strncpy(p.levelName, name, sizeof p.levelName - 1);
  p.destX = dx;
  p.destY = dy;
  return p;
}

// A version 4 level with a record of every kind, which the loader accepts.
Document fullDocument() {
  Document d;
  EXPECT_EQ(d.addEntity(Entity{200, 300, 13, 0, 0, 0}), "");
  EXPECT_EQ(d.addEntity(Entity{400, 100, 14, 0x8000, 0, 0}), "");
  EXPECT_EQ(d.addPortal(makePortal(5, 5, "next.dat")), "");
  EXPECT_EQ(d.addText("NORTH\nGATE"), "");
  EXPECT_EQ(d.addText("gate.wav"), "");
  EXPECT_EQ(d.addEvent(0, makeEvent(0, ShowCaption, 0, 70)), "");
  EXPECT_EQ(d.addEvent(1, makeEvent(10, MoveCamera, 400, 400, 20)), "");
  EXPECT_EQ(d.addEvent(2, makeEvent(70, End)), "");
  return d;
}

struct TempDir {
  fs::path path;
  TempDir() {
    char name[] = "/tmp/torva-edit-test.XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
};

}  // namespace

TEST(EditModel, NewLevelLoadsAndIsUnchanged) {
  Document d;
  EXPECT_TRUE(checkLevel(d.level()).empty());
  EXPECT_FALSE(d.changed());
  EXPECT_FALSE(d.canUndo());
  EXPECT_TRUE(checkLevel(fullDocument().level()).empty());
}

// Every edit changes the level, Undo gives back exactly the bytes before, Redo exactly the
// bytes after, and the header's counts follow the records.
TEST(EditModel, EveryEditUndoesAndRedoes) {
  struct Case {
    const char* name;
    std::function<std::string(Document&)> edit;
  };
  const Case cases[] = {
      {"paint",
       [](Document& d) {
         return d.paintCells({{3 + 4 * 32, 2}, {4 + 4 * 32, 8}});
       }},
      {"start", [](Document& d) { return d.setStart(6, 7, 128); }},
      {"colours", [](Document& d) { return d.setColors(0x102030, 0x405060); }},
      {"autostart", [](Document& d) { return d.setField(Field::Autostart, 0, 1); }},
      {"entity x", [](Document& d) { return d.setField(Field::EntityX, 0, 1000); }},
      {"entity sprite", [](Document& d) { return d.setField(Field::EntitySprite, 1, 15); }},
      {"entity scale", [](Document& d) { return d.setField(Field::EntityScale, 0, 0x100000); }},
      {"entity hit points", [](Document& d) { return d.setField(Field::EntityHitPoints, 0, 50); }},
      {"move entity", [](Document& d) { return d.moveEntity(1, 96, 96); }},
      {"add entity",
       [](Document& d) {
         return d.addEntity(Entity{100, 100, 10, 0, 0, 0});
       }},
      {"delete entity", [](Document& d) { return d.deleteEntity(0); }},
      {"add portal", [](Document& d) { return d.addPortal(makePortal(8, 8, "b.dat")); }},
      {"delete portal", [](Document& d) { return d.deletePortal(0); }},
      {"portal cell", [](Document& d) { return d.setField(Field::PortalCellX, 0, 9); }},
      {"portal level", [](Document& d) { return d.setPortalLevel(0, "e1m2.dat"); }},
      {"portal fade", [](Document& d) { return d.setField(Field::PortalFade, 0, 1); }},
      {"text", [](Document& d) { return d.setText(0, "WEST\nGATE"); }},
      {"add text", [](Document& d) { return d.addText("third"); }},
      {"delete text", [](Document& d) { return d.deleteText(0); }},
      {"event tick", [](Document& d) { return d.setField(Field::EventTick, 1, 12); }},
      {"event param", [](Document& d) { return d.setField(Field::EventParam2, 1, 3600); }},
      {"add event", [](Document& d) { return d.addEvent(2, makeEvent(30, FadeScreen, 16, 10)); }},
      {"delete event", [](Document& d) { return d.deleteEvent(1); }},
      {"move event", [](Document& d) { return d.moveEvent(0, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = fullDocument();
    const auto before = bytesOf(d);
    const size_t steps = d.historySize();
    ASSERT_EQ(c.edit(d), "");
    const auto after = bytesOf(d);
    EXPECT_NE(after, before);
    EXPECT_EQ(d.historySize(), steps + 1);
    const LevelHeader& h = d.level().header;
    EXPECT_EQ(h.entityCount, d.level().entities.size());
    EXPECT_EQ(h.portalCount, d.level().portals.size());
    EXPECT_EQ(h.eventCount, d.level().events.size());
    EXPECT_EQ(h.textCount, d.level().texts.size());
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(bytesOf(d), before);
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(bytesOf(d), after);
  }
}

// A refused value names the record, the field and the rule, and changes nothing at all: not the
// level, not the history, not the revision the views follow.
TEST(EditModel, RefusedValuesChangeNothing) {
  struct Case {
    const char* name;
    std::function<std::string(Document&)> edit;
    const char* reason;  // a part of the message
  };
  const Case cases[] = {
      {"start x 32", [](Document& d) { return d.setField(Field::StartX, 0, 32); }, "startX 32 is not 0..31"},
      {"start angle 512", [](Document& d) { return d.setStart(1, 1, 512); }, "startAngle 512"},
      {"version 5", [](Document& d) { return d.setField(Field::Version, 0, 5); }, "version 5 is not 1..4"},
      {"version 3 with a script", [](Document& d) { return d.setField(Field::Version, 0, 3); },
       "only version 4 holds a script"},
      {"entity x 2048", [](Document& d) { return d.setField(Field::EntityX, 0, 2048); },
       "entity 0: x 2048 is not 0..2047"},
      {"entity y -1", [](Document& d) { return d.moveEntity(0, 10, -1); }, "entity 0: y -1"},
      {"sprite 16", [](Document& d) { return d.setField(Field::EntitySprite, 1, 16); },
       "entity 1: sprite 16 is not 0..15"},
      {"scale over 16.0", [](Document& d) { return d.setField(Field::EntityScale, 0, 0x100001); }, "scale"},
      {"no such entity", [](Document& d) { return d.setField(Field::EntityX, 7, 5); },
       "entity 7: no such record"},
      {"33rd entity",
       [](Document& d) {
         return d.addEntity(Entity{100, 100, 10, 0, 0, 0});
       },
       "at most 32 entities"},
      {"portal name with /", [](Document& d) { return d.setPortalLevel(0, "a/b.dat"); }, "holds '/'"},
      {"portal name 4 characters", [](Document& d) { return d.setPortalLevel(0, ".dat"); }, "fewer than 5"},
      {"portal name .wav", [](Document& d) { return d.setPortalLevel(0, "level.wav"); },
       "does not end in \".dat\""},
      {"portal name 32 characters",
       [](Document& d) { return d.setPortalLevel(0, std::string(28, 'a') + ".dat"); }, "at most 31"},
      {"two portals on a cell", [](Document& d) { return d.addPortal(makePortal(5, 5, "c.dat")); },
       "already the trigger of portal 0"},
      {"portal fade 2", [](Document& d) { return d.setField(Field::PortalFade, 0, 2); },
       "fade 2 is not 0..1"},
      {"portal dest 32", [](Document& d) { return d.setField(Field::PortalDestY, 0, 32); }, "destY 32"},
      {"text with a tab", [](Document& d) { return d.setText(0, "a\tb"); }, "byte 0x09 at offset 1"},
      {"text of 96 bytes", [](Document& d) { return d.setText(1, std::string(96, 'x')); }, "at most 95"},
      {"wait over 3600", [](Document& d) { return d.setField(Field::EventParam2, 1, 3601); },
       "duration is at most 3600"},
      {"caption names no text", [](Document& d) { return d.setField(Field::EventParam0, 0, 2); },
       "must name a record 0..1"},
      {"flag on a move", [](Document& d) { return d.setField(Field::EventFlag, 1, 1); },
       "only PlaySound takes a flag"},
      {"cell value 16",
       [](Document& d) {
         return d.paintCells({{0, 1}, {1, 16}});
       },
       "value 16 is more than 15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = fullDocument();
    if (std::string(c.name) == "33rd entity") {
      while (d.level().entities.size() < 32) ASSERT_EQ(d.addEntity(Entity{100, 100, 10, 0, 0, 0}), "");
    }
    const uint64_t rev = d.revision();
    const size_t steps = d.historySize();
    const auto before = bytesOf(d);
    EXPECT_THAT(c.edit(d), ::testing::HasSubstr(c.reason));
    EXPECT_EQ(bytesOf(d), before);
    EXPECT_EQ(d.historySize(), steps);
    EXPECT_EQ(d.revision(), rev);
  }
}

TEST(EditModel, UndoRedoHistoryAndChangedMark) {
  Document d;
  EXPECT_EQ(d.paintCells({{40, 2}}), "");
  EXPECT_EQ(d.paintCells({{41, 3}}), "");
  d.markSaved();
  EXPECT_FALSE(d.changed());
  ASSERT_TRUE(d.undo());
  EXPECT_TRUE(d.changed());
  EXPECT_EQ(d.redoLabel(), "paint a cell");
  ASSERT_TRUE(d.redo());
  EXPECT_FALSE(d.changed());  // back where the file is
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.paintCells({{42, 4}}), "");  // a new edit drops the redo step...
  EXPECT_FALSE(d.canRedo());
  EXPECT_TRUE(d.changed());
  ASSERT_TRUE(d.undo());
  EXPECT_TRUE(d.changed());  // ...and the saved state cannot be reached again by undo
  // Painting a cell with its own value is no step.
  const size_t steps = d.historySize();
  EXPECT_EQ(d.paintCells({{40, 2}}), "");
  EXPECT_EQ(d.historySize(), steps);
  while (d.undo()) {
  }
  EXPECT_EQ(d.level().grid[40], 0);
  EXPECT_FALSE(d.undo());
}

// A drag or a brush stroke is one step: Undo takes all of it back at once.
TEST(EditModel, AGestureIsOneStep) {
  Document d = fullDocument();
  const auto before = bytesOf(d);
  const size_t steps = d.historySize();
  d.beginGesture();
  for (int x = 100; x <= 400; x += 50) ASSERT_EQ(d.moveEntity(0, x, 300), "");
  ASSERT_EQ(d.paintCells({{70, 3}}), "");
  d.endGesture();
  EXPECT_EQ(d.historySize(), steps + 1);
  EXPECT_EQ(d.level().entities[0].x, 400);
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(bytesOf(d), before);
  ASSERT_EQ(d.paintCells({{71, 3}}), "");  // after the gesture, edits are steps again
  ASSERT_EQ(d.paintCells({{72, 3}}), "");
  EXPECT_EQ(d.historySize(), steps + 2);
}

// Record indices that events use follow deletions: the caption and the portal trigger keep
// naming the same record.
TEST(EditModel, DeletionsRenumberTheScriptsReferences) {
  Document d = fullDocument();
  ASSERT_EQ(d.addEvent(2, makeEvent(20, PlaySound, 1)), "");
  ASSERT_EQ(d.deleteText(0), "");
  EXPECT_EQ(d.level().events[2].param0, 0u);  // gate.wav is now text 0
  EXPECT_EQ(d.level().events[0].param0, 0u);  // the caption of the deleted text: a problem
  ASSERT_EQ(d.addPortal(makePortal(9, 9, "c.dat")), "");
  ASSERT_EQ(d.addEvent(3, makeEvent(25, TriggerPortal, 1)), "");
  ASSERT_EQ(d.deletePortal(0), "");
  EXPECT_EQ(d.level().events[3].param0, 0u);
  EXPECT_EQ(d.level().grid[5 + 5 * 32], 0);  // the deleted portal's cell is floor again
  EXPECT_EQ(d.level().grid[9 + 9 * 32], PortalCell);
}

// Version 1 stores positions as 16.16: the editor shows and edits world units, and a version
// change keeps every entity where it stands.
TEST(EditModel, VersionOnePositions) {
  Document d;
  ASSERT_EQ(d.addEntity(Entity{160, 224, 10, 0, 0, 0}), "");
  ASSERT_EQ(d.setField(Field::Version, 0, 1), "");
  EXPECT_EQ(d.level().entities[0].x, 160 << 16);
  EXPECT_EQ(d.field(Field::EntityX, 0), 160);
  ASSERT_EQ(d.moveEntity(0, 100, 200), "");
  EXPECT_EQ(d.level().entities[0].y, 200 << 16);
  EXPECT_TRUE(checkLevel(d.level()).empty());
  EXPECT_THAT(d.addPortal(makePortal(4, 4, "a.dat")), ::testing::HasSubstr("version 1 holds no portals"));
  ASSERT_EQ(d.setField(Field::Version, 0, 2), "");
  EXPECT_EQ(d.level().entities[0].x, 100);
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(d.level().header.version, 1);
  EXPECT_EQ(d.level().entities[0].x, 100 << 16);
}

// A behaviour word of 0 means the sprite slot's kind; setting one byte keeps that kind.
TEST(EditModel, BehaviourBytesKeepTheSpritesKind) {
  Document d = fullDocument();  // entity 0 is sprite 13, behaviour 0: an enemy
  EXPECT_EQ(d.field(Field::EntityKind, 0), 1);
  ASSERT_EQ(d.setField(Field::EntityHitPoints, 0, 40), "");
  EXPECT_EQ(d.level().entities[0].behavior, 1u | (40u << 8));
  EXPECT_EQ(d.field(Field::EntityKind, 0), 1);
}

// The Problems panel warns of an enemy faster than a cell a tick (it would step over one-cell
// walls), pointing at its record, and not of one at exactly 64 units.
TEST(EditModel, ProblemsWarnOfAnEnemyFasterThanACell) {
  for (const int speed : {64, 65, 255}) {
    Document d;
    ASSERT_EQ(d.addEntity(Entity{5 * 64 + 32, 5 * 64 + 32, 10, 0, 0, 1}), "");
    ASSERT_EQ(d.setField(Field::EntitySpeed, 0, speed), "");
    const std::vector<Problem> problems = checkLevel(d.level());
    if (speed <= 64) {
      EXPECT_TRUE(problems.empty()) << speed;
      continue;
    }
    ASSERT_EQ(problems.size(), 1u) << speed;
    EXPECT_FALSE(problems[0].fatal);
    EXPECT_THAT(problems[0].message, ::testing::HasSubstr("entity 0: this enemy steps " + std::to_string(speed) +
                                                          " units a tick on each axis, more than a cell (64)"));
    EXPECT_EQ(problems[0].record.kind, RecordKind::Entity);
    EXPECT_EQ(problems[0].record.index, 0);
  }
}

// Every version written as .dat and as .toml reads back to the same records.
TEST(EditFiles, EveryVersionRoundTrips) {
  TempDir dir;
  for (int version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    Document d;
    ASSERT_EQ(d.addEntity(Entity{300, 400, 12, 0x20000, 0, 0x05010203}), "");
    ASSERT_EQ(d.paintCells({{7 + 8 * 32, 8}, {9 + 8 * 32, 5}, {10 + 8 * 32, 15}}), "");
    if (version >= 2) {
      ASSERT_EQ(d.addPortal(makePortal(6, 6, "x.DaT", 30, 2)), "");
    }
    if (version == 4) {
      ASSERT_EQ(d.addText("\xC0\xC1 caption"), "");  // Windows-1251 letters
      ASSERT_EQ(d.addEvent(0, makeEvent(0, ShowCaption, 0, 5)), "");
      ASSERT_EQ(d.addEvent(1, makeEvent(5, End)), "");
      ASSERT_EQ(d.setField(Field::Autostart, 0, 1), "");
    }
    if (version != 4) {
      ASSERT_EQ(d.setField(Field::Version, 0, version), "");
    }
    // Cell 15 loads, but the level tool warns of it: a problem that is not fatal.
    const std::vector<Problem> problems = checkLevel(d.level());
    ASSERT_FALSE(problems.empty());
    for (const Problem& p : problems) EXPECT_FALSE(p.fatal) << p.message;
    for (const char* ext : {".dat", ".toml"}) {
      SCOPED_TRACE(ext);
      const std::string path = (dir.path / ("v" + std::to_string(version) + ext)).string();
      std::string error;
      ASSERT_TRUE(writeLevel(path, d.level(), error)) << error;
      LevelData back;
      ASSERT_TRUE(readLevel(path, back, error)) << error;
      EXPECT_EQ(encodeLevel(back), bytesOf(d));
    }
  }
}

// A problem selects the record it is about, from the loader's verdict as data (and from the
// warning's record): the entity, the grid cell, the start, the header; the grid as a whole
// selects nothing.
TEST(EditFiles, AProblemSelectsItsRecord) {
  Document d;
  ASSERT_EQ(d.addEntity(Entity{300, 400, 12, 0, 0, 0}), "");
  struct Case {
    const char* what;
    std::function<void(LevelData&)> edit;
    bool fatal;
    RecordKind kind;
    int index;
  } cases[] = {
      {"entity scale", [](LevelData& l) { l.entities[0].scale = 0x200000; }, true, RecordKind::Entity, 0},
      {"grid cell", [](LevelData& l) { l.grid[5 + 6 * 32] = 16; }, true, RecordKind::Cell, 5 + 6 * 32},
      {"start heading", [](LevelData& l) { l.header.startAngle = 600; }, true, RecordKind::Start, 0},
      {"start cell", [](LevelData& l) { l.grid[l.header.startX + l.header.startY * 32] = 1; }, true,
       RecordKind::Start, 0},
      {"version", [](LevelData& l) { l.header.version = 9; }, true, RecordKind::Header, 0},
      {"sprite-slot cell", [](LevelData& l) { l.grid[7 + 8 * 32] = 15; }, false, RecordKind::None, -1},
  };
  for (const Case& c : cases) {
    LevelData level = d.level();
    c.edit(level);
    const std::vector<Problem> problems = checkLevel(level);
    ASSERT_FALSE(problems.empty()) << c.what;
    EXPECT_EQ(problems[0].fatal, c.fatal) << c.what << ": " << problems[0].message;
    EXPECT_EQ(problems[0].record.kind, c.kind) << c.what << ": " << problems[0].message;
    EXPECT_EQ(problems[0].record.index, c.index) << c.what << ": " << problems[0].message;
  }
}

// The campaign's sources read, write as .dat and .toml, and read back unchanged.
TEST(EditFiles, CampaignLevelsRoundTrip) {
  TempDir dir;
  for (const char* name : {"map", "hub", "hub2", "hub3", "level2", "crypt", "level3", "finale", "ending"}) {
    SCOPED_TRACE(name);
    const std::string src = std::string(TORVA_SOURCE_DIR) + "/assets-src/levels/" + name + ".toml";
    LevelData level;
    std::string error;
    ASSERT_TRUE(readLevel(src, level, error)) << error;
    EXPECT_TRUE(checkLevel(level).empty());
    for (const char* ext : {".dat", ".toml"}) {
      const std::string path = (dir.path / (std::string(name) + ext)).string();
      ASSERT_TRUE(writeLevel(path, level, error)) << error;
      LevelData back;
      ASSERT_TRUE(readLevel(path, back, error)) << error;
      EXPECT_EQ(encodeLevel(back), encodeLevel(level));
    }
    // Each source is the editor's own saved form: opened and saved unchanged, it keeps its bytes.
    const Document opened(level);
    const std::string saved = (dir.path / (std::string(name) + "-saved.toml")).string();
    ASSERT_TRUE(writeLevel(saved, opened.level(), error)) << error;
    EXPECT_EQ(torvaio::readFile(saved), torvaio::readFile(src)) << "diff " << src << " after a save in torva-edit";
  }
}

// A record's comments and id go with it through the edits that delete, add and reorder
// records, and through their undo; a record added has none.
TEST(EditFiles, CommentsFollowTheirRecords) {
  TempDir dir;
  std::string grid = "grid = [\n";
  for (int y = 0; y < 32; ++y) {
    grid += "  \"" + (y == 0 || y == 31 ? std::string(32, '1') : "1" + std::string(30, '.') + "1") + "\",\n";
  }
  grid += "]\n";
  const std::string source = "# the yard\nversion = 4\nstart = { x = 2, y = 2, angle = 0 }\n" + grid +
                             "[[entity]]  # the guard\ncell = [3, 3]\nsprite = \"enemy\"\n"
                             "[[entity]]  # the lamp\ncell = [4, 4]\nsprite = \"lamp\"  # lit\n"
                             "[[text]]  # first words\nid = \"hello\"\ntext = \"HELLO\"\n"
                             "[[text]]  # last words\nid = \"bye\"\ntext = \"BYE\"\n"
                             "[[event]]  # greet\ntick = 0\nop = \"ShowCaption\"\ntext = \"hello\"\nticks = 9\n"
                             "[[event]]  # part\ntick = 10\nop = \"ShowCaption\"\ntext = \"bye\"\nticks = 9\n"
                             "[[event]]  # stop\ntick = 20\nop = \"End\"\n";
  const std::string path = (dir.path / "yard.toml").string();
  std::ofstream(path) << source;
  LevelData level;
  std::string error;
  ASSERT_TRUE(readLevel(path, level, error)) << error;
  Document d(level);
  auto saved = [&] {
    EXPECT_TRUE(writeLevel(path, d.level(), error)) << error;
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string unchanged = saved();
  // Every comment once, in the order of the records.
  auto order = [](const std::string& text, std::initializer_list<const char*> marks) {
    size_t at = 0;
    for (const char* m : marks) {
      const size_t found = text.find(m);
      if (found == std::string::npos || found < at) return false;
      if (text.find(m, found + 1) != std::string::npos) return false;
      at = found;
    }
    return true;
  };
  EXPECT_TRUE(order(unchanged, {"# the yard", "# the guard", "# the lamp", "# lit", "# first words",
                                "# last words", "# greet", "# part", "# stop"}));

  ASSERT_EQ(d.deleteEntity(0), "");
  ASSERT_EQ(d.addEntity(Entity{96, 96, 14, 0, 0, 0}), "");
  ASSERT_EQ(d.moveEvent(1, 0), "");
  ASSERT_EQ(d.deleteText(0), "");
  const std::string edited = saved();
  EXPECT_EQ(edited.find("# the guard"), std::string::npos);
  EXPECT_EQ(edited.find("# first words"), std::string::npos);
  EXPECT_EQ(edited.find("id = \"hello\""), std::string::npos);
  EXPECT_TRUE(order(edited, {"# the lamp", "# lit", "[[entity]]\ncell = [1, 1]\nsprite = \"health\"",
                             "# last words", "# part", "# greet", "# stop"}));
  // The moved caption still names its text by id; the one whose text went names an index.
  EXPECT_NE(edited.find("[[event]]  # part\ntick = 10\nop = \"ShowCaption\"\ntext = \"bye\""), std::string::npos);
  LevelData back;
  ASSERT_TRUE(readLevel(path, back, error)) << error;
  EXPECT_EQ(encodeLevel(back), bytesOf(d));

  while (d.canUndo()) d.undo();
  EXPECT_EQ(saved(), unchanged);
}

// An id names its record in the saved source's script; a refused id changes nothing.
TEST(EditFiles, IdsAreCheckedAndNameTheScriptsReferences) {
  TempDir dir;
  Document d = fullDocument();
  ASSERT_EQ(d.setRecordId(RecordKind::Text, 1, "north"), "");
  const size_t steps = d.historySize();
  const struct {
    RecordKind kind;
    int index;
    std::string id;
  } refused[] = {{RecordKind::Text, 0, "north"},   // text 1's already
                 {RecordKind::Text, 0, "stop"},
                 {RecordKind::Text, 0, "two words"},
                 {RecordKind::Text, 0, "quo\"te"},
                 {RecordKind::Portal, 0, std::string(kMaxIdLength + 1, 'a')},
                 {RecordKind::Portal, 1, "gate"},  // no portal 1
                 {RecordKind::Entity, 0, "guard"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.id);
    EXPECT_NE(d.setRecordId(r.kind, r.index, r.id), "");
    EXPECT_EQ(d.historySize(), steps);
  }
  EXPECT_EQ(d.recordId(RecordKind::Text, 0), "");
  ASSERT_EQ(d.setRecordId(RecordKind::Text, 0, "gate-caption"), "");
  ASSERT_EQ(d.setRecordId(RecordKind::Portal, 0, "to-next"), "");
  ASSERT_EQ(d.setRecordId(RecordKind::Text, 1, ""), "");
  const std::string path = (dir.path / "named.toml").string();
  std::string error;
  ASSERT_TRUE(writeLevel(path, d.level(), error)) << error;
  const auto text = torvaio::readFile(path);
  ASSERT_TRUE(text);
  const std::string source(text->begin(), text->end());
  EXPECT_NE(source.find("op = \"ShowCaption\"\ntext = \"gate-caption\""), std::string::npos) << source;
  EXPECT_NE(source.find("[[portal]]\nid = \"to-next\""), std::string::npos);
  EXPECT_EQ(source.find("north"), std::string::npos);
  LevelData back;
  ASSERT_TRUE(readLevel(path, back, error)) << error;
  EXPECT_EQ(encodeLevel(back), bytesOf(d));
  d.undo();
  EXPECT_EQ(d.recordId(RecordKind::Text, 1), "north");
}

// Damaged input is refused with the file and the rule named, and the level in hand stays.
TEST(EditFiles, BadInputIsNamedAndChangesNothing) {
  TempDir dir;
  const std::string good = (dir.path / "good.dat").string();
  std::string error;
  Document d = fullDocument();
  ASSERT_TRUE(writeLevel(good, d.level(), error));
  auto bytes = encodeLevel(d.level());

  struct Case {
    const char* name;
    std::string content;
    const char* message;
  };
  std::string shortFile(bytes.begin(), bytes.end() - 1);
  std::string badVersion(bytes.begin(), bytes.end());
  badVersion[4] = 9;
  const Case cases[] = {
      {"short.dat", shortFile, "does not match the header's counts"},
      {"version.dat", badVersion, "version 9"},
      {"tiny.dat", "TVLN", "shorter than the 38-byte header"},
      {"broken.toml", "version = 4\nstart = { x = 1, y = 1 }\ngrid = [\"111\"]\n", "broken.toml:3"},
      {"syntax.toml", "version = = 4\n", "syntax.toml:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir.path / c.name).string();
    std::ofstream(path, std::ios::binary) << c.content;
    LevelData level = d.level();
    EXPECT_FALSE(readLevel(path, level, error));
    EXPECT_THAT(error, ::testing::HasSubstr(path));
    EXPECT_THAT(error, ::testing::HasSubstr(c.message));
    EXPECT_EQ(encodeLevel(level), bytes);
  }
  LevelData missing;
  EXPECT_FALSE(readLevel((dir.path / "missing.dat").string(), missing, error));
  EXPECT_THAT(error, ::testing::HasSubstr("missing.dat: does not exist"));

  // A name that is not a file (a folder, a pipe; a device likewise) is refused, not replaced by
  // the rename, and no scratch file is left behind.
  fs::create_directory(dir.path / "folder.dat");
  ASSERT_EQ(::mkfifo((dir.path / "pipe.dat").c_str(), 0600), 0);
  Document other;
  for (const char* name : {"folder.dat", "pipe.dat"}) {
    EXPECT_FALSE(writeLevel((dir.path / name).string(), other.level(), error));
    EXPECT_THAT(error, ::testing::HasSubstr(std::string(name) + ": exists and is not a file"));
  }
  EXPECT_TRUE(fs::is_directory(dir.path / "folder.dat"));
  EXPECT_TRUE(fs::is_fifo(dir.path / "pipe.dat"));
  int files = 0;
  for (auto& e : fs::directory_iterator(dir.path)) files += e.path().filename().string()[0] == '.';
  EXPECT_EQ(files, 0);
}

// The loader's verdict names the rule and the record a click selects.
TEST(EditFiles, ProblemsNameTheRecord) {
  struct Case {
    const char* name;
    std::function<void(Document&)> edit;
    const char* message;
    RecordRef record;
  };
  const Case cases[] = {
      {"start on a wall",
       [](Document& d) {
         d.paintCells({{1 + 32, 1}});
       },
       "start: cell (1, 1) holds 1",
       {RecordKind::Start, 0}},
      {"portal on a wall",
       [](Document& d) {
         d.paintCells({{5 + 5 * 32, 2}});
       },
       "portal 0: trigger cell (5, 5) holds 2",
       {RecordKind::Portal, 0}},
      {"portal cell without a portal",
       [](Document& d) {
         d.paintCells({{9 + 9 * 32, PortalCell}});
       },
       "grid: cell (9, 9) holds 10",
       {RecordKind::Cell, 9 + 9 * 32}},
      {"ticks out of order",
       [](Document& d) {
         d.setField(Field::EventTick, 1, 0);
         d.setField(Field::EventTick, 0, 5);
       },
       "event 1: tick 0 is less than the tick 5",
       {RecordKind::Event, 1}},
      {"move into a wall",
       [](Document& d) {
         d.paintCells({{6 + 6 * 32, 3}});
       },
       "event 1: MoveCamera target cell (6, 6)",
       {RecordKind::Event, 1}},
      {"sound name",
       [](Document& d) {
         d.setText(1, "gate.mp3");
         d.addEvent(2, makeEvent(20, PlaySound, 1));
       },
       "event 2: PlaySound sound name",
       {RecordKind::Event, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document d = fullDocument();
    c.edit(d);
    auto problems = checkLevel(d.level());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0].message, ::testing::HasSubstr(c.message));
    EXPECT_EQ(problems[0].record, c.record);
  }
}

// Portals judged as torva-level check-portals judges them, in the folder the game would look in:
// a destination that does not exist, or one the destination level does not load at.
TEST(EditFiles, PortalDestinationsAreJudgedInTheAssetsFolder) {
  TempDir dir;
  std::string error;
  Document next;
  next.paintCells({{4 + 4 * 32, 2}});
  ASSERT_TRUE(writeLevel((dir.path / "next.dat").string(), next.level(), error)) << error;
  struct Case {
    const char* name;
    uint16_t dx, dy;
    std::string assets;
    const char* message;  // "" = no problem
  };
  const std::string assets = dir.path.string();
  const Case cases[] = {
      {"next.dat", 3, 3, assets, ""},
      {"NEXT.DAT", 3, 3, assets, ""},  // found without regard to case, as on Windows
      {"gone.dat", 3, 3, assets, "portal 0: (cell 5, 5) -> \"gone.dat\" cell (3, 3): no such level file in"},
      {"next.dat", 4, 4, assets, "portal 0: (cell 5, 5) -> \"next.dat\" cell (4, 4): the destination does not load there"},
      {"gone.dat", 3, 3, "", ""},  // no folder known: not judged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.assets);
    Document d = fullDocument();
    ASSERT_EQ(d.setPortalLevel(0, c.name), "");
    ASSERT_EQ(d.setField(Field::PortalDestX, 0, c.dx), "");
    ASSERT_EQ(d.setField(Field::PortalDestY, 0, c.dy), "");
    // The sprites are judged too once there is a folder (this one has no pack): only the
    // portal's problems matter here.
    std::vector<Problem> problems;
    for (const Problem& p : checkLevel(d.level(), CheckPlace{c.assets, ""})) {
      if (p.record.kind == RecordKind::Portal) problems.push_back(p);
    }
    if (c.message[0] == 0) {
      EXPECT_TRUE(problems.empty()) << problems[0].message;
      continue;
    }
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0].message, ::testing::HasSubstr(c.message));
    EXPECT_EQ(problems[0].record, (RecordRef{RecordKind::Portal, 0}));
    EXPECT_FALSE(problems[0].fatal);
  }
  // The folder the checks use: --assets, else a level file's own folder, a source's only when
  // it holds sounds.
  fs::create_directories(dir.path / "src");
  fs::create_directories(dir.path / "game" / "Sounds");
  struct Where {
    std::string level, assets, want;
  };
  const Where wheres[] = {
      {(dir.path / "a.dat").string(), "", dir.path.string()},
      {(dir.path / "a.dat").string(), "/x", "/x"},
      {(dir.path / "src" / "a.toml").string(), "", ""},
      {(dir.path / "game" / "a.toml").string(), "", (dir.path / "game").string()},
      {"", "", ""},
  };
  for (const Where& w : wheres) EXPECT_EQ(checkFolder(w.level, w.assets), w.want) << w.level;
}

// Play from here in a level whose intro starts by itself: the scratch copy starts at the pose
// and without the intro; nothing else of the level changes, and the level in hand not at all.
TEST(EditFiles, PlayFromHereStartsAtThePoseWithoutTheIntro) {
  LevelData level;
  std::string error;
  ASSERT_TRUE(readLevel(std::string(TORVA_SOURCE_DIR) + "/assets-src/levels/level2.toml", level, error)) << error;
  ASSERT_EQ(level.header.flags & 1, 1) << "the fixture's intro starts by itself";
  const std::vector<uint8_t> before = encodeLevel(level);
  const LevelData here = levelFromHere(level, 2, 16, 640);
  EXPECT_EQ(here.header.startX, 2);
  EXPECT_EQ(here.header.startY, 16);
  EXPECT_EQ(here.header.startAngle, 128);
  EXPECT_EQ(here.header.flags, 0);
  EXPECT_EQ(firstRejection(checkLevel(here)), nullptr);
  LevelData same = here;
  same.header = level.header;
  EXPECT_EQ(encodeLevel(same), before);
  EXPECT_EQ(encodeLevel(level), before);
}

// The pack in use: a missing pack or one the engine refuses is named, and the engine's generated
// textures are what the editor shows then (as the game draws without a usable pack).
TEST(EditFiles, TexturePacksTheEngineCannotUse) {
  TempDir dir;
  std::vector<uint32_t> generated, slots;
  std::string error;
  ASSERT_TRUE(engineTextures("", generated, error));
  ASSERT_EQ(generated.size(), static_cast<size_t>(kTextureSlots) * kTexels);
  const std::string bogus = (dir.path / "texturepack.bin").string();
  std::ofstream(bogus, std::ios::binary) << "TVTX not really a pack";
  struct Case {
    std::string pack;
    const char* message;
  };
  const Case cases[] = {{(dir.path / "missing.bin").string(), "cannot open the texture pack"},
                        {bogus, "the engine refuses this texture pack"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pack);
    error.clear();
    EXPECT_FALSE(engineTextures(c.pack, slots, error));
    EXPECT_THAT(error, ::testing::HasSubstr(c.pack + ": " + c.message));
    EXPECT_EQ(slots, generated);
  }
  // The pack beside a level is found without asking.
  fs::create_directories(dir.path / "textures");
  fs::copy_file(bogus, dir.path / "textures" / "texturepack.bin");
  EXPECT_EQ(packBeside((dir.path / "level.dat").string()),
            (dir.path / "textures" / "texturepack.bin").string());
  EXPECT_EQ(packBeside((dir.path / "textures" / "x.dat").string()), "");
}
