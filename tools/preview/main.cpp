// torva-preview: drives the engine's preview server as an editor would, and saves the frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "CLI.hpp"
#include "cli.h"
#include "files.h"
#include "preview_client.h"

using namespace torvapreview;

namespace {

// Plays the editor's side of a block of memory shared with an engine it starts as a child process.
// The command line is first put back into written order, then applied option by option to one
// Request and a set of session settings. The block and its header are made before the engine
// starts; after that the two sides take turns through the block's state word, which is stored last
// for each request and watched until the frame is back. Steps that can end the session return -1
// to go on or an exit code, which main passes on.
const char* kUsage =
    "usage: torva-preview --engine PATH [options]\n"
    "Creates the shared block, starts PATH --preview:NAME, sends requests and saves the frame.\n"
    "request:\n"
    "  --level FILE            grid, entities, colours and start pose from a level file or source (.toml)\n"
    "  --cam X,Y,ANGLE         camera in world units and angle units\n"
    "  --ceiling C, --floor C  colours 0xRRGGBB\n"
    "  --cell X,Y,V            set one grid cell (repeatable)\n"
    "  --entity I,X,Y,SPRITE,SCALE   set entity record I (repeatable)\n"
    "  --entity-count N        entities the engine checks and draws\n"
    "  --caption TEXT          caption text (\\n separates lines); implies nothing without --overlay\n"
    "  --caption-fill N        a caption of N bytes 'A' (no terminator when N is 96)\n"
    "  --overlay               the cutscene look: letterbox, skip hint, caption, fade\n"
    "  --fade N                fade level 0..16 (checked only with --overlay)\n"
    "  --texture-pack FILE     textures from a texture pack (slots past its count are black)\n"
    "  --texture-fill SLOT,C   fill one texture slot with a colour (repeatable)\n"
    "  --texture-revision N    revision sent with the textures (default: 1 with textures, else 0xFFFFFFFF)\n"
    "session:\n"
    "  --name NAME             block name (default torva-preview-PID)\n"
    "  --frames N              requests to send (default 1); each turns the camera by --turn\n"
    "  --turn D                angle step between frames (default 0)\n"
    "  --out FILE.png          write the last frame\n"
    "  --idle-ms N             before the first request and after each frame, leave the engine\n"
    "                          idle N ms and check it keeps waiting\n"
    "  --end quit|editor-exit|none   how the session ends (default quit)\n"
    "  --stand-in-editor       name a stand-in child process as the editor (editor-exit ends it)\n"
    "  --timeout-ms N          how long to wait for each frame or for the engine's end (default 10000)\n"
    "  --bench N               measure N round trips with unchanged textures\n"
    "faults, to see how the engine refuses them:\n"
    "  --magic TEXT, --block-version N, --editor-pid N, --block-size N, --engine-arg ARG\n"
    "  --raw FIELD=VALUE       write a 32-bit request field as given (camX, camY, entityCount, ...)\n"
    "Prints 'frame K ready', 'engine waiting', 'engine exit code C'. Exit status: 0 when every frame\n"
    "came back and the engine ended with 0; 3 when the engine ended early; 1 on a file error; 2 on a\n"
    "wrong command line.\n";

// Being [[noreturn]], it lets the parsers go straight on after a failed check as if the value were
// good. It leaves through std::exit, not through a return to main as fileError does.
[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "torva-preview: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

// A file that cannot be read or written, or a block or process that cannot be made; returned
// from main, so the block and the processes made so far are ended.
int fileError(const std::string& message) {
  std::fprintf(stderr, "torva-preview: %s\n", message.c_str());
  return 1;
}

// Base 0 takes decimal, 0x hexadecimal and leading-zero octal: "0x10" gives 16 and "010" gives 8.
// Signed and unsigned 32-bit values are both accepted and share one bit pattern, so "-1" and
// "0xFFFFFFFF" return the same number; callers that need a sign cast it back.
uint32_t parseNumber(const std::string& text, const std::string& option) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would make a good number look bad.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  // The empty test is needed because strtoll stops at once on "" with *end already 0, which would
  // otherwise pass as the number 0. Trailing text such as "12x" leaves *end at 'x' and is refused.
  if (text.empty() || *end != 0 || errno != 0 || v < -2147483648LL || v > 0xFFFFFFFFLL) {
    usageError(option + ": '" + text + "' is not a 32-bit number");
  }
  return static_cast<uint32_t>(v);
}

std::vector<uint32_t> parseList(const std::string& text, size_t count, const std::string& option) {
  std::vector<uint32_t> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // For the last number comma is npos, and npos - start is a length past the end, which substr
    // cuts to what is left. An empty piece, as in "1,,3" or "1,2,", is refused by parseNumber.
    out.push_back(parseNumber(text.substr(start, comma - start), option));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (out.size() != count) usageError(option + ": expected " + std::to_string(count) + " comma-separated numbers");
  return out;
}

// A field name and the 32 bits to put there. sendRequests applies these after the ordinary request
// is written, so they win over the values set by the other options.
struct RawField {
  std::string name;
  uint32_t value;
};

// Finds the field by name in a table of byte offsets, so one table serves fields of different
// types, and copies the four bytes unchanged with no range check: that is how values the ordinary
// options would refuse reach the engine.
void writeRaw(PreviewBlock& block, const RawField& f) {
  static const struct { const char* name; size_t offset; } fields[] = {
      {"camX", offsetof(PreviewBlock, camX)}, {"camY", offsetof(PreviewBlock, camY)},
      {"camAngle", offsetof(PreviewBlock, camAngle)}, {"ceilingColor", offsetof(PreviewBlock, ceilingColor)},
      {"floorColor", offsetof(PreviewBlock, floorColor)}, {"entityCount", offsetof(PreviewBlock, entityCount)},
      {"overlay", offsetof(PreviewBlock, overlay)}, {"fadeLevel", offsetof(PreviewBlock, fadeLevel)},
      {"textureRevision", offsetof(PreviewBlock, textureRevision)},
  };
  for (const auto& field : fields) {
    if (f.name == field.name) {
      std::memcpy(reinterpret_cast<unsigned char*>(&block) + field.offset, &f.value, 4);
      return;
    }
  }
  usageError("--raw: no request field named '" + f.name + "'");
}

// With state 0 or 2 the engine must keep polling: watch it for ms and report.
bool staysWaiting(ChildProcess& engine, const PreviewBlock& block, uint32_t ms) {
  // The state on entry is the one that must still stand at the end. False means that the engine
  // ended or the state moved, and callers treat either as an early end. The 1 ms sleep keeps the
  // watch from using a whole processor while still noticing an exit quickly.
  const uint32_t state = loadState(block);
  const uint64_t end = nowMicros() + static_cast<uint64_t>(ms) * 1000;
  while (nowMicros() < end) {
    if (!engine.running()) return false;
    sleepMillis(1);
  }
  if (loadState(block) != state) return false;
  std::printf("engine waiting (state %u, %u ms)\n", state, ms);
  return true;
}

// An early end gives 3 even when the engine's own code is 0, because it stopped before it was
// asked to. Otherwise 0 stays 0 and any other engine code becomes 3; the real code is only
// printed.
int finish(ChildProcess& engine, bool early) {
  std::printf("engine exit code %d\n", engine.exitCode());
  std::fflush(stdout);
  if (early) return 3;
  return engine.exitCode() == 0 ? 0 : 3;
}

// The command line read by CLI11 and given back in its order as NAME VALUE pairs (a flag alone),
// so that options apply in the order written (a --cell after --level changes the level's cell).
std::vector<std::string> orderedArguments(int argc, char** argv) {
  static const char* const kFlags[] = {"--help", "--version", "--overlay", "--stand-in-editor"};
  static const char* const kValued[] = {
      "--engine", "--level", "--cam", "--ceiling", "--floor", "--cell", "--entity", "--entity-count",
      "--caption", "--caption-fill", "--fade", "--texture-pack", "--texture-fill", "--texture-revision",
      "--name", "--frames", "--turn", "--out", "--idle-ms", "--end", "--timeout-ms", "--bench", "--magic",
      "--block-version", "--editor-pid", "--block-size", "--engine-arg", "--raw"};
  CLI::App app{"torva-preview"};
  app.set_help_flag();   // --help prints kUsage
  app.allow_extras();    // what is left is named as an unknown option
  std::map<const CLI::Option*, std::string> names;
  // Registered apart from the other flags so that -h and --help both come back as "--help". The
  // loop below skips it, since CLI11 throws when a name is added twice.
  names[app.add_flag("-h,--help")] = "--help";
  for (const char* flag : kFlags) {
    if (std::string(flag) != "--help") names[app.add_flag(flag)] = flag;
  }
  // Sized in full before the loop: CLI11 keeps a reference to each inner vector, and growing the
  // outer one later would leave those references dangling.
  std::vector<std::vector<std::string>> values(std::size(kValued));
  std::map<const CLI::Option*, std::vector<std::string>*> valuesOf;
  for (size_t i = 0; i < std::size(kValued); ++i) {
    // A vector option would by default take several words after it. With one value per occurrence,
    // a stray word is left over and reported, and the values stay in step with parse_order below.
    CLI::Option* option = app.add_option(kValued[i], values[i])->allow_extra_args(false);
    names[option] = kValued[i];
    valuesOf[option] = &values[i];
  }
  if (torvacli::describeIfAsked(app, argc, argv)) std::exit(0);   // for the manual page and completion
  // An option without its value, last or as "--name=", is named as such (the parser would take
  // the next argument for the second).
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Without an '=' find gives npos and the name is the whole argument. "--raw=camX=5" gives
    // "--raw" and passes, while "--level=" equals its name plus "=" and is refused.
    const std::string name = arg.substr(0, arg.find('='));
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option == nullptr || valuesOf.count(option) == 0) continue;
    if (arg == name + "=" || (arg == name && i + 1 == argc)) usageError(name + " needs a value");
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    usageError(e.what());
  }
  const std::vector<std::string> rest = app.remaining();
  if (!rest.empty()) usageError("unknown option '" + rest[0].substr(0, rest[0].find('=')) + "'");
  std::vector<std::string> ordered;
  // Counts the values already handed out for each option, because parse_order names an option once
  // per occurrence while its values lie together in one vector. For "--cell A --level F --cell B"
  // the count for --cell is 0 and then 1, giving back A, F, B in their places.
  std::map<const CLI::Option*, size_t> taken;
  for (const CLI::Option* option : app.parse_order()) {
    ordered.push_back(names[option]);
    if (auto v = valuesOf.find(option); v != valuesOf.end()) ordered.push_back((*v->second)[taken[option]++]);
  }
  return ordered;
}

// Everything the command line asks for.
struct Options {
  // The defaults describe an ordinary session: one frame, then quit. The magic, version and block
  // size differ from the regular ones only when a fault is asked for.
  std::string enginePath, name, outPath, endMode = "quit", engineArg, magic = "TVPV";
  Request request;
  // The have flags tell a given value from a default, so 0 can be asked for as the editor's
  // process number and an empty text as the engine's argument.
  bool standIn = false, haveEngineArg = false, haveEditorPid = false;
  uint32_t frames = 1, turn = 0, idleMs = 0, timeoutMs = 10000, benchCount = 0;
  uint32_t blockVersion = kPreviewVersion, blockSize = kPreviewBlockSize;
  uint32_t editorPid = 0;
  std::vector<RawField> raw;
};

// Reads the options in order (a level or pack is read where it is named, so a bad file is
// reported before any later option). -1 to go on, else the exit code; a wrong command line
// exits 2 from usageError.
int parseOptions(const std::vector<std::string>& args, Options& o) {
  Request& request = o.request;
  bool haveTextures = false, haveRevision = false;
  std::vector<uint32_t> textures;
  std::string error;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i past the value, so each branch must call it once only. The reference a was bound
    // before the step and still names the option in messages afterwards.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) usageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("torva-preview %s\n", TORVA_VERSION);
      return 0;
    } else if (a == "--engine") o.enginePath = value();
    else if (a == "--level") {
      const std::string path = value();
      if (!readLevelFile(path, request, error)) return fileError(error);
    } else if (a == "--cam") {
      const auto v = parseList(value(), 3, a);
      request.camX = v[0], request.camY = v[1], request.camAngle = v[2];
    } else if (a == "--ceiling") request.ceilingColor = parseNumber(value(), a);
    else if (a == "--floor") request.floorColor = parseNumber(value(), a);
    else if (a == "--cell") {
      const auto v = parseList(value(), 3, a);
      if (v[0] > 31 || v[1] > 31) usageError("--cell: x and y must be 0 to 31");
      if (v[2] > 255) usageError("--cell: a cell is one byte, 0 to 255");
      // Cells lie row by row, 32 to a row: x 3, y 2 is index 3 + 2 * 32 = 67. The checks above
      // keep the index within 0 to 1023 and stop a value such as 256 from being cut to 0 by the
      // cast.
      request.mapCells[v[0] + v[1] * 32] = static_cast<uint8_t>(v[2]);
    } else if (a == "--entity") {
      const auto v = parseList(value(), 5, a);
      if (v[0] > 31) usageError("--entity: the index must be 0 to 31");
      // The casts bring negative numbers back from their unsigned form: -5 was parsed as
      // 0xFFFFFFFB. Setting a record leaves entityCount as it was; that has its own option.
      request.entities[v[0]] = Entity{static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]), v[3],
                                      static_cast<int32_t>(v[4]), 0, 0};
    } else if (a == "--entity-count") request.entityCount = parseNumber(value(), a);
    else if (a == "--caption") {
      std::string text = value();
      // Each pass shortens the text by one character, and a line break cannot form a new
      // backslash-n pair, so searching again from the start comes to an end.
      for (size_t p; (p = text.find("\\n")) != std::string::npos;) text.replace(p, 2, "\n");
      // Cleared first so that a short caption does not keep the tail of an earlier one. A text as
      // long as the field or longer fills it with no terminator, and the rest is dropped.
      std::memset(request.caption, 0, sizeof request.caption);
      std::memcpy(request.caption, text.data(), std::min(text.size(), sizeof request.caption));
    } else if (a == "--caption-fill") {
      const uint32_t n = parseNumber(value(), a);
      if (n > sizeof request.caption) usageError("--caption-fill: at most 96 bytes");
      std::memset(request.caption, 0, sizeof request.caption);
      std::memset(request.caption, 'A', n);
    } else if (a == "--overlay") request.overlay = 1;
    else if (a == "--fade") request.fadeLevel = parseNumber(value(), a);
    else if (a == "--texture-pack") {
      const std::string path = value();
      if (!readTexturePack(path, textures, error)) return fileError(error);
      haveTextures = true;
    } else if (a == "--texture-fill") {
      const auto v = parseList(value(), 2, a);
      if (v[0] > 15) usageError("--texture-fill: the slot must be 0 to 15");
      // Slots start at 0 only when no textures exist yet. After a --texture-pack the fill changes
      // just its own slot.
      if (textures.empty()) textures.assign(static_cast<size_t>(kTextureSlots) * kTexels, 0);
      std::fill(textures.begin() + v[0] * kTexels, textures.begin() + (v[0] + 1) * kTexels, v[1]);
      haveTextures = true;
    } else if (a == "--texture-revision") {
      request.textureRevision = parseNumber(value(), a);
      haveRevision = true;
    } else if (a == "--name") o.name = value();
    else if (a == "--frames") o.frames = parseNumber(value(), a);
    else if (a == "--turn") o.turn = parseNumber(value(), a);
    else if (a == "--out") {
      o.outPath = value();
      std::string ext = o.outPath.size() >= 4 ? o.outPath.substr(o.outPath.size() - 4) : "";
      // Lower-cased so that ".PNG" is accepted too. The lambda takes unsigned char because tolower
      // is undefined for negative char values. Checking the name here reports a wrong one before
      // the engine is started.
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext != ".png") usageError("--out " + o.outPath + ": the frame is written as PNG only; name it .png");
    }
    else if (a == "--idle-ms") o.idleMs = parseNumber(value(), a);
    else if (a == "--end") {
      o.endMode = value();
      if (o.endMode != "quit" && o.endMode != "editor-exit" && o.endMode != "none") usageError("--end: quit, editor-exit or none");
    } else if (a == "--stand-in-editor") o.standIn = true;
    else if (a == "--timeout-ms") o.timeoutMs = parseNumber(value(), a);
    else if (a == "--bench") o.benchCount = parseNumber(value(), a);
    else if (a == "--magic") o.magic = value();
    else if (a == "--block-version") o.blockVersion = parseNumber(value(), a);
    else if (a == "--editor-pid") {
      o.editorPid = parseNumber(value(), a);
      o.haveEditorPid = true;
    } else if (a == "--block-size") o.blockSize = parseNumber(value(), a);
    else if (a == "--engine-arg") {
      o.engineArg = value();
      o.haveEngineArg = true;
    } else if (a == "--raw") {
      const std::string v = value();
      const size_t eq = v.find('=');
      if (eq == std::string::npos) usageError("--raw: FIELD=VALUE");
      o.raw.push_back({v.substr(0, eq), parseNumber(v.substr(eq + 1), a)});
    } else usageError("unknown option '" + a + "'");
  }
  if (o.enginePath.empty()) usageError("--engine PATH is required");
  if (o.endMode == "editor-exit" && !o.standIn) usageError("--end editor-exit needs --stand-in-editor");
  if (haveTextures) {
    request.textures = textures;
    // A revision given on the command line stands, whether it came before or after the textures.
    if (!haveRevision) request.textureRevision = 1;
  }
  // The process number keeps the blocks of two sessions running at once apart.
  if (o.name.empty()) o.name = "torva-preview-" + std::to_string(currentProcessId());
  return -1;
}

// The block's header as an editor (or a fault asked for) writes it.
void writeBlockHeader(const Options& o, PreviewBlock& block, uint32_t pid) {
  // Only the header words: a short block (--block-size) holds nothing more.
  if (o.blockSize < offsetof(PreviewBlock, camX)) return;
  // The regular header goes in first and the chosen magic and version over it; in the other order
  // initBlock could undo a requested fault.
  initBlock(block, pid);
  // A magic shorter than four characters is padded with zeros, and a longer one is cut to four.
  std::memset(block.magic, 0, 4);
  std::memcpy(block.magic, o.magic.data(), std::min<size_t>(o.magic.size(), 4));
  std::memcpy(&block.version, &o.blockVersion, 4);
}

// The requests of the session, each waited for. -1 when every frame came back, else the exit
// code of an early end.
int sendRequests(const Options& o, PreviewBlock& block, ChildProcess& engine) {
  std::vector<uint64_t> roundTrips;
  // A bench count takes the place of --frames.
  const uint32_t total = o.benchCount > 0 ? o.benchCount : o.frames;
  const uint64_t benchStart = nowMicros();
  for (uint32_t k = 0; k < total; ++k) {
    Request r = o.request;
    // Counted from the starting angle, not from the last request. Unsigned arithmetic wraps, so a
    // negative turn works: angle 10 with turn -3 gives 10 - 6 = 4 at k = 2.
    r.camAngle = o.request.camAngle + k * o.turn;
    if (k > 0) r.textures.clear();   // unchanged textures: the same revision, no rewrite
    // From its second request on, a bench changes only the angle, so copying the whole request
    // does not weigh on the rate. Everything else in the block, raw fields included, stays from
    // the first request, except that a raw camAngle is replaced.
    if (o.benchCount == 0 || k == 0) {
      writeRequest(block, r, false);
      for (const RawField& f : o.raw) writeRaw(block, f);
    } else {
      std::memcpy(&block.camAngle, &r.camAngle, 4);
    }
    storeState(block, RenderRequested);   // the last write: the request is complete
    const uint64_t sent = nowMicros();
    const WaitResult w = waitForFrame(block, engine, o.timeoutMs, o.benchCount > 0);
    if (w == WaitResult::EngineEnded) return finish(engine, true);
    // The state is printed before the kill, to show how far the exchange got. A timeout counts as
    // an early end, so the exit status is 3.
    if (w == WaitResult::TimedOut) {
      std::printf("no frame after %u ms (state %u)\n", o.timeoutMs, loadState(block));
      engine.kill();
      return finish(engine, true);
    }
    roundTrips.push_back(nowMicros() - sent);
    if (o.benchCount == 0) {
      std::printf("frame %u ready\n", k + 1);
      std::fflush(stdout);
    }
    if (o.benchCount == 0 && o.idleMs > 0 && !staysWaiting(engine, block, o.idleMs)) return finish(engine, true);
  }
  // Taken before the sort, so that sorting is not counted in the frame rate.
  const uint64_t benchEnd = nowMicros();
  if (o.benchCount > 0) {
    std::sort(roundTrips.begin(), roundTrips.end());
    // The upper middle value: of 100 sorted times this is index 50, and p99 is index 99. With one
    // request both are index 0; the list is not empty here, since a bench makes at least one
    // request and a failed one has already returned.
    const uint64_t median = roundTrips[roundTrips.size() / 2];
    const uint64_t p99 = roundTrips[std::min(roundTrips.size() - 1, roundTrips.size() * 99 / 100)];
    std::printf("round trip over %u requests: median %llu us, p99 %llu us\n", o.benchCount,
                static_cast<unsigned long long>(median), static_cast<unsigned long long>(p99));
    // The span starts before the first request, so it includes writing that one in full with its
    // textures, which weighs more when N is small.
    std::printf("frames per second with unchanged textures: %.1f\n",
                o.benchCount * 1e6 / static_cast<double>(benchEnd - benchStart));
  }
  return -1;
}

// Saves the picture, then ends the session as asked. A picture that cannot be written still
// ends the session, then exits 1.
int endSession(const Options& o, PreviewBlock& block, ChildProcess& engine, ChildProcess& standInEditor) {
  bool written = true;
  if (!o.outPath.empty()) {
    std::string error;
    // The picture is read straight out of the shared block, so this comes before the engine is
    // told to end.
    written = writePng(o.outPath, block.frame, error);
    if (written) std::printf("frame written to %s\n", o.outPath.c_str());
    else std::fprintf(stderr, "torva-preview: %s\n", error.c_str());
  }
  if (o.endMode == "quit") storeState(block, QuitRequested);
  else if (o.endMode == "editor-exit") standInEditor.kill();
  else {   // none: the engine keeps waiting and ends when this process ends
    // No exit code is waited for, so the result tells only whether the picture was written.
    engine.detach();
    return written ? 0 : 1;
  }
  if (!engine.waitExit(o.timeoutMs)) {
    std::printf("engine still running %u ms after the end was asked\n", o.timeoutMs);
    engine.kill();
    return finish(engine, true);
  }
  const int code = finish(engine, false);
  // A failed picture takes precedence over whatever the engine's end gave, 0 or 3.
  return written ? code : 1;
}

}  // namespace

int main(int mainArgc, char** mainArgv) {
  torvaio::Utf8Arguments utf8(mainArgc, mainArgv);   // paths in UTF-8 on Windows too
  const int argc = utf8.argc();
  char** argv = utf8.argv();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--stand-in-editor-process") {
    sleepMillis(120000);   // a stand-in editor: lives until it is killed
    return 0;
  }
  Options o;
  if (const int code = parseOptions(orderedArguments(argc, argv), o); code >= 0) return code;

  std::string error;
  // Declared before both child processes: locals are destroyed in reverse order, so the block
  // outlasts the objects of the processes that use it.
  SharedBlock shared;
  if (!shared.create(o.name, o.blockSize, error)) return fileError(error);
  PreviewBlock& block = *shared.block();
  ChildProcess standInEditor;
  if (o.standIn && !standInEditor.start(selfPath(argv[0]), "--stand-in-editor-process", error)) return fileError(error);
  writeBlockHeader(o, block, o.haveEditorPid ? o.editorPid : o.standIn ? standInEditor.id() : currentProcessId());

  ChildProcess engine;
  if (!engine.start(o.enginePath, o.haveEngineArg ? o.engineArg : "--preview:" + o.name, error)) return fileError(error);
  std::printf("engine started (process %u)\n", engine.id());
  std::fflush(stdout);

  if (o.idleMs > 0 && !staysWaiting(engine, block, o.idleMs)) return finish(engine, true);
  // Returns before sendRequests, which would write request fields beyond the end of such a block.
  // The result is 3 whatever code the engine gives, even when it ends by itself.
  if (o.blockSize < kPreviewBlockSize) {   // nothing can be asked of a short block: the engine must refuse it
    if (!engine.waitExit(o.timeoutMs)) engine.kill();
    return finish(engine, true);
  }
  if (const int code = sendRequests(o, block, engine); code >= 0) return code;
  return endSession(o, block, engine, standInEditor);
}
