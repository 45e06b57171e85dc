// Never losing work, without a window: where recovery copies live, a copy written whole and
// read back exactly, the copies of editors that are gone (and only those), preview blocks left
// by gone editors, and a termination signal turned into a request the loop hears.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "level_files.h"
#include "model.h"
#include "recovery.h"
#include "signal_watch.h"

namespace fs = std::filesystem;
using namespace torvaedit;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    char name[] = "/tmp/torva-edit-recovery.XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { fs::remove_all(path); }
};

// The id of a process that has ended and been reaped.
pid_t deadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

std::vector<std::string> files(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

TEST(Recovery, TheStateFolderFollowsTheBaseDirectoryRules) {
  struct Case {
    const char* state;
    const char* home;
    const char* want;
  };
  const Case cases[] = {
      {"/s", "/h", "/s/torva-edit"},
      {nullptr, "/h", "/h/.local/state/torva-edit"},
      {"", "/h", "/h/.local/state/torva-edit"},
      {"relative/state", "/h", "/h/.local/state/torva-edit"},  // not absolute: ignored
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stateFolder(c.state, c.home), c.want) << (c.state ? c.state : "(unset)");
}

TEST(Recovery, TheAutosaveCopiesThirtySecondsAfterTheFirstUncopiedChange) {
  struct Tick {
    uint32_t now;
    uint64_t revision;
    bool changed;
    bool due;
  };
  // Near the clock's wrap, so that the difference of two times is what counts.
  const uint32_t t0 = 0xFFFF0000u;
  const Tick ticks[] = {
      {t0, 0, false, false},                 // nothing unsaved
      {t0 + 1000, 1, true, false},           // the first change: its 30 s begin
      {t0 + 20000, 5, true, false},          // later changes do not move it on
      {t0 + 1000 + kAutosaveMs - 1, 6, true, false},
      {t0 + 1000 + kAutosaveMs, 6, true, true},
  };
  AutosaveTimer timer;
  for (const Tick& t : ticks) EXPECT_EQ(timer.due(t.now, t.revision, t.changed), t.due) << t.now - t0;
  timer.copied(6);
  EXPECT_FALSE(timer.due(t0 + 90000, 6, true));       // the copy holds it
  EXPECT_FALSE(timer.due(t0 + 91000, 7, true));       // a new change: 30 s from now
  EXPECT_FALSE(timer.due(t0 + 91000 + kAutosaveMs - 1, 8, true));
  EXPECT_TRUE(timer.due(t0 + 91000 + kAutosaveMs, 8, true));
  // Saved (or undone back to the file) before the time: nothing is due, and the next change
  // starts afresh.
  EXPECT_FALSE(timer.due(t0 + 200000, 9, false));
  EXPECT_FALSE(timer.due(t0 + 200001, 10, true));
  EXPECT_TRUE(timer.due(t0 + 200001 + kAutosaveMs, 10, true));
}

TEST(Recovery, ACopyIsWrittenWholeAndReadBackExactly) {
  TempDir t;
  const fs::path folder = t.path / "state" / "torva-edit";  // made when first needed
  Document d;
  ASSERT_EQ(d.setField(Field::StartX, 0, 7), "");
  ASSERT_EQ(d.addText("HALL"), "");
  struct Case {
    std::string original;
    const char* extension;
  };
  const Case cases[] = {{"", ".toml"}, {(t.path / "hub.toml").string(), ".toml"}, {(t.path / "hub.dat").string(), ".dat"}};
  RecoveryStore store(folder.string(), deadPid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original);
    std::string error;
    ASSERT_TRUE(store.write(d.level(), c.original, error)) << error;
    // One record and one copy, in the original's format; a format change drops the old copy.
    const std::vector<std::string> names = files(folder);
    ASSERT_EQ(names.size(), 2u);
    const std::string copyName = fs::path(names[0]).extension() == ".info" ? names[1] : names[0];
    EXPECT_EQ(fs::path(copyName).extension(), c.extension);
    // The next start (another editor) is offered it, with the original's name and the level
    // exactly as it was.
    RecoveryStore later(folder.string(), getpid());
    const std::vector<Recovery> found = later.orphans();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].original, c.original);
    LevelData level;
    ASSERT_TRUE(readLevel(found[0].copy, level, error)) << error;
    EXPECT_EQ(encodeLevel(level), encodeLevel(d.level()));
  }
  store.discard();
  EXPECT_TRUE(files(folder).empty());
}

TEST(Recovery, OnlyCopiesOfEditorsThatAreGoneAreOffered) {
  TempDir t;
  const std::string folder = (t.path / "torva-edit").string();
  Document d;
  ASSERT_EQ(d.setField(Field::StartX, 0, 9), "");
  std::string error;
  const pid_t gone = deadPid();
  RecoveryStore goneStore(folder, gone);
  ASSERT_TRUE(goneStore.write(d.level(), (t.path / "work.dat").string(), error)) << error;
  RecoveryStore running(folder, getppid());  // a process that runs
  ASSERT_TRUE(running.write(d.level(), "", error)) << error;
  RecoveryStore self(folder, getpid());
  ASSERT_TRUE(self.write(d.level(), "", error)) << error;

  // Foreign and malformed entries are passed over: a record pointing outside the folder, a bad
  // number, a missing copy, a name not of our pattern.
  std::ofstream(fs::path(folder) / ("edit-" + std::to_string(gone) + "-1.info"))
      << "original=\ncopy=../../etc/passwd\npid=" << gone << "\nsaved=1\n";
  std::ofstream(fs::path(folder) / ("edit-" + std::to_string(gone) + "-2.info"))
      << "original=\ncopy=edit-" << gone << "-2.toml\npid=12x\nsaved=1\n";
  std::ofstream(fs::path(folder) / ("edit-" + std::to_string(gone) + "-3.info"))
      << "original=\ncopy=edit-" << gone << "-3.toml\npid=" << gone << "\nsaved=1\n";
  std::ofstream(fs::path(folder) / "other.info") << "original=\ncopy=other.toml\npid=1\nsaved=1\n";

  // A later editor with the same PID as ours (reused) is offered our copy, not its own.
  RecoveryStore later(folder, getpid());
  const std::vector<Recovery> offered = later.orphans();
  ASSERT_EQ(offered.size(), 2u);
  std::vector<int64_t> pids = {offered[0].pid, offered[1].pid};
  std::sort(pids.begin(), pids.end());
  std::vector<int64_t> want = {std::min<int64_t>(gone, getpid()), std::max<int64_t>(gone, getpid())};
  EXPECT_EQ(pids, want);
  for (const Recovery& r : offered) {
    if (r.pid != gone) continue;
    EXPECT_EQ(r.original, (t.path / "work.dat").string());
    LevelData level;
    ASSERT_TRUE(readLevel(r.copy, level, error)) << error;
    EXPECT_EQ(encodeLevel(level), encodeLevel(d.level()));
    RecoveryStore::remove(r);
    EXPECT_FALSE(fs::exists(r.copy));
  }
  EXPECT_EQ(later.orphans().size(), 1u);
  // A store without a folder keeps nothing and says so.
  RecoveryStore none("", 1);
  EXPECT_FALSE(none.write(d.level(), "", error));
  EXPECT_TRUE(none.orphans().empty());
}

TEST(Recovery, OnlyBlocksOfGoneEditorsOfThisUserAreRemoved) {
  TempDir t;
  const pid_t gone = deadPid();
  const std::string stale = std::string(kBlockPrefix) + std::to_string(gone) + "-123";
  const std::string live = std::string(kBlockPrefix) + std::to_string(getpid()) + "-456";
  for (const std::string& n : {stale, live, std::string("torva-preview-") + std::to_string(gone),
                               std::string(kBlockPrefix) + std::to_string(gone) + "-7-extra",
                               std::string(kBlockPrefix) + "x-1"}) {
    std::ofstream(t.path / n) << "block";
  }
  // A link named like a stale block is not ours to remove.
  const std::string linked = std::string(kBlockPrefix) + std::to_string(gone) + "-999";
  fs::create_symlink(t.path / stale, t.path / linked);
  static std::vector<std::string>* unlinked;
  std::vector<std::string> seen;
  unlinked = &seen;
  const auto removed = removeStaleBlocks(t.path.string(), [](const std::string& name) {
    unlinked->push_back(name);
    return true;
  });
  EXPECT_EQ(removed, std::vector<std::string>{stale});
  EXPECT_EQ(seen, std::vector<std::string>{stale});

  // Through shared memory itself: a real block of a gone editor disappears from /dev/shm.
  const std::string real = std::string(kBlockPrefix) + std::to_string(gone) + "-" + std::to_string(getpid());
  const int fd = shm_open(("/" + real).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  const auto really = removeStaleBlocks();
  EXPECT_NE(std::find(really.begin(), really.end(), real), really.end());
  EXPECT_FALSE(fs::exists("/dev/shm/" + real));
}

TEST(Recovery, ATerminationSignalBecomesARequestThatWakesTheLoop) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    std::atomic<int> wakes{0};
    ASSERT_TRUE(startSignalWatch([&wakes]() { ++wakes; }));
    EXPECT_EQ(pendingSignal(), 0);
    ASSERT_EQ(raise(sig), 0);  // the process goes on: the handler only records it
    for (int i = 0; i < 200 && wakes == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(pendingSignal(), sig);
    EXPECT_GE(wakes.load(), 1);
    stopSignalWatch();
  }
  // Ending by the signal afterwards ends as the signal would have.
  const pid_t child = fork();
  if (child == 0) {
    startSignalWatch([]() {});
    raise(SIGTERM);
    while (pendingSignal() == 0) usleep(1000);
    endBySignal(pendingSignal());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}
