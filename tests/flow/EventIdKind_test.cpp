// Event id and object kind conversion, over the whole id range.
#include "flow/EventIdKind.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks that event ids and object kinds convert into each other and back. The first two tests
// walk the whole id range, one from id to kind to id, the other from kind to id to kind, and the
// third pins single rows and out-of-range input. Where several ids share a kind, the way back
// gives one id of the group, so the ids listed here must come back changed.
bool IsSharedId(int32_t id) { return id == 21 || (id >= 123 && id <= 126) || id == 128 || id == 130 || id == 137; }

TEST(EventIdKind, EveryIdComesBackExceptThoseSharingAKind) {
  for (int32_t id = 0; id < kEventIdCount; ++id) {
    int32_t back = KindToEventId(EventIdToKind(id));
    if (IsSharedId(id))
      EXPECT_NE(back, id) << "id " << id;
    else
      EXPECT_EQ(back, id) << "id " << id;
  }
}

TEST(EventIdKind, EveryProducedKindComesBack) {
  std::set<uint32_t> kinds;
  for (int32_t id = 0; id < kEventIdCount; ++id) kinds.insert(EventIdToKind(id));
  for (uint32_t k : kinds) {
    // Kind 1 converts to 0, and 0 gives kind 1 again.
    EXPECT_EQ(EventIdToKind(KindToEventId(k)), k) << "kind " << k;
  }
  // The set drops repeated kinds, so 760 ids with eight sharing leave 752. A new shared row has to
  // be added to IsSharedId and to this count.
  EXPECT_EQ(kinds.size(), 760u - 8u);  // ids 21, 123..126, 128, 130 and 137 share a kind
}

TEST(EventIdKind, TableRowsAndEdges) {
  const struct {
    int32_t id;
    uint32_t kind;
  } toKind[] = {
      {0, 1},         {20, 21},       {21, 1},           {22, 0x40000009}, {23, 102},  {43, 122},
      {44, 0x4000006C}, {45, 0x4000006E}, {46, 124},     {66, 144},        {67, 0x40000082}, {68, 0x40000084},
      {69, 22},       {70, 23},       {71, 29},          {84, 33},         {89, 57},   {102, 40},
      {103, 26},      {105, 28},      {106, 41},         {107, 63},        {108, 62},  {109, 64},
      {116, 71},      {117, 76},      {119, 78},         {120, 75},        {121, 72},  {122, 85},
      {126, 85},      {127, 87},      {128, 87},         {129, 89},        {130, 89},  {131, 91},
      {136, 96},      {137, 1},       {138, 97},         {141, 100},       {142, 145}, {684, 687},
      {685, 689},     {692, 696},     {693, 703},        {759, 769},       {760, 1},   {-1, 1},
      {1 << 30, 1},
  };
  // Ids outside 0..759, here 760, -1 and 1 << 30, give kind 1, the same as id 0.
  for (const auto& c : toKind) EXPECT_EQ(EventIdToKind(c.id), c.kind) << "id " << c.id;

  const struct {
    uint32_t kind;
    int32_t id;
  } toId[] = {
      {1, 0},   {0, 0},   {770, 0}, {static_cast<uint32_t>(-5), 0}, {0x40000009, 22}, {9, 8},
      {124, 46}, {85, 122}, {87, 127}, {89, 129}, {0x4000006C, 44}, {0x4000006E, 45},
      {0x40000082, 67}, {0x40000084, 68}, {0x40000001, 0}, {688, 0}, {697, 0}, {769, 759},
      // The six kinds no id gives.
      {73, 121}, {74, 121}, {79, 119}, {86, 122}, {88, 127}, {90, 129},
  };
  // The bit 0x40000000 is part of the kind: 0x40000009 gives id 22 while plain 9 gives 8. Unknown
  // kinds such as 770 or 688 give 0.
  for (const auto& c : toId) EXPECT_EQ(KindToEventId(c.kind), c.id) << "kind " << c.kind;
}

}  // namespace
