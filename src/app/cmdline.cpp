// The command line: the program name is skipped and the one argument copied into commandArg.
#include "app/app.h"
#include "platform/platform.h"

void parseCommandLineText(const char* line, char* out) {
  out[0] = '\0';
  if (line == nullptr) return;
  const char* p = line;
  // Program name: quoted up to the closing quote, otherwise up to the first blank (a tab does
  // not end an unquoted name). A line that ends inside the name has no argument.
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ') ++p;
  }
  if (*p == '\0') return;
  ++p;
  while (*p == ' ' || *p == '\t') ++p;
  bool quoted = false;
  if (*p == '"') {
    quoted = true;
    ++p;
  }
  uint32_t length = 0;
  while (*p != '\0' && *p != '"' && (quoted || (*p != ' ' && *p != '\t'))) {
    if (length == kCommandArgMaxChars) {   // a 259th character: the argument is dropped
      out[0] = '\0';
      return;
    }
    out[length++] = *p++;
  }
  out[length] = '\0';
}

void parseCommandLine() { parseCommandLineText(platformCommandLine(), shell.commandArg); }
