// The Windows console shows the tools' UTF-8 messages: while a tool runs, a console it writes to
// takes UTF-8 (the code page it had is put back at the end). Output to a file or a pipe is left
// as it is: the bytes are UTF-8 there anyway.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>

#include "files.h"

namespace torvaio {

namespace {
UINT consoleCodePage = 0;   // the console's output code page before the tool changed it
void restoreConsole() { SetConsoleOutputCP(consoleCodePage); }
bool isConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}
}  // namespace

void useUtf8Console() {
  if (consoleCodePage != 0 || !(isConsole(STD_OUTPUT_HANDLE) || isConsole(STD_ERROR_HANDLE))) return;
  consoleCodePage = GetConsoleOutputCP();
  if (consoleCodePage == 0 || consoleCodePage == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  std::atexit(restoreConsole);
}

}  // namespace torvaio
