// The editor-side preview client: requests, level and texture-pack files, PNG output, and the
// shared block and processes on Linux (POSIX) and Win32.
#include "preview_client.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include <stb_image_write.h>

namespace torvapreview {
namespace {

std::atomic_ref<uint32_t> stateWord(const PreviewBlock& block) {
  auto* bytes = reinterpret_cast<unsigned char*>(const_cast<PreviewBlock*>(&block));
  return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(bytes + offsetof(PreviewBlock, state)));
}

void putWord(void* field, uint32_t value) { std::memcpy(field, &value, sizeof value); }

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open the file";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

std::string fieldError(const std::string& path, const std::string& field, uint64_t value,
                       const std::string& rule) {
  return path + ": " + field + " is " + std::to_string(value) + ", " + rule;
}
}  // namespace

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
  std::vector<uint8_t> f;
  if (!readWholeFile(path, f, error)) return false;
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
  const uint32_t portals = version >= 2 ? le16(&f[26]) : 0;
  const uint32_t events = version == 4 ? le16(&f[28]) : 0;
  const uint32_t texts = version == 4 ? le16(&f[30]) : 0;
  if (portals > 16) return error = fieldError(path, "portalCount", portals, "must be at most 16"), false;
  if (events > 128) return error = fieldError(path, "eventCount", events, "must be at most 128"), false;
  if (texts > 32) return error = fieldError(path, "textCount", texts, "must be at most 32"), false;
  const size_t expected = 1062 + 24u * entities + 42u * portals + 16u * events + 96u * texts;
  if (f.size() != expected) {
    error = fieldError(path, "the file size", f.size(),
                       "must be exactly " + std::to_string(expected) + " for its counts");
    return false;
  }
  for (int32_t i = 0; i < kGridCells; ++i) {
    const uint8_t cell = f[kLevelHeaderSize + i];
    if (cell > 15) {
      error = fieldError(path, "grid cell (" + std::to_string(i % 32) + ", " + std::to_string(i / 32) + ")",
                         cell, "must be at most 15");
      return false;
    }
  }
  Request out = r;
  std::memcpy(out.mapCells, &f[kLevelHeaderSize], kGridCells);
  std::memset(out.entities, 0, sizeof out.entities);
  for (uint32_t i = 0; i < entities; ++i) {
    const uint8_t* e = &f[1062 + 24 * i];
    int32_t x = static_cast<int32_t>(le32(e)), y = static_cast<int32_t>(le32(e + 4));
    if (version == 1) {
      x >>= 16;   // version 1 stores 16.16
      y >>= 16;
    }
    const uint32_t sprite = le32(e + 8);
    const int32_t scale = static_cast<int32_t>(le32(e + 12));
    const std::string name = "entity " + std::to_string(i);
    if (x < 0 || x > 2047) return error = fieldError(path, name + " x", static_cast<uint32_t>(x), "must be 0 to 2047"), false;
    if (y < 0 || y > 2047) return error = fieldError(path, name + " y", static_cast<uint32_t>(y), "must be 0 to 2047"), false;
    if (sprite > 15) return error = fieldError(path, name + " sprite", sprite, "must be at most 15"), false;
    if (scale < 0 || scale > 0x100000) return error = fieldError(path, name + " scale", static_cast<uint32_t>(scale), "must be 0 to 0x100000"), false;
    out.entities[i] = Entity{x, y, sprite, scale, le32(e + 16), le32(e + 20)};
  }
  out.entityCount = entities;
  out.ceilingColor = le32(&f[18]) & 0xFFFFFFu;
  out.floorColor = le32(&f[22]) & 0xFFFFFFu;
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
  const size_t expected = 8 + static_cast<size_t>(count) * 65536;
  if (f.size() != expected) {
    error = fieldError(path, "the file size", f.size(), "must be exactly " + std::to_string(expected));
    return false;
  }
  slots.assign(static_cast<size_t>(kTextureSlots) * kTexels, 0);
  for (size_t i = 0; i < static_cast<size_t>(count) * kTexels; ++i) slots[i] = le32(&f[8 + 4 * i]);
  return true;
}

bool writePng(const std::string& path, const uint32_t* frame, std::string& error) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kFramePixels) * 3);
  for (int32_t i = 0; i < kFramePixels; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(frame[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(frame[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(frame[i]);
  }
  if (stbi_write_png(path.c_str(), kFrameWidth, kFrameHeight, 3, rgb.data(), kFrameWidth * 3) == 0) {
    error = path + ": cannot write the PNG file";
    return false;
  }
  return true;
}

uint64_t nowMicros() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void sleepMillis(uint32_t ms) {
#ifdef _WIN32
  Sleep(ms);
#else
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
#endif
}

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

#ifdef _WIN32

uint32_t currentProcessId() { return GetCurrentProcessId(); }

SharedBlock::~SharedBlock() { close(); }

bool SharedBlock::create(const std::string& name, uint32_t size, std::string& error) {
  close();
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str());
  if (mapping == nullptr) {
    error = "cannot create the shared block \"" + name + "\" (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mapping);
    error = "a shared block named \"" + name + "\" already exists";
    return false;
  }
  void* view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
  if (view == nullptr) {
    CloseHandle(mapping);
    error = "cannot map the shared block \"" + name + "\"";
    return false;
  }
  std::memset(view, 0, size);
  name_ = name;
  view_ = view;
  size_ = size;
  handle_ = reinterpret_cast<intptr_t>(mapping);
  return true;
}

void SharedBlock::close() {
  if (view_ == nullptr) return;
  UnmapViewOfFile(view_);
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  view_ = nullptr;
  handle_ = -1;
}

ChildProcess::~ChildProcess() {
  if (handle_ != 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool ChildProcess::start(const std::string& program, const std::string& argument, std::string& error) {
  std::string commandLine = "\"" + program + "\" " + argument;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    error = "cannot start " + program + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(pi.hThread);
  handle_ = reinterpret_cast<intptr_t>(pi.hProcess);
  id_ = pi.dwProcessId;
  ended_ = false;
  return true;
}

bool ChildProcess::running() {
  if (ended_) return false;
  if (WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), 0) != WAIT_OBJECT_0) return true;
  DWORD code = 0;
  GetExitCodeProcess(reinterpret_cast<HANDLE>(handle_), &code);
  exitCode_ = static_cast<int>(code);
  ended_ = true;
  return false;
}

bool ChildProcess::waitExit(uint32_t timeoutMs) {
  if (!ended_) WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), timeoutMs);
  return !running();
}

void ChildProcess::kill() {
  if (!running()) return;
  TerminateProcess(reinterpret_cast<HANDLE>(handle_), 9);
  waitExit(5000);
}

#else

uint32_t currentProcessId() { return static_cast<uint32_t>(getpid()); }

SharedBlock::~SharedBlock() { close(); }

bool SharedBlock::create(const std::string& name, uint32_t size, std::string& error) {
  close();
  if (name.empty() || name.find('/') != std::string::npos) {
    error = "the block name \"" + name + "\" must be non-empty and hold no '/'";
    return false;
  }
  const std::string objectName = "/" + name;
  const int fd = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    error = "cannot create the shared block " + objectName + ": " + std::strerror(errno);
    return false;
  }
  void* view = MAP_FAILED;
  if (ftruncate(fd, size) == 0) view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (view == MAP_FAILED) {
    shm_unlink(objectName.c_str());
    error = "cannot size or map the shared block " + objectName;
    return false;
  }
  name_ = objectName;
  view_ = view;
  size_ = size;
  return true;
}

void SharedBlock::close() {
  if (view_ == nullptr) return;
  munmap(view_, size_);
  shm_unlink(name_.c_str());
  view_ = nullptr;
}

ChildProcess::~ChildProcess() {
  if (!ended_) kill();
}

bool ChildProcess::start(const std::string& program, const std::string& argument, std::string& error) {
  std::string programCopy = program, argumentCopy = argument;
  char* argv[] = {programCopy.data(), argumentCopy.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    error = "cannot start " + program + ": " + std::strerror(rc);
    return false;
  }
  id_ = static_cast<uint32_t>(pid);
  ended_ = false;
  return true;
}

bool ChildProcess::running() {
  if (ended_) return false;
  int status = 0;
  const pid_t r = waitpid(static_cast<pid_t>(id_), &status, WNOHANG);
  if (r == 0) return true;
  ended_ = true;
  if (r < 0) exitCode_ = -1;
  else if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  else exitCode_ = 128 + WTERMSIG(status);
  return false;
}

bool ChildProcess::waitExit(uint32_t timeoutMs) {
  const uint64_t deadline = nowMicros() + static_cast<uint64_t>(timeoutMs) * 1000;
  while (running()) {
    if (nowMicros() > deadline) return false;
    sleepMillis(1);
  }
  return true;
}

void ChildProcess::kill() {
  if (!running()) return;
  ::kill(static_cast<pid_t>(id_), SIGKILL);
  waitExit(5000);
}

#endif

}  // namespace torvapreview
