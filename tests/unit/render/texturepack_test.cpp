// The texture pack: every rejected file leaves the bank exactly as it was; a valid one replaces
// slots 0 upwards and nothing else.
#include <chrono>
#include <filesystem>
#include <fstream>

#include "render/render_support.h"

namespace {

namespace fs = std::filesystem;

// Builds a whole pack in memory: the magic in bytes 0 to 3, the version in 4 and 5 and the count
// in 6 and 7, both low byte first, then 65536 bytes per image. Each texel carries its image index
// plus one above its own index, so image 0 starts at 0x010000 and no two texels of a pack are
// equal. The magic needs at least four characters, since exactly four are copied.
std::vector<uint8_t> packBytes(uint16_t count, uint16_t version = 1, const char* magic = "TVTX") {
  std::vector<uint8_t> out(8 + static_cast<size_t>(count) * 65536);
  std::memcpy(out.data(), magic, 4);
  out[4] = version & 0xFF;
  out[5] = version >> 8;
  out[6] = count & 0xFF;
  out[7] = count >> 8;
  // Texel t of image k: 0xkk0000 + t, little-endian.
  for (size_t k = 0; k < count; ++k) {
    for (size_t t = 0; t < 16384; ++t) {
      const uint32_t v = static_cast<uint32_t>(((k + 1) << 16) | (t & 0xFFFF));
      std::memcpy(&out[8 + k * 65536 + t * 4], &v, 4);
    }
  }
  return out;
}

// Runs each test in its own temporary folder, because the loader opens the pack by a path relative
// to the current directory. writePack replaces that file, and bank takes the snapshots compared
// before and after a load.
class TexturePackTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    previous = fs::current_path();
    dir = fs::temp_directory_path() /
          ("torva_pack_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(dir);
    fs::create_directories(dir / "assets" / "textures");
    fs::current_path(dir);
  }
  void TearDown() override {
    // The working directory moves back first, so the process is not left standing in the folder
    // about to be deleted.
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  void writePack(const std::vector<uint8_t>& bytes) {
    std::ofstream f(dir / "assets" / "textures" / "texturepack.bin", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Slots 0 to 15 come first and the portal last, so texel t of slot s sits at s * kTexels + t and
  // the portal starts at 16 * kTexels. Later tests index the snapshot by that layout.
  std::vector<Color> bank() const {
    std::vector<Color> out(&textureBank.slots[0][0], &textureBank.slots[0][0] + 16 * kTexels);
    out.insert(out.end(), portalTexture, portalTexture + kTexels);
    return out;
  }
  fs::path previous;
  fs::path dir;
};

TEST_F(TexturePackTest, NoFile) {
  const std::vector<Color> before = bank();
  EXPECT_FALSE(loadTexturePack());
  EXPECT_EQ(bank(), before);
}

struct BadPack {
  const char* what;
  std::vector<uint8_t> bytes;
};

// Cuts v short or pads it with 0xAB without touching the count, so size and count can be made to
// disagree.
std::vector<uint8_t> resized(std::vector<uint8_t> v, size_t size) {
  v.resize(size, 0xAB);
  return v;
}

// Version 0x0100 stores 0 then 1, which a reader with the two bytes swapped would take for version
// 1. A count of 3 needs 8 + 3 * 65536 = 196616 bytes, so 196615 and 196617 miss by one either way.
TEST_F(TexturePackTest, RejectedFilesChangeNothing) {
  const std::vector<uint8_t> three = packBytes(3);
  const BadPack cases[] = {
      {"empty file", {}},
      {"magic only", resized(three, 4)},
      {"cut inside the version", resized(three, 5)},
      {"header only", resized(three, 8)},
      {"magic TVTx", packBytes(3, 1, "TVTx")},
      {"magic XTVT", packBytes(3, 1, "XTVT")},
      {"magic TVLN", packBytes(3, 1, "TVLN")},
      {"version 0", packBytes(3, 0)},
      {"version 2", packBytes(3, 2)},
      {"version 0x0100", packBytes(3, 0x100)},
      {"count 0", packBytes(0)},
      {"count 17", resized(packBytes(16), 8 + 17 * 65536)},
      {"count 0xFFFF", resized(packBytes(1), 8 + 65536)},
      {"count 3, one byte short", resized(three, 196615)},
      {"count 3, one byte long", resized(three, 196617)},
      {"count 3, one image long", resized(three, 196616 + 65536)},
      {"count 3 with the size of 2", resized(three, 131080)},
  };
  // Once with the generated bank, once with a pack already applied: each rejection leaves
  // whatever the bank held.
  for (int32_t round = 0; round < 2; ++round) {
    // With pack images in slots 0 and 1, a loader that fell back to the generated bank on failure
    // is caught, which round 0 can't show.
    if (round == 1) {
      writePack(packBytes(2));
      ASSERT_TRUE(loadTexturePack());
    }
    for (BadPack c : cases) {
      // A full pack of 65535 images would take about 4 GB, so a one-image pack has its count bytes
      // overwritten instead.
      if (std::string(c.what) == "count 0xFFFF") {
        c.bytes[6] = 0xFF;
        c.bytes[7] = 0xFF;
      }
      // The size already fits 17 images, so only the upper limit of 16 can reject this one.
      if (std::string(c.what) == "count 17") c.bytes[6] = 17;
      writePack(c.bytes);
      const std::vector<Color> before = bank();
      EXPECT_FALSE(loadTexturePack()) << c.what;
      EXPECT_TRUE(bank() == before) << c.what;
      EXPECT_STRNE(texturePackError, "") << c.what;
      // The same bytes from memory: refused too, with the same reason.
      const std::string reason = texturePackError;
      const uint32_t size = static_cast<uint32_t>(c.bytes.size());
      // The reason was copied first because this call sets texturePackError again. For the empty
      // file data() may be null with size 0, so the size has to be checked before any byte is
      // read.
      EXPECT_EQ(validateTexturePackBytes(c.bytes.data(), size), 0u) << c.what;
      EXPECT_EQ(reason, texturePackError) << c.what;
      EXPECT_FALSE(loadTexturePackBytes(c.bytes.data(), size)) << c.what;
      EXPECT_TRUE(bank() == before) << c.what;
      EXPECT_TRUE(columnsMatchBank()) << c.what;
    }
  }
}

// Five bytes hold half the version and seven hold half the count: a field cut in the middle is
// reported as absent.
TEST_F(TexturePackTest, ReasonsNameTheFieldAndTheRule) {
  const struct {
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {{}, "header: shorter than its 4-byte magic"},
      {packBytes(1, 1, "TVLN"), "header: magic is not \"TVTX\""},
      {resized(packBytes(1), 5), "header: no version field"},
      {packBytes(1, 2), "header: version 2 is not 1"},
      {resized(packBytes(1), 7), "header: no count field"},
      {packBytes(0), "header: count 0 is not 1..16"},
      {resized(packBytes(2), 131079), "file size 131079 is not 131080 expected from the count 2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validateTexturePackBytes(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), 0u);
    EXPECT_STREQ(texturePackError, c.reason);
  }
  EXPECT_FALSE(loadTexturePack());
  EXPECT_STREQ(texturePackError, "open: cannot open \"assets\\textures\\texturepack.bin\"");
}

TEST_F(TexturePackTest, BytesApplyAsTheFileDoes) {
  const std::vector<uint8_t> bytes = packBytes(3);
  writePack(bytes);
  ASSERT_TRUE(loadTexturePack());
  const std::vector<Color> fromFile = bank();
  // Back to the generated bank, so the match after loadTexturePackBytes can't be left over from
  // the file load.
  buildTextures();
  EXPECT_EQ(validateTexturePackBytes(bytes.data(), static_cast<uint32_t>(bytes.size())), 3u);
  EXPECT_NE(bank(), fromFile) << "validation alone leaves the bank";
  ASSERT_TRUE(loadTexturePackBytes(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(bank(), fromFile);
  EXPECT_STREQ(texturePackError, "");
  EXPECT_TRUE(columnsMatchBank());
}

TEST_F(TexturePackTest, APathThatIsAFolder) {
  fs::create_directories(dir / "assets" / "textures" / "texturepack.bin");
  const std::vector<Color> before = bank();
  EXPECT_FALSE(loadTexturePack());
  EXPECT_EQ(bank(), before);
}

TEST_F(TexturePackTest, ThreeImagesReplaceSlotsZeroToTwo) {
  const std::vector<Color> generated = bank();
  writePack(packBytes(3));
  ASSERT_TRUE(loadTexturePack());
  for (int32_t slot = 0; slot < 16; ++slot) {
    for (int32_t t = 0; t < kTexels; ++t) {
      // Slot 2, texel 5 should read 0x030005; from slot 3 on, the snapshot's value must remain.
      const Color expected = slot < 3 ? (static_cast<Color>(slot + 1) << 16 | t) : generated[slot * kTexels + t];
      ASSERT_EQ(textureBank.slots[slot][t], expected) << slot << ":" << t;
    }
  }
  EXPECT_TRUE(std::equal(portalTexture, portalTexture + kTexels, generated.begin() + 16 * kTexels));
  EXPECT_TRUE(columnsMatchBank());
  buildTextures();
  EXPECT_EQ(bank(), generated);
  EXPECT_TRUE(columnsMatchBank());
}

TEST_F(TexturePackTest, SixteenImagesReplaceEverySlotButNotThePortal) {
  const std::vector<Color> generated = bank();
  std::vector<uint8_t> bytes = packBytes(16);
  const uint32_t topByte = 0xAAFF00FF;   // copied as stored: not the transparent colour
  // Overwrites the first texel of image 12, at byte 8 + 12 * 65536 = 786440. Transparency is
  // matched on all 32 bits, so the nonzero top byte makes this texel opaque.
  std::memcpy(&bytes[8 + 12 * 65536], &topByte, 4);
  writePack(bytes);
  ASSERT_TRUE(loadTexturePack());
  EXPECT_EQ(texel(8, 0, 5), 0x090005u);
  EXPECT_EQ(texel(15, 127, 127), 0x100000u | 16383);
  EXPECT_EQ(texel(12, 0, 0), topByte);
  EXPECT_TRUE(std::equal(portalTexture, portalTexture + kTexels, generated.begin() + 16 * kTexels));
  // Slots 13 to 15 were wholly transparent before the pack: the drawing must see them opaque now.
  EXPECT_TRUE(columnsMatchBank());
}

}  // namespace
