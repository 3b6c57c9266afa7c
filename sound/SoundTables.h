// The constant tables that tie the game's sound numbers to bank files, and
// the language folders each kind of sound file is read from.
#pragma once

#include <cstdint>

struct SeGroupRecord {
  int32_t seqGroup;  // -1 plays the sound as a wave
  int32_t firstId;
  int32_t endId;  // first id of the next group
  const char* file;
  const char* label;
};

struct MusicRecord {
  float volume;  // 0 cannot be loaded
  const char* file;
  const char* label;
};

inline constexpr int32_t kSeGroupCount = 68;
inline constexpr int32_t kSeIdCount = 807;
inline constexpr int32_t kMusicCount = 44;
inline constexpr int32_t kEventBankCount = 107;
inline constexpr int32_t kNoEventBank = 108;

const SeGroupRecord& GetSeGroupRecord(int32_t group);  // group 0..67
// The group that holds SE id `id`, or -1.
int32_t FindSeGroup(int32_t id);
const MusicRecord& GetMusicRecord(int32_t index);  // index 0..43
// "EVM_aa_bb.wfd" of bank 0..106; null outside.
const char* GetEventBankName(int32_t bank);

// Folders under "sdata/" (and "fstream/") by the settings' language index and
// the voice choice of the language select.
const char* GetSeFolder(int32_t language, int32_t voiceChoice);
const char* GetMusicFolder(int32_t language);
const char* GetEventListPath(int32_t language, int32_t voiceChoice);
