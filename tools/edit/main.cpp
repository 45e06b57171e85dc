// torva-edit: the level editor. Reads the command line, finds the engine, opens the window
// through the platform, and runs the editor's event loop, which waits for events while nothing
// changes.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "editor.h"
#include "layout.h"
#include "files.h"
#include "preview_client.h"
#include "signal_watch.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEditorWidth = 1560;
constexpr int kEditorHeight = 1000;
constexpr int kSettleFrames = 3;        // frames drawn after an event: ImGui settles hover and popups
constexpr uint32_t kIdleWakeMs = 1000;  // an idle editor still looks round once a second
constexpr uint32_t kFrameMs = 16;       // at most one frame per display frame while animating

const char* const kUsage =
    "usage: torva-edit [--pack FILE] [--assets DIR] [--engine PATH] [--geometry-file FILE] [FILE]\n"
    "  FILE                 the level to open: a source (.toml) or a level file (.dat); none = a new level\n"
    "  --pack FILE          the texture pack in use (default: textures/texturepack.bin beside the level,\n"
    "                       else in the assets folder)\n"
    "  --assets DIR         a game's assets folder for Play and the checks: its sounds, pack and levels fill\n"
    "                       in what the level's own folder lacks (a source folder holds no .dat or .wav)\n"
    "  --engine PATH        the game for the 3D view and Play (default: torva beside torva-edit)\n"
    "  --geometry-file FILE write the screen positions of the map and the 3D view, and the open dialog, to "
    "FILE\n                       (for scripts that drive the editor)\n"
    "  --help, --version\n"
#ifdef _WIN32
    "Unsaved changes are copied to %LOCALAPPDATA%\\torva-edit every 30 seconds and when the Windows\n"
    "session ends; the next start offers to recover them.\n"
#else
    "Unsaved changes are copied to $XDG_STATE_HOME/torva-edit (else ~/.local/state/torva-edit) every\n"
    "30 seconds and on SIGTERM or SIGHUP; the next start offers to recover them.\n"
#endif
    "F1 in the editor lists its shortcuts.\n";

// The window and the loop: 0 when the editor was quit, 1 when no window could be opened, -1
// when a termination signal ended it (the recovery copy written, the engine and its preview
// block gone, the window closed).
int runEditor(const torvaedit::EditorOptions& options) {
  torvaedit::Platform platform;
  std::string error;
  if (!platform.open({"torva-edit", kEditorWidth, kEditorHeight, torvaedit::kMinWindowWidth,
                      torvaedit::kMinWindowHeight}, error)) {
    std::fprintf(stderr, "torva-edit: %s\n", error.c_str());
    return 1;
  }
  // SIGTERM and SIGHUP wake the loop's wait; the loop then copies unsaved work for recovery.
  torvaedit::startSignalWatch([&platform]() { platform.wake(); });
  {
    torvaedit::Editor editor(platform, options);
    int settle = kSettleFrames;
    while (!editor.done() && torvaedit::pendingSignal() == 0) {
      const bool wait = settle == 0 && !editor.animating();
      const torvaedit::Events events = platform.takeEvents(wait, kIdleWakeMs);
      if (events.quit) editor.requestQuit();
      for (const std::string& file : events.dropped) editor.dropFile(file);
      if (wait && !events.any) {
        editor.idle();
        continue;
      }
      if (events.any)
        settle = kSettleFrames;
      else if (settle > 0)
        --settle;
      const uint32_t start = platform.millis();
      platform.beginFrame();
      editor.frame();
      platform.endFrame();
      const uint32_t spent = platform.millis() - start;
      if (editor.animating() && spent < kFrameMs) platform.sleepMillis(kFrameMs - spent);
    }
    if (torvaedit::pendingSignal() != 0) editor.endingBySignal();
  }  // the editor ends its engine here, which removes the preview block
  torvaedit::stopSignalWatch();
  return torvaedit::pendingSignal() != 0 ? -1 : 0;
}

}  // namespace

// The engine's file name beside the editor.
#ifdef _WIN32
constexpr const char* kEngineName = "torva.exe";
#else
constexpr const char* kEngineName = "torva";
#endif

int main(int rawArgc, char** rawArgv) {
  // Paths are UTF-8 text throughout (on Windows from the wide command line): any folder name works.
  torvaio::Utf8Arguments arguments(rawArgc, rawArgv);
  const int argc = arguments.argc();
  char** argv = arguments.argv();
  torvaedit::EditorOptions options;
  bool engineGiven = false;
  std::error_code ec;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "torva-edit: %s needs a value\n%s", name, kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("torva-edit %s\n", TORVA_VERSION);
      return 0;
    } else if (a == "--pack") {
      options.pack = value("--pack");
    } else if (a == "--assets") {
      options.assets = value("--assets");
      if (!fs::is_directory(torvaio::toPath(options.assets), ec)) {
        std::fprintf(stderr, "torva-edit: %s: no such folder (--assets)\n", options.assets.c_str());
        return 2;
      }
    } else if (a == "--engine") {
      options.engine = value("--engine");
      engineGiven = true;
    } else if (a == "--geometry-file") {
      options.geometryFile = value("--geometry-file");
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "torva-edit: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else if (options.file.empty()) {
      options.file = a;
    } else {
      std::fprintf(stderr, "torva-edit: one level at a time (%s and %s)\n", options.file.c_str(), a.c_str());
      return 2;
    }
  }
  if (!engineGiven) {
    const fs::path beside = torvaio::toPath(torvapreview::selfPath(argv[0])).parent_path() / kEngineName;
    if (fs::is_regular_file(beside, ec)) {
      options.engine = torvaio::fromPath(beside);
    } else {
      const std::string why = torvaio::fileProblem(torvaio::fromPath(beside));
      options.engineTried = torvaio::fromPath(beside) + " " + (why.empty() ? "is not a program" : why);
    }
  } else {
    // The path tried, and exactly why it is no engine.
    std::string why = torvaio::fileProblem(options.engine);
#ifndef _WIN32
    if (why.empty() && ::access(options.engine.c_str(), X_OK) != 0) why = "is not executable";
#endif
    if (!why.empty()) {
      std::fprintf(stderr, "torva-edit: --engine %s: %s; the 3D view stays empty and Play cannot start\n",
                   options.engine.c_str(), why.c_str());
      options.engineTried = "--engine " + options.engine + " " + why;
      options.engine.clear();
    }
  }
  options.configDir = torvaedit::configFolder();
  options.stateDir = torvaedit::recoveryFolder();

  // The editor's run; a termination signal ends it as a request, after which the process ends
  // as the signal would have ended it.
  if (const int code = runEditor(options); code >= 0) return code;
  torvaedit::endBySignal(torvaedit::pendingSignal());
}

