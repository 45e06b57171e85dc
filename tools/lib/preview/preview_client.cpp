// The editor-side preview client: requests, level and texture-pack files, PNG output, and the
// shared block and processes on Linux (POSIX) and Win32.
#include "preview_client.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine.h"
#include "files.h"
#include "levelsrc.h"
#include "png.h"
#include "texture_pack.h"
#include "world/world.h"

namespace torvapreview {
namespace {

std::atomic_ref<uint32_t> stateWord(const PreviewBlock& block) {
  auto* bytes = reinterpret_cast<unsigned char*>(const_cast<PreviewBlock*>(&block));
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(bytes + offsetof(PreviewBlock, state)));
}

void putWord(void* field, uint32_t value) { std::memcpy(field, &value, sizeof value); }

// The whole file, bounded like every tool's input; the message tells a missing file from one
// that cannot be read (a folder, a FIFO).
bool readInput(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  if (torvaio::readFileBounded(path, torvaio::kMaxInputBytes, bytes) == torvaio::ReadStatus::Ok) return true;
  std::error_code ec;
  error = path + (std::filesystem::exists(torvaio::toPath(path), ec) ? ": cannot read the file" : ": cannot open the file");
  return false;
}

}  // namespace

bool checkBlockName(const std::string& name, std::string& error) {
  const char* rule = nullptr;
  if (name.empty()) rule = "must not be empty";
  else if (name.size() > kMaxBlockName) rule = "must be at most 248 characters";
  else if (name.find('"') != std::string::npos) rule = "must hold no '\"'";
#ifndef _WIN32
  else if (name.find('/') != std::string::npos) rule = "must hold no '/'";
#endif
  if (rule == nullptr) return true;
  error = "the block name \"" + name + "\" " + rule;
  return false;
}

void initBlock(PreviewBlock& block, uint32_t editorProcessId) {
  std::memcpy(block.magic, "TVPV", 4);
  putWord(&block.version, kPreviewVersion);
  putWord(&block.editorProcessId, editorProcessId);
  storeState(block, 0);
}

void writeRequest(PreviewBlock& block, const Request& r, bool publish) {
  putWord(&block.camX, r.camX);
  putWord(&block.camY, r.camY);
  putWord(&block.camAngle, r.camAngle);
  putWord(&block.ceilingColor, r.ceilingColor);
  putWord(&block.floorColor, r.floorColor);
  putWord(&block.entityCount, r.entityCount);
  putWord(&block.overlay, r.overlay);
  putWord(&block.fadeLevel, r.fadeLevel);
  putWord(&block.textureRevision, r.textureRevision);
  std::memcpy(block.mapCells, r.mapCells, sizeof block.mapCells);
  std::memcpy(block.entities, r.entities, sizeof block.entities);
  std::memcpy(&block.caption, r.caption, sizeof block.caption);
  if (r.textures.size() == static_cast<size_t>(kTextureSlots) * kTexels) {
    std::memcpy(block.textures, r.textures.data(), sizeof block.textures);
  }
  if (publish) storeState(block, RenderRequested);   // the last write: the request is complete
}

uint32_t loadState(const PreviewBlock& block) {
  return stateWord(block).load(std::memory_order_acquire);
}
void storeState(PreviewBlock& block, uint32_t state) {
  stateWord(block).store(state, std::memory_order_release);
}

bool readLevelFile(const std::string& path, Request& r, std::string& error) {
  // A source is compiled first; either way the engine's own loader judges the level, and its
  // staged records are what the request takes.
  std::vector<uint8_t> bytes;
  if (!readInput(path, bytes, error)) return false;
  if (torvalevel::isLevelSource(path)) {
    try {
      bytes = torvalevel::encodeLevel(torvalevel::compileSource(std::string(bytes.begin(), bytes.end()), path));
    } catch (const torvaio::InputError& e) {
      error = e.what();
      return false;
    }
  }
  LevelStaging staged;
  const torvaengine::LevelVerdict v = torvaengine::EngineSession::validateLevel(bytes, &staged);
  if (!v.accepted()) {
    error = path + ": " + v.message;
    return false;
  }
  Request out = r;
  std::memcpy(out.mapCells, staged.grid, kGridCells);
  std::memset(out.entities, 0, sizeof out.entities);
  for (uint32_t i = 0; i < staged.entityCount; ++i) out.entities[i] = staged.entities[i];
  out.entityCount = staged.entityCount;
  // The block's colours are 0x00RRGGBB: the top byte a level file may hold is not sent.
  out.ceilingColor = staged.header.ceilingColor & 0xFFFFFFu;
  out.floorColor = staged.header.floorColor & 0xFFFFFFu;
  out.camX = static_cast<uint32_t>(cellCentre(staged.header.startX));
  out.camY = static_cast<uint32_t>(cellCentre(staged.header.startY));
  out.camAngle = staged.header.startAngle;
  r = std::move(out);
  return true;
}

bool readTexturePack(const std::string& path, std::vector<uint32_t>& slots, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readInput(path, bytes, error)) return false;
  const std::string reason = torvaengine::EngineSession::validatePack(bytes);
  if (!reason.empty()) {
    error = path + ": " + reason;
    return false;
  }
  const torvaio::TexturePack pack = torvaio::decodePack(bytes, path);
  slots.assign(static_cast<size_t>(kTextureSlots) * kTexels, 0);
  for (int slot = 0; slot < pack.count; ++slot) {
    for (int i = 0; i < kTexels; ++i) slots[static_cast<size_t>(slot) * kTexels + i] = pack.texel(slot, i);
  }
  return true;
}

bool writePng(const std::string& path, const uint32_t* frame, std::string& error) {
  // Written whole under a temporary name and moved over the destination, so a failure leaves
  // no half-written picture.
  if (!torvaio::writeFramePng(path, frame).empty()) {
    error = path + ": cannot write the PNG file";
    return false;
  }
  error.clear();
  return true;
}

uint64_t nowMicros() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void sleepMillis(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

WaitResult waitForFrame(const PreviewBlock& block, ChildProcess& engine, uint32_t timeoutMs, bool spin) {
  const uint64_t deadline = nowMicros() + static_cast<uint64_t>(timeoutMs) * 1000;
  for (uint32_t pass = 0;; ++pass) {
    if (loadState(block) == FrameReady) return WaitResult::FrameReady;
    // The process test is a system call: while spinning, make it every 64th pass only.
    if ((!spin || (pass & 63) == 0) && !engine.running()) {
      // The frame may have been published just before the engine ended.
      return loadState(block) == FrameReady ? WaitResult::FrameReady : WaitResult::EngineEnded;
    }
    if (nowMicros() > deadline) return WaitResult::TimedOut;
    if (!spin) sleepMillis(1);
  }
}

}  // namespace torvapreview
