// Possessions from save bytes: the first 508 bytes (zero-padded) are the
// block, the rest a list of operations. A block that loads saves back to the
// same bytes, and no operation leaves it in a state that would not load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rules/CTPossessions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t block[kPossessionsSize] = {};
  std::memcpy(block, data, size < sizeof block ? size : sizeof block);
  CTPossessions p;
  std::string error;
  if (!p.Load(block, kPossessionsSize, &error)) return 0;
  uint8_t out[kPossessionsSize];
  p.Save(out);
  if (std::memcmp(out, block, kPossessionsSize) != 0) std::abort();

  for (size_t at = kPossessionsSize; at + 4 <= size; at += 4) {
    const int32_t a = data[at + 1], b = data[at + 2] - 128, c = data[at + 3];
    switch (data[at] % 10) {
      case 0:
        p.AddPouchItem(a, b);
        break;
      case 1:
        p.TakePouchCount(a % 32, b);
        break;
      case 2:
        p.SortPouch();
        break;
      case 3:
        p.AddStoredItem(a, b);
        break;
      case 4:
        p.SortStore();
        break;
      case 5:
        p.AddMoneyKind(a & 1, b * c * 8);
        break;
      case 6:
        p.AddIronKind(a & 1, b * c);
        break;
      case 7:
        p.AddTechnique(a, b);
        break;
      case 8:
        p.SetPouchMark(a % 32, c % 7);
        break;
      case 9:
        if (a > p.GetStoreLevel()) p.SetStoreLevel(a);
        break;
    }
  }
  p.Save(out);
  CTPossessions q;
  if (!q.Load(out, kPossessionsSize, &error)) std::abort();
  return 0;
}
