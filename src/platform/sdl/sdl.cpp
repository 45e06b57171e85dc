// The Linux backend: an SDL2 window showing the frame at the largest whole multiple that fits
// (F11 and Alt+Enter for the desktop's full screen), SDL keyboard and mouse state mapped to the
// virtual-key codes, a monotonic millisecond clock, POSIX files, messages on standard error.
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/base.h"
#include "platform/key_names.h"
#include "platform/platform.h"
#include "platform/sdl/recorder.h"
#include "platform/sdl/scaling.h"
#include "platform/sdl/sdl_messages.h"
#include "platform/sdl/video_open.h"
#include "platform/sdl/wav_player.h"

namespace {
std::string commandLine = "torva";
SDL_Window* window = nullptr;
bool quitPosted = false;

// What the window shows: a copy of the frame last drawn, so that a frame equal to it is not
// drawn again (a game standing still would otherwise redraw 1.2 million pixels 62 times a
// second), and so that an expose or a resize is answered without waiting for a new frame.
uint32_t shownFrame[kFramePixels];
bool frameShown = false;       // shownFrame holds a frame that has been drawn
bool repaintWanted = true;     // the window lost its picture (exposed, resized, full screen)
int32_t paintedWidth = -1;     // the window surface's size at the last paint, pixels
int32_t paintedHeight = -1;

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

// F11, or Enter with either Alt: neither is a key the game reads, so the toggle changes only
// the presentation.
bool isFullscreenToggle(const SDL_Keysym& key) {
  if (key.scancode == SDL_SCANCODE_F11) return true;
  return (key.mod & KMOD_ALT) != 0 &&
         (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER);
}

// Draws frame rows first..end - 1 into the window and sends them to the screen; shownFrame
// takes those rows. The window holds shownFrame as drawn, so only the pixels that differ from
// it are drawn again. A repaint, or a window whose size changed since the last paint, clears
// the window to black and draws and sends it all.
void paintWindow(const uint32_t* frame, int32_t first, int32_t end) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);   // a new one after a resize
  auto keepRows = [&] {
    if (frame == shownFrame) return;
    std::memcpy(shownFrame + first * kFrameWidth, frame + first * kFrameWidth,
                sizeof(uint32_t) * kFrameWidth * static_cast<size_t>(end - first));
  };
  if (surface == nullptr) {
    keepRows();
    repaintWanted = true;   // nothing of it reached the window
    return;
  }
  const PresentLayout layout = presentLayout(surface->w, surface->h);
  const SDL_PixelFormat* format = surface->format;
  const bool direct = format->BytesPerPixel == 4 && format->Rmask == 0xFF0000 &&
                      format->Gmask == 0xFF00 && format->Bmask == 0xFF;
  // Any other depth is drawn whole as 0x00RRGGBB, then converted by SDL.
  const bool whole = repaintWanted || !direct || surface->w != paintedWidth ||
                     surface->h != paintedHeight;
  if (whole) {
    keepRows();
    first = 0;
    end = kFrameHeight;
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  uint32_t* pixels = static_cast<uint32_t*>(surface->pixels);
  if (direct && whole) {
    for (int32_t y = 0; y < surface->h; ++y) {
      std::memset(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, 0,
                  static_cast<size_t>(surface->w) * 4);
    }
    drawFrameRows(shownFrame, first, end, layout, pixels, surface->pitch);
  } else if (direct) {
    drawChangedFrameRows(frame, shownFrame, first, end, layout, pixels, surface->pitch);
  } else {
    static std::vector<uint32_t> staging;
    staging.assign(static_cast<size_t>(surface->w) * surface->h, 0);
    drawFrameRows(shownFrame, first, end, layout, staging.data(), surface->w * 4);
    SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, staging.data(),
                      surface->w * 4, format->format, surface->pixels, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(window);
  } else {
    int32_t top = 0;
    int32_t bottom = 0;
    layoutRows(layout, first, end, &top, &bottom);
    const SDL_Rect band = {layout.x, top, layout.width, bottom - top};
    if (band.h > 0) SDL_UpdateWindowSurfaceRects(window, &band, 1);
  }
  paintedWidth = surface->w;
  paintedHeight = surface->h;
  repaintWanted = false;
}
}  // namespace

void platformDiagnostic(const char* line) { sdlDiagnostic("%s", line); }
bool platformVerbose() {
  static const bool verbose = [] {
    const char* v = std::getenv("TORVA_VERBOSE");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
  return verbose;
}

const char* platformCommandLine() { return commandLine.c_str(); }
void platformExit(uint32_t code) {
  if (sessionRecording()) sdlDiagnostic("%s", sessionRecordFinish().c_str());
  sdlSoundShutdown();
  SDL_Quit();
  std::exit(static_cast<int>(code));
}

namespace {
uint64_t monotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
}  // namespace

uint32_t platformTicks() { return static_cast<uint32_t>(monotonicMs()); }
// The game's loop would poll 1 ms at a time until its next frame is due, which on Linux costs a
// wake-up, an event pump and a clock reading a millisecond, more CPU than drawing the frame.
// With the window open (game mode) the wait therefore lasts until the millisecond counter
// reaches the due tick the loop gives: the loop wakes once, finds the frame due and runs it, 16
// ms after the last one began, as the loop means to. Window messages wait in SDL's queue until
// then, as they would between two 1 ms polls; the preview server, which has no window, keeps
// its 1 ms polls. A due tick already past, or farther than a frame interval can be (a clock
// that went back), waits 1 ms.
void platformWait(uint32_t dueTick) {
  constexpr int32_t kLongestWaitMs = 1000;
  const uint64_t nowMs = monotonicMs();
  int32_t leftMs = 1;
  if (window != nullptr && dueTick != kNextPoll) {
    leftMs = static_cast<int32_t>(dueTick - static_cast<uint32_t>(nowMs));
    if (leftMs < 1 || leftMs > kLongestWaitMs) leftMs = 1;
  }
  if (leftMs == 1) {
    timespec one{0, 1000000};
    nanosleep(&one, nullptr);
    return;
  }
  const uint64_t dueNs = (nowMs + static_cast<uint64_t>(leftMs)) * 1000000u;
  timespec due;
  due.tv_sec = static_cast<time_t>(dueNs / 1000000000u);
  due.tv_nsec = static_cast<long>(dueNs % 1000000000u);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
  }
}
void platformTimerPeriodBegin() {}
void platformTimerPeriodEnd() {}

uintptr_t platformModuleHandle() { return 0; }

// The window opens at 1280 x 960 when the screen's usable area holds it, else at the largest
// whole multiple of 320 x 240 that fits; at (100, 50) as on Windows unless that would put it
// partly off the screen. Without a window the game cannot be played: it says why and ends
// with exit code 1 rather than run unseen.
uintptr_t platformOpenWindow(uintptr_t, const char*, const char* title) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window surface is the system's own framebuffer (X11: shared-memory images), not a
  // texture of an OpenGL renderer: exact pixels, and no GPU or software-GL threads.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  std::string why;
  if (!openVideo(&why)) {
    sdlDiagnostic("cannot open the window: %s", why.c_str());
    platformExit(1);
  }
  int32_t scale = 4;
  int32_t x = 100;
  int32_t y = 50;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    scale = openingScale(usable.w, usable.h);
    if (x + kFrameWidth * scale > usable.x + usable.w ||
        y + kFrameHeight * scale > usable.y + usable.h) {
      x = SDL_WINDOWPOS_CENTERED;
      y = SDL_WINDOWPOS_CENTERED;
    }
  }
  window = SDL_CreateWindow(title, x, y, kFrameWidth * scale, kFrameHeight * scale,
                            SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    sdlDiagnostic("cannot open the window: %s", SDL_GetError());
    platformExit(1);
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
    } else if (e.type == SDL_WINDOWEVENT) {
      const uint8_t what = e.window.event;
      if (what == SDL_WINDOWEVENT_EXPOSED || what == SDL_WINDOWEVENT_SIZE_CHANGED ||
          what == SDL_WINDOWEVENT_RESIZED || what == SDL_WINDOWEVENT_SHOWN ||
          what == SDL_WINDOWEVENT_RESTORED || what == SDL_WINDOWEVENT_MAXIMIZED) {
        repaintWanted = true;
      }
    } else if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
      windowProc(handleOf(window), kMsgKeyDown, kVkEscape, 0);
    } else if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && isFullscreenToggle(e.key.keysym)) {
      const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                        SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      repaintWanted = true;
    }
  }
  // The picture is put back at once from the copy, not at the next frame.
  if (repaintWanted && frameShown) paintWindow(shownFrame, 0, kFrameHeight);
  if (quitPosted) {
    quitPosted = false;
    return true;
  }
  return false;
}
void platformPostQuit() { quitPosted = true; }
intptr_t platformDefWindowProc(uintptr_t, uint32_t, uintptr_t, intptr_t) { return 0; }

// A frame equal to the one on screen is not drawn again; otherwise only the band of rows that
// changed is drawn and sent (the frame counter alone changes a few rows).
void platformPresent(uintptr_t, const uint32_t* frame) {
  if (window == nullptr) return;
  int32_t first = 0;
  int32_t end = kFrameHeight;
  const size_t rowBytes = sizeof(uint32_t) * kFrameWidth;
  auto sameRow = [&](int32_t y) {
    return std::memcmp(frame + y * kFrameWidth, shownFrame + y * kFrameWidth, rowBytes) == 0;
  };
  if (frameShown && !repaintWanted) {
    while (first < kFrameHeight && sameRow(first)) ++first;
    if (first == kFrameHeight) return;
    while (sameRow(end - 1)) --end;
  }
  frameShown = true;
  paintWindow(frame, first, end);
  if (firstPresentReport != nullptr) reportFirstPresent();
}

// The game asks once a tick, first thing when it samples its keys: the moment a session
// recording (TORVA_RECORD) takes the keys the tick will read.
uintptr_t platformForegroundWindow() {
  const uintptr_t focused = window != nullptr && SDL_GetKeyboardFocus() == window ? handleOf(window) : 0;
  if (sessionRecording()) {
    uint32_t held = 0;
    for (uint32_t i = 0; i < kKeyScriptNameCount; ++i) {
      if ((platformAsyncKeyState(kKeyScriptNames[i].virtualKey) & 0x8000) != 0) held |= 1u << i;
    }
    sessionRecordTick(focused != 0, held);
  }
  return focused;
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
  // Exactly one of these as the only argument; anything else is the engine's to read.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("torva %s\n", TORVA_VERSION);
    return 0;
  }
  firstPresentReport = std::getenv("TORVA_FIRST_PRESENT_FILE");
  // The engine reads one argument; quoting it keeps blanks inside it.
  if (argc > 1) commandLine = std::string("torva \"") + argv[1] + "\"";
  if (const char* record = std::getenv("TORVA_RECORD"); record != nullptr && record[0] != '\0') {
    char folder[4096];
    sessionRecordStart(record, argc > 1 ? argv[1] : nullptr, getcwd(folder, sizeof folder) ? folder : nullptr);
  }
  platformExit(engineMain());
}
