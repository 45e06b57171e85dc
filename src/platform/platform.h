// The only door to the operating system: plain functions, implemented once per backend
// (win32/, sdl/, headless/). The engine core calls nothing else outside the C++ standard library.
// Every call comes from the one thread the process starts with.
#pragma once
#include <cstdint>

// ---- Process ------------------------------------------------------------------------------
// The whole command line as one NUL-terminated string, program name first (GetCommandLineA).
const char* platformCommandLine();
// Ends the process with this exit code (0 normal end, 2 preview failure). Called only by the
// backend's own entry point with the code the engine returned.
[[noreturn]] void platformExit(uint32_t code);
// The whole program, which the core provides and the backend's entry point (WinMain, main)
// calls: command line, preview switch, start-up, main loop, shutdown. Returns the process exit
// code, which the entry point passes to platformExit.
uint32_t engineMain();

// ---- Time ---------------------------------------------------------------------------------
uint32_t platformTicks();            // milliseconds since some start, wraps at 2^32 (GetTickCount)
// Waits before the next pass of a polling loop: the game's loop passes the tick (platformTicks'
// count) its next frame is due at, the preview server kNextPoll. Win32 yields for about 1 ms
// (Sleep(1)) whatever it is given; a backend may sleep until the due tick instead, never past it.
constexpr uint32_t kNextPoll = 0;   // no due tick: about 1 ms
void platformWait(uint32_t dueTick);
void platformTimerPeriodBegin();     // timeBeginPeriod(1); the result is ignored
void platformTimerPeriodEnd();       // timeEndPeriod(1)

// ---- Window, messages, presentation -------------------------------------------------------
// Message numbers the core's windowProc understands (the Win32 values).
constexpr uint32_t kMsgDestroy = 0x0002;  // WM_DESTROY
constexpr uint32_t kMsgKeyDown = 0x0100;  // WM_KEYDOWN, wParam = virtual-key code
constexpr uint32_t kMsgQuit = 0x0012;     // WM_QUIT

// The one function of the core the platform calls back: the shell's window procedure, given
// every message platformDrainMessages dispatches (and, on Win32, every message the window
// receives).
intptr_t windowProc(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

uintptr_t platformModuleHandle();    // GetModuleHandleA(NULL)
// Registers the window class (its procedure forwards every message to the core's windowProc),
// creates the window with a 1280 x 960 client area at outer position (100, 50), shows and updates
// it. Returns the window handle; the result is not tested by the caller.
uintptr_t platformOpenWindow(uintptr_t module, const char* className, const char* title);
uintptr_t platformGetDc(uintptr_t window);                 // GetDC
void platformReleaseDc(uintptr_t window, uintptr_t dc);    // ReleaseDC
// Removes and dispatches every pending message (to windowProc). Returns true as soon as a
// WM_QUIT is removed; the messages after it stay queued.
bool platformDrainMessages();
void platformPostQuit();                                   // PostQuitMessage(0)
intptr_t platformDefWindowProc(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Shows the 320 x 240 frame (0x00RRGGBB, top row first) as 1280 x 960 at the top-left corner
// of the client area, each pixel a 4 x 4 block (StretchDIBits).
void platformPresent(uintptr_t dc, const uint32_t* frame);

// ---- Keyboard and mouse -------------------------------------------------------------------
// Virtual-key codes (the Win32 values) of the keys the game polls and the shell watches.
constexpr int32_t kVkLButton = 0x01, kVkTab = 0x09, kVkShift = 0x10, kVkControl = 0x11,
                  kVkEscape = 0x1B, kVkSpace = 0x20, kVkLeft = 0x25, kVkUp = 0x26,
                  kVkRight = 0x27, kVkDown = 0x28, kVkA = 0x41, kVkC = 0x43, kVkD = 0x44,
                  kVkE = 0x45, kVkM = 0x4D, kVkR = 0x52, kVkS = 0x53, kVkW = 0x57,
                  kVkF12 = 0x7B;

uintptr_t platformForegroundWindow();     // GetForegroundWindow
uint16_t platformAsyncKeyState(int32_t virtualKey);  // GetAsyncKeyState; bit 15 = down now

// ---- Files (paths relative to the current directory; '\' separates components) ------------
using PlatformFile = intptr_t;
constexpr PlatformFile kInvalidFile = -1;
// CreateFileA(GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL).
// Only a regular file opens: a folder, a pipe or a device fails as a missing file does, and the
// open never waits for a peer (POSIX opens without blocking, then checks the type).
PlatformFile platformOpenRead(const char* path);
// Creates the file that is written in full and then moved over its destination with
// platformReplaceFile; `name` (room for `capacity` bytes with the NUL) receives the name it was
// created under, the one to pass on to platformReplaceFile or platformDeleteFile.
// Win32: CreateFileA(path, GENERIC_WRITE, share 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL), and the
// name is `path`. POSIX: a new file only (O_CREAT | O_EXCL | O_NOFOLLOW), so a link or a file
// someone else placed there is never written through; a regular file at the name is a leftover of
// a run killed mid-write and is removed first, anything else (a link, a pipe, a folder) is left
// alone and a fresh name ("path.1" to "path.15") is taken. The last component is used as written.
PlatformFile platformCreateTemporary(const char* path, char* name, uint32_t capacity);
// Closes a file of platformCreateTemporary once its data is on the disk (fsync on POSIX;
// CloseHandle alone on Win32). False when the data may not have been stored; closed either way.
bool platformFinishWrite(PlatformFile file);
// ReadFile / WriteFile: true when the call succeeded; *done receives the byte count.
bool platformRead(PlatformFile file, void* buffer, uint32_t count, uint32_t* done);
bool platformWrite(PlatformFile file, const void* buffer, uint32_t count, uint32_t* done);
uint32_t platformFileSize(PlatformFile file);   // GetFileSize; 0xFFFFFFFF on failure
void platformClose(PlatformFile file);          // CloseHandle
// Moves `from` over `to`, replacing it (MoveFileExA with MOVEFILE_REPLACE_EXISTING / rename).
// A read-only `to` is kept and the move fails, on every backend.
bool platformReplaceFile(const char* from, const char* to);
void platformDeleteFile(const char* path);

// ---- Sound --------------------------------------------------------------------------------
constexpr uint32_t kSndSync = 0x0;
constexpr uint32_t kSndAsync = 0x1;
constexpr uint32_t kSndNoDefault = 0x2;
constexpr uint32_t kSndLoop = 0x8;
constexpr uint32_t kSndFilename = 0x20000;
// PlaySoundA(path, NULL, flags). A null path stops the sound playing. A missing or unreadable
// file plays nothing. One sound at a time: a new one replaces the one playing.
void platformPlaySound(const char* path, uint32_t flags);

// ---- Messages to whoever started the game (the Linux port's additions) ------------------
// None of these changes a frame, a trace or a file. The Win32 game shows no message and makes
// no call for them; the Linux game writes to standard error; the headless backend keeps them
// for tests.

// One line about something the player would otherwise not learn (a level that did not load
// and why). Linux: "torva: LINE" on standard error. Called from the frame's thread.
void platformDiagnostic(const char* line);
// True when successful steps are told too (Linux: the environment holds TORVA_VERBOSE=1).
bool platformVerbose();
// Why `path` (as platformOpenRead takes it) cannot be opened for reading, in words: "the file
// does not exist", "there is no folder \"assets\" in /home/ann", ...; "" when it can be
// opened or the platform does not tell. The text stays valid until the next call.
const char* platformFileProblem(const char* path);

// ---- Shared block and editor process (preview mode) --------------------------------------
// Opens the named shared-memory object and maps `size` bytes of it read-write; null on any
// failure (no such object, a name the platform cannot take, an object smaller than `size`).
// Should the object shrink under the mapping later (POSIX; a Windows mapping cannot), the next
// touch of a lost page ends the process with exit code 2 and nothing else, as a bad block does.
void* platformOpenSharedBlock(const char* name, uint32_t size);
// Opens the editor process for waiting (SYNCHRONIZE); false on failure (process id 0 included).
bool platformOpenEditorProcess(uint32_t processId);
// True once the editor process has ended; a failed query counts as still running.
bool platformEditorProcessEnded();
// Unmaps the block, closes the editor process handle, then the mapping (the clean exit).
void platformCloseSharedBlock();
