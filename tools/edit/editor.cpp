// torva-edit's window: the menu bar, the layout of the panels, the status bar, the keyboard's
// shortcuts and the window's title. The panels draw themselves (panels.h) on the shared context
// (context.h); the machine is reached through the platform (platform.h).
#include "editor.h"

#include <cstdio>
#include <filesystem>

#include "files.h"
#include "panels.h"

namespace fs = std::filesystem;

namespace torvaedit {

namespace {
constexpr float kToolColumnWidth = 190.0f;  // the palette and tools on the left
constexpr float kMapPaneWidth = 680.0f;
constexpr float kStatusHeight = 26;

// Where each pane goes: the tools and the map at fixed widths on the left, the 3D view at its
// zoom on the right above the tabbed panels, the status bar along the bottom. Panes that the
// user sizes would change only these rectangles.
struct Layout {
  PanelRect tools, map, view, side, status;
};

Layout layoutOf(const ImVec2& display, float top, float viewHeight) {
  const float h = display.y - top - kStatusHeight;
  const float right = kToolColumnWidth + kMapPaneWidth;
  Layout l;
  l.tools = {ImVec2(0, top), ImVec2(kToolColumnWidth, h)};
  l.map = {ImVec2(kToolColumnWidth, top), ImVec2(kMapPaneWidth, h)};
  l.view = {ImVec2(right, top), ImVec2(display.x - right, viewHeight)};
  l.side = {ImVec2(right, top + viewHeight), ImVec2(display.x - right, h - viewHeight)};
  l.status = {ImVec2(0, display.y - kStatusHeight), ImVec2(display.x, kStatusHeight)};
  return l;
}

}  // namespace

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
  Geometry lastGeometry;

  void menuBar();
  void sidePanels(const PanelRect& at);
  void statusBar(const PanelRect& at);
  void shortcuts();
  void writeGeometry();
};

void Editor::State::menuBar() {
  if (!ImGui::BeginMainMenuBar()) return;
  if (ImGui::BeginMenu("File")) {
    if (ImGui::MenuItem("New", "Ctrl+N")) ctx.attempt(Pending::New);
    if (ImGui::MenuItem("Open...", "Ctrl+O")) ctx.attempt(Pending::Open);
    if (ImGui::BeginMenu("Open recent", !ctx.recent.empty())) {
      for (const std::string& r : ctx.recent) {
        if (ImGui::MenuItem(r.c_str())) {
          ctx.pendingFile = r;
          ctx.attempt(Pending::OpenFile);
        }
      }
      ImGui::EndMenu();
    }
    if (ImGui::MenuItem("Save", "Ctrl+S")) {
      if (ctx.path.empty())
        ctx.askPath(PathDialog::SaveAs, nullptr);
      else
        ctx.save(ctx.path, false);
    }
    if (ImGui::MenuItem("Save As...", "Ctrl+Shift+S")) {
      ctx.askPath(PathDialog::SaveAs, &ctx.path);
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Texture pack...")) {
      ctx.askPath(PathDialog::Pack, &ctx.packPath);
    }
    if (ImGui::MenuItem("Generated textures", nullptr, ctx.packPath.empty())) {
      ctx.packPath.clear();
      ctx.loadTextures();
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Play", "F5")) ctx.play(false);
    if (ImGui::MenuItem("Play from here", "F6")) ctx.play(true);
    ImGui::Separator();
    if (ImGui::MenuItem("Quit", "Ctrl+Q")) ctx.attempt(Pending::Quit);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Edit")) {
    const std::string u = "Undo " + ctx.doc.undoLabel(), r = "Redo " + ctx.doc.redoLabel();
    if (ImGui::MenuItem(u.c_str(), "Ctrl+Z", false, ctx.doc.canUndo())) ctx.doc.undo();
    if (ImGui::MenuItem(r.c_str(), "Ctrl+Shift+Z", false, ctx.doc.canRedo())) ctx.doc.redo();
    if (ImGui::MenuItem("Delete", "Delete")) ctx.deleteSelection();
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("View")) {
    if (ImGui::MenuItem("Camera: start", "F2", ctx.camera == CameraMode::Start)) ctx.camera = CameraMode::Start;
    if (ImGui::MenuItem("Camera: selected entity", "F3", ctx.camera == CameraMode::Entity))
      ctx.camera = CameraMode::Entity;
    if (ImGui::MenuItem("Camera: mouse", "F4", ctx.camera == CameraMode::Mouse)) ctx.camera = CameraMode::Mouse;
    if (ImGui::MenuItem("Camera: free", nullptr, ctx.camera == CameraMode::Free)) {
      ctx.freePose = ctx.currentPose();
      ctx.camera = CameraMode::Free;
    }
    if (ImGui::MenuItem("Camera: cutscene", nullptr, ctx.camera == CameraMode::Cutscene))
      ctx.camera = CameraMode::Cutscene;
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Help")) {
    if (ImGui::MenuItem("Shortcuts", "F1")) dialogs.showHelp = !dialogs.showHelp;
    ImGui::EndMenu();
  }
  ImGui::EndMainMenuBar();
}

void Editor::State::sidePanels(const PanelRect& at) {
  ImGui::SetNextWindowPos(at.pos);
  ImGui::SetNextWindowSize(at.size);
  ImGui::Begin("Panels", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoTitleBar);
  if (ImGui::BeginTabBar("tabs")) {
    if (ImGui::BeginTabItem("Properties")) {
      properties.draw(ctx);
      ImGui::EndTabItem();
    }
    ctx.refreshProblems();
    const std::string problemsTitle = "Problems (" + std::to_string(ctx.problems.size()) + ")###problems";
    if (ImGui::BeginTabItem(problemsTitle.c_str())) {
      problems.draw(ctx);
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Script")) {
      script.draw(ctx);
      ImGui::EndTabItem();
    }
    if (ImGui::BeginTabItem("Cutscene")) {
      cutscene.draw(ctx);
      ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
  }
  ImGui::End();
}

void Editor::State::statusBar(const PanelRect& at) {
  ImGui::SetNextWindowPos(at.pos);
  ImGui::SetNextWindowSize(at.size);
  ImGui::Begin("Status", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoTitleBar |
                   ImGuiWindowFlags_NoScrollbar);
  if (ctx.messageIsError)
    ImGui::TextColored(ImVec4(1, 0.45f, 0.45f, 1), "%s", ctx.message.c_str());
  else
    ImGui::TextUnformatted(ctx.message.c_str());
  ImGui::End();
}

void Editor::State::shortcuts() {
  ImGuiIO& io = ImGui::GetIO();
  auto pressed = [](Key k) { return keyPressed(k, false); };
  if (pressed(Key::F1)) dialogs.showHelp = !dialogs.showHelp;
  if (ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId)) return;
  if (io.KeyCtrl) {
    if (pressed(Key::Z) && io.KeyShift)
      ctx.doc.redo();
    else if (pressed(Key::Z))
      ctx.doc.undo();
    if (pressed(Key::Y)) ctx.doc.redo();
    if (pressed(Key::N)) ctx.attempt(Pending::New);
    if (pressed(Key::O)) ctx.attempt(Pending::Open);
    if (pressed(Key::Q)) ctx.attempt(Pending::Quit);
    if (pressed(Key::S)) {
      if (io.KeyShift || ctx.path.empty()) {
        ctx.askPath(PathDialog::SaveAs, &ctx.path);
      } else {
        ctx.save(ctx.path, false);
      }
    }
    return;
  }
  if (io.WantTextInput) return;
  if (pressed(Key::F2)) ctx.camera = CameraMode::Start;
  if (pressed(Key::F3)) ctx.camera = CameraMode::Entity;
  if (pressed(Key::F4)) ctx.camera = CameraMode::Mouse;
  if (pressed(Key::F5)) ctx.play(false);
  if (pressed(Key::F6)) ctx.play(true);
  if (view.hovered && ctx.camera == CameraMode::Free) return;  // the letters fly the ctx.camera there
  if (pressed(Key::Delete)) ctx.deleteSelection();
  if (pressed(Key::V)) ctx.tool = Tool::Select;
  if (pressed(Key::B)) ctx.tool = Tool::Brush;
  if (pressed(Key::R)) ctx.tool = Tool::Rect;
  if (pressed(Key::L)) ctx.tool = Tool::Line;
  if (pressed(Key::E)) ctx.tool = Tool::Entity;
  if (pressed(Key::P)) ctx.tool = Tool::Portal;
  if (pressed(Key::T)) ctx.tool = Tool::Start;
  for (int k = 0; k <= 9; ++k) {
    if (pressed(static_cast<Key>(static_cast<int>(Key::Digit0) + k))) {
      ctx.paint = static_cast<uint8_t>(k);
      if (ctx.tool != Tool::Rect && ctx.tool != Tool::Line) ctx.tool = Tool::Brush;
    }
  }
}

void Editor::State::writeGeometry() {
  if (ctx.options.geometryFile.empty() || ctx.geometry == lastGeometry) return;
  lastGeometry = ctx.geometry;
  char text[512];
  std::snprintf(text, sizeof text, "map %d %d %g\nview %d %d %d\npopup %s\n",
                static_cast<int>(ctx.geometry.mapX), static_cast<int>(ctx.geometry.mapY),
                ctx.geometry.cellPixels, static_cast<int>(ctx.geometry.viewX),
                static_cast<int>(ctx.geometry.viewY), ctx.geometry.viewZoom,
                ctx.geometry.popup.empty() ? "-" : ctx.geometry.popup.c_str());
  // The rename would put the file in place of a device, a pipe or a folder of that name
  // (/dev/null, say): such a name is left alone.
  std::error_code ec;
  const fs::file_status st = fs::status(ctx.options.geometryFile, ec);
  if (fs::exists(st) && !fs::is_regular_file(st)) return;
  torvaio::writeFileAtomic(ctx.options.geometryFile, std::string(text));
}

// ---- Editor ----------------------------------------------------------------------------------
Editor::Editor(Platform& platform, const EditorOptions& options)
    : s_(std::make_unique<State>(platform, options)) {
  State& s = *s_;
  s.view.create(s.ctx);
  s.script.create(s.ctx);
  s.view.startEngine(s.ctx);
  s.ctx.freePose = startPose(s.ctx.doc.level());
}

Editor::~Editor() {
  State& s = *s_;
  s.ctx.link.stop();
  s.view.destroy(s.ctx);
  s.script.destroy(s.ctx);
}

bool Editor::animating() const {
  const State& s = *s_;
  return s.ctx.playing || (s.ctx.camera == CameraMode::Free && s.view.hovered) || s.map.dragging;
}

void Editor::requestQuit() {
  s_->ctx.attempt(Pending::Quit);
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

  s.shortcuts();
  s.menuBar();
  const Layout at = layoutOf(ImGui::GetIO().DisplaySize, ImGui::GetFrameHeight(), s.view.height());
  s.toolColumn.draw(ctx, at.tools);
  s.map.draw(ctx, at.map);
  s.view.draw(ctx, at.view);
  s.sidePanels(at.side);
  s.statusBar(at.status);
  s.dialogs.draw(ctx);
  s.dialogs.help();
  ctx.refreshProblems();
  s.view.update(ctx);
  s.writeGeometry();

  std::string title =
      "torva-edit - " + (ctx.path.empty() ? std::string("new level") : fs::path(ctx.path).filename().string());
  if (ctx.doc.changed()) title += " *";
  ctx.platform.setTitle(title);
}

}  // namespace torvaedit
