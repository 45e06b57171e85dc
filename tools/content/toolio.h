// Helpers shared by the content tools: whole-file reading, all-or-nothing writing (temporary
// file then rename), scratch files and folders, Windows-1251 text conversion, and errors that
// name file and line. Builds for Linux and for 32-bit Windows.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace toolio {

#ifdef _WIN32
inline int createExclusive(const char* path) {
  return ::_open(path, _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}
inline int writeSome(int fd, const void* p, size_t n) {
  return ::_write(fd, p, static_cast<unsigned>(n > 0x40000000u ? 0x40000000u : n));
}
inline int closeFile(int fd) { return ::_close(fd); }
inline unsigned processId() { return static_cast<unsigned>(::_getpid()); }
#else
inline int createExclusive(const char* path) { return ::open(path, O_CREAT | O_EXCL | O_WRONLY, 0644); }
inline long writeSome(int fd, const void* p, size_t n) { return static_cast<long>(::write(fd, p, n)); }
inline int closeFile(int fd) { return ::close(fd); }
inline unsigned processId() { return static_cast<unsigned>(::getpid()); }
#endif

// A name "<stem>.<pid>.<n>" not yet taken in `dir`; `make` creates it (a file or a folder) and
// says whether it did. Another process or a leftover may hold a name: the next number is tried.
template <typename Make>
inline std::string uniqueName(const std::filesystem::path& dir, const std::string& stem, Make make) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = (dir / (stem + "." + std::to_string(processId()) + "." + std::to_string(counter++))).string();
    if (make(name)) return name;
    if (errno != EEXIST) break;
  }
  return "";
}

// Creates a new empty file in `dir` and opens it for writing; the descriptor goes to `fd`.
// "" when no file could be made.
inline std::string createTempFile(const std::filesystem::path& dir, const std::string& stem, int& fd) {
  fd = -1;
  return uniqueName(dir, stem, [&fd](const std::string& name) {
    fd = createExclusive(name.c_str());
    return fd >= 0;
  });
}

// Writes all the bytes to `fd`; false on any short write.
inline bool writeAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    auto n = writeSome(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A new empty folder under the system's temporary folder; "" when none could be made.
inline std::string createScratchDir(const std::string& stem) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return "";
  return uniqueName(base, stem, [](const std::string& name) {
    std::error_code e;
    if (std::filesystem::create_directory(name, e)) return true;
    errno = e ? e.value() : EEXIST;
    return false;
  });
}

// A file in the system's temporary folder holding the bytes; "" when it could not be written.
inline std::string writeScratchFile(const std::string& stem, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return "";
  int fd;
  std::string name = createTempFile(base, stem, fd);
  if (name.empty()) return "";
  bool ok = writeAll(fd, bytes.data(), bytes.size());
  if (closeFile(fd) != 0) ok = false;
  if (!ok) {
    std::filesystem::remove(name, ec);
    return "";
  }
  return name;
}

// A rejected input: the message already names the file and the place.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Nothing for a folder or a file that cannot be read to its end.
inline std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Writes the bytes to a new temporary file in the destination's folder; its name goes to
// `temp`. Returns an error text or "" (on failure nothing is left behind).
inline std::string writeTempFile(const std::string& path, const void* data, size_t size, std::string& temp) {
  namespace fs = std::filesystem;
  fs::path dest(path);
  fs::path dir = dest.parent_path().empty() ? fs::path(".") : dest.parent_path();
  int fd;
  std::string name = createTempFile(dir, "." + dest.filename().string(), fd);
  if (name.empty()) return path + ": cannot create a file in " + dir.string();
  bool ok = writeAll(fd, data, size);
  if (closeFile(fd) != 0) ok = false;
  if (!ok) {
    std::error_code ec;
    fs::remove(name, ec);
    return path + ": cannot write the file";
  }
  temp = name;
  return "";
}

// Writes the bytes under a temporary name in the destination's folder and renames it over the
// destination, so a failure never leaves a half-written file. Returns an error text or "".
inline std::string writeFileAtomic(const std::string& path, const void* data, size_t size) {
  std::string temp;
  std::string err = writeTempFile(path, data, size, temp);
  if (!err.empty()) return err;
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return path + ": cannot write the file";
  }
  return "";
}

// Several files, all or none: each is written under a temporary name first, and the names are
// put in place only when every one is complete. A destination that exists as anything but a
// file is refused before anything is written.
struct OutputFile {
  std::string path;
  std::vector<uint8_t> bytes;
};
inline std::string writeFilesAtomic(const std::vector<OutputFile>& files) {
  namespace fs = std::filesystem;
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

inline std::string writeFileAtomic(const std::string& path, const std::string& text) {
  return writeFileAtomic(path, text.data(), text.size());
}

// Unicode code points of the Windows-1251 bytes 0x80..0xBF (0 = no character at that byte).
inline constexpr uint16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The code point of one Windows-1251 byte, or -1 where the code page has none (0x98).
inline int32_t cp1251ToUnicode(uint8_t b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  uint16_t u = kCp1251High[b - 0x80];
  return u == 0 ? -1 : u;
}

inline int32_t unicodeToCp1251(uint32_t u) {
  if (u < 0x80) return static_cast<int32_t>(u);
  if (u >= 0x0410 && u <= 0x044F) return static_cast<int32_t>(0xC0 + (u - 0x0410));
  for (int i = 0; i < 64; ++i) {
    if (kCp1251High[i] == u) return 0x80 + i;
  }
  return -1;
}

// UTF-8 to Windows-1251. On failure returns false and sets `bad` to the offending character.
inline bool utf8ToCp1251(const std::string& in, std::string& out, std::string& bad) {
  out.clear();
  size_t i = 0;
  while (i < in.size()) {
    auto c = static_cast<uint8_t>(in[i]);
    uint32_t u;
    size_t len;
    if (c < 0x80) { u = c; len = 1; }
    else if ((c & 0xE0) == 0xC0) { u = c & 0x1F; len = 2; }
    else if ((c & 0xF0) == 0xE0) { u = c & 0x0F; len = 3; }
    else { u = c & 0x07; len = 4; }
    if (i + len > in.size()) { bad = in.substr(i); return false; }
    for (size_t k = 1; k < len; ++k) u = (u << 6) | (static_cast<uint8_t>(in[i + k]) & 0x3F);
    int32_t b = unicodeToCp1251(u);
    if (b < 0) { bad = in.substr(i, len); return false; }
    out.push_back(static_cast<char>(b));
    i += len;
  }
  return true;
}

inline void appendUtf8(std::string& out, uint32_t u) {
  if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

}  // namespace toolio
