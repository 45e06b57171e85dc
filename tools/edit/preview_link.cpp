// The editor's side of the preview protocol: building requests from the level in hand and
// keeping the engine process alive (or saying why it is not).
#include "preview_link.h"

#include <cstring>

#include "recovery.h"
#include "world/world.h"

namespace torvaedit {

namespace {
// Turns a level and a camera pose into a checked request, and runs the engine process that answers
// it with a frame. buildRequest() copies and tests the level's values before anything reaches the
// engine, so a bad value comes back as a sentence to show. PreviewLink then works in order:
// start() makes the shared block and the child process, render() exchanges one request for one
// frame, and stop() ends both. The running_ flag ties them together: while it is false render()
// refuses at once, and each failure clears it and leaves its reason in status_.
constexpr uint32_t kMaxFade = 16;
constexpr uint32_t kWorldLimit = kWorldSize;  // the server refuses a camera or entity at or past it
}  // namespace

ViewPose startPose(const LevelData& level) {
  ViewPose p;
  p.x = cellCentre(level.header.startX);
  p.y = cellCentre(level.header.startY);
  p.angle = level.header.startAngle;
  return p;
}

// Fills r from scratch and stops at the first value out of range, so after a non-empty return r is
// only partly filled and must not be sent.
std::string buildRequest(const LevelData& level, const ViewPose& pose, torvapreview::Request& r) {
  r = torvapreview::Request{};
  if (pose.x < 0 || pose.y < 0 || static_cast<uint32_t>(pose.x) >= kWorldLimit ||
      static_cast<uint32_t>(pose.y) >= kWorldLimit) {
    return "the camera (" + std::to_string(pose.x) + ", " + std::to_string(pose.y) + ") is outside the grid";
  }
  r.camX = static_cast<uint32_t>(pose.x);
  r.camY = static_cast<uint32_t>(pose.y);
  // The cast lets a negative heading wrap round the turn: with 512 steps, -1 becomes 511.
  r.camAngle = static_cast<uint32_t>(pose.angle) & kMaxHeading;
  // The game masks the top byte off the colours it loads.
  r.ceilingColor = level.header.ceilingColor & kColorMask;
  r.floorColor = level.header.floorColor & kColorMask;
  for (int i = 0; i < kGridCells; ++i) {
    if (level.grid[i] > kMaxCellValue)
      return "grid: cell (" + std::to_string(i % 32) + ", " + std::to_string(i / 32) + ") holds " +
             std::to_string(level.grid[i]);
  }
  std::memcpy(r.mapCells, level.grid, sizeof r.mapCells);
  // Tested before the loop, which writes r.entities by index with no check of its own.
  if (level.entities.size() > static_cast<size_t>(kMaxEntities)) return "more than 32 entities";
  r.entityCount = static_cast<uint32_t>(level.entities.size());
  for (size_t i = 0; i < level.entities.size(); ++i) {
    Entity e = level.entities[i];
    // Version 1 positions carry 16 fraction bits, so 67108864 becomes 1024 here. The shift works
    // on the copy e and leaves the level as it was; it has to come before the range test, which
    // counts in whole units.
    if (level.header.version == 1) {
      e.x >>= 16;
      e.y >>= 16;
    }
    const std::string name = "entity " + std::to_string(i);
    if (static_cast<uint32_t>(e.x) >= kWorldLimit || static_cast<uint32_t>(e.y) >= kWorldLimit)
      return name + " stands outside the grid";
    if (e.sprite > kMaxSpriteSlot) return name + ": sprite " + std::to_string(e.sprite) + " is more than 15";
    if (e.scale < 0 || e.scale > kMaxEntityScale) return name + ": scale is not 0..16.0";
    e.distSq = 0;
    r.entities[i] = e;
  }
  if (pose.overlay) {
    r.overlay = 1;
    // The comparison is unsigned, so a negative fade counts as huge and ends at 16, like any value
    // above it.
    r.fadeLevel = static_cast<uint32_t>(pose.fade) > kMaxFade ? kMaxFade : static_cast<uint32_t>(pose.fade);
    std::memcpy(r.caption, pose.caption.data(), std::min(pose.caption.size(), sizeof r.caption - 1));
  }
  return "";
}

bool PreviewLink::start(const std::string& engine) {
  stop();
  enginePath_ = engine;
  // Named so that a later editor can tell the block of an editor that is gone (recovery.h).
  const std::string name = kBlockPrefix + std::to_string(torvapreview::currentProcessId()) + "-" +
                           std::to_string(torvapreview::nowMicros() % 1000000);
  std::string error;
  if (!block_.create(name, sizeof(PreviewBlock), error)) {
    status_ = error;
    return false;
  }
  // Set up before the child is started, so the engine finds an initialised block when it opens the
  // name.
  torvapreview::initBlock(*block_.block(), torvapreview::currentProcessId());
  if (!engine_.start(engine, "--preview:" + name, error)) {
    status_ = error;
    block_.close();
    return false;
  }
  running_ = true;
  texturesPending_ = !textures_.empty();
  status_ = "running: " + engine;
  return true;
}

// Asks the engine to end and kills it only after 500 ms without an exit. Safe to repeat: status_
// is left alone, so a reason set before the call survives it.
void PreviewLink::stop() {
  if (block_.block() != nullptr && running_) {
    torvapreview::storeState(*block_.block(), 3);  // the engine ends at its next poll
    if (!engine_.waitExit(500)) engine_.kill();
  } else {
    engine_.kill();
  }
  block_.close();
  running_ = false;
}

void PreviewLink::setTextures(const std::vector<uint32_t>& slots) {
  textures_ = slots;
  texturesPending_ = true;
}

bool PreviewLink::render(const torvapreview::Request& request, uint32_t timeoutMs) {
  if (!running_) return false;
  PreviewBlock& block = *block_.block();
  if (!engine_.running()) {
    status_ = "the engine ended (exit code " + std::to_string(engine_.exitCode()) + ")";
    stop();
    return false;
  }
  torvapreview::Request r = request;
  if (texturesPending_ && !textures_.empty()) {
    r.textures = textures_;
    // A revision the engine has not seen last: it copies all 16 slots.
    if (++revision_ == 0xFFFFFFFFu) revision_ = 0;
    texturesPending_ = false;
  }
  r.textureRevision = textures_.empty() ? 0xFFFFFFFFu : revision_;
  torvapreview::writeRequest(block, r);
  switch (torvapreview::waitForFrame(block, engine_, timeoutMs)) {
    case torvapreview::WaitResult::FrameReady:
      std::memcpy(frame_.data(), block.frame, sizeof block.frame);
      ++frames_;
      return true;
    case torvapreview::WaitResult::EngineEnded:
      status_ = "the engine ended while drawing (exit code " + std::to_string(engine_.exitCode()) + ")";
      break;
    case torvapreview::WaitResult::TimedOut:
      status_ = "the engine did not answer within " + std::to_string(timeoutMs) + " ms";
      engine_.kill();
      break;
  }
  running_ = false;
  block_.close();
  // The next engine starts without these textures, so they are marked to be sent again.
  texturesPending_ = !textures_.empty();
  return false;
}

}  // namespace torvaedit
