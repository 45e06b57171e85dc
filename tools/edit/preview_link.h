// The editor's live 3D view: the engine started as its preview server, and one request (the
// level in hand, a camera, an optional cutscene overlay) answered with the engine's own frame.
//
// Lifetimes: a PreviewLink owns one engine process and one shared block from start() until
// stop() or its end; when the engine ends or fails, `status()` says why and start() may be called
// again (the Restart button).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "model.h"
#include "preview_client.h"

namespace torvaedit {

// What the 3D view shows: the camera, and the cutscene look at some tick when `overlay` is set.
struct ViewPose {
  int32_t x = 0;  // world units 0..2047
  int32_t y = 0;
  int32_t angle = 0;  // 512 per turn; the engine takes the low 9 bits
  bool overlay = false;
  int32_t fade = 0;     // 0..16, with the overlay
  std::string caption;  // Windows-1251 bytes, with the overlay; "" = none
};

// The start cell's centre and heading, as the game places the player.
ViewPose startPose(const LevelData& level);

// The request for a level and a pose; "" or the reason the engine could not be asked (a value
// the preview server would refuse and end on, which the Problems panel names as well).
std::string buildRequest(const LevelData& level, const ViewPose& pose, torvapreview::Request& out);

class PreviewLink {
 public:
  PreviewLink() = default;
  PreviewLink(const PreviewLink&) = delete;
  PreviewLink& operator=(const PreviewLink&) = delete;
  ~PreviewLink() { stop(); }

  // Creates the block and starts `engine --preview:NAME`. False with the reason in status().
  bool start(const std::string& engine);
  void stop();
  bool running() const { return running_; }
  const std::string& status() const { return status_; }

  // Slots to send with the next request (16 x 128 x 128 texels); a new revision is given.
  void setTextures(const std::vector<uint32_t>& slots);
  // Sends the request and waits for the frame (at most timeoutMs). False when the engine ended
  // or did not answer; status() then says why and the link is stopped.
  bool render(const torvapreview::Request& request, uint32_t timeoutMs = 2000);
  const uint32_t* frame() const { return frame_.data(); }
  uint64_t frames() const { return frames_; }

 private:
  torvapreview::SharedBlock block_;
  torvapreview::ChildProcess engine_;
  std::string enginePath_;
  std::string status_ = "not started";
  bool running_ = false;
  std::vector<uint32_t> textures_;
  bool texturesPending_ = false;
  uint32_t revision_ = 0;
  std::vector<uint32_t> frame_ = std::vector<uint32_t>(kFramePixels, 0);
  uint64_t frames_ = 0;
};

}  // namespace torvaedit
