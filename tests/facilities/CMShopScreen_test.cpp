// The facility screen base: its sound map, cursor stack, yes/no layout and
// its frames before the derived screen has made the choice windows; and the
// map from a facility type to its handle.
#include "facilities/CMShopScreen.h"

#include "core/CMSystemConfig.h"
#include "facilities/CMFacilityFactory.h"
#include "facilities/CMGoodsShop.h"
#include "facilities/CMShop2.h"
#include "facilities/CMShop3.h"
#include "facilities/CMShop4.h"
#include "facilities/CMShop5.h"
#include "facilities/CMShopNamePlate.h"
#include "facilities/CMShopWindow.h"
#include "facilities/CMStorehouse.h"
#include "facilities/CMStorehouseShop.h"
#include "rules/CTCharStatus.h"
#include "tests/facilities/ShopWidgetFixture.h"

namespace {

// A screen that never makes its choice windows unless asked.
class BareScreen : public CMShopScreen {
 public:
  // Init runs here and not in the base constructor, because only now do virtual calls reach this
  // class's CreateNamePlate.
  explicit BareScreen(CTCharStatus* status) : CMShopScreen(status, 2) { Init(); }
  CMShopNamePlate* CreateNamePlate() override { return new CMShopNamePlate(2); }
  // Until this has run, Choice returns null. That lets a test look at the screen both before and
  // after the windows exist.
  void MakeChoices() { CreateChoiceWindows(); }
};

class ShopScreenTest : public shoptest::ShopWidgetTest {
 protected:
  // The host language is static and would carry over into later tests, so it is put back before
  // the base fixture goes down.
  void TearDown() override {
    CMSystemConfig::SetHostLanguage(-1);
    ShopWidgetTest::TearDown();
  }
  CTCharStatus status{kPlayerTypeId, 0};
};

TEST_F(ShopScreenTest, UiEventsMapToTheirSounds) {
  // Indexed by the UI event. Several events share sound 370, so a sound does not tell which event
  // played it.
  const int32_t want[] = {369, 370, 249, 370, 370, 248, 247, 254, 251, 252, 253, 370, 370};
  BareScreen s(&status);
  for (int32_t e = 0; e < 13; ++e) {
    // Empties the record first, so the comparison below proves that one event plays exactly one
    // sound.
    TakeSounds();
    s.PlayUiSe(e);
    EXPECT_EQ(TakeSounds(), std::vector<int32_t>{want[e]}) << e;
  }
  // Events past the last one and negative ones fall back to sound 808 instead of reading outside
  // the map.
  for (int32_t e : {13, 14, 100, -1}) EXPECT_EQ(CMShopUiSe::SoundOf(e), 808) << e;
  TakeSounds();
  s.PlayUiSe(13);
  EXPECT_EQ(TakeSounds(), std::vector<int32_t>{808});
}

TEST_F(ShopScreenTest, CursorStack) {
  BareScreen s(&status);
  EXPECT_TRUE(s.HasNoEvents());
  // Clearing an empty stack is allowed and leaves it empty.
  s.ClearEvents();
  EXPECT_TRUE(s.HasNoEvents());
  // Cursor packs a row and a page into one value, so a list position goes on the stack like any
  // plain number and comes back unchanged.
  s.PushEvent(CMShopScreen::Cursor(3, 2));
  s.PushEvent(7);
  EXPECT_EQ(s.TopEvent(), 7u);
  s.PopEvent();
  EXPECT_EQ(s.TopEvent(), CMShopScreen::Cursor(3, 2));
  s.PushEvent(9);
  // Two values are still on the stack here, the packed cursor and 9; clearing drops both.
  s.ClearEvents();
  EXPECT_TRUE(s.HasNoEvents());
}

TEST_F(ShopScreenTest, YesNoWindowStandsByLanguage) {
  const struct {
    int32_t language, x;
  } cases[] = {{0, 356}, {1, 406}, {2, 356}, {3, 356}, {4, 406}, {8, 406}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is set before the screen is built and laid out, since the window's x depends on
    // it: 406 for languages 1, 4 and 8, and 356 for 0, 2 and 3.
    CMSystemConfig::SetHostLanguage(c.language);
    BareScreen s(&status);
    s.MakeChoices();
    s.LayoutChoice(1);
    EXPECT_EQ(s.Choice(1)->GetX(), c.x);
    EXPECT_EQ(s.Choice(1)->GetY(), 214);
    EXPECT_TRUE(s.Choice(1)->IsActive());
    EXPECT_EQ(s.Choice(1)->GetRowsPerPage(), 2);
    // The row labels are read only after an update.
    s.Update();
    EXPECT_EQ(Label(s.Choice(1)->RowText(0)), "133.17");
    EXPECT_EQ(Label(s.Choice(1)->RowText(1)), "133.18");
  }
}

TEST_F(ShopScreenTest, FramesBeforeTheChoiceWindowsExist) {
  BareScreen s(&status);
  EXPECT_EQ(s.Choice(0), nullptr);
  s.LayoutChoice(0);  // nothing to lay out
  // Updating and drawing must work with no choice windows and with a null draw argument.
  for (int i = 0; i < 3; ++i) {
    s.Update();
    s.Draw(nullptr);
  }
  EXPECT_EQ(s.GetPrice(), 0);
  EXPECT_EQ(s.GetRegion(), 2);
}

TEST_F(ShopScreenTest, FacilityTypesMapToTheirHandles) {
  for (int32_t type : {-1, 7}) EXPECT_EQ(NewFacilityFor(&status, type, 0, nullptr), nullptr) << type;
  EXPECT_EQ(NewFacilityFor(nullptr, 0, 0, nullptr), nullptr) << "nobody to serve";
  // The storehouse counter of type 6 works on this singleton, so it has to exist before the loop
  // and is destroyed only after the last handle is deleted.
  CMStorehouse::Create();
  const CMShop3Options options = shoptest::Towns("100000");
  for (int32_t type = 0; type <= 6; ++type) {
    SCOPED_TRACE(type);
    CMFacilityScreen* f = NewFacilityFor(&status, type, 2, &options);
    ASSERT_NE(f, nullptr);
    switch (type) {
      case 0:
      case 1: {
        // The factory returns the common base, so the cast is what proves which class was made.
        auto* shop = dynamic_cast<CMGoodsShop*>(f);
        ASSERT_NE(shop, nullptr);
        // Types 0 and 1 share one class and differ in their goods set, which equals the type.
        EXPECT_EQ(shop->GetScreen()->GetGoodsSet(), type);
        EXPECT_EQ(shop->GetScreen()->GetRegion(), 2);
        break;
      }
      case 2: EXPECT_NE(dynamic_cast<CMShop4*>(f), nullptr); break;
      case 3: EXPECT_NE(dynamic_cast<CMShop5*>(f), nullptr); break;
      case 4: EXPECT_NE(dynamic_cast<CMShop2*>(f), nullptr); break;
      case 5: {
        auto* trip = dynamic_cast<CMShop3*>(f);
        ASSERT_NE(trip, nullptr);
        EXPECT_EQ(trip->GetChosenEntry(), CMShop3Screen::kNone) << "nothing bought yet";
        break;
      }
      default: EXPECT_NE(dynamic_cast<CMStorehouseShop*>(f), nullptr); break;
    }
    // Opened, every facility keeps going until its dialogue closes it.
    f->Open();
    // A result of 1 means the facility is still running.
    EXPECT_EQ(f->Update(), 1);
    f->Draw(nullptr);
    // The caller owns the handle.
    delete f;
  }
  CMStorehouse::Destroy();
}

}  // namespace
