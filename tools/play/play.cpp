// torva-play: runs the game's start-up and one frameTick per script tick through the headless
// backend, and writes the state trace, frames and sounds of the run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "files.h"
#include "app/app.h"
#include "game/game.h"
#include "keyscript.h"
#include "output.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "world/world.h"
#include "render/render.h"

namespace fs = std::filesystem;
using namespace torvareplay;

namespace {
using torvacli::kExitBadCommandLine;
using torvacli::kExitBadInput;   // a bad script, a file that cannot be read or written
using torvacli::kExitOk;
constexpr uint32_t kTickMs = 16;     // the virtual clock advances one frame interval per tick

const char* const kUsage =
    "usage: torva-play [--level FILE] [--pack FILE] [--assets DIR] [--trace FILE]\n"
    "                  [--shot TICK:FILE]... [--sounds FILE] [--no-draw] SCRIPT\n"
    "  SCRIPT           key script: one line per span, 'TICKS KEY...' or 'TICKS -'\n"
    "  --level FILE     the game's level argument (a name under assets\\ or a path)\n"
    "  --pack FILE      use this texture pack instead of assets\\textures\\texturepack.bin\n"
    "  --assets DIR     use DIR as the game's assets folder (default ./assets)\n"
    "  --trace FILE     the state after every tick, one JSON object a line\n"
    "  --shot TICK:FILE the frame after tick TICK (1 = the first), .bmp or .png (repeatable)\n"
    "  --sounds FILE    the sounds asked to play and stop, with their ticks\n"
    "  --no-draw        skip the drawing steps (timing runs; state is the same, frames are not)\n";

struct Shot {
  uint64_t tick = 0;
  std::string file;
  std::vector<uint8_t> bytes;   // the encoded frame, kept until the run has succeeded
  bool written = false;
};

struct Options {
  std::string script;
  bool hasLevel = false;
  std::string level;
  std::string pack;
  std::string assets;
  std::string trace;
  std::string sounds;
  std::vector<Shot> shots;
  bool noDraw = false;
};

int usageError(const std::string& message) {
  std::fprintf(stderr, "torva-play: %s\n%s", message.c_str(), kUsage);
  return kExitBadCommandLine;
}

int inputError(const std::string& message) {
  std::fprintf(stderr, "torva-play: %s\n", message.c_str());
  return kExitBadInput;
}

bool parseTick(const std::string& text, uint64_t& tick) {
  if (text.empty() || text.size() > 10) return false;
  tick = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    tick = tick * 10 + static_cast<uint64_t>(c - '0');
  }
  return tick >= 1 && tick <= 0xFFFFFFFFull;
}

// Returns -1 when the options are good, else the exit code (after the message).
int parseOptions(int argc, char** argv, Options& o) {
  CLI::App app{"torva-play"};
  app.set_help_flag();   // --help prints kUsage, the usage every message shows
  app.allow_extras();    // unknown options are named by the check below
  bool help = false, version = false;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_flag("--no-draw", o.noDraw);
  // Each option may be given once; a vector shows a second time.
  std::vector<std::string> level, pack, assets, trace, sounds, shots, scripts;
  const std::pair<const char*, std::vector<std::string>*> once[] = {
      {"--level", &level}, {"--pack", &pack}, {"--assets", &assets}, {"--trace", &trace}, {"--sounds", &sounds}};
  for (const auto& [name, values] : once) app.add_option(name, *values)->allow_extra_args(false);
  app.add_option("--shot", shots)->allow_extra_args(false);
  app.add_option("SCRIPT", scripts);
  if (torvacli::describeIfAsked(app, argc, argv)) return kExitOk;   // for the manual page and completion
  // An option without its value, last or as "--name=", is named as such (the parser would take
  // the next argument for the second).
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const std::string name = arg.substr(0, arg.find('='));
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option == nullptr || option->get_items_expected_max() == 0) continue;   // a flag takes none
    if (arg == name + "=" || (arg == name && i + 1 == argc)) return usageError(name + " needs a value");
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return usageError(e.what());
  }
  if (version) {
    std::printf("torva-play %s\n", TORVA_VERSION);
    return kExitOk;
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // What the parser did not take: unknown options, and arguments after "--" (scripts).
  std::vector<std::string> rest;
  for (const std::string& extra : app.remaining()) {
    if (extra != "--") rest.push_back(extra);
  }
  for (const std::string& extra : rest) {
    if (extra.size() > 1 && extra[0] == '-') return usageError("unknown option '" + extra.substr(0, extra.find('=')) + "'");
  }
  for (const auto& [name, values] : once) {
    if (values->size() > 1) return usageError(std::string(name) + " given twice");
    for (const std::string& v : *values) {
      if (v.empty()) return usageError(std::string(name) + " needs a value");
    }
  }
  for (const std::string& value : shots) {
    const size_t colon = value.find(':');
    Shot shot;
    if (colon == std::string::npos || !parseTick(value.substr(0, colon), shot.tick) || colon + 1 == value.size()) {
      return usageError("--shot wants TICK:FILE with TICK from 1, not '" + value + "'");
    }
    shot.file = value.substr(colon + 1);
    std::string ext = shot.file.size() >= 4 ? shot.file.substr(shot.file.size() - 4) : "";
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext != ".png" && ext != ".bmp") {
      return usageError("--shot " + shot.file + ": a frame is written as BMP or PNG only; name it .bmp or .png");
    }
    o.shots.push_back(shot);
  }
  scripts.insert(scripts.end(), rest.begin(), rest.end());
  if (scripts.size() > 1) return usageError("more than one script: '" + scripts[0] + "' and '" + scripts[1] + "'");
  const bool haveScript = scripts.size() == 1;
  if (haveScript) o.script = scripts[0];
  o.hasLevel = !level.empty();
  if (o.hasLevel) o.level = level[0];
  if (!pack.empty()) o.pack = pack[0];
  if (!assets.empty()) o.assets = assets[0];
  if (!trace.empty()) o.trace = trace[0];
  if (!sounds.empty()) o.sounds = sounds[0];
  if (!haveScript) return usageError("no script given");
  if (o.hasLevel) {
    if (o.level.size() > kCommandArgMaxChars) {
      return usageError("--level: the game takes at most 258 characters");
    }
    if (o.level.find('"') != std::string::npos) {
      return usageError("--level: a level name cannot hold a double quote");
    }
    if (o.level.compare(0, 10, "--preview:") == 0) {
      return usageError("--level: '--preview:' would start the editor preview, not the game");
    }
  }
  if (o.noDraw && !o.shots.empty()) return usageError("--shot needs frames: drop --no-draw");
  return -1;
}

// The script is read whole and bounded, and a pipe or a device in its place is refused
// rather than waited on.
bool readWhole(const std::string& path, std::string& text) {
  const std::optional<std::vector<uint8_t>> bytes = torvaio::readFile(path);
  if (!bytes) return false;
  text.assign(bytes->begin(), bytes->end());
  return true;
}

// Game content (a texture pack) is read as the game reads it: through the file service, so a
// pipe or a device fails at once as a missing file does instead of waiting for a writer.
bool readContent(const std::string& path, std::string& bytes) {
  const PlatformFile f = platformOpenRead(path.c_str());
  if (f == kInvalidFile) return false;
  const uint32_t size = platformFileSize(f);
  bool ok = size < 0xFFFFFFFEu;
  if (ok) {
    bytes.assign(size, '\0');
    uint32_t done = 0;
    ok = platformRead(f, bytes.data(), size, &done) && done == size;
  }
  platformClose(f);
  return ok;
}

// Copies the game's screenshot from the scratch folder to `to` the way the game writes it: a new
// temporary file beside `to` (never through a link), synced, then moved over it, so the old file
// stays whole when anything fails, and a read-only one is kept.
bool copyScreenshotBack(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!readContent(from, bytes)) return false;
  char temp[4096];
  const PlatformFile f = platformCreateTemporary((to + ".tmp").c_str(), temp, sizeof temp);
  if (f == kInvalidFile) return false;
  uint32_t done = 0;
  const bool written = platformWrite(f, bytes.data(), static_cast<uint32_t>(bytes.size()), &done) &&
                       done == bytes.size();
  const bool stored = platformFinishWrite(f) && written;
  if (stored && platformReplaceFile(temp, to.c_str())) return true;
  platformDeleteFile(temp);
  return false;
}

// A scratch game folder (assets copied in) that is removed when the run ends.
struct PlayFolder {
  fs::path path;
  fs::path home;
  ~PlayFolder() {
    if (path.empty()) return;
    std::error_code ec;
    fs::current_path(home, ec);
    fs::remove_all(path, ec);
  }
};

std::string absolute(const std::string& p) {
  if (p.empty()) return p;
  std::error_code ec;
  const fs::path a = fs::absolute(torvaio::toPath(p), ec);
  return ec ? p : torvaio::fromPath(a);
}

// The script, read and parsed; every shot's tick must lie within it. -1 or the exit code.
int loadScript(const Options& o, KeyScript& script) {
  std::string text;
  if (!readWhole(o.script, text)) return inputError("cannot read the script " + o.script);
  std::string error;
  if (!parseKeyScript(text, script, error)) return inputError(o.script + ": " + error);
  for (const Shot& s : o.shots) {
    if (s.tick > script.totalTicks) {
      return usageError("--shot " + std::to_string(s.tick) + ": the script has only " +
                        std::to_string(script.totalTicks) + " ticks");
    }
  }
  return -1;
}

// With --assets or --pack, a scratch game folder holding a copy of the assets (and the pack in
// the game's place for it) becomes the current folder. -1 or the exit code.
int enterPlayFolder(const Options& o, PlayFolder& folder) {
  if (o.assets.empty() && o.pack.empty()) return -1;
  std::error_code ec;
  const fs::path home = fs::current_path();
  const fs::path source = o.assets.empty() ? fs::path("assets") : torvaio::toPath(o.assets);
  if (!o.assets.empty() && !fs::is_directory(source, ec)) {
    return inputError("cannot read the assets folder " + o.assets);
  }
  std::string pack;
  if (!o.pack.empty() && !readContent(o.pack, pack)) {
    return inputError("cannot read the texture pack " + o.pack);
  }
  const fs::path base = fs::temp_directory_path(ec);
  for (uint32_t n = 0; n < 1000 && folder.path.empty(); ++n) {
    const fs::path candidate = base / ("torva-play-" + std::to_string(
        static_cast<uint32_t>(fs::file_time_type::clock::now().time_since_epoch().count()) + n));
    if (fs::create_directory(candidate, ec)) folder.path = candidate;
  }
  if (folder.path.empty()) return inputError("cannot make a scratch folder in " + torvaio::fromPath(base));
  folder.home = home;
  const fs::path assets = folder.path / "assets";
  if (fs::is_directory(source, ec)) {
    fs::copy(source, assets, fs::copy_options::recursive, ec);
    if (ec) return inputError("cannot copy the assets folder " + torvaio::fromPath(source) + ": " + ec.message());
  }
  if (!o.pack.empty()) {
    fs::create_directories(assets / "textures", ec);
    if (!torvaio::writeFileAtomic(torvaio::fromPath(assets / "textures" / "texturepack.bin"), pack).empty()) {
      return inputError("cannot place the texture pack in " + torvaio::fromPath(assets));
    }
  }
  fs::current_path(folder.path, ec);
  if (ec) return inputError("cannot enter " + torvaio::fromPath(folder.path));
  return -1;
}

// The level argument must name a file the game can open (the game's own path resolution).
int checkLevelOpens(const Options& o) {
  if (!o.hasLevel) return -1;
  char path[kLevelPathSize];
  if (!resolveLevelPath(o.level.c_str(), path)) {
    return inputError("cannot read the level " + o.level + " (" + levelLoadError + ")");
  }
  const PlatformFile f = platformOpenRead(path);
  if (f == kInvalidFile) {
    return inputError("cannot read the level " + o.level + " (opened as " + path + ")");
  }
  platformClose(f);
  return -1;
}

// The run's outputs, kept in memory until the run has succeeded and then written all or none
// (torvaio::writeFilesAtomic: fresh temporary names in each destination's folder, never
// through a link, renamed into place only when every one is complete).
struct RunFiles {
  bool tracing = false;
  std::string trace;   // one JSON object a line
};

// Each destination is tried before the run: a file created under a fresh name in its folder
// and removed again, so a path that cannot be written stops the run before it starts.
bool canWrite(const std::string& path) {
  std::error_code ec;
  if (fs::exists(torvaio::toPath(path), ec) && !fs::is_regular_file(torvaio::toPath(path), ec)) return false;   // a folder, a device, a pipe
  std::string temp;
  if (!torvaio::writeTempFile(path, "", 0, temp).empty()) return false;
  fs::remove(torvaio::toPath(temp), ec);
  return true;
}

int checkOutputs(const Options& o, RunFiles& f) {
  if (!o.trace.empty()) {
    if (!canWrite(o.trace)) return inputError("cannot write the trace " + o.trace);
    f.tracing = true;
  }
  for (const Shot& s : o.shots) {
    if (!canWrite(s.file)) return inputError("cannot write the frame " + s.file);
  }
  if (!o.sounds.empty() && !canWrite(o.sounds)) return inputError("cannot write the sound list " + o.sounds);
  return -1;
}

// The game's start-up, then one frameTick per script tick with the span's keys, writing the
// trace and the shots as it goes. The ticks run go to `tick`; -1 or the exit code.
int runScript(Options& o, const KeyScript& script, RunFiles& f, uint32_t& tick, size_t& startupSounds) {
  headlessReset();
  headlessState.commandLine = o.hasLevel ? "torva-play \"" + o.level + "\"" : "torva-play";
  parseCommandLine();
  initGame();
  startupSounds = headlessState.sounds.size();

  tick = 0;
  bool escWasDown = false;
  for (const KeySpan& span : script.spans) {
    for (uint32_t i = 0; i < span.ticks; ++i) {
      std::memset(headlessState.keyDown, 0, sizeof headlessState.keyDown);
      bool escDown = false;
      for (int32_t vk : span.keys) {
        headlessState.keyDown[vk] = true;
        escDown = escDown || vk == kVkEscape;
      }
      headlessState.foreground = !span.unfocused;
      // Pressing Esc in the focused window sends its key-down message, which ends the run
      // before the frame; Esc already held when focus returns is the game's own poll.
      if (escDown && !escWasDown && headlessState.foreground) {
        headlessState.messages.push_back({kMsgKeyDown, static_cast<uintptr_t>(kVkEscape)});
      }
      escWasDown = escDown;
      if (shell.running == 0 || platformDrainMessages()) return -1;
      headlessState.now += kTickMs;
      frameClock.lastFrameTick = headlessState.now;
      if (o.noDraw) {
        frameTickWithoutDrawing();
      } else {
        frameTick();
      }
      ++tick;
      headlessState.presentTicks.clear();   // a long run keeps no per-tick history
      if (f.tracing) {
        f.trace += traceLine(tick, liveLevelName);
        f.trace += '\n';
      }
      for (Shot& s : o.shots) {
        if (s.tick != tick) continue;
        std::string ext = s.file.substr(s.file.size() - 4);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        const bool png = ext == ".png";
        s.bytes = png ? encodePng(framebuffer) : encodeBmp(framebuffer);
        s.written = true;
      }
    }
  }
  return -1;
}

// The sounds asked to play and stop, one a line with the tick that asked.
std::string soundList(size_t startupSounds) {
  std::string list;
  for (size_t i = 0; i < headlessState.sounds.size(); ++i) {
    const HeadlessSound& s = headlessState.sounds[i];
    const uint32_t at = i < startupSounds ? 0 : s.tick + 1;   // asked during tick `at`
    list += std::to_string(at);
    if (s.path.empty()) {
      list += " stop\n";
    } else {
      list += (s.flags & kSndLoop) != 0 ? " loop " : " play ";
      list += s.path + "\n";
    }
  }
  return list;
}

// Everything is written at once: the trace, the shots in tick order (of two shots into one
// file the later tick's stays) and the sound list. A shot the run never reached writes nothing.
int writeOutputs(const Options& o, const RunFiles& f, size_t startupSounds) {
  std::vector<torvaio::OutputFile> files;
  if (f.tracing) files.push_back({o.trace, std::vector<uint8_t>(f.trace.begin(), f.trace.end())});
  std::vector<const Shot*> byTick;
  for (const Shot& s : o.shots) {
    if (s.written) byTick.push_back(&s);
  }
  std::stable_sort(byTick.begin(), byTick.end(), [](const Shot* a, const Shot* b) { return a->tick < b->tick; });
  for (const Shot* s : byTick) files.push_back({s->file, s->bytes});
  if (!o.sounds.empty()) {
    const std::string list = soundList(startupSounds);
    files.push_back({o.sounds, std::vector<uint8_t>(list.begin(), list.end())});
  }
  const std::string error = torvaio::writeFilesAtomic(files);
  if (!error.empty()) return inputError(error + " (nothing of the run was written)");
  return -1;
}

int play(int argc, char** argv) {
  Options o;
  if (const int code = parseOptions(argc, argv, o); code >= 0) return code;
  KeyScript script;
  if (const int code = loadScript(o, script); code >= 0) return code;

  // Output paths are taken from where we were started, before a scratch folder is entered.
  o.trace = absolute(o.trace);
  o.sounds = absolute(o.sounds);
  for (Shot& s : o.shots) s.file = absolute(s.file);

  PlayFolder folder;
  if (const int code = enterPlayFolder(o, folder); code >= 0) return code;
  if (const int code = checkLevelOpens(o); code >= 0) return code;
  RunFiles files;
  if (const int code = checkOutputs(o, files); code >= 0) return code;

  uint32_t tick = 0;
  size_t startupSounds = 0;
  if (const int code = runScript(o, script, files, tick, startupSounds); code >= 0) return code;
  if (const int code = writeOutputs(o, files, startupSounds); code >= 0) return code;

  if (!folder.path.empty()) {
    std::error_code ec;
    const fs::path shot = folder.path / kScreenshotName;
    if (fs::exists(fs::symlink_status(shot, ec))) {
      const std::string home = torvaio::fromPath(folder.home / kScreenshotName);
      if (!copyScreenshotBack(torvaio::fromPath(shot), home)) {
        return inputError("cannot replace the screenshot " + home + " (the old one is kept)");
      }
    }
  }
  for (const Shot& s : o.shots) {
    if (!s.written) {
      std::fprintf(stderr, "torva-play: the run ended at tick %u; %s not written\n", tick,
                   s.file.c_str());
    }
  }
  return kExitOk;
}
}  // namespace

int main(int argc, char** argv) {
  torvaio::Utf8Arguments utf8(argc, argv);   // paths in UTF-8 on Windows too
  return play(utf8.argc(), utf8.argv());
}
