// Sound on Linux: PlaySoundA's requests (a file once or looped, or a stop) for the WAV player.
#include "platform/platform.h"
#include "platform/sdl/wav_player.h"

void platformPlaySound(const char* path, uint32_t flags) {
  if (path == nullptr) {
    sdlSoundStop();
    return;
  }
  sdlSoundPlay(path, (flags & kSndLoop) != 0);
}
