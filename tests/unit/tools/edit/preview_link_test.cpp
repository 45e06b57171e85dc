// The editor's link to the engine's preview server: frames from the real engine, and an engine
// that is missing, ends at once or crashes in the middle of a request, after which the link says
// why and starts again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model.h"
#include "preview_link.h"

namespace fs = std::filesystem;
using namespace torvaedit;
using ::testing::HasSubstr;

namespace {
const std::string kEngine = std::string(TORVA_BINARY_DIR) + "/torva";

// A stand-in engine: a shell script.
std::string script(const fs::path& dir, const char* name, const char* body) {
  const fs::path p = dir / name;
  std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(p, fs::perms::owner_all);
  return p.string();
}
}  // namespace

TEST(EditPreview, RealEngineDrawsTheLevelAndFailuresSayWhy) {
  char dirName[] = "/tmp/torva-edit-link.XXXXXX";
  const fs::path dir = mkdtemp(dirName);
  Document d;
  torvapreview::Request r;
  ASSERT_EQ(buildRequest(d.level(), startPose(d.level()), r), "");
  EXPECT_EQ(r.camX, 96u);  // the centre of the start cell (1, 1)
  EXPECT_EQ(r.camY, 96u);

  struct Case {
    const char* name;
    std::string engine;
    bool starts;
    const char* status;
  };
  const Case cases[] = {
      {"missing", (dir / "no-such-engine").string(), false, "cannot start"},
      {"ends at once", script(dir, "ends", "exit 3"), true, "exit code 3"},
      {"crashes mid-request", script(dir, "crashes", "sleep 0.2; kill -SEGV $$"), true, "exit code 139"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewLink link;
    EXPECT_EQ(link.start(c.engine), c.starts);
    if (c.starts) {
      EXPECT_FALSE(link.render(r, 3000));
    }
    EXPECT_FALSE(link.running());
    EXPECT_THAT(link.status(), HasSubstr(c.status));
    // The same link starts the real engine afterwards (the Restart button) and draws.
    ASSERT_TRUE(link.start(kEngine)) << link.status();
    ASSERT_TRUE(link.render(r)) << link.status();
    uint32_t lit = 0;
    for (int i = 0; i < kFramePixels; ++i) lit += link.frame()[i] != 0;
    EXPECT_GT(lit, static_cast<uint32_t>(kFramePixels / 2));
  }

  // A level holding a value the server would end on is not sent; the reason names it.
  LevelData bad = d.level();
  bad.grid[3 + 4 * 32] = 16;
  EXPECT_THAT(buildRequest(bad, startPose(bad), r), HasSubstr("grid: cell (3, 4) holds 16"));
  ViewPose outside;
  outside.x = 2048;
  EXPECT_THAT(buildRequest(d.level(), outside, r), HasSubstr("outside the grid"));
  fs::remove_all(dir);
}

namespace {

// Play starts the game in its scratch folder: the child runs there, a program named relative to
// the editor's folder is still found, and a folder that is not there starts nothing.
TEST(EditPlayProcess, RunsInTheFolderGivenAndFindsARelativeProgramFromHere) {
  const fs::path root = fs::temp_directory_path() / ("torva-play-process-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "bin");
  fs::create_directories(root / "scratch");
  script(root / "bin", "game.sh", "pwd > \"$1\"");
  struct Here {  // the test's folder is the root while it runs, whatever ends it
    fs::path before = fs::current_path();
    explicit Here(const fs::path& to) { fs::current_path(to); }
    ~Here() { fs::current_path(before); }
  } here(root);
  struct Case {
    const char* what;
    std::string program, folder;
    bool starts;
  } cases[] = {
      {"relative program, scratch folder", "bin/game.sh", (root / "scratch").string(), true},
      {"absolute program, scratch folder", (root / "bin" / "game.sh").string(), (root / "scratch").string(), true},
      {"no folder given: the caller's", "bin/game.sh", "", true},
      {"a folder that is not there", "bin/game.sh", (root / "gone").string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(root / "scratch" / "where.txt");
    fs::remove(root / "where.txt");
    torvapreview::ChildProcess game;
    std::string error;
    ASSERT_EQ(game.start(c.program, "where.txt", error, c.folder), c.starts) << error;
    if (!c.starts) {
      EXPECT_THAT(error, HasSubstr("cannot start"));
      continue;
    }
    ASSERT_TRUE(game.waitExit(5000));
    EXPECT_EQ(game.exitCode(), 0);
    const fs::path ranIn = c.folder.empty() ? root : fs::path(c.folder);
    std::ifstream in(ranIn / "where.txt");
    std::string where;
    std::getline(in, where);
    EXPECT_EQ(fs::weakly_canonical(where), fs::weakly_canonical(ranIn));
  }
  fs::remove_all(root);
}

}  // namespace
