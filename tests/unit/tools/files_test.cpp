// The tools' file helpers: reading stops at the bound and refuses what is not a regular file
// (without waiting on a FIFO); writing replaces a file whole or leaves everything as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "files.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

class ToolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("torva-tool-files-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string put(const std::string& name, size_t size) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << std::string(size, 'x');
    return p.string();
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_;
};

TEST_F(ToolFiles, ReadingKeepsToTheBoundAndToRegularFiles) {
  struct Case {
    std::string path;
    size_t bound;
    torvaio::ReadStatus want;
    size_t bytes;
  };
  const std::vector<Case> cases = {
      {put("empty", 0), 16, torvaio::ReadStatus::Ok, 0},
      {put("at-bound", 100000), 100000, torvaio::ReadStatus::Ok, 100000},   // more than one read
      {put("over-bound", 100001), 100000, torvaio::ReadStatus::TooLarge, 0},
      {(dir_ / "missing").string(), 16, torvaio::ReadStatus::CannotRead, 0},
      {dir_.string(), 16, torvaio::ReadStatus::CannotRead, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(3, 7);
    EXPECT_EQ(torvaio::readFileBounded(c.path, c.bound, out), c.want) << c.path;
    EXPECT_EQ(out.size(), c.bytes) << c.path;
  }
}

// A message says which of the reasons a file cannot be read holds.
TEST_F(ToolFiles, AnUnreadableFileIsNamedWithItsReason) {
  struct Case {
    std::string path;
    size_t bound;
    std::string want;  // "" = it reads
  };
  std::vector<Case> cases = {
      {put("fine.dat", 10), 16, ""},
      {put("big.dat", 17), 16, "is larger than the limit of 16 bytes (17 bytes)"},
      {(dir_ / "missing.dat").string(), 16, "does not exist"},
      {(dir_ / "no" / "such" / "folder.dat").string(), 16, "does not exist"},
      {dir_.string(), 16, "is a folder"},
  };
#ifndef _WIN32
  const std::string fifo = (dir_ / "fifo.dat").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({fifo, 16, "is a pipe or device"});
  cases.push_back({"/dev/null", 16, "is a pipe or device"});
#endif
  for (const Case& c : cases) {
    EXPECT_EQ(torvaio::fileProblem(c.path, c.bound), c.want) << c.path;
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_EQ(torvaio::readFileExplained(c.path, out, error, c.bound), c.want.empty()) << c.path;
    EXPECT_EQ(error, c.want.empty() ? "" : c.path + ": " + c.want);
  }
}

#ifndef _WIN32
TEST_F(ToolFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
  const std::string fifo = (dir_ / "pipe.dat").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> out;
  EXPECT_EQ(torvaio::readFileBounded(fifo, 16, out), torvaio::ReadStatus::CannotRead);
}

// An output named where a pipe, a folder or a link to a device stands is refused: the rename
// would have put a file in its place (run as root, `-o /dev/null` replaced the device).
TEST_F(ToolFiles, AnOutputNeverReplacesWhatIsNotAFile) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe.dat").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder.dat");
  fs::create_symlink("/dev/null", dir_ / "null.dat");
  for (const char* name : {"pipe.dat", "folder.dat", "null.dat"}) {
    const std::string path = (dir_ / name).string();
    EXPECT_NE(torvaio::writeFileAtomic(path, std::string("x")).find("exists and is not a file"), std::string::npos) << name;
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.dat"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.dat"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "null.dat"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"folder.dat", "null.dat", "pipe.dat"}));   // no temporary file left
}
#endif

TEST_F(ToolFiles, WritingReplacesWholeOrLeavesTheFolderAsItWas) {
  const std::string path = put("level.dat", 5);
  EXPECT_EQ(torvaio::writeFileAtomic(path, std::string("new bytes")), "");
  EXPECT_EQ(torvaio::readFile(path), std::vector<uint8_t>({'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'}));
  EXPECT_EQ(entries(), std::vector<std::string>{"level.dat"});   // no temporary file left

  const std::string nowhere = (dir_ / "no" / "such" / "x.dat").string();
  EXPECT_NE(torvaio::writeFileAtomic(nowhere, std::string("x")).find(nowhere), std::string::npos);

  // All or none: a folder where the second file should go stops the first as well.
  fs::create_directories(dir_ / "taken");
  const std::string err = torvaio::writeFilesAtomic({{(dir_ / "a.png").string(), {1}}, {(dir_ / "taken").string(), {2}}});
  EXPECT_NE(err.find("exists and is not a file"), std::string::npos) << err;
  EXPECT_EQ(entries(), (std::vector<std::string>{"level.dat", "taken"}));
}

// A write that cannot be made says why: the folder is missing, or is a file.
TEST_F(ToolFiles, AWriteThatCannotBeMadeSaysWhy) {
  const std::string missing = torvaio::joinPath(torvaio::fromPath(dir_), "no");
  EXPECT_EQ(torvaio::folderWriteProblem(torvaio::fromPath(dir_)), "");
  EXPECT_EQ(entries(), std::vector<std::string>{});   // the check leaves nothing behind
  EXPECT_EQ(torvaio::folderWriteProblem(missing), "the folder " + missing + " does not exist");
  const std::string err = torvaio::writeFileAtomic(torvaio::joinPath(missing, "x.dat"), std::string("x"));
  EXPECT_NE(err.find(": cannot create a file in " + missing + ": the folder " + missing + " does not exist"),
            std::string::npos) << err;
  const std::string file = put("level.dat", 1);
  EXPECT_EQ(torvaio::folderWriteProblem(file), file + " is not a folder");
}

// Names with a space, a Latin letter outside ASCII and Cyrillic ones (which no ANSI code page
// of a German Windows can spell): every helper takes them as UTF-8 text, and the files land under
// exactly those names, as the system lists them.
TEST_F(ToolFiles, NonAsciiNamesAreWrittenReadAndListedAsGiven) {
  const std::string folder = torvaio::joinPath(torvaio::fromPath(dir_), "Spiel Ordner \xc3\xb6");
  const std::string level = torvaio::joinPath(folder, "\xd0\xbd\xd0\xbe\xd0\xb2\xd1\x8b\xd0\xb9.toml");
  EXPECT_EQ(torvaio::fromPath(torvaio::toPath(level)), level);
  ASSERT_TRUE(fs::create_directory(torvaio::toPath(folder)));
  ASSERT_EQ(torvaio::writeFileAtomic(level, std::string("title = 1")), "");
  EXPECT_EQ(torvaio::readFile(level), std::vector<uint8_t>({'t', 'i', 't', 'l', 'e', ' ', '=', ' ', '1'}));
  std::vector<std::string> listed;
  for (const auto& e : fs::directory_iterator(torvaio::toPath(folder))) listed.push_back(torvaio::fromPath(e.path().filename()));
  EXPECT_EQ(listed, std::vector<std::string>{"\xd0\xbd\xd0\xbe\xd0\xb2\xd1\x8b\xd0\xb9.toml"});

  const std::string png = torvaio::joinPath(folder, "\xc3\x9c" "bung.png");
  ASSERT_EQ(torvaio::writeFilesAtomic({{png, {1, 2, 3}}}), "");
  std::FILE* f = torvaio::openStdio(png, "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 1);
  std::fclose(f);

  // The engine's file service of the tools' build opens the same names.
  const PlatformFile file = platformOpenRead(level.c_str());
  ASSERT_NE(file, kInvalidFile);
  EXPECT_EQ(platformFileSize(file), 9u);
  platformClose(file);
}

}  // namespace
