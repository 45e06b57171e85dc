// The editor's file browser without a window: what a folder lists, moving about, and what a
// typed name leads to (open, enter, ask before replacing, or the exact reason it cannot).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "file_browser.h"

namespace fs = std::filesystem;
using namespace torvaedit;

namespace {

// A throwaway folder on disk, built anew for each test and removed with it. It mixes upper and
// lower case names, a hidden file, a file of no listed kind and a pipe whose name ends like a
// level's.
struct Tree {
  fs::path root;
  Tree() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/torva-edit-browse.XXXXXX";
    root = mkdtemp(name);
    // The folders come first because an ofstream does not create missing parent folders, and the
    // files below would silently not be written.
    fs::create_directories(root / "campaign" / "textures");
    fs::create_directories(root / "Beta");
    for (const char* f : {"keep.dat", "b.TOML", "A.dat", "notes.txt", ".hidden.dat", "campaign/level1.dat",
                          "campaign/textures/texturepack.bin"}) {
      std::ofstream(root / f) << "x";
    }
    ::mkfifo((root / "fifo.dat").c_str(), 0600);
  }
  ~Tree() { fs::remove_all(root); }
  std::string at(const std::string& rel) const { return (root / rel).string(); }
};

// Folders get a trailing slash, so one comparison of lists checks the order, the names and which
// entries are folders.
std::vector<std::string> names(const std::vector<BrowseEntry>& entries) {
  std::vector<std::string> out;
  for (const BrowseEntry& e : entries) out.push_back(e.name + (e.folder ? "/" : ""));
  return out;
}

}  // namespace

TEST(FileBrowser, ListsFoldersFirstThenFilesOfTheKind) {
  Tree t;
  struct Case {
    BrowseKind kind;
    bool all;
    std::vector<std::string> want;
  };
  // The extension matches whatever its case (b.TOML). Without the all flag the pipe is left out
  // although its name ends in .dat; with it the pipe and notes.txt appear, but .hidden.dat still
  // does not.
  const Case cases[] = {
      {BrowseKind::Level, false, {"Beta/", "campaign/", "A.dat", "b.TOML", "keep.dat"}},
      {BrowseKind::Pack, false, {"Beta/", "campaign/"}},
      {BrowseKind::Folder, false, {"Beta/", "campaign/"}},
      {BrowseKind::Level, true, {"Beta/", "campaign/", "A.dat", "b.TOML", "fifo.dat", "keep.dat", "notes.txt"}},
  };
  for (const Case& c : cases) {
    std::vector<BrowseEntry> out;
    std::string error;
    ASSERT_TRUE(listFolder(t.root.string(), c.kind, c.all, out, error));
    EXPECT_EQ(names(out), c.want);
  }
  std::vector<BrowseEntry> out;
  std::string error;
  EXPECT_FALSE(listFolder(t.at("keep.dat"), BrowseKind::Level, false, out, error));
  EXPECT_EQ(error, t.at("keep.dat") + ": is not a folder");
  EXPECT_FALSE(listFolder(t.at("gone"), BrowseKind::Level, false, out, error));
  EXPECT_EQ(error, t.at("gone") + ": does not exist");
}

TEST(FileBrowser, MovesUpIntoFoldersAndByTypedPaths) {
  Tree t;
  FileBrowser b;
  b.open(BrowseKind::Pack, BrowsePurpose::Open, t.root.string());
  EXPECT_EQ(b.folder(), t.root.string());
  b.pick({"campaign", true, 0});
  EXPECT_EQ(b.folder(), t.at("campaign"));
  // A typed relative path starts from the folder shown, here campaign, not from the one the
  // browser was opened on.
  b.typed = "textures/";
  EXPECT_EQ(b.submit().action, BrowseOutcome::Entered);
  EXPECT_EQ(b.folder(), t.at("campaign/textures"));
  EXPECT_EQ(names(b.entries()), std::vector<std::string>{"texturepack.bin"});
  // Two steps undo the two entries: campaign/textures to campaign, then to the root of the tree.
  EXPECT_TRUE(b.up());
  EXPECT_TRUE(b.up());
  EXPECT_EQ(b.folder(), t.root.string());
  // A folder that cannot be entered leaves the browser where it was, saying why.
  EXPECT_FALSE(b.enter("nowhere"));
  EXPECT_EQ(b.folder(), t.root.string());
  EXPECT_EQ(b.message(), t.at("nowhere") + ": does not exist");
  // At the root there is no parent.
  b.open(BrowseKind::Level, BrowsePurpose::Open, "/");
  EXPECT_FALSE(b.up());
  EXPECT_EQ(b.folder(), "/");
  // A start folder that is gone starts in the current folder.
  b.open(BrowseKind::Level, BrowsePurpose::Open, t.at("gone"));
  EXPECT_EQ(b.folder(), fs::current_path().string());
}

TEST(FileBrowser, OpeningNamesExactlyWhyAFileCannotBeRead) {
  Tree t;
  struct Case {
    std::string typed;
    BrowseOutcome::Action action;
    std::string path;     // chosen
    std::string message;  // why not
  };
  // Spaces around the name are dropped, an absolute path ignores the folder shown, and the chosen
  // path comes back with its .. resolved: campaign/../A.dat gives A.dat in the root. A pipe is
  // refused by its type, since opening one to read can block until something writes to it.
  const Case cases[] = {
      {"keep.dat", BrowseOutcome::Choose, t.at("keep.dat"), ""},
      {"  keep.dat ", BrowseOutcome::Choose, t.at("keep.dat"), ""},
      {t.at("campaign/level1.dat"), BrowseOutcome::Choose, t.at("campaign/level1.dat"), ""},
      {"campaign/../A.dat", BrowseOutcome::Choose, t.at("A.dat"), ""},
      {"missing.dat", BrowseOutcome::Stay, "", t.at("missing.dat") + ": does not exist"},
      {"fifo.dat", BrowseOutcome::Stay, "", t.at("fifo.dat") + ": is a pipe or device"},
      {"/dev/null", BrowseOutcome::Stay, "", "/dev/null: is a pipe or device"},
      {"", BrowseOutcome::Stay, "", "choose a file"},
      {"Beta", BrowseOutcome::Entered, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case needs its own browser: one that enters a folder, like Beta, would change what the
    // next relative name refers to.
    FileBrowser b;
    b.open(BrowseKind::Level, BrowsePurpose::Open, t.root.string(), c.typed);
    const BrowseOutcome out = b.submit();
    EXPECT_EQ(out.action, c.action);
    EXPECT_EQ(out.path, c.path);
    EXPECT_EQ(out.message, c.message);
  }
}

TEST(FileBrowser, SavingAsksBeforeReplacingAndTakesTheTypedNameWhole) {
  Tree t;
  struct Case {
    std::string typed;
    BrowseOutcome::Action action;
    std::string path;
    std::string message;
  };
  // A name without an extension gets .toml, so keep3 becomes keep3.toml, while a typed .dat is
  // kept. When the folder part is at fault the message names that part, not the whole path:
  // keep.dat/x.dat reports keep.dat. An existing pipe is refused outright instead of asking to
  // overwrite.
  const Case cases[] = {
      // The typed name replaces the box's text whole: never joined to the last name.
      {"keep2.toml", BrowseOutcome::Choose, t.at("keep2.toml"), ""},
      {"keep3", BrowseOutcome::Choose, t.at("keep3.toml"), ""},
      {"keep.dat", BrowseOutcome::AskOverwrite, t.at("keep.dat"), ""},
      {"campaign/level1.dat", BrowseOutcome::AskOverwrite, t.at("campaign/level1.dat"), ""},
      {"nowhere/x.dat", BrowseOutcome::Stay, "", t.at("nowhere") + ": does not exist"},
      {"keep.dat/x.dat", BrowseOutcome::Stay, "", t.at("keep.dat") + ": is not a folder"},
      {"fifo.dat", BrowseOutcome::Stay, "", t.at("fifo.dat") + ": is a pipe or device"},
      {"", BrowseOutcome::Stay, "", "type a name to save under"},
      {"campaign", BrowseOutcome::Entered, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FileBrowser b;
    // The box starts with a name that exists, so the empty case also shows that clearing the box
    // does not fall back to the suggested name.
    b.open(BrowseKind::Level, BrowsePurpose::Save, t.root.string(), "keep.dat");
    b.typed = c.typed;
    const BrowseOutcome out = b.submit();
    EXPECT_EQ(out.action, c.action);
    EXPECT_EQ(out.path, c.path);
    EXPECT_EQ(out.message, c.message);
    // The browser remembers the file it asked about, and that has to be the same path the outcome
    // carries.
    if (c.action == BrowseOutcome::AskOverwrite) {
      EXPECT_EQ(b.overwriteTarget(), c.path);
    }
  }
  // A name clicked in the list goes into the box; saving then asks about that file.
  FileBrowser b;
  b.open(BrowseKind::Level, BrowsePurpose::Save, t.root.string(), "new.toml");
  // Picking a file only fills the box, replacing new.toml; nothing is chosen until submit, which
  // finds A.dat on disk and asks.
  b.pick({"A.dat", false, 1});
  EXPECT_EQ(b.typed, "A.dat");
  EXPECT_EQ(b.submit().action, BrowseOutcome::AskOverwrite);
}

// A portal's destination: a name is taken whether its file exists yet or not.
TEST(FileBrowser, ANameIsTakenWhetherItsFileExistsOrNot) {
  Tree t;
  struct Case {
    std::string typed;
    BrowseOutcome::Action action;
    std::string path;
    std::string message;
  };
  // Unlike saving, an existing file is chosen without the overwrite question, and a missing one is
  // no error as it is when opening. Pipes are still refused and folders still entered.
  const Case cases[] = {
      {"keep.dat", BrowseOutcome::Choose, t.at("keep.dat"), ""},
      {"later.dat", BrowseOutcome::Choose, t.at("later.dat"), ""},
      {"later", BrowseOutcome::Choose, t.at("later.dat"), ""},
      {"fifo.dat", BrowseOutcome::Stay, "", t.at("fifo.dat") + ": is a pipe or device"},
      {"campaign", BrowseOutcome::Entered, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FileBrowser b;
    // The last argument is the extension for a name typed without one, so later becomes later.dat
    // here where saving gave .toml.
    b.open(BrowseKind::Level, BrowsePurpose::Name, t.root.string(), c.typed, ".dat");
    const BrowseOutcome out = b.submit();
    EXPECT_EQ(out.action, c.action);
    EXPECT_EQ(out.path, c.path);
    EXPECT_EQ(out.message, c.message);
  }
}

TEST(FileBrowser, AFolderIsChosenByItsPathOrAsTheOneShown) {
  Tree t;
  FileBrowser b;
  b.open(BrowseKind::Folder, BrowsePurpose::Open, t.root.string());
  // Picking a folder moves into it even when a folder is what is wanted; the submit that follows
  // then chooses the folder now shown.
  b.pick({"campaign", true, 0});
  BrowseOutcome out = b.submit();
  EXPECT_EQ(out.action, BrowseOutcome::Choose);
  EXPECT_EQ(out.path, t.at("campaign"));
  b.typed = t.at("Beta");
  out = b.submit();
  EXPECT_EQ(out.action, BrowseOutcome::Choose);
  EXPECT_EQ(out.path, t.at("Beta"));
  // Choosing Beta by its path did not move the browser there: this name is still looked up in
  // campaign, as the path in the message shows. The file exists, so the refusal is about its type.
  b.typed = "level1.dat";
  out = b.submit();
  EXPECT_EQ(out.action, BrowseOutcome::Stay);
  EXPECT_EQ(out.message, t.at("campaign/level1.dat") + ": is not a folder");
}
