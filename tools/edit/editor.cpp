// torva-edit's window: the menu bar, the layout of the panels, the status bar, the keyboard's
// shortcuts and the window's title. The panels draw themselves (panels.h) on the shared context
// (context.h); the machine is reached through the platform (platform.h).
#include "editor.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <imgui_internal.h>  // ClosePopupsExceptModals: Esc and Ctrl+Q close an open menu

#include "files.h"
#include "layout.h"
#include "panels.h"

namespace fs = std::filesystem;

namespace torvaedit {

// Holds the whole editor and drives it one frame at a time. Editor::frame first moves what runs by
// itself, then takes keys and menus, computes the pane rectangles, draws the panels into them,
// draws the dialogs on top and finally updates the 3D view, the geometry file and the title.
// Everything works on the one ctx, and New, Open, dropped files and Quit go through ctx.attempt.
// The name of the open popup, left in ctx.geometry by one frame, tells shortcuts in the next what
// it may do.
struct Editor::State {
  State(Platform& platform, const EditorOptions& options) : ctx(platform, options) {}
  EditorContext ctx;
  ToolColumn toolColumn;
  MapPanel map;
  ViewPanel view;
  PropertiesPanel properties;
  ScriptPanel script;
  CutscenePanel cutscene;
  ProblemsPanel problems;
  Dialogs dialogs;
  // What writeGeometry last took up, compared so that an unchanged frame writes nothing.
  Geometry lastGeometry;
  // the window's layout
  Layout layout;
  // Computed from layout in each frame. A lasting change belongs in layout, since one made here is
  // gone a frame later.
  LayoutRects rects;
  // The scale in use. It starts at displayScale and then follows the user, and Ctrl+0 returns to
  // displayScale.
  float uiScale = 1;
  float displayScale = 1;  // from the display's DPI

  void menuBar();
  void sidePanels(const PanelRect& at);
  void dividers();
  void fitMap();
  void resetMapZoom();
  void setUiScale(float scale);
  void statusBar(const PanelRect& at);
  void shortcuts();
  void writeGeometry();
};

// The key names given to MenuItem are only shown; ImGui does not act on them. The keys themselves
// are handled in shortcuts, so a changed command or key has to be changed in both places.
void Editor::State::menuBar() {
  if (!ImGui::BeginMainMenuBar()) return;
  if (ImGui::BeginMenu("File")) {
    if (ImGui::MenuItem("New", "Ctrl+N")) ctx.attempt(Pending::New);
    if (ImGui::MenuItem("Open...", "Ctrl+O")) ctx.attempt(Pending::Open);
    if (ImGui::BeginMenu("Open recent", !ctx.recent.empty())) {
      for (const std::string& r : ctx.recent) {
        if (ImGui::MenuItem(r.c_str())) {
          // attempt is told only the kind of action, so the path has to be in place before the
          // call.
          ctx.pendingFile = r;
          ctx.attempt(Pending::OpenFile);
        }
      }
      ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Save", "Ctrl+S")) {
      if (ctx.path.empty())
        ctx.askFile(FileAsk::SaveAs);
      else
        ctx.save(ctx.path, false);
    }
    if (ImGui::MenuItem("Save As...", "Ctrl+Shift+S")) ctx.askFile(FileAsk::SaveAs);
    ImGui::Separator();
    if (ImGui::MenuItem("Texture pack...")) ctx.askFile(FileAsk::Pack);
    // The third argument draws the tick mark, here when no pack is set. The path is cleared before
    // loadTextures so that the reload finds none.
    if (ImGui::MenuItem("Generated textures", nullptr, ctx.packPath.empty())) {
      ctx.packPath.clear();
      ctx.loadTextures();
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Play", "F5")) ctx.play(false);
    if (ImGui::MenuItem("Play from here", "F6")) ctx.play(true);
    const std::string assetsItem =
        "Play's assets folder..." + (ctx.options.assets.empty() ? std::string() : " (" + ctx.options.assets + ")");
    if (ImGui::MenuItem(assetsItem.c_str())) ctx.askFile(FileAsk::Assets);
    ImGui::Separator();
    if (ImGui::MenuItem("Quit", "Ctrl+Q")) ctx.attempt(Pending::Quit);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Edit")) {
    const std::string u = "Undo " + ctx.doc.undoLabel(), r = "Redo " + ctx.doc.redoLabel();
    if (ImGui::MenuItem(u.c_str(), "Ctrl+Z", false, ctx.doc.canUndo())) ctx.doc.undo();
    if (ImGui::MenuItem(r.c_str(), "Ctrl+Shift+Z", false, ctx.doc.canRedo())) ctx.doc.redo();
    ImGui::Separator();
    if (ImGui::MenuItem("Select all cells", "Ctrl+A")) {
      ctx.area.selectAll();
      ctx.tool = Tool::Select;
    }
    if (ImGui::MenuItem("Select no cells", "Esc", false, !ctx.area.selection().empty())) ctx.area.selectNone();
    if (ImGui::MenuItem("Copy", "Ctrl+C", false, !ctx.area.selection().empty())) ctx.copyCells();
    if (ImGui::MenuItem("Cut", "Ctrl+X", false, !ctx.area.selection().empty())) ctx.cutCells();
    if (ImGui::MenuItem("Paste", "Ctrl+V", false, !ctx.area.clipboard().empty())) ctx.startPaste();
    if (ImGui::MenuItem("Delete", "Delete")) ctx.deleteSelection();
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("View")) {
    if (ImGui::MenuItem("Camera: start", "F2", ctx.camera == CameraMode::Start)) ctx.camera = CameraMode::Start;
    if (ImGui::MenuItem("Camera: selected entity", "F3", ctx.camera == CameraMode::Entity))
      ctx.camera = CameraMode::Entity;
    if (ImGui::MenuItem("Camera: mouse", "F4", ctx.camera == CameraMode::Mouse)) ctx.camera = CameraMode::Mouse;
    if (ImGui::MenuItem("Camera: free", nullptr, ctx.camera == CameraMode::Free)) {
      // Taken while the old camera mode is still set, so the free camera starts from that mode's
      // pose.
      ctx.freePose = ctx.currentPose();
      ctx.camera = CameraMode::Free;
    }
    if (ImGui::MenuItem("Camera: cutscene", nullptr, ctx.camera == CameraMode::Cutscene))
      ctx.camera = CameraMode::Cutscene;
    ImGui::Separator();
    if (ImGui::MenuItem("Fit the map", "Home")) fitMap();
    if (ImGui::MenuItem("Reset the map's zoom", "Shift+Home")) resetMapZoom();
    // ImGui flips the flag through the pointer, and the layout computed later in this frame
    // already follows it.
    ImGui::MenuItem("Panels side by side", "F7", &layout.sideBySide);
    ImGui::Separator();
    if (ImGui::MenuItem("Larger text", "Ctrl+=")) setUiScale(stepUiScale(uiScale, 1));
    if (ImGui::MenuItem("Smaller text", "Ctrl+-")) setUiScale(stepUiScale(uiScale, -1));
    if (ImGui::MenuItem("Text as the display sets it", "Ctrl+0")) setUiScale(displayScale);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Help")) {
    if (ImGui::MenuItem("Shortcuts", "F1")) dialogs.showHelp = !dialogs.showHelp;
    ImGui::EndMenu();
  }
  ImGui::EndMainMenuBar();
}

// Draws the four panels either as windows side by side or as tabs in one window. The parameter
// places only the tabbed window; the side-by-side form reads rects.panels.
void Editor::State::sidePanels(const PanelRect& at) {
  constexpr ImGuiWindowFlags kPane = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse;
  // Refreshed before the title is built, so the count in it belongs to the current list.
  ctx.refreshProblems();
  // ImGui takes the ID from the part at ###. Going from "Problems (2)" to "Problems (3)" thus
  // keeps the same tab and window; without it the panel would count as a new one.
  const std::string problemsTitle = "Problems (" + std::to_string(ctx.problems.size()) + ")###problems";
  // Each panel's content scrolls in a region of its own: the tab bar or title stays in sight.
  auto content = [this](PanelId id) {
    ImGui::BeginChild("content");
    switch (id) {
      case PanelId::Properties: properties.draw(ctx); break;
      case PanelId::Script: script.draw(ctx); break;
      case PanelId::Cutscene: cutscene.draw(ctx); break;
      case PanelId::Problems: problems.draw(ctx); break;
    }
    ImGui::EndChild();
  };
  // Index i means the same panel here, in titles and in rects.panels, so a new order has to be
  // applied to all three.
  const PanelId order[kPanelCount] = {PanelId::Properties, PanelId::Script, PanelId::Cutscene, PanelId::Problems};
  const char* titles[kPanelCount] = {"Properties", "Script", "Cutscene", problemsTitle.c_str()};
  if (layout.sideBySide) {
    for (size_t i = 0; i < kPanelCount; ++i) {
      const Rect& r = rects.panels[i];
      ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
      ImGui::SetNextWindowSize(ImVec2(r.w, r.h));
      ImGui::Begin(titles[i], nullptr, kPane);
      content(order[i]);
      ImGui::End();
    }
    return;
  }
  ImGui::SetNextWindowPos(at.pos);
  ImGui::SetNextWindowSize(at.size);
  ImGui::Begin("Panels", nullptr, kPane | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar);
  if (ImGui::BeginTabBar("tabs")) {
    // Problems second, as it always was in the tab bar.
    for (size_t k : {size_t(0), size_t(3), size_t(1), size_t(2)}) {
      // Indices 0, 3, 1, 2 give Properties, Problems, Script, Cutscene. BeginTabItem is true for
      // the selected tab alone, so the other panels are not drawn.
      if (ImGui::BeginTabItem(titles[k])) {
        content(order[k]);
        ImGui::EndTabItem();
      }
    }
    ImGui::EndTabBar();
  }
  ImGui::End();
}

// The dividers between panes: a drag moves them (the layout keeps every pane at its minimum).
void Editor::State::dividers() {
  // One strip to drag. The rectangle is borrowed from rects, and the number tells dragDivider
  // which boundary moves: 0 map, 1 view, 2 strip, from 3 on the columns.
  struct Divider {
    const Rect* rect;
    int which;
    bool vertical;  // dragged along x
  };
  std::vector<Divider> all = {{&rects.mapDivider, 0, true}};
  if (layout.sideBySide) {
    all.push_back({&rects.stripDivider, 2, false});
    // There is one divider fewer than panels: four panels have columns 0, 1 and 2, numbered 3, 4
    // and 5.
    for (size_t i = 0; i + 1 < kPanelCount; ++i) all.push_back({&rects.columnDividers[i], 3 + static_cast<int>(i), true});
  } else {
    all.push_back({&rects.viewDivider, 1, false});
  }
  for (const Divider& d : all) {
    const Rect& r = *d.rect;
    // InvisibleButton asserts on a zero size, so a divider without area is passed over.
    if (r.w <= 0 || r.h <= 0) continue;
    const std::string id = "##divider" + std::to_string(d.which);
    ImGui::SetNextWindowPos(ImVec2(r.x, r.y));
    ImGui::SetNextWindowSize(ImVec2(r.w, r.h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    // ImGui's usual minimum window size and padding would make a thin divider wider than its
    // rectangle and shift the button inside it. Both are popped right after Begin, which has used
    // them by then.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::Begin(id.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::PopStyleVar(2);
    ImGui::InvisibleButton("drag", ImVec2(r.w, r.h));
    const bool active = ImGui::IsItemActive(), hovered = ImGui::IsItemHovered();
    if (active || hovered) ImGui::SetMouseCursor(d.vertical ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.right(), r.bottom()),
                                              active    ? IM_COL32(110, 140, 200, 255)
                                              : hovered ? IM_COL32(80, 90, 120, 255)
                                                        : IM_COL32(40, 40, 48, 255));
    // The item stays active while the button is held, even when the pointer runs ahead of the
    // strip, so a fast drag is not lost.
    if (active) {
      const ImVec2 delta = ImGui::GetIO().MouseDelta;
      const float by = d.vertical ? delta.x : delta.y;
      // The move goes into layout, and the next frame's computeLayout turns it into rectangles.
      if (by != 0) dragDivider(layout, rects, d.which, by, uiScale);
    }
    ImGui::End();
  }
}

void Editor::State::fitMap() { map.fit(); }
void Editor::State::resetMapZoom() { map.resetZoom(); }

// Applies one scale to the font, the style and the window's minimum size, and reports it in the
// status bar.
void Editor::State::setUiScale(float scale) {
  uiScale = scale;
  ImGui::GetIO().FontGlobalScale = scale;
  // ScaleAllSizes multiplies what it finds, so it starts from a new style each time. On the
  // current style, 1.5 followed by 2 would give 3. A style setting made elsewhere is lost here.
  ImGuiStyle fresh;
  ImGui::StyleColorsDark(&fresh);
  fresh.ScaleAllSizes(scale);
  ImGui::GetStyle() = fresh;
  // The window may not be made smaller than its panes at this scale (nor than the screen).
  ctx.platform.setMinimumSize(static_cast<int>(kMinWindowWidth * scale), static_cast<int>(kMinWindowHeight * scale));
  ctx.say("text and panes at " + std::to_string(static_cast<int>(std::lround(scale * 100))) + "%");
}

void Editor::State::statusBar(const PanelRect& at) {
  ImGui::SetNextWindowPos(at.pos);
  ImGui::SetNextWindowSize(at.size);
  ImGui::Begin("Status", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoTitleBar |
                   ImGuiWindowFlags_NoScrollbar);
  // Messages can hold paths with a percent sign, so they are never passed as the format string.
  if (ctx.messageIsError)
    ImGui::TextColored(ImVec4(1, 0.45f, 0.45f, 1), "%s", ctx.message.c_str());
  else
    ImGui::TextUnformatted(ctx.message.c_str());
  ImGui::End();
}

// Works through gates, from the keys that are nearly always allowed to the ones that are plain
// letters: F1, then an open popup, Ctrl combinations, text input and the free camera. Where a key
// is handled decides when it works.
void Editor::State::shortcuts() {
  ImGuiIO& io = ImGui::GetIO();
  auto pressed = [](Key k) { return keyPressed(k, false); };
  if (pressed(Key::F1)) dialogs.showHelp = !dialogs.showHelp;
  if (ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) {
    // A menu or a context menu (no dialog): Esc closes it, Ctrl+Q quits from it.
    if ((ctx.geometry.popup.empty() || ctx.geometry.popup == "menu") && !ctx.files.isOpen()) {
      if (pressed(Key::Escape)) ImGui::ClosePopupsExceptModals();
      if (io.KeyCtrl && pressed(Key::Q)) {
        ImGui::ClosePopupsExceptModals();
        ctx.attempt(Pending::Quit);
      }
    }
    // Nothing below may act behind an open popup, Ctrl combinations included.
    return;
  }
  if (io.KeyCtrl) {
    // Shift is tested first, otherwise Ctrl+Shift+Z would undo.
    if (pressed(Key::Z) && io.KeyShift)
      ctx.doc.redo();
    else if (pressed(Key::Z))
      ctx.doc.undo();
    if (pressed(Key::Y)) ctx.doc.redo();
    if (pressed(Key::N)) ctx.attempt(Pending::New);
    if (pressed(Key::O)) ctx.attempt(Pending::Open);
    if (pressed(Key::Q)) ctx.attempt(Pending::Quit);
    if (pressed(Key::Equals) || pressed(Key::KeypadPlus)) setUiScale(stepUiScale(uiScale, 1));
    if (pressed(Key::Minus) || pressed(Key::KeypadMinus)) setUiScale(stepUiScale(uiScale, -1));
    if (pressed(Key::Digit0)) setUiScale(displayScale);
    if (!io.WantTextInput) {  // a text field keeps its own select all, copy, cut and paste
      if (pressed(Key::A)) {
        ctx.area.selectAll();
        ctx.tool = Tool::Select;
      }
      if (pressed(Key::C)) ctx.copyCells();
      if (pressed(Key::X)) ctx.cutCells();
      if (pressed(Key::V)) ctx.startPaste();
    }
    if (pressed(Key::S)) {
      if (io.KeyShift || ctx.path.empty()) {
        ctx.askFile(FileAsk::SaveAs);
      } else {
        ctx.save(ctx.path, false);
      }
    }
    // Ctrl combinations must not reach the plain letters: Ctrl+V would also choose the select
    // tool, and Ctrl+0 would set the paint value.
    return;
  }
  // From here on, keys typed into a text field belong to that field, the function keys included.
  if (io.WantTextInput) return;
  if (pressed(Key::F2)) ctx.camera = CameraMode::Start;
  if (pressed(Key::F3)) ctx.camera = CameraMode::Entity;
  if (pressed(Key::F4)) ctx.camera = CameraMode::Mouse;
  if (pressed(Key::F5)) ctx.play(false);
  if (pressed(Key::F6)) ctx.play(true);
  if (pressed(Key::F7)) layout.sideBySide = !layout.sideBySide;
  if (pressed(Key::Home)) {
    if (io.KeyShift)
      resetMapZoom();
    else
      fitMap();
  }
  if (view.hovered && ctx.camera == CameraMode::Free) return;  // the letters fly the ctx.camera there
  if (pressed(Key::Delete)) ctx.deleteSelection();
  // A paste in hand takes R (turn), M (mirror) and Esc (put it down); without one, Esc selects
  // no cells.
  const bool pasting = ctx.area.pasting();
  if (pasting && pressed(Key::R)) ctx.area.turn();
  if (pasting && pressed(Key::M)) ctx.area.mirror();
  if (pressed(Key::Escape)) {
    if (pasting)
      ctx.area.cancelPaste();
    else
      ctx.area.selectNone();
  }
  // Kept for the comparison at the end: pressing the key of the tool already in use is no change
  // and leaves the paste in hand.
  const Tool before = ctx.tool;
  if (pressed(Key::V)) ctx.tool = Tool::Select;
  if (pressed(Key::B)) ctx.tool = Tool::Brush;
  if (!pasting && pressed(Key::R)) ctx.tool = Tool::Rect;
  if (pressed(Key::W)) ctx.tool = Tool::Room;
  if (pressed(Key::L)) ctx.tool = Tool::Line;
  if (pressed(Key::F)) ctx.tool = Tool::Fill;
  if (pressed(Key::I)) ctx.tool = Tool::Pick;
  if (pressed(Key::E)) ctx.tool = Tool::Entity;
  if (pressed(Key::P)) ctx.tool = Tool::Portal;
  if (pressed(Key::T)) ctx.tool = Tool::Start;
  for (int k = 0; k <= 9; ++k) {
    // Relies on Digit0 to Digit9 following one another in Key: k = 5 tests Digit5 and sets paint
    // to 5.
    if (pressed(static_cast<Key>(static_cast<int>(Key::Digit0) + k))) {
      ctx.paint = static_cast<uint8_t>(k);
      // A tool that paints cells keeps its place and only takes the new value; any other gives way
      // to the brush.
      if (!paintsCells(ctx.tool)) ctx.tool = Tool::Brush;
    }
  }
  if (ctx.tool != before) ctx.area.cancelPaste();  // another tool puts the paste down
}

// Records where things are on screen, in a small text file if one is asked for. The popup's name
// is filled in before the early return, because shortcuts needs it in the next frame even when no
// file is written.
void Editor::State::writeGeometry() {
  // A menu open without a dialog is told as "menu".
  if (ctx.geometry.popup.empty() && ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) ctx.geometry.popup = "menu";
  if (ctx.options.geometryFile.empty() || ctx.geometry == lastGeometry) return;
  lastGeometry = ctx.geometry;
  char text[512];
  std::snprintf(text, sizeof text, "map %d %d %g\nview %d %d %d\npopup %s\n",
                static_cast<int>(ctx.geometry.mapX), static_cast<int>(ctx.geometry.mapY),
                ctx.geometry.cellPixels, static_cast<int>(ctx.geometry.viewX),
                static_cast<int>(ctx.geometry.viewY), ctx.geometry.viewZoom,
                ctx.geometry.popup.empty() ? "-" : ctx.geometry.popup.c_str());
  // The History list: its first line's top-left corner and the height of a line.
  const size_t used = std::strlen(text);
  // Appends behind the first part. The length is measured, not taken from snprintf, whose result
  // counts what it wanted to write; after a cut-off text that could exceed the buffer and make the
  // remaining size wrap around.
  std::snprintf(text + used, sizeof text - used, "history %d %d %d\n", static_cast<int>(ctx.geometry.historyX),
                static_cast<int>(ctx.geometry.historyY), static_cast<int>(ctx.geometry.historyLine));
  // The rename would put the file in place of a device, a pipe or a folder of that name
  // (/dev/null, say): such a name is left alone.
  std::error_code ec;
  // With ec given, a failed query does not throw. A missing file and a failed query both count as
  // not existing, so the write goes ahead.
  const fs::file_status st = fs::status(torvaio::toPath(ctx.options.geometryFile), ec);
  if (fs::exists(st) && !fs::is_regular_file(st)) return;
  torvaio::writeFileAtomic(ctx.options.geometryFile, std::string(text));
}

// ---- Editor ----------------------------------------------------------------------------------
Editor::Editor(Platform& platform, const EditorOptions& options)
    : s_(std::make_unique<State>(platform, options)) {
  State& s = *s_;
  // The UI scale the display asks for (its DPI; 96 is 1).
  s.displayScale = uiScaleForDpi(platform.displayDpi());
  s.setUiScale(s.displayScale);
  // setUiScale has just reported its percentage, which is no news at the start.
  s.ctx.message.clear();
  s.view.create(s.ctx);
  s.script.create(s.ctx);
  s.view.startEngine(s.ctx);
  // Gives the free camera a valid pose before any other mode has handed it one.
  s.ctx.freePose = startPose(s.ctx.doc.level());
}

Editor::~Editor() {
  State& s = *s_;
  // The link is stopped while the view and the script still hold what create gave them. Both
  // destroy calls need ctx, so they run here, before State and its members go.
  s.ctx.link.stop();
  s.view.destroy(s.ctx);
  s.script.destroy(s.ctx);
}

// True while the picture can change without a new event: a script plays, the free camera may be
// flying, or the map is being dragged.
bool Editor::animating() const {
  const State& s = *s_;
  return s.ctx.playing || (s.ctx.camera == CameraMode::Free && s.view.hovered) || s.map.dragging;
}

// Only asks: done turns true when ctx.quit is set, which the unsaved changes question can delay or
// prevent.
void Editor::requestQuit() {
  s_->ctx.attempt(Pending::Quit);
}
void Editor::dropFile(const std::string& file) {
  s_->ctx.pendingFile = file;
  s_->ctx.attempt(Pending::OpenFile);
}
void Editor::idle() {
  s_->ctx.copyForRecovery(false);
}
void Editor::endingBySignal() {
  s_->ctx.copyForRecovery(true);
}
bool Editor::done() const {
  return s_->ctx.quit;
}

void Editor::frame() {
  State& s = *s_;
  EditorContext& ctx = s.ctx;
  ctx.reapGames();
  s.view.fly(ctx);
  s.cutscene.advance(ctx);

  // Comes before the dialogs, so an Esc that closes one still finds it open here and stops at the
  // popup gate. After them, the same press would also clear the cell selection.
  s.shortcuts();
  s.menuBar();
  // The zoom asked for sizes the 3D view's pane; the largest that fits is shown.
  if (s.view.zoomAsked && !s.layout.sideBySide)
    s.layout.viewHeight = static_cast<float>(kFrameHeight * s.view.zoom) + kViewControls * s.uiScale;
  // Cleared in the side-by-side layout too, so an old request does not resize the pane after a
  // switch to tabs.
  s.view.zoomAsked = false;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  s.rects = computeLayout(s.layout, display.x, display.y, ImGui::GetFrameHeight(), ImGui::GetFrameHeight() + 6,
                          s.uiScale);
  auto at = [](const Rect& r) { return PanelRect{ImVec2(r.x, r.y), ImVec2(r.w, r.h)}; };
  // Takes the zoom the layout settled on, so the view draws at a size that fits its pane even if
  // more was asked for.
  s.view.zoom = s.rects.viewZoom;
  s.toolColumn.draw(ctx, at(s.rects.tools));
  s.map.draw(ctx, at(s.rects.map));
  s.view.draw(ctx, at(s.rects.view));
  s.sidePanels(at(s.rects.panels[0]));
  commitLeftField(ctx);
  s.dividers();
  s.statusBar(at(s.rects.status));
  s.dialogs.draw(ctx);
  s.dialogs.recovery(ctx);
  s.dialogs.help();
  ctx.copyForRecovery(false);
  // Repeated because the panels and dialogs drawn since sidePanels may have edited the level.
  ctx.refreshProblems();
  s.view.update(ctx);
  // Has to follow the dialogs, which fill in the popup's name, and the panels.
  s.writeGeometry();

  std::string title =
      "torva-edit - " + (ctx.path.empty() ? std::string("new level") : torvaio::fromPath(torvaio::toPath(ctx.path).filename()));
  // The star marks unsaved changes; before it stands the file's name without its folder.
  if (ctx.doc.changed()) title += " *";
  ctx.platform.setTitle(title);
}

}  // namespace torvaedit
