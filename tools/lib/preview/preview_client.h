// The editor side of the preview protocol: building requests, the shared block, the engine
// process, and the frame as PNG. For editor authors and for our tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/preview.h"

namespace torvapreview {

// One render request as the editor means it; written into the block by writeRequest.
struct Request {
  uint32_t camX = 160;                 // world units; the engine refuses 2048 and above
  uint32_t camY = 160;
  uint32_t camAngle = 0;               // the engine uses the low 9 bits
  uint32_t ceilingColor = 0x383838;
  uint32_t floorColor = 0x222222;
  uint32_t entityCount = 0;            // at most 32
  uint32_t overlay = 0;                // non-zero: letterbox, skip hint, caption, fade
  uint32_t fadeLevel = 0;              // 0..16, checked only with overlay
  uint32_t textureRevision = 0xFFFFFFFFu;   // a new value makes the engine copy all 16 slots
  uint8_t mapCells[kGridCells] = {};
  Entity entities[kMaxEntities] = {};
  char caption[sizeof(TextRecord)] = {};    // first byte 0 = no caption
  // 16 slots of 128 x 128 texels; empty = leave the block's texture area as it is.
  std::vector<uint32_t> textures;
};

// The block header an editor writes once: magic, version 1, its process id, state 0.
void initBlock(PreviewBlock& block, uint32_t editorProcessId);
// Writes every request field (and the textures when the request has them), then, with publish,
// stores state 1 with release order as the last write.
void writeRequest(PreviewBlock& block, const Request& request, bool publish = true);
uint32_t loadState(const PreviewBlock& block);        // acquire order
void storeState(PreviewBlock& block, uint32_t state);  // release order

// A level file, or a level source (.toml, compiled), as a request: grid, entities, colours and
// the start cell's centre and heading as the camera. The engine's own loader judges the level
// (every rule the game applies); false with its message, naming the file, the record or field
// and the rule, when the game would not load it. Runs the engine's loader in this process.
bool readLevelFile(const std::string& path, Request& request, std::string& error);
// A texture pack into 16 slots, judged by the engine's own pack rules: its images fill slots 0
// upwards, the rest black.
bool readTexturePack(const std::string& path, std::vector<uint32_t>& slots, std::string& error);
// The 320 x 240 frame (0x00RRGGBB, top row first) as an RGB PNG file.
bool writePng(const std::string& path, const uint32_t* frame, std::string& error);

// The editor process's own id, as the engine must see it (a Win32 id under wine).
uint32_t currentProcessId();
// The path of the running program (to start a copy of it as a stand-in editor).
std::string selfPath(const char* argv0);
// Milliseconds and microseconds of a monotonic clock.
uint64_t nowMicros();
void sleepMillis(uint32_t ms);

// The engine reads at most 258 characters of its argument, and a double quote ends it: a longer
// "--preview:NAME" would start the game instead of the server. False, with a message naming the
// rule, for a NAME the engine cannot be given: empty, over 248 characters, holding '"' (or, on
// Linux, '/').
constexpr size_t kMaxBlockName = 248;
bool checkBlockName(const std::string& name, std::string& error);

// A named shared-memory object created by the editor and mapped read-write. On Linux the object
// is "/" + name and is unlinked when the block is closed; on Win32 a mapping of the paging file.
class SharedBlock {
 public:
  SharedBlock() = default;
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;
  ~SharedBlock();
  // size may be below the block size, to show how the engine refuses a short block.
  bool create(const std::string& name, uint32_t size, std::string& error);
  void close();
  PreviewBlock* block() const { return static_cast<PreviewBlock*>(view_); }
  uint32_t size() const { return size_; }

 private:
  std::string name_;
  void* view_ = nullptr;
  uint32_t size_ = 0;
  intptr_t handle_ = -1;
};

// A child process: the engine, or a stand-in editor.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();
  // Starts program with exactly one argument, in the folder workingDir ("" = this process's).
  bool start(const std::string& program, const std::string& argument, std::string& error,
             const std::string& workingDir = "");
  // True while the process runs; once it has ended, exitCode() holds its code (128 + signal
  // for a signal on Linux).
  bool running();
  int exitCode() const { return exitCode_; }
  // Waits up to timeoutMs for the end; false if it still runs.
  bool waitExit(uint32_t timeoutMs);
  void kill();
  // Lets the process run on after this object is gone (it is neither waited for nor killed).
  void detach() { ended_ = true; }
  uint32_t id() const { return id_; }

 private:
  uint32_t id_ = 0;
  intptr_t handle_ = 0;
  bool ended_ = true;
  int exitCode_ = -1;
};

enum class WaitResult { FrameReady, EngineEnded, TimedOut };
// Waits until state reads 2, watching the engine process: an invalid request makes the engine
// exit with code 2 and leave state at 1, so waiting for 2 alone could wait forever. spin: poll
// without sleeping (for measurements); otherwise the client sleeps about 1 ms between polls.
WaitResult waitForFrame(const PreviewBlock& block, ChildProcess& engine, uint32_t timeoutMs,
                        bool spin = false);

}  // namespace torvapreview
