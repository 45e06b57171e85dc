// torva-pack: builds a texture pack from 128 x 128 PNG images (the generated textures fill the
// slots not given), extracts a pack into PNG images, and lists a pack.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>

#include "cli.h"
#include "engine.h"
#include "files.h"
#include "image_input.h"
#include "png.h"
#include "png_read.h"
#include "texture_pack.h"

namespace fs = std::filesystem;
using torvaio::InputError;

namespace {

// A wrong command line (exit 2): a SLOT=FILE argument or --count that cannot be right.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One image file as texels.
std::vector<Color> readTexture(const std::string& path) {
  // The size limit is the PNG reader's default, applied while reading, before anything is decoded.
  const size_t limit = torvaio::PngLimits{}.maxFileBytes;
  std::vector<uint8_t> bytes;
  switch (torvaio::readFileBounded(path, limit, bytes)) {
    case torvaio::ReadStatus::Ok: break;
    case torvaio::ReadStatus::TooLarge:
      throw InputError(path + ": not a readable image: the file is more than " + std::to_string(limit) + " bytes");
    case torvaio::ReadStatus::CannotRead: throw InputError(path + ": cannot read the file");
  }
  return decodeTexture(bytes.data(), bytes.size(), path);
}

// "13=enemy.png" or a file in --dir named "13.png" / "13-enemy.png".
int slotOf(const std::string& text, const std::string& where) {
  static const std::regex num("^([0-9]{1,2})$");
  std::smatch m;
  // At most two digits reach stoi, so it cannot overflow. "07" gives 7, while "16", "-1" and an
  // empty text are refused.
  if (!std::regex_match(text, m, num) || std::stoi(m[1]) > 15) {
    throw InputError(where + ": slot \"" + text + "\" must be a number 0..15");
  }
  return std::stoi(m[1]);
}

// Gathers a slot-to-file map from the folder and then the arguments, and fills a bank in layers:
// generated textures, base pack, given images. The output is written last, so an unreadable image
// leaves no new pack behind.
int cmdBuild(const std::vector<std::string>& images, const std::string& dir, int count,
             const std::string& base, const std::string& out) {
  std::map<int, std::string> slots;
  auto give = [&slots](int slot, const std::string& file, const std::string& where) {
    // emplace keeps an existing entry and reports false, so a slot named both in --dir and as an
    // argument is an error, not an override.
    if (!slots.emplace(slot, file).second) throw InputError(where + ": slot " + std::to_string(slot) + " is given twice");
  };
  if (!dir.empty()) {
    if (!fs::is_directory(torvaio::toPath(dir))) throw InputError(dir + ": not a folder");
    // Group 1 is the slot number. "3.png" and "03-door.PNG" both match and both mean slot 3, so
    // together they are refused as given twice.
    static const std::regex named("^([0-9]{1,2})(-.*)?\\.png$", std::regex::icase);
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(torvaio::toPath(dir))) files.push_back(e.path());
    // A directory iterator has no fixed order; sorting keeps the messages, and the file blamed for
    // a duplicate, the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      std::smatch m;
      std::string name = torvaio::fromPath(f.filename());
      const std::string file = torvaio::fromPath(f);
      std::error_code ec;
      if (!std::regex_match(name, m, named)) {
        std::cerr << "torva-pack: skipped " << file << ": the name is not NN.png or NN-name.png\n";
      } else if (fs::is_directory(f, ec)) {
        std::cerr << "torva-pack: skipped " << file << ": a folder, not an image\n";
      } else {
        // A name such as "20-wall.png" fits the pattern but slotOf rejects it, which stops the
        // build instead of skipping the file.
        give(slotOf(m[1], file), file, file);
      }
    }
  }
  for (const std::string& arg : images) {
    // The split is at the first "=", so the file name may contain more: "3=a=b.png" is slot 3 from
    // "a=b.png".
    size_t eq = arg.find('=');
    if (eq == std::string::npos) throw UsageError(arg + ": give an image as SLOT=FILE.png");
    try {
      give(slotOf(arg.substr(0, eq), arg), arg.substr(eq + 1), arg);
    } catch (const InputError& e) {
      // On the command line a bad or repeated slot is a usage error with its own exit code; the
      // same fault in a folder stays an InputError.
      throw UsageError(e.what());
    }
  }
  // A base pack gives every slot it holds; the images given replace some of them.
  std::optional<torvaio::TexturePack> basePack;
  if (!base.empty()) {
    basePack = torvaio::readPackFile(base);
    // The engine judges the base pack before its bytes are copied into the bank below.
    const std::string why = torvaengine::EngineSession::validatePack(basePack->bytes);
    if (!why.empty()) throw InputError(base + ": the engine rejects this texture pack: " + why);
  }
  // The map is sorted by slot, so its last key is the highest. With no images, -1 makes highest +
  // 1 come out as 0.
  int highest = slots.empty() ? -1 : slots.rbegin()->first;
  // 0 means --count was not given, as the option itself accepts 1..16. Images for slots 2 and 5
  // over a base of 4 give max(6, 4) = 6; over a base of 8 they give 8.
  if (count == 0) count = std::max(highest + 1, basePack ? int(basePack->count) : 0);
  if (count < 1) throw UsageError("no images given (SLOT=FILE.png, --dir or --base) and no --count");
  // Slots count from 0, so --count 5 covers 0..4 and is refused when slot 5 is given.
  if (count <= highest) {
    throw UsageError("--count " + std::to_string(count) + " leaves out slot " + std::to_string(highest));
  }
  torvaengine::EngineSession engine;
  engine.generatedTextures();   // the slots not given keep the generated images
  const auto bank = std::make_unique<TextureBank>();
  const std::vector<uint32_t> generated = engine.textureSlots();
  std::memcpy(bank->slots, generated.data(), sizeof bank->slots);
  if (basePack) {
    // The images follow the header in slot order, so one copy replaces slots 0..count-1 of the
    // base and leaves the generated ones after them.
    std::memcpy(bank->slots, basePack->bytes.data() + torvaio::kPackHeaderBytes,
                size_t(basePack->count) * torvaio::kPackImageBytes);
  }
  // This layer goes last so that a given image wins over both the base pack and the generated
  // texture.
  for (const auto& [slot, file] : slots) {
    std::vector<Color> tex = readTexture(file);
    std::memcpy(bank->slots[slot], tex.data(), torvaio::kPackImageBytes);
  }
  std::string err = torvaio::writeFileAtomic(out, torvaio::encodePack(*bank, count));
  if (!err.empty()) throw InputError(err);
  return 0;
}

// Encodes every slot in memory before touching the disk, so a pack that cannot be read or encoded
// leaves neither files nor a folder.
int cmdExtract(const std::string& pack, const std::string& dir) {
  torvaio::TexturePack p = torvaio::readPackFile(pack);
  std::vector<torvaio::OutputFile> files;
  for (int slot = 0; slot < p.count; ++slot) {
    std::vector<uint8_t> rgba(size_t(kTexels) * 4);
    for (int i = 0; i < kTexels; ++i) {
      Color c = p.texel(slot, i);
      rgba[i * 4 + 0] = static_cast<uint8_t>(c >> 16);
      rgba[i * 4 + 1] = static_cast<uint8_t>(c >> 8);
      rgba[i * 4 + 2] = static_cast<uint8_t>(c);
      // Alpha 0 marks the transparent colour; decodeTexture turns it back into transparentColor
      // when the PNG is built into a pack again.
      rgba[i * 4 + 3] = c == transparentColor ? 0 : 255;
    }
    std::vector<uint8_t> png = torvaio::encodePng(rgba.data(), kTextureSize, kTextureSize, 4);
    if (png.empty()) throw InputError(pack + ": cannot encode slot " + std::to_string(slot));
    char name[16];
    // Names such as "03.png" fit the pattern of build --dir, so an extracted folder can be fed
    // straight back.
    std::snprintf(name, sizeof name, "%02d.png", slot);
    files.push_back({torvaio::joinPath(dir, name), std::move(png)});
  }
  std::error_code ec;
  const fs::path folder = torvaio::toPath(dir);
  // Must be asked before create_directories: after a failed write only a folder that this run
  // created is removed, never one the user already had.
  const bool existed = fs::exists(folder, ec);
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder)) throw InputError(dir + ": cannot create the folder");
  std::string err = torvaio::writeFilesAtomic(files);
  if (!err.empty()) {
    if (!existed) fs::remove_all(folder, ec);
    throw InputError(err);
  }
  return 0;
}

// Prints statistics for each slot, then lets the engine's loader decide the exit code: 0 when it
// accepts the pack, 1 when it rejects it.
int cmdInfo(const std::string& pack) {
  torvaio::TexturePack p = torvaio::readPackFile(pack);
  std::cout << pack << ": texture pack version " << p.version << ", " << p.count << " images ("
            << p.bytes.size() << " bytes), replacing slots 0.." << (p.count - 1) << "\n";
  torvaengine::EngineSession engine;
  engine.generatedTextures();
  // Fetched before loadPack, so the comparison is with the generated images and not with the
  // pack's own.
  const std::vector<uint32_t> bank = engine.textureSlots();
  for (int slot = 0; slot < p.count; ++slot) {
    uint64_t r = 0, g = 0, b = 0;
    int transparent = 0, opaque = 0;
    bool generated = true;
    for (int i = 0; i < kTexels; ++i) {
      Color c = p.texel(slot, i);
      // One differing texel clears the flag for the whole slot. The bank is one flat array: texel
      // 5 of slot 2 is at 2 * 16384 + 5 = 32773.
      generated = generated && c == bank[static_cast<size_t>(slot) * kTexels + i];
      if (c == transparentColor) {
        // Transparent texels stay out of the sums, so their marker colour does not shift the mean.
        ++transparent;
        continue;
      }
      ++opaque;
      r += (c >> 16) & 255;
      g += (c >> 8) & 255;
      b += c & 255;
    }
    char avg[16] = "-";
    // A slot without opaque texels keeps "-", which also avoids dividing by zero. Means are
    // rounded down: a red sum of 301 over 2 texels gives 150, printed as 96.
    if (opaque) std::snprintf(avg, sizeof avg, "0x%02X%02X%02X", unsigned(r / opaque), unsigned(g / opaque), unsigned(b / opaque));
    std::printf("  slot %2d: mean colour %s, %5d transparent texels%s\n", slot, avg, transparent,
                generated ? " (the generated image)" : "");
  }
  bool accepted = engine.loadPack(p.bytes);
  std::cout << "loader: " << (accepted ? "accepts the pack" : "rejects the pack") << "\n";
  return accepted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"torva-pack: build, extract and list Torva texture packs"};
  torvacli::setUp(app, "torva-pack", TORVA_VERSION);
  app.require_subcommand(1);

  std::vector<std::string> images;
  std::string dir, out;
  int count = 0;
  auto* build = app.add_subcommand("build", "Build a pack; slots not given hold the generated textures");
  build->add_option("IMAGE", images, "SLOT=FILE.png, a 128 x 128 image for slot 0..15");
  build->add_option("--dir", dir, "also take every NN.png or NN-name.png in this folder as slot NN");
  std::string base;
  build->add_option("--base", base, "start from this pack: its slots stay unless an image replaces them");
  build->add_option("--count", count, "images in the pack (default: the highest slot given + 1)")->check(CLI::Range(1, 16));
  build->add_option("-o,--output", out, "pack file to write")->required();

  std::string extractPack, extractDir;
  auto* extract = app.add_subcommand("extract", "Write each image of a pack as NN.png");
  extract->add_option("PACK", extractPack, "texture pack")->required();
  extract->add_option("-o,--output", extractDir, "folder to write into")->required();

  std::string infoPack;
  auto* info = app.add_subcommand("info", "List a pack and ask the engine's loader about it");
  info->add_option("PACK", infoPack, "texture pack")->required();

  if (const int code = torvacli::parse(app, argc, argv); code >= 0) return code;
  return torvacli::run("torva-pack", [&]() {
    try {
      if (*build) return cmdBuild(images, dir, count, base, out);
      if (*extract) return cmdExtract(extractPack, extractDir);
      if (*info) return cmdInfo(infoPack);
    } catch (const UsageError& e) {
      std::fprintf(stderr, "%s\nRun with --help for more information.\n", e.what());
      return torvacli::kExitBadCommandLine;
    }
    return torvacli::kExitBadCommandLine;
  });
}
