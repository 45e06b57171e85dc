// The editor's history: steps that keep only what changed give back every state exactly, the
// list jumps to any step, and the memory stays bounded however long the session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "area.h"
#include "edit_support.h"
#include "level_files.h"
#include "world/world_support.h"

using namespace torvaedit;
using edittest::bytesOf;
using edittest::makePortal;
using worldtest::makeEvent;

// A session of mixed edits (cells, header, records, ids, a gesture): jumping back to any step
// gives that state's bytes and ids exactly, and forward again.
TEST(EditHistory, EveryStateComesBackExactly) {
  const std::function<std::string(Document&)> edits[] = {
      [](Document& d) { return d.paintCells({{cellIndex(3, 3), 2}}); },
      [](Document& d) { return d.addEntity(Entity{200, 200, 13, 0, 0, 0}); },
      [](Document& d) { return d.setStart(5, 6, 100); },
      [](Document& d) { return d.addPortal(makePortal(8, 8, "a.dat")); },
      [](Document& d) { return d.setRecordId(RecordKind::Portal, 0, "door"); },
      [](Document& d) { return fillCells(d, cellIndex(10, 10), 4); },
      [](Document& d) {
        d.beginGesture();
        std::string why;
        for (int i = 0; i < 5 && why.empty(); ++i) why = d.moveEntity(0, 200 + 64 * i, 300);
        if (why.empty()) why = d.paintCells({{cellIndex(9, 9), 3}});
        d.endGesture();
        return why;
      },
      [](Document& d) { return d.addText("hello"); },
      [](Document& d) { return d.addEvent(0, makeEvent(0, ShowCaption, 0, 10)); },
      [](Document& d) {
        return pasteClip(d, copyCells(d.level(), CellSet::of(CellRect::spanning(cellIndex(7, 7), cellIndex(9, 9)))),
                         20, 20);
      },
      [](Document& d) { return d.deleteEntity(0); },
      [](Document& d) { return d.setColors(0x123456, 0x654321); },
  };
  Document d;
  std::vector<std::vector<uint8_t>> states{bytesOf(d)};
  std::vector<std::string> ids{""};
  for (const auto& edit : edits) {
    ASSERT_EQ(edit(d), "");
    states.push_back(bytesOf(d));
    ids.push_back(d.recordId(RecordKind::Portal, 0));
  }
  ASSERT_EQ(d.historySize(), states.size() - 1);
  EXPECT_EQ(d.historyLabel(6), "move entity 0");
  const size_t order[] = {0, 12, 3, 7, 6, 11, 1, 9, 2, 12, 5, 0, 4, 10, 8};
  for (size_t n : order) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(d.jumpTo(n));
    EXPECT_EQ(d.historyDone(), n);
    EXPECT_EQ(bytesOf(d), states[n]);
    EXPECT_EQ(d.recordId(RecordKind::Portal, 0), ids[n]);
  }
  EXPECT_FALSE(d.jumpTo(13));
  EXPECT_EQ(d.historyDone(), 8u);
  // A new edit after a jump back drops the steps after it.
  ASSERT_TRUE(d.jumpTo(2));
  ASSERT_EQ(d.paintCells({{cellIndex(1, 2), 5}}), "");
  EXPECT_EQ(d.historySize(), 3u);
  EXPECT_FALSE(d.canRedo());
  ASSERT_TRUE(d.undo());
  EXPECT_EQ(bytesOf(d), states[2]);
}

// 5,400 brush edits, each its own step, hold a few hundred bytes each; a limit forgets the
// oldest steps and keeps the newest, and the saved mark follows the steps that are left.
TEST(EditHistory, MemoryIsBounded) {
  Document d;
  for (int i = 0; i < 5400; ++i) {
    ASSERT_EQ(d.paintCells({{cellIndex(1 + i % 30, 1 + (i / 30) % 30), static_cast<uint8_t>(1 + i % 2 + (i / 900) % 2)}}),
              "");
  }
  EXPECT_EQ(d.historySize(), 5400u);
  EXPECT_LT(d.historyBytes(), 5400u * 400u);
  EXPECT_EQ(d.historyDropped(), 0u);

  // Steps that hold records are bounded too.
  Document r;
  r.markSaved();
  r.setHistoryLimit(256 * 1024);
  for (int i = 0; i < 3000; ++i) {
    ASSERT_EQ(i % 2 ? r.deleteEntity(0) : r.addEntity(Entity{100 + i % 1000, 100, 10, 0, 0, 0}), "");
  }
  EXPECT_LE(r.historyBytes(), 256u * 1024u);
  EXPECT_GT(r.historyDropped(), 0u);
  EXPECT_EQ(r.historySize() + r.historyDropped(), 3000u);
  EXPECT_TRUE(r.changed());
  const auto now = bytesOf(r);
  while (r.undo()) {
  }
  EXPECT_TRUE(r.changed());  // the saved state was forgotten: it can no longer be reached
  EXPECT_TRUE(r.level().entities.empty() || r.level().entities.size() == 1);
  while (r.redo()) {
  }
  EXPECT_EQ(bytesOf(r), now);

  // A lower limit forgets at once, the newest step always stays, and the saved mark moves with
  // the steps.
  Document s;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(s.paintCells({{cellIndex(2, 2), static_cast<uint8_t>(i % 2 + 1)}}), "");
  s.markSaved();
  ASSERT_EQ(s.paintCells({{cellIndex(3, 3), 4}}), "");
  const size_t one = s.historyBytes() / s.historySize();
  s.setHistoryLimit(one * 3);
  EXPECT_LE(s.historySize(), 3u);
  EXPECT_EQ(s.historySize() + s.historyDropped(), 11u);
  EXPECT_TRUE(s.changed());
  ASSERT_TRUE(s.undo());
  EXPECT_FALSE(s.changed());
  // Only steps in effect can be forgotten: the undone one stays to be redone.
  s.setHistoryLimit(0);
  EXPECT_EQ(s.historySize(), 1u);
  EXPECT_FALSE(s.canUndo());
  EXPECT_FALSE(s.changed());
  ASSERT_TRUE(s.redo());
  EXPECT_EQ(s.level().grid[cellIndex(3, 3)], 4);
}
