// Arbitrary bytes as the saved possessions block (zero-padded to 508) through
// the storehouse restore: whatever the save says, every used slot holds an id
// 1..75 and a count, used slots come sorted before the empty ones, and the
// money is what the save holds, never below 0 (the save check clamps a block
// to the caps before it gets here; the restore itself keeps all of it).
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
  uint32_t saved = 0;
  for (int i = 3; i >= 0; --i) saved = saved << 8 | block[possessions::kStoredMoney + i];
  if (store.GetMoney() != static_cast<int32_t>(saved > INT32_MAX ? INT32_MAX : saved)) std::abort();
  int32_t last = 0;
  bool empty = false;
  for (int32_t k = 0; k < store.GetCapacity(); ++k) {
    const int32_t id = store.GetItemId(k), count = store.GetItemCount(k);
    if (id == 0) {
      empty = true;
      continue;
    }
    if (empty || id < last || id > kItemCount || count < 1) std::abort();
    last = id;
  }
  return 0;
}
