// The quantity spinner: the value between 1 and the maximum with its sounds
// and arrow flashes, the filler cell, and its place beside the owner window.
#include "facilities/CMShopSpinner.h"

#include "ShopWidgetFixture.h"
#include "facilities/CMShopWindow.h"

namespace {

using ShopSpinnerTest = shoptest::ShopWidgetTest;
using Sounds = std::vector<int32_t>;

// A key that cannot change the value gives neither a sound nor a flash. The flash reads 1 after a
// step down, 2 after a step up and 0 otherwise.
TEST_F(ShopSpinnerTest, ValueStaysBetweenOneAndTheMaximum) {
  CMShopListWindow owner;
  CMShopSpinner s(&owner);
  s.SetActive(true);
  struct Step {
    const char* what;
    int32_t max, from;
    uint16_t key;
    int32_t value;
    Sounds sounds;
    int32_t flash;  // the part's flash right after the key
  } steps[] = {
      {"max 1, up", 1, 1, kPadUp, 1, {}, 0},
      {"max 1, down", 1, 1, kPadDown, 1, {}, 0},
      {"from 2 down", 5, 2, kPadDown, 1, {367}, 1},
      {"from 1 down", 5, 1, kPadDown, 1, {}, 0},
      {"up", 5, 3, kPadUp, 4, {367}, 2},
      {"at the maximum up", 5, 5, kPadUp, 5, {}, 0},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    // The maximum is set before the value, because the step before may have left a lower one: the
    // third step starts from 2 just after a maximum of 1.
    s.SetMax(st.max);
    s.SetValue(st.from);
    Frame(s);
    Frame(s);  // any earlier flash has ended
    TakeSounds();
    // A single frame is run, because the flash would be over after the next one.
    Frame(s, st.key);
    EXPECT_EQ(s.GetValue(), st.value);
    EXPECT_EQ(TakeSounds(), st.sounds);
    EXPECT_EQ(s.Part()->FlashDirection(), st.flash);
  }
}

// An arrow jumps 5 away from the middle while it flashes: the lower one from y + 23 to y + 28, the
// upper one from y - 28 to y - 33. The next frame without a key puts it back.
TEST_F(ShopSpinnerTest, FlashMovesTheArrowForOneFrame) {
  CMShopListWindow owner;
  CMShopSpinner s(&owner);
  s.SetActive(true);
  s.SetMax(9);
  s.SetValue(4);
  const CMSprite2D* down = s.Part()->Piece(7);
  const CMSprite2D* up = s.Part()->Piece(6);
  const float y = static_cast<float>(s.Part()->GetY());
  EXPECT_EQ(down->y, y + 23);
  EXPECT_EQ(up->y, y - 28);
  Frame(s, kPadDown);
  EXPECT_EQ(down->y, y + 28);
  Frame(s);
  EXPECT_EQ(down->y, y + 23);
  EXPECT_EQ(s.Part()->FlashDirection(), 0);
  Frame(s, kPadUp);
  EXPECT_EQ(up->y, y - 33);
  Frame(s);
  EXPECT_EQ(up->y, y - 28);
}

TEST_F(ShopSpinnerTest, FillerCellShowsBelowTen) {
  CMShopListWindow owner;
  CMShopSpinner s(&owner);
  s.SetActive(true);
  s.SetMax(20);
  s.SetValue(9);
  // Layout fills the number texts by itself, without a frame.
  s.Layout();
  EXPECT_EQ(Label(s.Part()->NumberText()), "131.7");
  EXPECT_EQ(Label(s.Part()->FillerText()), "131.1");
  // The step from 9 to 10 fills both cells with digits, so the filler goes blank.
  Frame(s, kPadUp);
  EXPECT_EQ(s.GetValue(), 10);
  EXPECT_EQ(Label(s.Part()->FillerText()), "");
}

TEST_F(ShopSpinnerTest, StandsBesideItsOwnerAndIgnoresKeysWhileInactive) {
  CMShopListWindow owner;
  owner.SetPosition(40, 60);
  owner.SetRowsPerPage(6);
  owner.SetVisible(true);
  Frame(owner);
  // The spinner is made after its owner has been placed, sized and run for a frame, because its
  // own position is read from the owner right away.
  CMShopSpinner s(&owner);
  EXPECT_EQ(s.Part()->GetX(), 40 + owner.GetOuterWidth() + 20);
  EXPECT_EQ(s.Part()->GetY(), 60 + owner.GetOuterHeight() / 2 - 10);
  const CMSprite2D* backing = s.Part()->Piece(8);
  EXPECT_EQ(backing->x, s.Part()->GetX() - 5);
  EXPECT_EQ(backing->width, 25);
  EXPECT_EQ(backing->a, 0.5f);
  EXPECT_FALSE(backing->flags & kSpriteVisible);
  s.SetVisible(true);
  EXPECT_TRUE(backing->flags & kSpriteVisible);
  // With a maximum of 5 the key would have room to raise the value, so staying at 1 shows that the
  // spinner was never made active.
  s.SetMax(5);
  Frame(s, kPadUp);
  EXPECT_EQ(s.GetValue(), 1);
  EXPECT_TRUE(TakeSounds().empty());
}

}  // namespace
