// torva-synth: a small synthesiser that renders a TOML list of notes (sine, square, saw,
// triangle, noise; glide, attack, release) into a 16-bit mono PCM WAV file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "cli.h"
#include "files.h"
#include "toml_bounds.h"

using torvaio::InputError;

namespace {

// Reads notes from a TOML file, checks them, mixes them into one buffer of doubles and writes that
// buffer as a WAV file. main() does the reading and checking and throws InputError at the first
// problem; the catch at its end prints the text and returns 1. render() checks nothing itself, so
// its divisions and buffer size rest on the ranges main() has enforced. The output is written only
// after the whole sound is rendered, so a rejected input leaves it untouched.
constexpr int kMinRate = 8000;        // samples per second
constexpr int kMaxRate = 48000;
constexpr double kMaxSeconds = 30;    // the end of the last note
// Rendering time grows with the notes' total length, not the sound's: 256 notes of at most
// 120 seconds together render in well under a second.
constexpr size_t kMaxNotes = 256;
constexpr double kMaxNoteSeconds = 120;

// The numeric initial values double as defaults: main() hands each field's current value to
// number() as the fallback for an absent key. Times are in seconds, freq and to in Hz.
struct Note {
  std::string wave = "sine";
  double freq = 440, to = 0, start = 0, length = 0.25, volume = 0.5, attack = 0.005, release = 0.05;
  int line = 0;
};

// Integers are widened, so 440 and 440.0 read alike. The range is not checked here: TOML's inf and
// nan pass through and are left to the tests in main().
double number(const toml::table& t, const char* key, double def, const std::string& where) {
  const toml::node* n = t.get(key);
  if (!n) return def;
  if (n->is_integer()) return double(*n->value<int64_t>());
  if (n->is_floating_point()) return *n->value<double>();
  throw InputError(where + ":" + std::to_string(n->source().begin.line) + ": " + key + " must be a number");
}

// A number for messages: 0.25, 30, 1e+300.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Sums the notes sample by sample, so overlapping notes add up. Each length must be above 0
// because the glide divides by it, and so must each freq.
std::vector<uint8_t> render(const std::vector<Note>& notes, int rate) {
  double end = 0;
  for (const Note& n : notes) end = std::max(end, n.start + n.length);
  // An end of 0.25 s at 22050 Hz is 5512.5 samples, cut to 5512, plus one makes 5513.
  size_t count = size_t(end * rate) + 1;
  std::vector<double> mix(count, 0.0);
  uint32_t seed = 0x1234567u;   // the noise is the same on every run
  for (const Note& n : notes) {
    size_t first = size_t(n.start * rate), len = size_t(n.length * rate);
    double phase = 0;
    double held = 0;
    // The second test keeps writes inside mix however the separate roundings of start, length and
    // end fall out.
    for (size_t i = 0; i < len && first + i < count; ++i) {
      double t = double(i) / rate;
      // The glide moves by equal ratios in equal times: from 220 to 880 Hz, the halfway point is
      // 220 * 4^0.5 = 440 Hz.
      double f = n.to > 0 ? n.freq * std::pow(n.to / n.freq, t / n.length) : n.freq;
      // Phase counts cycles and is accumulated rather than computed from t, so the wave stays
      // continuous while f changes.
      phase += f / rate;
      phase -= std::floor(phase);
      double s;
      // Each shape maps a phase of 0..1 to a level of -1..1. At phase 0.25 square gives 1, saw
      // -0.5, triangle 0 and sine 1.
      if (n.wave == "square") s = phase < 0.5 ? 1 : -1;
      else if (n.wave == "saw") s = 2 * phase - 1;
      else if (n.wave == "triangle") s = 1 - 4 * std::fabs(phase - 0.5);
      else if (n.wave == "noise") {
        // Just after a wrap the phase is smaller than the step that was added; at other times it
        // is at least that step.
        if (phase < f / rate) {   // a new random level once per period: pitched noise
          seed = seed * 1664525u + 1013904223u;
          // The top 24 bits of the seed, divided by 2^23, give 0 up to just under 2, and so a
          // level from -1 to just under 1.
          held = double(seed >> 8) / double(1u << 23) - 1.0;
        }
        s = held;
      } else s = std::sin(2 * std::numbers::pi * phase);
      double env = 1;
      if (n.attack > 0 && t < n.attack) env = t / n.attack;
      double left = n.length - t;
      // Taking the lower of the two ramps lets attack and release overlap in a short note. With
      // 0.02 s left and a release of 0.05 s the factor is at most 0.4.
      if (n.release > 0 && left < n.release) env = std::min(env, left / n.release);
      mix[first + i] += s * env * n.volume;
    }
  }
  std::vector<uint8_t> wav(44 + count * 2);
  // Copies the host's byte order, while WAV fields are little-endian, so this relies on a
  // little-endian host.
  auto put32 = [&wav](size_t at, uint32_t v) { std::memcpy(&wav[at], &v, 4); };
  auto put16 = [&wav](size_t at, uint16_t v) { std::memcpy(&wav[at], &v, 2); };
  std::memcpy(&wav[0], "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes: 44 + count * 2 - 8.
  put32(4, uint32_t(36 + count * 2));
  std::memcpy(&wav[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);                       // PCM
  put16(22, 1);                       // mono
  put32(24, uint32_t(rate));
  put32(28, uint32_t(rate * 2));
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&wav[36], "data", 4);
  put32(40, uint32_t(count * 2));
  for (size_t i = 0; i < count; ++i) {
    // Two full-volume notes can sum to 2.0. Without the clamp the cast to int16_t below could
    // overflow.
    double v = std::clamp(mix[i], -1.0, 1.0);
    put16(44 + i * 2, uint16_t(int16_t(std::lround(v * 32000))));
  }
  return wav;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"torva-synth: renders a TOML list of notes into a 16-bit mono PCM WAV file"};
  torvacli::setUp(app, "torva-synth", TORVA_VERSION);
  std::string src, out;
  app.add_option("SOUND.toml", src, "the notes")->required();
  app.add_option("-o,--output", out, "WAV file to write")->required();
  if (const int code = torvacli::parse(app, argc, argv); code >= 0) return code;
  try {
    auto data = torvaio::readFile(src);
    if (!data) throw InputError(src + ": cannot read the file");
    const std::string_view text(reinterpret_cast<const char*>(data->data()), data->size());
    // Must stay ahead of toml::parse(), so that text refused here never reaches the parser.
    if (std::string bound = torvatoml::check(text, src); !bound.empty()) throw InputError(bound);
    toml::table root;
    try {
      root = toml::parse(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), src);
    } catch (const toml::parse_error& e) {
      throw InputError(src + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
    }
    for (auto&& [k, v] : root) {
      if (k.str() != "rate" && k.str() != "note") {
        throw InputError(src + ":" + std::to_string(v.source().begin.line) + ": unknown key '" + std::string(k.str()) +
                         "' (known: rate, note)");
      }
    }
    int rate = 22050;
    if (const toml::node* r = root.get("rate")) {
      const std::string at = src + ":" + std::to_string(r->source().begin.line) + ": ";
      // Only an integer node is asked for its value: a float such as 1e300 does not fit int64_t.
      if (!r->is_integer()) throw InputError(at + "rate must be a whole number of samples per second (Hz)");
      const int64_t v = *r->value<int64_t>();
      if (v < kMinRate || v > kMaxRate) {
        throw InputError(at + "rate " + std::to_string(v) + " Hz is not " + std::to_string(kMinRate) + ".." +
                         std::to_string(kMaxRate) + " Hz");
      }
      rate = int(v);
    }
    std::vector<Note> notes;
    const toml::array* arr = root["note"].as_array();
    if (!arr || arr->empty()) throw InputError(src + ":1: needs at least one [[note]]");
    if (arr->size() > kMaxNotes) {
      // Index kMaxNotes is the first note over the limit, so the message points at that one.
      throw InputError(src + ":" + std::to_string((*arr)[kMaxNotes].source().begin.line) + ": " +
                       std::to_string(arr->size()) + " notes is more than " + std::to_string(kMaxNotes));
    }
    double noteSeconds = 0;
    for (const toml::node& node : *arr) {
      const toml::table* t = node.as_table();
      int line = int(node.source().begin.line);
      std::string where = src + ":" + std::to_string(line);
      if (!t) throw InputError(where + ": note must be a [[note]] table");
      for (auto&& [k, v] : *t) {
        static const char* known[] = {"wave", "freq", "to", "start", "length", "volume", "attack", "release"};
        bool ok = false;
        for (const char* n : known) ok = ok || k.str() == n;
        if (!ok) throw InputError(src + ":" + std::to_string(v.source().begin.line) + ": unknown key '" + std::string(k.str()) + "'");
      }
      Note n;
      n.line = line;
      if (const toml::node* w = t->get("wave")) {
        if (!w->is_string()) throw InputError(where + ": wave must be a string");
        n.wave = w->as_string()->get();
        if (n.wave != "sine" && n.wave != "square" && n.wave != "saw" && n.wave != "triangle" && n.wave != "noise") {
          throw InputError(where + ": wave \"" + n.wave + "\" is not sine, square, saw, triangle or noise");
        }
      }
      // number() appends the line of the value itself, so it gets src and not where, which already
      // ends in the note's line.
      n.freq = number(*t, "freq", n.freq, src);
      n.to = number(*t, "to", n.to, src);
      n.start = number(*t, "start", n.start, src);
      n.length = number(*t, "length", n.length, src);
      n.volume = number(*t, "volume", n.volume, src);
      n.attack = number(*t, "attack", n.attack, src);
      n.release = number(*t, "release", n.release, src);
      // Each test is written so that NaN fails it too.
      const std::string nyquist = num(rate / 2.0) + " Hz (half the rate " + std::to_string(rate) + " Hz)";
      // The limit depends on rate, so rate has to be read before the notes: at 22050 Hz, freq must
      // be below 11025.
      if (!(n.freq > 0 && n.freq < rate / 2.0)) {
        throw InputError(where + ": freq " + num(n.freq) + " Hz is not above 0 and below " + nyquist);
      }
      if (!(n.to == 0 || (n.to > 0 && n.to < rate / 2.0))) {
        throw InputError(where + ": to " + num(n.to) + " Hz is not 0 (no glide) or above 0 and below " + nyquist);
      }
      if (!(n.start >= 0 && n.start < kMaxSeconds)) {
        throw InputError(where + ": start " + num(n.start) + " s is not 0.." + num(kMaxSeconds) + " s");
      }
      if (!(n.length > 0 && n.start + n.length <= kMaxSeconds)) {
        throw InputError(where + ": length " + num(n.length) + " s from start " + num(n.start) +
                         " s does not end within " + num(kMaxSeconds) + " s (the longest sound)");
      }
      if (!(n.volume >= 0 && n.volume <= 1)) throw InputError(where + ": volume " + num(n.volume) + " is not 0..1");
      if (!(n.attack >= 0 && n.attack <= kMaxSeconds)) {
        throw InputError(where + ": attack " + num(n.attack) + " s is not 0.." + num(kMaxSeconds) + " s");
      }
      if (!(n.release >= 0 && n.release <= kMaxSeconds)) {
        throw InputError(where + ": release " + num(n.release) + " s is not 0.." + num(kMaxSeconds) + " s");
      }
      // Overlapping notes count in full because render() works through each one. Five 30 s notes
      // that all start at 0 make 150 s and are refused, though the sound lasts only 30 s.
      noteSeconds += n.length;
      if (noteSeconds > kMaxNoteSeconds) {
        throw InputError(where + ": the notes so far last " + num(noteSeconds) + " s together, more than " +
                         num(kMaxNoteSeconds) + " s");
      }
      notes.push_back(n);
    }
    std::vector<uint8_t> wav = render(notes, rate);
    std::string err = torvaio::writeFileAtomic(out, wav.data(), wav.size());
    if (!err.empty()) throw InputError(err);
  } catch (const InputError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
