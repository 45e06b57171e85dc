// The Linux WAV player: SDL's own WAV loader, conversion to the device format with an
// SDL_AudioStream, and an audio callback that copies the converted samples (wrapping for a loop).
#include "platform/sdl/wav_player.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/files.h"
#include "platform/sdl/sdl_messages.h"
#include "platform/sdl/wav_header.h"

namespace {
struct Sound {
  std::vector<uint8_t> samples;   // device format
  size_t position = 0;            // bytes played
  bool loop = false;
};

struct Request {
  std::string path;
  bool loop = false;
  uint64_t generation = 0;
};

// Every field below `mutex` is guarded by it; `current` and the Sound it points to are also
// read by the audio callback and are swapped only with the device locked.
struct Player {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::thread worker;
  bool workerStarted = false;
  bool quit = false;
  bool busy = false;              // the worker is handling a request
  bool havePending = false;
  Request pending;
  // Advanced by every play, stop and shutdown; a load whose request is no longer the latest
  // stops reading at its next slice and is dropped. Written under the mutex, read by the
  // worker's file reads without it.
  std::atomic<uint64_t> generation{0};
  bool audioTried = false;        // the device is opened once; a failure means silence for good
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec deviceFormat{};
  Sound* current = nullptr;
  // Sounds taken off the device by a play or a stop: the worker frees them, since releasing
  // minutes of samples takes milliseconds the frame does not have.
  std::vector<Sound*> discarded;
};
// Never destroyed: the audio thread may still run while static objects are torn down.
Player& player = *new Player;
std::atomic<uint64_t> bytesReadFromFiles{0};   // for tests: sample and header bytes read so far

void audioCallback(void*, Uint8* out, int length) {
  std::memset(out, player.deviceFormat.silence, static_cast<size_t>(length));
  Sound* s = player.current;
  if (s == nullptr || s->samples.empty()) return;
  size_t done = 0;
  const size_t want = static_cast<size_t>(length);
  while (done < want) {
    if (s->position >= s->samples.size()) {
      if (!s->loop) break;
      s->position = 0;
    }
    const size_t n = std::min(want - done, s->samples.size() - s->position);
    std::memcpy(out + done, s->samples.data() + s->position, n);
    s->position += n;
    done += n;
  }
}

// alsa-lib's error handler: alsa-lib writes every failure of its own to standard error
// ("cannot find card '0'", eight lines on a machine without sound), where the player's one
// line says all that matters.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL loads alsa-lib itself when it tries ALSA; loading it first (the same library, so the
// same handler) and keeping it loaded lets the handler be set without linking alsa-lib.
void quietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;   // no alsa-lib: nothing will print either
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(quietAlsaError);
  }
}

// Opens the audio device on first use; false when there is none (the player stays silent,
// and says once why). Worker only, without the mutex (opening may take a while).
bool ensureDevice() {
  if (player.audioTried) return player.device != 0;
  player.audioTried = true;
  quietAlsa();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    sdlDiagnostic("sound is off: SDL audio cannot start (%s)", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = audioCallback;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device == 0) {
    sdlDiagnostic("sound is off: no audio device can be opened (%s)", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  player.deviceFormat = have;   // before the callback first runs, which is after the unpause
  {
    std::lock_guard<std::mutex> lock(player.mutex);
    player.device = device;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

// The file under SDL's WAV loader: reads in slices and gives up as soon as its request is
// stale (a new play, a stop, the shutdown), so a long load never holds up the one after it or
// the end of the process.
struct SoundFile {
  int fd = -1;
  uint64_t generation = 0;   // the request it is read for
};
constexpr size_t kReadSlice = 1u << 20;

bool stale(const SoundFile* f) { return f->generation != player.generation.load(); }

Sint64 fileSize(SDL_RWops* rw) {
  struct stat st;
  const auto* f = static_cast<SoundFile*>(rw->hidden.unknown.data1);
  return ::fstat(f->fd, &st) == 0 ? static_cast<Sint64>(st.st_size) : -1;
}
Sint64 fileSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  const auto* f = static_cast<SoundFile*>(rw->hidden.unknown.data1);
  const int how = whence == RW_SEEK_SET ? SEEK_SET : whence == RW_SEEK_CUR ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(f->fd, static_cast<off_t>(offset), how);
  return at < 0 ? SDL_SetError("seek failed") : static_cast<Sint64>(at);
}
size_t fileRead(SDL_RWops* rw, void* buffer, size_t size, size_t count) {
  const auto* f = static_cast<SoundFile*>(rw->hidden.unknown.data1);
  if (size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) count = SIZE_MAX / size;
  const size_t want = size * count;
  size_t done = 0;
  while (done < want) {
    if (stale(f)) {
      SDL_SetError("the sound was replaced");
      break;
    }
    const ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, std::min(want - done, kReadSlice));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
    bytesReadFromFiles += static_cast<uint64_t>(n);
  }
  return done / size;
}
size_t fileWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }
int fileClose(SDL_RWops* rw) {
  auto* f = static_cast<SoundFile*>(rw->hidden.unknown.data1);
  ::close(f->fd);
  delete f;
  SDL_FreeRW(rw);
  return 0;
}

// Opens `path` for the loader once its header has passed checkWavHeader; null otherwise. Only a
// regular file: opening a pipe or a device could block the worker for good.
SDL_RWops* openChecked(const std::string& path, uint64_t generation) {
  const std::string resolved = posixResolvePath(path.c_str());
  const int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st;
  uint8_t head[kWavHeadBytes];
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, head, sizeof head, 0);
  WavHeader header;
  if (got < 0 || !checkWavHeader(head, static_cast<uint32_t>(got), static_cast<uint64_t>(st.st_size), &header)) {
    ::close(fd);
    return nullptr;
  }
  bytesReadFromFiles += static_cast<uint64_t>(got);
  SDL_RWops* rw = SDL_AllocRW();
  if (rw == nullptr) {
    ::close(fd);
    return nullptr;
  }
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->size = fileSize;
  rw->seek = fileSeek;
  rw->read = fileRead;
  rw->write = fileWrite;
  rw->close = fileClose;
  rw->hidden.unknown.data1 = new SoundFile{fd, generation};
  return rw;
}

// Reads and converts the file; null when it is not a WAV file the player takes, or the request
// went stale while it loaded.
std::unique_ptr<Sound> loadSound(const std::string& path, bool loop, uint64_t generation) {
  SDL_RWops* file = openChecked(path, generation);
  if (file == nullptr) return nullptr;
  SDL_AudioSpec source{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(file, 1, &source, &data, &length) == nullptr) return nullptr;
  std::unique_ptr<Sound> sound;
  if (source.freq >= static_cast<int>(kMinWavRate) && source.freq <= static_cast<int>(kMaxWavRate) &&
      source.channels >= 1 && source.channels <= kMaxWavChannels) {
    SDL_AudioStream* stream = SDL_NewAudioStream(source.format, source.channels, source.freq,
                                                 player.deviceFormat.format, player.deviceFormat.channels,
                                                 player.deviceFormat.freq);
    if (stream != nullptr) {
      // The header check bounds the length; the cut below only absorbs resampling's rounding.
      const uint32_t frameBytes = SDL_AUDIO_BITSIZE(player.deviceFormat.format) / 8u * player.deviceFormat.channels;
      const size_t limit = static_cast<size_t>(frameBytes) * player.deviceFormat.freq * kMaxPlaySeconds;
      const uint32_t sourceFrame = SDL_AUDIO_BITSIZE(source.format) / 8u * source.channels;
      const uint32_t usable = length - length % sourceFrame;
      sound = std::make_unique<Sound>();
      sound->loop = loop;
      // Put and take in slices so the stream's own buffers stay small.
      constexpr uint32_t kSlice = 65536;
      std::vector<uint8_t> chunk(kSlice * 4);
      bool ok = true;
      for (uint32_t offset = 0; ok && offset <= usable && sound->samples.size() < limit;) {
        if (generation != player.generation.load()) {
          ok = false;
          break;
        }
        const uint32_t n = std::min(kSlice - kSlice % sourceFrame, usable - offset);
        if (n > 0) {
          ok = SDL_AudioStreamPut(stream, data + offset, static_cast<int>(n)) == 0;
        } else {
          ok = SDL_AudioStreamFlush(stream) == 0;
        }
        offset += n;
        for (int got; ok && (got = SDL_AudioStreamGet(stream, chunk.data(),
                                                     static_cast<int>(chunk.size()))) > 0;) {
          sound->samples.insert(sound->samples.end(), chunk.begin(), chunk.begin() + got);
        }
        if (n == 0) break;
      }
      if (sound->samples.size() > limit) sound->samples.resize(limit - limit % frameBytes);
      if (!ok || sound->samples.empty()) sound.reset();
      SDL_FreeAudioStream(stream);
    }
  }
  SDL_FreeWAV(data);
  return sound;
}

// Takes the playing sound out of the callback's reach; the caller frees it. Mutex held.
Sound* detachCurrent() {
  if (player.device == 0 || player.current == nullptr) return nullptr;
  SDL_LockAudioDevice(player.device);
  Sound* old = player.current;
  player.current = nullptr;
  SDL_UnlockAudioDevice(player.device);
  return old;
}

void workerLoop() {
  std::unique_lock<std::mutex> lock(player.mutex);
  for (;;) {
    player.wake.wait(lock, [] {
      return player.quit || player.havePending || !player.discarded.empty();
    });
    if (!player.discarded.empty()) {
      std::vector<Sound*> old;
      old.swap(player.discarded);
      lock.unlock();
      for (Sound* s : old) delete s;
      lock.lock();
      continue;
    }
    if (player.quit) {
      SDL_TLSCleanup();   // SDL's per-thread error text; only SDL's own threads free it by themselves
      return;
    }
    const Request request = player.pending;
    player.havePending = false;
    player.busy = true;
    lock.unlock();

    std::unique_ptr<Sound> sound;
    if (ensureDevice()) sound = loadSound(request.path, request.loop, request.generation);

    lock.lock();
    Sound* old = nullptr;
    if (sound != nullptr && request.generation == player.generation) {
      old = detachCurrent();
      SDL_LockAudioDevice(player.device);
      player.current = sound.release();
      SDL_UnlockAudioDevice(player.device);
    }
    player.busy = false;
    if (!player.havePending) player.idle.notify_all();
    lock.unlock();
    delete old;   // a stale load (`sound`) is freed here too, outside the lock
    sound.reset();
    lock.lock();
  }
}
}  // namespace

void sdlSoundPlay(const char* path, bool loop) {
  {
    std::lock_guard<std::mutex> lock(player.mutex);
    if (Sound* old = detachCurrent()) player.discarded.push_back(old);
    player.pending = Request{path, loop, ++player.generation};
    player.havePending = true;
    if (!player.workerStarted) {
      player.quit = false;
      player.worker = std::thread(workerLoop);
      player.workerStarted = true;
    }
  }
  player.wake.notify_one();
}

void sdlSoundStop() {
  {
    std::lock_guard<std::mutex> lock(player.mutex);
    ++player.generation;
    player.havePending = false;
    if (Sound* old = detachCurrent()) player.discarded.push_back(old);
  }
  player.wake.notify_one();
  player.idle.notify_all();
}

void sdlSoundShutdown() {
  {
    std::lock_guard<std::mutex> lock(player.mutex);
    if (!player.workerStarted) return;
    player.quit = true;
    player.havePending = false;
    ++player.generation;
  }
  player.wake.notify_one();
  player.worker.join();
  std::lock_guard<std::mutex> lock(player.mutex);
  player.workerStarted = false;
  if (player.device != 0) {
    SDL_CloseAudioDevice(player.device);   // the callback has stopped once this returns
    player.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  delete player.current;
  player.current = nullptr;
  for (Sound* old : player.discarded) delete old;
  player.discarded.clear();
  player.audioTried = false;
  player.idle.notify_all();
}

void sdlSoundWaitIdle() {
  std::unique_lock<std::mutex> lock(player.mutex);
  player.idle.wait(lock, [] { return !player.workerStarted || (!player.busy && !player.havePending); });
}

uint64_t sdlSoundBytesRead() { return bytesReadFromFiles.load(); }

bool sdlSoundPlaying() {
  std::lock_guard<std::mutex> lock(player.mutex);
  if (player.device == 0 || player.current == nullptr) return false;
  SDL_LockAudioDevice(player.device);
  const Sound* s = player.current;
  const bool playing = s->loop || s->position < s->samples.size();
  SDL_UnlockAudioDevice(player.device);
  return playing;
}
