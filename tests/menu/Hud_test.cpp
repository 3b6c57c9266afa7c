// The HUD frame by frame: the display request and modes, the captions, the
// two windows' state machine, the gauges and the question box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HudFixture.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "menu/CMHudChoicePage.h"

namespace {

using menutest::HudTest;
using menutest::Scene;

// Runs the HUD one update at a time and compares sprite positions, labels, modes and window states
// with exact values after a known number of frames. A test fills the scene, the slots or the
// status, builds the HUD hidden with Build or brings it to rest on screen with Shown, then
// advances it with Step, Steps or Press. The question-box tests differ: they update only their
// page and read its return value. Frame counts are part of the checks, so an extra or missing
// update before a comparison shifts the expected numbers.
int SeCount(int32_t id) {
  const auto& ids = GetSoundMngFake()->seIds;
  return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

// --- display request and modes ---

TEST_F(HudTest, AHeldShowRequestSlidesEachWindowInOnce) {
  Quick(0, 10, 1), Quick(1, 11, 2);
  Chain(0, 0);
  Build();
  EXPECT_EQ(Quick()->S(0)->y, -22.0f) << "built hidden above the screen";
  EXPECT_FALSE(On(Quick()->S(0)));
  hud::SetDisplayRequest(1);
  std::vector<float> ys;
  for (int i = 0; i < 40; ++i) {
    Step();
    ys.push_back(Quick()->S(0)->y);
  }
  // The first two updates leave the window at -22; only then does it move, -22 + 3 * 8 = 2. A
  // request held for the other 35 updates must not start the slide again.
  const std::vector<float> want = {-22, -22, -14, -6, 2};
  EXPECT_EQ(std::vector<float>(ys.begin(), ys.begin() + 5), want) << "three moves of 8";
  for (size_t i = 5; i < ys.size(); ++i) EXPECT_EQ(ys[i], 2.0f) << i;
  EXPECT_EQ(Quick()->state, CMHudWindow::kIdle);
  EXPECT_EQ(Chains()->state, CMHudWindow::kIdle);
  EXPECT_EQ(Chains()->S(0)->y, 2.0f);
  EXPECT_EQ(hud::GetMode(0), 1) << "the request sets the mode again after the window reset it";
}

TEST_F(HudTest, TargetThreeAndTargetsAboveFourChangeNothing) {
  Shown();
  const int32_t before[3] = {hud::GetMode(0), hud::GetMode(1), hud::GetMode(2)};
  // Values on both sides of the valid range, plus the unused target 3 between them. Reading back
  // targets 0 to 2 after each call shows that no write landed on a neighbour.
  for (int32_t target : {3, 5, -1}) {
    hud::SetMode(target, 2);
    for (int32_t t = 0; t < 3; ++t) EXPECT_EQ(hud::GetMode(t), before[t]) << target << " " << t;
  }
  EXPECT_EQ(hud::GetMode(3), 0);
  EXPECT_EQ(hud::GetMode(7), 0);
  // One update would turn a stray hide into movement: the quick window would leave kIdle and the
  // gauges would stand at 204 instead of 188.
  Step();
  EXPECT_EQ(Quick()->state, CMHudWindow::kIdle);
  EXPECT_EQ(Gauges()->S(0)->y, 188.0f);
}

TEST_F(HudTest, AOneOffHideUnderAShowRequestIsSeenByOneUpdateOnly) {
  Quick(0, 10, 1);
  Shown();
  // Target 2 is the gauges and mode 2 hides. A mode set directly acts in the very next update, 188
  // + 16 = 204, whereas a display request needs one update more before anything moves.
  hud::SetMode(2, 2);
  Step();
  EXPECT_EQ(Gauges()->S(0)->y, 204.0f) << "the gauges saw the hide once";
  EXPECT_EQ(hud::GetMode(2), 1) << "and the request asked for them again";
  Step();
  EXPECT_EQ(Gauges()->S(0)->y, 188.0f);
  // Unlike the gauges, which turn round after a single step, the window runs a state machine: one
  // update with the hide starts kSlideOut, and the slide ends before the standing request brings
  // the window back.
  hud::SetMode(0, 2);
  Step();
  EXPECT_EQ(Quick()->state, CMHudWindow::kSlideOut);
  Steps(8);
  EXPECT_EQ(Quick()->state, CMHudWindow::kIdle) << "slid out, then back in under the request";
}

TEST_F(HudTest, AHideDuringADropDownWaitsUntilTheListHasFolded) {
  Quick(0, 10, 1), Quick(1, 11, 2), Quick(2, 12, 3);
  Shown();
  Press(kPadL);
  EXPECT_EQ(Quick()->state, CMHudWindow::kDropDown);
  hud::SetDisplayRequest(2);
  std::vector<int32_t> states;
  for (int i = 0; i < 80; ++i) {
    Step();
    // Records a state only when it differs from the last one, so the list gives the order of the
    // states whatever number of frames each lasts.
    if (states.empty() || states.back() != Quick()->state) states.push_back(Quick()->state);
  }
  const std::vector<int32_t> want = {CMHudWindow::kDropDown, CMHudWindow::kOpen, CMHudWindow::kFold,
                                     CMHudWindow::kIdle,     CMHudWindow::kSlideOut, CMHudWindow::kHidden};
  EXPECT_EQ(states, want);
}

// --- captions ---

TEST_F(HudTest, CaptionsFollowThePlayModeAndTheFighters) {
  // An empty list means that no caption is drawn, which is not the same as caption 0. In mode 11,
  // caption 30 needs exactly one fighter at 0 hp; both at 0 or both above it give 31. In mode 12
  // at frame 30 the higher hp picks 32 or 33, and equal hp gives 34.
  struct Case {
    int32_t mode, elapsed, hp0, hp1;
    std::vector<int32_t> captions;
  } cases[] = {
      {9, 30, 5, 5, {28}}, {9, 60, 5, 5, {0}},  {9, 31, 5, 5, {}},   {10, 0, 5, 5, {29}}, {10, 2, 5, 5, {29}},
      {10, 3, 5, 5, {}},   {10, 60, 5, 5, {0}}, {11, 1, 0, 0, {31}}, {11, 1, 0, 5, {30}}, {11, 1, 5, 0, {30}},
      {11, 1, 7, 5, {31}}, {11, 2, 0, 5, {}},   {12, 29, 7, 5, {0}}, {12, 30, 7, 5, {32}}, {12, 30, 5, 7, {33}},
      {12, 30, 5, 5, {34}}, {13, 30, 5, 5, {}}, {14, 0, 5, 5, {0}},  {14, 777, 5, 5, {0}}, {4, 30, 0, 5, {}},
  };
  Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " at " << c.elapsed << " hp " << c.hp0 << "/" << c.hp1);
    Scene().playMode = c.mode, Scene().elapsed = c.elapsed;
    Scene().hp[0] = c.hp0, Scene().hp[1] = c.hp1;
    // Emptied before the step so that the comparison sees only what this case drew.
    Scene().captions.clear();
    Step();
    EXPECT_EQ(Scene().captions, c.captions);
  }
}

// --- the windows ---

TEST_F(HudTest, WithOneListableSlotLDropsNothingAndForgetsThePress) {
  Quick(2, 10, 1);
  Quick(3, 11, 5);  // item 5 is never listed
  Shown();
  EXPECT_EQ(Quick()->count, 1);
  EXPECT_EQ(status->quickCursor, 2) << "the cursor moved to the listable slot";
  // The press must be dropped and not kept: a remembered one could open the list later, once a
  // second slot becomes listable. Hence the checks on both presses and pressed.
  Press(kPadL);
  Steps(5);
  EXPECT_EQ(Quick()->state, CMHudWindow::kIdle);
  EXPECT_EQ(Quick()->presses, 0);
  EXPECT_EQ(Quick()->pressed, 0);
  EXPECT_FALSE(On(Quick()->S(4))) << "no row shown";
}

TEST_F(HudTest, ThreePressesInTheOpenListScrollThreeTimesThenItFolds45FramesLater) {
  for (int32_t k = 0; k < 5; ++k) Quick(k, 10 + k, 1 + k % 4);
  Shown();
  Press(kPadL);
  while (Quick()->state != CMHudWindow::kOpen) Step();
  // Rows start at sprite 4 and take four sprites each, so row 2 begins at sprite 12.
  EXPECT_EQ(Quick()->S(4 + 4 * 2)->y, 10.0f + 72.0f) << "row 2 dropped 72 from behind the frame";
  int scrolls = 0;
  uint32_t settled = 0, folded = 0;
  // Starts from kOpen, so the opening that came before the loop is not counted as a settling.
  int32_t last = Quick()->state;
  for (int i = 0; i < 200 && !folded; ++i) {
    // The pad is released on frames 1 and 3, which makes three separate presses two frames apart
    // instead of one held button.
    Step(i == 0 || i == 2 || i == 4 ? kPadL : 0);
    const int32_t now = Quick()->state;
    if (now != last && now == CMHudWindow::kScroll) ++scrolls;
    // Overwritten on each return to kOpen, so it ends up holding the frame at which the last
    // scroll landed; the 45 frames are counted from there.
    if (now != last && now == CMHudWindow::kOpen) settled = hud::GetState().frameCount;
    if (now != last && now == CMHudWindow::kFold) folded = hud::GetState().frameCount;
    last = now;
  }
  EXPECT_EQ(scrolls, 3);
  EXPECT_EQ(status->quickCursor, 3);
  // The label's second number is one below the item number: slot 3 was filled with item 1 + 3 % 4
  // = 4, which reads 23.3.
  EXPECT_EQ(Label(Quick()->T(0)), "23.3") << "item 4 of slot 3";
  EXPECT_EQ(folded - settled, 45u);
  Steps(10);
  EXPECT_EQ(Quick()->state, CMHudWindow::kIdle);
  EXPECT_EQ(Quick()->S(4)->y, 12.0f) << "the rows went back behind the frame";
  EXPECT_FALSE(On(Quick()->S(4)));
}

TEST_F(HudTest, OnlyStackableItemsShowACountAndItStaysHiddenWhileScrolling) {
  Quick(0, 10, 1, 3);  // stacks to 10
  Quick(1, 11, 6);     // a stack limit of 1
  Shown();
  EXPECT_TRUE(Visible(Quick()->T(4)));
  EXPECT_EQ(Label(Quick()->T(4)), "31.2");
  Press(kPadL);
  while (Quick()->state != CMHudWindow::kOpen) Step();
  Step(kPadL);
  bool seen = false;
  // Works only if the step above has already left kOpen; otherwise the loop is skipped and seen
  // proves nothing. The cursor check after it confirms that a scroll took place.
  while (Quick()->state != CMHudWindow::kOpen) {
    Step();
    seen |= Visible(Quick()->T(4));
  }
  EXPECT_FALSE(seen);
  EXPECT_EQ(status->quickCursor, 1);
  EXPECT_FALSE(Visible(Quick()->T(4)));
}

TEST_F(HudTest, AQuickSlotChangeWhileTheListIsOpenWaitsForTheIdleState) {
  Quick(0, 10, 1), Quick(1, 11, 2);
  Shown();
  Press(kPadL);
  Steps(6);
  ASSERT_EQ(Quick()->state, CMHudWindow::kOpen);
  status->SetPouchEntry(12, 3, 1);
  status->SetQuickSlot(0, 12);
  // Ten frames stay well inside the 45 that an untouched list remains open, so the flag is read
  // while the slot change is still waiting.
  for (int i = 0; i < 10; ++i) {
    Step();
    EXPECT_TRUE(status->flags & kStatusQuickChanged) << "put back while open";
  }
  while (Quick()->state != CMHudWindow::kIdle) Step();
  // One further update in kIdle takes the change: it clears the flag and rewrites the label.
  Step();
  EXPECT_FALSE(status->flags & kStatusQuickChanged);
  EXPECT_EQ(Label(Quick()->T(0)), "23.2") << "item 3 now";
}

TEST_F(HudTest, OnAVersusBattleMapLineZeroShowsTheRemainingTime) {
  Quick(0, 10, 1), Quick(1, 11, 2);
  Scene().battle = true;
  Scene().hasProfile = true;
  Scene().profile[39] = 2;  // 1800 frames
  Scene().playMode = 10;
  Shown();
  Press(kPadL);
  EXPECT_EQ(Quick()->presses, 0) << "L does nothing on a battle map";
  EXPECT_EQ(Quick()->state, CMHudWindow::kIdle);
  // 1800 - 100 leaves 1700 frames. At 30 frames a second that is 56 seconds and 20 frames, and 20
  // / 30 gives the 66 hundredths.
  Scene().elapsed = 100;
  Step();
  EXPECT_EQ(Label(Quick()->T(0)), "56:66");
  EXPECT_TRUE(Visible(Quick()->T(0)));
  Scene().elapsed = 1801;
  Step();
  EXPECT_FALSE(Visible(Quick()->T(0))) << "the time ran out";
  // The byte comes from the other console: anything but 0..3 hides the line.
  for (uint8_t index : {4, 255}) {
    // Returns to a valid index first and asserts that the line shows; otherwise it could still be
    // hidden from the previous case and the check would pass for the wrong reason.
    Scene().elapsed = 0;
    Scene().profile[39] = 0;
    Step();
    ASSERT_TRUE(Visible(Quick()->T(0)));
    Scene().profile[39] = index;
    Step();
    EXPECT_FALSE(Visible(Quick()->T(0))) << int(index);
  }
}

TEST_F(HudTest, TheChainWindowSkipsEmptySlotsUntilAFilledOne) {
  Chain(0, 2), Chain(3, 4);
  Shown();
  EXPECT_EQ(Chains()->count, 2);
  Press(kPadR);
  while (Chains()->state != CMHudWindow::kOpen) Step();
  Step(kPadR);
  EXPECT_EQ(Chains()->state, CMHudWindow::kScroll);
  // Slots 1 and 2 are empty, so a single press carries the cursor from 0 straight to 3.
  EXPECT_EQ(status->chainCursor, 3);
  while (Chains()->state != CMHudWindow::kOpen) Step();
  EXPECT_EQ(Label(Chains()->T(0)), "22." + std::to_string(status->GetChainSlotIndex(3)));
}

// --- the gauges ---

TEST_F(HudTest, WedgeFillsStayInRangeGrowWithThePercentAndEndFull) {
  for (int32_t kind = 0; kind < 4; ++kind) {
    const int32_t sectors = kind < 2 ? 3 : 5;
    for (int32_t sector = 0; sector < sectors; ++sector) {
      // Below any valid fill, so that 0 percent also passes the strict growth check. It restarts
      // for each sector because fills are compared only within one.
      float last = -1.0f;
      for (int32_t percent : {0, 10, 50, 90, 100}) {
        SCOPED_TRACE(testing::Message() << kind << "/" << sector << "/" << percent);
        uint16_t p[6];
        const float fill = ComputeGaugeWedge(p, kind, sector, percent);
        EXPECT_GE(fill, 0.0f);
        EXPECT_LE(fill, 1.0f);
        EXPECT_GT(fill, last);
        last = fill;
        if (percent == 0) {
          EXPECT_NEAR(fill, 0.0f, 1e-3f);
        }
        if (percent == 100) {
          EXPECT_EQ(fill, 1.0f);
        }
      }
    }
  }
  uint16_t p[6];
  ComputeGaugeWedge(p, 1, 0, 100);
  // Three x, y pairs: the centre, then the sector's two corners. Here the centre is (69, 80), with
  // corners (69, 0) and (138, 120).
  const uint16_t lit0[6] = {69, 80, 69, 0, 138, 120};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], lit0[i]) << i;
  ComputeGaugeWedge(p, 2, 4, 100);  // the last sector wraps to corner 0
  const uint16_t wrap[6] = {169, 64, 127, 50, 169, 20};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], wrap[i]) << i;
}

TEST_F(HudTest, SpiritWedgesFollowTheElementLevel) {
  status->weapon = 0;  // a form that lets the gauge charge
  status->element = 2;
  status->elementLevel[2] = 3;
  // Each wedge stands for 100, so 250 fills two and leaves the third at half.
  status->gauge = 250;
  Build();
  Step();  // the shown spirit jumps up to the real one
  const CMSprite2D* w[3] = {Gauges()->S(3), Gauges()->S(4), Gauges()->S(5)};
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(w[k]->scale, 1.0f) << k;
    EXPECT_FALSE(w[k]->flags & kSpritePixelExact) << k;
  }
  EXPECT_NEAR(w[2]->scale, 0.49f, 0.01f) << "half, narrowed for the third wedge";
  // Both start outside the alpha range, so the first sample replaces them. The 32 steps must take
  // in the lowest and the highest point of the pulse.
  float low = 9, high = 0;
  for (int i = 0; i < 32; ++i) {
    Step();
    low = std::min(low, w[0]->a), high = std::max(high, w[0]->a);
  }
  EXPECT_NEAR(low, 0.4f, 1e-3f) << "full wedges pulse";
  EXPECT_NEAR(high, 1.0f, 1e-3f);
  EXPECT_EQ(w[2]->a, 1.0f);

  // Level 0 locks the wedges although the gauge was filled. A locked wedge has scale 1 just as a
  // full one does, so the pixel-exact flag is what tells them apart.
  status->elementLevel[2] = 0;
  Step();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(w[k]->scale, 1.0f) << k;
    EXPECT_TRUE(w[k]->flags & kSpritePixelExact) << "locked " << k;
    EXPECT_EQ(w[k]->uv.left, 70) << "the dim triangle's centre";
  }
}

TEST_F(HudTest, HpEasesByAnEighthThenByOneAndAnEmptyBarKeepsItsTrack) {
  status->level = 5;
  status->maxHp = 100;
  status->hp = 100;
  Build();
  // Lowered after Build, so the shown value starts at 100 and has a gap to close. Each step takes
  // an eighth of the gap, rounded down: 80 / 8 = 10 gives 90, then 70 / 8 = 8 gives 82. It reaches
  // 20 on step 29 of the 40.
  status->hp = 20;
  std::vector<int32_t> shown;
  for (int i = 0; i < 40; ++i) {
    Step();
    shown.push_back(Gauges()->shownHp);
  }
  EXPECT_EQ(std::vector<int32_t>(shown.begin(), shown.begin() + 5), (std::vector<int32_t>{90, 82, 75, 69, 63}));
  EXPECT_EQ(shown.back(), 20);
  const auto near = std::find(shown.begin(), shown.end(), 27);
  ASSERT_NE(near, shown.end());
  EXPECT_EQ(*(near + 1), 26) << "one a step below a gap of 8";

  status->hp = 0;
  Steps(40);
  EXPECT_EQ(Gauges()->shownHp, 0);
  for (int i : {34, 35, 36}) EXPECT_FALSE(On(Gauges()->S(i))) << "fill " << i;
  for (int i : {31, 32, 33}) EXPECT_TRUE(On(Gauges()->S(i))) << "track " << i;
}

TEST_F(HudTest, LevelsOutsideTheTableDrawWithTheNearestScale) {
  // Level 0 must draw like level 1, and 21 and 255 like level 20. The piece after the middle
  // starts where the middle ends: 92 + 125 = 217 at level 1, 92 + 75 = 167 at level 20.
  struct Case {
    uint8_t level;
    int32_t middle;
  } cases[] = {{1, 70 + 55}, {0, 70 + 55}, {20, 20 + 55}, {21, 20 + 55}, {255, 20 + 55}};
  status->maxHp = 100;
  status->hp = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.level));
    status->level = c.level;
    Build();
    EXPECT_EQ(Gauges()->S(28)->width, c.middle);
    EXPECT_EQ(Gauges()->S(29)->x, 92.0f + static_cast<float>(c.middle));
  }
}

TEST_F(HudTest, TheSchoolPentagonLightsAlongTheChainAndNotPastItsCorners) {
  Build();
  status->activeTechnique = 1;
  status->attack[2] = 0;
  status->comboFrames = 40;  // low byte 40: the first wedge is full
  auto lit = [&] {
    int n = 0;
    for (int i = 7; i < 12; ++i) n += On(Gauges()->S(i));
    return n;
  };
  auto marks = [&] {
    int n = 0;
    for (int i = 22; i < 27; ++i) n += On(Gauges()->S(i));
    return n;
  };
  // Three links light three sectors, counted backwards from the one that ends at the school's
  // corner. With 5 as the third value there is no such corner, and neither wedges nor marks may
  // show.
  status->combo[0] = {0, 3, 0, 2};
  Step();
  EXPECT_EQ(lit(), 3);
  for (int sector : {4, 3, 2}) EXPECT_TRUE(On(Gauges()->S(7 + sector))) << "ending at school 0's corner " << sector;
  EXPECT_TRUE(On(Gauges()->S(22)));
  status->combo[0] = {0, 3, 5, 2};
  Step();
  EXPECT_EQ(lit(), 0);
  EXPECT_EQ(marks(), 0);
  // Six links are one more than the five sectors, so one wedge is drawn again in the second
  // colour. Three combo frames fill it to 30 percent, hence the 30 passed to ComputeGaugeWedge
  // below.
  status->combo[0] = {0, 6, 1, 0};  // a second run: the second colour over the first
  status->comboFrames = 3;
  Step();
  EXPECT_EQ(lit(), 5);
  EXPECT_TRUE(On(Gauges()->S(6))) << "the under-wedge while the first one fills";
  uint16_t p[6];
  EXPECT_EQ(Gauges()->S(7 + 1)->scale, ComputeGaugeWedge(p, 3, 1, 30)) << "school 1's corner 2: sector 1, filling";
}

TEST_F(HudTest, AConditionThatEndsHidesAtOnceAndOneThatRestartsPopsFromItsAlpha) {
  Build();
  CMSprite2D* icon = Gauges()->S(37);
  status->ailmentA = 1000;
  Step();
  EXPECT_TRUE(On(icon));
  EXPECT_NEAR(icon->a, 0.01f, 1e-6f);
  EXPECT_NEAR(icon->scale, 6.0f - 0.05f, 1e-5f);
  // Alpha grows by a tenth per step from 0.01 and passes 1 at about the 49th, so 60 steps see the
  // pop through to its end.
  Steps(60);
  EXPECT_GE(icon->a, 1.0f) << "popped in and pulsing";
  EXPECT_EQ(icon->scale, 1.0f);
  status->ailmentA = 0;
  Step();
  EXPECT_FALSE(On(icon)) << "hidden at once";
  // The alpha keeps falling while the icon is hidden. It must still be above 0 here, since the
  // restart multiplies what is left by 1.1 and derives the scale from it as 6 - 5 * alpha.
  Steps(40);
  const float fading = icon->a;
  ASSERT_GT(fading, 0.0f);
  ASSERT_LT(fading, 0.96f);
  status->ailmentA = 1000;
  Step();
  EXPECT_TRUE(On(icon));
  EXPECT_NEAR(icon->a, fading * 1.1f, 1e-5f);
  EXPECT_NEAR(icon->scale, 6.0f - 5.0f * fading * 1.1f, 1e-4f);
}

TEST_F(HudTest, AHideSlidesTheGauges96PixelsInSixSteps) {
  Shown();
  hud::SetDisplayRequest(2);
  // Not recorded because this update moves nothing yet. The first recorded value is 188 + 16 =
  // 204, and six such moves end at 188 + 96 = 284.
  Step();
  std::vector<float> ys;
  for (int i = 0; i < 8; ++i) {
    Step();
    ys.push_back(Gauges()->S(0)->y);
  }
  EXPECT_EQ(ys, (std::vector<float>{204, 220, 236, 252, 268, 284, 284, 284}));
  EXPECT_EQ(hud::GetMode(2), 2);
  EXPECT_FALSE(Visible(Gauges()->T(0))) << "the numbers go with the plate";
  hud::SetDisplayRequest(1);
  Steps(8);
  EXPECT_EQ(Gauges()->S(0)->y, 188.0f);
  EXPECT_TRUE(Visible(Gauges()->T(0)));
}

// --- the question box ---

class ChoiceTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    Build();
    // The page can be found only after Build. The cast gives null if page 42 is of another type,
    // which the assertion catches before a test uses it.
    page = dynamic_cast<CMHudChoicePage*>(CMMenuPage::Find(42));
    ASSERT_NE(page, nullptr);
    Scene().playMode = 4;
  }
  void TearDown() override {
    // The rom kind lives in the shared system config and outlasts the fixture, so without this a
    // later test would be built with a single answer.
    GetSystemConfig()->SetRomKind(0);
    HudTest::TearDown();
  }
  // Updates the page alone, without a HUD step. The result is 0 while nothing is chosen, 1 for the
  // first answer and 2 for the second.
  int32_t Frame(uint16_t held = 0) {
    Pad(held);
    return CMHudChoicePage::UpdateChoice(page);
  }
  // The fade-in takes eight updates; shown becomes 1 on the last, and only from then on does a
  // button count.
  void Open() {
    page->Want(true);
    for (int i = 0; i < 8; ++i) Frame();
    ASSERT_EQ(page->shown, 1);
  }
  CMHudChoicePage* page = nullptr;
};

TEST_F(ChoiceTest, ConfirmDuringTheFadeInIsIgnored) {
  page->Want(true);
  for (int i = 0; i < 7; ++i) {
    // Confirm goes down on frames 1, 3 and 5 with a release between, so these are three fresh
    // presses. The single sound 369 counted at the end shows that they were silent as well as
    // ignored.
    EXPECT_EQ(Frame(i % 2 ? kPadConfirm : 0), 0) << i;
  }
  EXPECT_EQ(Frame(), 0);
  EXPECT_EQ(page->shown, 1);
  EXPECT_EQ(Frame(kPadConfirm), 1);
  EXPECT_EQ(SeCount(369), 1);
}

TEST_F(ChoiceTest, DownMovesToTheSecondAnswerAndUpAtTheTopIsRefused) {
  Open();
  Frame(kPadUp);
  EXPECT_EQ(SeCount(372), 1);
  EXPECT_EQ(page->cursor, 0);
  // Releases the pad so that the next button counts as a new press.
  Frame();
  Frame(kPadDown);
  EXPECT_EQ(page->cursor, 1);
  EXPECT_EQ(Red(page->widgets[1]), 127);
  Frame();
  EXPECT_EQ(Frame(kPadConfirm), 2);
}

TEST_F(ChoiceTest, WithRomKindOneThereIsASingleAnswer) {
  GetSystemConfig()->SetRomKind(1);
  // The number of answers is settled when the page is built, so the HUD is built again after the
  // change and the page looked up anew.
  Build();
  page = dynamic_cast<CMHudChoicePage*>(CMMenuPage::Find(42));
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(Visible(page->widgets[2]));
  Open();
  Frame(kPadDown);
  EXPECT_EQ(SeCount(372), 1);
  EXPECT_EQ(page->cursor, 0);
  Frame();
  EXPECT_EQ(Frame(kPadConfirm), 1);
}

TEST_F(ChoiceTest, TheHighlightPulsesBetween192And255) {
  Open();
  // The values fit a straight fall from 255 to 192 over 15 counts and back, with the counter
  // advanced before it is used: 7 becomes 8, and 255 - 63 * 8 / 15 = 221.4 reads as 221. From 30
  // the cycle starts over at 255.
  struct Case {
    uint16_t before;
    int brightness;
  } cases[] = {{30, 255}, {29, 255}, {14, 192}, {7, 221}};
  for (const Case& c : cases) {
    page->pulse = c.before;
    Frame();
    EXPECT_EQ(Red(page->widgets[1]), c.brightness) << c.before;
  }
}

}  // namespace
