/*
 * Turns the bonus file's bytes into a short list of reward numbers, and that list into the text of
 * a dialog. ReadBonusList reads the file into a stack buffer and hands it to ParseBonusList.
 * BuildBonusText then asks HasBonus about fixed numbers, so the order of the file has no effect on
 * the text, and AppendWideText gathers the names into one bounded buffer per dialog line.
 */
#include "flow/CMTitleBonus.h"

#include "core/CMMessageArg.h"
#include "core/CMWString.h"
#include "core/MemoryStick.h"
#include "ui/CMMessage.h"

namespace {

constexpr int32_t kLines = 5;
constexpr uint32_t kPrefixGroup = 18;
constexpr uint32_t kTitleRewardGroup = 17;
constexpr uint32_t kFirstTitleReward = 226;
constexpr uint32_t kLastTitleReward = 230;
constexpr uint32_t kSingleReward = 75;
constexpr uint32_t kPairedRewards[] = {33, 37, 41, 45, 49, 53};

bool TakesParameter(uint16_t unit) { return unit == CMWString::kCodeNameBreak || unit == CMWString::kCodeParam; }

}  // namespace

int32_t ParseBonusList(const uint8_t* data, size_t size, uint32_t out[kBonusMax]) {
  if (!data) return 0;
  size_t words = size / 4;
  // The division has dropped a tail of one to three bytes: 11 bytes give 2 words.
  if (words > static_cast<size_t>(kBonusMax)) words = kBonusMax;
  int32_t count = 0;
  for (size_t i = 0; i < words; ++i) {
    const uint8_t* p = data + i * 4;
    // Built byte by byte, so data needs no alignment: 2C 01 00 00 gives 300, the highest number
    // kept.
    uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    // Kept words close up: 33, 0, 75 gives 33, 75 and a count of 2, and out beyond the count is
    // not written.
    if (v >= 1 && v <= kBonusRewardMax) out[count++] = v;
  }
  return count;
}

int32_t ReadBonusList(uint32_t out[kBonusMax]) {
  uint8_t bytes[kBonusMax * 4];
  int32_t n = ReadMemoryStickFile(kBonusFile, bytes, sizeof bytes);
  return n < 0 ? 0 : ParseBonusList(bytes, static_cast<size_t>(n), out);
}

bool HasBonus(const uint32_t* list, int32_t count, uint32_t number) {
  for (int32_t i = 0; i < count; ++i)
    if (list[i] == number) return true;
  return false;
}

void AppendWideText(uint16_t* buffer, int32_t capacity, const uint16_t* text, size_t textLimit) {
  if (!buffer || capacity < 1 || !text) return;
  int32_t end = 0;
  while (end < capacity && buffer[end] != 0) ++end;
  if (end == capacity) return;
  size_t i = 0;
  while (i < textLimit && text[i] != 0) {
    // A code takes its parameter unit along; one whose parameter would be the
    // end of the text is dropped, so the line never ends in half a code.
    size_t units = 1;
    if (TakesParameter(text[i])) {
      if (i + 1 >= textLimit || text[i + 1] == 0) break;
      units = 2;
    }
    // One unit stays free for the terminator: with capacity 64 and end 62, a plain unit fits but a
    // code with its parameter does not.
    if (end + static_cast<int32_t>(units) > capacity - 1) break;
    for (size_t k = 0; k < units; ++k) buffer[end++] = text[i + k];
    i += units;
  }
  buffer[end] = 0;
}

void BuildBonusText(CMMessage* message, const uint32_t* list, int32_t count, CMWString* out) {
  uint16_t lines[kLines][kBonusLineUnits] = {};
  if (!message || !out) return;
  const uint16_t* prefix = message->GetMessage(kPrefixGroup, 1);
  auto add = [&](int32_t line, const uint16_t* text) {
    AppendWideText(lines[line], kBonusLineUnits, prefix);
    AppendWideText(lines[line], kBonusLineUnits, text);
  };
  for (uint32_t n = kFirstTitleReward; n <= kLastTitleReward; ++n)
    if (HasBonus(list, count, n)) add(0, message->GetMessage(kTitleRewardGroup, n - kFirstTitleReward));
  if (HasBonus(list, count, kSingleReward)) add(1, message->GetItemNameByLanguage(kSingleReward));
  int32_t line = 2, onLine = 0;
  for (uint32_t n : kPairedRewards) {
    if (!HasBonus(list, count, n)) continue;
    add(line, message->GetItemNameByLanguage(n));
    if (++onLine == 2) onLine = 0, ++line;
  }
  CMMessageArg args[kLines];
  for (int32_t i = 0; i < kLines; ++i) {
    args[i].Init();
    args[i].SetText(lines[i]);
  }
  out->Format(message->GetMessage(kPrefixGroup, 0), args, kLines);
}
