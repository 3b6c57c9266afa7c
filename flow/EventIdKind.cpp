// Event id and object kind conversion: a table of id ranges one way, a
// halving search over the sorted kinds the other way, both built at compile
// time from the same rows.
#include "flow/EventIdKind.h"

#include <algorithm>
#include <array>

namespace {

// Ids first..last give kind + (id - first) when step is 1, kind alone when 0.
struct IdRange {
  int32_t first, last;
  uint32_t kind;
  uint8_t step;
};

constexpr IdRange kRanges[] = {
    {0, 20, 1, 1},
    {21, 21, 1, 0},  // the same kind as id 0
    {22, 22, kKindSecondForm + 9, 0},
    {23, 43, 102, 1},
    {44, 44, kKindSecondForm + 108, 0},
    {45, 45, kKindSecondForm + 110, 0},
    {46, 66, 124, 1},
    {67, 67, kKindSecondForm + 130, 0},
    {68, 68, kKindSecondForm + 132, 0},
    {69, 70, 22, 1},
    {71, 71, 29, 0}, {72, 72, 42, 0}, {73, 73, 47, 0}, {74, 74, 30, 0},
    {75, 75, 43, 0}, {76, 76, 48, 0}, {77, 77, 31, 0}, {78, 78, 44, 0},
    {79, 79, 49, 0}, {80, 80, 32, 0}, {81, 81, 45, 0}, {82, 82, 50, 0},
    {83, 83, 34, 0}, {84, 84, 33, 0}, {85, 85, 46, 0}, {86, 86, 51, 0},
    {87, 87, 35, 0}, {88, 88, 52, 0}, {89, 89, 57, 0}, {90, 90, 36, 0},
    {91, 91, 53, 0}, {92, 92, 58, 0}, {93, 93, 37, 0}, {94, 94, 54, 0},
    {95, 95, 59, 0}, {96, 96, 38, 0}, {97, 97, 55, 0}, {98, 98, 60, 0},
    {99, 99, 39, 0}, {100, 100, 56, 0}, {101, 101, 61, 0}, {102, 102, 40, 0},
    {103, 105, 26, 1},
    {106, 106, 41, 0},
    {107, 107, 63, 0},
    {108, 108, 62, 0},
    {109, 116, 64, 1},
    {117, 119, 76, 1},
    {120, 120, 75, 0},
    {121, 121, 72, 0},
    {122, 126, 85, 0},
    {127, 128, 87, 0},
    {129, 130, 89, 0},
    {131, 136, 91, 1},
    {137, 137, 1, 0},
    {138, 141, 97, 1},
    {142, 684, 145, 1},
    {685, 692, 689, 1},
    {693, 759, 703, 1},
};

constexpr uint32_t KindOf(int32_t id) {
  if (id < 0 || id >= kEventIdCount) return 1;
  const IdRange* r = std::upper_bound(std::begin(kRanges), std::end(kRanges), id,
                                      [](int32_t v, const IdRange& row) { return v < row.first; }) -
                     1;
  return r->kind + (r->step ? static_cast<uint32_t>(id - r->first) : 0);
}

struct KindId {
  uint32_t kind;
  int32_t id;
};

// The six kinds no id gives, and the ids they belong to.
constexpr KindId kExtras[] = {{73, 121}, {74, 121}, {79, 119}, {86, 122}, {88, 127}, {90, 129}};

// Every id's kind once, the first id winning; kind 1 stays out (it reads as
// "not listed"), the extras go in. Sorted by kind, then id; the tail past
// count is unused.
struct KindTable {
  std::array<KindId, kEventIdCount + std::size(kExtras)> rows{};
  size_t count = 0;
};

constexpr KindTable kByKind = [] {
  KindTable t;
  size_t n = 0;
  for (const KindId& e : kExtras) t.rows[n++] = e;
  for (int32_t id = 0; id < kEventIdCount; ++id)
    if (KindOf(id) != 1) t.rows[n++] = {KindOf(id), id};
  std::sort(t.rows.begin(), t.rows.begin() + n,
            [](const KindId& a, const KindId& b) { return a.kind < b.kind || (a.kind == b.kind && a.id < b.id); });
  for (size_t i = 0; i < n; ++i)
    if (t.count == 0 || t.rows[t.count - 1].kind != t.rows[i].kind) t.rows[t.count++] = t.rows[i];
  return t;
}();

}  // namespace

uint32_t EventIdToKind(int32_t id) { return KindOf(id); }

int32_t KindToEventId(uint32_t kind) {
  const KindId* end = kByKind.rows.data() + kByKind.count;
  const KindId* it =
      std::lower_bound(kByKind.rows.data(), end, kind, [](const KindId& e, uint32_t k) { return e.kind < k; });
  return it != end && it->kind == kind ? it->id : 0;
}
