// The editor-side preview client: requests, level and texture-pack files, PNG output, and the
// shared block and processes on Linux (POSIX) and Win32.
#include "preview_client.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "png.h"

namespace torvapreview {
namespace {

// Passes render requests to an engine process through a block of shared memory, and loads the
// level and texture data that fill them. initBlock stamps the block, the readers build a Request,
// writeRequest copies it in, and waitForFrame polls until a frame is ready, the engine has ended
// or time runs out. The state word is the hand-over: the payload is copied plainly, then the state
// is stored with release order and read with acquire order, both through this helper, which drops
// const because atomic_ref needs a mutable word. Functions that can fail return false and put a
// message in error.
std::atomic_ref<uint32_t> stateWord(const PreviewBlock& block) {
  auto* bytes = reinterpret_cast<unsigned char*>(const_cast<PreviewBlock*>(&block));
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(bytes + offsetof(PreviewBlock, state)));
}

void putWord(void* field, uint32_t value) { std::memcpy(field, &value, sizeof value); }

// Built byte by byte, so the result doesn't depend on the host's byte order or alignment: 26 04
// gives 0x0426, or 1062.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a promoted int, a top byte of 0x80 or
  // more would be shifted into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the file";
    return false;
  }
  try {   // a folder opens, but reading it throws
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    error = path + ": cannot read the file";
    return false;
  }
  return true;
}

std::string fieldError(const std::string& path, const std::string& field, uint64_t value,
                       const std::string& rule) {
  return path + ": " + field + " is " + std::to_string(value) + ", " + rule;
}
}  // namespace

// Only the first broken rule is reported, and error is left alone when the name passes.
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

// With publish false the fields are filled but the state stays as it was, so the request isn't
// announced until a later storeState.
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
  // A texture list of any other length, including an empty one, leaves the block's textures as
  // they are, though textureRevision is still written.
  if (r.textures.size() == static_cast<size_t>(kTextureSlots) * kTexels) {
    std::memcpy(block.textures, r.textures.data(), sizeof block.textures);
  }
  if (publish) storeState(block, RenderRequested);   // the last write: the request is complete
}

uint32_t loadState(const PreviewBlock& block) {
  // Pairs with the release store in storeState: whoever sees the new state also sees everything
  // written before it.
  return stateWord(block).load(std::memory_order_acquire);
}
void storeState(PreviewBlock& block, uint32_t state) {
  stateWord(block).store(state, std::memory_order_release);
}

bool readLevelFile(const std::string& path, Request& r, std::string& error) {
  std::vector<uint8_t> f;
  if (!readWholeFile(path, f, error)) return false;
  return readLevelBytes(f, path, r, error);
}

// Checks everything before touching the caller's request: r is assigned only at the end, so a
// rejected level leaves it unchanged. The path serves only for messages.
bool readLevelBytes(const std::vector<uint8_t>& f, const std::string& path, Request& r, std::string& error) {
  if (f.size() < kLevelHeaderSize) {
    error = fieldError(path, "the file size", f.size(), "a level needs its 38-byte header");
    return false;
  }
  if (std::memcmp(f.data(), "TVLN", 4) != 0) {
    error = path + ": magic is not \"TVLN\"";
    return false;
  }
  const uint16_t version = le16(&f[4]);
  if (version < 1 || version > 4) return error = fieldError(path, "version", version, "must be 1 to 4"), false;
  if (le16(&f[6]) != 32) return error = fieldError(path, "width", le16(&f[6]), "must be 32"), false;
  if (le16(&f[8]) != 32) return error = fieldError(path, "height", le16(&f[8]), "must be 32"), false;
  const uint16_t startX = le16(&f[10]), startY = le16(&f[12]), startAngle = le16(&f[14]);
  if (startX > 31) return error = fieldError(path, "startX", startX, "must be at most 31"), false;
  if (startY > 31) return error = fieldError(path, "startY", startY, "must be at most 31"), false;
  if (startAngle > 511) return error = fieldError(path, "startAngle", startAngle, "must be at most 511"), false;
  const uint16_t entities = le16(&f[16]);
  if (entities > 32) return error = fieldError(path, "entityCount", entities, "must be at most 32"), false;
  // The header's count fields are read only from the versions that use them; in older files they
  // count as zero and can't fail the checks below.
  const uint32_t portals = version >= 2 ? le16(&f[26]) : 0;
  const uint32_t events = version == 4 ? le16(&f[28]) : 0;
  const uint32_t texts = version == 4 ? le16(&f[30]) : 0;
  if (portals > 16) return error = fieldError(path, "portalCount", portals, "must be at most 16"), false;
  if (events > 128) return error = fieldError(path, "eventCount", events, "must be at most 128"), false;
  if (texts > 32) return error = fieldError(path, "textCount", texts, "must be at most 32"), false;
  // 1062 is the 38-byte header plus 1024 grid cells. With 2 entities, 1 portal, 3 events and 1
  // text, the size is 1062 + 48 + 42 + 48 + 96 = 1296. The exact match also keeps the entity reads
  // below inside the buffer.
  const size_t expected = 1062 + 24u * entities + 42u * portals + 16u * events + 96u * texts;
  if (f.size() != expected) {
    error = fieldError(path, "the file size", f.size(),
                       "must be exactly " + std::to_string(expected) + " for its counts");
    return false;
  }
  for (int32_t i = 0; i < kGridCells; ++i) {
    const uint8_t cell = f[kLevelHeaderSize + i];
    if (cell > 15) {
      // Cells are stored row by row, so index 70 is reported as (6, 2).
      error = fieldError(path, "grid cell (" + std::to_string(i % 32) + ", " + std::to_string(i / 32) + ")",
                         cell, "must be at most 15");
      return false;
    }
  }
  // Starting from a copy keeps what a level doesn't supply, such as the overlay, caption and
  // textures.
  Request out = r;
  std::memcpy(out.mapCells, &f[kLevelHeaderSize], kGridCells);
  // Clears the slots past the new count, which would otherwise keep entities from the previous
  // level.
  std::memset(out.entities, 0, sizeof out.entities);
  for (uint32_t i = 0; i < entities; ++i) {
    const uint8_t* e = &f[1062 + 24 * i];
    int32_t x = static_cast<int32_t>(le32(e)), y = static_cast<int32_t>(le32(e + 4));
    if (version == 1) {
      // The shift drops the fraction, so 0x00208000 (32.5) becomes 32. It keeps the sign, so
      // negative positions still fail the range check.
      x >>= 16;   // version 1 stores 16.16
      y >>= 16;
    }
    const uint32_t sprite = le32(e + 8);
    const int32_t scale = static_cast<int32_t>(le32(e + 12));
    const std::string name = "entity " + std::to_string(i);
    // A negative value is printed as unsigned: -1 appears as 4294967295.
    if (x < 0 || x > 2047) return error = fieldError(path, name + " x", static_cast<uint32_t>(x), "must be 0 to 2047"), false;
    if (y < 0 || y > 2047) return error = fieldError(path, name + " y", static_cast<uint32_t>(y), "must be 0 to 2047"), false;
    if (sprite > 15) return error = fieldError(path, name + " sprite", sprite, "must be at most 15"), false;
    if (scale < 0 || scale > 0x100000) return error = fieldError(path, name + " scale", static_cast<uint32_t>(scale), "must be 0 to 0x100000"), false;
    out.entities[i] = Entity{x, y, sprite, scale, le32(e + 16), le32(e + 20)};
  }
  out.entityCount = entities;
  out.ceilingColor = le32(&f[18]) & 0xFFFFFFu;
  out.floorColor = le32(&f[22]) & 0xFFFFFFu;
  // Puts the camera in the middle of its 64-unit cell: startX 3 gives 224, and the largest, 31,
  // gives 2016.
  out.camX = startX * 64u + 32u;
  out.camY = startY * 64u + 32u;
  out.camAngle = startAngle;
  r = std::move(out);
  return true;
}

bool readTexturePack(const std::string& path, std::vector<uint32_t>& slots, std::string& error) {
  std::vector<uint8_t> f;
  if (!readWholeFile(path, f, error)) return false;
  if (f.size() < 8 || std::memcmp(f.data(), "TVTX", 4) != 0) {
    error = path + ": magic is not \"TVTX\"";
    return false;
  }
  if (le16(&f[4]) != 1) return error = fieldError(path, "version", le16(&f[4]), "must be 1"), false;
  const uint16_t count = le16(&f[6]);
  if (count < 1 || count > 16) return error = fieldError(path, "count", count, "must be 1 to 16"), false;
  // A pack of 3 gives 8 + 196608 = 196616 bytes. The 65536 per slot must match kTexels four-byte
  // texels, since the copy loop relies on this check for its bounds.
  const size_t expected = 8 + static_cast<size_t>(count) * 65536;
  if (f.size() != expected) {
    error = fieldError(path, "the file size", f.size(), "must be exactly " + std::to_string(expected));
    return false;
  }
  // Slots beyond the pack's count stay zero, and the vector gets the full length that writeRequest
  // requires before it copies textures.
  slots.assign(static_cast<size_t>(kTextureSlots) * kTexels, 0);
  for (size_t i = 0; i < static_cast<size_t>(count) * kTexels; ++i) slots[i] = le32(&f[8 + 4 * i]);
  return true;
}

bool writePng(const std::string& path, const uint32_t* frame, std::string& error) {
  // Written whole under a temporary name and moved over the destination, so a failure leaves
  // no half-written picture.
  if (!toolio::writeFramePng(path, frame).empty()) {
    error = path + ": cannot write the PNG file";
    return false;
  }
  error.clear();
  return true;
}

uint64_t nowMicros() {
  // The steady clock never jumps back when the system time is changed, but its values mean
  // something only as differences.
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void sleepMillis(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// With spin set, it polls without pausing for the quickest response; otherwise it sleeps about a
// millisecond per pass and tests the process each time. The state is read before the deadline, so
// a finished frame is returned even with a timeout of 0.
WaitResult waitForFrame(const PreviewBlock& block, ChildProcess& engine, uint32_t timeoutMs, bool spin) {
  // Widened before multiplying, because 5,000,000 ms in microseconds no longer fits in 32 bits.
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
