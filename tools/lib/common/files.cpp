// Whole-file reading with a bound and all-or-nothing writing, over POSIX or the Windows C
// runtime (the tools are built for both).
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace torvaio {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int openForReading(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }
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

// A new file named after `tmpl` with its trailing XXXXXX replaced; never an existing file
// (mkstemp creates with O_EXCL, in binary mode on Windows).
int createUnique(std::string& name) {
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  const int fd = ::mkstemp(buf.data());
  if (fd >= 0) name = buf.data();
  return fd;
}

}  // namespace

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

std::string writeTempFile(const std::string& path, const void* data, size_t size, std::string& temp) {
  fs::path dest(path);
  fs::path dir = dest.parent_path().empty() ? fs::path(".") : dest.parent_path();
  std::string name = (dir / ("." + dest.filename().string() + ".XXXXXX")).string();
  const int fd = createUnique(name);
  if (fd < 0) return path + ": cannot create a file in " + dir.string();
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
    fs::remove(name, ec);
    return path + ": cannot write the file";
  }
  temp = name;
  return "";
}

std::string writeFileAtomic(const std::string& path, const void* data, size_t size) {
  // The rename would put a file in place of a device, a pipe or a folder (as root, even
  // /dev/null): whatever stands at the name must be a file, or nothing.
  std::error_code exists;
  if (fs::exists(path, exists) && !fs::is_regular_file(path, exists)) return path + ": exists and is not a file";
  std::string temp;
  std::string err = writeTempFile(path, data, size, temp);
  if (!err.empty()) return err;
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    fs::remove(temp, ec);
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
    if (fs::exists(f.path, ec) && !fs::is_regular_file(f.path, ec)) return f.path + ": exists and is not a file";
  }
  std::vector<std::string> temps;
  auto dropTemps = [&temps]() {
    std::error_code e;
    for (const std::string& t : temps) fs::remove(t, e);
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
    fs::rename(temps[i], files[i].path, ec);
    if (ec) {
      temps.erase(temps.begin(), temps.begin() + static_cast<std::ptrdiff_t>(i));
      dropTemps();
      return files[i].path + ": cannot write the file";
    }
  }
  return "";
}

}  // namespace torvaio
