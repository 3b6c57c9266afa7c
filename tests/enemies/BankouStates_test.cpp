// The beast's states and attacks: which spheres count, the choice of attack,
// the stagger slide, the dash, the beam and its pillars, the thrown fires,
// the bite's heal, the roar's growing blow, the waits after each attack, the
// flinch that cancels an attack, the death fade, and rays without ground.
#include <cmath>

#include "BankouFixture.h"
#include "BankouModel.h"
#include "iface/DefeatFlags.h"

namespace {

using enemies::CTBossBankou;
using enemies_test::BankouTest;
using enemies_test::Ground;
using enemies_test::KindHits;

// Each test puts the boss into a state by hand, sets its motion's phase, steps it and reads back
// its members and what the field and stage recorded. Step runs the state alone, so a test that
// needs the guard, the pillars or the ribbons to move on calls UpdateExtras itself. Phases matter
// more than frame counts, since the attacks change step when the motion passes a given phase.
// Heights grow downward, so a smaller y is higher.
class BankouStates : public BankouTest {
 protected:
  void SetUp() override {
    BankouTest::SetUp();
    SetUpBoss();
    flags.start = true;
    boss->state = CTBossBankou::kFaceTarget;
    // Home is where the boss stands, so no test meets the run home unless it moves m_vHome away
    // itself.
    boss->m_vHome = boss->position;
  }
  KindHits::Sphere* Sphere(int32_t i) const { return KindHits::S(boss->m_apPart[i]); }
  // Starts an attack state the way the think step does.
  void StartAttack(uint32_t s, uint32_t motion, uint8_t element = 5) {
    // Element 5 stands for no element: the broken-element mask has five bits, 0 to 4, and the boss
    // goes back to 5 when a stagger returns it to the fight.
    boss->m_nAttackElement = element;
    boss->motion->PlayOnce(motion, 1.0f);
    boss->state = s;
    // Tests start several attacks on one boss, so the step, the tick and the landed-hit mark must
    // go back to 0. A mark left from the last attack would keep the next one from striking.
    boss->m_nStep = 0;
    boss->m_nTick = 0;
    boss->m_nHitDone = 0;
    boss->m_bAttacking = 1;
  }
  // The fourth component of an attack's vector is its radius. The list keeps the order of the
  // strikes, so front is the first blow and back the last.
  std::vector<float> AttackRadii(uint32_t kind) const {
    std::vector<float> r;
    for (const auto& a : field.hits.attacks)
      if (a.attack.kind == kind) r.push_back(a.attack.vector[3]);
    return r;
  }
};

TEST_F(BankouStates, CalvesNeverCountAndTheOtherPartsCountOnce) {
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Sphere(i)->flags & 0x1100000u, 0x1100000u) << i;
    // Parts 3 and 4 are the calves, and flag 8 is the shield that keeps blows off. At rest it is
    // on those two alone.
    EXPECT_EQ((Sphere(i)->flags & 8u) != 0, i >= 3) << i;
  }
  EXPECT_NE(KindHits::S(boss->m_pHitObj)->flags & 16u, 0u) << "the main sphere takes no hits";
  // A blow the registry marked on a foot is taken from it.
  Sphere(1)->flags |= 0x80;
  EXPECT_EQ(boss->ProcessHit(), 1);
  // ProcessHit must clear the mark as it takes the blow, or the next call would count the same
  // blow again.
  EXPECT_EQ(Sphere(1)->flags & 0x80u, 0u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_NE(Sphere(i)->flags & 8u, 0u) << "shielded " << i;
  EXPECT_EQ(boss->m_nHitStop, 2) << "the blow was taken";
  EXPECT_EQ(KindHits::S(boss->m_pHitObj)->flags & 0x80u, 0u);
  // The shield holds while the guard runs, then lifts; the calves keep theirs.
  boss->UpdateExtras();
  EXPECT_NE(Sphere(0)->flags & 8u, 0u);
  // The guard is ended by hand rather than counted down, so the next UpdateExtras is the one that
  // lifts the shield from parts 0 to 2.
  boss->m_nHitGuard = 0;
  boss->UpdateExtras();
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ((Sphere(i)->flags & 8u) != 0, i >= 3) << i;
}

// Rotation 0 bites at 80 but turns to the element attack at 30, 60 and 100, so the bite has both a
// near and a far limit. Rotations 1 and 2 give the same attack at each distance tried.
TEST_F(BankouStates, TheAttackRotationPicksByDistance) {
  const struct {
    uint8_t rotation;
    float d;
    uint32_t state, motion;
  } cases[] = {
      {0, 80, CTBossBankou::kBite, 3},  {0, 60, CTBossBankou::kElementAttack, 41},
      {0, 100, CTBossBankou::kElementAttack, 41}, {0, 30, CTBossBankou::kElementAttack, 41},
      {1, 80, CTBossBankou::kRoar, 6},  {1, 20, CTBossBankou::kRoar, 6},
      {2, 80, CTBossBankou::kElementAttack, 41},
  };
  for (const auto& c : cases) {
    boss->state = CTBossBankou::kFaceTarget;
    boss->position = {0, 0, 0, boss->position.w};
    boss->m_cSense.m_bAlerted = 1;
    boss->m_cSense.m_nTimer = 0;
    // The timer runs up to the interval, so 0 against 1 makes this very Think decide.
    boss->m_cSense.m_nInterval = 1;
    boss->m_nAttackRotation = c.rotation;
    field.player.at = {c.d, 0, 0, 0};
    boss->Think();
    EXPECT_EQ(boss->state, c.state) << int(c.rotation) << " at " << c.d;
    EXPECT_EQ(Motion(), c.motion) << int(c.rotation) << " at " << c.d;
    EXPECT_EQ(boss->m_bAttacking, 1);
    // The rotation moves on even when the bite was out of range and replaced, and it wraps: after
    // 2 comes 0.
    EXPECT_EQ(boss->m_nAttackRotation, (c.rotation + 1) % 3);
  }
}

TEST_F(BankouStates, FarFromHomeItRunsHomeFirst) {
  // Home is 260 away and the player 80 away on the other side, so the direction of the run shows
  // which of the two was chosen.
  boss->m_vHome = {260, 0, 0, 0};
  boss->m_cSense.m_bAlerted = 1;
  boss->m_cSense.m_nTimer = 0;
  boss->m_cSense.m_nInterval = 1;
  field.player.at = {-80, 0, 0, 0};  // in bite range, the other way
  boss->Think();
  EXPECT_EQ(boss->state, CTBossBankou::kDashStart);
  EXPECT_EQ(Motion(), 27u);
  // The dash states serve both runs: 0 here sends the boss home, while 1 sends it at the target.
  EXPECT_EQ(boss->m_bRunToTarget, 0);
  EXPECT_EQ(boss->m_bAttacking, 0);
  // It runs toward home, still facing the target.
  EndMotion();
  Step();
  ASSERT_EQ(boss->state, CTBossBankou::kDash);
  const float x0 = boss->position.x;
  Step();
  EXPECT_GT(boss->position.x, x0);
}

TEST_F(BankouStates, TheStaggerSlidesAlongTheHitAndSlowsDown) {
  boss->state = CTBossBankou::kStagger;
  boss->m_fMoveSpeed = 1.5f;
  boss->m_fHitYaw = 0;  // along +x
  boss->motion->PlayOnce(19, 1.0f);
  const float x0 = boss->position.x;
  Step();
  // The speed is cut to 0.8 of itself before the move: 1.5 gives 1.2 on the first step and 0.96 on
  // the second.
  EXPECT_NEAR(boss->position.x - x0, 1.2f, 1e-5f);
  Step();
  EXPECT_NEAR(boss->position.x - x0, 1.2f + 0.96f, 1e-5f);
  for (int i = 0; i < 60; ++i) Step();
  // The steps form a series with ratio 0.8, so the whole slide tends to 1.2 / (1 - 0.8) = 6. After
  // 62 steps the rest is far below the tolerance.
  EXPECT_NEAR(boss->position.x - x0, 6.0f, 0.01f);
  EXPECT_NEAR(boss->position.z, 0.0f, 1e-4f);
  EndMotion();
  Step();
  EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget);
  // The wait after a stagger is drawn at random, so the test can only hold it to its range, 5 to
  // 14.
  EXPECT_GE(boss->m_cSense.m_nInterval, 5);
  EXPECT_LE(boss->m_cSense.m_nInterval, 14);
}

TEST_F(BankouStates, ZeroHpWithAnElementLeftNeverKills) {
  // The mask 31 & ~1 is 30: element 0 is still whole. Death needs both no HP and all five bits
  // set, and each call here lacks one of the two.
  EndStagger(0, 31 & ~1u);
  EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget);
  // All broken but HP left: back to the fight too.
  EndStagger(10, 31);
  EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget);
  EXPECT_EQ(boss->m_nAttackElement, 5);
}

TEST_F(BankouStates, TheDashRunsFor121FramesUpToSpeedOneAndAHalf) {
  boss->m_bRunToTarget = 1;
  // The target is put 1000 away so that the dash ends by its frame count and not by arriving.
  field.player.at = {0, 0, -1000, 0};
  boss->state = CTBossBankou::kDashStart;
  boss->motion->PlayOnce(27, 1.0f);
  EndMotion();
  Step();
  ASSERT_EQ(boss->state, CTBossBankou::kDash);
  EXPECT_EQ(Motion(), 28u);
  int frames = 0;
  while (boss->state == CTBossBankou::kDash && frames < 500) Step(), ++frames;
  EXPECT_EQ(frames, 121);
  EXPECT_FLOAT_EQ(boss->m_fMoveSpeed, 1.5f);
  EXPECT_EQ(Motion(), 29u);
  EXPECT_LT(boss->position.z, -100.0f) << "ran at the target";
  // Braking along the facing down to a stand.
  for (int i = 0; i < 40; ++i) Step();
  // An exact compare is right here, because braking must end at 0 itself and not at a small
  // remainder that would keep the boss creeping.
  EXPECT_EQ(boss->m_fMoveSpeed, 0.0f);
  EndMotion();
  Step();
  EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget);
}

TEST_F(BankouStates, TheBeamAimsOnceAndPillarsEruptWhileItStrikes) {
  field.player.at = {40, -3, 10, 0};
  StartAttack(CTBossBankou::kElementAttack, 42, 1);
  StepAt(0.2f);
  EXPECT_EQ(boss->m_nStep, 0);
  StepAt(0.3f);
  EXPECT_EQ(boss->m_nStep, 1);
  EXPECT_FLOAT_EQ(boss->m_vImpact.x, 40);
  // The spot takes x from the player but its height from the arena floor, so the player's own y of
  // -3 plays no part.
  EXPECT_FLOAT_EQ(boss->m_vImpact.y, CTBossBankou::kArenaFloor);
  // The player steps away; the spot stays.
  field.player.at = {-40, 0, -10, 0};
  SetPhase(0.55f);
  for (int i = 0; i < 20; ++i) {
    Step();
    boss->UpdateExtras();
  }
  EXPECT_FLOAT_EQ(boss->m_vImpact.x, 40);
  // Each striking Step refills the counter to 60 and each UpdateExtras takes one off, which leaves
  // 59 however long the strike lasts. Without the refill it would be 40 after these 20 frames.
  EXPECT_EQ(boss->m_nPillars, 59);
  EXPECT_EQ(stage.pillars, 4) << "one every 5 frames";
  // After the strike 2 or 3 more within 14 frames, then none.
  SetPhase(0.8f);
  EndMotion();
  Step();
  EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget);
  EXPECT_EQ(boss->m_cSense.m_nInterval, 90);
  const int before = stage.pillars;
  // Nothing refills the counter once the attack is over, so 60 calls are enough to run the
  // remaining 59 down to 0.
  for (int i = 0; i < 60; ++i) boss->UpdateExtras();
  EXPECT_GE(stage.pillars - before, 2);
  EXPECT_LE(stage.pillars - before, 3);
  EXPECT_EQ(boss->m_nPillars, 0);
}

TEST_F(BankouStates, TheFiresFallFromThrowAndBurstBelowTheFloor) {
  boss->world.col[3].y = -90;  // hands at y -30
  StartAttack(CTBossBankou::kElementAttack, 35, 3);
  StepAt(0.3f);
  ASSERT_EQ(boss->m_nStep, 1);
  Step();
  EXPECT_EQ(boss->m_nStep, 1) << "held until the throw";
  StepAt(0.56f);
  EXPECT_EQ(boss->m_nStep, 1);
  StepAt(0.58f);
  ASSERT_EQ(boss->m_nStep, 2);
  EXPECT_FLOAT_EQ(boss->m_vAttack.y, 8.0f);
  const float y0 = boss->m_vLeftHand.y;
  int frames = 0;
  while (boss->m_nStep == 2 && frames < 20) {
    Step();
    ++frames;
    if (boss->m_nStep == 2) {
      // While the step is still 2 the fire may not be under the floor: the burst has to come in
      // the same frame that carries it past.
      EXPECT_LE(boss->m_vLeftHand.y, CTBossBankou::kArenaFloor);
    }
  }
  EXPECT_EQ(boss->m_nStep, 3);
  // The last fall is a full 8 as well, with no clamp to the floor: three frames, for example, add
  // 24 to y0.
  EXPECT_NEAR(boss->m_vLeftHand.y, y0 + 8.0f * float(frames), 1e-3f);
  EXPECT_GT(boss->m_vLeftHand.y, CTBossBankou::kArenaFloor);
}

TEST_F(BankouStates, TheBiteHealsOnlyWhenItLandsAndOnce) {
  for (bool strike : {false, true}) {
    field.hits.strike = strike;
    boss->status->hp = 500;
    StartAttack(CTBossBankou::kBite, 3);
    for (float p : {0.1f, 0.25f, 0.3f, 0.45f}) {
      StepAt(p);
    }
    // A landed bite gives back 100 HP. The strike setting lets every try land, so a second heal
    // would show as 700.
    EXPECT_EQ(boss->status->GetHp(), strike ? 600 : 500) << strike;
    EXPECT_EQ(boss->m_nHitDone, strike ? 1 : 0);
  }
}

TEST_F(BankouStates, TheRoarGrowsAndStrikesOnce) {
  StartAttack(CTBossBankou::kRoar, 6);
  SetPhase(0.2f);
  for (int i = 0; i < 40; ++i) Step();
  const std::vector<float> r = AttackRadii(15);
  // The 40 steps outlast the blow, which strikes 13 times when nothing is hit. From 20.4 to 61.2
  // over 12 gaps the radius grows by 3.4 a strike on average.
  ASSERT_EQ(r.size(), 13u);
  EXPECT_NEAR(r.front(), 20.4f, 1e-4f);
  EXPECT_NEAR(r.back(), 61.2f, 1e-4f);
  field.hits.attacks.clear();
  field.hits.strike = true;
  StartAttack(CTBossBankou::kRoar, 6);
  SetPhase(0.2f);
  for (int i = 0; i < 40; ++i) Step();
  // With every strike landing, the first one sets the landed mark and the other twelve are never
  // sent out.
  EXPECT_EQ(AttackRadii(15).size(), 1u);
}

TEST_F(BankouStates, TheNextDecisionWaitsByTheAttackThatEnded) {
  const struct {
    uint32_t state, motion;
    int lo, hi;
  } cases[] = {
      {CTBossBankou::kElementAttack, 42, 90, 90}, {CTBossBankou::kElementAttack, 34, 30, 44},
      {CTBossBankou::kElementAttack, 11, 30, 44}, {CTBossBankou::kElementAttack, 41, 30, 44},
      {CTBossBankou::kBite, 3, 30, 39},           {CTBossBankou::kRoar, 6, 30, 39},
  };
  for (const auto& c : cases)
    for (int n = 0; n < 20; ++n) {
      StartAttack(c.state, c.motion);
      SetPhase(0.99f);
      EndMotion();
      Step();
      EXPECT_EQ(boss->state, CTBossBankou::kFaceTarget) << c.motion;
      EXPECT_EQ(boss->m_bAttacking, 0);
      EXPECT_GE(boss->m_cSense.m_nInterval, c.lo) << c.motion;
      EXPECT_LE(boss->m_cSense.m_nInterval, c.hi) << c.motion;
    }
}

TEST_F(BankouStates, AFlinchCancelsTheElementAttack) {
  boss->status->hp = 0;  // attacking: only a fatal blow flinches
  StartAttack(CTBossBankou::kElementAttack, 34, 0);
  StepAt(0.3f);
  // The ray's end flag is checked as 0 first, so that the 1 below can only come from the flinch.
  ASSERT_EQ(boss->m_bRayEnd, 0);
  boss->OnHit();
  EXPECT_EQ(boss->state, CTBossBankou::kStagger);
  EXPECT_EQ(boss->m_bRayEnd, 1);
  EXPECT_EQ(boss->m_bGlowEnd, 1);
  EXPECT_FLOAT_EQ(boss->m_fMoveSpeed, 1.5f);

  // The beam's end moves its step on; the pillar counter keeps running down.
  StartAttack(CTBossBankou::kElementAttack, 42, 1);
  StepAt(0.55f);
  Step();
  ASSERT_EQ(boss->m_nStep, 2);
  boss->CancelElementAttack();
  EXPECT_EQ(boss->m_nStep, 3);
  // Cancelling leaves the counter alone. Here it is still at the 60 the strike set, as no
  // UpdateExtras has run.
  EXPECT_EQ(boss->m_nPillars, 60);
  // A live boss in its attack is not flinched by a blow.
  boss->status->hp = 100;
  boss->m_nElement = 1;
  StartAttack(CTBossBankou::kElementAttack, 42, 1);
  boss->OnHit();
  EXPECT_EQ(boss->state, CTBossBankou::kElementAttack);
}

TEST_F(BankouStates, TheDeathFadesOutThenDropsAndSetsItsFlag) {
  // Defeat flags outlive the boss, so this one is cleared before the death and again at the end,
  // to keep other tests independent of it.
  SetDefeatFlag(467, false);
  EndStagger(0, 31);
  ASSERT_EQ(boss->state, CTBossBankou::kDeath);
  EXPECT_EQ(Motion(), 5u);
  EXPECT_EQ(field.sound.Count(187), 1);
  SetPhase(0.6f);
  EXPECT_EQ(Step(), 0u);
  SetPhase(0.75f);
  EXPECT_EQ(Step(), 2u) << "moved to the field's second list";
  // Step's return value of 2 asks for the change of list. It must come once only, so the later
  // steps are counted for any repeat.
  int frames = 0, twos = 0;
  while (boss->state == CTBossBankou::kDeath && frames < 400) twos += Step() == 2, ++frames;
  EXPECT_EQ(twos, 0);
  // The fade takes about 200 steps, or 0.005 a step, and the margin of one allows for float
  // rounding.
  EXPECT_GE(frames, 199);
  EXPECT_LE(frames, 201);
  EXPECT_EQ(boss->state, CTBossBankou::kDead);
  EXPECT_TRUE(TestDefeatFlag(467));
  EXPECT_NEAR(stage.lights.back(), 1.0f, 0.01f) << "the light came back with the fade";
  for (int32_t i = 0; i < 5; ++i) EXPECT_NE(Sphere(i)->flags & 16u, 0u) << i;
  // Dead, its extras stop with it.
  const uint32_t frame = boss->m_nFrame;
  boss->UpdateExtras();
  EXPECT_EQ(boss->m_nFrame, frame);
  SetDefeatFlag(467, false);
}

TEST_F(BankouStates, RaysHitOnlyWhereTheyMeetTheGround) {
  for (Ground g : {Ground::kNone, Ground::kFlat}) {
    field.hits.ground = g;
    field.hits.attacks.clear();
    boss->m_mHead.col[3].y = -100;  // the head above the floor
    StartAttack(CTBossBankou::kElementAttack, 34, 0);
    StepAt(0.25f);
    SetPhase(0.5f);
    // UpdateExtras is not called here, so the frame counter is moved on by hand.
    for (int i = 0; i < 8; ++i) Step(), ++boss->m_nFrame;
    const std::vector<float> r = AttackRadii(7);
    if (g == Ground::kNone) {
      EXPECT_TRUE(r.empty()) << "no attack at the origin";
    } else {
      ASSERT_FALSE(r.empty());
      for (float x : r) EXPECT_FLOAT_EQ(x, 12.0f);
    }
  }
}

}  // namespace

namespace {

using enemies_test::BankouModel;

// On a skeleton with its ribbon bones: the four chains hang from their
// anchors, stay above the floor and write their bones' matrices.
TEST(BankouRibbons, TheFourRibbonsStreamOverTheirBones) {
  enemies_test::KindField field;
  BankouModel skeleton;
  ASSERT_NE(skeleton.model, nullptr);
  {
    CTBossBankou boss(skeleton.model, skeleton.package.get(), nullptr, {0, 0, 0, 0});
    ASSERT_NE(boss.motion, nullptr);
    boss.StateInit();
    for (int32_t r = 0; r < 4; ++r) {
      ASSERT_EQ(boss.m_aRibbonOn[r], 1) << r;
      EXPECT_EQ(boss.m_aRibbon[r].count, r < 2 ? 9 : 8);
      // The rest spacing, a tenth of the 6 between bones.
      EXPECT_NEAR(boss.m_aRibbon[r].lengths[0], 0.6f, 1e-4f) << r;
    }
    const int32_t a2 = boss.m_aRibbonNode[0][1];
    // The matrix is copied because UpdateExtras writes the bones in place, and a pointer would
    // compare the new matrix with itself.
    const VtgMatrix before = boss.motion->worldMatrices[a2];
    for (int i = 0; i < 30; ++i) boss.UpdateExtras();
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t i = 0; i < boss.m_aRibbon[r].count; ++i) {
        // A broken chain solve tends to give NaN, which would make the height check fail without
        // saying why.
        EXPECT_TRUE(std::isfinite(boss.m_aRibbon[r].positions[i].x)) << r << " " << i;
        EXPECT_LE(boss.m_aRibbon[r].positions[i].y, boss.m_vHome.y) << "above the floor";
      }
    EXPECT_NE(std::memcmp(&before, &boss.motion->worldMatrices[a2], sizeof before), 0) << "the bone follows";
  }
}

// A skeleton without the ribbon bones leaves the ribbons off.
TEST(BankouRibbons, MissingNodesSwitchTheRibbonsOff) {
  enemies_test::KindField field;
  writers::ModelDesc m;
  m.nodes.push_back({"ROOTNODE", -1, writers::Identity(), {}, false});
  m.nodes.push_back({"Bip01", 0, writers::Identity(), {}, false});
  const std::vector<uint8_t> bytes =
      writers::WritePackage({{writers::kPackModel, "ban_00.vtr", writers::WriteModel(m), {}}});
  std::vector<uint8_t> data(bytes);
  CMPackage package(data.data(), uint32_t(data.size()), nullptr, 1);
  auto* model = static_cast<VtgModelFile*>(CMPackage::FindData(&package, "ban_00.vtr"));
  CTBossBankou boss(model, &package, nullptr, {0, 0, 0, 0});
  boss.StateInit();
  // With no ribbon nodes found, the per-frame work has to pass the ribbons over instead of reading
  // bones that do not exist.
  for (int i = 0; i < 3; ++i) boss.UpdateExtras();
  for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(boss.m_aRibbonOn[r], 0) << r;
}

}  // namespace
