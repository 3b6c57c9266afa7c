// The layout of "DATA.BIN" (2816 bytes): stream B, the save block and its
// end marker, in bytes 0..1791; stream A, the header, settings, process
// manager position, map data holder state, event variables and end marker, in
// bytes 1792..2815. Each stream is read and written over its own region only.
// DecodeSaveFile is the verify pass: it walks the whole layout of the file's
// version and names the first thing wrong; EncodeSaveFile writes any version
// 6..11 (the game itself writes 11).
#pragma once

#include <cstdint>
#include <string>

#include "iface/CMMapDataSave.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveLinks.h"

inline constexpr uint32_t kSaveDataSize = 2816;
inline constexpr uint32_t kStreamBStart = 0;
inline constexpr uint32_t kStreamBSize = 1792;
inline constexpr uint32_t kStreamAStart = 1792;
inline constexpr uint32_t kStreamASize = 1024;
inline constexpr uint32_t kSaveVersion = 11;
inline constexpr uint32_t kOldestSaveVersion = 6;
inline constexpr uint8_t kStreamEndMarker = 0x55;

struct SavedHeader {
  uint32_t version = kSaveVersion;
  uint8_t cleared = 0;     // from version 7
  uint8_t clearCount = 0;  // from version 7
  uint8_t areaId = 0;      // from version 11
};

// The settings as CMSystemConfig::SaveToBits writes them (from version 8).
struct SavedSettings {
  uint8_t optionA = 0, optionB = 0, optionC = 0, optionD = 0;
  uint8_t optionE = 0;  // 2 bits
  float seVol = 0, musicVol = 0, voiceVol = 0;
};
inline constexpr uint32_t kSettingsBits = 4 + 2 + 3 * 32;

struct SaveFileContents {
  SavedHeader header;
  SavedSettings settings;
  uint8_t eventEntry = 0, areaId = 0, mapNo = 0;  // the process manager's position
  CMMapDataSaveFields holder;
  uint8_t eventVariables[kSavedEventBytes] = {};  // c (the last 512) from version 7
  uint8_t block[kSaveBlockSize] = {};
};

// Header fields the version has; the rest read as 0.
void ReadSavedHeader(class CMBitReader* a, SavedHeader* h);
void WriteSavedHeader(class CMBitWriter* a, const SavedHeader& h);

// False with the reason (no change to out's meaning) when the data is not a
// whole save of a version 6..11 with both end markers in place.
bool DecodeSaveFile(const uint8_t* data, uint32_t size, SaveFileContents* out, std::string* reason);
// Writes data[0..2816) for contents.header.version (6..11); false when the
// version is outside or a stream does not fit its region.
bool EncodeSaveFile(const SaveFileContents& contents, uint8_t* data);
