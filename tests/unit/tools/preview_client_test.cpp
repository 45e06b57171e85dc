// The editor-side client library: level and texture-pack files as requests, the request as it
// lands in the block, and the PNG of a frame.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "levelsrc.h"
#include "preview_client.h"
#include "app/preview.h"
#include "test_support.h"

using namespace torvalevel;

using torvapreview::Request;

namespace {

// Stores the low byte first, so 300 (0x012C) becomes 2C 01. It overwrites in place and does not
// grow the buffer: `at + 1` must already lie inside it.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// The same low-byte-first layout over four bytes. Negative coordinates and 16.16 values are passed
// in cast to unsigned, which keeps their bit pattern.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A version 2 level with two entities, one portal (on the portal cell (2, 2)) and a few cells set.
std::vector<uint8_t> levelBytes(uint16_t version = 2) {
  // The portal record, its cell and the file size all hang on this count, so a version 1 file
  // comes out 42 bytes shorter.
  const uint16_t portals = version >= 2 ? 1 : 0;
  // 1062 is the 38-byte header plus 32 x 32 one-byte cells; an entity takes 24 bytes and a portal
  // 42. Version 2 therefore gives 1062 + 48 + 42 = 1152 bytes, the size a message in the bad-file
  // test quotes, and version 1 gives 1110.
  std::vector<uint8_t> b(1062 + 2 * 24 + 42 * portals, 0);
  std::memcpy(b.data(), "TVLN", 4);
  put16(b, 4, version);
  put16(b, 6, 32);
  put16(b, 8, 32);
  put16(b, 10, 4);     // start cell (4, 7), heading 300
  put16(b, 12, 7);
  put16(b, 14, 300);
  put16(b, 16, 2);
  put32(b, 18, 0xFF123456);   // the top byte is ignored
  put32(b, 22, 0x00654321);
  // Cells follow the header row by row, so cell (x, y) is at 38 + x + y * 32; this one, (5, 6), is
  // byte 235. The next line sets the last cell, (31, 31).
  b[38 + 5 + 6 * 32] = 9;
  b[38 + 31 + 31 * 32] = 15;
  // Version 1 holds positions in 16.16, so 300 is stored as 19660800. The largest position, 2047 *
  // 65536 = 134152192, still fits an int32_t.
  const int32_t scale = version == 1 ? 65536 : 1;
  put32(b, 1062, static_cast<uint32_t>(300 * scale));
  put32(b, 1066, static_cast<uint32_t>(400 * scale));
  put32(b, 1070, 12);
  // Within an entity the fields used here are x at +0, y at +4, sprite at +8, scale at +12 and
  // behavior at +20. The word at +16 stays zero. Entity 1 starts at 1062 + 24 = 1086 and leaves
  // its y and scale at zero.
  put32(b, 1074, 0x20000);
  put32(b, 1082, 0x01020304);
  put32(b, 1086, static_cast<uint32_t>(2047 * scale));
  put32(b, 1094, 15);
  put16(b, 26, portals == 0 ? 7 : 1);   // version 1 ignores the portal count
  if (portals != 0) {
    // The portal cell and the portal record have to agree: the loader rejects a cell of value 10
    // on which no portal triggers.
    b[38 + 2 + 2 * 32] = 10;
    b[1110] = 2;   // cellX, cellY, levelName, destX, destY
    b[1111] = 2;
    std::memcpy(&b[1112], "next.dat", 8);
    // The name field runs 32 bytes from 1112, so the destination starts at 1144. The heading and
    // fade after it stay zero, which is valid.
    put16(b, 1144, 3);
    put16(b, 1146, 3);
  }
  return b;
}

// Each test writes into a folder of its own: ctest runs the tests of this suite side by side, and
// a shared folder let one test's file be rewritten under another.
class PreviewClient : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name separates tests running side by side; the clock count separates repeated
    // runs of the same test, so a folder left by an earlier run is not picked up.
    scratch_ = std::filesystem::temp_directory_path() /
               (std::string("torva-preview-client-") + info->name() + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(scratch_);
    // Ends in a slash because the tests build paths by plain concatenation, `dir + name`.
    dir = scratch_.string() + "/";
  }
  void TearDown() override {
    // The error_code overload reports a failed removal instead of throwing, so a file that cannot
    // be deleted does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
  }
  std::filesystem::path scratch_;
  std::string dir;
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir + name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path reaches a reader. Binary mode keeps 0x0A bytes from being expanded on
    // Windows.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

TEST_F(PreviewClient, LevelFileBecomesARequest) {
  for (uint16_t version : {1, 2, 4}) {
    std::vector<uint8_t> bytes = levelBytes(version);
    if (version == 4) bytes.insert(bytes.end(), 0, 0);
    const std::string path = write("client_level.dat", bytes);
    Request r;
    r.overlay = 1;   // what the level does not hold stays as it was
    std::string error;
    ASSERT_TRUE(torvapreview::readLevelFile(path, r, error)) << "version " << version << ": " << error;
    // A start cell becomes the world position of its centre, with 64 units to a cell: 4 * 64 + 32
    // = 288 and 7 * 64 + 32 = 480.
    EXPECT_EQ(r.camX, 4u * 64 + 32);
    EXPECT_EQ(r.camY, 7u * 64 + 32);
    EXPECT_EQ(r.camAngle, 300u);
    EXPECT_EQ(r.ceilingColor, 0x123456u);
    EXPECT_EQ(r.floorColor, 0x654321u);
    EXPECT_EQ(r.entityCount, 2u);
    EXPECT_EQ(r.mapCells[5 + 6 * 32], 9);
    EXPECT_EQ(r.mapCells[1023], 15);
    EXPECT_EQ(r.entities[0].x, 300);   // version 1 stores 16.16
    EXPECT_EQ(r.entities[0].y, 400);
    EXPECT_EQ(r.entities[0].sprite, 12u);
    EXPECT_EQ(r.entities[0].scale, 0x20000);
    EXPECT_EQ(r.entities[0].behavior, 0x01020304u);
    EXPECT_EQ(r.entities[1].x, 2047);
    // The slot after the last entity must be zero, so a request does not carry a stray record past
    // entityCount.
    EXPECT_EQ(r.entities[2].sprite, 0u);
    EXPECT_EQ(r.overlay, 1u);
  }
}

TEST_F(PreviewClient, LevelSourceGivesTheRequestOfItsCompiledFile) {
  std::vector<uint8_t> bytes = levelBytes(4);
  const std::string dat = write("client_level.dat", bytes);
  Request fromFile;
  std::string error;
  ASSERT_TRUE(torvapreview::readLevelFile(dat, fromFile, error)) << error;
  // Goes the long way round: the binary is decoded, written out as source text and read back
  // through the same readLevelFile call. A difference in either direction shows up in the
  // comparisons below.
  const std::string source = decompileLevel(decodeLevel(bytes, dat), dat);
  const std::string toml = write("client_level.toml", std::vector<uint8_t>(source.begin(), source.end()));
  Request fromSource;
  ASSERT_TRUE(torvapreview::readLevelFile(toml, fromSource, error)) << error;
  // Compares whole arrays, so the unused entity slots past the count must match too, not just the
  // two records the level has.
  EXPECT_EQ(std::memcmp(fromSource.mapCells, fromFile.mapCells, sizeof fromFile.mapCells), 0);
  EXPECT_EQ(std::memcmp(fromSource.entities, fromFile.entities, sizeof fromFile.entities), 0);
  EXPECT_EQ(fromSource.camAngle, 300u);

  // A source error names the source's line.
  const std::string bad = write("client_bad.toml", std::vector<uint8_t>{'x', ' ', '=', ' ', '1', '\n'});
  EXPECT_FALSE(torvapreview::readLevelFile(bad, fromSource, error));
  EXPECT_NE(error.find("client_bad.toml:1: level: unknown key 'x'"), std::string::npos) << error;
}

TEST_F(PreviewClient, BadLevelFilesNameTheFieldAndLeaveTheRequest) {
  struct Case {
    const char* expected;   // part of the message
    // A plain function pointer is enough because the lambdas below capture nothing. Each one
    // spoils a fresh version 2 file, so a case breaks one thing and the offsets are those of
    // levelBytes().
    void (*spoil)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"header: magic \"XVLN\" is not \"TVLN\"", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"header: version 5 is not 1..4", [](std::vector<uint8_t>& b) { put16(b, 4, 5); }},
      {"header: width 31 is not 32", [](std::vector<uint8_t>& b) { put16(b, 6, 31); }},
      {"header: startAngle 512 is more than 511", [](std::vector<uint8_t>& b) { put16(b, 14, 512); }},
      {"header: entityCount 33 is more than 32", [](std::vector<uint8_t>& b) { put16(b, 16, 33); }},
      {"file size 1153 is not 1152", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"header: read 10 of 38 bytes", [](std::vector<uint8_t>& b) { b.resize(10); }},
      {"grid: cell (3, 2) holds 16, more than 15", [](std::vector<uint8_t>& b) { b[38 + 3 + 2 * 32] = 16; }},
      {"entity 1: x 2048 is not 0..2047", [](std::vector<uint8_t>& b) { put32(b, 1086, 2048); }},
      {"entity 0: sprite 16 is more than 15", [](std::vector<uint8_t>& b) { put32(b, 1070, 16); }},
      {"entity 0: scale 1048577 is not 0..1048576", [](std::vector<uint8_t>& b) { put32(b, 1074, 0x100001); }},
      // Rules beyond the layout are the game's too: a start inside a wall, a portal to nowhere.
      {"start: cell (4, 7) holds 1", [](std::vector<uint8_t>& b) { b[38 + 4 + 7 * 32] = 1; }},
      {"portal 0: levelName", [](std::vector<uint8_t>& b) { std::memset(&b[1112], 0, 32); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = levelBytes();
    c.spoil(bytes);
    const std::string path = write("client_bad.dat", bytes);
    Request r;
    std::string error;
    EXPECT_FALSE(torvapreview::readLevelFile(path, r, error)) << c.expected;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    // 160 is the x of a fresh Request (2 * 64 + 32), while these files start in cell 4, which
    // would give 288. A reader that filled in the camera before it finished checking would be
    // caught here, and the zero entityCount does the same for the entities.
    EXPECT_EQ(r.camX, 160u) << c.expected;
    EXPECT_EQ(r.entityCount, 0u) << c.expected;
  }
  Request r;
  std::string error;
  EXPECT_FALSE(torvapreview::readLevelFile(dir + "no_such_level.dat", r, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST_F(PreviewClient, TexturePackFillsSlotsFromZero) {
  // An 8-byte header (magic, version, count) followed by 65536 bytes a texture, which is kTexels
  // texels of four bytes. Texel 127 of the second texture is thus at 8 + 65536 + 508 and must
  // arrive at slots[kTexels + 127].
  std::vector<uint8_t> pack(8 + 2 * 65536, 0);
  std::memcpy(pack.data(), "TVTX", 4);
  put16(pack, 4, 1);
  put16(pack, 6, 2);
  put32(pack, 8, 0xFF00FF);
  put32(pack, 8 + 65536 + 4 * 127, 0x12345678);   // texels are taken as stored
  std::vector<uint32_t> slots;
  std::string error;
  ASSERT_TRUE(torvapreview::readTexturePack(write("client_pack.bin", pack), slots, error)) << error;
  // The result covers the full set of slots whatever the file's count is; slot 2, which this pack
  // does not fill, reads as zero below.
  ASSERT_EQ(slots.size(), static_cast<size_t>(kTextureSlots) * kTexels);
  EXPECT_EQ(slots[0], 0xFF00FFu);
  EXPECT_EQ(slots[kTexels + 127], 0x12345678u);
  EXPECT_EQ(slots[2 * kTexels], 0u);

  pack.push_back(0);
  EXPECT_FALSE(torvapreview::readTexturePack(write("client_pack.bin", pack), slots, error));
  EXPECT_NE(error.find("file size"), std::string::npos) << error;
  pack.pop_back();
  // The bytes still hold two textures, so both the count and the size are wrong now. The message
  // expected shows that the count is tested first.
  put16(pack, 6, 17);
  EXPECT_FALSE(torvapreview::readTexturePack(write("client_pack.bin", pack), slots, error));
  EXPECT_NE(error.find("header: count 17 is not 1..16"), std::string::npos) << error;
}

TEST_F(PreviewClient, RequestLandsInTheBlockAtItsOffsets) {
  // Storage of uint64_t gives the block 8-byte alignment, which a byte vector would not promise;
  // the extra element covers the rounding down of the division.
  std::vector<uint64_t> storage(kPreviewBlockSize / 8 + 1, 0);
  auto* block = reinterpret_cast<PreviewBlock*>(storage.data());
  auto* bytes = reinterpret_cast<const uint8_t*>(block);
  auto word = [&](size_t offset) {
    uint32_t v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
  };
  torvapreview::initBlock(*block, 777);
  EXPECT_EQ(std::memcmp(bytes, "TVPV", 4), 0);
  EXPECT_EQ(word(4), 1u);
  EXPECT_EQ(word(8), 0u);
  EXPECT_EQ(word(12), 777u);

  Request r;
  r.camX = 11, r.camY = 22, r.camAngle = 33, r.ceilingColor = 44, r.floorColor = 55;
  r.entityCount = 6, r.overlay = 7, r.fadeLevel = 8, r.textureRevision = 9;
  r.mapCells[1023] = 3;
  r.entities[31].behavior = 0xABCD;
  std::strcpy(r.caption, "HI");
  torvapreview::writeRequest(*block, r);
  // The nine fields lie four bytes apart from offset 16, so field 8, the texture revision, is at
  // 48. Distinct values make two swapped fields visible.
  const uint32_t expected[] = {11, 22, 33, 44, 55, 6, 7, 8, 9};
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(word(16 + 4 * i), expected[i]) << "field " << i;
  EXPECT_EQ(word(8), static_cast<uint32_t>(RenderRequested));
  EXPECT_EQ(bytes[128 + 1023], 3);
  // Entities start at 1152, right after the 1024 cells at 128. The last word of entity 31 is at
  // 1152 + 744 + 20 = 1916, directly before the caption at 1920.
  EXPECT_EQ(word(1152 + 31 * 24 + 20), 0xABCDu);
  EXPECT_EQ(std::memcmp(bytes + 1920, "HI", 3), 0);
  EXPECT_EQ(word(2016), 0u);   // no textures in the request: the area is left alone

  r.textures.assign(static_cast<size_t>(kTextureSlots) * kTexels, 0x010203);
  torvapreview::writeRequest(*block, r);
  EXPECT_EQ(word(2016), 0x010203u);
  // The last texel of slot 15 is at 2016 + 983040 + 65532 = 1050588. The next word, 1050592, opens
  // the frame and must stay zero, which catches a copy that is one texel too long.
  EXPECT_EQ(word(2016 + 15 * 65536 + 65532), 0x010203u);
  EXPECT_EQ(word(1050592), 0u);   // the frame is the engine's
}

// The client refuses a block name the engine could not be given: past 248 characters the
// engine's argument would be dropped and the game would start instead of the server.
TEST_F(PreviewClient, BlockNamesTheEngineCannotTakeAreRefused) {
  const std::string longest(torvapreview::kMaxBlockName, 'n');
  for (const std::string& name : {longest, longest + "n"}) {
    // Runs both names through the engine's real command-line parsing, so kMaxBlockName is held
    // against what the engine accepts: the longest name is seen as the preview switch and one
    // character more is not.
    headlessState.commandLine = "torva \"--preview:" + name + "\"";
    parseCommandLine();
    EXPECT_EQ(isPreviewSwitch(shell.commandArg), name.size() <= torvapreview::kMaxBlockName)
        << name.size() << " characters";
  }
  std::string error;
  EXPECT_TRUE(torvapreview::checkBlockName(longest, error));
  EXPECT_TRUE(torvapreview::checkBlockName("Local\\editor block 1", error));
  const struct {
    std::string name;
    const char* rule;
  } cases[] = {
      {"", "must not be empty"},
      {longest + "n", "at most 248 characters"},
      {"a\"b", "must hold no '\"'"},
#ifndef _WIN32
      {"a/b", "must hold no '/'"},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(torvapreview::checkBlockName(c.name, error)) << c.rule;
    EXPECT_NE(error.find(c.rule), std::string::npos) << error;
    torvapreview::SharedBlock block;
    // create() must apply the same rules by itself and leave no block behind, so a caller that
    // skips checkBlockName still gets the refusal.
    EXPECT_FALSE(block.create(c.name, kPreviewBlockSize, error)) << c.rule;
    EXPECT_EQ(block.block(), nullptr) << c.rule;
  }
}

TEST_F(PreviewClient, PngHoldsTheFrame) {
  std::vector<uint32_t> frame(kFramePixels);
  // The unsigned product wraps, which is well defined, and scatters the colours: pixel 1 becomes
  // 0x3779B1. Neighbouring pixels differ, so swapped channels, a shifted row or a flipped image
  // cannot pass.
  for (int32_t i = 0; i < kFramePixels; ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFFu;
  frame[0] = 0xFF123456;   // the top byte is not a colour
  const std::string path = dir + "client_frame.png";
  std::string error;
  ASSERT_TRUE(torvapreview::writePng(path, frame.data(), error)) << error;
  int w = 0, h = 0, n = 0;
  unsigned char* rgb = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(w, kFrameWidth);
  EXPECT_EQ(h, kFrameHeight);
  // Mismatches are counted and asserted once, so a broken writer gives one failure and not one for
  // each pixel.
  int32_t mismatches = 0;
  for (int32_t i = 0; i < kFramePixels; ++i) {
    const uint32_t c = (static_cast<uint32_t>(rgb[3 * i]) << 16) | (rgb[3 * i + 1] << 8) | rgb[3 * i + 2];
    mismatches += c != (frame[i] & 0xFFFFFFu);
  }
  stbi_image_free(rgb);
  EXPECT_EQ(mismatches, 0);
  EXPECT_FALSE(torvapreview::writePng(dir + "no/such/dir/x.png", frame.data(), error));
  EXPECT_NE(error.find("no/such/dir/x.png"), std::string::npos);
}

}  // namespace
