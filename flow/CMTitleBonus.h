// The bonus list of the title screen: reward numbers the player keeps on the
// memory stick in "ms0:/VOSK/BONUS.BIN" (docs/bonus-file.md), and the text of
// the dialog that lists them.
#pragma once

#include <cstddef>
#include <cstdint>

class CMMessage;
class CMWString;

inline constexpr int32_t kBonusMax = 12;
inline constexpr const char* kBonusFile = "ms0:/VOSK/BONUS.BIN";
inline constexpr uint32_t kBonusRewardMax = 300;
// Units of each argument line of the dialog, the terminator included.
inline constexpr int32_t kBonusLineUnits = 64;

// The first 12 little-endian words of a file image, keeping those in 1..300;
// the count kept.
int32_t ParseBonusList(const uint8_t* data, size_t size, uint32_t out[kBonusMax]);
// The list of the stick's bonus file; 0 when the file is missing or short.
int32_t ReadBonusList(uint32_t out[kBonusMax]);
bool HasBonus(const uint32_t* list, int32_t count, uint32_t number);

// Appends text (up to its 0 unit, codes 4 and 5 with their parameter unit,
// at most textLimit units looked at) to the text in buffer, keeping the whole
// within capacity units with the terminator: what does not fit is cut, never
// between a code and its parameter, and a code whose parameter would be the
// end is dropped. A buffer without a terminator within its capacity is left
// as it is. A code whose parameter unit would be the end
// is dropped.
void AppendWideText(uint16_t* buffer, int32_t capacity, const uint16_t* text, size_t textLimit = ~size_t(0));

// The dialog text: message (18, 0) with five argument lines, each made of the
// prefix (18, 1) and a name per listed reward.
void BuildBonusText(CMMessage* message, const uint32_t* list, int32_t count, CMWString* out);
