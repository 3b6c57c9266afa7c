// The reset hook of the menus' program-wide state.
#include "menu/CMMenuState.h"

#include <cstdint>

namespace {

constexpr int32_t kMaxResets = 32;

// Registered from static initialisers, so no constructor may run first.
CMMenuResetFn* Table() {
  static CMMenuResetFn table[kMaxResets] = {};
  return table;
}
int32_t& Count() {
  static int32_t count = 0;
  return count;
}

}  // namespace

void RegisterMenuReset(CMMenuResetFn fn) {
  if (!fn) return;
  for (int32_t i = 0; i < Count(); ++i)
    if (Table()[i] == fn) return;
  if (Count() < kMaxResets) Table()[Count()++] = fn;
}

void ResetMenuState() {
  for (int32_t i = 0; i < Count(); ++i) Table()[i]();
}
