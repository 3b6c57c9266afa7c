// Rendered facility frames over the sample disc's field pictures: the
// widgets together (a six-row list, the spinner and the open money entry),
// and the goods shop through one purchase.
#include <gtest/gtest.h>

#include <memory>

#include "facilities/CMGoodsShop.h"
#include "facilities/CMShopAmountEntry.h"
#include "facilities/CMShopInventory.h"
#include "facilities/CMShopSpinner.h"
#include "facilities/CMShopWindow.h"
#include "facilities/CMStorehouse.h"
#include "facilities/CMStorehouseShop.h"
#include "tests/facilities/ShopRenderFixture.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

using namespace shoptest;

class ShopRender : public ShopRenderTest {};

TEST_F(ShopRender, ListSpinnerAndMoneyEntryTogether) {
  ASSERT_TRUE(HasPicture("suikai"));
  CMStorehouse::Create();
  for (int32_t i = 0; i < 3; ++i) CMStorehouse::Get()->Upgrade();
  SetMoney(4321);
  {
    CMShopPriceTable prices;
    CMShopInventory inventory(&status, &prices);
    CMShopListWindow list;
    list.Reset();
    list.SetPosition(20, 70);
    list.SetVisible(true);
    list.ShowCountColumn(true);
    for (int32_t i = 0; i < 6; ++i) list.SetEntry(i, 23, i, i + 1, 0);
    list.SetRowCount(6);
    list.SetRowsPerPage(6);
    list.SetPageCount(1);
    list.SetActive(true);
    list.MarkChanged(true);
    CMShopSpinner spinner(&list);
    spinner.SetValue(3);
    spinner.SetMax(10);
    spinner.SetDigits(2);
    spinner.SetVisible(true);
    spinner.SetActive(true);
    spinner.Layout();
    CMShopAmountEntry entry(&inventory);
    entry.SetPosition(284, 60);
    entry.SetVisible(true);
    entry.SetMode(CMShopAmountEntry::kDeposit);
    entry.Begin(true);
    for (int32_t i = 0; i < 30; ++i) {
      Pad(0);
      list.Update();
      spinner.Update();
      entry.Update();
    }
    ASSERT_EQ(entry.GetState(), CMShopAmountEntry::kOpen);
    Render();

    // The list's frame: 14-pixel pieces around the text area at (20, 70),
    // 212 wide and six rows of 16 high, its outer corners in the edge colour
    // and nothing beyond them; the fill inside the edge.
    EXPECT_EQ(Pixel(9, 59), kFrameEdge);
    EXPECT_EQ(Pixel(242, 59), kFrameEdge);
    EXPECT_EQ(Pixel(9, 179), kFrameEdge);
    EXPECT_EQ(Pixel(242, 179), kFrameEdge);
    EXPECT_EQ(Pixel(8, 59), 0u);
    EXPECT_EQ(Pixel(243, 179), 0u);
    EXPECT_EQ(Pixel(22, 62), kFrameFill);
    // The highlight bar over row 0 only, across the text area.
    for (int x : {20, 120, 231}) {
      EXPECT_NE(Pixel(x, 72), kFrameFill) << x;
      EXPECT_NE(Pixel(x, 87), 0u) << x;
    }
    EXPECT_EQ(Pixel(19, 80), kFrameFill);
    EXPECT_EQ(Pixel(232, 80), kFrameFill);
    EXPECT_EQ(Pixel(120, 100), kFrameFill);
    // The digit cursor on the ones digit of the open entry.
    EXPECT_EQ(Pixel(426, 96), kDigitCursor);
    EXPECT_EQ(Pixel(439, 96), kDigitCursor);
    EXPECT_EQ(Pixel(431, 123), kDigitCursor);
    EXPECT_NE(Pixel(431, 96), kDigitCursor);
    EXPECT_NE(Pixel(416, 96), kDigitCursor) << "the tens digit has none";
  }
  CMStorehouse::Destroy();
}

TEST_F(ShopRender, OnePurchaseFromGreetingToConfirmation) {
  SetMoney(1000);
  Recorded<CMGoodsShopScreen> shop(&status, 0, 2);
  auto keys = [&shop](std::initializer_list<uint16_t> list) {
    for (uint16_t k : list) {
      Step(shop, k);
      Idle(shop, 40);
    }
  };
  // The name plate's picture (kind 0: the first row of texture set 85) after
  // its slide to y 0, and the money box's frame at (284, 60), in every shot.
  auto plateAndMoneyBox = [](const char* shot) {
    SCOPED_TRACE(shot);
    EXPECT_EQ(Pixel(21, 16), kFrameEdge);
    EXPECT_EQ(Pixel(91, 31), kPlateKind0);
    EXPECT_EQ(Pixel(285, 61), kFrameEdge);
    EXPECT_EQ(Pixel(447, 91), kFrameEdge);
    EXPECT_EQ(Pixel(284, 61), 0u);
    EXPECT_EQ(Pixel(300, 75), kFrameFill);
  };

  shop.Open();
  Idle(shop, 40);
  ASSERT_EQ(shop.Lines(), (std::vector<int32_t>{0}));
  Render();
  plateAndMoneyBox("greeting");
  EXPECT_EQ(Pixel(100, 90), 0u) << "no list yet";

  keys({kPadConfirm, kPadConfirm, kPadConfirm});  // page on, buy, page on
  ASSERT_EQ(shop.Lines(), (std::vector<int32_t>{0, 1, 2}));
  Render();
  plateAndMoneyBox("list");
  // The list's frame from (8, 60) and the highlight bar on its first row,
  // below the page indicator's 12 pixels.
  EXPECT_EQ(Pixel(9, 61), kFrameEdge);
  EXPECT_EQ(Pixel(228, 175), kFrameEdge);
  for (int x : {20, 100, 217}) {
    EXPECT_NE(Pixel(x, 84), kFrameFill) << x;
    EXPECT_NE(Pixel(x, 99), kFrameFill) << x;
  }
  EXPECT_EQ(Pixel(100, 83), kFrameFill);
  EXPECT_EQ(Pixel(100, 100), kFrameFill);

  keys({kPadConfirm, kPadConfirm});  // the first item, one of it
  ASSERT_EQ(shop.Lines(), (std::vector<int32_t>{0, 1, 2, 26, 3}));
  Render();
  plateAndMoneyBox("confirmation");
  EXPECT_NE(Pixel(100, 84), kFrameFill) << "the list stays with its row";
  EXPECT_EQ(status.GetMoney(), 1000) << "nothing paid before yes";
}

TEST_F(ShopRender, TheStorehouseWithItsMoneyEntryOpen) {
  CMStorehouse::Create();
  for (int32_t i = 0; i < 4; ++i) CMStorehouse::Get()->Upgrade();
  CMStorehouse::Get()->AddMoney(2500);
  SetMoney(4321);
  {
    Recorded<CMStorehouseScreen> counter(&status, 0);
    Play(counter, "c");  // deposit money
    ASSERT_EQ(counter.GetAmountState(), CMShopAmountEntry::kOpen);
    Render();

    // Box B, the entry's own box below the money line, from (265, 85) to
    // (464, 124), its pieces drawn from (266, 86): its frame rows over the
    // money box, the right end over nothing, and nothing above or below.
    for (int x : {266, 300}) {
      EXPECT_EQ(Pixel(x, 86), kBoxBEdge) << x;
      EXPECT_EQ(Pixel(x, 124), kBoxBEdge) << x;
    }
    EXPECT_EQ(Pixel(465, 86), kFrameEdge);
    EXPECT_EQ(Pixel(465, 125), kFrameEdge);
    EXPECT_EQ(Pixel(266, 84), 0u);
    EXPECT_EQ(Pixel(266, 126), 0u);
    EXPECT_EQ(Pixel(264, 90), 0u);
    EXPECT_EQ(Pixel(300, 90), kBoxBFill);
    // The digit cursor on the ones digit of five (the top level's cap).
    EXPECT_EQ(counter.Amount()->GetDigitCount(), 5);
    EXPECT_EQ(Pixel(426, 96), kDigitCursor);
    EXPECT_EQ(Pixel(439, 96), kDigitCursor);
    EXPECT_EQ(Pixel(431, 123), kDigitCursor);
    EXPECT_NE(Pixel(431, 96), kDigitCursor);
    EXPECT_NE(Pixel(416, 96), kDigitCursor);
  }
  CMStorehouse::Destroy();
}

}  // namespace

#endif
