// The inventory view over a real player status: the lists, prices, money
// cap and the room count.
#include "facilities/CMShopInventory.h"

#include <gtest/gtest.h>

#include "rules/CTCharStatus.h"
#include "rules/CTPossessions.h"

namespace {

// A price table whose every item costs 45 in region 2 and 0 elsewhere, and
// whose item 7 is unsellable.
class FlatPrices : public CMShopPriceTable {
 public:
  ShopPriceRecord GetRecord(int32_t id) const override {
    ShopPriceRecord r{};
    r.unsellable = id == 7 ? 1 : 0;
    r.price[2] = 45;
    return r;
  }
};

class ShopInventoryTest : public ::testing::Test {
 protected:
  ShopInventoryTest() : shop(&status, &prices) {
    for (int32_t e = 0; e < kPouchEntries; ++e) status.SetPouchEntry(e, 0, 0);
  }
  void Put(int32_t e, int32_t item, int32_t count, int32_t mark = 0) {
    status.SetPouchEntry(e, item, count);
    status.GetPossessions()->SetPouchMark(e, mark);
  }

  CTCharStatus status{kPlayerTypeId, 0};
  FlatPrices prices;
  CMShopInventory shop;
};

TEST_F(ShopInventoryTest, MarkedItemsNeverEnterTheLists) {
  Put(0, 1, 3, 1);
  Put(4, 2, 1, 2);
  shop.BuildSellList();
  EXPECT_FALSE(shop.HasList());
  EXPECT_EQ(shop.GetItem(0), 0);
  EXPECT_FALSE(shop.HasStorable());
  shop.BuildStoreList();
  EXPECT_FALSE(shop.HasList());
}

TEST_F(ShopInventoryTest, SellAndStoreListsKeepPouchOrderAndSkipTheirOwnItems) {
  Put(1, 7, 1);   // unsellable, storable
  Put(3, 62, 1);  // sword item: sellable here, never stored
  Put(5, 2, 4);
  Put(6, 3, 2, 1);
  shop.BuildSellList();
  EXPECT_EQ(shop.GetItem(0), 62);
  EXPECT_EQ(shop.GetItem(1), 2);
  EXPECT_EQ(shop.GetCount(1), 4);
  EXPECT_EQ(shop.Row(1).pouch, 5);
  EXPECT_EQ(shop.GetItem(2), 0);
  shop.BuildStoreList();
  EXPECT_EQ(shop.GetItem(0), 7);
  EXPECT_EQ(shop.GetItem(1), 2);
  EXPECT_EQ(shop.GetItem(2), 0);
  EXPECT_TRUE(shop.HasStorable());
  EXPECT_EQ(shop.GetItem(-1), 0);
  EXPECT_EQ(shop.GetItem(kShopListRows), 0);
}

TEST_F(ShopInventoryTest, SellingThreeAtFortyFiveYieldsSixtySix) {
  Put(2, 2, 5);
  status.GetPossessions()->AddMoney(100 - status.GetMoney());
  shop.BuildSellList();
  ASSERT_EQ(shop.GetSellPrice(0, 3, 2), 66);
  shop.Sell(3, shop.GetSellPrice(0, 3, 2), 0);
  EXPECT_EQ(status.GetMoney(), 166);
  EXPECT_EQ(status.GetPouchCount(2), 2);
  // Region 5 prices from the last column, which is 0 here.
  EXPECT_EQ(shop.GetSellPrice(0, 3, 5), 0);
}

TEST_F(ShopInventoryTest, GiveMoneyStopsAtTheCap) {
  status.GetPossessions()->AddMoney(89800 - status.GetMoney());
  shop.GiveMoney(500);
  EXPECT_EQ(shop.GetMoney(), 90000);
  shop.GiveMoney(1);
  EXPECT_EQ(shop.GetMoney(), 90000);
}

TEST_F(ShopInventoryTest, BuyingTakesTheMoneyFirstAndRefusesWhenShort) {
  status.GetPossessions()->AddMoney(50 - status.GetMoney());
  EXPECT_EQ(shop.Buy(2, 1, 60), 0);
  EXPECT_EQ(status.GetMoney(), 50);
  EXPECT_EQ(shop.Buy(2, 1, 30), 1);
  EXPECT_EQ(status.GetMoney(), 20);
  EXPECT_EQ(status.GetPouchItem(0), 2);
}

TEST_F(ShopInventoryTest, CanReceiveCountsEmptyEntriesAtTheStackLimitAndSkipsMarked) {
  // 29 entries hold an unstackable item, one is empty: one more fits.
  for (int32_t e = 0; e < kPouchEntries - 1; ++e) Put(e, 40, 1);
  EXPECT_TRUE(shop.CanReceive(40, 1));
  EXPECT_FALSE(shop.CanReceive(40, 2));
  EXPECT_TRUE(shop.CanReceive(2, 10));
  EXPECT_FALSE(shop.CanReceive(2, 11));
  // A stack of 7 of item 2 adds 3, but not while it is marked.
  Put(0, 2, 7);
  EXPECT_TRUE(shop.CanReceive(2, 13));
  Put(0, 2, 7, 1);
  EXPECT_FALSE(shop.CanReceive(2, 11));
}

}  // namespace
