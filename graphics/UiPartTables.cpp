// The three part tables of the UI pictures. Kept apart from the widgets: the
// start-up and the display manager read table 1 without the rest of the UI.
#include <cstddef>
#include <cstdio>

#include "graphics/UiPartTables.h"

namespace {

// In each row, the second and third values are a size and the last four are two corners: the third
// row's 140 by 40 spans (0, 296) to (140, 336). Callers address rows by position, so inserting or
// reordering one shifts every later index.
CMUiPartRecord g_table0[] = {
    {2, 480, 272, 0, 0, 480, 272},
    {2, 185, 21, 0, 272, 184, 292},
    {2, 140, 40, 0, 296, 140, 336},
    {2, 391, 53, 0, 344, 389, 397},
};

// Records 24 and 25 are rewritten by the settings for the Western languages.
CMUiPartRecord g_table1[] = {
    {2, 211, 41, 0, 0, 211, 41},       {2, 72, 25, 129, 78, 201, 103},   {2, 121, 23, 0, 42, 121, 65},
    {2, 126, 23, 0, 67, 126, 90},      {2, 102, 23, 0, 118, 102, 141},   {2, 100, 23, 0, 143, 100, 166},
    {2, 107, 23, 0, 168, 107, 191},    {2, 100, 23, 0, 194, 100, 217},   {2, 98, 23, 0, 219, 98, 242},
    {2, 102, 23, 0, 92, 102, 115},     {2, 118, 24, 132, 129, 250, 153}, {2, 127, 23, 124, 105, 251, 128},
    {2, 145, 23, 110, 154, 255, 177},  {3, 256, 21, 0, 0, 256, 21},      {5, 392, 392, 0, 0, 392, 392},
    {4, 242, 242, 0, 0, 242, 242},     {4, 148, 148, 244, 0, 392, 148},  {3, 72, 29, 118, 39, 190, 68},
    {3, 65, 29, 191, 39, 256, 68},     {2, 19, 18, 131, 42, 150, 60},    {2, 18, 18, 151, 42, 169, 60},
    {2, 19, 18, 169, 42, 188, 60},     {2, 20, 18, 188, 42, 208, 60},    {2, 41, 20, 203, 78, 244, 98},
    {2, 39, 16, 162, 61, 201, 77},     {2, 27, 13, 201, 63, 228, 76},    {2, 41, 20, 208, 41, 249, 61},
    {3, 184, 15, 29, 22, 213, 37},     {3, 43, 17, 213, 22, 256, 39},    {2, 127, 19, 110, 197, 237, 216},
    {2, 10, 14, 246, 241, 256, 255},
};

// Both rows cover the same full rectangle and differ only in their first value.
CMUiPartRecord g_table2[] = {
    {2, 480, 272, 0, 0, 480, 272},
    {3, 480, 272, 0, 0, 480, 272},
};

// N is deduced from the array, so the bound follows the row count. The reported flag belongs to
// each instantiation: the tables hold 4, 31 and 2 rows, so each has its own, but two of equal
// length would share one.
template <size_t N>
const CMUiPartRecord* Lookup(const CMUiPartRecord (&table)[N], int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) < N) return &table[index];
  static bool reported = false;
  if (!reported) std::printf("GetPartRecord: part %d is not in its table (%zu parts)\n", index, N);
  reported = true;
  return nullptr;
}

}  // namespace

// Hands out the live table, not a copy, so writes through the pointer show up in later
// GetPartRecord(1, ...) results. The count must not be null.
CMUiPartRecord* GetUiPartTableSet1(size_t* count) {
  *count = sizeof g_table1 / sizeof g_table1[0];
  return g_table1;
}

void SetupLanguageLayout(CMSystemConfig* config) {
  size_t count = 0;
  CMUiPartRecord* table = GetUiPartTableSet1(&count);
  ApplyLanguageLayout(config, table, count);
}

const CMUiPartRecord* GetPartRecord(int32_t table, int32_t index) {
  switch (table) {
    case 0: return Lookup(g_table0, index);
    case 1: return Lookup(g_table1, index);
    case 2: return Lookup(g_table2, index);
    // An unknown table number gives null without a message, unlike a bad index.
    default: return nullptr;
  }
}

