// libFuzzer target: bytes as "assets\textures\texturepack.bin"; the pack is applied whole
// (exactly the slots it names, nothing else) or not at all.
//
// Input layout: a pack is 8 bytes of header and up to 16 images of 64 KiB, far more than a
// mutated input grows to. So an input of 11 bytes or more is the header (8 bytes), a byte for
// the body's length in whole images (below 128: as many as the header's count says, up to 17;
// else 0..17 by itself), two bytes for a few bytes more or less (-4..+4), and then image bytes,
// repeated to fill the body (zeros when there are none). Every count up to one past the most is
// then met with the size it asks for and with sizes around it. A shorter input is the whole file
// as it is.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/headless/headless.h"
#include "render/render.h"

namespace {
std::vector<Color> generated;   // the bank and the portal texture as buildTextures left them
char packDir[64];               // a private folder holding assets/textures/
char startDir[4096];            // libFuzzer's own current folder (its corpus paths are relative)

// The order matters to the checks below: the bank's slots come first and the portal texture last,
// so one texel offset splits replaced slots from everything that must stay as generated.
void snapshot(std::vector<Color>* out) {
  out->assign(&textureBank.slots[0][0], &textureBank.slots[0][0] + kTextureSlots * kTexels);
  out->insert(out->end(), portalTexture, portalTexture + kTexels);
}
// rmdir removes only empty folders, so the file goes first and then the folders from the inside
// out.
void removePackDir() {
  const std::string base = packDir;
  unlink((base + "/assets/textures/texturepack.bin").c_str());
  rmdir((base + "/assets/textures").c_str());
  rmdir((base + "/assets").c_str());
  rmdir(base.c_str());
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // mkdtemp writes the final name over the X characters, so the template has to sit in a writable
  // array.
  std::strcpy(packDir, "/tmp/torva_fuzz_pack_XXXXXX");
  if (mkdtemp(packDir) == nullptr || getcwd(startDir, sizeof startDir) == nullptr) abort();
  const std::string assets = std::string(packDir) + "/assets";
  mkdir(assets.c_str(), 0755);
  mkdir((assets + "/textures").c_str(), 0755);
  atexit(removePackDir);
  headlessReset();
  buildTables();
  buildTextures();
  snapshot(&generated);
  return 0;
}

namespace {
constexpr size_t kHeader = 8;
constexpr size_t kLayoutHeader = 11;   // the pack's header, then images and bytes of the body
constexpr size_t kImage = 65536;

// The pack file the input stands for (see the layout above).
const std::vector<uint8_t>& packFile(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> file;
  if (size < kLayoutHeader) {
    file.assign(data, data + size);
    return file;
  }
  const uint32_t count = data[6] | data[7] << 8;
  const uint32_t images = data[8] < 128 ? (count < 17 ? count : 17) : data[8] % 18;
  const int64_t wanted = static_cast<int64_t>(images) * kImage + (data[9] | data[10] << 8) % 9 - 4;
  const size_t body = wanted < 0 ? 0 : static_cast<size_t>(wanted);
  file.assign(data, data + kHeader);
  file.resize(kHeader + body, 0);
  const size_t pattern = size - kLayoutHeader;
  for (size_t at = 0; pattern != 0 && at < body; at += pattern) {
    std::memcpy(file.data() + kHeader + at, data + kLayoutHeader, pattern < body - at ? pattern : body - at);
  }
  return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  const std::vector<uint8_t>& pack = packFile(input, inputSize);
  const uint8_t* data = pack.data();
  const size_t size = pack.size();
  if (chdir(packDir) != 0) abort();
  FILE* f = fopen("assets/textures/texturepack.bin", "wb");
  if (f == nullptr) abort();
  if (size != 0 && fwrite(data, 1, size, f) != size) abort();
  fclose(f);

  const bool applied = loadTexturePack();
  if (chdir(startDir) != 0) abort();
  std::vector<Color> after;
  snapshot(&after);
  const uint32_t count = size >= 8 ? static_cast<uint32_t>(data[6] | (data[7] << 8)) : 0;
  const bool valid = size >= 8 && std::memcmp(data, "TVTX", 4) == 0 && data[4] == 1 && data[5] == 0 &&
                     count >= 1 && count <= 16 && size == 8 + count * 65536u;
  if (applied != valid) abort();
  const size_t replaced = applied ? count * static_cast<size_t>(kTexels) : 0;
  if (replaced != 0 && std::memcmp(after.data(), data + 8, replaced * 4) != 0) abort();
  if (std::memcmp(after.data() + replaced, generated.data() + replaced, (after.size() - replaced) * 4) != 0) abort();
  if (applied) std::memcpy(textureBank.slots, generated.data(), kTextureSlots * kTexels * 4);
  return 0;
}
