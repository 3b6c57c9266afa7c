// The enemies' view of the lure: the hold point is there only while the
// thrown lure holds the item block.
#include <gtest/gtest.h>

#include "field/EnemyWorldImp.h"
#include "field/WorldHost.h"
#include "field/WorldHostStandIn.h"
#include "vtg/VtgMath.h"

namespace {

TEST(EnemyWorldHold, TheLureHoldsOnlyWhileTheItemBlockIsSet) {
  field::CTWorldHostStandIn& host = field::GetWorldHostStandIn();
  field::SetWorldHost(nullptr);
  CMEnemyWorld* world = field::GetEnemyWorldImp();
  VtgVector at{9, 9, 9, 9};
  host.SetItemBlock(0);
  host.SetLurePosition({1, 2, 3, 0});
  EXPECT_FALSE(world->HoldPoint(&at));
  EXPECT_FLOAT_EQ(at.x, 9) << "left alone without a hold";
  host.SetItemBlock(1);
  ASSERT_TRUE(world->HoldPoint(&at));
  EXPECT_FLOAT_EQ(at.x, 1);
  EXPECT_FLOAT_EQ(at.z, 3);
  host.SetLurePosition({4, 5, 6, 0});  // the lure moves as it burns
  ASSERT_TRUE(world->HoldPoint(&at));
  EXPECT_FLOAT_EQ(at.x, 4);
  host.SetItemBlock(0);
  EXPECT_FALSE(world->HoldPoint(&at));
}

}  // namespace
