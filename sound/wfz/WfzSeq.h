// The sequencer: sequence slots owned by sounds, each running tracks that read
// timed messages (the library's own language or MIDI channel events) from a
// bank's sequence record or a sound's stream buffer and send them to a voice
// port of their own. Runs on the game thread inside the library update.
#pragma once

#include <cstdint>

int wfzSeqInit(const char* text);
void wfzSeqTerm();
void wfzSeqUpdate(float dt);

// Sequence status bits.
inline constexpr uint32_t kWfzSeqInUse = 1;
inline constexpr uint32_t kWfzSeqPlaying = 2;
inline constexpr uint32_t kWfzSeqPaused = 4;

// Sequence commands: a record is the code, then its arguments.
enum WfzSeqCode : int32_t {
  kWfzSeqStartBank = 0,    // track, resource, group, number
  kWfzSeqStartStream = 1,  // track, format, time base
  kWfzSeqRelease = 2,      // track, flag
  kWfzSeqReleaseAll = 3,   // flag
  kWfzSeqStop = 4,         // track
  kWfzSeqStopAll = 5,      // -
  kWfzSeqPause = 6,        // flag
};

enum WfzSeqFormat : int32_t { kWfzSeqLanguage = 0, kWfzSeqMidi = 1 };

// A sequence slot owned by a sound, or -1 with "empty sequence slot".
int32_t wfzSeqAlloc(int32_t owner);
void wfzSeqFree(int32_t seq);
void wfzSeqCommand(int32_t seq, const int32_t* record);
uint32_t wfzSeqGetStatus(int32_t seq);  // 0 for a bad handle

// The generator behind the language's random values: one for the library,
// seeded 1 at initialisation, so a replay draws the same values.
void wfzSeqSetRandomSeed(uint32_t seed);
int32_t wfzSeqRandom();  // 0..2^31-1

// What a track holds, for tests and debug displays.
struct WfzSeqTrackInfo {
  int32_t track;
  int32_t port;
  int32_t resource;
  int32_t streamBuffer;
  int32_t source;  // 0 memory, 1 stream
  int32_t format;
  int32_t timeBase;
  int32_t readPos;  // bytes from the data start (memory tracks)
  int32_t dataSize;
  int32_t wait;  // microseconds
  float usPerTick;
  bool ended;
  bool leaveLoops;
  uint16_t mono, held;
  int32_t loopDepth;  // -1 when no loop is open
  uint8_t loopCount[4];
  uint8_t dataEntry[16];
};
// The sequence's n-th track, oldest first; 0 when there is none.
int wfzSeqGetTrack(int32_t seq, int32_t n, WfzSeqTrackInfo* info);

int32_t wfzSeqCountUsed(int32_t* ids, int32_t max);
int32_t wfzSeqCountFree(int32_t* ids, int32_t max);
int32_t wfzSeqCountUnitUsed();
int32_t wfzSeqCountUnitFree();
