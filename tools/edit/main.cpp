// torva-edit: the level editor. Sets up SDL2 and Dear ImGui, finds the engine, and runs the
// editor's event loop, which waits for events while nothing changes.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include "files.h"
#include "editor.h"
#include "platform/sdl/video_open.h"
#include "preview_client.h"
#include "recovery.h"
#include "signal_watch.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEditorWidth = 1560;
constexpr int kEditorHeight = 1000;
constexpr int kEditorMinWidth = 1240;   // the panes with the 3D view at 1x
constexpr int kEditorMinHeight = 800;
constexpr int kSettleFrames = 3;        // frames drawn after an event: ImGui settles hover and popups
constexpr uint32_t kIdleWakeMs = 1000;  // an idle editor still looks round once a second
constexpr uint32_t kFrameMs = 16;       // at most one frame per display frame while animating
constexpr const char* kPanelFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kPanelFontPixels = 14.0f;

const char* const kUsage =
    "usage: torva-edit [--pack FILE] [--assets DIR] [--engine PATH] [--geometry-file FILE] [FILE]\n"
    "  FILE                 the level to open: a source (.toml) or a level file (.dat); none = a new level\n"
    "  --pack FILE          the texture pack in use (default: textures/texturepack.bin beside the level,\n"
    "                       else in the assets folder)\n"
    "  --assets DIR         a game's assets folder for Play: its sounds, pack and levels fill in what the\n"
    "                       level's own folder lacks (a source folder holds no .dat or .wav)\n"
    "  --engine PATH        the game for the 3D view and Play (default: torva beside torva-edit)\n"
    "  --geometry-file FILE write the screen positions of the map and the 3D view, and the open dialog, to "
    "FILE\n                       (for scripts that drive the editor)\n"
    "  --help, --version\n"
    "F1 in the editor lists its shortcuts.\n";

}  // namespace

int main(int argc, char** argv) {
  torvaedit::EditorOptions options;
  bool engineGiven = false;
  std::error_code ec;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "torva-edit: %s needs a value\n%s", name, kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("torva-edit %s\n", TORVA_VERSION);
      return 0;
    } else if (a == "--pack") {
      options.pack = value("--pack");
    } else if (a == "--assets") {
      options.assets = value("--assets");
      if (!fs::is_directory(options.assets, ec)) {
        std::fprintf(stderr, "torva-edit: %s: no such folder (--assets)\n", options.assets.c_str());
        return 2;
      }
    } else if (a == "--engine") {
      options.engine = value("--engine");
      engineGiven = true;
    } else if (a == "--geometry-file") {
      options.geometryFile = value("--geometry-file");
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "torva-edit: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else if (options.file.empty()) {
      options.file = a;
    } else {
      std::fprintf(stderr, "torva-edit: one level at a time (%s and %s)\n", options.file.c_str(), a.c_str());
      return 2;
    }
  }
  if (!engineGiven) {
    const fs::path beside = fs::path(torvapreview::selfPath(argv[0])).parent_path() / "torva";
    if (fs::is_regular_file(beside, ec)) {
      options.engine = beside.string();
    } else {
      const std::string why = torvaio::fileProblem(beside.string());
      options.engineTried = beside.string() + " " + (why.empty() ? "is not a program" : why);
    }
  } else if (!fs::is_regular_file(options.engine, ec)) {
    const std::string why = torvaio::fileProblem(options.engine);
    std::fprintf(stderr, "torva-edit: --engine %s: %s; the 3D view stays empty and Play cannot start\n",
                 options.engine.c_str(), why.empty() ? "is not a program" : why.c_str());
    options.engineTried = "--engine " + options.engine + " " + (why.empty() ? "is not a program" : why);
    options.engine.clear();
  } else if (::access(options.engine.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "torva-edit: --engine %s: is not executable; the 3D view stays empty and Play cannot start\n",
                 options.engine.c_str());
    options.engineTried = "--engine " + options.engine + " is not executable";
    options.engine.clear();
  }
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config != nullptr && config[0] != 0)
    options.configDir = std::string(config) + "/torva-edit";
  else if (home != nullptr && home[0] != 0)
    options.configDir = std::string(home) + "/.config/torva-edit";
  options.stateDir = torvaedit::stateFolder(std::getenv("XDG_STATE_HOME"), home);

  // SDL would turn SIGTERM and SIGINT into a close request, which asks about unsaved changes
  // and waits for an answer no one can give. SIGINT ends the editor as it ends any program;
  // SIGTERM and SIGHUP first copy unsaved changes for recovery (the signal watch below).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "torva-edit: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  // Without a display the editor says so and ends, as the game does, rather than run unseen.
  std::string noDisplay;
  if (!openVideo(&noDisplay)) {
    std::fprintf(stderr, "torva-edit: cannot open the window: %s\n", noDisplay.c_str());
    SDL_Quit();
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("torva-edit", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kEditorWidth,
                       kEditorHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr) {
    std::fprintf(stderr, "torva-edit: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  // Below this the map, the 3D view and the panels no longer fit side by side.
  SDL_SetWindowMinimumSize(window, kEditorMinWidth, kEditorMinHeight);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    std::fprintf(stderr, "torva-edit: cannot draw into the window: %s\n", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the layout is fixed; nothing to remember
  ImGui::StyleColorsDark();
  // Captions and names are Windows-1251 text, Cyrillic above all: a font that has the letters
  // (Debian's fonts-dejavu-core), else ImGui's own, which shows them as '?'.
  std::error_code fontError;
  if (fs::is_regular_file(kPanelFont, fontError)) {
    io.Fonts->AddFontFromFileTTF(kPanelFont, kPanelFontPixels, nullptr, io.Fonts->GetGlyphRangesCyrillic());
  }
  ImGui_ImplSDL2_InitForSDLRenderer(window);
  ImGui_ImplSDLRenderer_Init(renderer);

  int status = 0;
  // A termination signal wakes the loop's wait with an event of its own.
  static Uint32 wakeEvent = SDL_RegisterEvents(1);
  torvaedit::startSignalWatch([]() {
    SDL_Event e{};
    e.type = wakeEvent;
    SDL_PushEvent(&e);
  });
  {
    torvaedit::Editor editor(window, renderer, options);
    int settle = kSettleFrames;
    // The pointer as SDL's motion events give it. The ImGui backend asks X for the global pointer
    // position, which SDL caches and does not refresh while a drag holds the pointer grabbed
    // (seen under Xvfb): a drag would stay at its first cell.
    bool pointerKnown = false, pointerInside = false;
    int pointerX = 0, pointerY = 0;
    auto track = [&](const SDL_Event& e) {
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
    };
    auto handle = [&](SDL_Event& e) {
      ImGui_ImplSDL2_ProcessEvent(&e);
      track(e);
      if (e.type == SDL_QUIT) editor.requestQuit();
      if (e.type == SDL_DROPFILE && e.drop.file != nullptr) {
        editor.dropFile(e.drop.file);
        SDL_free(e.drop.file);
      }
    };
    while (!editor.done() && torvaedit::pendingSignal() == 0) {
      SDL_Event ev;
      bool had = false;
      if (settle == 0 && !editor.animating()) {
        if (!SDL_WaitEventTimeout(&ev, kIdleWakeMs)) {
          editor.idle();
          continue;
        }
        handle(ev);
        had = true;
      }
      // A key or button event ends the batch: this ImGui reads keys and buttons as states once a
      // frame, so a press and its release in one frame would be lost.
      auto isPress = [](const SDL_Event& e) {
        return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONDOWN ||
               e.type == SDL_MOUSEBUTTONUP;
      };
      while (!(had && isPress(ev)) && SDL_PollEvent(&ev)) {
        handle(ev);
        had = true;
      }
      if (had)
        settle = kSettleFrames;
      else if (settle > 0)
        --settle;
      const uint32_t start = SDL_GetTicks();
      ImGui_ImplSDLRenderer_NewFrame();
      ImGui_ImplSDL2_NewFrame();
      if (pointerKnown && (pointerInside || ImGui::IsAnyMouseDown())) {
        io.MousePos = ImVec2(static_cast<float>(pointerX), static_cast<float>(pointerY));
      }
      ImGui::NewFrame();
      editor.frame();
      ImGui::Render();
      SDL_SetRenderDrawColor(renderer, 20, 20, 24, 255);
      SDL_RenderClear(renderer);
      ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
      SDL_RenderPresent(renderer);
      const uint32_t spent = SDL_GetTicks() - start;
      if (editor.animating() && spent < kFrameMs) SDL_Delay(kFrameMs - spent);
    }
    if (torvaedit::pendingSignal() != 0) editor.endingBySignal();
  }  // the editor ends its engine here, which removes the preview block
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  if (const int sig = torvaedit::pendingSignal()) torvaedit::endBySignal(sig);
  torvaedit::stopSignalWatch();
  return status;
}
