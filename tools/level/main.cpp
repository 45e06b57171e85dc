// torva-level: the level designer's tool. Compiles, decompiles, lists, validates (with the
// engine's own loader), renders (with the engine's own renderer) and checks portals.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <regex>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "../content/engine_tools.h"
#include "../content/toolio.h"
#include "cutscene/cutscene.h"
#include "game/game.h"
#include "levelsrc.h"
#include "platform/posix/files.h"
#include "hud/hud.h"

namespace fs = std::filesystem;
using toolio::InputError;

namespace {

// Only the extension decides, ignoring case: map.TOML is a source, while a name with any other
// extension or none is taken as a level file.
bool isSource(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
  return ext == ".toml";
}

// The exception carries the path because main prints the message alone.
std::string readText(const std::string& path) {
  auto data = toolio::readFile(path);
  if (!data) throw InputError(path + ": cannot read the file");
  return std::string(data->begin(), data->end());
}

// A level from a source (.toml, compiled) or a level file (anything else, decoded).
LevelData readLevel(const std::string& path) {
  // The path goes along with the text so that compile errors can name the file and line.
  if (isSource(path)) return compileSource(readText(path), path);
  auto data = toolio::readFile(path);
  if (!data) throw InputError(path + ": cannot read the file");
  return decodeLevel(*data, path);
}

// A scratch file holding bytes, removed when it goes out of scope.
struct TempFile {
  // Keep this as a named local for as long as the engine may open the path. Do not copy it: each
  // copy removes the same file when it is destroyed.
  std::string path;
  explicit TempFile(const std::vector<uint8_t>& bytes) {
    char name[] = "/tmp/torva-level.XXXXXX";
    // mkstemp creates the file and replaces the X's in place, so name must be a writable array,
    // and path is copied from it only afterwards.
    int fd = mkstemp(name);
    if (fd < 0) throw InputError("cannot create a scratch file in /tmp");
    // A short write counts as a failure. The result is kept in ok so that the descriptor is closed
    // before the exception leaves.
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    path = name;
    if (!ok) throw InputError("cannot write a scratch file in /tmp");
  }
  ~TempFile() { fs::remove(path); }
};

// The loader's verdict on a level, naming the file; for a compiled source, a reason that names
// a record gets the record's source line.
std::string verdict(const std::string& path, const LevelData* compiled, const std::string& reason) {
  // An empty reason means accepted and stays empty, so callers can test the result of this
  // function directly.
  if (reason.empty()) return reason;
  if (compiled == nullptr) return path + ": " + reason;
  static const std::regex rec("^(entity|portal|event|text) ([0-9]+)");
  static const std::regex cell("^grid: cell \\([0-9]+, ([0-9]+)\\)");
  std::smatch m;
  // The line used when nothing below gives a better one: the header's, or 1 when that is unknown.
  int line = compiled->headerLine > 0 ? compiled->headerLine : 1;
  // The number in the reason is a zero-based index into that record type's line table. With
  // portalLines[2] equal to 40, a reason starting "portal 2" for a.toml comes out as "a.toml:40:
  // portal 2...".
  if (std::regex_search(reason, m, rec)) {
    size_t i = std::stoul(m[2]);
    const std::vector<int>* lines = m[1] == "entity" ? &compiled->entityLines
                                    : m[1] == "portal" ? &compiled->portalLines
                                    : m[1] == "event"  ? &compiled->eventLines
                                                       : &compiled->textLines;
    // An index past the table keeps the header line.
    if (i < lines->size()) line = (*lines)[i];
  } else if (std::regex_search(reason, m, cell)) {
    // The pattern captures the second coordinate only, since a grid row is one source line: "grid:
    // cell (5, 12)" looks up gridLines[12].
    size_t y = std::stoul(m[1]);
    if (y < 32 && compiled->gridLines[y] > 0) line = compiled->gridLines[y];
  } else if ((reason.rfind("start:", 0) == 0 || reason.rfind("header: start", 0) == 0) &&
             compiled->startLine > 0) {
    line = compiled->startLine;
  } else if (reason.rfind("script: the last event ", 0) == 0 && !compiled->eventLines.empty()) {
    // This reason is matched without an index, so the last recorded event line stands in for it.
    line = compiled->eventLines.back();
  }
  return path + ":" + std::to_string(line) + ": " + reason;
}

// "" when the engine accepts the level (compiled or read from a file), else the reason.
std::string validateOne(const std::string& path) {
  // The engine keeps its level in globals, so this comes before every engineLoadLevel call in the
  // tool. Otherwise one file's result could depend on the file loaded before it.
  enginetools::freshEngine();
  if (isSource(path)) {
    // A source that does not compile leaves here as an InputError, while a loader rejection comes
    // back as the returned text. cmdValidate handles both.
    LevelData level = compileSource(readText(path), path);
    TempFile tmp(encodeLevel(level));
    return verdict(path, &level, enginetools::engineLoadLevel(tmp.path));
  }
  if (!fs::exists(path)) return path + ": cannot open the file";
  std::string reason = enginetools::engineLoadLevel(path);
  return reason.empty() ? "" : path + ": " + reason;
}

std::string lowerName(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::tolower);
  return s;
}

// One bad file does not stop the run. Accepted files are listed on stdout, reasons go to stderr,
// and the exit code is 1 if any file failed.
int cmdValidate(const std::vector<std::string>& files) {
  int bad = 0;
  for (const std::string& f : files) {
    std::string reason;
    try {
      reason = validateOne(f);
    } catch (const InputError& e) {
      reason = e.what();
    }
    if (reason.empty()) {
      std::cout << f << ": ok\n";
    } else {
      std::cerr << reason << "\n";
      ++bad;
    }
  }
  return bad ? 1 : 0;
}

int cmdInfo(const std::string& file) {
  LevelData level = readLevel(file);
  // The listing is printed before the loader is asked, so a level that decodes but is rejected can
  // still be inspected.
  std::cout << file << "\n" << describeLevel(level);
  enginetools::freshEngine();
  // Even for a level file, the loader sees the decoded level encoded again, not the file's own
  // bytes.
  TempFile tmp(encodeLevel(level));
  std::string reason = enginetools::engineLoadLevel(tmp.path);
  std::cout << "\nloader: " << (reason.empty() ? "accepts the level" : "rejects the level: " + reason) << "\n";
  if (reason.empty()) return 0;
  // Only a compiled source has record lines to look up, so a level file passes null and gets just
  // its path in front.
  std::cerr << verdict(file, isSource(file) ? &level : nullptr, reason) << "\n";
  return 1;
}

int cmdCompile(const std::string& src, const std::string& out, bool check) {
  LevelData level = compileSource(readText(src), src);
  std::vector<uint8_t> bytes = encodeLevel(level);
  if (check) {
    enginetools::freshEngine();
    TempFile tmp(bytes);
    std::string reason = verdict(src, &level, enginetools::engineLoadLevel(tmp.path));
    // Thrown before the write, so a rejected level leaves an existing output file as it was.
    if (!reason.empty()) throw InputError(reason + " (nothing written; --no-check writes it anyway)");
  }
  // The writer reports failure as a text, empty on success, which is turned into an exception
  // here.
  std::string err = toolio::writeFileAtomic(out, bytes.data(), bytes.size());
  if (!err.empty()) throw InputError(err);
  return 0;
}

int cmdDecompile(const std::string& file, const std::string& out) {
  auto data = toolio::readFile(file);
  if (!data) throw InputError(file + ": cannot read the file");
  LevelData level = decodeLevel(*data, file);
  std::string text = decompileLevel(level, file);
  // The source must give the same bytes back (padding the loader never reads written as 0).
  std::vector<uint8_t> again = encodeLevel(compileSource(text, out));
  // The comparison is made before writing, so a source that fails the round trip never reaches the
  // disk.
  if (again != encodeLevel(level)) throw InputError(file + ": internal error: the source does not give the file back");
  std::string err = toolio::writeFileAtomic(out, text);
  if (!err.empty()) throw InputError(err);
  return 0;
}

struct RenderOptions {
  std::string file, out, pack;
  bool noPack = false, hud = false;
  // Unset means the value from the level's start is kept; 0 is a valid setting, so it cannot serve
  // as the marker.
  std::optional<int32_t> x, y, angle;
  int scale = 1;
};

int cmdRender(const RenderOptions& o) {
  LevelData level = readLevel(o.file);
  TempFile tmp(encodeLevel(level));
  enginetools::freshEngine();
  buildTextures();
  std::string pack = o.pack;
  // The default pack is looked for only beside a level file: maps/a.dat tries
  // maps/textures/texturepack.bin. If it is absent the generated textures are used, whereas a pack
  // named with --pack must exist.
  if (pack.empty() && !o.noPack && !isSource(o.file)) {
    fs::path beside = fs::path(o.file).parent_path() / "textures" / "texturepack.bin";
    if (fs::exists(beside)) pack = beside.string();
  }
  if (!pack.empty()) {
    if (!fs::exists(pack)) throw InputError(pack + ": cannot open the texture pack");
    if (!enginetools::engineLoadPack(pack)) throw InputError(pack + ": the engine rejects this texture pack (see torva-pack info)");
  }
  std::string reason = enginetools::engineLoadLevel(tmp.path);
  if (!reason.empty()) throw InputError(verdict(o.file, isSource(o.file) ? &level : nullptr, reason));
  resetEntities();
  // The camera is moved after the load and before castWalls draws. Each option stands alone, so
  // giving only --angle keeps the start position.
  if (o.x) playerPose.posX = *o.x;
  if (o.y) playerPose.posY = *o.y;
  // The mask wraps the heading into 0..511: 512 becomes 0 and -1 becomes 511.
  if (o.angle) playerPose.angle = *o.angle & 511;
  castWalls();
  // Drawn after the walls because both share the framebuffer and the later drawing must stay on
  // top.
  if (o.hud) {
    drawHud(frameClock.displayedFps);
    drawStatusBar();
  }
  const int s = o.scale;
  // Three bytes per output pixel; the scale applies to both width and height, hence s * s.
  std::vector<uint8_t> rgb(static_cast<size_t>(kFramePixels) * 3 * s * s);
  for (int y = 0; y < kFrameHeight * s; ++y) {
    for (int x = 0; x < kFrameWidth * s; ++x) {
      // Integer division repeats each framebuffer pixel as an s by s block: at scale 2, output
      // columns 0 and 1 both read column 0.
      Color c = framebuffer[(y / s) * kFrameWidth + x / s];
      uint8_t* p = &rgb[(static_cast<size_t>(y) * kFrameWidth * s + x) * 3];
      // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts drop the rest.
      // 0x00FF8040 gives 255, 128, 64.
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
    }
  }
  int len = 0;
  unsigned char* png = stbi_write_png_to_mem(rgb.data(), kFrameWidth * s * 3, kFrameWidth * s,
                                             kFrameHeight * s, 3, &len);
  if (png == nullptr) throw InputError(o.out + ": cannot encode the picture");
  std::string err = toolio::writeFileAtomic(o.out, png, static_cast<size_t>(len));
  // The encoder allocated this buffer and the caller owns it. It is freed before err is tested, so
  // a failed write releases it too.
  STBIW_FREE(png);
  if (!err.empty()) throw InputError(err);
  return 0;
}

int cmdCheckPortals(const std::string& dir) {
  if (!fs::is_directory(dir)) throw InputError(dir + ": not a folder");
  std::vector<fs::path> files;
  // Subfolders are not searched.
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && lowerName(entry.path().extension().string()) == ".dat") {
      files.push_back(entry.path());
    }
  }
  // Directory order is unspecified; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  if (files.empty()) throw InputError(dir + ": holds no .dat level files");
  int problems = 0, checked = 0;
  auto problem = [&problems](const std::string& what) {
    std::cerr << what << "\n";
    ++problems;
  };
  for (const fs::path& f : files) {
    const std::string name = f.string();
    enginetools::freshEngine();
    std::string reason = enginetools::engineLoadLevel(name);
    if (!reason.empty()) {
      // A level that does not load counts as one problem, and its portals are left out of the
      // checked total.
      problem(name + ": " + reason);
      continue;
    }
    // The loader accepted it; its portal records are now the live ones.
    const int32_t count = portalCount;
    // Copied because loading a destination below replaces the engine's portal array while this
    // loop is still going through it.
    std::vector<Portal> list(portals, portals + count);
    for (int32_t i = 0; i < count; ++i) {
      const Portal& p = list[i];
      // The name field may fill all 32 bytes without a terminator, so the length is bounded.
      std::string target(p.levelName, strnlen(p.levelName, 32));
      std::string where = name + ": portal " + std::to_string(i) + " (cell " + std::to_string(p.cellX) + ", " +
                          std::to_string(p.cellY) + ") -> \"" + target + "\" cell (" + std::to_string(p.destX) +
                          ", " + std::to_string(p.destY) + ")";
      // The game opens assets\NAME; on Linux each component matches without regard to case.
      std::string dest = posixResolvePath((fs::path(dir) / target).string().c_str());
      // Counted before the destination is looked at, so portals to missing files are in the total
      // too.
      ++checked;
      if (!fs::is_regular_file(dest)) {
        problem(where + ": no such level file in " + dir);
        continue;
      }
      enginetools::freshEngine();
      // The destination is loaded afresh for each portal, with that portal's arrival cell and
      // heading, so two portals into one level are judged separately.
      std::string why = enginetools::engineLoadLevel(dest, p.destX, p.destY, p.destAngle);
      if (!why.empty()) problem(where + ": the destination does not load there: " + why);
    }
  }
  std::cout << dir << ": " << files.size() << " levels, " << checked << " portals checked, "
            << problems << " problems\n";
  return problems ? 1 : 0;
}

}  // namespace

// Exit codes: 0 for success, 1 for a failed command or problems found, 2 for a command line that
// does not parse.
int main(int argc, char** argv) {
  CLI::App app{"torva-level: compile, decompile, list, validate and render Torva levels"};
  app.set_version_flag("--version", "torva-level 1.0");
  app.require_subcommand(1);

  // The options write into these variables during parse, so they must stay alive until the command
  // has run.
  std::vector<std::string> validateFiles;
  auto* validate = app.add_subcommand("validate", "Check level files or sources with the engine's loader");
  validate->add_option("FILE", validateFiles, "level files (.dat) or sources (.toml)")->required();

  std::string infoFile;
  auto* info = app.add_subcommand("info", "List a level: header, counts, entities, portals, script");
  info->add_option("FILE", infoFile, "level file or source")->required();

  std::string compileSrc, compileOut;
  bool noCheck = false;
  auto* compile = app.add_subcommand("compile", "Compile a source into a level file");
  compile->add_option("SRC", compileSrc, "level source (.toml)")->required();
  compile->add_option("-o,--output", compileOut, "level file to write")->required();
  compile->add_flag("--no-check", noCheck, "write the file even when the engine's loader rejects it");

  std::string decompileFile, decompileOut;
  auto* decompile = app.add_subcommand("decompile", "Write the source of a level file");
  decompile->add_option("FILE", decompileFile, "level file (.dat)")->required();
  decompile->add_option("-o,--output", decompileOut, "source to write (.toml)")->required();

  RenderOptions ro;
  int32_t rx = 0, ry = 0, ra = 0;
  auto* render = app.add_subcommand("render", "Draw the view with the engine's renderer into a PNG");
  render->add_option("FILE", ro.file, "level file or source")->required();
  // The option pointers are kept because rx, ry and ra are 0 both when omitted and when given as
  // 0.
  auto* ox = render->add_option("--x", rx, "camera x in world units, 0..2047 (64 per cell; default: the start)")
                 ->check(CLI::Range(0, 2047));
  auto* oy = render->add_option("--y", ry, "camera y in world units, 0..2047")->check(CLI::Range(0, 2047));
  auto* oa = render->add_option("--angle", ra, "heading 0..511 (512 per turn; 0 looks along +x)")
                 ->check(CLI::Range(0, 511));
  auto* op = render->add_option("--pack", ro.pack, "texture pack (default: textures/texturepack.bin beside a .dat)");
  render->add_flag("--no-pack", ro.noPack, "the generated textures only")->excludes(op);
  render->add_flag("--hud", ro.hud, "draw the heads-up display and status bar");
  render->add_option("--scale", ro.scale, "enlarge each pixel N times")->check(CLI::Range(1, 8));
  render->add_option("-o,--output", ro.out, "PNG to write")->required();

  std::string portalDir;
  auto* check = app.add_subcommand("check-portals", "Check that every portal leads to a level and a walkable cell");
  check->add_option("DIR", portalDir, "folder of level files (the game's assets folder)")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests also arrive as a ParseError, with exit code 0. Every other code is
    // turned into 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    // A subcommand converts to true when it was given on the command line; require_subcommand(1)
    // makes that exactly one.
    if (*validate) return cmdValidate(validateFiles);
    if (*info) return cmdInfo(infoFile);
    if (*compile) return cmdCompile(compileSrc, compileOut, !noCheck);
    if (*decompile) return cmdDecompile(decompileFile, decompileOut);
    if (*render) {
      // Copied only when the option was given, so an omitted one stays unset in ro.
      if (*ox) ro.x = rx;
      if (*oy) ro.y = ry;
      if (*oa) ro.angle = ra;
      return cmdRender(ro);
    }
    if (*check) return cmdCheckPortals(portalDir);
  } catch (const InputError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    // Other exceptions, such as filesystem errors, may not say where they come from, so the tool's
    // name is put in front.
    std::cerr << "torva-level: " << e.what() << "\n";
    return 1;
  }
  return 2;
}
