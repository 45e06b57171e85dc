// torva-edit's folders on Windows: its settings in %APPDATA%\torva-edit, recovery copies in
// %LOCALAPPDATA%\torva-edit, scratch folders in the user's temporary folder, and the user's
// files placed there as hard links (a copy across drives), since symbolic links need a privilege
// most users do not have.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files.h"
#include "platform.h"

namespace fs = std::filesystem;

namespace torvaedit {

namespace {

// An environment variable as UTF-8 text ("" when unset).
std::string environment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value == nullptr || value[0] == 0 ? "" : torvaio::fromPath(fs::path(value));
}

constexpr int kMaxPlaceDepth = 16;  // folders inside folders placed for Play, at most

bool placeTree(const fs::path& from, const fs::path& to, int depth) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(from, ec);
  if (ec || fs::exists(fs::symlink_status(to, ec))) return false;  // an entry at `to` is kept
  if (fs::is_directory(st)) {
    // A folder is made anew and its entries placed one by one: a junction would let removing the
    // scratch folder reach into the user's own.
    if (depth >= kMaxPlaceDepth || !fs::create_directory(to, ec)) return false;
    for (const auto& entry : fs::directory_iterator(from, ec)) placeTree(entry.path(), to / entry.path().filename(), depth + 1);
    return true;
  }
  if (!fs::is_regular_file(st)) return false;
  if (CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) return true;
  return CopyFileW(from.c_str(), to.c_str(), TRUE) != 0;
}

// A window program has no console: what the editor writes (its --help, a missing --engine) goes
// to the console of the command prompt that started it, if there is one and the output is not
// already redirected (to a file, a pipe, or wine's terminal). Done before main runs.
struct ParentConsole {
  ParentConsole() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out != nullptr && out != INVALID_HANDLE_VALUE) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (std::freopen("CONOUT$", "w", stdout) == nullptr) return;
    std::freopen("CONOUT$", "w", stderr);
  }
};
const ParentConsole parentConsole;

}  // namespace

std::string configFolder() {
  const std::string appData = environment(L"APPDATA");
  return appData.empty() ? "" : torvaio::joinPath(appData, "torva-edit");
}

// Recovery copies are this machine's state, not settings to roam with the user: the local
// application data folder, as Linux keeps them in $XDG_STATE_HOME.
std::string recoveryFolder() {
  const std::string local = environment(L"LOCALAPPDATA");
  return local.empty() ? "" : torvaio::joinPath(local, "torva-edit");
}

std::string makeScratchFolder(std::string& error) {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) {
    error = "cannot find the temporary folder";
    return "";
  }
  const fs::path base(std::wstring(temp, n));
  // A name no other run holds: the process id and a counter, tried until one is free.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::wstring name = L"torva-edit-play." + std::to_wstring(GetCurrentProcessId()) + L"." +
                              std::to_wstring(GetTickCount() % 100000) + L"." + std::to_wstring(counter++);
    const fs::path folder = base / name;
    if (CreateDirectoryW(folder.c_str(), nullptr)) return torvaio::fromPath(folder);
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error = "cannot make a scratch folder in " + torvaio::fromPath(base);
  return "";
}

bool placeEntry(const std::string& from, const std::string& to) {
  return placeTree(torvaio::toPath(from), torvaio::toPath(to), 0);
}

}  // namespace torvaedit
