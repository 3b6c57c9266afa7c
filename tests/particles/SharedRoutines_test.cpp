// The intrusive list, the cloth point and the quantised random number.
#include <gtest/gtest.h>

#include <set>

#include "core/Random.h"
#include "particles/SharedRoutines.h"

namespace {

// Exercises three small helpers on their own: a singly linked list whose links live in the nodes,
// a cloth point that turns flags into a force and then into motion, and a random number rounded to
// a grid. For a cloth point the order is AccumulateForces, then Integrate.
TEST(SList, RemovesTheHeadAMiddleNodeAndNothingElse) {
  SListNode a, b, c, stranger;
  SListNode* head = nullptr;
  SListPushFront(&a, &head);
  SListRemove(&a, &head);
  EXPECT_EQ(head, nullptr) << "the one-node list empties";
  SListPushFront(&c, &head);
  SListPushFront(&b, &head);
  SListPushFront(&a, &head);
  SListRemove(&stranger, &head);
  ASSERT_EQ(head, &a);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(c.next, nullptr);
  SListRemove(&b, &head);
  EXPECT_EQ(a.next, &c);
}

TEST(Cloth, DragNeedsGravityAndAPinnedPointIsLeftToTheCloth) {
  ClothPoint p;
  p.velocity = {0.0f, 10.0f, 0.0f, 0.0f};
  p.flags = ClothPoint::kAirDrag;
  p.AccumulateForces();
  EXPECT_EQ(p.force.y, 0.0f);
  p.flags = ClothPoint::kGravity | ClothPoint::kAirDrag;
  p.AccumulateForces();
  // Weight 0.980665 less a drag of a tenth of the speed 10, which leaves about -0.019.
  EXPECT_FLOAT_EQ(p.force.y, 0.1f * 9.80665f - 1.0f);

  // The cloth integrates only unpinned points; their forces are still made.
  ClothPoint pinned;
  pinned.pinned = 1;
  pinned.flags = ClothPoint::kGravity;
  const VtgVector at = pinned.position;
  pinned.AccumulateForces();
  // The test makes the pinned check itself, as AccumulateForces pays no heed to it.
  if (!pinned.pinned) pinned.Integrate(0.128f);
  EXPECT_GT(pinned.force.y, 0.0f);
  EXPECT_EQ(pinned.position.y, at.y);

  ClothPoint loose;
  loose.flags = ClothPoint::kGravity;
  loose.AccumulateForces();
  loose.Integrate(0.5f);
  // The double product repeats the rounding of the force; v is about 0.049 and the step about
  // 0.0245.
  const float v = float(double(0.1f) * 9.80665) * 0.1f * 0.5f;
  EXPECT_FLOAT_EQ(loose.velocity.y, v);
  EXPECT_FLOAT_EQ(loose.position.y, v * 0.5f) << "the new velocity moves the point";
}

int32_t g_next = 0;

TEST(Quantised, LiesOnTheGridWithinTheRange) {
  // The first seven draws are negative, so negative input is covered too; the largest stays below
  // the int32_t limit.
  SetLibRandomSource([] { return g_next++ * 7919 - 50000; });
  std::set<float> seen;
  for (int i = 0; i < 100000; ++i) seen.insert(RandomQuantised(10, 0.25f, 0.5f));
  // Tenths within the range, plus the low bound itself, which is not a tenth.
  EXPECT_EQ(seen, (std::set<float>{0.25f, 0.3f, 0.4f, 0.5f}));
  EXPECT_EQ(RandomQuantised(10, 0.5f, 0.25f), 0.5f) << "high below low answers low";
  EXPECT_EQ(RandomQuantised(0, 0.5f, 0.75f), 0.5f);
  SetLibRandomSource(nullptr);
}

}  // namespace
