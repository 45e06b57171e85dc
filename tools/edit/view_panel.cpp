// The 3D view panel: the engine's frame at the camera's pose through the preview link, the
// camera's choice, and the free camera flying with the game's keys.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/base.h"
#include "gestures.h"
#include "panels.h"

namespace torvaedit {

namespace {
constexpr int32_t kFreeStep = 6;      // world units per frame of the free camera
constexpr int32_t kFreeRunStep = 12;  // with Shift, as the game runs
// With 512 units to a turn, a full turn takes about 86 frames.
constexpr int32_t kFreeTurn = 6;      // angle units per frame
}  // namespace

// Makes the one texture that update refills and draw shows, so it has to run before either;
// destroy releases it.
void ViewPanel::create(EditorContext& ctx) {
  texture = ctx.platform.createTexture(kFrameWidth, kFrameHeight, TextureKind::Frame);
}

void ViewPanel::destroy(EditorContext& ctx) {
  ctx.platform.destroyTexture(texture);
  texture = nullptr;
}

// The enlarged frame plus 80 pixels for the rest of the window: a 240-row frame at zoom 2 asks for
// 560.
float ViewPanel::height() const { return static_cast<float>(kFrameHeight * zoom) + 80; }

void ViewPanel::fly(EditorContext& ctx) {
  // The free camera flies with the game's keys while the pointer is over the 3D view.
  if (!(ctx.camera == CameraMode::Free && hovered && !ImGui::GetIO().WantTextInput)) return;
  auto k = [&ctx](Key key) { return ctx.platform.keyHeld(key); };
  // Each held key adds its own step to dx and dy, so W and S cancel out and W with D moves
  // diagonally. All steps use the heading `a` from before this frame's turn.
  const int32_t step = (k(Key::LeftShift) || k(Key::RightShift)) ? kFreeRunStep : kFreeStep;
  const int32_t a = ctx.freePose.angle & 511;
  int32_t dx = 0, dy = 0;
  auto walk = [&](int32_t heading, bool back) {
    // The engine works out the step for a heading and a length, so the free camera moves by the
    // engine's own arithmetic.
    const torvaengine::EngineSession::Step s = ctx.engine.headingStep(heading, step);
    dx += back ? -s.dx : s.dx;
    dy += back ? -s.dy : s.dy;
  };
  if (k(Key::W) || k(Key::Up)) walk(a, false);
  if (k(Key::S) || k(Key::Down)) walk(a, true);
  // A quarter turn is 128 units, and the mask wraps negative results: heading 100 gives -28, which
  // becomes 484.
  if (k(Key::A)) walk((a - 128) & 511, false);
  if (k(Key::D)) walk((a + 128) & 511, false);
  // Both turns start from `a`, so with both arrows held the right one wins.
  if (k(Key::Left)) ctx.freePose.angle = (a - kFreeTurn) & 511;
  if (k(Key::Right)) ctx.freePose.angle = (a + kFreeTurn) & 511;
  // Only the coordinate range limits the flight; walls are not tested here.
  ctx.freePose.x = std::clamp(ctx.freePose.x + dx, 0, kMaxEntityCoord);
  ctx.freePose.y = std::clamp(ctx.freePose.y + dy, 0, kMaxEntityCoord);
}

// Serves both the first start and a restart from the button in draw. A failure leaves its reason
// in `note`, which draw shows over the picture.
void ViewPanel::startEngine(EditorContext& ctx) {
  if (ctx.options.engine.empty()) {
    note = "no engine: torva was not found beside torva-edit (give --engine PATH)";
    return;
  }
  if (!ctx.link.start(ctx.options.engine)) {
    note = ctx.link.status();
    return;
  }
  ctx.link.setTextures(ctx.textures.slots);
  // Forgetting the last request makes the next update render even when level and camera are
  // unchanged, as the new engine has drawn nothing yet.
  lastSent.clear();
  note.clear();
}

void ViewPanel::update(EditorContext& ctx) {
  if (!ctx.link.running()) return;
  torvapreview::Request r;
  const std::string why = buildRequest(ctx.doc.level(), ctx.currentPose(), r);
  if (!why.empty()) {
    // Leaves before the texture is touched, so the last good picture stays on show under the note.
    note = "not drawn: " + why + " (see Problems)";
    return;
  }
  // The key that tells whether anything changed: the request's bytes before `textures`, then the
  // texture generation in place of the texture data. A field added after `textures` would not be
  // noticed as a change.
  std::string bytes(reinterpret_cast<const char*>(&r), offsetof(torvapreview::Request, textures));
  bytes += std::to_string(ctx.textures.generation);
  if (bytes == lastSent) return;
  if (!ctx.link.render(r)) {
    // With `lastSent` cleared, the next update tries again instead of taking the view as drawn.
    note = ctx.link.status();
    lastSent.clear();
    return;
  }
  lastSent = bytes;
  note.clear();
  std::vector<uint32_t> argb(ctx.link.frame(), ctx.link.frame() + kFramePixels);
  // Sets the alpha byte so the picture is opaque: 0x00336699 becomes 0xFF336699. This is done on a
  // copy, leaving the link's frame as it was.
  for (uint32_t& p : argb) p |= 0xFF000000u;
  ctx.platform.updateTexture(texture, argb.data());
}

void ViewPanel::draw(EditorContext& ctx, const PanelRect& at) {
  ImGui::SetNextWindowPos(at.pos);
  ImGui::SetNextWindowSize(at.size);
  ImGui::Begin("3D view", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoScrollbar);
  const char* modes[] = {"start", "selected entity", "mouse", "free (W A S D, arrows)", "cutscene"};
  int mode = static_cast<int>(ctx.camera);
  ImGui::SetNextItemWidth(170);
  if (ImGui::Combo("camera", &mode, modes, 5)) {
    // The pose is taken while `ctx.camera` still holds the old mode, so the free camera starts
    // from the view just shown. Setting the mode first would lose that.
    if (static_cast<CameraMode>(mode) == CameraMode::Free) ctx.freePose = ctx.currentPose();
    ctx.camera = static_cast<CameraMode>(mode);
  }
  ImGui::SameLine();
  ImGui::SetNextItemWidth(70);
  if (ImGui::SliderInt("zoom", &zoom, 1, 4)) zoomAsked = true;
  ImGui::SameLine();
  if (ImGui::Button(ctx.link.running() ? "Restart engine" : "Start engine")) startEngine(ctx);
  const ImVec2 cursor = ImGui::GetCursorScreenPos();
  // Whole pixels, so each engine pixel is exactly zoom x zoom screen pixels.
  const ImVec2 corner(std::floor(cursor.x), std::floor(cursor.y));
  ImGui::SetCursorScreenPos(corner);
  ctx.geometry.viewX = corner.x;
  ctx.geometry.viewY = corner.y;
  ctx.geometry.viewZoom = zoom;
  const ImVec2 frameSize(static_cast<float>(kFrameWidth * zoom),
                         static_cast<float>(kFrameHeight * zoom));
  // Once a frame has arrived, the last picture stays even after the engine stops. Before that, a
  // blank item of equal size holds the place, so the layout and the hover test work the same.
  if (ctx.link.running() || ctx.link.frames() > 0) {
    ImGui::Image(texture, frameSize);
  } else {
    ImGui::Dummy(frameSize);
  }
  // Refers to the item just submitted, so nothing may come between it and the image. fly reads the
  // result.
  hovered = ImGui::IsItemHovered();
  if (!note.empty() || !ctx.link.running()) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::string shown = !note.empty() ? note : ctx.link.status();
    // Painted through the draw list over the bottom 40 pixels of the picture, so a message
    // appearing or going moves no other item. The text wraps 6 pixels inside each edge.
    dl->AddRectFilled(ImVec2(corner.x, corner.y + frameSize.y - 40),
                      ImVec2(corner.x + frameSize.x, corner.y + frameSize.y), IM_COL32(60, 0, 0, 220));
    dl->AddText(nullptr, 0, ImVec2(corner.x + 6, corner.y + frameSize.y - 34), IM_COL32(255, 220, 220, 255),
                shown.c_str(), nullptr, frameSize.x - 12);
  }
  const ViewPose p = ctx.currentPose();
  ImGui::Text("camera (%d, %d) heading %d%s", p.x, p.y, p.angle & 511, p.overlay ? "  [cutscene look]" : "");
  ImGui::End();
}

}  // namespace torvaedit
