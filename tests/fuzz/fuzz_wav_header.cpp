// Fuzzer of the WAV header check of the Linux sound player: any bytes, as the head of a file of
// that size or of a larger one, are refused or accepted with a data chunk that lies inside the
// file, in a format the player decodes (the first format chunk, the only one), and no longer
// than the limits allow.
#include <cstdint>
#include <cstring>

#include "platform/sdl/wav_header.h"

namespace {
uint32_t minimumBits(uint16_t format) {
  switch (format) {
    case 1: return 8;
    case 3: return 32;
    case 6:
    case 7: return 8;
    case 2:
    case 0x11: return 4;
    default: return 0;
  }
}

// The first format chunk before the data, found by a walk of its own: an accepted head has
// exactly one, and the fields the check took are that chunk's (the one the decoder takes).
void checkOneFormat(const uint8_t* head, uint32_t headSize, const WavHeader& h) {
  uint64_t at = 12;
  int formats = 0;
  while (at + 8 <= headSize && std::memcmp(head + at, "data", 4) != 0) {
    const uint64_t size = head[at + 4] | head[at + 5] << 8 | head[at + 6] << 16 | uint64_t{head[at + 7]} << 24;
    if (std::memcmp(head + at, "fmt ", 4) == 0 && ++formats == 1 && at + 8 + 16 <= headSize) {
      const uint8_t* f = head + at + 8;
      if ((f[2] | f[3] << 8) != h.channels) __builtin_trap();
      if ((f[4] | f[5] << 8 | f[6] << 16 | uint32_t{f[7]} << 24) != h.rate) __builtin_trap();
    }
    at += 8 + size + (size & 1);
  }
  if (formats != 1) __builtin_trap();
}

void checkAccepted(const WavHeader& h, uint32_t headSize, uint64_t fileSize) {
  if (h.dataOffset < 44 || h.dataOffset > headSize) __builtin_trap();
  if (h.dataBytes == 0 || h.dataOffset + static_cast<uint64_t>(h.dataBytes) > fileSize) __builtin_trap();
  if (h.dataBytes > kMaxWavDataBytes) __builtin_trap();
  const uint32_t bits = minimumBits(h.format);
  if (bits == 0 || h.bits < bits) __builtin_trap();
  if (h.channels < 1 || h.channels > kMaxWavChannels || h.rate < kMinWavRate || h.rate > kMaxWavRate) __builtin_trap();
  const uint64_t framesBound = static_cast<uint64_t>(h.dataBytes) * 8 / (static_cast<uint64_t>(h.bits) * h.channels);
  if (framesBound > static_cast<uint64_t>(h.rate) * kMaxPlaySeconds) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t head = size < kWavHeadBytes ? static_cast<uint32_t>(size) : kWavHeadBytes;
  WavHeader exact, larger;
  const bool inFile = checkWavHeader(data, head, size, &exact);
  if (inFile) {
    checkAccepted(exact, head, size);
    checkOneFormat(data, head, exact);
  }
  // The same head in a file that goes on far beyond it (sparse, say): the data chunk may only
  // grow up to its declared length, and the length limits still hold.
  const uint64_t bigFile = size + (size >= 4 ? uint64_t{data[size - 1]} << 24 | uint64_t{data[size - 2]} << 16 : 0);
  if (checkWavHeader(data, head, bigFile, &larger)) {
    checkAccepted(larger, head, bigFile);
    if (inFile && (larger.dataOffset != exact.dataOffset || larger.dataBytes < exact.dataBytes)) __builtin_trap();
  }
  return 0;
}
