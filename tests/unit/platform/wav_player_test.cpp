// The Linux WAV player on SDL's real audio code: samples reach the disk driver's output, loops
// run until stopped, a stop or a replacement ends a sound, and bad files play nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/wav_header.h"
#include "platform/sdl/wav_player.h"

namespace {
namespace fs = std::filesystem;

// Nothing here checks the values: tests set impossible ones on purpose, such as 0 channels or tag
// 0x55, and wavFile writes them into the header as they stand.
struct WavFormat {
  uint16_t tag = 1;        // 1 PCM, 3 float
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
};

// Low byte first, as WAV files need on any host. Bits above the lowest 16 are dropped, which put32
// and the wider callers rely on.
void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
// The low half goes first, so 22050 (0x5622) becomes the bytes 22 56 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A square wave at about 440 Hz, loud enough to tell from silence in any format.
std::vector<uint8_t> tone(const WavFormat& f, uint32_t milliseconds) {
  std::vector<uint8_t> data;
  // The product is 32-bit and must stay below 2^32. The largest here is 96000 * 1000; the default
  // rate for 200 ms gives 4410 frames.
  const uint32_t frames = f.rate * milliseconds / 1000;
  // Frames in half a period: 22050 / 880 is 25, so the wave repeats every 50 frames, at 441 Hz. A
  // rate below 880 would give 0 and make i / half divide by zero, hence the floor of 1.
  const uint32_t half = f.rate / 880 == 0 ? 1 : f.rate / 880;
  for (uint32_t i = 0; i < frames; ++i) {
    const bool high = (i / half) % 2 == 0;
    for (uint16_t c = 0; c < f.channels; ++c) {
      // The tag is tested before the width, so tag 3 writes four bytes a sample whatever bits
      // says. A PCM width with no branch, such as 12, yields no bytes at all; tests of such
      // headers therefore take their samples from a plain 16-bit tone.
      if (f.tag == 3) {
        const float v = high ? 0.5f : -0.5f;
        uint32_t bitsOf;
        std::memcpy(&bitsOf, &v, 4);
        put32(data, bitsOf);
      } else if (f.bits == 8) {
        // 8-bit WAV samples are unsigned with silence at 0x80, so these two levels lie 64 above
        // and 64 below it.
        data.push_back(high ? 0xC0 : 0x40);
      } else if (f.bits == 16) {
        // The cast keeps the two's complement bits: -12000 becomes 0xD120.
        put16(data, high ? 12000 : static_cast<uint16_t>(-12000));
      } else if (f.bits == 24) {
        // These are 12000 and -12000 times 256 in 24-bit two's complement, the same loudness as
        // the 16-bit tone.
        const uint32_t v = high ? 0x2EE000 : 0xD12000;
        data.push_back(v & 0xFF);
        data.push_back((v >> 8) & 0xFF);
        data.push_back((v >> 16) & 0xFF);
      }
    }
  }
  return data;
}

// RIFF header, fmt chunk and data chunk; dataLength may lie about the bytes that follow.
std::vector<uint8_t> wavFile(const WavFormat& f, const std::vector<uint8_t>& data,
                             int64_t dataLength = -1) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF length leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
  // the data chunk's header make 36. It follows the real data even when dataLength is given, so
  // only the data chunk's length lies.
  put32(out, static_cast<uint32_t>(36 + data.size()));
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
  put32(out, 16);
  put16(out, f.tag);
  put16(out, f.channels);
  put32(out, f.rate);
  // Bytes in one frame: 2 channels of 24 bits give 6. The division rounds down, so 12-bit mono is
  // written as 1, and no channels as 0.
  const uint32_t block = f.channels * f.bits / 8;
  put32(out, f.rate * block);
  put16(out, block);
  put16(out, f.bits);
  for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
  // A negative dataLength means the true size. The parameter is 64-bit so that 0xFFFFFFF0 arrives
  // as a positive number and 0 can be asked for as a real length. The samples start at byte 44, an
  // offset the tests below use directly.
  put32(out, dataLength < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(dataLength));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The player is driven through free functions, so its state outlives a test object; the fixture
// gives each test its own directory and shuts the player down afterwards.
class WavPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("torva-wav-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    output = (dir / "out.raw").string();
    // SDL reads these variables when audio starts, so they must be set before a test's first play.
    // The disk driver writes what a device would have played to the named file. Tests that only
    // ask about the playing state switch to the dummy driver, and the next SetUp switches back.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  }
  void TearDown() override {
    // The player is shut down before the directory that holds its input and output files is
    // removed.
    sdlSoundShutdown();
    fs::remove_all(dir);
  }

  // An existing file of that name is replaced. The stream is a temporary, so it is flushed and
  // closed before the path is returned and the player can open the file.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  std::string toneFile(const std::string& name, uint32_t ms, const WavFormat& f = {}) {
    return write(name, wavFile(f, tone(f, ms)));
  }

  // The device output is signed 16-bit; the loudest sample in bytes [from, to) of the output.
  int loudest(size_t from, size_t to = SIZE_MAX) const {
    std::ifstream in(output, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An output that is missing, or shorter than from, leaves nothing to scan and returns 0, the
    // same as silence. A check for quiet therefore proves something only if output is known to
    // exist in that range.
    to = std::min(to, bytes.size());
    int peak = 0;
    // An odd start is rounded down, 7 to 6, so that a sample is not put together from halves of
    // two neighbours. The bound i + 1 < to skips a last sample of which only one byte is there.
    for (size_t i = from & ~size_t{1}; i + 1 < to; i += 2) {
      int16_t s;
      std::memcpy(&s, &bytes[i], 2);
      peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
  }
  size_t outputSize() const {
    // With the error code, a file that does not exist yet counts as size 0 instead of throwing.
    std::error_code e;
    const auto n = fs::file_size(output, e);
    return e ? 0 : static_cast<size_t>(n);
  }
  // The last `ms` milliseconds of output (48 kHz stereo, 4 bytes a frame).
  int loudestOfLast(uint32_t ms) const {
    const size_t size = outputSize();
    // 48000 frames of 4 bytes are 192 bytes a millisecond, so 200 ms is 38400 bytes. If less has
    // been written, the whole output is examined.
    const size_t span = 192 * ms;
    return loudest(size > span ? size - span : 0);
  }
  static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  fs::path dir;
  std::string output;
};

// A peak between the two limits passes neither the loud nor the quiet check.
constexpr int kLoud = 1000;    // the tones are about 12000; silence is 0
constexpr int kQuiet = 100;

TEST_F(WavPlayer, APlayedWavReachesTheOutputAndEnds) {
  // The path is a temporary that is gone after this statement, so the pointer is good only during
  // the call.
  sdlSoundPlay(toneFile("tone.wav", 200).c_str(), false);
  // This waits for the request to be dealt with, not for the sound to finish: the next line
  // expects the 200 ms tone to be still playing.
  sdlSoundWaitIdle();
  EXPECT_TRUE(sdlSoundPlaying());
  // Long enough for the tone to end and leave about 500 ms of silence, of which the last 200 ms
  // are checked.
  sleepMs(700);
  EXPECT_GT(loudest(0), kLoud);
  EXPECT_FALSE(sdlSoundPlaying());
  EXPECT_LT(loudestOfLast(200), kQuiet) << "a sound played once ends";
}

TEST_F(WavPlayer, ALoopPlaysUntilStoppedAndAStopIsSilence) {
  sdlSoundPlay(toneFile("short.wav", 50).c_str(), true);
  sdlSoundWaitIdle();
  // Ten times the file's length, so sound in the last 100 ms can come only from repeats.
  sleepMs(500);
  EXPECT_GT(loudestOfLast(100), kLoud) << "still playing long after its 50 ms";
  EXPECT_TRUE(sdlSoundPlaying());
  sdlSoundStop();
  EXPECT_FALSE(sdlSoundPlaying());
  sleepMs(150);   // what the device had already taken
  const size_t mark = outputSize();
  sleepMs(300);
  // Guards the next check: had the output stopped growing, loudest would find nothing after mark
  // and return 0, which looks like silence.
  EXPECT_GT(outputSize(), mark + 192 * 100) << "the device keeps running";
  EXPECT_LT(loudest(mark), kQuiet);
}

TEST_F(WavPlayer, ANewSoundReplacesALoop) {
  sdlSoundPlay(toneFile("loop.wav", 50).c_str(), true);
  sdlSoundWaitIdle();
  sleepMs(100);
  sdlSoundPlay(toneFile("once.wav", 50).c_str(), false);
  sdlSoundWaitIdle();
  sleepMs(500);
  EXPECT_LT(loudestOfLast(200), kQuiet) << "the loop did not come back";
  // A missing file replaces a loop with nothing.
  sdlSoundPlay(toneFile("loop2.wav", 50).c_str(), true);
  // The loop must be running before the missing file is requested, or the final check would not
  // show that it was replaced.
  sdlSoundWaitIdle();
  sdlSoundPlay((dir / "missing.wav").c_str(), false);
  sdlSoundWaitIdle();
  EXPECT_FALSE(sdlSoundPlaying());
}

TEST_F(WavPlayer, CommonFormatsAreConverted) {
  const WavFormat formats[] = {
      {1, 1, 11025, 8}, {1, 2, 44100, 16}, {1, 2, 8000, 8}, {1, 1, 96000, 16},
      {1, 2, 48000, 24}, {3, 1, 32000, 32},
  };
  int n = 0;
  for (const WavFormat& f : formats) {
    const std::string what = std::to_string(f.channels) + " ch, " + std::to_string(f.rate) +
                             " Hz, " + std::to_string(f.bits) + " bit";
    // Each tone lasts 1000 ms, so it is still sounding after the 250 ms sleep. The 100 ms then
    // examined begin about 150 ms after the change, clear of the previous format's tone.
    sdlSoundPlay(toneFile("f" + std::to_string(n++) + ".wav", 1000, f).c_str(), false);
    sdlSoundWaitIdle();
    EXPECT_TRUE(sdlSoundPlaying()) << what;
    sleepMs(250);
    EXPECT_GT(loudestOfLast(100), kLoud) << what;
  }
}

TEST_F(WavPlayer, BadFilesPlayNothingAndNeverHang) {
  // Replaces the disk driver chosen in SetUp, and so has to come before the first play. The dummy
  // driver discards the sound, leaving only sdlSoundPlaying to check.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const WavFormat pcm;
  // 2205 frames of 2 bytes after a 44-byte header, 4454 bytes in all. Half of that is 2227, so the
  // file cut short below also ends in the middle of a sample.
  const std::vector<uint8_t> good = wavFile(pcm, tone(pcm, 100));
  WavFormat noChannels = pcm, bits12 = pcm, mp3 = pcm, rate1 = pcm, rateHuge = pcm, many = pcm;
  noChannels.channels = 0;
  bits12.bits = 12;
  mp3.tag = 0x55;
  rate1.rate = 1;
  rateHuge.rate = 0xFFFFFFFF;
  many.channels = 200;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } unplayable[] = {
      {"empty", {}},
      {"not a wav", std::vector<uint8_t>(500, 0x5A)},
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
      {"no data", std::vector<uint8_t>(good.begin(), good.begin() + 44)},
      {"no channels", wavFile(noChannels, tone(pcm, 100))},
      {"12-bit", wavFile(bits12, tone(pcm, 100))},
      {"mp3 inside", wavFile(mp3, tone(pcm, 100))},
      {"1 Hz", wavFile(rate1, tone(pcm, 100))},
      {"4 GHz", wavFile(rateHuge, tone(pcm, 100))},
      {"200 channels", wavFile(many, tone(pcm, 100))},
  };
  for (const auto& c : unplayable) {
    // A loop is requested because a sound without samples, repeated, would never make progress;
    // the wait must return all the same.
    sdlSoundPlay(write("bad.wav", c.bytes).c_str(), true);
    sdlSoundWaitIdle();
    EXPECT_FALSE(sdlSoundPlaying()) << c.name;
  }
  // What is there of a truncated or lying file may play; it must only be safe.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } damaged[] = {
      {"data cut short", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
      {"data length lies", wavFile(pcm, tone(pcm, 100), 0xFFFFFFF0)},
      {"odd data length", wavFile(pcm, tone(pcm, 100), 4001)},
  };
  // Whether these play is left open, so nothing is expected of sdlSoundPlaying; a crash or a wait
  // that never returns is the failure.
  for (const auto& c : damaged) {
    sdlSoundPlay(write("damaged.wav", c.bytes).c_str(), false);
    sdlSoundWaitIdle();
  }
  for (const char* path : {"/nonexistent/x.wav", "", "/dev/null", "."}) {
    sdlSoundPlay(path, false);
    sdlSoundWaitIdle();
    EXPECT_FALSE(sdlSoundPlaying()) << path;
  }
  const std::string fifo = (dir / "fifo.wav").string();
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // plain open would hang the wait below. The assertion matters because without the FIFO this
  // would only repeat the missing file case.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  sdlSoundPlay(fifo.c_str(), false);
  sdlSoundWaitIdle();
  EXPECT_FALSE(sdlSoundPlaying());
  // The player still works afterwards.
  sdlSoundPlay(write("good.wav", good).c_str(), false);
  sdlSoundWaitIdle();
  EXPECT_TRUE(sdlSoundPlaying());
}

// Seeded byte damage to the header and data of a valid file, and random truncation: whatever SDL
// makes of it, the player converts it safely or plays nothing, and stays usable.
TEST_F(WavPlayer, DamagedFilesAreHandledSafely) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const WavFormat pcm{1, 2, 22050, 16};
  const std::vector<uint8_t> good = wavFile(pcm, tone(pcm, 50));
  // The fixed seed makes every run damage the files in the same way, so a failure can be repeated.
  uint32_t seed = 12345;
  // Stores the new state, then returns it without its low 8 bits, which repeat after short cycles
  // in a generator of this kind.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes = good;
    const int flips = 1 + next() % 4;
    for (int i = 0; i < flips; ++i) {
      // One flip in three or so may land anywhere, the others in the 44-byte header. The header is
      // about 1% of the 4452 bytes, so evenly spread damage would seldom reach it.
      const size_t at = next() % 3 == 0 ? next() % bytes.size() : next() % 44;
      bytes[at] = static_cast<uint8_t>(next());
    }
    // The new length is at least 0 and always less than the old one, so this truly truncates and
    // can leave an empty file.
    if (next() % 4 == 0) bytes.resize(next() % bytes.size());
    sdlSoundPlay(write("damaged.wav", bytes).c_str(), next() % 2 == 0);
    sdlSoundWaitIdle();
  }
  sdlSoundPlay(write("good.wav", good).c_str(), false);
  sdlSoundWaitIdle();
  EXPECT_TRUE(sdlSoundPlaying());
}

// The header alone decides whether a file is loaded. Lengths are taken from the data chunk cut at
// the end of the file, so a lying length cannot pass for a short sound nor a long one.
TEST(WavHeaderCheck, FormatRateAndLengthAreJudgedFromTheHeader) {
  const WavFormat pcm;   // 22050 Hz mono 16-bit: 44100 bytes a second
  const WavFormat stereoFloat{3, 2, 48000, 32};
  auto headerOf = [](const WavFormat& f, uint32_t dataLength) { return wavFile(f, {}, dataLength); };
  std::vector<uint8_t> fmtAfterData = headerOf(pcm, 100);
  std::rotate(fmtAfterData.begin() + 12, fmtAfterData.begin() + 36, fmtAfterData.end());
  std::vector<uint8_t> padded = headerOf(pcm, 100);   // an odd "LIST" chunk, padded, before the data
  const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  padded.insert(padded.begin() + 36, std::begin(list), std::end(list));
  std::vector<uint8_t> farData = headerOf(pcm, 100);  // a 5000-byte chunk pushes the data out of reach
  std::vector<uint8_t> junk = {'j', 'u', 'n', 'k', 0x88, 0x13, 0, 0};
  junk.resize(8 + 5000);
  farData.insert(farData.begin() + 36, junk.begin(), junk.end());
  const uint64_t tenMinutes = 600ull * 44100;
  const std::vector<uint8_t> whole = headerOf(pcm, 100);
  // A plain 1000 Hz format chunk, then one of 384 kHz float in 8 channels: the decoder takes the
  // first, so no check may judge the file by the second; a file with two is refused.
  std::vector<uint8_t> twoFormats = headerOf({1, 1, 1000, 16}, 100);
  const std::vector<uint8_t> second = headerOf({3, 8, 384000, 32}, 0);
  twoFormats.insert(twoFormats.begin() + 36, second.begin() + 12, second.begin() + 36);
  WavHeader judged;
  EXPECT_EQ(judgeWavHeader(twoFormats.data(), static_cast<uint32_t>(twoFormats.size()), twoFormats.size() + 100, &judged),
            WavVerdict::TwoFormats);
  EXPECT_EQ(judged.rate, 1000u) << "the format read is the decoder's, the first";
  const struct {
    const char* name;
    std::vector<uint8_t> head;
    uint64_t fileSize;   // 0: the header plus the declared data
    bool accepted;
    uint32_t dataBytes;
  } cases[] = {
      {"one second", headerOf(pcm, 44100), 0, true, 44100},
      {"exactly ten minutes", headerOf(pcm, tenMinutes), 0, true, uint32_t(tenMinutes)},
      {"ten minutes and one frame", headerOf(pcm, tenMinutes + 2), 0, false, 0},
      {"4 GB declared and present", headerOf(pcm, 0xFFFFFFF0u), 0, false, 0},
      {"4 GB declared, 100 bytes present", headerOf(pcm, 0xFFFFFFF0u), 44 + 100, true, 100},
      {"9 minutes of 48 kHz stereo float", headerOf(stereoFloat, 540u * 384000), 0, true, 540u * 384000},
      {"over the byte bound at a high rate", headerOf({1, 8, 384000, 32}, 230400004), 0, false, 0},
      {"no sample bytes", headerOf(pcm, 0), 0, false, 0},
      {"data chunk past the end of the file", headerOf(pcm, 100), 40, false, 0},
      {"fmt after data", fmtAfterData, 0, false, 0},
      {"two format chunks", twoFormats, 0, false, 0},
      {"odd chunk padded", padded, 0, true, 100},
      {"data beyond the head", std::vector<uint8_t>(farData.begin(), farData.begin() + kWavHeadBytes),
       farData.size(), false, 0},
      {"MP3 inside", headerOf({0x55, 1, 22050, 16}, 100), 0, false, 0},
      {"64-bit float", headerOf({3, 1, 22050, 64}, 800), 0, false, 0},
      {"12-bit PCM", headerOf({1, 1, 22050, 12}, 100), 0, false, 0},
      {"no channels", headerOf({1, 0, 22050, 16}, 100), 0, false, 0},
      {"9 channels", headerOf({1, 9, 22050, 16}, 180), 0, false, 0},
      {"999 Hz", headerOf({1, 1, 999, 16}, 100), 0, false, 0},
      {"4 GHz", headerOf({1, 1, 0xFFFFFFFFu, 16}, 100), 0, false, 0},
      {"not RIFF", std::vector<uint8_t>(44, 'x'), 0, false, 0},
      {"cut in the format chunk", std::vector<uint8_t>(whole.begin(), whole.begin() + 30), 0, false, 0},
  };
  for (const auto& c : cases) {
    const uint64_t declared = c.head.size() >= 44 ? (c.head[c.head.size() - 4] | c.head[c.head.size() - 3] << 8 |
                                                     c.head[c.head.size() - 2] << 16 | uint64_t(c.head[c.head.size() - 1]) << 24)
                                                  : 0;
    const uint64_t fileSize = c.fileSize != 0 ? c.fileSize : c.head.size() + declared;
    WavHeader h;
    EXPECT_EQ(checkWavHeader(c.head.data(), static_cast<uint32_t>(c.head.size()), fileSize, &h), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(h.dataBytes, c.dataBytes) << c.name;
      EXPECT_EQ(h.dataOffset, c.head.size()) << c.name;
    }
  }
}

// A long sound (sparse on disk) is refused by its header without a sample being read, and a
// load in progress is given up when the player shuts down, so quitting never waits for a disk.
TEST_F(WavPlayer, LongFilesAreNotReadAndALoadStopsAtShutdown) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const WavFormat pcm;
  const struct {
    const char* name;
    uint64_t dataBytes;
  } tooLong[] = {{"4 GB", 0xFFFFFFF0u}, {"1 GB", 1u << 30}, {"eleven minutes", 660ull * 44100}};
  for (const auto& c : tooLong) {
    const std::string path = write("long.wav", wavFile(pcm, {}, static_cast<int64_t>(c.dataBytes)));
    // Extends the file to the length its header declares. Without this the data would be cut to 0
    // bytes, and the file refused for being empty rather than too long.
    fs::resize_file(path, 44 + c.dataBytes);
    // The counter runs on from earlier loads, so only differences mean anything. The equality
    // below also requires that reading the header is not counted.
    const uint64_t before = sdlSoundBytesRead();
    sdlSoundPlay(path.c_str(), false);
    sdlSoundWaitIdle();
    EXPECT_FALSE(sdlSoundPlaying()) << c.name;
    EXPECT_EQ(sdlSoundBytesRead(), before) << c.name << ": nothing is loaded past the header check";
  }
  const WavFormat stereoFloat{3, 2, 48000, 32};
  const uint32_t nineMinutes = 540u * 384000;   // 207 MB of samples, allowed
  const std::string path = write("nine.wav", wavFile(stereoFloat, {}, nineMinutes));
  fs::resize_file(path, 44 + uint64_t{nineMinutes});
  const uint64_t before = sdlSoundBytesRead();
  sdlSoundPlay(path.c_str(), false);
  // Gives the load time to begin. sdlSoundWaitIdle would let it finish, and there would be nothing
  // left to interrupt; the check below needs less than half the file to have been read by the
  // shutdown.
  sleepMs(20);
  sdlSoundShutdown();
  EXPECT_LT(sdlSoundBytesRead() - before, nineMinutes / 2) << "the load went on after the shutdown";
  // And the player starts again afterwards.
  sdlSoundPlay(toneFile("tone.wav", 100).c_str(), false);
  sdlSoundWaitIdle();
  EXPECT_TRUE(sdlSoundPlaying());
}

TEST_F(WavPlayer, NoAudioDeviceIsSilence) {
  // SDL finds no driver of this name, so audio cannot start. The stop and the second play then run
  // with no device behind them and must leave the player silent.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  sdlSoundPlay(toneFile("tone.wav", 100).c_str(), true);
  sdlSoundWaitIdle();
  EXPECT_FALSE(sdlSoundPlaying());
  sdlSoundStop();
  sdlSoundPlay(toneFile("tone2.wav", 100).c_str(), false);
  sdlSoundWaitIdle();
  EXPECT_FALSE(sdlSoundPlaying());
}

}  // namespace
