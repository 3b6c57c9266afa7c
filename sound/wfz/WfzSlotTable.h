// A unit's table of slot records on its pool, made at init and freed at term.
#pragma once

#include <cstdint>
#include <new>

#include "sound/wfz/WfzPool.h"
#include "sound/wfz/WfzSys.h"

// n records, cleared and constructed; false when the memory is not there.
template <class Slot>
bool wfzSlotTableMake(WfzPool* pool, Slot*& slots, int32_t n) {
  slots = n ? static_cast<Slot*>(wfzSysAlloc(static_cast<uint32_t>(sizeof(Slot) * n), /*clear=*/1)) : nullptr;
  if (n && !slots) return false;
  for (int32_t i = 0; i < n; ++i) new (&slots[i]) Slot{};
  wfzPoolInit(pool, slots, sizeof(Slot), n);
  return true;
}

template <class Slot>
void wfzSlotTableFree(WfzPool* pool, Slot*& slots) {
  for (int32_t i = 0; i < pool->count; ++i) slots[i].~Slot();
  wfzSysFree(slots);
  slots = nullptr;
  wfzPoolInit(pool, nullptr, sizeof(Slot), 0);
}
