// Never losing work: the recovery copies of unsaved levels in the user's state folder, the
// copies left by editors that are gone (offered at the next start), and the preview blocks such
// editors left in shared memory.
//
// Lifetimes: a RecoveryStore belongs to one running editor. Its copy is written by write() (the
// autosave, and on SIGTERM or SIGHUP) and removed by discard() once nothing is left unsaved; a
// copy whose editor is gone outlives it until the user recovers or discards it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model.h"  // the level records, as the editor names them

namespace torvaedit {

constexpr uint32_t kAutosaveMs = 30000;  // unsaved changes are copied at most this long after they are made

// When the autosave writes: once kAutosaveMs have passed since the first change the last copy
// does not hold. Times are a wrapping millisecond clock.
class AutosaveTimer {
 public:
  // True when a copy is due now for the document at `revision` (`changed`: it differs from
  // its file).
  bool due(uint32_t nowMs, uint64_t revision, bool changed);
  // A copy of `revision` was written (or nothing needs one).
  void copied(uint64_t revision) {
    copiedRevision_ = revision;
    pending_ = false;
  }

 private:
  uint64_t copiedRevision_ = 0;
  bool pending_ = false;  // a change since the copy, first seen at sinceMs_
  uint32_t sinceMs_ = 0;
};

// The folder recovery copies live in: $XDG_STATE_HOME/torva-edit, else ~/.local/state/torva-edit
// ("" when neither variable is set). An XDG_STATE_HOME that is not absolute is ignored, as the
// base directory rules say.
std::string stateFolder(const char* xdgStateHome, const char* home);

// One recovery copy.
struct Recovery {
  std::string id;        // "edit-PID-STAMP", the names of its two files
  std::string original;  // the file the level was opened from or last saved to ("" = a new level)
  std::string copy;      // the level's copy: a source (.toml) or level file (.dat), as the original
  int64_t savedAt = 0;   // seconds since 1970 when the copy was written
  int64_t pid = 0;       // the editor that wrote it
};

// ---- the system's part (recovery_posix.cpp)
// True while a process with this id runs (a process of another user counts as running).
bool processAlive(int64_t pid);

class RecoveryStore {
 public:
  // `folder` is made when the first copy is written; "" keeps no copies. `pid` is this editor's.
  RecoveryStore(std::string folder, int64_t pid);

  const std::string& folder() const { return folder_; }
  // Writes the level as this editor's copy (whole, under a temporary name first), with the
  // original's name. False with a message; an earlier copy is then as it was.
  bool write(const LevelData& level, const std::string& original, std::string& error);
  // Removes this editor's copy (nothing left unsaved).
  void discard();
  bool hasCopy() const { return written_; }

  // The copies of editors that are gone, newest first. Unreadable or foreign entries are
  // passed over; this editor's own copy is never among them.
  std::vector<Recovery> orphans() const;
  // Removes a copy's two files (after it was recovered, or when the user discards it).
  static void remove(const Recovery& r);

 private:
  std::string folder_;
  int64_t pid_;
  std::string id_;  // edit-PID-STAMP
  bool written_ = false;
  std::string copyName_;  // the copy's file name as last written
};

// Reads a recovery copy's record ("<id>.info" in `folder`). False when it is missing or
// malformed: a copy named outside the folder, a bad number, a missing field.
bool readRecovery(const std::string& folder, const std::string& id, Recovery& out);

// The prefix of the preview blocks torva-edit creates: torva-edit-PID-STAMP.
constexpr const char* kBlockPrefix = "torva-edit-";

// The names of preview blocks in `shmFolder` (/dev/shm) that an editor which is gone left
// behind: our own name pattern, owned by this user, and a PID no process has. Each is unlinked
// through `unlinkBlock` (shm_unlink of "/" + name by default); the names removed are returned.
std::vector<std::string> removeStaleBlocks(const std::string& shmFolder = "/dev/shm",
                                           bool (*unlinkBlock)(const std::string& name) = nullptr);

}  // namespace torvaedit
