// torva-edit's window: the map view, the palette and tools, the properties, script, problems and
// cutscene panels, the live 3D view and the file commands, drawn with Dear ImGui through the
// editor's platform (platform.h).
//
// Lifetimes: one Editor lives for the whole run of torva-edit, inside the Platform's lifetime.
// The document inside it is replaced by New and Open; the engine link, the textures and the
// recent-file list outlive documents. Scratch folders made by Play are removed when the editor
// ends.
#pragma once
#include <memory>
#include <string>

#include "context.h"
#include "platform.h"

namespace torvaedit {

class Editor {
 public:
  Editor(Platform& platform, const EditorOptions& options);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // Builds one frame of the interface (between Platform::beginFrame and endFrame).
  void frame();
  // True while something moves without input (a cutscene playing, the free camera flying, a
  // drag under way): the loop then keeps drawing instead of waiting for events.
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
