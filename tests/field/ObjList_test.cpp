// The object rings and the hit direction.
#include "field/ObjList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/CMHeapMng.h"
#include "field/CTHitObj.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The result depends on direction minus facing, wrapped to one turn. Within a quarter of pi of
// zero it is 1 (0.7 still counts), around pi it is 0, on the positive side 3 and on the negative
// side 2. Facing 3 pi with direction pi differs by a full turn and gives 1. Flags 1 and 5 turn the
// result for side hits to 1.
TEST(ObjList, HitDirectionsByQuarter) {
  struct {
    uint32_t flags;
    float facing, direction;
    int32_t want;
  } const directions[] = {
      {0, 0.0f, 0.0f, 1},       {0, 0.0f, kPi, 0},    {0, kPi / 4.0f, 0.0f, 2},
      {0, 0.0f, 1.0f, 3},       {0, 0.0f, -1.0f, 2},  {1, 0.0f, -kPi / 2.0f, 1},
      {5, 0.0f, kPi / 2.0f, 1}, {0, 3 * kPi, kPi, 1}, {0, 0.0f, 0.7f, 1},
  };
  for (const auto& d : directions)
    EXPECT_EQ(GetHitDirection(d.flags, d.facing, d.direction), d.want)
        << d.flags << " " << d.facing << " " << d.direction;
}

TEST(ObjList, InsertBeforeTheSentinelAppendsAndBeforeTheFirstPrepends) {
  // The used count is taken before the list exists and compared after the inner scope closes, so a
  // node that was not returned to the heap would show.
  const uint32_t before = GetHeapMng()->GetUsedCount();
  {
    HitObjList list;
    EXPECT_TRUE(list.Empty());
    CTHitObj* a = new CTHitObj;
    CTHitObj* b = new CTHitObj;
    CTHitObj* c = new CTHitObj;
    HitObjList::Node* node = nullptr;
    HitObjList::Node* end = list.End();
    // Insert puts the value in front of the given node and hands the new node back through its
    // first argument.
    HitObjList::Insert(node, list, end, a);
    HitObjList::Insert(node, list, end, b);
    EXPECT_EQ(node->value.get(), b);
    HitObjList::Node* first = list.First();
    HitObjList::Insert(node, list, first, c);
    std::vector<CTHitObj*> order;
    for (HitObjList::Node* n = list.First(); n != list.End(); n = n->next.get()) order.push_back(n->value.get());
    EXPECT_EQ(order, (std::vector<CTHitObj*>{c, a, b}));
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(list.End()->prev.get()->value.get(), b);
    // This removes the node of a, not the object, which the test deletes itself. The list does not
    // own its values.
    list.Erase(list.First()->next.get());
    EXPECT_EQ(list.count, 2u);
    EXPECT_EQ(list.First()->next.get()->value.get(), b);
    EXPECT_EQ(guest::Contains(list.First(), 12), true);
    delete a;
    delete b;
    delete c;
  }
  EXPECT_EQ(GetHeapMng()->GetUsedCount(), before);
}

TEST(ObjListDeathTest, AnInsertOnAnExhaustedHeapStopsWithTheReport) {
  // The death check runs its block in a child process, so filling the heap there leaves the other
  // tests alone. The block sizes halve down to 16 bytes to use up the small gaps too.
  EXPECT_DEATH(
      {
        HitObjList list;
        for (uint32_t size = 1u << 20; size >= 16; size /= 2)
          while (GetHeapMng()->Alloc(size, 16, 0)) {
          }
        list.Append(nullptr);
      },
      "exhausted");
}

TEST(ObjList, RandomArraysSortNonIncreasingWithTheSamePairs) {
  // The fixed seed gives the same arrays on every run of a given library, so a failure can be
  // repeated.
  std::mt19937 rng(43);
  std::uniform_int_distribution<int> size(0, 300), small(0, 20);
  std::uniform_real_distribution<float> key(-100.0f, 100.0f);
  for (int run = 0; run < 1000; run++) {
    std::vector<KeyPair> pairs(size_t(size(rng)));
    for (size_t i = 0; i < pairs.size(); i++)
      pairs[i] = {uint32_t(i), run % 2 ? float(small(rng)) : key(rng)};  // odd runs: many equal keys
    std::vector<KeyPair> sorted = pairs;
    SortByKeyDescending(sorted.data(), int32_t(sorted.size()));
    for (size_t i = 1; i < sorted.size(); i++) ASSERT_GE(sorted[i - 1].key, sorted[i].key) << run;
    auto byItem = [](const KeyPair& x, const KeyPair& y) { return x.item < y.item; };
    // Items are the original indexes and unique, so sorting by item restores the first order. A
    // key that parted from its item would then differ. The order among equal keys is left open.
    std::sort(sorted.begin(), sorted.end(), byItem);
    for (size_t i = 0; i < pairs.size(); i++) ASSERT_EQ(sorted[i].key, pairs[i].key) << run;
  }
}

}  // namespace
