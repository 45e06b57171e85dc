// The editing model of torva-edit: one level as the records of its file, every change an undoable
// command, each value checked against the loader's range for its field before it is stored.
//
// Lifetimes: a Document lives as long as the level is open in the editor; New and Open replace
// it whole. Its history (undo and redo) belongs to it: nothing of it survives a New or an Open.
// Each step keeps only what it changed (the cells it painted, the header, the records when they
// changed) and the history's memory is bounded: past the limit the oldest steps are forgotten. The level it holds is the one the file would hold: the header's counts always
// equal the record lists' sizes.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files.h"
#include "levelsrc.h"

namespace torvaedit {

// The editor works on the level source's own records.
using namespace torvalevel;

// The editable numeric fields, grouped by record. Each has a range (FieldInfo); a value outside
// it is refused with a reason and changes nothing.
enum class Field {
  // header
  Version,
  StartX,
  StartY,
  StartAngle,
  CeilingColor,
  FloorColor,
  Autostart,
  // entity (positions in world units whatever the version stores)
  EntityX,
  EntityY,
  EntitySprite,
  EntityScale,
  EntityKind,
  EntityHitPoints,
  EntitySpeed,
  EntityRange,
  // portal
  PortalCellX,
  PortalCellY,
  PortalDestX,
  PortalDestY,
  PortalDestAngle,
  PortalFade,
  // event
  EventTick,
  EventOpcode,
  EventFlag,
  EventParam0,
  EventParam1,
  EventParam2,
};

struct FieldInfo {
  const char* name;  // as the loader's messages and the source format name it
  int64_t min;
  int64_t max;
};
FieldInfo fieldInfo(Field f);

// Which record a selection, a problem or an edit is about.
enum class RecordKind { None, Header, Start, Cell, Entity, Portal, Event, Text };
struct RecordRef {
  RecordKind kind = RecordKind::None;
  int index = -1;  // the record's index; for Cell, x + y * 32
  bool operator==(const RecordRef&) const = default;
};

// One cell to paint: x + y * 32 and its new value 0..15.
struct CellPaint {
  int index;
  uint8_t value;
};

// A level with its history. Every edit returns "" when it was stored, else the reason it was
// refused (and then nothing changed, the history included).
class Document {
 public:
  Document();                          // a new level (version 4, open floor, walls round it)
  explicit Document(LevelData level);  // an opened level; its history starts empty

  const LevelData& level() const { return level_; }
  // A counter that moves with every change of the level (edits, undo, redo), for views.
  uint64_t revision() const { return revision_; }

  // ---- edits
  std::string paintCells(const std::vector<CellPaint>& cells);
  // The same with the step's own name ("fill 12 cells").
  std::string paintCells(const std::vector<CellPaint>& cells, const std::string& label);
  // Any change of the level as one step named `label`: `change` edits a copy and returns "" to
  // keep it or the reason it refuses (then nothing changed). The counts and notes are kept in
  // step with the records afterwards. An edit that leaves the level as it was is no step.
  std::string apply(const std::string& label, const std::function<std::string(LevelData&)>& change);
  std::string setField(Field f, int index, int64_t value);  // index ignored for header fields
  int64_t field(Field f, int index) const;
  std::string setPortalLevel(int index, const std::string& name);  // Windows-1251 bytes
  std::string setText(int index, const std::string& bytes);        // Windows-1251 bytes
  std::string moveEntity(int index, int32_t x, int32_t y);
  std::string addEntity(const Entity& e);  // positions in world units
  std::string deleteEntity(int index);
  std::string addPortal(const Portal& p);  // its cell becomes a portal cell (10)
  std::string deletePortal(int index);     // its cell, if 10, becomes floor
  std::string addEvent(int at, const ScriptEvent& e);
  std::string deleteEvent(int index);
  std::string moveEvent(int from, int to);
  std::string addText(const std::string& bytes);
  std::string deleteText(int index);
  // The id a source names a text or a portal by ("" = none, and the script names it by index).
  // An id is 1 to kMaxIdLength of the characters a-z A-Z 0-9 - _ . and used by no other record
  // of its kind; "stop" is PlaySound's own word. "" takes the id away.
  std::string recordId(RecordKind kind, int index) const;
  std::string setRecordId(RecordKind kind, int index, const std::string& id);
  std::string setStart(int x, int y, int angle);
  std::string setColors(uint32_t ceiling, uint32_t floor);

  // ---- gestures: a drag or a stroke is one step however many edits it makes
  void beginGesture();
  void endGesture();

  // ---- history
  bool canUndo() const { return done_ > 0; }
  bool canRedo() const { return done_ < history_.size(); }
  bool undo();
  bool redo();
  std::string undoLabel() const;  // what Undo would take back ("" when nothing)
  std::string redoLabel() const;
  size_t historySize() const { return history_.size(); }
  // The history as a list: step i (0 = the oldest kept) and how many are in effect (the steps
  // 0 .. historyDone() - 1); jumpTo(n) undoes or redoes until n are.
  const std::string& historyLabel(size_t i) const { return history_[i].label; }
  size_t historyDone() const { return done_; }
  bool jumpTo(size_t done);
  // Steps forgotten to keep the history within its memory.
  size_t historyDropped() const { return dropped_; }
  // The bytes the history holds (an upper estimate) and the most it may hold; a lower limit
  // forgets the oldest steps at once. The newest step is always kept.
  size_t historyBytes() const { return historyBytes_; }
  void setHistoryLimit(size_t bytes);
  static constexpr size_t kDefaultHistoryLimit = 16u << 20;

  // ---- the file's state
  bool changed() const { return savedAt_ != done_; }
  void markSaved() { savedAt_ = done_; }
  // The level in hand is not what any file holds (a recovered copy): it counts as changed.
  void markUnsaved() { savedAt_ = SIZE_MAX; }

 private:
  struct CellChange {
    uint16_t index;
    uint8_t before, after;
  };
  // Everything of a level but its header and grid, as one shared snapshot: a step that changes
  // records holds the records before and after, and consecutive steps share the one between.
  using Records = std::shared_ptr<const LevelData>;
  struct Step {
    std::string label;
    std::vector<CellChange> cells;  // the cells it changed, by index
    LevelHeader headerBefore{}, headerAfter{};
    Records before, after;          // both null when the records stayed as they were
    size_t bytes = 0;               // its share of historyBytes_
  };
  // Applies `change` to a copy of the level; on "" it becomes a step of the history.
  std::string commit(const std::string& label, const std::function<std::string(LevelData&)>& change);
  // Adds the change from level_ to `next` to `step` (a new step or a gesture's step).
  void record(Step& step, const LevelData& next);
  size_t stepBytes(const Step& step) const;
  void restore(const Step& step, bool after);
  void trimHistory();  // forgets the oldest steps beyond the limit

  LevelData level_;
  std::deque<Step> history_;
  size_t done_ = 0;                // steps in effect: history_[0 .. done_)
  size_t savedAt_ = 0;             // done_ when the file was last read or written; SIZE_MAX = never
  bool gesture_ = false;           // a gesture is open
  size_t gestureStep_ = SIZE_MAX;  // done_ after the gesture's first step (SIZE_MAX: none yet)
  uint64_t revision_ = 0;
  Records recordsNow_;             // level_'s records when a step holds them (null: not yet)
  size_t historyBytes_ = 0;
  size_t historyLimit_ = kDefaultHistoryLimit;
  size_t dropped_ = 0;
};

constexpr size_t kMaxIdLength = 32;   // characters of a text's or portal's id

// The reason a value is refused for field f of record index ("" when it fits).
std::string checkField(const LevelData& level, Field f, int index, int64_t value);

// The header's counts made equal to the record lists (every edit keeps them so).
void syncCounts(LevelData& level);
// The source notes' record lists made as long as the records (every edit keeps them so): a
// record added gets none, and an edit that deletes, inserts or moves a record moves its notes
// with it.
void alignNotes(LevelData& level);

// Entity positions in world units (version 1 files store them as 16.16).
int32_t entityX(const LevelData& level, int index);
int32_t entityY(const LevelData& level, int index);

// A new level: version 4, start (1, 1) heading 0, the default colours, walls round the edge.
LevelData newLevel();

}  // namespace torvaedit
