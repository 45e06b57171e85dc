// The file service over Win32: CreateFileA, ReadFile, WriteFile, GetFileSize, CloseHandle.
// Used by the game and by the headless backend of the Windows build.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstring>

#include "platform/asset_redirect.h"
#include "platform/platform.h"

PlatformFile platformOpenRead(const char* path) {
  const std::string redirected = redirectAssetPath(path);   // `path` itself in the game
  HANDLE h = CreateFileA(redirected.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<PlatformFile>(h);
}
// The name is the path itself: CREATE_ALWAYS replaces a file left by an earlier run.
PlatformFile platformCreateTemporary(const char* path, char* name, uint32_t capacity) {
  const size_t length = std::strlen(path);
  if (length + 1 > capacity) return kInvalidFile;
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return kInvalidFile;
  std::memcpy(name, path, length + 1);
  return reinterpret_cast<PlatformFile>(h);
}
bool platformRead(PlatformFile file, void* buffer, uint32_t count, uint32_t* done) {
  DWORD n = 0;
  const BOOL ok = ReadFile(reinterpret_cast<HANDLE>(file), buffer, count, &n, nullptr);
  if (done) *done = n;
  return ok != 0;
}
bool platformWrite(PlatformFile file, const void* buffer, uint32_t count, uint32_t* done) {
  DWORD n = 0;
  const BOOL ok = WriteFile(reinterpret_cast<HANDLE>(file), buffer, count, &n, nullptr);
  if (done) *done = n;
  return ok != 0;
}
uint32_t platformFileSize(PlatformFile file) {
  // Without the high part a file of 4 GiB or more would report only its low 32 bits and could
  // pass for a small file of the expected size.
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(reinterpret_cast<HANDLE>(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0xFFFFFFFFu;
  if (high != 0 || low == 0xFFFFFFFFu) return 0xFFFFFFFEu;   // too large for any format of ours
  return low;
}
void platformClose(PlatformFile file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }
// Windows refuses to replace a read-only file; wine does not, so the rule is tested here.
bool platformReplaceFile(const char* from, const char* to) {
  const DWORD attributes = GetFileAttributesA(to);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return false;
  }
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}
void platformDeleteFile(const char* path) { DeleteFileA(path); }
// After the close another writer may take the name (CREATE_ALWAYS), but it holds the file without
// sharing until it is whole: the move or the removal then fails rather than publish or delete
// part of its file.
bool platformPublishTemporary(PlatformFile file, const char* name, const char* to, bool complete) {
  const bool closed = CloseHandle(reinterpret_cast<HANDLE>(file)) != 0;
  if (complete && closed && platformReplaceFile(name, to)) return true;
  DeleteFileA(name);
  return false;
}

// Nothing is asked of the system to explain a failed open (the Win32 game shows no message).
const char* platformFileProblem(const char*) { return ""; }
