// The assets redirect of platformRedirectAssets, shared by the file services of both systems.
#include "platform/asset_redirect.h"

#include "platform/platform.h"

namespace {
struct AssetRedirect {
  std::string folder;   // stands for "assets"; empty = no redirect
  std::string pack;     // stands for "assets\textures\texturepack.bin"; empty = the folder's own
};
AssetRedirect redirect;

bool isSeparator(char c) { return c == '\\' || c == '/'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// True when `text` equals the lower-case `word` without regard to case, '\' and '/' alike.
bool samePath(const std::string& text, const char* word) {
  size_t i = 0;
  for (; i < text.size() && word[i] != '\0'; ++i) {
    const char a = lower(text[i]), b = word[i];
    if (!(a == b || (isSeparator(a) && isSeparator(b)))) return false;
  }
  return i == text.size() && word[i] == '\0';
}
}  // namespace

void platformRedirectAssets(const char* folder, const char* pack) {
  redirect = AssetRedirect{folder ? folder : "", pack ? pack : ""};
}

std::string redirectAssetPath(const char* path) {
  if (path == nullptr) return std::string();
  const std::string p = path;
  if (redirect.folder.empty() || p.size() < 7 || !samePath(p.substr(0, 6), "assets") || !isSeparator(p[6])) {
    return p;
  }
  const std::string rest = p.substr(7);
  if (!redirect.pack.empty() && samePath(rest, "textures/texturepack.bin")) return redirect.pack;
  return redirect.folder + "/" + rest;
}
