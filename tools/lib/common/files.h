// Files as every tool reads and writes them: a whole file read with a size bound, and files
// written under a temporary name in their folder, then renamed over the destination.
//
// Paths: every path a tool holds as text is UTF-8, on Windows too. There the command line is
// taken in UTF-16 (Utf8Arguments) and every file is opened with the system's wide calls, so a
// folder such as "C:\Spiele\Übungen" or a file "новый.toml" works like an ASCII one. Build a
// std::filesystem::path from such text only with toPath, and turn one back with fromPath: the
// standard library's own conversions of char text on Windows use the ANSI code page one way
// and UTF-8 the other.
//
// Lifetimes: nothing here keeps state between calls; a temporary file lives only inside one
// call and is removed by it on every failure. Utf8Arguments keeps its strings while it lives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvaio {

// The path named by UTF-8 text, and the UTF-8 text of a path (on Linux both are the bytes as
// they are). Text that is not UTF-8 is taken byte for byte.
std::filesystem::path toPath(std::string_view utf8);
std::string fromPath(const std::filesystem::path& path);

// `parent` / `child` as UTF-8 text (either may name a folder with non-ASCII letters).
std::string joinPath(std::string_view parent, std::string_view child);

// The program's arguments as UTF-8: on Windows rebuilt from the wide command line (the narrow
// argv there is in the ANSI code page, which cannot spell most names), elsewhere argv itself.
// Hand argc() and argv() to the command-line parser in place of main's; arguments that are not
// main's own (a test's) are taken as they are.
class Utf8Arguments {
 public:
  Utf8Arguments(int argc, char** argv);
  Utf8Arguments(const Utf8Arguments&) = delete;
  Utf8Arguments& operator=(const Utf8Arguments&) = delete;
  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;   // into strings_, ending with a null pointer
};

#ifdef _WIN32
// Makes a console the tool writes to show UTF-8 until the tool ends (Utf8Arguments does it).
void useUtf8Console();
#endif

// fopen by a UTF-8 path (the wide call on Windows); nullptr when it cannot be opened.
std::FILE* openStdio(const std::string& path, const char* mode);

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

// Why a file cannot be read as one, in the words a message gives after the file's name: "does
// not exist", "is a folder", "is a pipe or device", "is larger than the limit of N bytes", or
// "cannot be read" (no permission, a failed read); "" when readFileBounded would read it.
std::string fileProblem(const std::string& path, size_t maxBytes = kMaxInputBytes);
// readFileBounded, with "PATH: " + fileProblem as `error` when it fails.
bool readFileExplained(const std::string& path, std::vector<uint8_t>& out, std::string& error,
                       size_t maxBytes = kMaxInputBytes);
// "" when a new file can be made in `folder` (one is made and removed again); otherwise why
// not, in words: "the folder assets does not exist", or "permission denied (assets is a link
// to /usr/share/torva/assets)".
std::string folderWriteProblem(const std::string& folder);

// Writes the bytes to a new temporary file in the destination's folder, created so that it
// never reuses an existing file; its name goes to `temp`. Returns an error text or "" (on
// failure nothing is left behind); a file that cannot be made says why (folderWriteProblem).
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
