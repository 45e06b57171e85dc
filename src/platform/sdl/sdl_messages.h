// What the Linux game tells on its own standard streams: one-line diagnostics on standard
// error and the text of --help. Nothing here reaches a frame, a trace or a file.
#pragma once

// One line "torva: TEXT" on standard error, printf-style. Any thread may call it (the sound
// worker does); each line is written by one call, so lines do not mix.
__attribute__((format(printf, 1, 2))) void sdlDiagnostic(const char* format, ...);

// The text of `torva --help`: the command line, the controls and the files, as the README
// gives them.
extern const char kUsageText[];
