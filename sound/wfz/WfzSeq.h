// The sequencer: the calls the system unit and the sound handlers make into it.
#pragma once

#include <cstdint>

int wfzSeqInit(const char* text);
void wfzSeqTerm();
void wfzSeqUpdate(float dt);

inline constexpr uint32_t kWfzSeqPlaying = 2;

// Sequence commands: a record is the code, then its arguments.
enum WfzSeqCode : int32_t {
  kWfzSeqStartBank = 0,    // track, resource, group, number
  kWfzSeqStartStream = 1,  // track, format, time base
  kWfzSeqRelease = 2,      // track, flag
  kWfzSeqStopAll = 5,
  kWfzSeqPause = 6,        // flag
};

// A sequence slot owned by a sound, or -1 with "empty sequence slot".
int32_t wfzSeqAlloc(int32_t owner);
void wfzSeqFree(int32_t seq);
void wfzSeqCommand(int32_t seq, const int32_t* record);
uint32_t wfzSeqGetStatus(int32_t seq);  // 0 for a bad handle
