// The title's bonus data comes from the memory stick and its dialog text from
// the message file: the bonus reader, the dialog text over every reward, and
// the line append over texts with stray codes and no terminator must stay
// inside their buffers. Input: one length byte, that many bytes of bonus
// file, then a message file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/CMWString.h"
#include "flow/CMTitleBonus.h"
#include "ui/CMMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  size_t bonusSize = data[0] % 64;
  if (bonusSize > size - 1) bonusSize = size - 1;
  const uint8_t* bonus = data + 1;
  const uint8_t* rest = bonus + bonusSize;
  const size_t restSize = size - 1 - bonusSize;

  uint32_t list[kBonusMax];
  const int32_t count = ParseBonusList(bonus, bonusSize, list);
  if (count < 0 || count > kBonusMax || count > static_cast<int32_t>(bonusSize / 4)) std::abort();
  for (int32_t i = 0; i < count; ++i)
    if (list[i] < 1 || list[i] > kBonusRewardMax) std::abort();

  CMMessageImp message;
  message.LoadFromMemory(rest, static_cast<uint32_t>(restSize));
  CMWString text;
  BuildBonusText(&message, list, count, &text);
  // Every reward the dialog can name, whatever the file held.
  uint32_t all[kBonusMax] = {226, 227, 228, 229, 230, 75, 33, 37, 41, 45, 49, 53};
  BuildBonusText(&message, all, kBonusMax, &text);
  if (CMWString::Length(text.GetText()) != text.GetLength()) std::abort();

  // The raw units as a text without a terminator, appended into a line with
  // a guard behind it.
  std::vector<uint16_t> units(restSize / 2);
  if (!units.empty()) std::memcpy(units.data(), rest, units.size() * 2);
  uint16_t line[kBonusLineUnits + 4];
  std::memset(line, 0xAB, sizeof line);
  line[0] = 0;
  AppendWideText(line, kBonusLineUnits, units.data(), units.size());
  AppendWideText(line, kBonusLineUnits, units.data(), units.size());
  for (int i = kBonusLineUnits; i < kBonusLineUnits + 4; ++i)
    if (line[i] != 0xABAB) std::abort();
  if (CMWString::Length(line, kBonusLineUnits) >= kBonusLineUnits) std::abort();
  return 0;
}
