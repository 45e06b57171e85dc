// Where a tool has moved the game's assets folder: the game's relative "assets\..." paths are
// opened in another folder, and its texture pack from another file. The game itself never sets
// it, so every path it opens is passed on exactly as it was given.
#pragma once
#include <string>

// The path to open for `path`: itself unless a redirect is set (platformRedirectAssets) and its
// first component is "assets" (in any case, as the game's names are matched).
std::string redirectAssetPath(const char* path);
