// torva-edit's folders for Play on a POSIX system: scratch folders under /tmp and symbolic links
// into the user's folders.
#include <stdlib.h>

#include <filesystem>

#include "platform.h"

namespace torvaedit {

std::string makeScratchFolder(std::string& error) {
  char name[] = "/tmp/torva-edit-play.XXXXXX";
  if (mkdtemp(name) == nullptr) {
    error = "cannot make a scratch folder in /tmp";
    return "";
  }
  return name;
}

bool placeEntry(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::create_symlink(from, to, ec);  // never replaces an entry already there
  return !ec;
}

}  // namespace torvaedit
