// Opening SDL's video: the drivers that show something, tried in SDL's order.
#include "platform/sdl/video_open.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

bool openVideo(std::string* why) {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    *why = SDL_GetError();
    return false;
  }
  // Without XDG_RUNTIME_DIR or WAYLAND_DISPLAY no Wayland compositor can be reached, and
  // libwayland would print its own complaint when asked.
  const bool waylandReachable = std::getenv("WAYLAND_DISPLAY") != nullptr ||
                                std::getenv("XDG_RUNTIME_DIR") != nullptr;
  for (int32_t i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    const bool showsNothing = std::strcmp(name, "offscreen") == 0 ||
                              std::strcmp(name, "dummy") == 0 || std::strcmp(name, "evdev") == 0;
    if (showsNothing || (std::strcmp(name, "wayland") == 0 && !waylandReachable)) {
      continue;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, name);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    *why += (why->empty() ? "" : "; ") + std::string(SDL_GetError());
  }
  const char* display = std::getenv("DISPLAY");
  *why = std::string("no display can be opened (DISPLAY is ") +
         (display != nullptr ? std::string("\"") + display + "\"" : std::string("not set")) +
         "; " + (why->empty() ? "no display driver" : *why) + ")";
  return false;
}
