// torva-edit's window backend on SDL2: the window, SDL's renderer, Dear ImGui's SDL backends,
// the textures, the keys and the clock. The only file of the editor that includes SDL.
#include <SDL.h>

#include <algorithm>
#include <filesystem>

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include "platform.h"
#include "platform/sdl/video_open.h"

namespace torvaedit {

namespace {

// Captions and names are Windows-1251 text, Cyrillic above all: a font that has the letters
// (Debian's fonts-dejavu-core), else ImGui's own, which shows them as '?'.
constexpr const char* kPanelFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kPanelFontPixels = 14.0f;

SDL_Scancode scancodeOf(Key key) {
  const int k = static_cast<int>(key);
  if (key >= Key::A && key <= Key::Z) return static_cast<SDL_Scancode>(SDL_SCANCODE_A + k);
  if (key == Key::Digit0) return SDL_SCANCODE_0;
  if (key >= Key::Digit1 && key <= Key::Digit9)
    return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (k - static_cast<int>(Key::Digit1)));
  if (key >= Key::F1 && key <= Key::F7)
    return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (k - static_cast<int>(Key::F1)));
  switch (key) {
    case Key::Space: return SDL_SCANCODE_SPACE;
    case Key::Return: return SDL_SCANCODE_RETURN;
    case Key::Escape: return SDL_SCANCODE_ESCAPE;
    case Key::Delete: return SDL_SCANCODE_DELETE;
    case Key::Up: return SDL_SCANCODE_UP;
    case Key::Down: return SDL_SCANCODE_DOWN;
    case Key::Left: return SDL_SCANCODE_LEFT;
    case Key::Right: return SDL_SCANCODE_RIGHT;
    case Key::LeftShift: return SDL_SCANCODE_LSHIFT;
    case Key::RightShift: return SDL_SCANCODE_RSHIFT;
    case Key::Home: return SDL_SCANCODE_HOME;
    case Key::Equals: return SDL_SCANCODE_EQUALS;
    case Key::Minus: return SDL_SCANCODE_MINUS;
    case Key::KeypadPlus: return SDL_SCANCODE_KP_PLUS;
    case Key::KeypadMinus: return SDL_SCANCODE_KP_MINUS;
    default: return SDL_SCANCODE_UNKNOWN;
  }
}

SDL_Texture* sdl(TextureHandle t) { return static_cast<SDL_Texture*>(t); }

}  // namespace

int imguiKey(Key key) { return scancodeOf(key); }  // ImGui's SDL backend indexes keys by scancode

struct Platform::Backend {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool imgui = false;
  Uint32 wakeEvent = static_cast<Uint32>(-1);  // the event wake() pushes
  // The pointer as SDL's motion events give it. The ImGui backend asks X for the global pointer
  // position, which SDL caches and does not refresh while a drag holds the pointer grabbed
  // (seen under Xvfb): a drag would stay at its first cell.
  bool pointerKnown = false, pointerInside = false;
  int pointerX = 0, pointerY = 0;

  void track(const SDL_Event& e) {
    if (e.type == SDL_MOUSEMOTION) {
      pointerKnown = pointerInside = true;
      pointerX = e.motion.x;
      pointerY = e.motion.y;
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) {
      pointerInside = false;
    } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_ENTER) {
      pointerInside = true;
    } else if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
      // The modifiers as they were at this key, not as they are when the queue is read: a
      // quick Ctrl+O may be released by then.
      ImGuiIO& keys = ImGui::GetIO();
      keys.KeyCtrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
      keys.KeyShift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
      keys.KeyAlt = (e.key.keysym.mod & KMOD_ALT) != 0;
      keys.KeySuper = (e.key.keysym.mod & KMOD_GUI) != 0;
    }
  }
};

Platform::Platform() : b_(std::make_unique<Backend>()) {}

Platform::~Platform() {
  if (b_->imgui) {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  if (b_->renderer != nullptr) SDL_DestroyRenderer(b_->renderer);
  if (b_->window != nullptr) SDL_DestroyWindow(b_->window);
  SDL_Quit();
}

bool Platform::open(const WindowRequest& want, std::string& error) {
  // SDL would turn SIGTERM and SIGINT into a close request, which asks about unsaved changes
  // and waits for an answer no one can give. SIGINT ends the editor as it ends any program;
  // SIGTERM and SIGHUP are the editor's signal watch's (a recovery copy first).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_TIMER) != 0) {
    error = std::string("cannot start SDL: ") + SDL_GetError();
    return false;
  }
  // Without a display the editor says so and ends, as the game does, rather than run unseen.
  std::string why;
  if (!openVideo(&why)) {
    error = "cannot open the window: " + why;
    return false;
  }
  b_->wakeEvent = SDL_RegisterEvents(1);
  b_->window = SDL_CreateWindow(want.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, want.width,
                                want.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (b_->window == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(b_->window, want.minWidth, want.minHeight);
  b_->renderer = SDL_CreateRenderer(b_->window, -1, SDL_RENDERER_ACCELERATED);
  if (b_->renderer == nullptr) b_->renderer = SDL_CreateRenderer(b_->window, -1, SDL_RENDERER_SOFTWARE);
  if (b_->renderer == nullptr) {
    error = std::string("cannot draw into the window: ") + SDL_GetError();
    return false;
  }
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the layout is fixed; nothing to remember
  ImGui::StyleColorsDark();
  std::error_code fontError;
  if (std::filesystem::is_regular_file(kPanelFont, fontError)) {
    io.Fonts->AddFontFromFileTTF(kPanelFont, kPanelFontPixels, nullptr, io.Fonts->GetGlyphRangesCyrillic());
  }
  ImGui_ImplSDL2_InitForSDLRenderer(b_->window);
  ImGui_ImplSDLRenderer_Init(b_->renderer);
  b_->imgui = true;
  return true;
}

Events Platform::takeEvents(bool wait, uint32_t timeoutMs) {
  Events out;
  SDL_Event ev;
  auto take = [&](const SDL_Event& e) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    b_->track(e);
    if (e.type == SDL_QUIT) out.quit = true;
    if (e.type == SDL_DROPFILE && e.drop.file != nullptr) {
      out.dropped.push_back(e.drop.file);
      SDL_free(e.drop.file);
    }
    out.any = true;
  };
  if (wait) {
    if (!SDL_WaitEventTimeout(&ev, static_cast<int>(timeoutMs))) return out;
    take(ev);
  }
  auto isPress = [](const SDL_Event& e) {
    return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONDOWN ||
           e.type == SDL_MOUSEBUTTONUP;
  };
  while (!(out.any && isPress(ev)) && SDL_PollEvent(&ev)) take(ev);
  return out;
}

void Platform::beginFrame() {
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  if (b_->pointerKnown && (b_->pointerInside || ImGui::IsAnyMouseDown())) {
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(b_->pointerX), static_cast<float>(b_->pointerY));
  }
  ImGui::NewFrame();
}

void Platform::endFrame() {
  ImGui::Render();
  SDL_SetRenderDrawColor(b_->renderer, 20, 20, 24, 255);
  SDL_RenderClear(b_->renderer);
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  SDL_RenderPresent(b_->renderer);
}

void Platform::setTitle(const std::string& title) {
  if (title != SDL_GetWindowTitle(b_->window)) SDL_SetWindowTitle(b_->window, title.c_str());
}

void Platform::setMinimumSize(int width, int height) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(b_->window), &usable) == 0) {
    width = std::min(width, usable.w);
    height = std::min(height, usable.h);
  }
  SDL_SetWindowMinimumSize(b_->window, width, height);
}

float Platform::displayDpi() const {
  float dpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(b_->window), nullptr, &dpi, nullptr) != 0) return 0;
  return dpi;
}

void Platform::wake() {
  // SDL_PushEvent may be called from any thread.
  if (b_->wakeEvent == static_cast<Uint32>(-1)) return;
  SDL_Event e{};
  e.type = b_->wakeEvent;
  SDL_PushEvent(&e);
}

bool Platform::keyHeld(Key key) const {
  const Uint8* k = SDL_GetKeyboardState(nullptr);
  const SDL_Scancode code = scancodeOf(key);
  return code != SDL_SCANCODE_UNKNOWN && k[code] != 0;
}

uint32_t Platform::millis() const { return SDL_GetTicks(); }
void Platform::sleepMillis(uint32_t ms) { SDL_Delay(ms); }

TextureHandle Platform::createTexture(int width, int height, TextureKind kind) {
  const int access = kind == TextureKind::Tile ? SDL_TEXTUREACCESS_STATIC : SDL_TEXTUREACCESS_STREAMING;
  SDL_Texture* t = SDL_CreateTexture(b_->renderer, SDL_PIXELFORMAT_ARGB8888, access, width, height);
  if (t == nullptr) return nullptr;
  if (kind == TextureKind::Tile) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  if (kind == TextureKind::Frame) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  if (kind != TextureKind::Tile) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  return t;
}

void Platform::updateTexture(TextureHandle texture, const uint32_t* argb) {
  if (texture == nullptr) return;
  int width = 0;
  if (SDL_QueryTexture(sdl(texture), nullptr, nullptr, &width, nullptr) != 0) return;
  SDL_UpdateTexture(sdl(texture), nullptr, argb, width * 4);
}

void Platform::destroyTexture(TextureHandle texture) {
  if (texture != nullptr) SDL_DestroyTexture(sdl(texture));
}

}  // namespace torvaedit
