// The Linux game's session recorder (TORVA_RECORD=FILE): the keys the game sampled in each
// tick, written when the game ends as a key script that torva-play replays to the same trace.
// It reads only what the game reads and writes only FILE: no frame, trace or other file changes.
//
// Called by the Linux backend: sessionRecordStart from main, sessionRecordTick each time the
// game samples its keys (once a tick, at the start of the tick's input), sessionRecordFinish
// from platformExit.
#pragma once
#include <cstdint>
#include <string>

// Starts a recording into `path` (nothing when it is null or empty). `level` is the game's
// level argument (null for none) and `folder` the game's current folder, both told in the
// script's opening comment, which says how to replay it.
void sessionRecordStart(const char* path, const char* level, const char* folder);
bool sessionRecording();
// One tick as sampled: whether the game window had the focus, and the keys held (bit i is
// kKeyScriptNames[i]; an unfocused tick's keys are not read by the game and not kept).
void sessionRecordTick(bool focused, uint32_t held);
// The key script of the ticks so far.
std::string sessionRecordScript();
// Writes the script to the file (whole, under a temporary name first, then moved into place)
// and ends the recording. Returns the line to tell: what was written, or why nothing was.
std::string sessionRecordFinish();
