// The client's shared block and child processes on Win32: a paging-file mapping, CreateProcessW
// (paths are UTF-8 text, as every tool holds them).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "files.h"
#include "preview_client.h"

namespace torvapreview {

// Backs the shared block with a named paging-file mapping and follows a child through its process
// handle. create keeps both the mapping handle and the view, and close releases both. start keeps
// the process handle, which running, waitExit and kill use to wait, read the exit code and
// terminate. running is the one place that records the end of a process, so the others finish by
// calling it.
uint32_t currentProcessId() { return GetCurrentProcessId(); }

std::string selfPath(const char* argv0) {
  wchar_t path[32768];
  // A path that does not fit is cut and n equals the buffer size, so 32768 counts as failure and
  // argv0 is used.
  const DWORD n = GetModuleFileNameW(nullptr, path, 32768);
  return n > 0 && n < 32768 ? torvaio::fromPath(std::filesystem::path(std::wstring(path, n))) : std::string(argv0);
}

SharedBlock::~SharedBlock() { close(); }

bool SharedBlock::create(const std::string& name, uint32_t size, std::string& error) {
  close();
  if (!checkBlockName(name, error)) return false;
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str());
  if (mapping == nullptr) {
    error = "cannot create the shared block \"" + name + "\" (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // For a name already in use the call still succeeds and returns a handle to the existing object;
  // only the last error tells, so it must be read before another API call changes it.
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
  // Win32 has no unlink step: the name goes away when the last handle and view of the mapping are
  // gone.
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  view_ = nullptr;
  handle_ = -1;
}

ChildProcess::~ChildProcess() {
  if (handle_ != 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool ChildProcess::start(const std::string& program, const std::string& argument, std::string& error,
                         const std::string& workingDir) {
  // Quoted, so that a blank inside the argument does not end it.
  std::wstring commandLine = torvaio::toPath("\"" + program + "\" \"" + argument + "\"").native();
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const std::wstring folder = workingDir.empty() ? std::wstring() : torvaio::toPath(workingDir).native();
  // With no application name, the program is taken from the first quoted word of the command line.
  // CreateProcessW may write into that buffer, so it must be a modifiable string.
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      workingDir.empty() ? nullptr : folder.c_str(), &si, &pi)) {
    error = "cannot start " + program + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // Only the process handle is needed; the thread handle would otherwise stay open.
  CloseHandle(pi.hThread);
  handle_ = reinterpret_cast<intptr_t>(pi.hProcess);
  id_ = pi.dwProcessId;
  ended_ = false;
  return true;
}

bool ChildProcess::running() {
  if (ended_) return false;
  // A timeout of 0 makes this a poll.
  if (WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), 0) != WAIT_OBJECT_0) return true;
  DWORD code = 0;
  GetExitCodeProcess(reinterpret_cast<HANDLE>(handle_), &code);
  exitCode_ = static_cast<int>(code);
  ended_ = true;
  return false;
}

bool ChildProcess::waitExit(uint32_t timeoutMs) {
  if (!ended_) WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), timeoutMs);
  // The wait result is not used: running() asks again and stores the exit code if the process has
  // ended.
  return !running();
}

void ChildProcess::kill() {
  if (!running()) return;
  // The 9 becomes the exit code that exitCode() reports.
  TerminateProcess(reinterpret_cast<HANDLE>(handle_), 9);
  waitExit(5000);
}

}  // namespace torvapreview
