// What a level source holds beyond the level itself: the designer's comments and the ids of
// records, kept with the records they belong to so that an editor's save writes them back.
//
// Lifetimes: notes are read from a source's text beside its compile and travel inside the
// LevelData they describe; whoever adds, deletes or reorders records keeps the notes' lists in
// step with the records' (a list shorter than its records gives the later records no notes).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace torvalevel {

// The comments of one key (or one grid row): the comment lines directly above it and the
// comment beside it. Each line is kept from its '#' to its end, trailing blanks dropped.
struct KeyNote {
  std::vector<std::string> above;
  std::string beside;   // "" when none
};

// One record's notes: its [[table]] line's comments, each key's, and the id it is named by.
struct RecordNotes {
  std::string id;                                      // id = "..." of a text or portal ("" none)
  std::vector<std::string> above;                      // comment lines above the [[table]] line
  std::string beside;                                  // the comment on the [[table]] line
  std::vector<std::pair<std::string, KeyNote>> keys;   // by key name, in source order

  const KeyNote* key(const std::string& name) const {
    for (const auto& k : keys) {
      if (k.first == name) return &k.second;
    }
    return nullptr;
  }
  bool empty() const { return id.empty() && above.empty() && beside.empty() && keys.empty(); }
};

struct SourceNotes {
  std::vector<std::string> header;   // comment lines before the first key ("" for a blank line)
  RecordNotes top;                   // the level's own keys: version, start, ..., grid
  KeyNote gridRows[32];              // each grid row's comments
  KeyNote gridEnd;                   // the comments of the grid's closing ']'
  std::vector<RecordNotes> entities, portals, events, texts;
  std::vector<std::string> trailer;  // comment lines after the last key
  std::vector<std::string> order;    // record tables ("entity", ...) in the order the source first used them
};

}  // namespace torvalevel
