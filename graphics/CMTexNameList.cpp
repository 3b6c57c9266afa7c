/*
 * Keeps one texture-name list in file-level state, either allocated here or adopted from a caller,
 * and ended by a marker entry. Appending searches for that marker, copies over it and writes a new
 * one, so a marker must be present at all times. Creating or adopting a list first drops the
 * previous one, and the owned flag decides whether its memory is freed.
 */
#include "graphics/CMTexNameList.h"

namespace {

CMTexNameEntry* g_list = nullptr;
int32_t g_count = 0;
int32_t g_capacity = -1;  // -1: an outside list of unknown size
bool g_owned = false;

bool IsEnd(const CMTexNameEntry& e) { return e.name.addr == kTexNameEnd; }

void WriteEnd(int32_t at) {
  g_list[at].name = Ptr32<const char>(kTexNameEnd);
  g_list[at].word = 0;
}

}  // namespace

void CreateTexNameList(int32_t n) {
  DestroyTexNameList();
  if (n < 1) n = 1;
  g_list = new CMTexNameEntry[static_cast<uint32_t>(n)];
  g_capacity = n;
  g_owned = true;
  g_count = 0;
  WriteEnd(0);
}

void ClearTexNameList() {
  if (!g_list) return;
  g_count = 0;
  WriteEnd(0);
}

void AppendTexNames(const CMTexNameEntry* table) {
  if (!g_list || !table) return;
  int32_t n = 0;
  while (!IsEnd(g_list[n])) ++n;
  for (const CMTexNameEntry* e = table; !IsEnd(*e); ++e) {
    // A list created with 4 entries takes three names; a fourth is dropped.
    if (g_capacity >= 0 && n + 1 >= g_capacity) break;  // the end marker needs the last entry
    g_list[n++] = *e;
  }
  WriteEnd(n);
  g_count = n;
}

void SetTexNameList(CMTexNameEntry* list) {
  DestroyTexNameList();
  g_list = list;
  g_capacity = -1;
  g_owned = false;
  g_count = 0;
  if (g_list) WriteEnd(0);
}

void DestroyTexNameList() {
  if (g_owned) delete[] g_list;
  g_list = nullptr;
  g_owned = false;
  g_count = 0;
  g_capacity = -1;
}

CMTexNameEntry* GetTexNameList() { return g_list; }
int32_t GetTexNameCount() { return g_count; }
