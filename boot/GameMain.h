// The game main and the game's threads: set-up, the 30 Hz frame loop and the
// tear-down; the game thread, the VBlank thread, the exit and power callbacks.
#pragma once

#include <cstdint>

#include "flow/CMRelaunch.h"

struct Options;

// The program's start-up after the options are parsed: creates the game
// thread "vosk" and the "VBlank" thread and waits for the game to end.
int RunGame(const Options& options);

// False, with a message, when --replay names a file that cannot be read or a
// --record or --replay path is too long: the run must not start on the live
// pad instead. Needs the file devices set up.
bool CheckPadFileOptions(const Options& options);

int GameThreadMain(void* arg);
int GameMain();

void StartVBlankThread();
// On the host the VBlank thread is stopped and joined when the game ends, so
// a run (or a test) leaves no thread behind.
void StopVBlankThread();
int VBlankThreadMain(void* arg);
uint32_t GetVBlankRounds();  // rounds the VBlank thread has made

int OnExitGame(int count, uint32_t arg, void* common);
// Every way out: until the link has terminated (at most
// kExitLinkWaitVblanks), its disconnect, its update and a vblank.
void EndAdhocLink();
int OnPowerEvent(int count, uint32_t powerEvent, void* argument);
void RegisterPowerCallback();
void UnregisterPowerCallback();

void ClearFpuExceptionEnables();
void SetFpuRoundTowardZero();

// Frames the last GameMain ran and how long they took on the host clock.
struct FrameLoopStats {
  uint32_t frames;
  uint64_t micros;
  uint64_t frameHash;  // of every displayed frame, in counted runs only
  bool missingFile;    // the run ended because a disc file was missing or unreadable
  bool keyFileUnwritten;  // a pad recording could not be written
};
FrameLoopStats GetFrameLoopStats();

// Test seam: sees the name of every set-up, frame and tear-down call as it is
// made, on the game thread. Null removes it.
using BootStepHook = void (*)(const char* step, void* user);
void SetBootStepHook(BootStepHook hook, void* user);

// How long OnExitGame lets the ad-hoc link take to end (about 3 seconds).
inline constexpr int kExitLinkWaitVblanks = 180;
