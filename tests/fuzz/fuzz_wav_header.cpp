// Fuzzer of the WAV header check of the Linux sound player: any bytes, as the head of a file of
// that size or of a larger one, are refused or accepted with a data chunk that lies inside the
// file, in a format the player decodes, and no longer than the limits allow.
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
  if (inFile) checkAccepted(exact, head, size);
  // The same head in a file that goes on far beyond it (sparse, say): the data chunk may only
  // grow up to its declared length, and the length limits still hold.
  const uint64_t bigFile = size + (size >= 4 ? uint64_t{data[size - 1]} << 24 | uint64_t{data[size - 2]} << 16 : 0);
  if (checkWavHeader(data, head, bigFile, &larger)) {
    checkAccepted(larger, head, bigFile);
    if (inFile && (larger.dataOffset != exact.dataOffset || larger.dataBytes < exact.dataBytes)) __builtin_trap();
  }
  return 0;
}
