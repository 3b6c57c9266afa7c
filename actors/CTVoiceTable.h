// Voice selection: which column of the voice table a character speaks from,
// the sound id of a kind, the guards that keep grouped actors from
// speaking over each other, and the sword model names.
#pragma once

#include <cstdint>

namespace actors {

inline constexpr int32_t kVoiceKinds = 19;

// Columns of the voice table: the named characters, then groups A..F and S.
enum VoiceColumn : int32_t {
  kVoiceNone = -1,
  kVoice1,
  kVoice2,
  kVoice6,
  kVoice7,
  kVoice8,
  kVoice9,
  kVoice10,
  kVoice13,
  kVoice14,
  kVoice15,
  kVoiceA,
  kVoiceB,
  kVoiceC,
  kVoiceD,
  kVoiceE,
  kVoiceF,
  kVoiceS,
};

// type: the status type id (top bit ignored); playerVoice and altVoice: the
// class's bytes.
int32_t GetVoiceColumn(uint32_t type, bool playerVoice, bool altVoice);
// The sound id, or -1 for nothing. random(n) gives 0..n-1.
int32_t GetVoiceSoundId(int32_t column, int32_t kind, int32_t variant, uint32_t (*random)(uint32_t));
// The guard of a grouped column: true when it lets the voice through (and
// arms the guard for four steps). Named characters always pass.
bool TakeVoiceGuard(int32_t column, int32_t kind);
void CountDownVoiceGuards();
// A guard byte by number, for the sounds of hits and landings: true when it
// was 0, and then it holds for the given steps.
bool TakeGuardSlot(int32_t slot, uint8_t steps);
void ClearVoiceGuards();
// The guard byte itself, null outside 0..18.
uint8_t* VoiceGuardByte(int32_t slot);

// "ken_%02d.vtr", swords 1..6 taking the model of sword 0; one shared buffer.
const char* GetSwordModelName(int32_t sword);

}  // namespace actors
