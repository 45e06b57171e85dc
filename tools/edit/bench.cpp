// torva-edit-bench: the editor's speed without its window. From an edit to the engine's new
// frame through the real preview server (the editor's own path: the edit, the loader's verdict
// for the Problems panel, the request, the frame back; the window adds one texture upload), and
// opening the
// largest level the format allows: read, the loader's verdict, the cutscene timeline and the
// first 3D frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "area.h"
#include "cutscene/cutscene.h"
#include "cutscene_preview.h"
#include "level_files.h"
#include "model.h"
#include "preview_link.h"

namespace fs = std::filesystem;
using namespace torvaedit;

namespace {

double nowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The largest valid level: 32 entities, 16 portals, 128 events, 32 texts (7622 bytes).
Document largestLevel() {
  Document d;
  for (int i = 0; i < kMaxEntities; ++i)
    d.addEntity(Entity{96 + 40 * i, 96 + 50 * (i % 30), 10 + static_cast<uint32_t>(i % 6), 0, 0, 0});
  for (int i = 0; i < kMaxPortals; ++i) {
    Portal p{};
    p.cellX = static_cast<uint8_t>(2 + i);
    p.cellY = 28;
    std::snprintf(p.levelName, sizeof p.levelName, "level%02d.dat", i);
    p.destX = p.destY = 1;
    d.addPortal(p);
  }
  for (int i = 0; i < kMaxTexts; ++i) d.addText("caption number " + std::to_string(i) + "\nsecond line");
  for (int i = 0; i + 1 < kMaxEvents; ++i) {
    ScriptEvent e{};
    e.tick = static_cast<uint16_t>(i * 10);
    switch (i % 4) {
      case 0:
        e.opcode = ShowCaption;
        e.param0 = static_cast<uint32_t>(i % kMaxTexts);
        e.param1 = 8;
        break;
      case 1:
        e.opcode = MoveCamera;
        e.param0 = 160 + 20 * (i % 50);
        e.param1 = 400;
        e.param2 = 9;
        break;
      case 2:
        e.opcode = TurnCamera;
        e.param0 = static_cast<uint32_t>(i * 7) & 511;
        e.param1 = 9;
        break;
      default:
        e.opcode = FadeScreen;
        e.param0 = static_cast<uint32_t>(i % 17);
        e.param1 = 5;
        break;
    }
    d.addEvent(i, e);
  }
  ScriptEvent end{};
  end.tick = static_cast<uint16_t>((kMaxEvents - 1) * 10);
  d.addEvent(kMaxEvents - 1, end);
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: torva-edit-bench ENGINE [EDITS]\n");
    return 2;
  }
  const std::string engine = argv[1];
  const int edits = argc > 2 ? std::max(10, std::atoi(argv[2])) : 1000;
  std::vector<uint32_t> slots;
  std::string error;
  engineTextures("", slots, error);

  // Opening the largest level.
  Document big = largestLevel();
  const fs::path file = fs::temp_directory_path() / ("torva-edit-bench-" + std::to_string(torvapreview::currentProcessId()) + ".dat");
  if (!writeLevel(file.string(), big.level(), error)) {
    std::fprintf(stderr, "torva-edit-bench: %s\n", error.c_str());
    return 1;
  }
  PreviewLink link;
  link.setTextures(slots);
  if (!link.start(engine)) {
    std::fprintf(stderr, "torva-edit-bench: %s\n", link.status().c_str());
    return 1;
  }
  std::vector<double> opens;
  for (int k = 0; k < 20; ++k) {
    const double t0 = nowMs();
    LevelData level;
    if (!readLevel(file.string(), level, error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    const std::vector<Problem> problems = checkLevel(level);
    const Timeline timeline = playScript(level);
    torvapreview::Request r;
    buildRequest(level, startPose(level), r);
    r.camAngle = static_cast<uint32_t>(k);  // a new frame every time
    if (!link.render(r)) return std::fprintf(stderr, "%s\n", link.status().c_str()), 1;
    opens.push_back(nowMs() - t0);
    const Problem* rejection = firstRejection(problems);
    if (rejection != nullptr || timeline.ticks.empty()) {
      std::fprintf(stderr, "torva-edit-bench: the largest level does not load: %s\n",
                   rejection == nullptr ? "no timeline" : rejection->message.c_str());
      return 1;
    }
  }
  fs::remove(file);
  std::printf(
      "open the largest level (%zu bytes: read, loader verdict, %s, first 3D frame): median %.2f ms, max "
      "%.2f ms\n",
      encodeLevel(big.level()).size(), "cutscene timeline", percentile(opens, 0.5), percentile(opens, 1.0));

  // Edits: paint a cell in sight of the camera, alternating, each answered by a new frame.
  Document d;
  std::vector<double> times;
  for (int k = 0; k < edits; ++k) {
    const double t0 = nowMs();
    d.paintCells({{5 + 1 * kGridSize, static_cast<uint8_t>(k % 2 ? 2 : 0)}});
    checkLevel(d.level());  // the editor's Problems panel follows every edit too
    torvapreview::Request r;
    buildRequest(d.level(), startPose(d.level()), r);
    if (!link.render(r)) return std::fprintf(stderr, "%s\n", link.status().c_str()), 1;
    times.push_back(nowMs() - t0);
  }
  std::printf(
      "edit -> new 3D frame through the preview server, %d edits: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
      edits, percentile(times, 0.5), percentile(times, 0.99), percentile(times, 1.0));

  // A full 32 x 32 paste into the largest level: every cell, 32 entities and 16 portals replaced,
  // the clip and its mirror image in turn, each answered by a new frame.
  const Clip whole = copyCells(big.level(), CellSet::all());
  const Clip mirror = mirrored(whole);
  std::vector<double> pastes;
  const int pasteCount = std::max(10, edits / 4);
  for (int k = 0; k < pasteCount; ++k) {
    const double t0 = nowMs();
    const std::string why = pasteClip(big, k % 2 ? whole : mirror, 0, 0);
    if (!why.empty()) return std::fprintf(stderr, "torva-edit-bench: %s\n", why.c_str()), 1;
    checkLevel(big.level());
    torvapreview::Request r;
    buildRequest(big.level(), startPose(big.level()), r);
    if (!link.render(r)) return std::fprintf(stderr, "%s\n", link.status().c_str()), 1;
    pastes.push_back(nowMs() - t0);
  }
  std::printf(
      "full 32 x 32 paste (32 entities, 16 portals) -> new 3D frame, %d pastes: median %.2f ms, p99 %.2f ms, "
      "max %.2f ms; history %zu steps in %.2f MB\n",
      pasteCount, percentile(pastes, 0.5), percentile(pastes, 0.99), percentile(pastes, 1.0), big.historySize(),
      static_cast<double>(big.historyBytes()) / (1 << 20));
  link.stop();

  // The history's memory after 5,400 brush steps, each its own step.
  Document brush;
  for (int k = 0; k < 5400; ++k)
    brush.paintCells({{1 + k % 30 + (1 + (k / 30) % 30) * kGridSize, static_cast<uint8_t>(1 + (k / 900) % 2)}});
  std::printf("history after 5400 brush steps: %zu steps in %.2f MB (limit %.0f MB)\n", brush.historySize(),
              static_cast<double>(brush.historyBytes()) / (1 << 20),
              static_cast<double>(Document::kDefaultHistoryLimit) / (1 << 20));
  return 0;
}
