// The four-footed beast over the kind field double with a synthetic model:
// its part spheres, the length of a rush and its blow, the hold on the lure,
// the neck, the dust feet and leaving its home range.
#include "enemies/kinds/CTEnemyBul.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BulRush.h"
#include "KindFieldDouble.h"
#include "KindModelFixture.h"
#include "enemies/KindCommon.h"
#include "graphics/CTMotionPlayer.h"

namespace {

using enemies::CTEnemyBul;
using enemies_test::KindField;
using enemies_test::KindHits;
using enemies_test::KindModel;

const std::vector<std::string> kNodes = {"Bip02",        "Bip02 Spine1", "Bip02 Neck",   "Bip02 Head",
                                         "Bip02 L Toe0", "Bip02 R Toe0", "Bip02 L Hand", "Bip02 R Hand"};

// The beast is built over doubles of the field and the hit system, and e is declared last so that
// it is destroyed before the model and field it uses. Tests drive it by setting its state, or
// through Step for whole frames.
class Bul : public ::testing::Test {
 protected:
  void SetUp() override {
    e = std::make_unique<CTEnemyBul>(model.model, model.package.get(), nullptr, "bul", 13);
    e->Update();
    ASSERT_EQ(e->state, CTEnemyBul::kIdle);
    for (void* p : e->m_aPart) ASSERT_NE(p, nullptr);
  }
  KindHits::Sphere* Part(int i) { return static_cast<KindHits::Sphere*>(e->m_aPart[i]); }
  // The enemy updates before the world ticks, and that order makes one frame in all these tests.
  void Step() {
    e->Update();
    f.world.Tick();
  }
  void StartRun() { enemies_test::StartBulRush(*e); }
  KindField f;
  KindModel model{"bul_00.vtr", kNodes, "bul", 13};
  std::unique_ptr<CTEnemyBul> e;
};

TEST_F(Bul, APartBlowDamagesOnceAndShieldsAllFourUntilTheGuardEnds) {
  f.player.at = {0, 0, -30, 0};
  // The blow is written straight into one part's sphere: 0x80 marks it struck. After the step that
  // mark must be gone from all four parts, and 0x8, the shield, must be on all of them.
  Part(2)->flags |= 0x80;
  Part(2)->attackKind = 3;
  Part(2)->hitPoint[0] = 4;
  Step();
  EXPECT_EQ(e->m_nHitCount, 1);
  EXPECT_EQ(e->state, CTEnemyBul::kFlinch);
  EXPECT_EQ(KindHits::S(e->m_pHitObj)->flags & 0x10, 0x10u) << "the body's record is never struck itself";
  for (int i = 0; i < CTEnemyBul::kParts; ++i) {
    EXPECT_EQ(Part(i)->flags & 0x80, 0u) << i;
    EXPECT_EQ(Part(i)->flags & 0x8, 0x8u) << i;
  }
  int frames = 0;
  // The shield is checked before every step for as long as the guard counts, so a gap of one frame
  // would fail.
  while (e->m_nHitGuard > 0 && frames < 50) {
    for (int i = 0; i < CTEnemyBul::kParts; ++i) ASSERT_EQ(Part(i)->flags & 0x8, 0x8u) << "frame " << frames;
    Step();
    ++frames;
  }
  // The shield is looked at again only after one more step, since the loop ends as soon as the
  // counter reaches zero.
  Step();
  for (int i = 0; i < CTEnemyBul::kParts; ++i) EXPECT_EQ(Part(i)->flags & 0x8, 0u) << i;
  EXPECT_EQ(e->m_nHitCount, 1) << "one blow, one hit";
}

TEST_F(Bul, ARushRunsSixtyToOneHundredEightyFrames) {
  struct Case {
    const char* what;
    float playerZ;
    int brakeAt;
  } cases[] = {{"beside the player it brakes on the 61st frame", -20, 61},
               {"far off it brakes on the 181st", -3000, 181}};
  for (const Case& c : cases) {
    // The last rush carried the beast away, so place and facing are set back for the distance to
    // the player to be as listed.
    e->position = {0, 0, 0, 0};
    enemies::SetYaw(*e, 0);
    f.player.at = {0, 0, c.playerZ, 0};
    StartRun();
    int frame = 0;
    // Motion 8 is the brake. At distance 20 it may start only once 60 frames have run, hence 61;
    // at 3000 the limit of 180 ends the run, hence 181.
    while (enemies::CurrentMotion(*e) != 8 && frame < 400) {
      Step();
      ++frame;
    }
    EXPECT_EQ(frame, c.brakeAt) << c.what;
    // The state stays kRush while braking, so the rest of the motion is stepped through before the
    // speed is checked.
    for (int i = 0; i < 400 && e->state == CTEnemyBul::kRush; ++i) Step();
    EXPECT_EQ(e->state, CTEnemyBul::kIdle) << c.what;
    EXPECT_FLOAT_EQ(e->m_fMoveSpeed, 0) << c.what;
  }
}

TEST_F(Bul, TheBlowLandsAtMostEveryEightFramesAndOnlyAboveSpeedOnePointTwo) {
  f.player.at = {0, 0, -3000, 0};
  f.hits.strike = true;
  StartRun();
  std::vector<int> at;
  for (int frame = 0; frame < 120; ++frame) {
    const size_t before = f.hits.attacks.size();
    // The speed is read before the step because the rush adds 0.15, up to 2.4, before it tests for
    // a blow. After eight steps it is 8 x 0.15 = 1.2, which is not enough; the ninth, index 8,
    // makes it 1.35.
    const float speed = e->m_fMoveSpeed;
    Step();
    if (f.hits.attacks.size() > before) {
      at.push_back(frame);
      EXPECT_GT(std::fmin(speed + 0.15f, 2.4f), 1.2f) << frame;
      EXPECT_EQ(f.hits.attacks.back().attack.kind, 3u);
      EXPECT_FLOAT_EQ(f.hits.attacks.back().attack.vector[3], 16.0f);
    }
  }
  // With eight frames between blows, indices 8 to 119 have room for 14 at most. Asking for five
  // makes sure the spacing check below has something to compare.
  ASSERT_GE(at.size(), 5u);
  EXPECT_EQ(at[0], 8) << "speed 1.2 is reached on the eighth frame, passed on the ninth";
  for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 8) << i;
}

TEST_F(Bul, AHoldStopsRushesAndBreaksAWindUp) {
  f.player.at = {0, 0, -30, 0};
  f.world.hold = true;
  f.world.holdAt = {50, 0, 0, 0};
  e->m_cSense.m_bAlerted = 1;
  e->m_cSense.m_nTimer = 100;
  e->Think();
  EXPECT_EQ(e->state, CTEnemyBul::kIdle) << "no rush starts";
  // Under the hold Think starts no rush, so the wind-up, motion 10, is set up by hand.
  e->state = CTEnemyBul::kRush;
  e->motion->PlayOnce(10, 1.0f);
  Step();
  EXPECT_EQ(e->state, CTEnemyBul::kIdle) << "the wind-up is broken off";
  StartRun();
  Step();
  EXPECT_EQ(enemies::CurrentMotion(*e), 8) << "a run brakes at once";
  // The same alerted beast without the hold does start its wind-up, which shows that the hold
  // alone kept it idle above.
  f.world.hold = false;
  e->state = CTEnemyBul::kIdle;
  e->m_cSense.m_nTimer = 100;
  e->Think();
  EXPECT_EQ(e->state, CTEnemyBul::kRush);
  EXPECT_EQ(enemies::CurrentMotion(*e), 10);
}

TEST_F(Bul, TheNeckTracksOnlyNearAndWithinItsReach) {
  struct Case {
    const char* what;
    float distance, angle;
    uint32_t state;
    // The neck turns 1.4 times the yaw error and stops at 1.15 either way: 0.5 gives 0.7, -0.3
    // gives -0.42, and 1.4 would give 1.96 but is cut to 1.15.
    float neck;
  } cases[] = {
      {"near and a little aside", 100, 0.5f, CTEnemyBul::kIdle, 0.7f},
      {"far aside: the reach", 100, 1.4f, CTEnemyBul::kIdle, 1.15f},
      {"the other side", 100, -0.3f, CTEnemyBul::kTurn, -0.42f},
      {"beyond 250", 260, 0.5f, CTEnemyBul::kIdle, 0.0f},
      {"flinching", 100, 0.5f, CTEnemyBul::kFlinch, 0.0f},
  };
  for (const Case& c : cases) {
    // Starting at 0.3 means the rows that expect zero show the neck returning to the middle, not
    // merely staying there.
    e->m_fNeckYaw = 0.3f;
    e->state = c.state;
    enemies::SetYaw(*e, 0);
    // Yaw 0 faces -z; a positive yaw error lies toward -x.
    f.player.at = {-c.distance * std::sin(c.angle), 0, -c.distance * std::cos(c.angle), 0};
    // The neck eases towards its goal a little per call, so 300 calls let it settle within the
    // tolerance.
    for (int i = 0; i < 300; ++i) e->OverrideBones();
    EXPECT_NEAR(e->m_fNeckYaw, c.neck, 1e-3f) << c.what;
  }
}

TEST_F(Bul, DustTakesTheFeetInTurn) {
  f.player.at = {0, 0, -3000, 0};
  StartRun();
  // Eight frames take the four feet round twice, which also covers the step from the last foot
  // back to the first.
  for (int frame = 0; frame < 8; ++frame) {
    f.hits.groundStarts.clear();
    f.hits.groundMasks.clear();
    // The rush reads the foot of this frame's count off the last pose, before
    // the extras count on.
    const VtgVector want = enemies::NodePoint(*e, e->m_aFootNode[e->m_nFoot & 3], 0, 0, 0);
    Step();
    std::vector<VtgVector> dust;
    // The frame makes other ground queries too; this mask picks out those made for dust, and
    // exactly one is expected.
    for (size_t i = 0; i < f.hits.groundMasks.size(); ++i)
      if (f.hits.groundMasks[i] == 0x1004000) dust.push_back(f.hits.groundStarts[i]);
    ASSERT_EQ(dust.size(), 1u) << frame;
    // The feet stand one unit apart along z.
    EXPECT_NEAR(dust[0].x, want.x, 0.01f) << frame;
    EXPECT_NEAR(dust[0].z, want.z, 0.01f) << frame;
  }
}

TEST_F(Bul, OutsideItsHomeRangeItGoesOnlyOutOfView) {
  e->m_cSense.m_bAlerted = 1;
  e->m_cSense.m_fSightRange = 100;
  e->m_cSense.m_fNearRange = 100;
  e->m_vHome = {0, 0, 500, 0};
  f.player.at = {0, 0, -400, 0};
  // Home is 500 away with a sight range of 100, so the beast is out of its range in both passes.
  // The visible pass comes first because nothing here clears m_bFinished once it is set.
  for (bool culled : {false, true}) {
    e->state = CTEnemyBul::kIdle;
    e->m_cSense.m_nTimer = 100;
    e->m_bCulled = culled;
    e->Think();
    EXPECT_EQ(e->m_bFinished, culled ? 1 : 0) << culled;
  }
}

}  // namespace
