// The editing model: field ranges, the edits as whole-level steps, and the undo history.
#include "model.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "cutscene/cutscene.h"
#include "world/world.h"

namespace torvaedit {

namespace {

// A record's notes leave with it (a list shorter than its records has none to drop).
void eraseNote(std::vector<RecordNotes>& notes, int index) {
  if (index >= 0 && static_cast<size_t>(index) < notes.size()) notes.erase(notes.begin() + index);
}

constexpr int64_t kMaxWorld = kMaxEntityCoord;            // 2047
constexpr uint32_t kStopSound = 0xFFFFFFFFu;  // PlaySound param0: stop the sound
constexpr uint8_t kDefaultWall = 1;

// One row per Field, in its order.
const FieldInfo kFields[] = {
    {"version", 1, 4},
    {"startX", 0, kMaxCellIndex},
    {"startY", 0, kMaxCellIndex},
    {"startAngle", 0, kMaxHeading},
    {"ceilingColor", 0, kColorMask},
    {"floorColor", 0, kColorMask},
    {"autostart", 0, 1},
    {"x", 0, kMaxWorld},
    {"y", 0, kMaxWorld},
    {"sprite", 0, kMaxSpriteSlot},
    {"scale", 0, kMaxEntityScale},
    {"kind", 0, kLastEntityKind},
    {"hitPoints", 0, 255},
    {"speed", 0, 255},
    {"range", 0, 255},
    {"cellX", 0, kMaxCellIndex},
    {"cellY", 0, kMaxCellIndex},
    {"destX", 0, kMaxCellIndex},
    {"destY", 0, kMaxCellIndex},
    {"destAngle", 0, kMaxHeading},
    {"fade", 0, 1},
    {"tick", 0, 0xFFFF},
    {"opcode", 0, 8},
    {"flag", 0, 1},
    {"param0", 0, 0xFFFFFFFF},
    {"param1", 0, 0xFFFFFFFF},
    {"param2", 0, 0xFFFFFFFF},
};
// Catches a Field added without a row here, or the reverse, but not two rows in the wrong order:
// fieldInfo() indexes this table by the enum's value, so the order has to be kept by hand.
static_assert(std::size(kFields) == static_cast<size_t>(Field::EventParam2) + 1);

// The three group tests compare enum positions, so they hold only while Field lists the header
// first, then entities, portals and events. A new field has to go inside its own group, or its
// index would be checked against the wrong list.
bool isHeaderField(Field f) {
  return f <= Field::Autostart;
}
bool isEntityField(Field f) {
  return f >= Field::EntityX && f <= Field::EntityRange;
}
bool isPortalField(Field f) {
  return f >= Field::PortalCellX && f <= Field::PortalFade;
}

std::string describeRange(const FieldInfo& info) {
  return std::to_string(info.min) + ".." + std::to_string(info.max);
}

// The behaviour word as the game decodes it when the word is 0: the kind the sprite slot gives.
uint32_t effectiveBehavior(const Entity& e) {
  if (e.behavior != 0) return e.behavior;
  return static_cast<uint32_t>(spriteKind(e.sprite));
}

// The Behavior constants number the bytes of the behaviour word, so byte 2 would start at bit 16.
// The default stands for EntityRange; fields outside the four must not be passed.
int behaviorShift(Field f) {
  switch (f) {
    case Field::EntityKind: return 8 * BehaviorKind;
    case Field::EntityHitPoints: return 8 * BehaviorHitPoints;
    case Field::EntitySpeed: return 8 * BehaviorSpeed;
    default: return 8 * BehaviorRange;  // range, in cells
  }
}

// The per-opcode rule of one parameter, from the opcode schema: its name and upper bound, or no
// rule.
struct ParamRule {
  const char* name;  // nullptr: the parameter is not read
  int64_t max;
  bool belowCount;  // an index: below textCount / portalCount
};
ParamRule paramRule(uint32_t opcode, int param, const LevelData& level) {
  const OpcodeSchema* op = opcodeSchema(opcode);
  // Arguments are matched by their slot rather than their place in the schema. An opcode without a
  // schema, or a parameter it does not list, falls through to the result without a name, which
  // checkField takes as no rule.
  for (int k = 0; op != nullptr && k < op->argCount; ++k) {
    const EventArg& a = op->args[k];
    if (static_cast<int>(a.slot) != param) continue;
    switch (a.value) {
      case ArgValue::TextRef:
      // Captions and sounds are both named by an index into texts, so the bound is the count less
      // one. With no texts it is -1, which refuses any value and lets checkField say that there is
      // nothing to name. The cast comes first because a size_t of 0 minus 1 would wrap round.
      case ArgValue::SoundRef: return {a.label, static_cast<int64_t>(level.texts.size()) - 1, true};
      case ArgValue::PortalRef: return {a.label, static_cast<int64_t>(level.portals.size()) - 1, true};
      default: return {a.label, a.hi, false};
    }
  }
  return {nullptr, 0xFFFFFFFF, false};
}

std::string recordName(Field f, int index) {
  if (isHeaderField(f)) return "header";
  if (isEntityField(f)) return "entity " + std::to_string(index);
  if (isPortalField(f)) return "portal " + std::to_string(index);
  return "event " + std::to_string(index);
}

// What is neither an entity nor a portal field counts as an event field, header fields included,
// so callers deal with header fields first.
size_t recordCount(const LevelData& level, Field f) {
  if (isEntityField(f)) return level.entities.size();
  if (isPortalField(f)) return level.portals.size();
  return level.events.size();
}

// The text record rule: a NUL within 96 bytes, every byte a line feed or 0x20 and above.
std::string checkTextBytes(const std::string& bytes) {
  // The size must stay below the record's 96 bytes to leave room for the closing NUL: 95 bytes
  // pass, 96 do not.
  if (bytes.size() >= sizeof(TextRecord)) {
    return "takes " + std::to_string(bytes.size()) + " bytes; a text holds at most 95";
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8, pass; as a signed char they would be
    // negative and fail the test for 0x20. A NUL inside the text is refused here too.
    auto b = static_cast<uint8_t>(bytes[i]);
    if (b != 0x0A && b < 0x20) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", b);
      return "byte " + std::string(hex) + " at offset " + std::to_string(i) +
             " is neither a line feed nor 0x20 or above";
    }
  }
  return "";
}

// Why a file name fails the engine's rule (the engine's validator decides; this says why).
std::string nameRule(const std::string& name, size_t scan, const char* ending) {
  // Expects a name that has already been refused: the checks run from length to characters, and
  // what passes them all is blamed on the ending. scan is the field's size with its NUL, so 32
  // allows 31 characters.
  if (name.size() >= scan)
    return "is " + std::to_string(name.size()) + " characters; at most " + std::to_string(scan - 1) + " fit";
  if (name.size() < 5) return "is " + std::to_string(name.size()) + " characters, fewer than 5";
  for (char ch : name) {
    auto c = static_cast<uint8_t>(ch);
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      return std::string("holds byte ") + hex;
    }
    // strchr also finds the string's own closing NUL, so the test above, which refuses bytes below
    // 0x20, has to come first.
    if (std::strchr("\\/:*?\"<>|", ch)) return std::string("holds '") + ch + "'";
  }
  return std::string("does not end in \"") + ending + "\"";
}

}  // namespace

FieldInfo fieldInfo(Field f) {
  return kFields[static_cast<int>(f)];
}

void syncCounts(LevelData& level) {
  // The lists are the truth and the header's counts are derived from them. commit() calls this
  // after a change, so an edit does not touch the counts itself.
  level.header.entityCount = static_cast<uint16_t>(level.entities.size());
  level.header.portalCount = static_cast<uint16_t>(level.portals.size());
  level.header.eventCount = static_cast<uint16_t>(level.events.size());
  level.header.textCount = static_cast<uint16_t>(level.texts.size());
}

int32_t entityX(const LevelData& level, int index) {
  // Version 1 stores positions as 16.16, so 6291456 is 96 and the shift drops the fraction. The
  // index is not checked; the caller must pass an existing one.
  const int32_t x = level.entities[static_cast<size_t>(index)].x;
  return level.header.version == 1 ? x >> 16 : x;
}
int32_t entityY(const LevelData& level, int index) {
  const int32_t y = level.entities[static_cast<size_t>(index)].y;
  return level.header.version == 1 ? y >> 16 : y;
}

LevelData newLevel() {
  LevelData level;
  LevelHeader& h = level.header;
  std::memcpy(h.magic, "TVLN", 4);
  h.version = 4;
  h.width = h.height = kGridSize;
  h.startX = 1;
  h.startY = 1;
  h.ceilingColor = 0x383838;
  h.floorColor = 0x222222;
  for (int y = 0; y < kGridSize; ++y) {
    for (int x = 0; x < kGridSize; ++x) {
      // The outermost ring of cells is wall and the rest empty, which leaves the start at (1, 1)
      // on a free cell.
      const bool edge = x == 0 || y == 0 || x == kGridSize - 1 || y == kGridSize - 1;
      level.grid[x + y * kGridSize] = edge ? kDefaultWall : 0;
    }
  }
  return level;
}

std::string checkField(const LevelData& level, Field f, int index, int64_t value) {
  const FieldInfo info = fieldInfo(f);
  const std::string where = recordName(f, index) + ": " + info.name + " " + std::to_string(value);
  // Has to come before the branches that read level.events by index. Header fields have no record,
  // so their index is ignored.
  if (!isHeaderField(f) && (index < 0 || static_cast<size_t>(index) >= recordCount(level, f))) {
    return recordName(f, index) + ": no such record";
  }
  // Parameters are not held to a fixed range: the bound depends on the event's opcode and on how
  // many texts or portals there are. This relies on the three parameters being the last fields of
  // the enum, and the subtraction below gives 0, 1 or 2.
  if (f >= Field::EventParam0) {
    const ScriptEvent& e = level.events[static_cast<size_t>(index)];
    const int param = static_cast<int>(f) - static_cast<int>(Field::EventParam0);
    if (value < 0 || value > 0xFFFFFFFFll) return where + " is not a 32-bit value";
    // The stop value is far above any text index, so it has to be let through before the rule is
    // applied.
    if (e.opcode == PlaySound && param == 0 && value == kStopSound) return "";
    const ParamRule rule = paramRule(e.opcode, param, level);
    if (rule.name == nullptr) return "";
    if (value > rule.max) {
      const std::string op = opcodeName(e.opcode) ? opcodeName(e.opcode) : "?";
      if (rule.belowCount) {
        if (rule.max < 0)
          return where + ": the level has no " + (e.opcode == TriggerPortal ? "portal" : "text") + " for " +
                 op + " to name";
        return where + ": " + op + " " + rule.name + " must name a record 0.." + std::to_string(rule.max);
      }
      return where + ": " + op + " " + rule.name + " is at most " + std::to_string(rule.max);
    }
    return "";
  }
  if (value < info.min || value > info.max) return where + " is not " + describeRange(info);
  switch (f) {
    case Field::Version: {
      // A version is refused while the level holds what that version cannot store, rather than
      // dropping it. Going from 4 to 2 means deleting events and texts and clearing the flag
      // first; going to 1 needs the portals gone as well.
      if (value == 1 && !level.portals.empty()) {
        return where + ": version 1 holds no portals (the level has " + std::to_string(level.portals.size()) +
               ")";
      }
      if (value != 4 && (!level.events.empty() || !level.texts.empty())) {
        return where + ": only version 4 holds a script (the level has " +
               std::to_string(level.events.size()) + " events, " + std::to_string(level.texts.size()) +
               " texts)";
      }
      if (value != 4 && level.header.flags != 0) return where + ": only version 4 holds the autostart flag";
      return "";
    }
    case Field::Autostart:
      if (value != 0 && level.header.version != 4) return where + ": only version 4 holds the autostart flag";
      return "";
    case Field::EventFlag: {
      const ScriptEvent& e = level.events[static_cast<size_t>(index)];
      if (value != 0 && e.opcode != PlaySound) return where + ": only PlaySound takes a flag (1 = loop)";
      return "";
    }
    default: return "";
  }
}

Document::Document() : Document(newLevel()) {}

Document::Document(LevelData level) : level_(std::move(level)) { alignNotes(level_); }

void alignNotes(LevelData& level) {
  SourceNotes& n = level.notes;
  // resize adds empty notes at the end and also cuts from the end. A change that removes or
  // inserts a record in the middle must therefore move its own note, or the notes after it would
  // slip to the wrong records.
  n.entities.resize(level.entities.size());
  n.portals.resize(level.portals.size());
  n.events.resize(level.events.size());
  n.texts.resize(level.texts.size());
}

namespace {

bool sameKeyNote(const KeyNote& a, const KeyNote& b) {
  return a.above == b.above && a.beside == b.beside;
}

bool sameRecordNotes(const RecordNotes& a, const RecordNotes& b) {
  if (a.id != b.id || a.above != b.above || a.beside != b.beside || a.keys.size() != b.keys.size()) return false;
  for (size_t i = 0; i < a.keys.size(); ++i) {
    if (a.keys[i].first != b.keys[i].first || !sameKeyNote(a.keys[i].second, b.keys[i].second)) return false;
  }
  return true;
}

bool sameNoteList(const std::vector<RecordNotes>& a, const std::vector<RecordNotes>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!sameRecordNotes(a[i], b[i])) return false;
  }
  return true;
}

bool sameNotes(const SourceNotes& a, const SourceNotes& b) {
  for (int i = 0; i < kGridSize; ++i) {
    if (!sameKeyNote(a.gridRows[i], b.gridRows[i])) return false;
  }
  return a.header == b.header && sameRecordNotes(a.top, b.top) && sameKeyNote(a.gridEnd, b.gridEnd) &&
         sameNoteList(a.entities, b.entities) && sameNoteList(a.portals, b.portals) &&
         sameNoteList(a.events, b.events) && sameNoteList(a.texts, b.texts) && a.trailer == b.trailer &&
         a.order == b.order;
}

template <typename T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  // Compares whole records byte by byte, the unused tail of names and texts included, so the
  // setters zero-fill those. An empty list is settled before memcmp, as its data() may be null.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Whether two levels hold the same records, lines and notes (header and grid aside).
bool sameRecords(const LevelData& a, const LevelData& b) {
  return sameBytes(a.entities, b.entities) && sameBytes(a.portals, b.portals) && sameBytes(a.events, b.events) &&
         sameBytes(a.texts, b.texts) && a.entityLines == b.entityLines && a.portalLines == b.portalLines &&
         a.eventLines == b.eventLines && a.textLines == b.textLines && a.headerLine == b.headerLine &&
         a.startLine == b.startLine && a.ceilingLine == b.ceilingLine && a.floorLine == b.floorLine &&
         std::memcmp(a.gridLines, b.gridLines, sizeof a.gridLines) == 0 && sameNotes(a.notes, b.notes);
}

size_t stringsBytes(const std::vector<std::string>& v) {
  // Counts capacity, not size, since that is what the heap holds. Short strings may live inside
  // the string object itself and are then counted twice, which keeps the result an upper estimate.
  size_t n = v.capacity() * sizeof(std::string);
  for (const std::string& s : v) n += s.capacity();
  return n;
}
size_t keyNoteBytes(const KeyNote& k) {
  return stringsBytes(k.above) + k.beside.capacity();
}
size_t recordNotesBytes(const RecordNotes& r) {
  size_t n = r.id.capacity() + stringsBytes(r.above) + r.beside.capacity() +
             r.keys.capacity() * sizeof(r.keys[0]);
  for (const auto& k : r.keys) n += k.first.capacity() + keyNoteBytes(k.second);
  return n;
}
size_t noteListBytes(const std::vector<RecordNotes>& v) {
  size_t n = v.capacity() * sizeof(RecordNotes);
  for (const RecordNotes& r : v) n += recordNotesBytes(r);
  return n;
}

// The heap a snapshot of the level's records takes (an upper estimate).
size_t snapshotBytes(const LevelData& l) {
  const SourceNotes& n = l.notes;
  size_t bytes = sizeof(LevelData) + 64 + l.entities.capacity() * sizeof(Entity) +
                 l.portals.capacity() * sizeof(Portal) + l.events.capacity() * sizeof(ScriptEvent) +
                 l.texts.capacity() * sizeof(TextRecord) +
                 (l.entityLines.capacity() + l.portalLines.capacity() + l.eventLines.capacity() +
                  l.textLines.capacity()) * sizeof(int);
  bytes += stringsBytes(n.header) + recordNotesBytes(n.top) + keyNoteBytes(n.gridEnd) + stringsBytes(n.trailer) +
           stringsBytes(n.order) + noteListBytes(n.entities) + noteListBytes(n.portals) + noteListBytes(n.events) +
           noteListBytes(n.texts);
  for (const KeyNote& k : n.gridRows) bytes += keyNoteBytes(k);
  return bytes;
}

}  // namespace

std::string Document::apply(const std::string& label, const std::function<std::string(LevelData&)>& change) {
  // Lets callers outside the class make their own edit as one step, under the same rules as the
  // built-in ones: change works on a copy and returns an empty string to accept or a reason to
  // refuse.
  return commit(label, change);
}

// Adds the difference between level_ and next to a step, so it has to run before level_ is
// replaced. During a gesture the same step is passed in repeatedly: its after side is renewed,
// while its before side stays at what it was when the gesture first changed something.
void Document::record(Step& step, const LevelData& next) {
  step.headerAfter = next.header;
  for (int i = 0; i < kGridCells; ++i) {
    if (level_.grid[i] == next.grid[i]) continue;
    const auto index = static_cast<uint16_t>(i);
    // The cells are kept sorted by index for this search, so a cell appears once in a step. A cell
    // that goes from 0 to 1 and then to 2 in one stroke keeps its first before and ends up as 0 to
    // 2.
    auto at = std::lower_bound(step.cells.begin(), step.cells.end(), index,
                               [](const CellChange& c, uint16_t k) { return c.index < k; });
    if (at != step.cells.end() && at->index == index)
      at->after = next.grid[i];
    else
      step.cells.insert(at, CellChange{index, level_.grid[i], next.grid[i]});
  }
  // Snapshots are taken only when the records differ, so painting costs a few bytes a cell instead
  // of a whole level.
  if (!sameRecords(level_, next)) {
    // recordsNow_ is the snapshot that matches the records in level_ now. Taking it as this step's
    // before shares one copy between neighbouring steps.
    if (!step.before) step.before = recordsNow_ ? recordsNow_ : std::make_shared<const LevelData>(level_);
    step.after = std::make_shared<const LevelData>(next);
    recordsNow_ = step.after;
  }
}

size_t Document::stepBytes(const Step& step) const {
  size_t bytes = sizeof(Step) + 32 + step.label.capacity() + step.cells.capacity() * sizeof(CellChange);
  // A snapshot two steps share is counted by both: the estimate stays above the truth.
  if (step.before) bytes += snapshotBytes(*step.before);
  if (step.after) bytes += snapshotBytes(*step.after);
  return bytes;
}

void Document::restore(const Step& step, bool after) {
  // A state is put back in layers: records from the snapshot, if there is one, then the header,
  // then the changed cells. The step must be next to the present state, since its cells hold only
  // its own differences.
  const Records& records = after ? step.after : step.before;
  if (records) {
    LevelData l = *records;
    // A snapshot's grid is from the time it was taken and may lack later painting, so the present
    // grid is carried over before the level is replaced.
    std::memcpy(l.grid, level_.grid, sizeof l.grid);
    level_ = std::move(l);
    recordsNow_ = records;
  }
  level_.header = after ? step.headerAfter : step.headerBefore;
  for (const CellChange& c : step.cells) level_.grid[c.index] = after ? c.after : c.before;
  // The revision goes up on undo and redo as well, so it does not return to an earlier number.
  ++revision_;
}

void Document::trimHistory() {
  // Only steps in effect can go: the oldest kept step's "before" is then the oldest state left.
  while (historyBytes_ > historyLimit_ && history_.size() > 1 && done_ > 0) {
    historyBytes_ -= history_.front().bytes;
    history_.pop_front();
    --done_;
    ++dropped_;
    // savedAt_ counts the steps in effect at the save, so it shifts down with the list: 3 becomes
    // 2. At 0 the saved state lay before the step that has just gone and cannot be reached, which
    // SIZE_MAX marks. gestureStep_ is moved the same way.
    if (savedAt_ != SIZE_MAX) savedAt_ = savedAt_ == 0 ? SIZE_MAX : savedAt_ - 1;
    if (gestureStep_ != SIZE_MAX) gestureStep_ = gestureStep_ == 0 ? SIZE_MAX : gestureStep_ - 1;
  }
}

void Document::setHistoryLimit(size_t bytes) {
  historyLimit_ = bytes;
  trimHistory();
}

std::string Document::commit(const std::string& label, const std::function<std::string(LevelData&)>& change) {
  // The change works on a copy, so one that fails halfway leaves level_ as it was and adds nothing
  // to the history.
  LevelData next = level_;
  std::string why = change(next);
  if (!why.empty()) return why;
  syncCounts(next);
  alignNotes(next);
  if (std::memcmp(&next.header, &level_.header, sizeof next.header) == 0 &&
      std::memcmp(next.grid, level_.grid, sizeof next.grid) == 0 && sameRecords(next, level_)) {
    return "";  // an edit that changes nothing is no step
  }
  // Amending needs the gesture's own step to be the newest and in effect, with nothing to redo
  // behind it. The first edit of a gesture fails the test because gestureStep_ is still SIZE_MAX,
  // and so makes the step.
  if (gesture_ && gestureStep_ == done_ && done_ == history_.size() && done_ > 0) {
    // The gesture's later edits amend its one step; Undo takes the whole gesture back.
    Step& step = history_.back();
    // The step's old size is taken off before it changes and the new size is added after, so
    // historyBytes_ stays the sum of the kept steps.
    historyBytes_ -= step.bytes;
    record(step, next);
    step.bytes = stepBytes(step);
    historyBytes_ += step.bytes;
    level_ = std::move(next);
    ++revision_;
    trimHistory();
    return "";
  }
  // The sizes of the dropped steps are taken off first, while they can still be read. With five
  // steps and two undone, done_ is 3 and the last two go.
  for (size_t i = done_; i < history_.size(); ++i) historyBytes_ -= history_[i].bytes;
  history_.resize(done_);                     // a new edit drops what could have been redone
  if (savedAt_ > done_) savedAt_ = SIZE_MAX;  // the saved state can no longer be reached
  Step step;
  step.label = label;
  // Set here and not in record(), which fills in just the header after; a gesture's later edits
  // therefore keep the header from before its first edit.
  step.headerBefore = level_.header;
  record(step, next);
  step.bytes = stepBytes(step);
  historyBytes_ += step.bytes;
  history_.push_back(std::move(step));
  level_ = std::move(next);
  done_ = history_.size();
  if (gesture_) gestureStep_ = done_;
  ++revision_;
  trimHistory();
  return "";
}

void Document::beginGesture() {
  gesture_ = true;
  // SIZE_MAX means that the gesture has no step yet. Its first real edit makes the step, so a
  // gesture that changes nothing leaves no trace in the history.
  gestureStep_ = SIZE_MAX;
}

void Document::endGesture() {
  gesture_ = false;
  gestureStep_ = SIZE_MAX;
}

bool Document::undo() {
  if (!canUndo()) return false;
  // An edit made later in the same drag must begin a step of its own and not amend the one just
  // taken back.
  endGesture();
  // done_ counts the steps in effect, so the newest of them is at done_ - 1. With three done, undo
  // puts back the before side of history_[2] and leaves two done; redo then applies the after side
  // of the same step.
  restore(history_[--done_], false);
  return true;
}

bool Document::redo() {
  if (!canRedo()) return false;
  endGesture();
  restore(history_[done_++], true);
  return true;
}

bool Document::jumpTo(size_t done) {
  // done is the number of steps to have in effect, from 0 for the oldest state kept up to the
  // whole list. The way there goes through the steps in between one by one, because a step holds
  // only its own differences.
  if (done > history_.size()) return false;
  while (done_ > done) undo();
  while (done_ < done) redo();
  return true;
}

std::string Document::undoLabel() const {
  return canUndo() ? history_[done_ - 1].label : "";
}
std::string Document::redoLabel() const {
  return canRedo() ? history_[done_].label : "";
}

std::string Document::paintCells(const std::vector<CellPaint>& cells) {
  return paintCells(cells, cells.size() == 1 ? "paint a cell" : "paint " + std::to_string(cells.size()) + " cells");
}

std::string Document::paintCells(const std::vector<CellPaint>& cells, const std::string& label) {
  // The list is checked in full before commit, so one bad cell refuses the whole of it. If a cell
  // is listed twice, the later value wins.
  for (const CellPaint& c : cells) {
    if (c.index < 0 || c.index >= kGridCells)
      return "grid: cell " + std::to_string(c.index) + " is outside the grid";
    if (c.value > 15) {
      return "grid: cell (" + std::to_string(c.index % kGridSize) + ", " +
             std::to_string(c.index / kGridSize) + ") value " + std::to_string(c.value) + " is more than 15";
    }
  }
  // Painting what is there already is no step (commit keeps no edit that changes nothing).
  return commit(label, [&](LevelData& l) {
    for (const CellPaint& c : cells) l.grid[c.index] = c.value;
    return std::string();
  });
}

int64_t Document::field(Field f, int index) const {
  const LevelHeader& h = level_.header;
  switch (f) {
    case Field::Version: return h.version;
    case Field::StartX: return h.startX;
    case Field::StartY: return h.startY;
    case Field::StartAngle: return h.startAngle;
    case Field::CeilingColor: return h.ceilingColor;
    case Field::FloorColor: return h.floorColor;
    case Field::Autostart: return h.flags & 1;
    default: break;
  }
  // A record that does not exist reads as 0, which cannot be told from a stored 0.
  if (index < 0 || static_cast<size_t>(index) >= recordCount(level_, f)) return 0;
  const auto i = static_cast<size_t>(index);
  if (isEntityField(f)) {
    const Entity& e = level_.entities[i];
    switch (f) {
      case Field::EntityX: return entityX(level_, index);
      case Field::EntityY: return entityY(level_, index);
      case Field::EntitySprite: return e.sprite;
      case Field::EntityScale: return e.scale;
      // One byte of the behaviour word. While the word is 0 this reads the one made from the
      // sprite slot's kind, so the fields show what the game would use.
      default: return (effectiveBehavior(e) >> behaviorShift(f)) & 255;
    }
  }
  if (isPortalField(f)) {
    const Portal& p = level_.portals[i];
    switch (f) {
      case Field::PortalCellX: return p.cellX;
      case Field::PortalCellY: return p.cellY;
      case Field::PortalDestX: return p.destX;
      case Field::PortalDestY: return p.destY;
      case Field::PortalDestAngle: return p.destAngle;
      default: return p.fade;
    }
  }
  const ScriptEvent& e = level_.events[i];
  switch (f) {
    case Field::EventTick: return e.tick;
    case Field::EventOpcode: return e.opcode;
    case Field::EventFlag: return e.flag;
    case Field::EventParam0: return e.param0;
    case Field::EventParam1: return e.param1;
    default: return e.param2;
  }
}

std::string Document::setField(Field f, int index, int64_t value) {
  std::string why = checkField(level_, f, index, value);
  if (!why.empty()) return why;
  // This also protects what field() hides: writing 96 over a version 1 position of 96.5 keeps the
  // fraction, and choosing the kind that an entity already has from its sprite slot leaves the
  // word at 0.
  if (field(f, index) == value) return "";   // the value it has already is no step
  const FieldInfo info = fieldInfo(f);
  return commit("set " + recordName(f, index) + " " + info.name, [&](LevelData& l) {
    LevelHeader& h = l.header;
    const auto i = static_cast<size_t>(index);
    const auto v16 = static_cast<uint16_t>(value);
    const auto v32 = static_cast<uint32_t>(value);
    switch (f) {
      case Field::Version: {
        // Version 1 stores entity positions as 16.16; the positions themselves stay.
        const bool wasFixed = h.version == 1, isFixed = value == 1;
        // Only a change into or out of version 1 touches positions: going in, 96 becomes 6291456;
        // coming out, a fraction is lost. Shifting left as unsigned avoids overflow of a signed
        // value.
        for (Entity& e : l.entities) {
          if (wasFixed && !isFixed) {
            e.x >>= 16;
            e.y >>= 16;
          }
          if (!wasFixed && isFixed) {
            e.x = static_cast<int32_t>(static_cast<uint32_t>(e.x) << 16);
            e.y = static_cast<int32_t>(static_cast<uint32_t>(e.y) << 16);
          }
        }
        h.version = v16;
        break;
      }
      case Field::StartX: h.startX = v16; break;
      case Field::StartY: h.startY = v16; break;
      case Field::StartAngle: h.startAngle = v16; break;
      case Field::CeilingColor: h.ceilingColor = v32; break;
      case Field::FloorColor: h.floorColor = v32; break;
      // Replaces bit 0 and keeps the header's other flags.
      case Field::Autostart: h.flags = static_cast<uint16_t>((h.flags & ~1u) | v32); break;
      case Field::EntityX:
      case Field::EntityY: {
        const int32_t stored = h.version == 1 ? static_cast<int32_t>(v32 << 16) : static_cast<int32_t>(value);
        (f == Field::EntityX ? l.entities[i].x : l.entities[i].y) = stored;
        break;
      }
      case Field::EntitySprite: l.entities[i].sprite = v32; break;
      case Field::EntityScale: l.entities[i].scale = static_cast<int32_t>(value); break;
      case Field::EntityKind:
      case Field::EntityHitPoints:
      case Field::EntitySpeed:
      case Field::EntityRange: {
        // A word of 0 means "the sprite slot's kind": start from that, so setting one byte keeps
        // the others as the game sees them.
        Entity& e = l.entities[i];
        const int shift = behaviorShift(f);
        uint32_t w = effectiveBehavior(e);
        // Clears the byte and then puts the new value in its place: 0x0305 with shift 8 and value
        // 10 becomes 0x0005 and then 0x0A05.
        w = (w & ~(0xFFu << shift)) | (v32 << shift);
        e.behavior = w;
        break;
      }
      case Field::PortalCellX:
      case Field::PortalCellY: {
        // The trigger cell moves with the portal: the old one (if a portal cell) becomes floor.
        Portal& p = l.portals[i];
        // Taken before the record changes, since afterwards the old cell could not be found. The
        // old cell is cleared before the new one is marked, and whatever stood in the new cell is
        // replaced.
        int old = p.cellX + p.cellY * kGridSize;
        if (f == Field::PortalCellX)
          p.cellX = static_cast<uint8_t>(value);
        else
          p.cellY = static_cast<uint8_t>(value);
        int now = p.cellX + p.cellY * kGridSize;
        if (l.grid[old] == PortalCell) l.grid[old] = Empty;
        l.grid[now] = PortalCell;
        break;
      }
      case Field::PortalDestX: l.portals[i].destX = v16; break;
      case Field::PortalDestY: l.portals[i].destY = v16; break;
      case Field::PortalDestAngle: l.portals[i].destAngle = v16; break;
      case Field::PortalFade: l.portals[i].fade = static_cast<uint8_t>(value); break;
      case Field::EventTick: l.events[i].tick = v16; break;
      case Field::EventOpcode: l.events[i].opcode = static_cast<uint8_t>(value); break;
      case Field::EventFlag: l.events[i].flag = static_cast<uint8_t>(value); break;
      case Field::EventParam0: l.events[i].param0 = v32; break;
      case Field::EventParam1: l.events[i].param1 = v32; break;
      case Field::EventParam2: l.events[i].param2 = v32; break;
    }
    return std::string();
  });
}

std::string Document::setPortalLevel(int index, const std::string& name) {
  if (index < 0 || static_cast<size_t>(index) >= level_.portals.size())
    return "portal " + std::to_string(index) + ": no such record";
  // Zero-filled so that the bytes after the name are known, which the byte comparison below
  // depends on. A name that does not fit is not copied, and the size test then refuses it before
  // the validator sees the buffer.
  char field[sizeof(Portal::levelName)] = {};
  if (name.size() < sizeof field) std::memcpy(field, name.data(), name.size());
  if (name.size() >= sizeof field || !validateLevelName(field)) {
    return "portal " + std::to_string(index) + ": level \"" + name + "\" " +
           nameRule(name, sizeof field, ".dat");
  }
  if (std::memcmp(level_.portals[static_cast<size_t>(index)].levelName, field, sizeof field) == 0) return "";
  return commit("set portal " + std::to_string(index) + " level", [&](LevelData& l) {
    std::memcpy(l.portals[static_cast<size_t>(index)].levelName, field, sizeof field);
    return std::string();
  });
}

std::string Document::setText(int index, const std::string& bytes) {
  if (index < 0 || static_cast<size_t>(index) >= level_.texts.size())
    return "text " + std::to_string(index) + ": no such record";
  std::string why = checkTextBytes(bytes);
  if (!why.empty()) return "text " + std::to_string(index) + ": " + why;
  TextRecord rec{};
  // checkTextBytes allows at most 95 bytes, so the zeroed record keeps a closing NUL.
  std::memcpy(rec.text, bytes.data(), bytes.size());
  if (std::memcmp(&rec, &level_.texts[static_cast<size_t>(index)], sizeof rec) == 0) return "";
  return commit("set text " + std::to_string(index), [&](LevelData& l) {
    l.texts[static_cast<size_t>(index)] = rec;
    return std::string();
  });
}

std::string Document::moveEntity(int index, int32_t x, int32_t y) {
  // The position is in world units, and one outside the range is refused rather than clamped. Both
  // coordinates go into one step, where two calls of setField outside a gesture would make two.
  std::string why = checkField(level_, Field::EntityX, index, x);
  if (why.empty()) why = checkField(level_, Field::EntityY, index, y);
  if (!why.empty()) return why;
  if (entityX(level_, index) == x && entityY(level_, index) == y) return "";
  return commit("move entity " + std::to_string(index), [&](LevelData& l) {
    Entity& e = l.entities[static_cast<size_t>(index)];
    const bool fixed = l.header.version == 1;
    e.x = fixed ? static_cast<int32_t>(static_cast<uint32_t>(x) << 16) : x;
    e.y = fixed ? static_cast<int32_t>(static_cast<uint32_t>(y) << 16) : y;
    return std::string();
  });
}

std::string Document::addEntity(const Entity& e) {
  if (level_.entities.size() >= static_cast<size_t>(kMaxEntities))
    return "entity: a level holds at most 32 entities";
  auto range = [](const char* name, int64_t v, const FieldInfo& info) -> std::string {
    if (v < info.min || v > info.max)
      return std::string("new entity: ") + name + " " + std::to_string(v) + " is not " + describeRange(info);
    return "";
  };
  for (std::string why :
       {range("x", e.x, fieldInfo(Field::EntityX)), range("y", e.y, fieldInfo(Field::EntityY)),
        range("sprite", e.sprite, fieldInfo(Field::EntitySprite)),
        range("scale", e.scale, fieldInfo(Field::EntityScale))}) {
    if (!why.empty()) return why;
  }
  return commit("add entity " + std::to_string(level_.entities.size()), [&](LevelData& l) {
    // The caller gives world units for any version; version 1 gets them as 16.16, so 96 is stored
    // as 6291456. distSq is not taken from the caller.
    Entity n = e;
    n.distSq = 0;
    if (l.header.version == 1) {
      n.x = static_cast<int32_t>(static_cast<uint32_t>(e.x) << 16);
      n.y = static_cast<int32_t>(static_cast<uint32_t>(e.y) << 16);
    }
    l.entities.push_back(n);
    return std::string();
  });
}

std::string Document::deleteEntity(int index) {
  if (index < 0 || static_cast<size_t>(index) >= level_.entities.size())
    return "entity " + std::to_string(index) + ": no such record";
  return commit("delete entity " + std::to_string(index), [&](LevelData& l) {
    l.entities.erase(l.entities.begin() + index);
    eraseNote(l.notes.entities, index);
    return std::string();
  });
}

std::string Document::addPortal(const Portal& p) {
  if (level_.header.version == 1) return "portal: version 1 holds no portals (raise the version first)";
  if (level_.portals.size() >= static_cast<size_t>(kMaxPortals))
    return "portal: a level holds at most 16 portals";
  const std::string where = "new portal: ";
  if (p.cellX > 31 || p.cellY > 31)
    return where + "cell (" + std::to_string(p.cellX) + ", " + std::to_string(p.cellY) +
           ") is outside the grid";
  if (p.destX > 31 || p.destY > 31)
    return where + "destination (" + std::to_string(p.destX) + ", " + std::to_string(p.destY) +
           ") is outside the grid";
  if (p.destAngle > 511) return where + "destAngle " + std::to_string(p.destAngle) + " is not 0..511";
  if (p.fade > 1) return where + "fade " + std::to_string(p.fade) + " is not 0 or 1";
  if (!validateLevelName(p.levelName)) {
    return where + "level \"" + std::string(p.levelName, strnlen(p.levelName, 32)) + "\" " +
           nameRule(std::string(p.levelName, strnlen(p.levelName, 32)), 32, ".dat");
  }
  for (size_t i = 0; i < level_.portals.size(); ++i) {
    if (level_.portals[i].cellX == p.cellX && level_.portals[i].cellY == p.cellY) {
      return where + "cell (" + std::to_string(p.cellX) + ", " + std::to_string(p.cellY) +
             ") is already the trigger of portal " + std::to_string(i);
    }
  }
  return commit("add portal " + std::to_string(level_.portals.size()), [&](LevelData& l) {
    Portal n = p;
    n.reserved = 0;
    l.portals.push_back(n);
    // The trigger lives in two places, the record and the grid, and both change in the same step
    // so that undo takes them back together. What stood in the cell is replaced.
    l.grid[p.cellX + p.cellY * kGridSize] = PortalCell;
    return std::string();
  });
}

std::string Document::deletePortal(int index) {
  if (index < 0 || static_cast<size_t>(index) >= level_.portals.size())
    return "portal " + std::to_string(index) + ": no such record";
  return commit("delete portal " + std::to_string(index), [&](LevelData& l) {
    const Portal& p = l.portals[static_cast<size_t>(index)];
    // The cell is found through the record, so this has to happen before the erase. A cell painted
    // over in the meantime is no longer PortalCell and is left as it is.
    uint8_t& cell = l.grid[p.cellX + p.cellY * kGridSize];
    if (cell == PortalCell) cell = Empty;
    l.portals.erase(l.portals.begin() + index);
    eraseNote(l.notes.portals, index);
    // Events naming later portals keep naming the same records.
    for (ScriptEvent& e : l.events) {
      // Deleting portal 1 turns a 3 into a 2 and leaves a 0 alone.
      if (e.opcode == TriggerPortal && e.param0 > static_cast<uint32_t>(index) && e.param0 != kStopSound)
        --e.param0;
    }
    return std::string();
  });
}

std::string Document::addEvent(int at, const ScriptEvent& e) {
  if (level_.header.version != 4) return "event: only version 4 holds a script (raise the version first)";
  if (level_.events.size() >= static_cast<size_t>(kMaxEvents))
    return "event: a script holds at most 128 events";
  // at may equal the number of events, which appends.
  if (at < 0 || static_cast<size_t>(at) > level_.events.size())
    return "event " + std::to_string(at) + ": no such place";
  if (e.opcode > 8) return "new event: opcode " + std::to_string(e.opcode) + " is more than 8";
  return commit("add event " + std::to_string(at), [&](LevelData& l) {
    l.events.insert(l.events.begin() + at, e);
    // An empty note goes in at the same place, so the notes behind it stay with their events.
    // alignNotes alone would add it at the end.
    if (static_cast<size_t>(at) <= l.notes.events.size()) l.notes.events.insert(l.notes.events.begin() + at, RecordNotes{});
    return std::string();
  });
}

std::string Document::deleteEvent(int index) {
  if (index < 0 || static_cast<size_t>(index) >= level_.events.size())
    return "event " + std::to_string(index) + ": no such record";
  return commit("delete event " + std::to_string(index), [&](LevelData& l) {
    l.events.erase(l.events.begin() + index);
    eraseNote(l.notes.events, index);
    return std::string();
  });
}

std::string Document::moveEvent(int from, int to) {
  const int n = static_cast<int>(level_.events.size());
  if (from < 0 || from >= n) return "event " + std::to_string(from) + ": no such record";
  if (to < 0 || to >= n) return "event " + std::to_string(to) + ": no such place";
  if (from == to) return "";
  return commit("move event " + std::to_string(from) + " to " + std::to_string(to), [&](LevelData& l) {
    ScriptEvent e = l.events[static_cast<size_t>(from)];
    l.events.erase(l.events.begin() + from);
    // to is the place in the list after the removal. Moving 0 to 2 in A B C D first leaves B C D
    // and then gives B C A D.
    l.events.insert(l.events.begin() + to, e);
    std::vector<RecordNotes>& notes = l.notes.events;
    if (static_cast<size_t>(std::max(from, to)) < notes.size()) {
      RecordNotes moved = std::move(notes[static_cast<size_t>(from)]);
      notes.erase(notes.begin() + from);
      notes.insert(notes.begin() + to, std::move(moved));
    }
    return std::string();
  });
}

std::string Document::addText(const std::string& bytes) {
  if (level_.header.version != 4) return "text: only version 4 holds texts (raise the version first)";
  if (level_.texts.size() >= static_cast<size_t>(kMaxTexts)) return "text: a level holds at most 32 texts";
  std::string why = checkTextBytes(bytes);
  if (!why.empty()) return "new text: " + why;
  // Appending leaves the numbers of the other texts alone, so no event needs changing, and
  // alignNotes in commit() adds the empty note.
  return commit("add text " + std::to_string(level_.texts.size()), [&](LevelData& l) {
    TextRecord rec{};
    std::memcpy(rec.text, bytes.data(), bytes.size());
    l.texts.push_back(rec);
    return std::string();
  });
}

std::string Document::deleteText(int index) {
  if (index < 0 || static_cast<size_t>(index) >= level_.texts.size())
    return "text " + std::to_string(index) + ": no such record";
  return commit("delete text " + std::to_string(index), [&](LevelData& l) {
    l.texts.erase(l.texts.begin() + index);
    eraseNote(l.notes.texts, index);
    // Captions and sounds naming later texts keep naming the same records.
    for (ScriptEvent& e : l.events) {
      // The stop value is larger than any index, so without its own test it would be counted down
      // to 0xFFFFFFFE and no longer mean stop.
      if ((e.opcode == ShowCaption || e.opcode == PlaySound) && e.param0 != kStopSound &&
          e.param0 > static_cast<uint32_t>(index)) {
        --e.param0;
      }
    }
    return std::string();
  });
}

std::string Document::recordId(RecordKind kind, int index) const {
  const std::vector<RecordNotes>& notes = kind == RecordKind::Text ? level_.notes.texts : level_.notes.portals;
  if ((kind != RecordKind::Text && kind != RecordKind::Portal) || index < 0 ||
      static_cast<size_t>(index) >= notes.size())
    return "";
  return notes[static_cast<size_t>(index)].id;
}

std::string Document::setRecordId(RecordKind kind, int index, const std::string& id) {
  if (kind != RecordKind::Text && kind != RecordKind::Portal) return "only texts and portals have an id";
  const char* what = kind == RecordKind::Text ? "text" : "portal";
  const size_t records = kind == RecordKind::Text ? level_.texts.size() : level_.portals.size();
  const std::string where = std::string(what) + " " + std::to_string(index);
  if (index < 0 || static_cast<size_t>(index) >= records) return where + ": no such record";
  if (id.size() > kMaxIdLength)
    return where + ": id \"" + id + "\" is longer than " + std::to_string(kMaxIdLength) + " characters";
  // unsigned char matters: isalnum is undefined for negative values, which a plain char can hold.
  for (unsigned char c : id) {
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.')
      return where + ": id \"" + id + "\" holds a character other than a-z A-Z 0-9 - _ .";
  }
  if (id == "stop") return where + ": the id \"stop\" is reserved (PlaySound sound = \"stop\")";
  const std::vector<RecordNotes>& notes = kind == RecordKind::Text ? level_.notes.texts : level_.notes.portals;
  // An id has to be unique among the records of its own kind, so a text and a portal may share
  // one. An empty id removes the name and may occur many times.
  for (size_t i = 0; i < notes.size(); ++i) {
    if (!id.empty() && i != static_cast<size_t>(index) && notes[i].id == id)
      return where + ": id \"" + id + "\" is already " + what + " " + std::to_string(i) + "'s";
  }
  if (recordId(kind, index) == id) return "";
  return commit("set " + where + " id", [&](LevelData& l) {
    // The index was checked against the records, so the notes are lined up with them before it is
    // used.
    alignNotes(l);
    (kind == RecordKind::Text ? l.notes.texts : l.notes.portals)[static_cast<size_t>(index)].id = id;
    return std::string();
  });
}

std::string Document::setStart(int x, int y, int angle) {
  // The three values are checked and applied together, so a refused one leaves the start as it was
  // and a move is one step. An angle above kMaxHeading is refused, not wrapped.
  std::string why = checkField(level_, Field::StartX, 0, x);
  if (why.empty()) why = checkField(level_, Field::StartY, 0, y);
  if (why.empty()) why = checkField(level_, Field::StartAngle, 0, angle);
  if (!why.empty()) return why;
  const LevelHeader& h = level_.header;
  if (h.startX == x && h.startY == y && h.startAngle == angle) return "";
  return commit("move the start", [&](LevelData& l) {
    l.header.startX = static_cast<uint16_t>(x);
    l.header.startY = static_cast<uint16_t>(y);
    l.header.startAngle = static_cast<uint16_t>(angle);
    return std::string();
  });
}

std::string Document::setColors(uint32_t ceiling, uint32_t floor) {
  // Both colours go into one step, and if either is above kColorMask neither changes.
  std::string why = checkField(level_, Field::CeilingColor, 0, ceiling);
  if (why.empty()) why = checkField(level_, Field::FloorColor, 0, floor);
  if (!why.empty()) return why;
  if (level_.header.ceilingColor == ceiling && level_.header.floorColor == floor) return "";
  return commit("set the colours", [&](LevelData& l) {
    l.header.ceilingColor = ceiling;
    l.header.floorColor = floor;
    return std::string();
  });
}

}  // namespace torvaedit
