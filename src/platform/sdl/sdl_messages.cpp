// The Linux game's own lines on standard error, and the text of `torva --help` (also the
// source of the game's man page).
#include "platform/sdl/sdl_messages.h"

#include <cstdarg>
#include <cstdio>

// Formats the game's diagnostics into a buffer on the caller's stack and sends each to standard
// error with a prefix and a newline, and holds the fixed help text that main prints for --help.
// The two share no state, and nothing has to be set up before either is used.
void sdlDiagnostic(const char* format, ...) {
  char line[4096];
  va_list args;
  va_start(args, format);
  // The size passed here bounds the write: text beyond 4095 characters is cut and still ends in a
  // null, so a long path or SDL error shortens the message instead of overrunning the buffer.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // The finished text goes in as an argument, not as the format, so a percent sign in a file name
  // or error is printed as it stands. The newline is added here, so callers pass none.
  std::fprintf(stderr, "torva: %s\n", line);
}

// The adjacent literals join into one string, so every line needs its own \n. The header's extern
// declaration gives this const array external linkage; without it the name would be local to this
// source and main could not link to it. main writes it with fputs, which adds no newline and
// treats percent signs as plain text.
const char kUsageText[] =
    "Usage: torva [LEVEL]\n"
    "   or: torva --preview:NAME\n"
    "Play Torva Engine 3D, a first-person game drawn by integer ray casting.\n"
    "\n"
    "Command line:\n"
    "  LEVEL            a level file; without one \"assets\\map.dat\", and the\n"
    "                   built-in level when that cannot be loaded\n"
    "  --preview:NAME   serve an external level editor through the shared block NAME\n"
    "  --help           print this help and exit\n"
    "  --version        print the version and exit\n"
    "Only the first argument counts; quote it when it holds blanks. A level name\n"
    "without a leading separator, not starting with \"assets\\\", is read from under\n"
    "assets\\. \"\\\" separates path components, and a name that does not exist as\n"
    "written is matched without regard to case. The game ends with exit code 0 (1\n"
    "when no window can be opened); the preview server with 0, or 2 on a bad block\n"
    "or request.\n"
    "\n"
    "Controls:\n"
    "  W / Up, S / Down     walk forward, back\n"
    "  A, D                 step sideways left, right\n"
    "  Left, Right          turn\n"
    "  Shift                run while held\n"
    "  E or Space           open or close the door ahead, enter the portal ahead\n"
    "  Space, Ctrl or the left mouse button   fire\n"
    "  M                    minimap on or off\n"
    "  C                    play the level's cutscene; Tab skips it\n"
    "  R                    restart the level after death\n"
    "  F12                  save the frame as screenshot.bmp\n"
    "  F11 or Alt+Enter     full screen on or off\n"
    "  Esc                  quit\n"
    "Keys are read by their position on the keyboard while the window has the focus.\n"
    "\n"
    "Files (relative to the current folder, which holds the game's assets folder):\n"
    "  assets/map.dat                    the first level (or the one named)\n"
    "  assets/textures/texturepack.bin   textures (optional; generated otherwise)\n"
    "  assets/sounds/*.wav               sounds that a level's script names\n"
    "  screenshot.bmp                    written by F12, replacing the previous one\n"
    "\n"
    "Environment:\n"
    "  TORVA_VERBOSE=1   also tell on standard error which level files were loaded\n"
    "  TORVA_RECORD=FILE record the session's keys, tick by tick, into FILE: a key\n"
    "                    script that torva-play replays to the same game\n"
    "A level that cannot be loaded, and sound that cannot play, are told on standard\n"
    "error as one line each.\n";
