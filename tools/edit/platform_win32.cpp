// torva-edit's window backend on Windows: a Unicode window, an OpenGL 2 context (opengl32 ships
// with Windows), Dear ImGui's Win32 and OpenGL 2 backends, the textures, the keys and the clock.
// The only file of the editor that includes <windows.h> for the window.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <windowsx.h>
#include <shellapi.h>
#include <GL/gl.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <imgui.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_win32.h>

#include "files.h"
#include "platform.h"
#include "preview_client.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND, UINT, WPARAM, LPARAM);

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace torvaedit {

namespace {

// Captions and names are Windows-1251 text, Cyrillic above all: DejaVu Sans ships beside the
// editor (fonts\DejaVuSans.ttf in its folder), else ImGui's own font, which shows them as '?'.
constexpr const char* kPanelFontFile = "fonts/DejaVuSans.ttf";
constexpr float kPanelFontPixels = 14.0f;
constexpr const wchar_t* kWindowClass = L"TorvaEditWindow";
constexpr UINT kCaretTimerMessage = 0x0118;  // WM_SYSTIMER, which the SDK headers do not name
constexpr UINT kWakeMessage = WM_APP + 1;    // wake(): ends a wait, changes nothing

int virtualKeyOf(Key key) {
  const int k = static_cast<int>(key);
  if (key >= Key::A && key <= Key::Z) return 'A' + k;
  if (key >= Key::Digit0 && key <= Key::Digit9) return '0' + (k - static_cast<int>(Key::Digit0));
  if (key >= Key::F1 && key <= Key::F7) return VK_F1 + (k - static_cast<int>(Key::F1));
  switch (key) {
    case Key::Space: return VK_SPACE;
    case Key::Return: return VK_RETURN;
    case Key::Escape: return VK_ESCAPE;
    case Key::Delete: return VK_DELETE;
    case Key::Up: return VK_UP;
    case Key::Down: return VK_DOWN;
    case Key::Left: return VK_LEFT;
    case Key::Right: return VK_RIGHT;
    case Key::LeftShift: return VK_LSHIFT;
    case Key::RightShift: return VK_RSHIFT;
    case Key::Home: return VK_HOME;
    case Key::Equals: return VK_OEM_PLUS;  // the = and + key of the main block
    case Key::Minus: return VK_OEM_MINUS;
    case Key::KeypadPlus: return VK_ADD;
    case Key::KeypadMinus: return VK_SUBTRACT;
    default: return 0;
  }
}

// A texture's OpenGL name travels as the ImTextureID; its size and kind are kept here.
struct TextureInfo {
  GLuint name = 0;
  int width = 0, height = 0;
  TextureKind kind = TextureKind::Tile;
};

}  // namespace

// ImGui's Win32 backend indexes keys by virtual-key code (the left and right Shift included).
int imguiKey(Key key) { return virtualKeyOf(key); }

struct Platform::Backend {
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC gl = nullptr;
  bool imgui = false;
  bool quit = false;       // the close button was pressed since the last batch
  bool lastWasPress = false;  // the message just handled was a key or a button
  int minWidth = 0, minHeight = 0;  // the smallest client area
  std::string title;
  // The pointer as the messages give it, as the SDL backend keeps it: the position at the
  // message handled last, not wherever the pointer is when the frame is built.
  bool pointerKnown = false, pointerInside = false;
  int pointerX = 0, pointerY = 0;
  std::vector<std::string> dropped;  // files dropped since the last batch, UTF-8
  std::vector<TextureInfo> textures;
  std::vector<uint32_t> scratch;  // a Frame's texels made opaque before upload

  TextureInfo* find(TextureHandle t) {
    const GLuint name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(t));
    for (TextureInfo& info : textures)
      if (info.name == name && name != 0) return &info;
    return nullptr;
  }
};

namespace {

Platform::Backend* g_backend = nullptr;  // the one window's state, for its window procedure

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Platform::Backend* b = g_backend;
  if (b != nullptr && b->imgui) {
    switch (msg) {
      case WM_MOUSEMOVE:
        b->pointerKnown = b->pointerInside = true;
        b->pointerX = GET_X_LPARAM(lParam);
        b->pointerY = GET_Y_LPARAM(lParam);
        break;
      case WM_MOUSELEAVE:
        b->pointerInside = false;
        break;
      case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP:
      case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
      case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK:
        b->lastWasPress = true;
        break;
      default:
        break;
    }
    if (ImGui_ImplWin32_WndProcHandler(hwnd, msg, wParam, lParam)) return 1;
  }
  switch (msg) {
    case WM_CLOSE:
      // Closing asks first when there are unsaved changes: the editor decides, not the window.
      if (b != nullptr) b->quit = true;
      return 0;
    case WM_GETMINMAXINFO:
      if (b != nullptr && b->minWidth > 0) {
        RECT r = {0, 0, b->minWidth, b->minHeight};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = r.right - r.left;
        info->ptMinTrackSize.y = r.bottom - r.top;
      }
      return 0;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wParam);
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; b != nullptr && i < count; ++i) {
        const UINT n = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring name(n + 1, L'\0');
        if (DragQueryFileW(drop, i, name.data(), n + 1) != n) continue;
        name.resize(n);
        b->dropped.push_back(torvaio::fromPath(std::filesystem::path(name)));
      }
      DragFinish(drop);
      if (b != nullptr) b->lastWasPress = true;  // the drop is a batch of its own
      return 0;
    }
    case kWakeMessage:
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_KEYMENU) return 0;  // Alt alone does not open a window menu
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The folder of the running editor, as UTF-8 text.
std::string editorFolder() {
  return torvaio::fromPath(torvaio::toPath(torvapreview::selfPath("torva-edit")).parent_path());
}

}  // namespace

Platform::Platform() : b_(std::make_unique<Backend>()) {}

Platform::~Platform() {
  if (b_->imgui) {
    for (const TextureInfo& t : b_->textures) glDeleteTextures(1, &t.name);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
  }
  if (b_->gl != nullptr) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(b_->gl);
  }
  // The window goes with the process: destroying it first only makes the end slower.
  if (g_backend == b_.get()) g_backend = nullptr;
}

bool Platform::open(const WindowRequest& want, std::string& error) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = kWindowClass;
  if (RegisterClassExW(&wc) == 0) {
    error = "cannot register the window class (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  g_backend = b_.get();
  b_->minWidth = want.minWidth;
  b_->minHeight = want.minHeight;
  // The size asked for is the client area's, as SDL's is.
  RECT r = {0, 0, want.width, want.height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  b_->title = want.title;
  const std::wstring title = torvaio::toPath(want.title).native();
  b_->window = CreateWindowExW(0, kWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                               r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (b_->window == nullptr) {
    error = "cannot open a window (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  b_->dc = GetDC(b_->window);
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.iLayerType = PFD_MAIN_PLANE;
  const int format = ChoosePixelFormat(b_->dc, &pfd);
  if (format == 0 || !SetPixelFormat(b_->dc, format, &pfd)) {
    error = "cannot draw into the window: no OpenGL pixel format (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  b_->gl = wglCreateContext(b_->dc);
  if (b_->gl == nullptr || !wglMakeCurrent(b_->dc, b_->gl)) {
    error = "cannot draw into the window: no OpenGL context (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  DragAcceptFiles(b_->window, TRUE);  // files dropped from Explorer open as levels
  ShowWindow(b_->window, SW_SHOWDEFAULT);
  UpdateWindow(b_->window);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the layout is fixed; nothing to remember
  ImGui::StyleColorsDark();
  const std::string font = torvaio::joinPath(editorFolder(), kPanelFontFile);
  std::error_code fontError;
  // ImGui opens the font through the wide file call: any folder name works.
  if (std::filesystem::is_regular_file(torvaio::toPath(font), fontError)) {
    io.Fonts->AddFontFromFileTTF(font.c_str(), kPanelFontPixels, nullptr, io.Fonts->GetGlyphRangesCyrillic());
  }
  ImGui_ImplWin32_Init(b_->window);
  ImGui_ImplOpenGL2_Init();
  b_->imgui = true;
  return true;
}

Events Platform::takeEvents(bool wait, uint32_t timeoutMs) {
  Events out;
  if (wait && MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_TIMEOUT)
    return out;
  MSG msg;
  // A key or button message ends the batch: ImGui reads keys and buttons as states once a frame,
  // so a press and its release in one frame would be lost.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    b_->lastWasPress = false;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    // The text caret's blink timer (the system's, twice a second while the window has the
    // keyboard) changes nothing the editor draws: it must not wake a redraw, or an idle editor
    // would draw several frames a second.
    if (msg.message == kCaretTimerMessage || msg.message == WM_TIMER) continue;
    // wake() ends the wait only: the loop looks at its requests without drawing a frame.
    if (msg.message == kWakeMessage) continue;
    out.any = true;
    if (b_->lastWasPress) break;
  }
  if (b_->quit) {
    out.quit = out.any = true;
    b_->quit = false;
  }
  if (!b_->dropped.empty()) {
    out.dropped = std::move(b_->dropped);
    b_->dropped.clear();
    out.any = true;
  }
  return out;
}

void Platform::beginFrame() {
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplWin32_NewFrame();
  if (b_->pointerKnown && (b_->pointerInside || ImGui::IsAnyMouseDown())) {
    ImGui::GetIO().MousePos = ImVec2(static_cast<float>(b_->pointerX), static_cast<float>(b_->pointerY));
  }
  ImGui::NewFrame();
}

void Platform::endFrame() {
  ImGui::Render();
  RECT client;
  GetClientRect(b_->window, &client);
  glViewport(0, 0, client.right - client.left, client.bottom - client.top);
  glClearColor(20 / 255.0f, 20 / 255.0f, 24 / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  SwapBuffers(b_->dc);
}

void Platform::setTitle(const std::string& title) {
  if (title == b_->title) return;
  b_->title = title;
  SetWindowTextW(b_->window, torvaio::toPath(title).native().c_str());
}

void Platform::setMinimumSize(int width, int height) {
  // Kept within the work area of the window's monitor (the screen less the taskbar).
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(b_->window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    width = std::min<int>(width, monitor.rcWork.right - monitor.rcWork.left);
    height = std::min<int>(height, monitor.rcWork.bottom - monitor.rcWork.top);
  }
  b_->minWidth = width;
  b_->minHeight = height;
  RECT client;
  GetClientRect(b_->window, &client);
  if (client.right < width || client.bottom < height) {
    RECT r = {0, 0, std::max<int>(width, client.right), std::max<int>(height, client.bottom)};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(b_->window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  }
}

float Platform::displayDpi() const {
  HDC dc = GetDC(b_->window);
  const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 0;
  if (dc != nullptr) ReleaseDC(b_->window, dc);
  return dpi > 0 ? static_cast<float>(dpi) : 0.0f;
}

// Any thread may post to the window's queue.
void Platform::wake() { PostMessageW(b_->window, kWakeMessage, 0, 0); }

bool Platform::keyHeld(Key key) const {
  const int vk = virtualKeyOf(key);
  // Only while the editor's window has the keyboard: keys typed into another program are not ours.
  return vk != 0 && GetForegroundWindow() == b_->window && (GetAsyncKeyState(vk) & 0x8000) != 0;
}

uint32_t Platform::millis() const { return static_cast<uint32_t>(GetTickCount64()); }
void Platform::sleepMillis(uint32_t ms) { Sleep(ms); }

TextureHandle Platform::createTexture(int width, int height, TextureKind kind) {
  if (width <= 0 || height <= 0) return nullptr;
  GLuint name = 0;
  glGenTextures(1, &name);
  if (name == 0) return nullptr;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, name);
  // Every kind is drawn with sharp texels, as SDL's renderer draws them by default.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // OpenGL 1.1's clamp (Windows' own software OpenGL has nothing newer); with nearest texels it
  // never blends in the border.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  b_->textures.push_back({name, width, height, kind});
  return reinterpret_cast<TextureHandle>(static_cast<uintptr_t>(name));
}

void Platform::updateTexture(TextureHandle texture, const uint32_t* argb) {
  TextureInfo* info = b_->find(texture);
  if (info == nullptr) return;
  const uint32_t* texels = argb;
  if (info->kind == TextureKind::Frame) {
    // A frame is drawn opaque whatever its top byte says (ImGui draws every image blended).
    b_->scratch.assign(argb, argb + static_cast<size_t>(info->width) * static_cast<size_t>(info->height));
    for (uint32_t& t : b_->scratch) t |= 0xFF000000u;
    texels = b_->scratch.data();
  }
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, info->name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // 0xAARRGGBB words in memory are the bytes B, G, R, A.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, info->width, info->height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, texels);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

void Platform::destroyTexture(TextureHandle texture) {
  TextureInfo* info = b_->find(texture);
  if (info == nullptr) return;
  glDeleteTextures(1, &info->name);
  b_->textures.erase(b_->textures.begin() + (info - b_->textures.data()));
}

}  // namespace torvaedit
