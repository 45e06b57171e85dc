// The Linux backend: an SDL2 window with the frame scaled four times, SDL keyboard and mouse
// state mapped to the virtual-key codes, a monotonic millisecond clock, POSIX files.
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "platform/platform.h"
#include "platform/sdl/wav_player.h"

namespace {
std::string commandLine = "torva";
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
bool quitPosted = false;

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
  if (window != nullptr) SDL_Quit();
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
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");   // nearest neighbour
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 0;
  window = SDL_CreateWindow(title, 100, 50, kWindowWidth, kWindowHeight,
                            SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (window == nullptr) return 0;
  renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer != nullptr) {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kFrameWidth, kFrameHeight);
  }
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
      windowProc(handleOf(window), kMsgKeyDown, 0x1B, 0);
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

void platformPresent(uintptr_t, const uint32_t* frame) {
  if (texture == nullptr) return;
  SDL_UpdateTexture(texture, nullptr, frame, kFrameWidth * 4);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  const SDL_Rect dst = {0, 0, kWindowWidth, kWindowHeight};   // never rescaled on resize
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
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
  // The engine reads one argument; quoting it keeps blanks inside it.
  if (argc > 1) commandLine = std::string("torva \"") + argv[1] + "\"";
  platformExit(engineMain());
}
