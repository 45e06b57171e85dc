// The one translation unit that holds toml++'s implementation (the parser); every other tool
// source includes toml++ as declarations only (TOML_HEADER_ONLY=0). Built into each tool, so no
// tool needs a toml++ library at run time, on Linux or on Windows.
#define TOML_IMPLEMENTATION
#include <toml++/toml.h>
