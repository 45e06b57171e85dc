// torva-level: the level designer's tool. Compiles, decompiles, lists, validates (with the
// engine's own loader), renders (with the engine's own renderer) and checks portals.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/app.h"
#include "cli.h"
#include "cutscene/cutscene.h"
#include "engine.h"
#include "files.h"
#include "game/game.h"
#include "hud/hud.h"
#include "levelsrc.h"
#include "png.h"
#include "render/render.h"
#include "source_terms.h"
#include "starter.h"
#include "warnings.h"

namespace fs = std::filesystem;
using torvaio::InputError;
using namespace torvalevel;

namespace {

std::string readText(const std::string& path) {
  auto data = torvaio::readFile(path);
  // Thrown rather than returned as an empty text, which would otherwise go on to the compiler as
  // an empty source.
  if (!data) throw InputError(path + ": cannot read the file");
  return std::string(data->begin(), data->end());
}

// A level from a source (.toml, compiled) or a level file (anything else, decoded).
LevelData readLevel(const std::string& path) {
  // The name alone decides between the two forms; the contents are not examined.
  if (isLevelSource(path)) return compileSource(readText(path), path);
  return readLevelData(path);
}

// The loader's verdict on a level, naming the file; for a compiled source, a reason that names
// a record gets the record's source line.
std::string verdict(const std::string& path, const LevelData* compiled, const torvaengine::LevelVerdict& v) {
  // An empty string means accepted; the callers test for that. A level not compiled from a source
  // has no lines to point at, so its message gets only the path, while a compiled one reads like
  // "cave.toml:12: reason".
  if (v.accepted()) return "";
  if (compiled == nullptr) return path + ": " + v.message;
  return path + ":" + std::to_string(sourceLineOf(*compiled, v.rejection)) + ": " +
         inSourceTerms(*compiled, v.message, v.rejection);
}

// "" when the engine accepts the level (compiled or read from a file), else the reason; the
// level read goes to `level`.
std::string validateOne(const std::string& path, LevelData& level) {
  torvaengine::EngineSession engine;
  if (isLevelSource(path)) {
    // `level` is filled before the engine judges it, so it holds the records even when the source
    // is rejected. For a level file it is filled only after acceptance, so callers use it only
    // when the reason is empty.
    level = compileSource(readText(path), path);
    return verdict(path, &level, engine.loadLevel(encodeLevel(level)));
  }
  if (!fs::exists(torvaio::toPath(path))) return path + ": cannot open the file";
  // The engine loads the file itself here, so the verdict is on the file as it stands and not on
  // records encoded again. The file is then read a second time to get the records for the
  // warnings.
  const torvaengine::LevelVerdict v = engine.loadLevelFile(path);
  if (!v.accepted()) return path + ": " + v.message;
  level = readLevel(path);
  return "";
}

// Used on file extensions, so that .PNG and .DAT count the same as .png and .dat.
std::string lowerName(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), ::tolower);
  return s;
}

// Warnings and what they do to the exit status.
struct WarnOptions {
  bool strict = false;     // warnings are errors
  std::string assetsDir;   // the game's assets folder ("" = the level's own folder)
};

// The assets folder a level is played from: the one given, else the level file's own folder;
// a source's folder counts only when it holds a sounds folder (sources usually live apart
// from the game's assets, and every sound would seem missing).
WarningContext warningContext(const std::string& file, const WarnOptions& o) {
  WarningContext ctx;
  ctx.file = file;
  // A folder given with --assets wins over the rules below and must exist; a wrong one is an error
  // rather than a reason to fall back.
  if (!o.assetsDir.empty()) {
    if (!fs::is_directory(torvaio::toPath(o.assetsDir))) throw InputError(o.assetsDir + ": not a folder (--assets)");
    ctx.assetsDir = o.assetsDir;
    return ctx;
  }
  fs::path dir = torvaio::toPath(file).parent_path();
  // A bare name such as "cave.toml" has an empty parent path, which stands for the current folder.
  if (dir.empty()) dir = ".";
  std::error_code ec;
  // A level file passes on the first test and needs no sounds folder. For a source that fails
  // both, `assetsDir` stays empty, which cmdValidate reports as checks not made. With `ec`, a
  // folder that cannot be examined counts as absent instead of throwing.
  if (!isLevelSource(file) || fs::is_directory(torvaio::toPath(resolveAssetPath(torvaio::fromPath(dir / "sounds"))), ec)) {
    ctx.assetsDir = torvaio::fromPath(dir);
  }
  return ctx;
}

// Prints the warnings; true when they make the level fail (--strict).
bool reportWarnings(const std::vector<LevelWarning>& warnings, const WarnOptions& o) {
  // The warnings are printed with or without --strict; only the result depends on it.
  for (const LevelWarning& w : warnings) std::cerr << formatWarning(w) << "\n";
  return o.strict && !warnings.empty();
}

bool hasSounds(const LevelData& level) {
  for (const ScriptEvent& e : level.events) {
    // A PlaySound event whose param0 is 0xFFFFFFFF does not count. The answer only decides whether
    // cmdValidate's note mentions sound files.
    if (e.opcode == PlaySound && e.param0 != 0xFFFFFFFFu) return true;
  }
  return false;
}

// Checks every file even after one fails, and returns 1 if at least one was bad.
int cmdValidate(const std::vector<std::string>& files, const WarnOptions& o) {
  int bad = 0;
  for (const std::string& f : files) {
    std::string reason;
    LevelData level;
    std::vector<LevelWarning> warnings;
    WarningContext ctx;
    // Caught for each file, so an unreadable or malformed one does not stop the rest. A wrong
    // --assets folder also ends up here and is reported again for each file the engine accepts.
    try {
      reason = validateOne(f, level);
      if (reason.empty()) {
        ctx = warningContext(f, o);
        warnings = levelWarnings(level, ctx);
      }
    } catch (const InputError& e) {
      reason = e.what();
    }
    if (!reason.empty()) {
      std::cerr << reason << "\n";
      ++bad;
      continue;
    }
    // The warnings themselves are printed inside the call; this adds the closing count, as in
    // "cave.dat: 2 warnings (errors with --strict)".
    if (reportWarnings(warnings, o)) {
      std::cerr << f << ": " << warnings.size() << (warnings.size() == 1 ? " warning" : " warnings")
                << " (errors with --strict)\n";
      ++bad;
      continue;
    }
    std::cout << f << ": ok";
    if (!warnings.empty()) std::cout << " (" << warnings.size() << (warnings.size() == 1 ? " warning)" : " warnings)");
    // Empty only for a source judged without --assets whose folder has no sounds folder; the level
    // still passes, but the line says which checks were left out.
    if (ctx.assetsDir.empty()) {
      std::cout << " (" << (hasSounds(level) ? "sound files and " : "")
                << "sprite images not checked: the source's folder holds no sounds/, so it is not the game's "
                   "assets folder; --assets names that)";
    }
    std::cout << "\n";
  }
  return bad ? 1 : 0;
}

int cmdInfo(const std::string& file) {
  // The level is listed even when the engine rejects it, so a faulty one can be looked into. A
  // file that cannot be read or decoded throws before anything is printed.
  LevelData level = readLevel(file);
  std::cout << file << "\n" << describeLevel(level);
  torvaengine::EngineSession engine;
  const torvaengine::LevelVerdict v = engine.loadLevel(encodeLevel(level));
  std::cout << "\nloader: " << (v.accepted() ? "accepts the level" : "rejects the level: " + v.message) << "\n";
  if (v.accepted()) return 0;
  // The listing on standard output carries the loader's plain message; standard error gets the
  // same reason with the file name and, for a source, the line.
  std::cerr << verdict(file, isLevelSource(file) ? &level : nullptr, v) << "\n";
  return 1;
}

int cmdCompile(const std::string& src, const std::string& out, bool check, const WarnOptions& o) {
  LevelData level = compileSource(readText(src), src);
  std::vector<uint8_t> bytes = encodeLevel(level);
  // Both checks come before the write, so a failure leaves an existing output file untouched.
  // Without `check` the warnings are skipped too, and --strict then has no effect.
  if (check) {
    torvaengine::EngineSession engine;
    std::string reason = verdict(src, &level, engine.loadLevel(bytes));
    if (!reason.empty()) throw InputError(reason + " (nothing written; --no-check writes it anyway)");
    if (reportWarnings(levelWarnings(level, warningContext(src, o)), o)) {
      throw InputError(src + ": warnings are errors with --strict (nothing written)");
    }
  }
  // The write reports failure as a message, empty on success; it is turned into an InputError like
  // the other failures of this command.
  std::string err = torvaio::writeFileAtomic(out, bytes.data(), bytes.size());
  if (!err.empty()) throw InputError(err);
  return 0;
}

int cmdDecompile(const std::string& file, const std::string& out) {
  // Decoded as a level file whatever its name is, unlike the commands that go through readLevel.
  LevelData level = readLevelData(file);
  std::string text = decompileLevel(level, file);
  // The source must give the same bytes back (padding the loader never reads written as 0).
  std::vector<uint8_t> again = encodeLevel(compileSource(text, out));
  // Compared with the records encoded again, not with the file's raw bytes, so padding that
  // differs is not taken for a fault. On a mismatch nothing is written.
  if (again != encodeLevel(level)) throw InputError(file + ": internal error: the source does not give the file back");
  std::string err = torvaio::writeFileAtomic(out, text);
  if (!err.empty()) throw InputError(err);
  return 0;
}

int cmdNew(const std::string& file) {
  if (!isLevelSource(file)) throw InputError(file + ": a level source is named NAME.toml");
  std::error_code ec;
  // symlink_status looks at the link itself, so even a link whose target is gone counts as
  // existing and is not replaced.
  if (fs::exists(fs::symlink_status(torvaio::toPath(file), ec))) throw InputError(file + ": the file exists; new writes only a new file");
  // The portal leads back to the level itself, so the compiled name must be one a portal holds.
  const std::string levelName = torvaio::fromPath(torvaio::toPath(file).stem()) + ".dat";
  // The limit includes ".dat", which leaves 27 characters for the stem: "crypt.toml" gives
  // "crypt.dat", 9 characters, and passes.
  if (levelName.size() > 31 || !validateLevelName(levelName.c_str())) {
    throw InputError(file + ": \"" + levelName + "\" is not a name a portal can hold (5..31 characters, no \\ / : * ? \" < > |)");
  }
  // The source is written before the assets folder is looked at; that check only chooses which
  // advice to print, and both outcomes return 0.
  const std::string err = torvaio::writeFileAtomic(file, starterLevel(levelName));
  if (!err.empty()) throw InputError(err);
  // Into the game's assets folder when there is one here that takes files; otherwise (the
  // assets of an installed game are its read-only campaign) beside the source, saying why.
  const std::string why = torvaio::folderWriteProblem("assets");
  // "assets" is relative to the current folder, so the advice depends on where the tool is run.
  if (why.empty()) {
    std::cout << file << ": written; compile it with torva-level compile " << file << " -o assets/" << levelName << "\n";
    return 0;
  }
  const std::string parent = torvaio::fromPath(torvaio::toPath(file).parent_path());
  // For "levels/crypt.toml" the advice names "levels/crypt.dat"; for a bare "crypt.toml" it is
  // just "crypt.dat".
  const std::string out = parent.empty() ? levelName : torvaio::joinPath(parent, levelName);
  std::cout << file << ": written; assets here takes no new file: " << why << "; compile it beside the source with "
            << "torva-level compile " << file << " -o " << out << " and play it with torva " << out << "\n";
  return 0;
}

struct RenderOptions {
  std::string file, out, pack;
  bool noPack = false, hud = false;
  // Optional because 0 is a valid coordinate and heading; one left out falls back to the level's
  // start pose in cmdRender.
  std::optional<int32_t> x, y, angle;
  int scale = 1;
};

int cmdRender(const RenderOptions& o) {
  // Tested first, so a wrong output name is reported before any level is read or drawn.
  if (lowerName(torvaio::fromPath(torvaio::toPath(o.out).extension())) != ".png") {
    throw InputError(o.out + ": render writes PNG pictures only; name the output .png");
  }
  LevelData level = readLevel(o.file);
  torvaengine::EngineSession engine;
  // Called before any pack is loaded, so a render that finds or is given no pack uses the
  // generated textures.
  engine.generatedTextures();
  std::string pack = o.pack;
  // The pack beside a level file is optional and skipped silently when missing, whereas one named
  // with --pack must exist. Either is an error when the engine rejects it. A source is not given a
  // pack of its own accord.
  if (pack.empty() && !o.noPack && !isLevelSource(o.file)) {
    fs::path beside = torvaio::toPath(o.file).parent_path() / "textures" / "texturepack.bin";
    if (fs::exists(beside)) pack = torvaio::fromPath(beside);
  }
  if (!pack.empty()) {
    if (!fs::exists(torvaio::toPath(pack))) throw InputError(pack + ": cannot open the texture pack");
    if (!engine.loadPackFile(pack)) throw InputError(pack + ": the engine rejects this texture pack (see torva-pack info)");
  }
  const torvaengine::LevelVerdict v = engine.loadLevel(encodeLevel(level));
  if (!v.accepted()) throw InputError(verdict(o.file, isLevelSource(o.file) ? &level : nullptr, v));
  // Read after the level is loaded, since the defaults are to be this level's start.
  const torvaengine::EngineSession::Pose start = engine.pose();
  // Each value falls back by itself: --x 608 alone keeps the start's y and heading.
  const std::vector<uint32_t> frame = engine.drawView(o.x.value_or(start.x), o.y.value_or(start.y),
                                                      o.angle.value_or(start.angle), o.hud);
  std::string err = torvaio::writeFramePng(o.out, frame.data(), o.scale);
  if (!err.empty()) throw InputError(err);
  return 0;
}

int cmdCheckPortals(const std::string& dir, const WarnOptions& o) {
  if (!fs::is_directory(torvaio::toPath(dir))) throw InputError(dir + ": not a folder");
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(torvaio::toPath(dir))) {
    // Looks only at regular files directly in the folder, not in folders below it.
    if (entry.is_regular_file() && lowerName(torvaio::fromPath(entry.path().extension())) == ".dat") {
      files.push_back(entry.path());
    }
  }
  // A directory iterator gives no fixed order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  // An error, so that a mistyped folder does not pass as one without problems.
  if (files.empty()) throw InputError(dir + ": holds no .dat level files");
  int problems = 0, checked = 0;
  auto problem = [&problems](const std::string& what) {
    std::cerr << what << "\n";
    ++problems;
  };
  for (const fs::path& f : files) {
    const std::string name = torvaio::fromPath(f);
    torvaengine::EngineSession engine;
    const std::string reason = engine.loadLevelFile(name).message;
    if (!reason.empty()) {
      // A rejected level counts as one problem, and its own portals are left out of the portal
      // count.
      problem(name + ": " + reason);
      continue;
    }
    // The loader accepted it; the portal rule loads each destination from the folder.
    WarningContext ctx;
    ctx.file = name;
    // The folder serves as the assets folder for each level in it, which is why the command takes
    // no --assets option.
    ctx.assetsDir = dir;
    ctx.portals = true;
    const LevelData level = readLevel(name);
    checked += static_cast<int>(level.portals.size());
    for (const LevelWarning& w : levelWarnings(level, ctx)) {
      // Compared as text through std::string. A bad destination is a problem in any case; other
      // warnings are printed but count only with --strict.
      if (w.rule == std::string("portal-destination")) {
        problem(name + ": " + w.record + " " + w.message);
      } else {
        std::cerr << formatWarning(w) << "\n";
        if (o.strict) ++problems;
      }
    }
  }
  // The level count includes rejected files, while the portal count covers accepted levels only.
  std::cout << dir << ": " << files.size() << " levels, " << checked << " portals checked, "
            << problems << " problems\n";
  return problems ? 1 : 0;
}

}  // namespace

// The options are declared first, each bound to a local variable that parsing fills in; the chosen
// subcommand then runs with those values. The variables have to outlive the parse, so they all
// live here.
int main(int argc, char** argv) {
  CLI::App app{"torva-level: compile, decompile, list, validate and render Torva levels"};
  torvacli::setUp(app, "torva-level", TORVA_VERSION);
  // Exactly one subcommand must be given, so at most one test in the dispatch below can hold.
  app.require_subcommand(1);

  std::vector<std::string> validateFiles;
  // One object shared by validate, compile and check-portals; as a single run has a single
  // subcommand, their settings cannot mix.
  WarnOptions warnOptions;
  auto addWarnOptions = [&warnOptions](CLI::App* cmd) {
    cmd->add_flag("--strict", warnOptions.strict, "warnings are errors (exit 1)");
    cmd->add_option("--assets", warnOptions.assetsDir,
                    "the game's assets folder the level is played from (sounds, texture pack; default: the "
                    "level's own folder, for a source only when it holds a sounds folder)");
  };
  auto* validate = app.add_subcommand("validate", "Check level files or sources with the engine's loader, and warn "
                                                  "about what the game will show otherwise than meant");
  validate->add_option("FILE", validateFiles, "level files (.dat) or sources (.toml)")->required();
  addWarnOptions(validate);

  std::string infoFile;
  auto* info = app.add_subcommand("info", "List a level: header, counts, entities, portals, script");
  info->add_option("FILE", infoFile, "level file or source")->required();

  std::string compileSrc, compileOut;
  bool noCheck = false;
  auto* compile = app.add_subcommand("compile", "Compile a source into a level file");
  compile->add_option("SRC", compileSrc, "level source (.toml)")->required();
  compile->add_option("-o,--output", compileOut, "level file to write")->required();
  // Held as the negative the flag states and inverted in the call to cmdCompile.
  compile->add_flag("--no-check", noCheck, "write the file even when the engine's loader rejects it");
  addWarnOptions(compile);

  std::string decompileFile, decompileOut;
  auto* decompile = app.add_subcommand("decompile", "Write the source of a level file");
  decompile->add_option("FILE", decompileFile, "level file (.dat)")->required();
  decompile->add_option("-o,--output", decompileOut, "source to write (.toml)")->required();

  RenderOptions ro;
  // Plain landing places for the parser. Whether an option was given is asked of `ox`, `oy` and
  // `oa` afterwards, and only then is the value copied into `ro`.
  int32_t rx = 0, ry = 0, ra = 0;
  auto* render = app.add_subcommand("render", "Draw the view with the engine's renderer into a PNG");
  render->add_option("FILE", ro.file, "level file or source")->required();
  // 2048 units are 32 cells of 64; cell 9, for example, spans 576 to 639 with its centre at 608.
  auto* ox = render->add_option("--x", rx, "camera x in world units, 0..2047 (64 per cell; default: the start)")
                 ->check(CLI::Range(0, 2047));
  auto* oy = render->add_option("--y", ry, "camera y in world units, 0..2047")->check(CLI::Range(0, 2047));
  auto* oa = render->add_option("--angle", ra, "heading 0..511 (512 per turn; 0 looks along +x)")
                 ->check(CLI::Range(0, 511));
  auto* op = render->add_option("--pack", ro.pack, "texture pack (default: textures/texturepack.bin beside a .dat)");
  // Giving both --pack and --no-pack is refused at parsing, so cmdRender need not settle which one
  // wins.
  render->add_flag("--no-pack", ro.noPack, "the generated textures only")->excludes(op);
  render->add_flag("--hud", ro.hud, "draw the heads-up display and status bar");
  render->add_option("--scale", ro.scale, "enlarge each pixel N times")->check(CLI::Range(1, 8));
  render->add_option("-o,--output", ro.out, "PNG to write")->required();

  std::string newFile;
  auto* create = app.add_subcommand("new", "Write a complete, commented starting level source");
  create->add_option("FILE", newFile, "source to write (NAME.toml; it must not exist)")->required();

  auto* listWarnings = app.add_subcommand("warnings", "List the warning rules of validate, compile and check-portals");

  std::string portalDir;
  auto* check = app.add_subcommand("check-portals", "Check that every portal leads to a level and a walkable cell");
  check->add_option("DIR", portalDir, "folder of level files (the game's assets folder)")->required();
  check->add_flag("--strict", warnOptions.strict, "the levels' warnings are problems too (exit 1)");

  // A result of 0 or more is an exit status that ends the program here; a negative one means to
  // carry on with the command.
  if (const int code = torvacli::parse(app, argc, argv); code >= 0) return code;
  // The commands throw InputError from many places, so they are run through this call instead of
  // directly from main.
  return torvacli::run("torva-level", [&]() {
    if (*validate) return cmdValidate(validateFiles, warnOptions);
    if (*info) return cmdInfo(infoFile);
    if (*create) return cmdNew(newFile);
    if (*listWarnings) {
      for (size_t i = 0; i < kWarningRuleCount; ++i) {
        std::cout << kWarningRules[i].name << ": " << kWarningRules[i].summary << "\n";
      }
      return 0;
    }
    if (*compile) return cmdCompile(compileSrc, compileOut, !noCheck, warnOptions);
    if (*decompile) return cmdDecompile(decompileFile, decompileOut);
    if (*render) {
      if (*ox) ro.x = rx;
      if (*oy) ro.y = ry;
      if (*oa) ro.angle = ra;
      return cmdRender(ro);
    }
    if (*check) return cmdCheckPortals(portalDir, warnOptions);
    // Not reached while each subcommand has its test above, since one is required. A subcommand
    // added without a test would end up here.
    return torvacli::kExitBadCommandLine;
  });
}
