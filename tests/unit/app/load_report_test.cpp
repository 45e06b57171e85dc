// What the game tells whoever started it about a level load: one line per failed load with
// the name asked for, the path read, the reason and what the game does instead; nothing on
// success unless verbose.
#include <filesystem>
#include <string>
#include <vector>

#include "world/world_support.h"

using namespace worldtest;

namespace {

class LoadReport : public WorldTest {
 protected:
  // Starts the first level as the game does, with `arg` as the command-line argument.
  std::vector<std::string> start(const std::string& arg) {
    std::snprintf(shell.commandArg, sizeof shell.commandArg, "%s", arg.c_str());
    headlessState.diagnostics.clear();
    startLevel();
    return headlessState.diagnostics;
  }
  // The reason an open failure is given for: the platform's words where it has them (POSIX),
  // else the loader's own.
  static std::string openReason(const std::string& words, const std::string& path) {
#ifdef _WIN32
    (void)words;
    return "open: cannot open \"" + path + "\"";
#else
    (void)path;
    return words;
#endif
  }
};

TEST_F(LoadReport, FailedStartUpLoadsAreToldOnceWithTheirReason) {
  LevelFile good;
  good.walls();
  writeAsset("good.dat", good);
  writeFile(scratch_ / "assets" / "broken.dat", {'T', 'V', 'L'});
  std::filesystem::create_directories(scratch_ / "assets" / "folder.dat");
  const std::string fallback = "; playing the built-in level";
  struct Case {
    const char* arg;
    std::string line;   // "" = nothing told
  };
  const Case cases[] = {
      {"nosuch.dat", "cannot load level \"nosuch.dat\" (read as \"assets\\nosuch.dat\"): " +
                         openReason("the file does not exist", "assets\\nosuch.dat") + fallback},
      {"broken.dat", "cannot load level \"broken.dat\" (read as \"assets\\broken.dat\"): "
                     "header: read 3 of 38 bytes" + fallback},
      {"folder.dat", "cannot load level \"folder.dat\" (read as \"assets\\folder.dat\"): " +
                         openReason("it is a folder, not a file", "assets\\folder.dat") +
                         fallback},
      // The name as asked is shown with its control bytes escaped.
      {"a\x1b[2Jb.dat",
       "cannot load level \"a\\x1B[2Jb.dat\" (read as \"assets\\a\\x1B[2Jb.dat\"): " +
           openReason("the file does not exist", "assets\\a\\x1B[2Jb.dat") + fallback},
      {"assets\\good.dat", ""},
      {"good.dat", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const std::vector<std::string> lines = start(c.arg);
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty()) << lines.front();
      EXPECT_STRNE(liveLevelName, "");
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], c.line);
      EXPECT_STREQ(liveLevelName, "");   // the built-in level plays
    }
  }
}

TEST_F(LoadReport, NoAssetsFolderNamesTheFolderAndWhereItWasLookedFor) {
  std::filesystem::remove_all(scratch_ / "assets");
  const std::vector<std::string> lines = start("");
  ASSERT_EQ(lines.size(), 1u);
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(lines[0],
            "cannot load level \"assets\\map.dat\": " +
                openReason("there is no folder \"assets\" in " + here, "assets\\map.dat") +
                "; playing the built-in level");
}

TEST_F(LoadReport, VerboseTellsSuccessesToo) {
  LevelFile good;
  good.walls();
  writeAsset("map.dat", good);
  headlessState.verbose = true;
  EXPECT_EQ(start(""), std::vector<std::string>{"loaded level \"assets\\map.dat\""});
  EXPECT_EQ(start("map.dat"),
            std::vector<std::string>{"loaded level \"map.dat\" (read as \"assets\\map.dat\")"});
}

TEST_F(LoadReport, AFailedPortalLoadIsToldAndTheLevelStays) {
  LevelFile a;
  a.walls();
  a.portals = {makePortal(4, 6, "missing.dat", 1, 1, 0, 0)};
  writeAsset("a.dat", a);
  LevelFile b;
  b.walls();
  writeAsset("b.dat", b);
  ASSERT_TRUE(start("a.dat").empty());
  startTransition(portals[0].levelName, 1, 1, 0, 0);
  ASSERT_EQ(headlessState.diagnostics.size(), 1u);
  EXPECT_EQ(headlessState.diagnostics[0],
            "cannot load level \"missing.dat\" (read as \"assets\\missing.dat\"): " +
                openReason("the file does not exist", "assets\\missing.dat") +
                "; staying on this level");
  EXPECT_STREQ(liveLevelName, "assets\\a.dat");
  EXPECT_EQ(loadErrorTimer, kLoadErrorFrames);
  // A successful portal load says nothing.
  transitionState = Idle;
  headlessState.diagnostics.clear();
  startTransition("b.dat", 1, 1, 0, 0);
  EXPECT_TRUE(headlessState.diagnostics.empty());
  EXPECT_STREQ(liveLevelName, "assets\\b.dat");
}

}  // namespace
