// The program-wide texture-name list: {name, word} entries closed by one whose
// name is kTexNameEnd. The menus' sprite particles, the field and the
// particle system take their texture names from it.
#pragma once

#include <cstdint>

#include "platform/GuestMemory.h"

struct CMTexNameEntry {
  Ptr32<const char> name;  // kTexNameEnd closes a list
  uint32_t word;
};
static_assert(sizeof(CMTexNameEntry) == 8);
inline constexpr guest::GuestAddr kTexNameEnd = 0xFFFFFFFFu;

// A list of n entries of our own (freed by DestroyTexNameList).
void CreateTexNameList(int32_t n);
// Count 0, the end marker in entry 0.
void ClearTexNameList();
// Copies the entries of table (closed by the end marker) after the entries
// present, then writes the end marker. A list of our own takes no more
// entries than it has room for, the end marker included.
void AppendTexNames(const CMTexNameEntry* table);
// Adopts an outside list (count 0, end marker written, not ours to free).
void SetTexNameList(CMTexNameEntry* list);
void DestroyTexNameList();

CMTexNameEntry* GetTexNameList();
int32_t GetTexNameCount();
