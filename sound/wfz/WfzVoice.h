// The voice table: every platform voice the back end offers, allocated to
// notes by group, priority and exclusive key, stolen when none is free. The
// back end fills the table, keeps each voice's flags up to date and installs
// the three hooks through which ports start, change and free its voices.
#pragma once

#include <cstdint>

#include "sound/wfz/WfzRes.h"

// Voice flags, kept by the back end.
inline constexpr uint8_t kWfzVoiceBusy = 1;
inline constexpr uint8_t kWfzVoiceSounding = 2;
inline constexpr uint8_t kWfzVoicePaused = 4;
inline constexpr uint8_t kWfzVoiceEnded = 16;
inline constexpr uint8_t kWfzVoiceDecoded = 32;  // decoded data ready

inline constexpr int kWfzVoiceGroups = 8;

// Called with (voice, argument) when a busy voice is taken by another note.
using WfzStealFn = void (*)(int32_t voice, void* arg);

struct WfzVoice {
  int32_t index;
  uint8_t flags;
  uint8_t countdown;  // updates to skip before the flags are refreshed
  int16_t priority;   // lower is more important
  int32_t key;        // exclusive key, 0 for none
  uint32_t age;       // updates since allocation
  WfzStealFn steal;
  void* stealArg;
  int8_t group;
  int32_t platform;  // synthesiser voice or decode slot
};

// What the back end needs to start a voice.
struct WfzVoiceStart {
  int32_t owner;  // sound handle, -1 for none
  int32_t key;
  int32_t priority;
  int32_t format;  // 2 noise, else the wave's format
  int32_t channels;  // channels this voice plays
  int32_t param;  // noise clock, or the wave's bit rate
  uint32_t dataSize;
  uint32_t channelOfs;  // this voice's channel data in the body
  uint32_t dataStart, dataEnd;
  int32_t loopStart;
  uint32_t loopEnd;
  uint32_t reserved;
  uint32_t channelSize;
  const WfzResBody* body;
  int32_t streamBuffer;
};

// Back-end commands to a voice.
enum WfzVoiceCommand : int32_t {
  kWfzVoiceStart = 0,     // start is the record
  kWfzVoiceKeyOff = 1,
  kWfzVoiceStop = 2,
  kWfzVoiceLevels = 3,    // left, right
  kWfzVoiceEffect = 4,    // effect left, right
  kWfzVoicePitch = 5,     // pitch
  kWfzVoicePause = 6,     // flag
  kWfzVoiceEnvelope = 8,  // word 1, word 2
};

using WfzVoiceAllocHook = int32_t (*)(const WfzVoiceStart* start);
using WfzVoiceFreeHook = void (*)(int32_t voice);
using WfzVoiceCommandHook = void (*)(int32_t voice, int32_t code, int32_t a, int32_t b, const WfzVoiceStart* start);

// n records with their indices, all in group 0 with empty ranges; 0 when
// the records cannot be allocated.
int wfzVoiceSetup(int32_t n);
void wfzVoiceRelease();
int32_t wfzVoiceCount();
// Group g covers records first..first+count-1; its search starts at first.
void wfzVoiceSetGroup(int group, int32_t first, int32_t count);
// An index, or -1 when the group has nothing free and nothing to steal.
int32_t wfzVoiceAlloc(int group, int32_t priority, int32_t key);
void wfzVoiceSetSteal(int32_t voice, WfzStealFn fn, void* arg);
uint8_t wfzVoiceGetFlags(int32_t voice);  // 0 for an index outside the table
WfzVoice* wfzVoiceGet(int32_t voice);     // null outside the table
// Counts down each voice's countdown, or ages it by one update.
void wfzVoiceTick();

// The back end's hooks; until it installs its own, allocation gives -1 and
// the others do nothing. A null hook puts the default back.
WfzVoiceAllocHook wfzVoiceSetAllocHook(WfzVoiceAllocHook hook);
WfzVoiceFreeHook wfzVoiceSetFreeHook(WfzVoiceFreeHook hook);
WfzVoiceCommandHook wfzVoiceSetCommandHook(WfzVoiceCommandHook hook);
int32_t wfzVoiceBackAlloc(const WfzVoiceStart* start);
void wfzVoiceBackFree(int32_t voice);
void wfzVoiceBackCommand(int32_t voice, int32_t code, int32_t a = 0, int32_t b = 0,
                         const WfzVoiceStart* start = nullptr);
