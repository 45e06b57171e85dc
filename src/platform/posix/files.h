// The file service over POSIX (the platform file calls), shared by the Linux and headless
// backends. '\' in a path is a
// separator; a path that does not exist as written is matched component by component without
// regard to case, so level packs made on Windows work unchanged.
#pragma once
#include <cstdint>
#include <string>

#include "platform/platform.h"

// The path as this machine spells it: separators turned to '/', and each component that does
// not exist as written replaced by an entry of the same name in another case, if there is one.
std::string posixResolvePath(const char* path);
