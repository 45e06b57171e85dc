// The WAV header check: a chunk walk over the first bytes of the file, then the format and
// length rules, all in 64-bit arithmetic so no field value can wrap.
#include "platform/sdl/wav_header.h"

namespace {
constexpr uint32_t kRiffHeader = 12;    // "RIFF", size, "WAVE"
constexpr uint32_t kChunkHeader = 8;    // id, size
constexpr uint32_t kFmtBytes = 16;      // the fields every format chunk has
constexpr uint32_t kFmtExtensibleBytes = 26;   // up to the sub-format tag of WAVE_FORMAT_EXTENSIBLE
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatMsAdpcm = 2;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatAlaw = 6;
constexpr uint16_t kFormatMulaw = 7;
constexpr uint16_t kFormatImaAdpcm = 0x11;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
bool is(const uint8_t* p, const char* id) {
  return p[0] == id[0] && p[1] == id[1] && p[2] == id[2] && p[3] == id[3];
}

// The fewest bits one sample takes in the file: decoding yields at most this many samples per
// bit, so data bytes x 8 / (channels x this) bounds the frames. 0 for a format not played.
uint32_t sampleBits(uint16_t format, uint16_t bits) {
  switch (format) {
    case kFormatPcm: return bits == 8 || bits == 16 || bits == 24 || bits == 32 ? bits : 0;
    case kFormatFloat: return bits == 32 ? 32 : 0;
    case kFormatAlaw:
    case kFormatMulaw: return bits == 8 ? 8 : 0;
    case kFormatMsAdpcm:
    case kFormatImaAdpcm: return bits == 4 ? 4 : 0;
    default: return 0;
  }
}
}  // namespace

WavVerdict judgeWavHeader(const uint8_t* head, uint32_t headSize, uint64_t fileSize, WavHeader* seen) {
  WavHeader& h = *seen;
  h = WavHeader{};
  if (head == nullptr || headSize < kRiffHeader || !is(head, "RIFF") || !is(head + 8, "WAVE")) return WavVerdict::NotRiff;
  bool haveFormat = false;
  uint64_t at = kRiffHeader;
  while (at + kChunkHeader <= headSize) {
    const uint8_t* chunk = head + at;
    const uint64_t size = le32(chunk + 4);
    const uint64_t body = at + kChunkHeader;
    if (is(chunk, "fmt ")) {
      // The decoder takes the first format chunk; a second one is refused, so no reader can be
      // shown a format other than the one that is decoded.
      if (haveFormat) return WavVerdict::TwoFormats;
      if (size < kFmtBytes || body + size > headSize) return WavVerdict::FormatCut;
      h.format = le16(head + body);
      h.channels = le16(head + body + 2);
      h.rate = le32(head + body + 4);
      h.bits = le16(head + body + 14);
      if (h.format == kFormatExtensible) {
        if (size < kFmtExtensibleBytes) return WavVerdict::FormatCut;
        h.format = le16(head + body + 24);   // the first two bytes of the sub-format GUID
      }
      haveFormat = true;
    } else if (is(chunk, "data")) {
      if (!haveFormat) return WavVerdict::DataBeforeFormat;
      if (body > fileSize) return WavVerdict::DataPastEnd;
      const uint64_t present = fileSize - body;
      h.dataOffset = static_cast<uint32_t>(body);
      h.dataBytes = static_cast<uint32_t>(size < present ? size : present);
      break;
    }
    at = body + size + (size & 1);   // chunks are padded to an even length
  }
  if (!haveFormat) return WavVerdict::NoFormat;
  if (h.dataOffset == 0) return WavVerdict::NoData;
  if (h.dataBytes == 0) return WavVerdict::NoSamples;
  const uint32_t bits = sampleBits(h.format, h.bits);
  if (bits == 0) return WavVerdict::Encoding;
  if (h.channels < 1 || h.channels > kMaxWavChannels) return WavVerdict::Channels;
  if (h.rate < kMinWavRate || h.rate > kMaxWavRate) return WavVerdict::Rate;
  if (h.dataBytes > kMaxWavDataBytes) return WavVerdict::TooManyBytes;
  const uint64_t frameBits = static_cast<uint64_t>(bits) * h.channels;
  if (static_cast<uint64_t>(h.dataBytes) * 8 > frameBits * h.rate * kMaxPlaySeconds) return WavVerdict::TooLong;
  return WavVerdict::Playable;
}

bool checkWavHeader(const uint8_t* head, uint32_t headSize, uint64_t fileSize, WavHeader* out) {
  WavHeader h;
  if (judgeWavHeader(head, headSize, fileSize, &h) != WavVerdict::Playable) return false;
  *out = h;
  return true;
}
