// The starting level of `torva-level new`: a complete, valid, commented source to build on.
#pragma once
#include <string>

namespace torvalevel {

// The source for a level that will be compiled to `levelName` (its portal leads back there).
std::string starterLevel(const std::string& levelName);

}  // namespace torvalevel
