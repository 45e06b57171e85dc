// The WAV header check of the Linux sound player: what a file holds and whether it may be loaded,
// decided from its first bytes before any sample is read.
#pragma once
#include <cstdint>

constexpr uint32_t kWavHeadBytes = 4096;     // read to find the format and the data chunk
constexpr uint32_t kMaxPlaySeconds = 600;    // ten minutes: no game sound is longer
// Ten minutes of 48 kHz stereo at 32 bits: the most sample bytes a sound may carry, whatever
// its format claims, so memory stays bounded even for a high rate with many channels.
constexpr uint32_t kMaxWavDataBytes = 230400000;
constexpr uint32_t kMinWavRate = 1000;       // below, a lying header rather than a sound
constexpr uint32_t kMaxWavRate = 384000;
constexpr uint16_t kMaxWavChannels = 8;

struct WavHeader {
  uint16_t format = 0;      // 1 PCM, 3 IEEE float, 6 A-law, 7 mu-law, 2 MS ADPCM, 0x11 IMA ADPCM
  uint16_t channels = 0;    // 1 to 8
  uint32_t rate = 0;        // frames per second, 1000 to 384000
  uint16_t bits = 0;        // bits per sample as the format chunk gives them
  uint32_t dataOffset = 0;  // file offset of the first sample byte
  uint32_t dataBytes = 0;   // sample bytes in the file: the data chunk, cut at the end of the file
};

// Why a file is or is not loaded, in the order the checks are made. The level tool's warnings
// turn these into sentences, so the editor and the player judge a sound by one rule.
enum class WavVerdict : uint8_t {
  Playable,
  NotRiff,            // no "RIFF" ... "WAVE" at the start, or shorter than that
  FormatCut,          // a "fmt " chunk shorter than its fields or not wholly within the head
  TwoFormats,         // a second "fmt " chunk before the data: the decoder would take the first
  DataBeforeFormat,   // the "data" chunk comes first
  DataPastEnd,        // the data chunk's header lies past the end of the file
  NoFormat,           // no "fmt " chunk within the head
  NoData,             // a format but no "data" chunk within the head
  NoSamples,          // the data chunk holds no byte
  Encoding,           // a format or bit depth the player does not decode
  Channels,           // not 1 to kMaxWavChannels
  Rate,               // not kMinWavRate to kMaxWavRate
  TooManyBytes,       // more than kMaxWavDataBytes sample bytes
  TooLong,            // longer than kMaxPlaySeconds
};

// The checks of checkWavHeader with their verdict. `seen` receives every field read before the
// verdict was reached (zero for the rest), so a message can give the offending value.
WavVerdict judgeWavHeader(const uint8_t* head, uint32_t headSize, uint64_t fileSize, WavHeader* seen);

// Reads the RIFF/WAVE chunks in `head` (the first `headSize` bytes of a file of `fileSize`
// bytes): one "fmt " chunk, wholly inside `head` (the decoder takes the first; a file with two is
// refused, whichever one a reader would believe), then the header of a "data" chunk inside it.
// True, with `out` filled, when the format is one the player decodes, rate and channels are in
// range, there is at least one sample byte, and the samples last at most ten minutes and take
// at most kMaxWavDataBytes. Any other input gives false; nothing outside `head` is read.
bool checkWavHeader(const uint8_t* head, uint32_t headSize, uint64_t fileSize, WavHeader* out);
