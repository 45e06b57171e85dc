// What torva-edit needs from the machine it runs on, in one place: the window and its events,
// the textures the panels draw, the keys, the clock, the panel font (the window backend), and
// the settings folder, the scratch folders and the links Play builds (the system). The panels
// and the editor's commands see only this header; backend files implement it (platform_sdl.cpp:
// SDL2 with its renderer; system_posix.cpp: the POSIX folders). A new machine is a new backend
// file, not a fork. The dialogs are drawn by the editor itself (dialogs.cpp) and need nothing
// from here.
//
// Lifetimes: one Platform lives for the whole run of torva-edit; its textures live until
// destroyed or until the Platform goes, whichever comes first. Dear ImGui's context is the
// Platform's: it exists from open() until the Platform is destroyed.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>

namespace torvaedit {

// The keys the editor asks for, by their meaning; the backend maps them to its own codes.
enum class Key {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  F1, F2, F3, F4, F5, F6, F7,
  Space, Return, Escape, Delete, Up, Down, Left, Right, LeftShift, RightShift,
  Home, Equals, Minus, KeypadPlus, KeypadMinus,
};

// The index of a key in Dear ImGui's key states (ImGui::IsKeyPressed, IsKeyDown) under the
// window backend in use.
int imguiKey(Key key);
inline bool keyPressed(Key key, bool repeat = true) { return ImGui::IsKeyPressed(imguiKey(key), repeat); }
inline bool keyDown(Key key) { return ImGui::IsKeyDown(imguiKey(key)); }

// How a texture is drawn. Tile: a wall or a sprite, uploaded now and then, its transparent
// texels see-through. Frame: an engine frame, streamed and drawn opaque, each texel a sharp
// block when enlarged. Band: a caption band, streamed, sharp blocks.
enum class TextureKind { Tile, Frame, Band };
// An opaque texture handle; Dear ImGui draws it as it is (ImGui::Image, ImDrawList::AddImage).
using TextureHandle = ImTextureID;

struct WindowRequest {
  const char* title;
  int width, height;        // at start
  int minWidth, minHeight;  // the smallest the window may be made
};

// What one batch of events brought.
struct Events {
  bool any = false;   // at least one event came
  bool quit = false;  // the window's close button was pressed
  std::vector<std::string> dropped;  // files dropped on the window, in order
};

class Platform {
 public:
  Platform();
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Opens the window and sets up Dear ImGui with the panel font; false with the reason in error.
  bool open(const WindowRequest& want, std::string& error);

  // Takes one batch of events into Dear ImGui. wait: first waits up to timeoutMs for one.
  // A key or button event ends the batch: ImGui reads keys and buttons as states once a frame,
  // so a press and its release in one frame would be lost.
  Events takeEvents(bool wait, uint32_t timeoutMs);
  // Around the editor's frame: ImGui::NewFrame after the backend's own, and the drawing and
  // presenting of what ImGui built.
  void beginFrame();
  void endFrame();

  void setTitle(const std::string& title);  // only writes when it changed
  // The smallest the window may be made, kept within the screen it is on.
  void setMinimumSize(int width, int height);
  // The horizontal DPI of the window's display (0 when it is not known).
  float displayDpi() const;
  // Ends a wait of takeEvents at once. Any thread may call it (the signal watch's does).
  void wake();
  // The keyboard as it is now, whatever ImGui has read of it (the free camera flies with it).
  bool keyHeld(Key key) const;
  uint32_t millis() const;  // a steady clock, in milliseconds
  void sleepMillis(uint32_t ms);

  // Textures: width x height texels, 0xAARRGGBB, rows top to bottom. A handle that cannot be
  // made is null; updating or destroying a null handle does nothing.
  TextureHandle createTexture(int width, int height, TextureKind kind);
  void updateTexture(TextureHandle texture, const uint32_t* argb);
  void destroyTexture(TextureHandle texture);

  struct Backend;  // the backend's own state

 private:
  std::unique_ptr<Backend> b_;
};

// ---- The system: the editor's folders ---------------------------------------------------------
// The folder torva-edit keeps its settings in (the recent-file list); "" = none known.
std::string configFolder();
// The folder recovery copies of unsaved levels are kept in; "" = none known.
std::string recoveryFolder();
// A new, empty folder of the editor's own for one Play; "" with the reason in error.
std::string makeScratchFolder(std::string& error);
// Puts `from` (a file or a folder of the user's) at `to` inside a scratch folder, as cheaply as
// the system allows (a symbolic link where it has them). Nothing is ever written or removed
// through what is placed; an entry already at `to` is kept. False when nothing could be placed.
bool placeEntry(const std::string& from, const std::string& to);

}  // namespace torvaedit
