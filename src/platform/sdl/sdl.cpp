// The Linux backend: an SDL2 window with the frame scaled four times, SDL keyboard and mouse
// state mapped to the virtual-key codes, a monotonic millisecond clock, POSIX files.
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "platform/platform.h"
#include "platform/sdl/wav_player.h"

namespace {
std::string commandLine = "torva";
SDL_Window* window = nullptr;
bool quitPosted = false;
// TORVA_FIRST_PRESENT_FILE names a file that receives the wall-clock time of the first
// present (seconds and nanoseconds since the epoch): start-up measurements only.
const char* firstPresentReport = nullptr;

void reportFirstPresent() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (FILE* f = std::fopen(firstPresentReport, "w")) {
    std::fprintf(f, "%lld.%09ld\n", static_cast<long long>(ts.tv_sec), ts.tv_nsec);
    std::fclose(f);
  }
  firstPresentReport = nullptr;
}

uintptr_t handleOf(SDL_Window* w) { return reinterpret_cast<uintptr_t>(w); }

// Physical key positions for the virtual-key codes the game polls.
SDL_Scancode scancodeFor(int32_t vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk - 'A'));
  switch (vk) {
    case 0x09: return SDL_SCANCODE_TAB;
    case 0x1B: return SDL_SCANCODE_ESCAPE;
    case 0x20: return SDL_SCANCODE_SPACE;
    case 0x25: return SDL_SCANCODE_LEFT;
    case 0x26: return SDL_SCANCODE_UP;
    case 0x27: return SDL_SCANCODE_RIGHT;
    case 0x28: return SDL_SCANCODE_DOWN;
    case 0x7B: return SDL_SCANCODE_F12;
    default: return SDL_SCANCODE_UNKNOWN;
  }
}
}  // namespace

const char* platformCommandLine() { return commandLine.c_str(); }
void platformExit(uint32_t code) {
  sdlSoundShutdown();
  SDL_Quit();
  std::exit(static_cast<int>(code));
}

uint32_t platformTicks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}
void platformSleep1() {
  timespec ts{0, 1000000};
  nanosleep(&ts, nullptr);
}
void platformTimerPeriodBegin() {}
void platformTimerPeriodEnd() {}

uintptr_t platformModuleHandle() { return 0; }

uintptr_t platformOpenWindow(uintptr_t, const char*, const char* title) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window surface is the system's own framebuffer (X11: shared-memory images), not a
  // texture of an OpenGL renderer: exact pixels, and no GPU or software-GL threads.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
  // Resizable and maximisable like an overlapped window; the picture is never rescaled.
  window = SDL_CreateWindow(title, 100, 50, kWindowWidth, kWindowHeight,
                            SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  return handleOf(window);
}
uintptr_t platformGetDc(uintptr_t w) { return w; }
void platformReleaseDc(uintptr_t, uintptr_t) {}

bool platformDrainMessages() {
  SDL_Event e;
  while (!quitPosted && SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      windowProc(handleOf(window), kMsgDestroy, 0, 0);
    } else if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
      windowProc(handleOf(window), kMsgKeyDown, kVkEscape, 0);
    }
  }
  if (quitPosted) {
    quitPosted = false;
    return true;
  }
  return false;
}
void platformPostQuit() { quitPosted = true; }
intptr_t platformDefWindowProc(uintptr_t, uint32_t, uintptr_t, intptr_t) { return 0; }

// Each source pixel becomes a 4 x 4 block at the top-left corner of the window surface, cut
// off where the window is smaller; the rest of a larger window is left as it is.
void platformPresent(uintptr_t, const uint32_t* frame) {
  if (window == nullptr) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window);   // a new one after a resize
  if (surface == nullptr) return;
  const int32_t width = surface->w < kWindowWidth ? surface->w : kWindowWidth;
  const int32_t height = surface->h < kWindowHeight ? surface->h : kWindowHeight;
  const SDL_PixelFormat* format = surface->format;
  const bool direct = format->BytesPerPixel == 4 && format->Rmask == 0xFF0000 &&
                      format->Gmask == 0xFF00 && format->Bmask == 0xFF;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = pixels + y * surface->pitch;
    if ((y & 3) != 0) {   // the three lower rows of a block repeat its top row
      std::memcpy(row, row - surface->pitch, static_cast<size_t>(width) * format->BytesPerPixel);
      continue;
    }
    const uint32_t* src = frame + (y >> 2) * kFrameWidth;
    if (direct) {
      uint32_t* dst = reinterpret_cast<uint32_t*>(row);
      for (int32_t x = 0; x < width; ++x) dst[x] = src[x >> 2] & 0xFFFFFF;
    } else {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t c = src[x >> 2];
        const Uint32 mapped = SDL_MapRGB(format, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
        std::memcpy(row + x * format->BytesPerPixel, &mapped, format->BytesPerPixel);
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  const SDL_Rect painted = {0, 0, width, height};
  SDL_UpdateWindowSurfaceRects(window, &painted, 1);
  if (firstPresentReport != nullptr) reportFirstPresent();
}

uintptr_t platformForegroundWindow() {
  return window != nullptr && SDL_GetKeyboardFocus() == window ? handleOf(window) : 0;
}

uint16_t platformAsyncKeyState(int32_t vk) {
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  bool down = false;
  switch (vk) {
    case 0x01: down = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0; break;
    case 0x10: down = keys[SDL_SCANCODE_LSHIFT] || keys[SDL_SCANCODE_RSHIFT]; break;
    case 0x11: down = keys[SDL_SCANCODE_LCTRL] || keys[SDL_SCANCODE_RCTRL]; break;
    default: {
      const SDL_Scancode sc = scancodeFor(vk);
      down = sc != SDL_SCANCODE_UNKNOWN && keys[sc];
    }
  }
  return down ? 0x8000 : 0;
}


int main(int argc, char** argv) {
  firstPresentReport = std::getenv("TORVA_FIRST_PRESENT_FILE");
  // The engine reads one argument; quoting it keeps blanks inside it.
  if (argc > 1) commandLine = std::string("torva \"") + argv[1] + "\"";
  platformExit(engineMain());
}
