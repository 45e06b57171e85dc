// torva-edit's saves: the level is written whole through a locked temporary file of the editor's
// own; what an editor killed mid-save left is removed by the next save, while a save in progress
// and every other entry beside the level stay.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "save_file.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
  fs::path path;
  Folder() {
    char name[] = "/tmp/torva-save-test.XXXXXX";
    path = ::mkdtemp(name);
  }
  ~Folder() { fs::remove_all(path); }
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A child that begins a save of `level`, writes part of it and then waits to be killed, as an
// editor killed in the middle of a save. Returns its pid once the temporary file exists.
pid_t startSaveAndHang(const std::string& level) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    torvaedit::SaveTemp temp;
    if (!torvaedit::beginSave(level, temp).empty()) ::_exit(10);
    if (::write(temp.fd, "half a le", 9) != 9) ::_exit(11);
    if (::write(ready[1], "x", 1) != 1) ::_exit(12);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char c;
  const bool started = ::read(ready[0], &c, 1) == 1;
  ::close(ready[0]);
  return started ? pid : -1;
}

TEST(EditorSave, WritesTheWholeFileAndNothingBeside) {
  Folder dir;
  const std::string level = (dir.path / "map.dat").string();
  writeText(level, "old");
  ASSERT_EQ(torvaedit::saveFileAtomic(level, "new level", 9), "");
  EXPECT_EQ(readText(level), "new level");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"map.dat"});
  EXPECT_EQ((fs::status(level).permissions() & fs::perms::others_read), fs::perms::others_read);
  fs::create_directory(dir.path / "folder.dat");
  EXPECT_NE(torvaedit::saveFileAtomic((dir.path / "folder.dat").string(), "x", 1), "");
  EXPECT_TRUE(fs::is_directory(dir.path / "folder.dat"));
}

// Killed mid-save: the old level stays whole; while the killed editor lived its temporary file
// was left alone, and once it is gone the next save removes it. Only our own leftovers go: a
// link, a folder, another level's, another tool's name, a save still in progress stay.
TEST(EditorSave, AKilledSavesLeftoverGoesAndNothingElse) {
  Folder dir;
  const std::string level = (dir.path / "map.dat").string();
  writeText(level, "old");
  const pid_t killed = startSaveAndHang(level);
  ASSERT_GT(killed, 0);
  std::vector<std::string> before = dir.entries();
  ASSERT_EQ(before.size(), 2u);
  const std::string leftover = before[0] == "map.dat" ? before[1] : before[0];
  EXPECT_EQ(leftover.rfind(".map.dat.torva-edit-", 0), 0u) << leftover;

  EXPECT_EQ(torvaedit::removeSaveLeftovers(level), 0) << "a save in progress is not a leftover";
  EXPECT_TRUE(fs::exists(dir.path / leftover));
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);
  EXPECT_EQ(readText(level), "old");

  // What else stands beside the level, each kept.
  const std::string outside = (dir.path.string() + "-outside");
  writeText(outside, "not ours");
  fs::create_symlink(outside, dir.path / ".map.dat.torva-edit-Link01");
  fs::create_directory(dir.path / ".map.dat.torva-edit-Fold01");
  writeText(dir.path / ".map.dat.torva-edit-short", "x");
  writeText(dir.path / ".map.dat.torva-edit-Long012", "x");
  writeText(dir.path / ".other.dat.torva-edit-Abc123", "x");
  writeText(dir.path / ".map.dat.Abc123", "x");   // the other tools' temporary name
  const pid_t live = startSaveAndHang(level);
  ASSERT_GT(live, 0);
  std::vector<std::string> kept = dir.entries();
  kept.erase(std::remove(kept.begin(), kept.end(), leftover), kept.end());

  ASSERT_EQ(torvaedit::saveFileAtomic(level, "saved", 5), "");
  EXPECT_EQ(readText(level), "saved");
  EXPECT_EQ(dir.entries(), kept);
  EXPECT_EQ(readText(outside), "not ours");
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  fs::remove(outside);
}

}  // namespace
