// The system's part of never losing work on Windows: whether a process runs. A preview block is
// a named mapping of the paging file, which goes with the last process that holds it: an editor
// that is gone leaves none behind.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdint>

#include "recovery.h"

namespace torvaedit {

bool processAlive(int64_t pid) {
  if (pid <= 0 || pid > UINT32_MAX) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // it runs, as someone else
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

std::vector<std::string> removeStaleBlocks(const std::string&, bool (*)(const std::string&)) { return {}; }

}  // namespace torvaedit
