// The beast's barrier cycle against the arena's real barrier: the element
// invoked and its scene, the sword's window, the break and the fifth break,
// the window's time-out, and the cycle skipped off the arena.
#include "BankouFixture.h"

namespace {

using enemies::CTBossBankou;
using enemies_test::BankouTest;

class BankouBarrier : public BankouTest {
 protected:
  void SetUp() override {
    BankouTest::SetUp();
    SetUpBoss();
    WithBarrier();
    boss->state = CTBossBankou::kFaceTarget;
    stage.battle = true;  // the boss camera set up already
  }
  // The element scene from its start to the element made active.
  void RunElementScene() {
    ASSERT_EQ(boss->state, CTBossBankou::kElementScene);
    RunRoar();
    if (HasFatalFailure()) return;
    Frame();
    ASSERT_EQ(boss->state, CTBossBankou::kFaceTarget);
  }
  int32_t ActivePart() const { return CTBossBankou::PartOfElement(boss->m_nAttackElement); }
  // The player at the active part, reaching for it.
  void TakeSword() {
    boss->m_vCamFocusA = *barrier->GetPartPosition(ActivePart());
    stage.reach = true;
    Frame();
    stage.reach = false;
  }
};

TEST_F(BankouBarrier, NothingHappensBeforeTheStartFlag) {
  for (int i = 0; i < 5; ++i) boss->Think();
  EXPECT_EQ(boss->m_nBarrierPhase, 0);
  EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget);
  for (int32_t p = 0; p < 5; ++p) EXPECT_EQ(Part(p), 6) << p;
}

TEST_F(BankouBarrier, AnElementIsInvokedThroughItsSceneAndStaysActive) {
  flags.start = true;
  boss->Think();
  EXPECT_EQ(boss->m_nBarrierPhase, 1);
  EXPECT_EQ(boss->m_nBarrierTimer, 900);
  EXPECT_LT(boss->m_nAttackElement, 5);
  RunElementScene();
  const int32_t part = ActivePart();
  EXPECT_EQ(boss->m_nElement, boss->m_nAttackElement);
  EXPECT_EQ(boss->m_nActivePart, part);
  EXPECT_EQ(Part(part), 7);
  EXPECT_EQ(boss->m_bInvincible, 1);
  EXPECT_EQ(boss->status->GetElement(), boss->m_nAttackElement);
  // Active until the timer runs out, then back to idle and a new element.
  boss->m_nBarrierTimer = 2;
  boss->Think();
  EXPECT_EQ(boss->m_nBarrierPhase, 1);
  boss->Think();
  EXPECT_EQ(boss->m_nBarrierPhase, 0);
  EXPECT_EQ(Part(part), 6);
}

TEST_F(BankouBarrier, TheSwordOpensTheWindowAndZeroHpBreaksTheElement) {
  flags.start = true;
  boss->Think();
  RunElementScene();
  const int32_t part = ActivePart();
  const int32_t element = boss->m_nAttackElement;
  // Far from the part nothing is offered.
  stage.reach = true;
  boss->m_vCamFocusA = {-500, 0, 0, 0};
  Frame();
  EXPECT_EQ(boss->m_nBarrierPhase, 1);
  EXPECT_EQ(stage.reachPrompts, 0);
  const uint16_t left = boss->m_nBarrierTimer;
  TakeSword();
  EXPECT_EQ(boss->m_nBarrierPhase, 2);
  EXPECT_EQ(boss->m_nBarrierTimer, left - 1 + 600) << "the remaining time + 600";
  EXPECT_EQ(boss->m_bInvincible, 0);
  ASSERT_EQ(stage.swords.size(), 1u);
  EXPECT_STREQ(stage.swords[0].c_str(), CTBossBankou::GetPartSwordName(part));
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_EQ(Part(part), 8);
  EXPECT_EQ(stage.swordProps, 1);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Part(part), 9);
  EXPECT_EQ(boss->m_nBarrierPhase, 3);
  // In the window: zero HP breaks it and staggers the boss.
  boss->status->hp = 0;
  boss->Think();
  EXPECT_EQ(boss->m_nBrokenMask, 1u << element);
  EXPECT_EQ(Part(part), 12);
  EXPECT_EQ(boss->state, CTBossBankou::kStagger);
  EXPECT_EQ(Motion(), 25u);
  EXPECT_EQ(boss->m_bBreakSparks, 1);
  EXPECT_EQ(boss->m_nHitGuard, 30);
  EXPECT_EQ(boss->m_nBarrierPhase, 0);
  EXPECT_EQ(boss->m_nElement, -1);
  EXPECT_EQ(boss->m_bInvincible, 1);
  EXPECT_EQ(field.sound.Count(185), 1);
  // A broken element is never invoked again.
  for (int i = 0; i < 50; ++i) EXPECT_NE(boss->PickUnbrokenElement(), element);
}

TEST_F(BankouBarrier, TheFifthBreakMakesTheBossMortalAtOnce) {
  flags.start = true;
  boss->m_nBrokenMask = 31 & ~(1u << 2);
  boss->Think();
  EXPECT_EQ(boss->m_nAttackElement, 2) << "the only one left";
  RunElementScene();
  TakeSword();
  for (int i = 0; i < 70; ++i) Frame();
  ASSERT_EQ(boss->m_nBarrierPhase, 3);
  boss->status->hp = 0;
  boss->Think();
  EXPECT_EQ(boss->m_nBrokenMask, 31);
  EXPECT_EQ(boss->m_nElement, CTBossBankou::kMortal);
  EXPECT_EQ(boss->m_bInvincible, 0);
  for (int32_t p = 0; p < 5; ++p) EXPECT_EQ(Part(p), 12) << p;
  // No barrier cycle any more.
  boss->state = CTBossBankou::kFaceTarget;
  boss->Think();
  EXPECT_EQ(boss->m_nBarrierPhase, 0);
  EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget);
}

TEST_F(BankouBarrier, AWindowThatTimesOutLinksTheSwordBack) {
  flags.start = true;
  boss->Think();
  RunElementScene();
  const int32_t part = ActivePart();
  TakeSword();
  for (int i = 0; i < 70; ++i) Frame();
  ASSERT_EQ(boss->m_nBarrierPhase, 3);
  boss->m_nBarrierTimer = 1;
  boss->Think();
  EXPECT_EQ(boss->m_nBarrierPhase, 4);
  EXPECT_EQ(stage.removedProps, 1);
  EXPECT_EQ(boss->m_nElement, -1);
  EXPECT_EQ(boss->m_bInvincible, 1);
  // The time-out state shows until the cycle goes back 20 frames later.
  EXPECT_EQ(Part(part), 10);
  for (int i = 1; i < 20; ++i) boss->Think();
  EXPECT_EQ(boss->m_nBarrierPhase, 4);
  EXPECT_EQ(Part(part), 10);
  boss->Think();
  EXPECT_EQ(boss->m_nBarrierPhase, 0);
  EXPECT_EQ(Part(part), 6);
  EXPECT_EQ(boss->m_nBrokenMask, 0);
}

TEST_F(BankouBarrier, NoCycleWhileASceneEffectRuns) {
  flags.start = true;
  stage.filterLevel = 2;
  boss->Think();
  EXPECT_EQ(boss->m_nBarrierPhase, 0);
  stage.filterLevel = 1.9f;
  boss->Think();
  EXPECT_EQ(boss->m_nBarrierPhase, 1);
}

TEST_F(BankouTest, OffTheArenaNothingTouchesTheBarrier) {
  SetUpBoss();
  EXPECT_EQ(boss->Barrier(), nullptr);
  flags.start = true;
  boss->state = CTBossBankou::kFaceTarget;
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(boss->m_nBarrierPhase, 0);
  EXPECT_NE(boss->state, CTBossBankou::kElementScene);
  // The opening scene ends without parts to idle.
  boss->state = CTBossBankou::kOpeningScene;
  boss->m_nStep = 5;
  boss->m_nSceneWait = 30;
  Step();
  EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget);
  EXPECT_EQ(boss->m_nBarrierTimer, 300);
}

}  // namespace

namespace {

using enemies::CTBossBankou;
using enemies_test::BankouTest;

// The opening scene: idle before the flag, a 30-frame pause with the player
// locked, the roar, the player's three motions in turn, then the fight with
// every part idle and the first element 300 frames off.
TEST_F(BankouTest, TheOpeningSceneWaitsThenRoarsAndStartsTheFight) {
  SetUpBoss();
  WithBarrier();
  ASSERT_EQ(boss->state, CTBossBankou::kOpeningScene);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(stage.locked, 0);
  EXPECT_EQ(boss->m_bCameraActive, 0);
  flags.start = true;
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_EQ(stage.locked, 1);
  EXPECT_EQ(boss->m_nStep, 0) << "still the pause";
  EXPECT_EQ(boss->m_cSense.m_bAlerted, 1);
  Step();
  Step();
  EXPECT_EQ(Motion(), 36u);
  StepAt(0.2f);
  ASSERT_EQ(boss->m_nStep, 3);
  ASSERT_EQ(stage.playerMotions.size(), 1u);
  EXPECT_EQ(stage.playerMotions[0], "s00_sin_kabau_st.vtm");
  stage.playerEnded = true;
  Step();
  ASSERT_EQ(stage.playerMotions.size(), 2u);
  EXPECT_EQ(stage.playerMotions[1], "s00_sin_kabau_loop.vtm");
  stage.playerEnded = false;
  // The light fades out over 13 frames while the roar rises.
  for (int i = 0; i < 12; ++i) Step();
  EXPECT_FLOAT_EQ(stage.lights.back(), 0.0f);
  StepAt(0.95f);
  EXPECT_EQ(boss->m_nStep, 4);
  EXPECT_EQ(stage.playerMotions.back(), "s00_sin_kabau_en.vtm");
  EXPECT_EQ(field.sound.Count(184), 1) << "once, past 0.7";
  EndMotion();
  Step();
  EXPECT_EQ(boss->m_nStep, 5);
  stage.filterLevel = 3;
  Step();
  EXPECT_EQ(boss->state, CTBossBankou::kOpeningScene) << "waits for the filter";
  stage.filterLevel = 1;
  Step();
  EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget);
  EXPECT_EQ(stage.locked, 0);
  EXPECT_EQ(stage.idles, 1);
  EXPECT_EQ(boss->m_nBarrierTimer, 300);
  for (int32_t p = 0; p < 5; ++p) EXPECT_EQ(Part(p), 6) << p;
}

}  // namespace
