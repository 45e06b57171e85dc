// The Linux WAV player behind platformPlaySound: one sound at a time, once or looped, on SDL
// audio opened by the player itself. Requests return at once; a worker thread opens the device,
// checks the header, reads and converts the file, so the frame never waits for a disk or a sound
// server. A file longer than ten minutes plays nothing and is not read past its header; a play,
// a stop or the shutdown ends a load in progress within one slice of reading.
#pragma once
#include <cstdint>

// Stops what plays and starts `path` (a Windows-style path, resolved like every game file).
// A missing or unplayable file, or no audio device, plays nothing.
void sdlSoundPlay(const char* path, bool loop);
// Stops what plays, at once; the device keeps running and outputs silence.
void sdlSoundStop();
// Waits for the worker, closes the device and quits SDL's audio subsystem. Called before the
// process ends; a later play starts everything again.
void sdlSoundShutdown();

// For tests: waits until the worker has handled every request made so far.
void sdlSoundWaitIdle();
// For tests: the bytes read from sound files since the process started.
uint64_t sdlSoundBytesRead();
// For tests: a sound is installed and has not played to its end.
bool sdlSoundPlaying();
