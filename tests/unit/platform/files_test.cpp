// The platform file service the loader reads through: relative paths, '\' separators, names
// matched without regard to case, exact reads and sizes, writing and replacing, and only
// regular files opened for reading.
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "render/render.h"
#include "world/world_support.h"

using namespace worldtest;

namespace {

using FileService = WorldTest;

std::vector<uint8_t> sample(size_t n) {
  std::vector<uint8_t> data(n);
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  return data;
}

TEST_F(FileService, OpensRelativePathsInAnyCaseWithEitherSeparator) {
  const std::vector<uint8_t> data = sample(1000);
  writeFile(scratch_ / "Data" / "Sub Dir" / "File.BIN", data);
  for (const char* path : {"Data/Sub Dir/File.BIN", "Data\\Sub Dir\\File.BIN",
                           "data\\sub dir\\file.bin", "DATA/SUB DIR/file.Bin",
                           "assets\\..\\data\\Sub Dir\\FILE.bin"}) {
    const PlatformFile f = platformOpenRead(path);
    ASSERT_NE(f, kInvalidFile) << path;
    EXPECT_EQ(platformFileSize(f), 1000u) << path;
    std::vector<uint8_t> got(1000);
    uint32_t done = 0;
    EXPECT_TRUE(platformRead(f, got.data(), 1000, &done)) << path;
    EXPECT_EQ(done, 1000u);
    EXPECT_EQ(got, data);
    platformClose(f);
  }
}

#ifndef _WIN32
TEST_F(FileService, OfTwoNamesDifferingInCaseTheFirstInByteOrderIsTaken) {
  writeFile(scratch_ / "Two.dat", sample(5));
  writeFile(scratch_ / "TWO.DAT", sample(7));
  writeFile(scratch_ / "two.DAT", sample(9));
  const PlatformFile f = platformOpenRead("two.dat");
  ASSERT_NE(f, kInvalidFile);
  EXPECT_EQ(platformFileSize(f), 7u);
  platformClose(f);
}
#endif

TEST_F(FileService, ReadsDeliverExactCounts) {
  writeFile(scratch_ / "f.bin", sample(100));
  const PlatformFile f = platformOpenRead("f.bin");
  ASSERT_NE(f, kInvalidFile);
  uint8_t buffer[200] = {};
  uint32_t done = 99;
  EXPECT_TRUE(platformRead(f, buffer, 0, &done));   // a read of 0 bytes succeeds
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(platformRead(f, buffer, 38, &done));
  EXPECT_EQ(done, 38u);
  EXPECT_EQ(buffer[37], sample(100)[37]);
  EXPECT_TRUE(platformRead(f, buffer, 200, &done));  // the end of the file: fewer bytes
  EXPECT_EQ(done, 62u);
  EXPECT_EQ(buffer[0], sample(100)[38]);
  EXPECT_TRUE(platformRead(f, buffer, 10, &done));
  EXPECT_EQ(done, 0u);
  platformClose(f);
}

TEST_F(FileService, MissingFoldersAndEmptyNamesDoNotOpen) {
  std::filesystem::create_directories(scratch_ / "folder");
  writeFile(scratch_ / "folder" / "x.dat", sample(4));
  EXPECT_EQ(platformOpenRead("nothing.dat"), kInvalidFile);
  EXPECT_EQ(platformOpenRead("folder"), kInvalidFile);
  EXPECT_EQ(platformOpenRead("folder\\nothing\\x.dat"), kInvalidFile);
  EXPECT_EQ(platformOpenRead("x.dat\\folder"), kInvalidFile);
  EXPECT_EQ(platformOpenRead(""), kInvalidFile);
#ifndef _WIN32
  EXPECT_EQ(platformOpenRead(nullptr), kInvalidFile);
#endif
}

TEST_F(FileService, WritesAndReplaces) {
  std::filesystem::create_directories(scratch_ / "Out");
  char name[64];
  const PlatformFile w = platformCreateTemporary("out\\new.tmp", name, sizeof name);
  ASSERT_NE(w, kInvalidFile);
  const std::vector<uint8_t> data = sample(5000);
  uint32_t done = 0;
  EXPECT_TRUE(platformWrite(w, data.data(), 5000, &done));
  EXPECT_EQ(done, 5000u);
  writeFile(scratch_ / "Out" / "final.bin", sample(3));
  EXPECT_TRUE(platformPublishTemporary(w, name, "out\\final.bin", true));
  const PlatformFile r = platformOpenRead("Out/final.bin");
  ASSERT_NE(r, kInvalidFile);
  EXPECT_EQ(platformFileSize(r), 5000u);
  platformClose(r);
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "Out" / "new.tmp"));
  platformDeleteFile("OUT\\FINAL.BIN");
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "Out" / "final.bin"));
}

// A temporary file is published only when it is complete and still the entry at its name: an
// incomplete one is removed, and a file someone else put at the name is neither moved nor deleted.
TEST_F(FileService, PublishingMovesOnlyACompleteFileOfOurOwn) {
  std::filesystem::create_directories(scratch_ / "out");
  writeFile(scratch_ / "out" / "final.bin", sample(3));
  char name[64];
  PlatformFile w = platformCreateTemporary("out/a.tmp", name, sizeof name);
  ASSERT_NE(w, kInvalidFile);
  EXPECT_FALSE(platformPublishTemporary(w, name, "out/final.bin", false));
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "out" / "a.tmp"));
  EXPECT_EQ(std::filesystem::file_size(scratch_ / "out" / "final.bin"), 3u);
#ifndef _WIN32
  w = platformCreateTemporary("out/a.tmp", name, sizeof name);
  ASSERT_NE(w, kInvalidFile);
  std::filesystem::rename(scratch_ / "out" / "a.tmp", scratch_ / "out" / "moved.tmp");
  writeFile(scratch_ / "out" / "a.tmp", sample(9));
  EXPECT_FALSE(platformPublishTemporary(w, name, "out/final.bin", true));
  EXPECT_EQ(std::filesystem::file_size(scratch_ / "out" / "a.tmp"), 9u);
  EXPECT_EQ(std::filesystem::file_size(scratch_ / "out" / "final.bin"), 3u);
#endif
}

// A tool's redirect: the game's "assets\..." names open in another folder (in any case, with
// either separator) and the texture pack from another file; nothing else moves, and an empty
// folder ends the redirect.
TEST_F(FileService, RedirectedAssetsOpenElsewhereWithoutCopying) {
  namespace fs = std::filesystem;
  writeFile(scratch_ / "assets" / "here.dat", sample(1));
  writeFile(scratch_ / "elsewhere" / "Sub" / "Far.dat", sample(2));
  writeFile(scratch_ / "elsewhere" / "here.dat", sample(3));
  writeFile(scratch_ / "elsewhere" / "textures" / "texturepack.bin", sample(4));
  writeFile(scratch_ / "my.pack", sample(5));
  writeFile(scratch_ / "assetsx" / "here.dat", sample(6));
  const auto sizeOf = [](const char* path) {
    const PlatformFile f = platformOpenRead(path);
    if (f == kInvalidFile) return 0u;
    const uint32_t size = platformFileSize(f);
    platformClose(f);
    return size;
  };
  const std::string elsewhere = (scratch_ / "elsewhere").string();
  const std::string pack = (scratch_ / "my.pack").string();
  platformRedirectAssets(elsewhere.c_str(), pack.c_str());
  const struct {
    const char* path;
    uint32_t size;   // 0: does not open
  } cases[] = {
      {"assets\\here.dat", 3},
      {"ASSETS/sub\\far.DAT", 2},
      {"assets\\textures\\texturepack.bin", 5},
      {"Assets/Textures/TexturePack.BIN", 5},
      {"assetsx\\here.dat", 6},
      {"assets", 0},
      {"my.pack", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(sizeOf(c.path), c.size) << c.path;
  platformRedirectAssets(elsewhere.c_str(), "");
  EXPECT_EQ(sizeOf("assets\\textures\\texturepack.bin"), 4u);
  platformRedirectAssets("", "");
  EXPECT_EQ(sizeOf("assets\\here.dat"), 1u);
  EXPECT_EQ(sizeOf("assets\\textures\\texturepack.bin"), 0u);
}

#ifndef _WIN32
// A pipe or a device where a level or the texture pack should be: opening it for reading used to
// wait for a writer for good. Each fails as a missing file does, at once; the alarm turns a hang
// into a failure of this test instead of a stuck suite.
TEST_F(FileService, PipesAndDevicesFailAsMissingFilesWithoutWaiting) {
  namespace fs = std::filesystem;
  fs::create_directories(scratch_ / "assets" / "textures");
  ASSERT_EQ(::mkfifo("assets/pipe1.dat", 0600), 0);
  ASSERT_EQ(::mkfifo("assets/textures/texturepack.bin", 0600), 0);
  fs::create_symlink("/dev/zero", scratch_ / "assets" / "zero.dat");
  ::alarm(10);
  for (const char* path : {"assets\\pipe1.dat", "ASSETS/PIPE1.DAT", "assets\\zero.dat", "/dev/null"}) {
    EXPECT_EQ(platformOpenRead(path), kInvalidFile) << path;
  }
  buildBuiltinLevel();
  const LiveSnapshot before = LiveSnapshot::take();
  EXPECT_FALSE(loadLevel("pipe1.dat", -1, -1, 0));
  EXPECT_FALSE(loadLevel("zero.dat", -1, -1, 0));
  EXPECT_EQ(LiveSnapshot::take().firstDifference(before), "");
  EXPECT_FALSE(loadTexturePack());
  ::alarm(0);
}

// A link inside the game folder is followed for reading, wherever it leads.
TEST_F(FileService, ALinkIsFollowedForReading) {
  const auto outside = scratch_.parent_path() / (scratch_.filename().string() + "-outside.dat");
  writeFile(outside, sample(12));
  std::filesystem::create_symlink(outside, scratch_ / "assets" / "far.dat");
  const PlatformFile f = platformOpenRead("assets\\FAR.dat");
  EXPECT_NE(f, kInvalidFile);
  if (f != kInvalidFile) {
    EXPECT_EQ(platformFileSize(f), 12u);
    platformClose(f);
  }
  std::filesystem::remove(outside);
}
#endif

}  // namespace
