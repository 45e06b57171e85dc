// torva-preview: drives the engine's preview server as an editor would, and saves the frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "preview_client.h"
#if TORVA_LEVEL_SOURCES
#include "files.h"
#include "../level/levelsrc.h"
#endif

using namespace torvapreview;

namespace {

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

[[noreturn]] void usageError(const std::string& message) {
  std::fprintf(stderr, "torva-preview: %s\n%s", message.c_str(), kUsage);
  std::exit(2);
}

// A level file, or a level source (.toml, any case) compiled as torva-level compiles it.
bool readLevel(const std::string& path, Request& request, std::string& error) {
  std::string ext = path.size() >= 5 ? path.substr(path.size() - 5) : "";
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext != ".toml") return readLevelFile(path, request, error);
#if TORVA_LEVEL_SOURCES
  try {
    auto text = toolio::readFile(path);
    if (!text) throw toolio::InputError(path + ": cannot read the file");
    const LevelData level = compileSource(std::string(text->begin(), text->end()), path);
    return readLevelBytes(encodeLevel(level), path, request, error);
  } catch (const toolio::InputError& e) {
    error = e.what();
    return false;
  }
#else
  error = path + ": this build reads level files only; compile the source with torva-level first";
  return false;
#endif
}

// A file that cannot be read or written, or a block or process that cannot be made; returned
// from main, so the block and the processes made so far are ended.
int fileError(const std::string& message) {
  std::fprintf(stderr, "torva-preview: %s\n", message.c_str());
  return 1;
}

uint32_t parseNumber(const std::string& text, const std::string& option) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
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
    out.push_back(parseNumber(text.substr(start, comma - start), option));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (out.size() != count) usageError(option + ": expected " + std::to_string(count) + " comma-separated numbers");
  return out;
}

struct RawField {
  std::string name;
  uint32_t value;
};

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

int finish(ChildProcess& engine, bool early) {
  std::printf("engine exit code %d\n", engine.exitCode());
  std::fflush(stdout);
  if (early) return 3;
  return engine.exitCode() == 0 ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--stand-in-editor-process") {
    sleepMillis(120000);   // a stand-in editor: lives until it is killed
    return 0;
  }
  std::string enginePath, name, outPath, endMode = "quit", engineArg, magic = "TVPV";
  Request request;
  bool haveTextures = false, haveRevision = false, standIn = false, haveEngineArg = false;
  uint32_t frames = 1, turn = 0, idleMs = 0, timeoutMs = 10000, benchCount = 0;
  uint32_t blockVersion = kPreviewVersion, blockSize = kPreviewBlockSize;
  bool haveEditorPid = false;
  uint32_t editorPid = 0;
  std::vector<RawField> raw;
  std::string error;
  std::vector<uint32_t> textures;

  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    } else if (a == "--engine") enginePath = value();
    else if (a == "--level") {
      const std::string path = value();
      if (!readLevel(path, request, error)) return fileError(error);
    } else if (a == "--cam") {
      const auto v = parseList(value(), 3, a);
      request.camX = v[0], request.camY = v[1], request.camAngle = v[2];
    } else if (a == "--ceiling") request.ceilingColor = parseNumber(value(), a);
    else if (a == "--floor") request.floorColor = parseNumber(value(), a);
    else if (a == "--cell") {
      const auto v = parseList(value(), 3, a);
      if (v[0] > 31 || v[1] > 31) usageError("--cell: x and y must be 0 to 31");
      if (v[2] > 255) usageError("--cell: a cell is one byte, 0 to 255");
      request.mapCells[v[0] + v[1] * 32] = static_cast<uint8_t>(v[2]);
    } else if (a == "--entity") {
      const auto v = parseList(value(), 5, a);
      if (v[0] > 31) usageError("--entity: the index must be 0 to 31");
      request.entities[v[0]] = Entity{static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]), v[3],
                                      static_cast<int32_t>(v[4]), 0, 0};
    } else if (a == "--entity-count") request.entityCount = parseNumber(value(), a);
    else if (a == "--caption") {
      std::string text = value();
      for (size_t p; (p = text.find("\\n")) != std::string::npos;) text.replace(p, 2, "\n");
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
      if (textures.empty()) textures.assign(static_cast<size_t>(kTextureSlots) * kTexels, 0);
      std::fill(textures.begin() + v[0] * kTexels, textures.begin() + (v[0] + 1) * kTexels, v[1]);
      haveTextures = true;
    } else if (a == "--texture-revision") {
      request.textureRevision = parseNumber(value(), a);
      haveRevision = true;
    } else if (a == "--name") name = value();
    else if (a == "--frames") frames = parseNumber(value(), a);
    else if (a == "--turn") turn = parseNumber(value(), a);
    else if (a == "--out") {
      outPath = value();
      std::string ext = outPath.size() >= 4 ? outPath.substr(outPath.size() - 4) : "";
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext != ".png") usageError("--out " + outPath + ": the frame is written as PNG only; name it .png");
    }
    else if (a == "--idle-ms") idleMs = parseNumber(value(), a);
    else if (a == "--end") {
      endMode = value();
      if (endMode != "quit" && endMode != "editor-exit" && endMode != "none") usageError("--end: quit, editor-exit or none");
    } else if (a == "--stand-in-editor") standIn = true;
    else if (a == "--timeout-ms") timeoutMs = parseNumber(value(), a);
    else if (a == "--bench") benchCount = parseNumber(value(), a);
    else if (a == "--magic") magic = value();
    else if (a == "--block-version") blockVersion = parseNumber(value(), a);
    else if (a == "--editor-pid") {
      editorPid = parseNumber(value(), a);
      haveEditorPid = true;
    } else if (a == "--block-size") blockSize = parseNumber(value(), a);
    else if (a == "--engine-arg") {
      engineArg = value();
      haveEngineArg = true;
    } else if (a == "--raw") {
      const std::string v = value();
      const size_t eq = v.find('=');
      if (eq == std::string::npos) usageError("--raw: FIELD=VALUE");
      raw.push_back({v.substr(0, eq), parseNumber(v.substr(eq + 1), a)});
    } else usageError("unknown option '" + a + "'");
  }
  if (enginePath.empty()) usageError("--engine PATH is required");
  if (endMode == "editor-exit" && !standIn) usageError("--end editor-exit needs --stand-in-editor");
  if (haveTextures) {
    request.textures = textures;
    if (!haveRevision) request.textureRevision = 1;
  }
  if (name.empty()) name = "torva-preview-" + std::to_string(currentProcessId());

  SharedBlock shared;
  if (!shared.create(name, blockSize, error)) return fileError(error);
  PreviewBlock& block = *shared.block();
  ChildProcess standInEditor;
  if (standIn && !standInEditor.start(selfPath(argv[0]), "--stand-in-editor-process", error)) return fileError(error);
  const uint32_t pid = haveEditorPid ? editorPid : standIn ? standInEditor.id() : currentProcessId();
  // Only the header words: a short block (--block-size) holds nothing more.
  if (blockSize >= offsetof(PreviewBlock, camX)) {
    initBlock(block, pid);
    std::memset(block.magic, 0, 4);
    std::memcpy(block.magic, magic.data(), std::min<size_t>(magic.size(), 4));
    std::memcpy(&block.version, &blockVersion, 4);
  }

  ChildProcess engine;
  if (!engine.start(enginePath, haveEngineArg ? engineArg : "--preview:" + name, error)) return fileError(error);
  std::printf("engine started (process %u)\n", engine.id());
  std::fflush(stdout);
  const bool fullBlock = blockSize >= kPreviewBlockSize;

  if (idleMs > 0 && !staysWaiting(engine, block, idleMs)) return finish(engine, true);

  std::vector<uint64_t> roundTrips;
  const uint32_t total = benchCount > 0 ? benchCount : frames;
  const uint64_t benchStart = nowMicros();
  for (uint32_t k = 0; fullBlock && k < total; ++k) {
    Request r = request;
    r.camAngle = request.camAngle + k * turn;
    if (k > 0) r.textures.clear();   // unchanged textures: the same revision, no rewrite
    if (benchCount == 0 || k == 0) {
      writeRequest(block, r, false);
      for (const RawField& f : raw) writeRaw(block, f);
    } else {
      std::memcpy(&block.camAngle, &r.camAngle, 4);
    }
    storeState(block, RenderRequested);   // the last write: the request is complete
    const uint64_t sent = nowMicros();
    const WaitResult w = waitForFrame(block, engine, timeoutMs, benchCount > 0);
    if (w == WaitResult::EngineEnded) return finish(engine, true);
    if (w == WaitResult::TimedOut) {
      std::printf("no frame after %u ms (state %u)\n", timeoutMs, loadState(block));
      engine.kill();
      return finish(engine, true);
    }
    roundTrips.push_back(nowMicros() - sent);
    if (benchCount == 0) {
      std::printf("frame %u ready\n", k + 1);
      std::fflush(stdout);
    }
    if (benchCount == 0 && idleMs > 0 && !staysWaiting(engine, block, idleMs)) return finish(engine, true);
  }
  const uint64_t benchEnd = nowMicros();
  if (!fullBlock) {   // nothing can be asked of a short block: the engine must refuse it
    if (!engine.waitExit(timeoutMs)) engine.kill();
    return finish(engine, true);
  }

  if (benchCount > 0) {
    std::sort(roundTrips.begin(), roundTrips.end());
    const uint64_t median = roundTrips[roundTrips.size() / 2];
    const uint64_t p99 = roundTrips[std::min(roundTrips.size() - 1, roundTrips.size() * 99 / 100)];
    std::printf("round trip over %u requests: median %llu us, p99 %llu us\n", benchCount,
                static_cast<unsigned long long>(median), static_cast<unsigned long long>(p99));
    std::printf("frames per second with unchanged textures: %.1f\n",
                benchCount * 1e6 / static_cast<double>(benchEnd - benchStart));
  }
  // A picture that cannot be written still ends the session as asked, then exits 1.
  bool written = true;
  if (!outPath.empty()) {
    written = writePng(outPath, block.frame, error);
    if (written) std::printf("frame written to %s\n", outPath.c_str());
    else std::fprintf(stderr, "torva-preview: %s\n", error.c_str());
  }

  if (endMode == "quit") storeState(block, QuitRequested);
  else if (endMode == "editor-exit") standInEditor.kill();
  else {   // none: the engine keeps waiting and ends when this process ends
    engine.detach();
    return written ? 0 : 1;
  }
  if (!engine.waitExit(timeoutMs)) {
    std::printf("engine still running %u ms after the end was asked\n", timeoutMs);
    engine.kill();
    return finish(engine, true);
  }
  const int code = finish(engine, false);
  return written ? code : 1;
}
