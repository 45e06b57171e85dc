// The shared block and the editor process on Win32: a named file mapping and a process handle.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/platform.h"

namespace {
HANDLE mapping = nullptr;
void* view = nullptr;
HANDLE editorProcess = nullptr;
}  // namespace

void* platformOpenSharedBlock(const char* name, uint32_t size) {
  if (name == nullptr || name[0] == 0) return nullptr;   // an empty name opens no object
  mapping = OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
  if (mapping == nullptr) return nullptr;
  // A mapping smaller than `size` cannot be viewed at that size: MapViewOfFile fails.
  view = MapViewOfFile(mapping, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
  return view;
}

bool platformOpenEditorProcess(uint32_t processId) {
  if (processId == 0) return false;   // process 0 is the system's idle process, never an editor
  editorProcess = OpenProcess(SYNCHRONIZE, FALSE, processId);
  return editorProcess != nullptr;
}

bool platformEditorProcessEnded() { return WaitForSingleObject(editorProcess, 0) == WAIT_OBJECT_0; }

void platformCloseSharedBlock() {
  UnmapViewOfFile(view);
  CloseHandle(editorProcess);
  CloseHandle(mapping);
}
