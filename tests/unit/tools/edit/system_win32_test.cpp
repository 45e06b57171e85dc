// The editor's folders on Windows: Play's scratch folders, the user's files placed there (hard
// links or copies, never a link that removing the scratch folder could follow back), and the
// settings folder under %APPDATA%, all with names beyond ASCII.
#include <stdlib.h>  // _wgetenv, _wputenv_s

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "files.h"
#include "platform.h"

namespace fs = std::filesystem;
using torvaedit::configFolder;
using torvaedit::makeScratchFolder;
using torvaedit::placeEntry;
using torvaio::fromPath;
using torvaio::toPath;

namespace {

// The fixtures' files through the standard library's wide-path streams.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return "<unreadable>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spill(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << fromPath(p);
}

// A user's folder with a file and a sub-folder, named as a Windows user names them.
struct UserFolder {
  fs::path root;
  UserFolder() {
    std::string error;
    root = toPath(makeScratchFolder(error)) / toPath("Spiele Übungen");
    fs::create_directories(root / toPath("Звуки"));
    spill(root / toPath("новый.dat"), "level bytes");
    spill(root / toPath("Звуки") / "door.wav", "wave bytes");
  }
  ~UserFolder() {
    std::error_code ec;
    fs::remove_all(root.parent_path(), ec);
  }
};

}  // namespace

TEST(EditorSystemWin32, ScratchFoldersAreNewEmptyAndDistinct) {
  std::string error;
  const std::string a = makeScratchFolder(error), b = makeScratchFolder(error);
  ASSERT_FALSE(a.empty()) << error;
  ASSERT_FALSE(b.empty()) << error;
  EXPECT_NE(a, b);
  for (const std::string& f : {a, b}) {
    EXPECT_TRUE(fs::is_directory(toPath(f)));
    EXPECT_TRUE(fs::is_empty(toPath(f)));
    EXPECT_NE(toPath(f).filename().string().find("torva-edit-play."), std::string::npos);
    fs::remove_all(toPath(f));
  }
}

TEST(EditorSystemWin32, PlacedEntriesReadAsTheUsersAndRemovingThemLeavesTheUsers) {
  UserFolder user;
  std::string error;
  const fs::path scratch = toPath(makeScratchFolder(error));
  ASSERT_FALSE(scratch.empty()) << error;

  ASSERT_TRUE(placeEntry(fromPath(user.root / toPath("новый.dat")), fromPath(scratch / toPath("новый.dat"))));
  ASSERT_TRUE(placeEntry(fromPath(user.root / toPath("Звуки")), fromPath(scratch / toPath("Звуки"))));
  EXPECT_EQ(slurp(scratch / toPath("новый.dat")), "level bytes");
  EXPECT_EQ(slurp(scratch / toPath("Звуки") / "door.wav"), "wave bytes");
  // A folder is a folder of the scratch folder's own, not a junction into the user's.
  EXPECT_FALSE(fs::is_symlink(scratch / toPath("Звуки")));

  // An entry already in place is kept: nothing is replaced.
  spill(scratch / "kept.dat", "mine");
  EXPECT_FALSE(placeEntry(fromPath(user.root / toPath("новый.dat")), fromPath(scratch / "kept.dat")));
  EXPECT_EQ(slurp(scratch / "kept.dat"), "mine");
  // What does not exist places nothing.
  EXPECT_FALSE(placeEntry(fromPath(user.root / "nothing.dat"), fromPath(scratch / "nothing.dat")));
  EXPECT_FALSE(fs::exists(scratch / "nothing.dat"));

  // Removing the scratch folder, as the editor does when it ends, leaves the user's files.
  fs::remove_all(scratch);
  EXPECT_EQ(slurp(user.root / toPath("новый.dat")), "level bytes");
  EXPECT_EQ(slurp(user.root / toPath("Звуки") / "door.wav"), "wave bytes");
}

TEST(EditorSystemWin32, SettingsLiveInAppDataUnderAnyName) {
  const wchar_t* old = _wgetenv(L"APPDATA");
  const std::wstring saved = old != nullptr ? old : L"";
  const std::wstring appData = L"C:\\Users\\J\u00fcrgen \u041f\u0435\u0442\u0440\u043e\u0432\\AppData\\Roaming";
  _wputenv_s(L"APPDATA", appData.c_str());
  EXPECT_EQ(configFolder(), fromPath(fs::path(appData) / "torva-edit"));
  _wputenv_s(L"APPDATA", L"");
  EXPECT_EQ(configFolder(), "");  // none known: the recent files are not kept
  _wputenv_s(L"APPDATA", saved.c_str());
}
