// The file service over Win32: CreateFileA, ReadFile, WriteFile, GetFileSize, CloseHandle.
// Used by the game and by the headless backend of the Windows build. The tools' build of it
// (TORVA_UTF8_FILE_NAMES, set for the headless backend) takes names in UTF-8, as every Windows
// tool holds them, and opens them with the wide twins of the same calls; the game keeps the
// ANSI calls.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstring>
#ifdef TORVA_UTF8_FILE_NAMES
#include <string>
#endif

#include "platform/platform.h"

namespace {
#ifdef TORVA_UTF8_FILE_NAMES
// The UTF-16 name of UTF-8 text; false for text that is not UTF-8, which then goes to the ANSI
// call byte for byte (as the game would open it).
bool wideName(const char* path, std::wstring& out) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (n <= 0) return false;
  out.assign(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out.data(), n) != n) return false;
  out.resize(static_cast<size_t>(n - 1));
  return true;
}
HANDLE createFile(const char* path, DWORD access, DWORD share, DWORD disposition) {
  std::wstring wide;
  if (wideName(path, wide)) {
    return CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
DWORD fileAttributes(const char* path) {
  std::wstring wide;
  return wideName(path, wide) ? GetFileAttributesW(wide.c_str()) : GetFileAttributesA(path);
}
BOOL moveFile(const char* from, const char* to) {
  std::wstring wideFrom, wideTo;
  if (wideName(from, wideFrom) && wideName(to, wideTo)) {
    return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING);
}
void deleteFile(const char* path) {
  std::wstring wide;
  if (wideName(path, wide)) {
    DeleteFileW(wide.c_str());
  } else {
    DeleteFileA(path);
  }
}
#else
HANDLE createFile(const char* path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileA(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}
DWORD fileAttributes(const char* path) { return GetFileAttributesA(path); }
BOOL moveFile(const char* from, const char* to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING); }
void deleteFile(const char* path) { DeleteFileA(path); }
#endif
}  // namespace

PlatformFile platformOpenRead(const char* path) {
  HANDLE h = createFile(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  return h == INVALID_HANDLE_VALUE ? kInvalidFile : reinterpret_cast<PlatformFile>(h);
}
// The name is the path itself: CREATE_ALWAYS replaces a file left by an earlier run.
PlatformFile platformCreateTemporary(const char* path, char* name, uint32_t capacity) {
  const size_t length = std::strlen(path);
  if (length + 1 > capacity) return kInvalidFile;
  HANDLE h = createFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) return kInvalidFile;
  std::memcpy(name, path, length + 1);
  return reinterpret_cast<PlatformFile>(h);
}
bool platformFinishWrite(PlatformFile file) {
  return CloseHandle(reinterpret_cast<HANDLE>(file)) != 0;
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
  const DWORD attributes = fileAttributes(to);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return false;
  }
  return moveFile(from, to) != 0;
}
void platformDeleteFile(const char* path) { deleteFile(path); }

// Nothing is asked of the system to explain a failed open (the Win32 game shows no message).
const char* platformFileProblem(const char*) { return ""; }
