// Arbitrary bytes as the saved possessions block (zero-padded to 508) through
// the storehouse restore: whatever the save says, every used slot holds an id
// 1..75 within its stack limit, used slots come sorted before the empty ones,
// and the money lies within the level's cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "facilities/CMStorehouse.h"
#include "rules/CTPossessions.h"
#include "rules/ItemTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t block[kPossessionsSize] = {};
  std::memcpy(block, data, size < sizeof block ? size : sizeof block);
  CMStorehouse store;
  if (!RestoreStorehouse(store, block, sizeof block, nullptr)) std::abort();
  if (store.GetLevel() < 0 || store.GetLevel() > 4) std::abort();
  if (store.GetMoney() < 0 || store.GetMoney() > store.GetMoneyCap()) std::abort();
  int32_t last = 0;
  bool empty = false;
  for (int32_t k = 0; k < store.GetCapacity(); ++k) {
    const int32_t id = store.GetItemId(k), count = store.GetItemCount(k);
    if (id == 0) {
      empty = true;
      continue;
    }
    if (empty || id < last || id > kItemCount || count < 1 || count > GetItemStackLimit(id)) std::abort();
    last = id;
  }
  return 0;
}
