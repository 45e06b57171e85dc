// torva-edit's folders on a POSIX system: its settings folder, scratch folders under /tmp and
// symbolic links into the user's folders.
#include <stdlib.h>

#include <cstdlib>

#include <filesystem>

#include "platform.h"
#include "recovery.h"

namespace torvaedit {

std::string configFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config != nullptr && config[0] != 0) return std::string(config) + "/torva-edit";
  if (home != nullptr && home[0] != 0) return std::string(home) + "/.config/torva-edit";
  return "";
}

std::string recoveryFolder() { return stateFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")); }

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
