// A layering probe: linked with one layer whole and only the layers below it (CMakeLists.txt),
// it builds only when that layer calls nothing above it. It runs nothing.
#include <cstdint>

#ifdef TORVA_PROBE_WINDOW_PROC
// The shell's window procedure, which the headless backend's message pump calls; a layer
// below the shell links without it.
intptr_t windowProc(uintptr_t, uint32_t, uintptr_t, intptr_t) { return 0; }
#endif

int main() { return 0; }
