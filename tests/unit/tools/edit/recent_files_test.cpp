// torva-edit's recent-file list: any name survives the file, the older one-name-a-line form is
// still read, and the file is read bounded and only when it is a regular file (a pipe or a
// device there gives an empty list at once instead of blocking or filling memory).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recent_files.h"

namespace fs = std::filesystem;
using torvaedit::readRecentList;

namespace {

struct Folder {
  fs::path path;
  Folder() {
    char name[] = "/tmp/torva-recent-test.XXXXXX";
    path = ::mkdtemp(name);
  }
  ~Folder() { fs::remove_all(path); }
};

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(RecentFiles, EveryNameSurvivesTheFile) {
  Folder dir;
  const std::string file = (dir.path / "recent.txt").string();
  const std::vector<std::string> names = {
      "/home/ann/two\nlines.dat", "/home/ann/back\\slash\\n.toml", "C:\\levels\\map.dat",
      "/home/ann/cr\r.dat",       "/home/ann/Überlevel 100%.dat", "/trailing\\",
  };
  ASSERT_EQ(torvaedit::writeRecentList(file, names), "");
  EXPECT_EQ(readRecentList(file), names);
  // Only the first ten are kept.
  std::vector<std::string> many;
  for (int i = 0; i < 14; ++i) many.push_back("/l" + std::to_string(i) + ".dat");
  ASSERT_EQ(torvaedit::writeRecentList(file, many), "");
  EXPECT_EQ(readRecentList(file), std::vector<std::string>(many.begin(), many.begin() + 10));
}

TEST(RecentFiles, TheOlderFormAndDamagedLines) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"older form", "/a.dat\n\n/b\\n.dat\r\n/c.toml", {"/a.dat", "/b\\n.dat", "/c.toml"}},
      {"empty", "", {}},
      {"our form, a bad escape dropped", "torva-edit recent 1\n/a\\x.dat\n/b.dat\n/c\\", {"/b.dat"}},
      {"our form with CRLF", "torva-edit recent 1\r\n/a.dat\n", {"/a.dat"}},
      {"a NUL in a name", std::string("/a\0b.dat\n/c.dat\n", 16), {"/c.dat"}},
  };
  for (const auto& c : cases) EXPECT_EQ(torvaedit::decodeRecentList(c.text), c.names) << c.what;
}

// A pipe, a link to /dev/zero, a folder or a file over the bound: an empty list, at once (the
// alarm turns a wait on the pipe into a failure of this test).
TEST(RecentFiles, OnlyABoundedRegularFileIsRead) {
  Folder dir;
  ASSERT_EQ(::mkfifo((dir.path / "pipe.txt").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path / "zero.txt");
  fs::create_directory(dir.path / "folder.txt");
  writeText(dir.path / "big.txt", std::string(torvaedit::kMaxRecentFileBytes + 1, 'x'));
  writeText(dir.path / "fine.txt", "/fine.dat\n");
  ::alarm(10);
  for (const char* name : {"pipe.txt", "zero.txt", "folder.txt", "big.txt", "missing.txt"}) {
    EXPECT_TRUE(readRecentList((dir.path / name).string()).empty()) << name;
  }
  ::alarm(0);
  EXPECT_EQ(readRecentList((dir.path / "fine.txt").string()), std::vector<std::string>{"/fine.dat"});
  EXPECT_TRUE(readRecentList("").empty());
}

}  // namespace
