// Files as every tool reads and writes them: a whole file read with a size bound, and files
// written under a temporary name in their folder, then renamed over the destination.
//
// Lifetimes: nothing here keeps state between calls; a temporary file lives only inside one
// call and is removed by it on every failure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace torvaio {

// A rejected input: the message already names the file and the place.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The largest file a tool reads unless it asks for less: far above any level (about 1.6 MB at
// the most records), texture pack (1 MB) or source, so only a hostile or wrong file meets it.
constexpr size_t kMaxInputBytes = size_t(64) << 20;

enum class ReadStatus {
  Ok,
  CannotRead,   // missing, a folder, a FIFO or device, or a read that failed before the end
  TooLarge,     // more than the bound; nothing past the bound is read
};

// The whole of a regular file, at most `maxBytes` of it. The file is opened without blocking,
// so a FIFO put in a file's place is refused rather than waited on.
ReadStatus readFileBounded(const std::string& path, size_t maxBytes, std::vector<uint8_t>& out);

// Nothing for a file that cannot be read to its end or is over the bound.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t maxBytes = kMaxInputBytes);

// Writes the bytes to a new temporary file in the destination's folder, created so that it
// never reuses an existing file; its name goes to `temp`. Returns an error text or "" (on
// failure nothing is left behind).
std::string writeTempFile(const std::string& path, const void* data, size_t size, std::string& temp);

// Writes the bytes under a temporary name in the destination's folder and renames it over the
// destination, so a failure never leaves a half-written file. Returns an error text or "".
std::string writeFileAtomic(const std::string& path, const void* data, size_t size);
std::string writeFileAtomic(const std::string& path, const std::string& text);
std::string writeFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);

// Several files, all or none: each is written under a temporary name first, and the names are
// put in place only when every one is complete. A destination that exists as anything but a
// file is refused before anything is written.
struct OutputFile {
  std::string path;
  std::vector<uint8_t> bytes;
};
std::string writeFilesAtomic(const std::vector<OutputFile>& files);

}  // namespace torvaio
