// present-timing: the ways SDL can show the 320 x 240 frame four times enlarged in a 1280 x 960
// window, timed on the display at hand, and whether each shows exactly the enlarged frame. The
// game's way (its window surface, the frame enlarged by drawChangedFrameRows) against every
// renderer SDL offers here (a streaming texture of the frame, scaled by the renderer at a whole
// multiple, nearest pixel). A player turning: two frames a step of the turn apart, in turn.
// CPU time is the whole process's, every thread of it (a software GL renderer draws in threads
// of its own). Usage: present-timing [FRAMES]
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/sdl/scaling.h"
#include "render/render.h"
#include "render_scenes.h"
#include "world/world.h"

namespace {

constexpr int32_t kWidth = kFrameWidth * 4;
constexpr int32_t kHeight = kFrameHeight * 4;
uint32_t frames[2][kFramePixels];
uint32_t shown[kFramePixels];

double seconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Timing {
  double cpu = 0;    // microseconds per frame, every thread
  double wall = 0;   // microseconds per frame
};

template <class Show>
Timing timeFrames(int32_t count, Show show) {
  for (int32_t i = 0; i < 10; ++i) show(i & 1);   // warm up
  const double c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double w0 = seconds(CLOCK_MONOTONIC);
  for (int32_t i = 0; i < count; ++i) show(i & 1);
  return {(seconds(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1e6 / count, (seconds(CLOCK_MONOTONIC) - w0) * 1e6 / count};
}

// The window pixels (0x00RRGGBB, kWidth per row) that differ from frame `f` enlarged.
int64_t wrongPixels(const uint32_t* pixels, int32_t pitchPixels, int32_t f) {
  int64_t wrong = 0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      wrong += (pixels[y * pitchPixels + x] & 0xFFFFFFu) != frames[f][(y / 4) * kFrameWidth + x / 4];
    }
  }
  return wrong;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t count = argc > 1 ? std::atoi(argv[1]) : 300;
  if (count < 1) {
    std::fprintf(stderr, "present-timing: FRAMES must be 1 or more\n");
    return 2;
  }
  for (int32_t i = 0; i < 2; ++i) {
    renderScenes::builtinStart();
    playerPose.angle = i * 3;
    castWalls();
    std::memcpy(frames[i], framebuffer, sizeof framebuffer);
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "present-timing: %s\n", SDL_GetError());
    return 1;
  }
  std::printf("video driver %s, %d frames each\n", SDL_GetCurrentVideoDriver(), count);

  // The game's way.
  {
    SDL_Window* window = SDL_CreateWindow("present-timing", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) {
      std::fprintf(stderr, "present-timing: no 32-bit window surface\n");
      return 1;
    }
    const PresentLayout layout = presentLayout(surface->w, surface->h);
    auto* pixels = static_cast<uint32_t*>(surface->pixels);
    std::memcpy(shown, frames[0], sizeof shown);
    drawFrameRows(shown, 0, kFrameHeight, layout, pixels, surface->pitch);
    const Timing t = timeFrames(count, [&](int32_t f) {
      drawChangedFrameRows(frames[f], shown, 0, kFrameHeight, layout, pixels, surface->pitch);
      SDL_UpdateWindowSurface(window);
    });
    drawChangedFrameRows(frames[0], shown, 0, kFrameHeight, layout, pixels, surface->pitch);
    const int64_t wrong = wrongPixels(pixels, surface->pitch / 4, 0);
    std::printf("%-28s %8.1f us CPU %8.1f us wall per frame, %s\n", "window surface (the game)", t.cpu, t.wall,
                wrong == 0 ? "pixels identical" : "PIXELS DIFFER");
    SDL_DestroyWindow(window);
  }

  // Every renderer.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  std::vector<uint32_t> readBack(static_cast<size_t>(kWidth) * kHeight);
  for (int32_t d = 0; d < SDL_GetNumRenderDrivers(); ++d) {
    SDL_RendererInfo info;
    SDL_GetRenderDriverInfo(d, &info);
    SDL_Window* window = SDL_CreateWindow("present-timing", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, d, 0) : nullptr;
    if (renderer == nullptr) {
      std::printf("%-28s not available: %s\n", info.name, SDL_GetError());
      if (window != nullptr) SDL_DestroyWindow(window);
      continue;
    }
    SDL_GetRendererInfo(renderer, &info);
    SDL_RenderSetLogicalSize(renderer, kFrameWidth, kFrameHeight);
    SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             kFrameWidth, kFrameHeight);
    auto draw = [&](int32_t f) {
      SDL_UpdateTexture(texture, nullptr, frames[f], kFrameWidth * 4);
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    };
    const Timing t = timeFrames(count, [&](int32_t f) {
      draw(f);
      SDL_RenderPresent(renderer);
    });
    draw(0);
    const bool read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, readBack.data(), kWidth * 4) == 0;
    const int64_t wrong = read ? wrongPixels(readBack.data(), kWidth, 0) : -1;
    char name[64];
    std::snprintf(name, sizeof name, "renderer %s%s", info.name,
                  (info.flags & SDL_RENDERER_ACCELERATED) != 0 ? " (accelerated)" : "");
    std::printf("%-28s %8.1f us CPU %8.1f us wall per frame, %s\n", name, t.cpu, t.wall,
                !read ? "pixels not readable" : wrong == 0 ? "pixels identical" : "PIXELS DIFFER");
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
  }
  SDL_Quit();
  return 0;
}
