// libFuzzer target: any bytes as "assets\textures\texturepack.bin"; the pack is applied whole
// (exactly the slots it names, nothing else) or not at all.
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (chdir(packDir) != 0) abort();
  FILE* f = fopen("assets/textures/texturepack.bin", "wb");
  if (f == nullptr) abort();
  // An empty input skips the write but still tests an empty file, because opening with "wb" has
  // already cut off the previous input.
  if (size != 0 && fwrite(data, 1, size, f) != size) abort();
  fclose(f);

  const bool applied = loadTexturePack();
  if (chdir(startDir) != 0) abort();
  std::vector<Color> after;
  snapshot(&after);
  // The slot count is little-endian in bytes 6 and 7. A count of 2 needs exactly 8 + 2 * 65536 =
  // 131080 bytes; one byte more or less must be refused.
  const uint32_t count = size >= 8 ? static_cast<uint32_t>(data[6] | (data[7] << 8)) : 0;
  const bool valid = size >= 8 && std::memcmp(data, "TVTX", 4) == 0 && data[4] == 1 && data[5] == 0 &&
                     count >= 1 && count <= 16 && size == 8 + count * 65536u;
  if (applied != valid) abort();
  const size_t replaced = applied ? count * static_cast<size_t>(kTexels) : 0;
  if (replaced != 0 && std::memcmp(after.data(), data + 8, replaced * 4) != 0) abort();
  // After a refusal `replaced` is 0, so this compares the whole bank and the portal texture.
  if (std::memcmp(after.data() + replaced, generated.data() + replaced, (after.size() - replaced) * 4) != 0) abort();
  // Later inputs are compared with `generated` too, so an applied pack must be undone. The portal
  // texture was just found unchanged and needs no copy.
  if (applied) std::memcpy(textureBank.slots, generated.data(), kTextureSlots * kTexels * 4);
  return 0;
}
