// The cutscene panel: the script's timeline, played at the game's tick or scrubbed with a slider.
#include "panels.h"

namespace torvaedit {

namespace {
// Turns elapsed time into a tick number and draws the controls and the event strip around it.
// While a script plays, advance sets ctx.tick from the clock; draw starts and stops play, scrubs,
// and shows the sample recorded for that tick. Both share ctx.tick, which counts from 1, so sample
// t is ticks[t - 1].
constexpr uint32_t kTickMs = 16;  // the game's frame interval: one cutscene tick
}  // namespace

void CutscenePanel::advance(EditorContext& ctx) {
  if (!ctx.playing) return;
  ctx.refreshTimeline();
  // Counted from the moment play began, not added up per frame, so a slow frame skips ticks and
  // the script keeps its speed. Started at tick 10, 100 ms later gives 10 + 100 / 16 = 16.
  const size_t t = playStartTick + (ctx.platform.millis() - playStartMs) / kTickMs;
  // Reaching the last tick already ends play. An empty timeline leaves tick 1, not 0, because
  // readers subtract 1.
  if (t >= ctx.timeline.ticks.size()) {
    ctx.tick = ctx.timeline.ticks.empty() ? 1 : ctx.timeline.ticks.size();
    ctx.playing = false;
  } else {
    ctx.tick = t;
  }
}

void CutscenePanel::draw(EditorContext& ctx) {
  ctx.refreshTimeline();
  if (!ctx.timeline.error.empty()) {
    ImGui::TextColored(ImVec4(1, 0.4f, 0.4f, 1), "the level does not load: %s", ctx.timeline.error.c_str());
    return;
  }
  if (ctx.timeline.ticks.empty()) {
    ImGui::TextWrapped("The level has no script. Add events under Script.");
    return;
  }
  if (ImGui::Button(ctx.playing ? "Pause" : "Play")) {
    ctx.playing = !ctx.playing;
    if (ctx.playing) {
      ctx.camera = CameraMode::Cutscene;
      // Play pressed at the end starts over from the first tick.
      if (ctx.tick >= ctx.timeline.ticks.size()) ctx.tick = 1;
      playStartMs = ctx.platform.millis();
      playStartTick = ctx.tick;
    }
  }
  ImGui::SameLine();
  if (ImGui::Button("|<")) ctx.tick = 1;
  ImGui::SameLine();
  int t = static_cast<int>(ctx.tick);
  ImGui::SetNextItemWidth(-1);
  if (ImGui::SliderInt("##tick", &t, 1, static_cast<int>(ctx.timeline.ticks.size()))) {
    ctx.tick = static_cast<size_t>(t);
    ctx.camera = CameraMode::Cutscene;
    // Without this, advance would put the clock's tick back over the slider's in the next frame.
    ctx.playing = false;
  }
  // The events on the timeline.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  dl->AddRectFilled(a, ImVec2(a.x + w, a.y + 18), IM_COL32(40, 40, 48, 255));
  const float n = static_cast<float>(ctx.timeline.ticks.size());
  for (const ScriptEvent& e : ctx.doc.level().events) {
    const float x = a.x + w * static_cast<float>(e.tick) / n;
    dl->AddLine(ImVec2(x, a.y), ImVec2(x, a.y + 18), IM_COL32(120, 200, 255, 255));
  }
  const float cx = a.x + w * static_cast<float>(ctx.tick) / n;
  dl->AddLine(ImVec2(cx, a.y), ImVec2(cx, a.y + 18), IM_COL32(255, 220, 0, 255), 2);
  ImGui::Dummy(ImVec2(w, 20));
  const TimelineSample& s = ctx.timeline.ticks[ctx.tick - 1];
  ImGui::Text("tick %zu of %zu: camera (%d, %d) heading %d, caption %d, fade %d", ctx.tick, ctx.timeline.ticks.size(),
              s.posX, s.posY, s.angle, s.captionIndex, s.fade);
  ImGui::TextDisabled("%s", ctx.timeline.endReason.c_str());
}

}  // namespace torvaedit
