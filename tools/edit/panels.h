// torva-edit's panels. Each keeps its own state and draws on the shared EditorContext; the ones
// placed in the window's layout take their rectangle (a fixed layout today, docked panes later).
// One file per panel: tool_column.cpp, map_panel.cpp, view_panel.cpp, properties_panel.cpp,
// script_panel.cpp, cutscene_panel.cpp, problems_panel.cpp, dialogs.cpp; the menu bar, the
// status bar, the shortcuts and the layout are the editor's (editor.cpp).
#pragma once
#include <cstdint>
#include <string>

#include <imgui.h>

#include "context.h"

namespace torvaedit {

struct PanelRect {
  ImVec2 pos;
  ImVec2 size;
};

// The History panel: every undo step in a list, a click goes to one (history_panel.cpp).
struct HistoryPanel {
  size_t shownSize = SIZE_MAX, shownDone = SIZE_MAX;  // the history as last drawn

  // Draws the list in the rest of the current window.
  void draw(EditorContext& ctx);
};

// The palette of cell values, the tools and the entity sprites, on the left, the history below.
struct ToolColumn {
  HistoryPanel history;

  void draw(EditorContext& ctx, const PanelRect& at);
};

// The map: the grid with its cells, portals, entities and start; zoom, pan and the tools'
// gestures.
struct MapPanel {
  float cellPixels;
  ImVec2 pan{10, 10};     // the grid's top-left corner inside the map pane
  ImVec2 areaSize{0, 0};  // the size of the grid's drawing area, as last drawn (for Fit)
  ImVec2 hoverWorld{0, 0};  // the world position under the pointer, while hoverCell >= 0
  bool dragging = false;  // a gesture of the left button is under way
  int dragAnchor = -1;    // the cell where a rectangle or line began
  Tool dragTool = Tool::Brush;  // the tool the gesture began with (Pick hands over to another)
  ImVec2 dragGrab{0, 0};  // entity drag: the offset from the entity's position

  MapPanel();
  void draw(EditorContext& ctx, const PanelRect& at);
  // The whole grid centred in the pane (View > Fit the map); the first zoom again about the
  // pane's centre (Reset the map's zoom).
  void fit();
  void resetZoom();

 private:
  ImVec2 cellScreen(int x, int y, const ImVec2& origin) const;
  ImVec2 worldScreen(float wx, float wy, const ImVec2& origin) const;
};

// The live 3D view: the engine's frame at the camera's pose, the camera choice, the free camera.
struct ViewPanel {
  int zoom = 2;            // as shown: the largest the pane holds, up to the one asked for
  bool zoomAsked = false;  // the slider moved: the layout sizes the pane for `zoom`
  bool hovered = false;
  std::string note;      // why the view shows no new frame
  std::string lastSent;  // the last request's bytes: the next differs => send
  TextureHandle texture = nullptr;

  void create(EditorContext& ctx);
  void destroy(EditorContext& ctx);
  void startEngine(EditorContext& ctx);
  void fly(EditorContext& ctx);     // moves the free camera with the keys held
  void update(EditorContext& ctx);  // asks the engine for a new frame when the pose or level changed
  void draw(EditorContext& ctx, const PanelRect& at);
  // The pixel height the view takes in the layout, its controls included.
  float height() const;
};

// The header's fields and the selected entity's, portal's, start's or cell's.
struct PropertiesPanel {
  char portalName[64] = {};
  int portalNameFor = -1;
  uint64_t portalNameRevision = UINT64_MAX;

  void draw(EditorContext& ctx);
};

// The script: the texts with their captions as the game draws them, and the events.
struct ScriptPanel {
  char text[512] = {};
  int textFor = -1;
  uint64_t textRevision = UINT64_MAX;
  TextureHandle caption = nullptr;
  std::string captionWarning;
  uint64_t captionRevision = UINT64_MAX;
  int captionFor = -1;

  void create(EditorContext& ctx);
  void destroy(EditorContext& ctx);
  void draw(EditorContext& ctx);
};

// The cutscene's timeline: play, pause, and a slider over its ticks.
struct CutscenePanel {
  uint32_t playStartMs = 0;
  size_t playStartTick = 1;

  void advance(EditorContext& ctx);  // moves a playing cutscene on to the clock's tick
  void draw(EditorContext& ctx);
};

// The loader's verdict and the warnings; a click selects the record a problem is about.
struct ProblemsPanel {
  void draw(EditorContext& ctx);
};

// The modal dialogs: the file browser (open, save as, texture pack, Play's assets, a portal's
// destination), unsaved changes, a rejected save, recovery; and the list of shortcuts.
struct Dialogs {
  bool showHelp = false;

  void draw(EditorContext& ctx);
  // "Recover unsaved work": the copies that editors which are gone left, offered at start.
  void recovery(EditorContext& ctx);
  void help();
};

// The fields the panels edit a record with, showing a refusal below the field.
bool intField(EditorContext& ctx, const char* label, Field f, int index);
// The id a text or portal is named by in the source (and in the script's references).
void idField(EditorContext& ctx, RecordKind kind, int index);
void refusalLine(EditorContext& ctx, const std::string& label);
// A number typed into a field that went out of sight before it was left (a click on the map
// selected another record): committed now, as leaving the field would have.
void commitLeftField(EditorContext& ctx);

}  // namespace torvaedit
