// Voice ports: each belongs to one sound (or one track of a sequence) and
// turns note commands into platform voices through the voice table. A note
// drives one or two voices; each update its levels and pitch are worked out
// from the owner's registers, its own registers, fades and modulators.
#pragma once

#include <cstdint>

int wfzPortInit(const char* text);
void wfzPortTerm();
void wfzPortUpdate(float dt);
void wfzPortSetOutputMode(int mode);

// Port status bits.
inline constexpr uint32_t kWfzPortInUse = 1;
inline constexpr uint32_t kWfzPortPlaying = 2;
inline constexpr uint32_t kWfzPortPaused = 4;

enum WfzPortType : int32_t { kWfzPortPlain = 0, kWfzPortMidi = 1 };

// Port commands: a record is the code, then its arguments.
enum WfzPortCode : int32_t {
  kWfzPortPlayRegion = 0,     // id, resource, set, key, level
  kWfzPortPlayWave = 1,       // id, resource, wave
  kWfzPortMidiNote = 2,       // id, key, level
  kWfzPortRelease = 3,        // id, flag
  kWfzPortReleaseChannel = 4,  // channel, flag
  kWfzPortReleaseAll = 5,     // flag
  kWfzPortStop = 6,           // id
  kWfzPortStopChannel = 7,    // channel
  kWfzPortStopAll = 8,        // -
  kWfzPortSetParam = 9,       // id, register, value, milliseconds, relative
  kWfzPortChannelParam = 10,  // channel, parameter, value
  kWfzPortChannelReset = 11,  // channel
  kWfzPortPause = 12,         // flag
};
// Parameters of kWfzPortChannelParam.
enum WfzMidiParam : int32_t { kWfzMidiBank, kWfzMidiProgram, kWfzMidiVolume, kWfzMidiExpression, kWfzMidiPan, kWfzMidiBend };

struct WfzMidiChannel {
  uint8_t bank, program, volume, expression, pan, bend;
};

// A port owned by a sound (-1: none, the registers read as defaults), or -1
// with "empty port slot".
int32_t wfzPortAlloc(int32_t type, int32_t owner);
void wfzPortFree(int32_t port);
// record[0] is the code; codes 13 and above do nothing.
void wfzPortCommand(int32_t port, const int32_t* record);
uint32_t wfzPortGetStatus(int32_t port);
// 3 when a note with the id exists, 0 when not, -1 for a bad handle.
int wfzPortFindNote(int32_t port, int32_t id);
const WfzMidiChannel* wfzPortGetChannel(int32_t port, int32_t channel);

// What a note holds, for tests and debug displays.
struct WfzNoteInfo {
  int32_t id;
  int32_t resource;
  int32_t voiceCount;
  int32_t voices[2];
  int16_t level, pan, dry, wet, leftGain, rightGain;
  int16_t pitchBase;
  uint8_t levelCurve, panLaw, bendDown, bendUp;
  int32_t fades;  // running fades
  int16_t reg[36];  // registers 2..35 as stored, 0 and 1 unused
  uint16_t valid;
};
// The port's n-th note, oldest first; 0 when there is none.
int wfzPortGetNote(int32_t port, int32_t n, WfzNoteInfo* info);

int32_t wfzPortCountUsed(int32_t* ids, int32_t max);
int32_t wfzPortCountFree(int32_t* ids, int32_t max);
int32_t wfzPortCountUnitUsed();
int32_t wfzPortCountUnitFree();
int32_t wfzPortCountFadeUsed();
int32_t wfzPortCountFadeFree();

// Modulator waveform tables (129 values) and the quarter-wave sine used for
// panning; the interpolated sine S(a) over a 12-bit angle.
const int16_t* wfzPortWaveTable(int waveform);  // null outside 0..5
int32_t wfzPortSine(int32_t angle);
