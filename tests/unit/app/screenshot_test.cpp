// The screenshot: the header fields, the file written byte for byte from the frame, and every
// failure leaving the previous screenshot as it was.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/app.h"
#include "platform/platform.h"
#include "game/game.h"
#include "render/render.h"
#include "test_support.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ScreenshotHeader, Fields) {
  const uint8_t* h = screenshotHeader;
  EXPECT_EQ(h[0], 'B');
  EXPECT_EQ(h[1], 'M');
  EXPECT_EQ(le32(h + 2), 307254u);
  EXPECT_EQ(le32(h + 6), 0u);
  EXPECT_EQ(le32(h + 10), 54u);
  EXPECT_EQ(le32(h + 14), 40u);
  EXPECT_EQ(le32(h + 18), 320u);
  EXPECT_EQ(static_cast<int32_t>(le32(h + 22)), -240);
  EXPECT_EQ(le16(h + 26), 1u);
  EXPECT_EQ(le16(h + 28), 32u);
  EXPECT_EQ(le32(h + 30), 0u);
  EXPECT_EQ(le32(h + 34), 307200u);
  for (int offset = 38; offset < 54; offset += 4) EXPECT_EQ(le32(h + offset), 0u) << offset;
}

// Each test runs in a scratch folder of its own as the current directory.
class ScreenshotTest : public EngineTest {
 protected:
  fs::path previous, dir;
  void SetUp() override {
    EngineTest::SetUp();
    previous = fs::current_path();
    dir = fs::temp_directory_path() /
          ("torva-shot-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
           "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(previous);
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  static void paint(uint32_t seed) {
    for (int i = 0; i < kFramePixels; ++i) framebuffer[i] = (uint32_t(i) * 2654435761u) ^ seed;
  }
  static std::vector<uint8_t> expectedFile() {
    std::vector<uint8_t> out(screenshotHeader, screenshotHeader + 54);
    for (int i = 0; i < kFramePixels; ++i) {
      const uint32_t c = framebuffer[i];   // blue, green, red, then the top byte unchanged
      out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
    }
    return out;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// F12 in the middle of a portal fade: the file holds the view and the HUD, the window the same
// frame darkened by the transition, which comes after the screenshot in the frame.
TEST_F(ScreenshotTest, TakenInTheFrameBeforeTheTransitionDarkens) {
  buildTextures();
  buildBuiltinLevel();
  startTransition("nowhere.dat", 2, 2, 0, 1);
  headlessState.windowHandle = 0x1234;
  shell.windowHandle = headlessState.windowHandle;
  for (int frame = 0; frame < 4; ++frame) frameTick();
  ASSERT_GT(fadeStep, 0);
  ASSERT_LT(fadeStep, 16);
  headlessState.keyDown[kVkF12] = true;
  frameTick();
  const std::vector<uint8_t> file = readFile("screenshot.bmp");
  ASSERT_EQ(file.size(), 307254u);
  const int32_t k = 16 - fadeStep;
  bool titleInFile = false;
  for (int i = 0; i < kFramePixels; ++i) {
    const uint32_t c = le32(file.data() + 54 + 4 * i);
    const uint32_t dark = (((c >> 16 & 0xFF) * k >> 4) << 16) | (((c >> 8 & 0xFF) * k >> 4) << 8) |
                          ((c & 0xFF) * k >> 4);
    if (headlessState.lastFrame[i] != dark) {
      ADD_FAILURE() << "pixel " << i << ": shown " << headlessState.lastFrame[i] << ", file " << c;
      break;
    }
    if (i / kFrameWidth >= 10 && i / kFrameWidth < 18 && c == 0xFFFF00) titleInFile = true;
  }
  EXPECT_TRUE(titleInFile) << "the HUD title is in the file";
}

TEST_F(ScreenshotTest, WritesTheFrameAndReplacesThePreviousOne) {
  paint(0xA5000000u);   // top bytes set: they are stored unchanged
  saveScreenshot();
  std::vector<uint8_t> first = expectedFile();
  ASSERT_EQ(first.size(), 307254u);
  EXPECT_EQ(readFile("screenshot.bmp"), first);
  EXPECT_EQ(entries(), std::vector<std::string>{"screenshot.bmp"});

  paint(0x00FF00FFu);
  saveScreenshot();
  EXPECT_EQ(readFile("screenshot.bmp"), expectedFile());
  EXPECT_NE(readFile("screenshot.bmp"), first);
  EXPECT_EQ(entries(), std::vector<std::string>{"screenshot.bmp"});
}

// Another game in the same folder is half-way through its own F12 when ours comes: its
// temporary file is neither removed nor published by ours, and the screenshot is at every moment
// a whole frame (ours, where the system lets two writers work at once, else the old one).
TEST_F(ScreenshotTest, AnotherWritersFileIsNeverTakenOrPublished) {
  writeFile("screenshot.bmp", "old");
  char otherName[64];
  const PlatformFile other = platformCreateTemporary("screenshot.bmp.tmp", otherName, sizeof otherName);
  ASSERT_NE(other, kInvalidFile);
  paint(0x00112233u);
  const std::vector<uint8_t> otherFile = expectedFile();
  uint32_t done = 0;
  ASSERT_TRUE(platformWrite(other, otherFile.data(), 1000, &done));
  paint(0x00445566u);
  saveScreenshot();
  const std::vector<uint8_t> shot = readFile("screenshot.bmp");
#ifdef _WIN32
  EXPECT_EQ(shot, std::vector<uint8_t>({'o', 'l', 'd'}));   // its open without sharing keeps ours out
#else
  EXPECT_EQ(shot, expectedFile());
#endif
  EXPECT_EQ(fs::file_size("screenshot.bmp.tmp"), 1000u) << "the other writer's file stays as it is";
  ASSERT_TRUE(platformWrite(other, otherFile.data() + 1000, static_cast<uint32_t>(otherFile.size() - 1000), &done));
  EXPECT_TRUE(platformPublishTemporary(other, otherName, "screenshot.bmp", true));
  EXPECT_EQ(readFile("screenshot.bmp"), otherFile);
  EXPECT_EQ(entries(), std::vector<std::string>{"screenshot.bmp"});
}

TEST_F(ScreenshotTest, ADirectoryOfThatNameStays) {
  fs::create_directory("screenshot.bmp");
  writeFile("screenshot.bmp/inside", "x");
  paint(1);
  saveScreenshot();
  EXPECT_TRUE(fs::is_directory("screenshot.bmp"));
  EXPECT_EQ(readFile("screenshot.bmp/inside"), std::vector<uint8_t>{'x'});
  EXPECT_EQ(entries(), std::vector<std::string>{"screenshot.bmp"});
}

TEST_F(ScreenshotTest, AReadOnlyScreenshotIsKept) {
  writeFile("screenshot.bmp", "old picture");
  fs::permissions("screenshot.bmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  paint(2);
  saveScreenshot();
  EXPECT_EQ(readFile("screenshot.bmp"), std::vector<uint8_t>({'o', 'l', 'd', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}));
  EXPECT_EQ(entries(), std::vector<std::string>{"screenshot.bmp"});
  // Once writable again the next F12 works.
  fs::permissions("screenshot.bmp", fs::perms::owner_write, fs::perm_options::add);
  saveScreenshot();
  EXPECT_EQ(readFile("screenshot.bmp"), expectedFile());
}

#ifdef _WIN32
// The temporary name taken by a directory: the file cannot be made, the old one stays.
TEST_F(ScreenshotTest, TemporaryNameBlocked) {
  writeFile("screenshot.bmp", "old");
  fs::create_directory("screenshot.bmp.tmp");
  saveScreenshot();
  EXPECT_EQ(readFile("screenshot.bmp"), std::vector<uint8_t>({'o', 'l', 'd'}));
  EXPECT_TRUE(fs::is_directory("screenshot.bmp.tmp"));
}
#else
// Whatever sits at the temporary name, F12 writes its own new file: a link (in any case) is never
// written through nor moved, a pipe never waited on, a folder kept, and a regular file there (the
// leftover of a run killed mid-write) is removed. A link at screenshot.bmp is replaced, not
// followed. The alarm turns a hang on a pipe into a failure of this test.
TEST_F(ScreenshotTest, WhateverHoldsTheTemporaryNameIsNeverWrittenThrough) {
  const fs::path outside = dir.parent_path() / (dir.filename().string() + "-victim");
  enum class Kind { Link, Pipe, Folder, Leftover };
  const struct {
    const char* name;   // the entry in the game folder
    Kind kind;
  } cases[] = {
      {"screenshot.bmp.tmp", Kind::Link},   {"SCREENSHOT.BMP.TMP", Kind::Link},
      {"Screenshot.bmp.tmp", Kind::Link},   {"screenshot.bmp", Kind::Link},
      {"screenshot.bmp.tmp", Kind::Pipe},   {"screenshot.bmp.tmp", Kind::Folder},
      {"screenshot.bmp.tmp", Kind::Leftover},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(n++));
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    writeFile(outside, "not yours");
    switch (c.kind) {
      case Kind::Link: fs::create_symlink(outside, c.name); break;
      case Kind::Pipe: ASSERT_EQ(::mkfifo(c.name, 0600), 0); break;
      case Kind::Folder: fs::create_directory(c.name); break;
      case Kind::Leftover: writeFile(c.name, "half a pictu"); break;
    }
    paint(0x1234u * n);
    ::alarm(10);
    saveScreenshot();
    ::alarm(0);
    EXPECT_EQ(readFile(outside), std::vector<uint8_t>({'n', 'o', 't', ' ', 'y', 'o', 'u', 'r', 's'}));
    EXPECT_EQ(readFile("screenshot.bmp"), expectedFile());
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("screenshot.bmp")));
    std::vector<std::string> expected = {"screenshot.bmp"};
    if (c.kind != Kind::Leftover && std::string(c.name) != "screenshot.bmp") expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    const fs::file_status st = fs::symlink_status(c.name);
    if (c.kind == Kind::Link && std::string(c.name) != "screenshot.bmp") {
      EXPECT_TRUE(fs::is_symlink(st));
      EXPECT_EQ(fs::read_symlink(c.name), outside);
    }
    if (c.kind == Kind::Pipe) {
      EXPECT_TRUE(fs::is_fifo(st));
    }
    if (c.kind == Kind::Folder) {
      EXPECT_TRUE(fs::is_directory(st));
    }
  }
  fs::remove(outside);
}
#endif

#ifndef _WIN32
// Runs `body` in a child process and returns its exit status (0 = the child's checks held).
template <typename Body>
int inChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// A write that stops part-way (the file size limit) leaves the old screenshot and no stray file.
TEST_F(ScreenshotTest, AShortWriteKeepsTheOldFile) {
  writeFile("screenshot.bmp", "old");
  const int status = inChild([] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100000, 100000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    paint(3);
    saveScreenshot();
    return 0;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(readFile("screenshot.bmp"), std::vector<uint8_t>({'o', 'l', 'd'}));
  EXPECT_EQ(entries(), std::vector<std::string>{"screenshot.bmp"});
}

// A folder the player may not write to: nothing is created, the old file stays. As root the
// check runs as the user nobody, since root writes everywhere.
TEST_F(ScreenshotTest, AnUnwritableFolderChangesNothing) {
  writeFile("screenshot.bmp", "old");
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const int status = inChild([] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
    paint(4);
    saveScreenshot();
    return 0;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(readFile("screenshot.bmp"), std::vector<uint8_t>({'o', 'l', 'd'}));
  EXPECT_EQ(entries(), std::vector<std::string>{"screenshot.bmp"});
}
#endif

}  // namespace
