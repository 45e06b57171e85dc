// Recovery copies: files in the state folder written whole, read back with care, and those of
// editors that are gone found for the next start.
#include "recovery.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <system_error>

#include "files.h"
#include "level_files.h"

namespace fs = std::filesystem;

namespace torvaedit {

namespace {

constexpr size_t kMaxRecordBytes = 64 * 1024;  // a recovery record is a few lines

int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t nowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A whole decimal number, nothing else.
bool parseNumber(const std::string& s, int64_t& out) {
  if (s.empty() || s.size() > 18) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

}  // namespace

bool AutosaveTimer::due(uint32_t nowMs, uint64_t revision, bool changed) {
  if (!changed || revision == copiedRevision_) {
    pending_ = false;
    return false;
  }
  if (!pending_) {
    pending_ = true;
    sinceMs_ = nowMs;
  }
  return nowMs - sinceMs_ >= kAutosaveMs;
}

std::string stateFolder(const char* xdgStateHome, const char* home) {
  if (xdgStateHome != nullptr && xdgStateHome[0] == '/') return std::string(xdgStateHome) + "/torva-edit";
  if (home != nullptr && home[0] != 0) return std::string(home) + "/.local/state/torva-edit";
  return "";
}

RecoveryStore::RecoveryStore(std::string folder, int64_t pid)
    : folder_(std::move(folder)), pid_(pid),
      id_("edit-" + std::to_string(pid) + "-" + std::to_string(nowMicros() % 1000000000)) {}

bool RecoveryStore::write(const LevelData& level, const std::string& original, std::string& error) {
  if (folder_.empty()) {
    error = "no folder for recovery copies (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  std::error_code ec;
  fs::create_directories(torvaio::toPath(folder_), ec);
  if (!fs::is_directory(torvaio::toPath(folder_), ec)) {
    error = folder_ + ": cannot make the folder for recovery copies";
    return false;
  }
  // A copy keeps the original's format: a source keeps its comments and ids, a level file its bytes.
  const std::string copyName = id_ + (original.empty() || isLevelSource(original) ? ".toml" : ".dat");
  const std::string copyPath = torvaio::joinPath(folder_, copyName);
  if (!writeLevel(copyPath, level, error)) return false;
  // A name holding a line break cannot be kept in the record: the copy is then offered as a
  // new level, which loses nothing of the work.
  const bool plain = original.find_first_of("\r\n") == std::string::npos;
  std::string absolute = original;
  if (!original.empty()) absolute = torvaio::fromPath(fs::absolute(torvaio::toPath(original), ec));
  const std::string record = "original=" + (plain ? absolute : std::string()) + "\ncopy=" + copyName +
                             "\npid=" + std::to_string(pid_) + "\nsaved=" + std::to_string(nowSeconds()) + "\n";
  const std::string err = torvaio::writeFileAtomic(torvaio::joinPath(folder_, id_ + ".info"), record);
  if (!err.empty()) {
    error = err;
    return false;
  }
  // A save under another format leaves the old copy behind: it goes now.
  if (written_ && copyName_ != copyName) fs::remove(torvaio::toPath(torvaio::joinPath(folder_, copyName_)), ec);
  copyName_ = copyName;
  written_ = true;
  return true;
}

void RecoveryStore::discard() {
  if (!written_) return;
  std::error_code ec;
  fs::remove(torvaio::toPath(torvaio::joinPath(folder_, id_ + ".info")), ec);
  fs::remove(torvaio::toPath(torvaio::joinPath(folder_, copyName_)), ec);
  written_ = false;
}

bool readRecovery(const std::string& folder, const std::string& id, Recovery& out) {
  std::vector<uint8_t> bytes;
  if (torvaio::readFileBounded(torvaio::joinPath(folder, id + ".info"), kMaxRecordBytes, bytes) !=
      torvaio::ReadStatus::Ok) {
    return false;
  }
  const std::string text(bytes.begin(), bytes.end());
  Recovery r;
  r.id = id;
  bool haveCopy = false, havePid = false, haveSaved = false, haveOriginal = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "original") {
      r.original = value;
      haveOriginal = true;
    } else if (key == "copy") {
      // Only a file of this folder, named after the record: the record never points elsewhere.
      if (value != id + ".toml" && value != id + ".dat") return false;
      r.copy = torvaio::joinPath(folder, value);
      haveCopy = true;
    } else if (key == "pid") {
      havePid = parseNumber(value, r.pid);
    } else if (key == "saved") {
      haveSaved = parseNumber(value, r.savedAt);
    }
  }
  if (!haveCopy || !havePid || !haveSaved || !haveOriginal) return false;
  std::error_code ec;
  if (!fs::is_regular_file(torvaio::toPath(r.copy), ec)) return false;
  out = std::move(r);
  return true;
}

std::vector<Recovery> RecoveryStore::orphans() const {
  std::vector<Recovery> out;
  if (folder_.empty()) return out;
  static const std::regex name("^edit-[0-9]+-[0-9]+\\.info$");
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(torvaio::toPath(folder_), ec)) {
    const std::string file = torvaio::fromPath(entry.path().filename());
    if (!std::regex_match(file, name)) continue;
    const std::string id = file.substr(0, file.size() - 5);
    if (id == id_) continue;
    Recovery r;
    if (!readRecovery(folder_, id, r)) continue;
    // A copy of another editor that still runs is its own; a copy with our PID but not our id
    // was left by an earlier editor that had the same PID.
    if (r.pid != pid_ && processAlive(r.pid)) continue;
    out.push_back(std::move(r));
  }
  std::sort(out.begin(), out.end(), [](const Recovery& a, const Recovery& b) {
    return a.savedAt != b.savedAt ? a.savedAt > b.savedAt : a.id < b.id;
  });
  return out;
}

void RecoveryStore::remove(const Recovery& r) {
  std::error_code ec;
  if (r.copy.empty()) return;
  const fs::path copy = torvaio::toPath(r.copy);
  fs::remove(copy, ec);
  fs::remove(copy.parent_path() / torvaio::toPath(r.id + ".info"), ec);
}

}  // namespace torvaedit
