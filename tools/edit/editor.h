// torva-edit's window: the map view, the palette and tools, the properties, script, problems and
// cutscene panels, the live 3D view and the file commands, drawn with Dear ImGui over SDL's
// renderer.
//
// Lifetimes: one Editor lives for the whole run of torva-edit. The document inside it is
// replaced by New and Open; the engine link, the textures and the recent-file list outlive
// documents. Scratch folders made by Play are removed when the editor ends.
#pragma once
#include <SDL.h>

#include <memory>
#include <string>

namespace torvaedit {

struct EditorOptions {
  std::string file;          // level to open ("" = a new level)
  std::string pack;          // texture pack ("" = textures/texturepack.bin beside the level, else the assets')
  std::string assets;        // a game's assets folder Play also plays with (sounds, pack, levels; "" = none)
  std::string engine;        // the engine for the 3D view and Play ("" = none)
  std::string engineTried;   // with no engine: the path looked at, and why it is not one
  std::string geometryFile;  // where to write the views' screen rectangles ("" = nowhere)
  std::string configDir;     // the recent-file list's folder
  std::string stateDir;      // the recovery copies' folder ("" = none kept)
};

class Editor {
 public:
  Editor(SDL_Window* window, SDL_Renderer* renderer, const EditorOptions& options);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Builds one frame of the interface (between ImGui::NewFrame and ImGui::Render).
  void frame();
  // True while something moves without input (a cutscene playing, the free camera flying, an
  // engine restart pending): the loop then keeps drawing instead of waiting for events.
  bool animating() const;
  // The window's close button: asks first when there are unsaved changes.
  void requestQuit();
  // A file dropped on the window: opened as Open would (asking first about unsaved changes).
  void dropFile(const std::string& file);
  // Called when the loop wakes without an event (at least once a second): the autosave.
  void idle();
  // The process is asked to end (SIGTERM, SIGHUP): unsaved changes are copied for recovery at
  // once. The editor is then destroyed, which ends the engine and removes its preview block.
  void endingBySignal();
  bool done() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace torvaedit
