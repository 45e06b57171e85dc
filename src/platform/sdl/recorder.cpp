// The session recorder: ticks gathered into spans of equal key states, written as a key script.
#include "platform/sdl/recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/key_names.h"

namespace {
struct Span {
  uint32_t ticks;
  uint32_t held;     // bit i: kKeyScriptNames[i]
  bool unfocused;
};

constexpr uint32_t escapeBit() {
  for (uint32_t i = 0; i < kKeyScriptNameCount; ++i) {
    if (kKeyScriptNames[i].virtualKey == kVkEscape) return 1u << i;
  }
  return 0;
}
constexpr uint32_t kEscapeBit = escapeBit();
static_assert(kEscapeBit != 0 && kKeyScriptNameCount <= 32);

struct Recording {
  bool on = false;
  std::string path, level, folder;
  std::vector<Span> spans;
  uint64_t ticks = 0;
};
Recording recording;

void add(uint32_t held, bool unfocused) {
  if (!recording.spans.empty()) {
    Span& last = recording.spans.back();
    if (last.held == held && last.unfocused == unfocused && last.ticks < 0xFFFFFFFFu) {
      ++last.ticks;
      return;
    }
  }
  recording.spans.push_back({1, held, unfocused});
}

std::string keysOf(const Span& s) {
  std::string out;
  for (uint32_t i = 0; i < kKeyScriptNameCount; ++i) {
    if ((s.held & (1u << i)) != 0) out += std::string(out.empty() ? "" : " ") + kKeyScriptNames[i].name;
  }
  if (s.unfocused) out += std::string(out.empty() ? "" : " ") + "Unfocused";
  return out.empty() ? "-" : out;
}

// A command-line word as a shell reads it back.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

void sessionRecordStart(const char* path, const char* level, const char* folder) {
  recording = Recording{};
  if (path == nullptr || path[0] == '\0') return;
  recording.on = true;
  recording.path = path;
  recording.level = level != nullptr ? level : "";
  recording.folder = folder != nullptr ? folder : "";
}

bool sessionRecording() { return recording.on; }

void sessionRecordTick(bool focused, uint32_t held) {
  if (!recording.on) return;
  if (!focused) {
    add(0, true);
  } else {
    // Esc already held when the focus comes back ends the game through its own poll, after the
    // tick; a replay tells that from a fresh press (whose key message ends the run before the
    // tick) by Esc being held in the tick before. The game reads no key of an unfocused tick,
    // so the last one carries it.
    if ((held & kEscapeBit) != 0 && !recording.spans.empty() && recording.spans.back().unfocused &&
        (recording.spans.back().held & kEscapeBit) == 0) {
      Span& last = recording.spans.back();
      if (last.ticks == 1) {
        last.held |= kEscapeBit;
      } else {
        --last.ticks;
        recording.spans.push_back({1, kEscapeBit, true});
      }
    }
    add(held, false);
  }
  ++recording.ticks;
}

std::string sessionRecordScript() {
  std::string out = "# A session of Torva Engine 3D " TORVA_VERSION ", recorded tick by tick by the game (TORVA_RECORD): " +
                    std::to_string(recording.ticks) + " ticks of 16 ms.\n";
  out += "# Replay it in the game folder it was played in";
  out += recording.folder.empty() ? ":\n" : " (" + recording.folder + "):\n";
  out += "#   torva-play ";
  if (!recording.level.empty()) out += "--level " + quoted(recording.level) + " ";
  out += "--trace trace.json " + quoted(recording.path) + "\n";
  for (const Span& s : recording.spans) out += std::to_string(s.ticks) + " " + keysOf(s) + "\n";
  return out;
}

std::string sessionRecordFinish() {
  if (!recording.on) return "";
  recording.on = false;
  const std::string& path = recording.path;
  if (recording.ticks == 0) return "TORVA_RECORD: no tick was played; nothing written to " + path;
  const std::string text = sessionRecordScript();
  // A new file beside the destination (never an existing one, never through a link), synced,
  // then moved over it: a failure leaves whatever was there.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    return "TORVA_RECORD: cannot write the recording " + path + ": cannot create a file in " + dir + ": " +
           std::strerror(errno);
  }
  temp = name.data();
  const bool written = writeAll(fd, text) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = written && closed ? errno : writeError;
    ::unlink(temp.c_str());
    return "TORVA_RECORD: cannot write the recording " + path + ": " + std::strerror(error);
  }
  return "recorded " + std::to_string(recording.ticks) + " ticks into " + path + " (replay: torva-play " +
         (recording.level.empty() ? "" : "--level " + quoted(recording.level) + " ") + quoted(path) + ")";
}
