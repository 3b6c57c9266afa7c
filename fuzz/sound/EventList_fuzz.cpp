// The event voice lists: the input up to its first zero byte is the language
// list, the rest the hold list. Every lookup the sound manager makes is run
// over what the reader kept, at counters around the curves' steps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "sound/CMEventLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 14)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const void* zero = std::memchr(data, 0, size);
  const size_t listSize = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
  CMEventLists lists;
  lists.Parse(text, static_cast<int32_t>(listSize));
  if (zero) lists.ParseHolds(text + listSize + 1, static_cast<int32_t>(size - listSize - 1));

  // The tokenizer unbounded, over a terminated copy of the list.
  const std::string copy(text, listSize);
  char token[kEventTokenSize];
  int32_t at = 0, tokens = 0;
  while (ReadEventListToken(copy.c_str(), &at, -1, token) != kEventTextEnd && ++tokens < 100000) {
  }

  const int32_t counters[] = {-1, 0, 1, 14, 15, 30, 31, 1000, 32767};
  int32_t visited = 0;
  for (int32_t bank = -1; bank <= lists.GetBankCount() && visited < 256; ++bank)
    for (int32_t line = -1; line <= lists.GetBankLineCount(bank) && visited < 256; ++line, ++visited) {
      const EventLine* e = lists.Find(bank, line);
      if (!e) continue;
      for (int32_t counter : counters) {
        bool ended = false;
        lists.ScanCurve(e->expression, counter, &ended);
        lists.ScanCurve(e->mouth, counter, &ended);
        lists.ScanCurve(e->detail, counter, &ended);
        lists.IsMarked(*e, counter);
      }
      SpeakerCodeToId(token);
    }
  return 0;
}
