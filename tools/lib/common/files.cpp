// Whole-file reading with a bound and all-or-nothing writing, over POSIX or the Windows C
// runtime (the tools are built for both); on Windows every name goes to the wide calls.
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <share.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
// The C runtime's wide twin of the narrow argv it hands to main (msvcrt.dll exports it; MinGW's
// own start-up calls it for wmain). The last argument points at the runtime's start-up record,
// whose one field is the new-handler mode.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards, int* startInfo);
#endif
namespace torvaio {

namespace fs = std::filesystem;

fs::path toPath(std::string_view utf8) {
#ifdef _WIN32
  try {
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
  } catch (const std::exception&) {
    return fs::path(std::string(utf8));   // not UTF-8: the bytes as the ANSI code page spells them
  }
#else
  return fs::path(std::string(utf8));
#endif
}

std::string fromPath(const fs::path& path) {
#ifdef _WIN32
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    return path.string();
  }
#else
  return path.string();
#endif
}

std::string joinPath(std::string_view parent, std::string_view child) {
  return fromPath(toPath(parent) / toPath(child));
}

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
  int wideCount = 0;
  wchar_t** wide = nullptr;
  wchar_t** env = nullptr;
  int startInfo = 0;
  // Only main's own arguments (a copy of the runtime's narrow ones) are the process's command
  // line; any other (a test's) is taken as it is.
  bool mains = argc == __argc && __argv != nullptr;
  for (int i = 0; mains && i < argc; ++i) mains = argv[i] != nullptr && std::strcmp(argv[i], __argv[i]) == 0;
  if (mains && __wgetmainargs(&wideCount, &wide, &env, 0, &startInfo) == 0 && wide != nullptr &&
      wideCount == argc) {
    for (int i = 0; i < wideCount; ++i) strings_.push_back(fromPath(fs::path(wide[i])));
  }
  // The tool's messages name these paths in UTF-8.
  if (mains) useUtf8Console();
#endif
  if (strings_.empty()) {
    for (int i = 0; i < argc; ++i) strings_.emplace_back(argv[i] ? argv[i] : "");
  }
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

std::FILE* openStdio(const std::string& path, const char* mode) {
#ifdef _WIN32
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return ::_wfopen(toPath(path).c_str(), wideMode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

namespace {

#ifdef _WIN32
int openForReading(const std::string& path) { return ::_wopen(toPath(path).c_str(), _O_RDONLY | _O_BINARY); }
bool isRegular(int fd) {
  struct _stat64 st;
  return ::_fstat64(fd, &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}
long readSome(int fd, void* buf, size_t n) { return ::_read(fd, buf, static_cast<unsigned>(n)); }
long writeSome(int fd, const void* buf, size_t n) { return ::_write(fd, buf, static_cast<unsigned>(n)); }
int closeFile(int fd) { return ::_close(fd); }
bool flushToDisk(int fd) { return ::_commit(fd) == 0; }
#else
// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
int openForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
bool isRegular(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
long readSome(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
long writeSome(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int closeFile(int fd) { return ::close(fd); }
bool flushToDisk(int fd) { return ::fsync(fd) == 0; }
#endif

// A new file named after `name` with its trailing XXXXXX replaced; never an existing file
// (created with O_EXCL).
int createUnique(std::string& name) {
#ifdef _WIN32
  // mkstemp takes an ANSI name: the wide open, with six letters drawn from a counter that
  // starts from the process and the clock, tried until a name is free.
  static uint32_t counter = static_cast<uint32_t>(::_getpid()) * 2654435761u ^ static_cast<uint32_t>(std::time(nullptr));
  const std::string stem = name.substr(0, name.size() - 6);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint32_t v = counter++ * 2246822519u + 374761393u;
    std::string candidate = stem;
    for (int i = 0; i < 6; ++i, v /= 36) candidate += kLetters[v % 36];
    const int fd = ::_wsopen(toPath(candidate).c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _SH_DENYNO,
                             _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      name = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
#else
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());
  if (fd >= 0) name = buf.data();
  return fd;
#endif
}

// Why no file could be made in `dir` after a create failed with `error`.
std::string folderReason(const fs::path& dir, int error) {
  std::error_code ec;
  const std::string name = fromPath(dir);
  const fs::file_status status = fs::status(dir, ec);
  if (status.type() == fs::file_type::not_found) return "the folder " + name + " does not exist";
  if (!ec && status.type() != fs::file_type::directory) return name + " is not a folder";
  std::string why = std::strerror(error);
  if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
  // A folder reached through a link (the game folder's assets is the installed campaign) is
  // named with where it leads: that is the folder that cannot be written.
  if (fs::is_symlink(fs::symlink_status(dir, ec))) {
    const fs::path target = fs::read_symlink(dir, ec);
    if (!ec) why += " (" + name + " is a link to " + fromPath(target) + ")";
  }
  return why;
}

}  // namespace

std::string folderWriteProblem(const std::string& folder) {
  const fs::path dir = toPath(folder.empty() ? "." : folder);
  std::string name = fromPath(dir / toPath(".torva-write-check.XXXXXX"));
  const int fd = createUnique(name);
  if (fd < 0) {
    const int error = errno;
    return folderReason(dir, error);
  }
  closeFile(fd);
  std::error_code ec;
  fs::remove(toPath(name), ec);
  return "";
}

ReadStatus readFileBounded(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out) {
  out.clear();
  const int fd = openForReading(path);
  if (fd < 0) return ReadStatus::CannotRead;
  if (!isRegular(fd)) {
    closeFile(fd);
    return ReadStatus::CannotRead;
  }
  // One byte past the bound tells a file at the bound from one over it.
  constexpr size_t kChunk = 64 * 1024;
  ReadStatus status = ReadStatus::Ok;
  try {
    for (;;) {
      const size_t room = maxBytes + 1 - out.size();
      const size_t want = room < kChunk ? room : kChunk;
      const size_t at = out.size();
      out.resize(at + want);
      const long n = readSome(fd, out.data() + at, want);
      if (n < 0 && errno == EINTR) {
        out.resize(at);
        continue;
      }
      if (n < 0) {
        status = ReadStatus::CannotRead;
        break;
      }
      out.resize(at + static_cast<size_t>(n));
      if (n == 0) break;
      if (out.size() > maxBytes) {
        status = ReadStatus::TooLarge;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    status = ReadStatus::CannotRead;
  }
  closeFile(fd);
  if (status != ReadStatus::Ok) out.clear();
  return status;
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t maxBytes) {
  std::vector<uint8_t> data;
  if (readFileBounded(path, maxBytes, data) != ReadStatus::Ok) return std::nullopt;
  return data;
}

std::string fileProblem(const std::string& path, size_t maxBytes) {
  std::error_code ec;
  const fs::file_status st = fs::status(toPath(path), ec);
  if (st.type() == fs::file_type::not_found) return "does not exist";
  if (ec) return "cannot be read";
  switch (st.type()) {
    case fs::file_type::directory: return "is a folder";
    case fs::file_type::regular: break;
    case fs::file_type::fifo:
    case fs::file_type::block:
    case fs::file_type::character:
    case fs::file_type::socket: return "is a pipe or device";
    default: return "is not a file";
  }
  const uintmax_t size = fs::file_size(toPath(path), ec);
  if (!ec && size > maxBytes) {
    return "is larger than the limit of " + std::to_string(maxBytes) + " bytes (" + std::to_string(size) + " bytes)";
  }
  const int fd = openForReading(path);
  if (fd < 0) return "cannot be read";
  closeFile(fd);
  return "";
}

bool readFileExplained(const std::string& path, std::vector<uint8_t>& out, std::string& error, size_t maxBytes) {
  const ReadStatus status = readFileBounded(path, maxBytes, out);
  if (status == ReadStatus::Ok) return true;
  std::string why = fileProblem(path, maxBytes);
  // The file changed between the read and the look at it, or a read failed part way.
  if (why.empty()) why = status == ReadStatus::TooLarge ? "is larger than the limit of " + std::to_string(maxBytes) + " bytes" : "cannot be read";
  error = path + ": " + why;
  return false;
}

std::string writeTempFile(const std::string& path, const void* data, size_t size, std::string& temp) {
  const fs::path dest = toPath(path);
  const fs::path dir = dest.parent_path().empty() ? fs::path(".") : dest.parent_path();
  std::string name = fromPath(dir / toPath("." + fromPath(dest.filename()) + ".XXXXXX"));
  const int fd = createUnique(name);
  if (fd < 0) {
    const int error = errno;
    return path + ": cannot create a file in " + fromPath(dir) + ": " + folderReason(dir, error);
  }
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    const long n = writeSome(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
#ifndef _WIN32
  // mkstemp makes the file readable by its owner only; an output file gets the usual rights.
  if (::fchmod(fd, 0644) != 0) ok = false;
#endif
  // On disk before the rename, so a crash never leaves the new name on an empty file.
  if (ok && !flushToDisk(fd)) ok = false;
  if (closeFile(fd) != 0) ok = false;
  if (!ok) {
    std::error_code ec;
    fs::remove(toPath(name), ec);
    return path + ": cannot write the file";
  }
  temp = name;
  return "";
}

std::string writeFileAtomic(const std::string& path, const void* data, size_t size) {
  // The rename would put a file in place of a device, a pipe or a folder (as root, even
  // /dev/null): whatever stands at the name must be a file, or nothing.
  std::error_code exists;
  const fs::path dest = toPath(path);
  if (fs::exists(dest, exists) && !fs::is_regular_file(dest, exists)) return path + ": exists and is not a file";
  std::string temp;
  std::string err = writeTempFile(path, data, size, temp);
  if (!err.empty()) return err;
  std::error_code ec;
  fs::rename(toPath(temp), dest, ec);
  if (ec) {
    fs::remove(toPath(temp), ec);
    return path + ": cannot write the file";
  }
  return "";
}

std::string writeFileAtomic(const std::string& path, const std::string& text) {
  return writeFileAtomic(path, text.data(), text.size());
}

std::string writeFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
  return writeFileAtomic(path, bytes.data(), bytes.size());
}

std::string writeFilesAtomic(const std::vector<OutputFile>& files) {
  std::error_code ec;
  for (const OutputFile& f : files) {
    const fs::path dest = toPath(f.path);
    if (fs::exists(dest, ec) && !fs::is_regular_file(dest, ec)) return f.path + ": exists and is not a file";
  }
  std::vector<std::string> temps;
  auto dropTemps = [&temps]() {
    std::error_code e;
    for (const std::string& t : temps) fs::remove(toPath(t), e);
  };
  for (const OutputFile& f : files) {
    std::string temp;
    std::string err = writeTempFile(f.path, f.bytes.data(), f.bytes.size(), temp);
    if (!err.empty()) {
      dropTemps();
      return err;
    }
    temps.push_back(temp);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    fs::rename(toPath(temps[i]), toPath(files[i].path), ec);
    if (ec) {
      temps.erase(temps.begin(), temps.begin() + static_cast<std::ptrdiff_t>(i));
      dropTemps();
      return files[i].path + ": cannot write the file";
    }
  }
  return "";
}

}  // namespace torvaio
