// The neck-biter: its swoop window, the attacker limit after its first
// swoop, the latch on a victim's neck (its length, struggling, bites), the
// hanging drop's growth and fall into a new bas, and its death.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FlyerFixture.h"
#include "enemies/EnemyState.h"
#include "enemies/kinds/CTEnemyBal.h"
#include "particles/EnemySpawner.h"
#include "vtg/VtgModel.h"

namespace {

using enemies::CTEnemyBal;
using enemies_test::FlyerTest;

// A victim with a motion player, posed once, standing at its world matrix.
struct Victim final : CTObj {
  VtgVector at{0, 0, 0, 0};
  VtgMatrix world;
  CTMotionPlayer motion;
  Victim(VtgModelFile* model, CMPackage* chain) {
    // The pose has to be applied once here, since nothing in this double advances the motion
    // later.
    motion.SetupNumbered(model, chain, "bas", 1);
    motion.Play(0, 1.0f);
    motion.Update();
    motion.ApplyPose();
    VtgMath__MtxIdentity(&world);
  }
  void MoveTo(float x, float y, float z) {
    // Position and matrix are separate fields with separate getters, so both are moved together; a
    // change to one alone would leave the victim in two places.
    at = {x, y, z, 0};
    VtgMath__MtxIdentity(&world);
    world.col[3] = {x, y, z, 1};
  }
  VtgVector* GetPosition() override { return &at; }
  void SetAlpha(float) override {}
  void SetScale(float, float, float) override {}
  void SetRefreshMark(uint8_t) override {}
  VtgMatrix* GetWorldMatrix() override { return &world; }
  CTMotionPlayer* GetMotionPlayer() override { return &motion; }
  void ShowNode(const char*) override {}
  void HideNode(const char*) override {}
};

struct SpawnRecorder final : EnemySpawner {
  std::vector<int32_t> kinds;
  void* SpawnEnemyAt(int32_t kind, const VtgVector&, float) override {
    // Records the kind and returns null, so no enemy is really made.
    kinds.push_back(kind);
    return nullptr;
  }
};

class Bal : public FlyerTest {
 protected:
  CTEnemyBal* Near() {
    CTEnemyBal* e = Create<CTEnemyBal>(0x4c, {0, -18, 10, 0});
    // One frame is run before the test takes over. A failed creation is passed on as null for the
    // caller to check.
    if (e) Frame(e);
    return e;
  }
  // Runs frames until the state is reached; the frames taken, or -1.
  int Until(CTEnemyBal* e, uint32_t s, int limit, float ground = 100.0f) {
    // A frame runs before the state is looked at, so an enemy already in the state gives 1 if it
    // stays there, not 0.
    for (int i = 1; i <= limit; ++i) {
      Frame(e, ground);
      if (e->state == s) return i;
    }
    return -1;
  }
  // A swoop that grabs the victim.
  void Latch(CTEnemyBal* e, Victim& v) {
    // The hits double now reports contact with this victim, which is what turns an armed swoop
    // into a grab.
    hits.strike = true;
    hits.victimOwner = &v;
    // Enters the swoop directly, without waiting for its window, and arms the grab.
    e->state = 4, e->m_nStep = 0, e->m_bGrabArmed = 1, e->m_fClimb = -0.8f, e->m_fTimer = 0;
    ASSERT_GT(Until(e, 5, 80), 0);
    hits.strike = false;
    Frame(e, 100.0f);  // the grab's hit-stop
  }
  // The same model also dresses the victims, which is why they have the neck a grab needs.
  VtgModelFile* Model() { return static_cast<VtgModelFile*>(CMPackage::FindData(package.get(), "bal_00.vtr")); }
};

TEST_F(Bal, SwoopsOnlyAfter150FramesAndWhileBitsFiveAndSixAreClear) {
  // Frames 0 and 130 have both bits of 0x60 clear, while 40 has one set and 96 and 100 have both.
  // The lives 0 and 140 are still short of 150.
  const struct {
    uint32_t frame, life;
  } cases[] = {{0, 0}, {40, 300}, {100, 300}, {96, 300}, {130, 140}};
  for (const auto& c : cases) {
    CTEnemyBal* e = Near();
    ASSERT_NE(e, nullptr);
    SCOPED_TRACE(std::to_string(c.frame) + "/" + std::to_string(c.life));
    e->m_nLife = c.life;
    uint32_t open = 0, swoopAt = 0;
    ASSERT_NO_FATAL_FAILURE(CheckSwoopWindow(e, c.frame, e->m_nLife, 0x60, -18, 600, &open, &swoopAt));
    EXPECT_EQ(e->m_bGrabArmed, 1);
  }
}

TEST_F(Bal, HeldByTheLureItNeverSwoopsAndHoversSixAboveIt) {
  CTEnemyBal* e = Near();
  ASSERT_NE(e, nullptr);
  FillSlots();
  e->m_cSense.m_bAlerted = 1;
  // Well past the 150 frames, so being too young is not what holds the swoop back.
  e->m_nLife = 300;
  world.holding = true;
  world.hold = {20, 0, 25, 0};
  bool swooped = false;
  for (int i = 0; i < 1500; ++i) {
    Frame(e, 100.0f);
    swooped = swooped || e->state == 4;
  }
  EXPECT_FALSE(swooped);
  EXPECT_TRUE(hits.attacks.empty());
  EXPECT_EQ(e->state, 3u);  // slowed down, it keeps approaching
  EXPECT_FLOAT_EQ(e->m_fMoveSpeed, 0.4f);
  // The lure lies at y 0 and heights grow downwards, so six above it is -6.
  EXPECT_NEAR(e->position.y, -6.0f, 1.5f);
  EXPECT_LT(std::hypot(e->position.x - 20.0f, e->position.z - 25.0f), 12.0f);
}

TEST_F(Bal, AfterItsFirstSwoopTheAttackerLimitNoLongerHoldsIt) {
  CTEnemyBal* held = Near();
  CTEnemyBal* e = Near();
  ASSERT_NE(e, nullptr);
  FillSlots();
  for (CTEnemyBal* b : {held, e}) b->m_cSense.m_bAlerted = 1, b->m_nLife = 200;
  // An empty count lets the first swoop through. The held one is not stepped meanwhile, so it has
  // not swooped when the count fills.
  enemies::GetEnemyState().attackerCount = 0;
  ASSERT_GT(Until(e, 4, 300), 0);
  ASSERT_GT(Until(e, 1, 300), 0);
  // Other enemies now fill the count.
  enemies::GetEnemyState().attackerCount = 10;
  e->position = {0, -18, 10, e->position.w};
  EXPECT_GT(Until(e, 4, 400), 0);
  for (int i = 0; i < 400; ++i) {
    Frame(held);
    // The height is restored after every frame, so drifting away from it cannot be the reason it
    // stays out.
    held->position.y = -18;
    ASSERT_NE(held->state, 4u);
  }
}

TEST_F(Bal, TheLatchLasts301FramesOrLessForAStrugglingVictim) {
  const struct {
    bool struggles;
    int frames, bites;
  } cases[] = {{false, 301, 5}, {true, 35, 0}};
  for (const auto& c : cases) {
    Victim v(Model(), package.get());
    v.MoveTo(0, 0, 4);
    world.victim = &v;
    world.grab = c.struggles ? 1 : 0;
    CTEnemyBal* e = Near();
    ASSERT_NE(e, nullptr);
    Latch(e, v);
    // Drops the swoop's own attack, leaving the bites to be counted.
    hits.attacks.clear();
    Frame(e, 100.0f);
    const float dx = e->position.x - v.at.x;
    // Starts at 1 for the frame just run, which also fixed the offset dx from the victim.
    int frames = 1;
    bool followed = true;
    while (e->state == 5 && frames < 400) {
      if (frames == 20) v.MoveTo(10, 0, 4);  // it goes with the neck
      Frame(e, 100.0f);
      ++frames;
      // The victim moves before the frame that brings the count to 21, so the offset is compared
      // from 22 on, leaving one frame to catch up.
      if (frames > 21 && e->state == 5 && std::fabs(e->position.x - v.at.x - dx) > 1e-3f) followed = false;
      // The struggle is renewed while the latch lasts. Without the state test this would overwrite
      // the 255 written on release.
      if (c.struggles && e->state == 5) world.grab = 1;
    }
    EXPECT_EQ(frames, c.frames) << c.struggles;
    EXPECT_EQ(e->state, 1u);
    EXPECT_EQ(world.grab, 255);
    EXPECT_TRUE(followed);
    EXPECT_EQ(int(hits.attacks.size()), c.bites);
    for (const auto& a : hits.attacks) {
      EXPECT_EQ(a.type, 25u);
      EXPECT_EQ(a.radius, 1.0f);
    }
    EXPECT_EQ(e->m_bKeepMatrix, 0);
    // The victim is local to this round, so the world must let go of it first.
    world.victim = nullptr;
  }
}

TEST_F(Bal, AHitWhileLatchedLetsGoAndReleasesTheDropUncounted) {
  const struct {
    bool record;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    Victim v(Model(), package.get());
    v.MoveTo(0, 0, 4);
    world.victim = &v;
    world.victimHasRecord = c.record;
    world.grab = 0;
    CTEnemyBal* e = Near();
    ASSERT_NE(e, nullptr);
    Latch(e, v);
    Frame(e, 100.0f);
    // Kept separately because the enemy's own reference is emptied on release, while the drop is
    // still inspected afterwards.
    CTParticleBase* drop = e->m_pDrop.Get();
    ASSERT_NE(drop, nullptr);
    Hit(e, 1, 0.3f);
    Frame(e, 100.0f);
    EXPECT_EQ(e->state, 2u);
    EXPECT_EQ(e->m_pVictim, nullptr);
    EXPECT_EQ(e->m_bKeepMatrix, 0);
    EXPECT_EQ(world.grab, c.record ? 255 : 0);
    EXPECT_EQ(drop->m_nCount, 1);
    EXPECT_EQ(e->m_pDrop.Get(), nullptr);
    // Unlike a drop that has grown to its full size, one shaken off by a hit is not counted.
    EXPECT_EQ(e->m_nDropCount, 0);
    world.victim = nullptr;
    world.victimHasRecord = true;
  }
}

TEST_F(Bal, AVictimWithoutANeckIsNotGrabbed) {
  writers::ModelDesc m;
  m.nodes.push_back({"root", -1, writers::Identity(), {}, false});
  // The motion is packed as bas000 because the victim's constructor sets up the numbered motion
  // "bas".
  const std::vector<uint8_t> bytes = writers::WritePackage(
      {{writers::kPackModel, "plain.vtr", writers::WriteModel(m), {}},
       {writers::kPackMotion, "bas000.vtm", enemies_test::FlyerMotion(1.0f), {}}});
  // Declared before the package that uses it, so the buffer is destroyed after it.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  CMPackage pack(copy.get(), uint32_t(bytes.size()), nullptr, 1);
  Victim v(static_cast<VtgModelFile*>(CMPackage::FindData(&pack, "plain.vtr")), &pack);
  CTEnemyBal* e = Near();
  ASSERT_NE(e, nullptr);
  hits.strike = true;
  hits.victimOwner = &v;
  e->state = 4, e->m_nStep = 0, e->m_bGrabArmed = 1, e->m_fClimb = -0.8f;
  for (int i = 0; i < 200 && e->state == 4; ++i) Frame(e, 100.0f);
  EXPECT_EQ(e->state, 1u);  // the swoop only disarmed
  EXPECT_EQ(e->m_bGrabArmed, 0);
  EXPECT_EQ(e->m_pVictim, nullptr);
  // The strike did land once, so it is the missing neck and not a miss that prevented the grab.
  EXPECT_EQ(hits.attacks.size(), 1u);
}

TEST_F(Bal, TheDropGrowsWhileLatchedAndFallsAsANewBas) {
  SpawnRecorder spawner;
  SetEnemySpawner(&spawner);
  Victim v(Model(), package.get());
  v.MoveTo(0, 0, 4);
  world.victim = &v;
  CTEnemyBal* e = Near();
  ASSERT_NE(e, nullptr);
  Latch(e, v);
  Frame(e, 100.0f);  // the drop appears
  CTParticleBase* drop = e->m_pDrop.Get();
  ASSERT_NE(drop, nullptr);
  // A known start: about 50 frames of 0.03 reach 2, then 17 of 0.06 pass 3, well before the latch
  // ends.
  drop->m_vScale.x = 0.5f;
  float last = drop->m_vScale.x;
  bool slowBelow = true, fastAbove = true;
  while (e->state == 5) {
    Frame(e, 100.0f);
    const float step = drop->m_vScale.x - last;
    // Steps that start close to 2 are left out of both checks, since rounding decides which rate
    // they get.
    if (last < 2.0f - 1e-4f && std::fabs(step - 0.03f) > 1e-4f) slowBelow = false;
    if (last > 2.0f + 1e-4f && last < 3.0f - 0.06f && std::fabs(step - 0.06f) > 1e-4f) fastAbove = false;
    last = drop->m_vScale.x;
  }
  EXPECT_TRUE(slowBelow);
  EXPECT_TRUE(fastAbove);
  EXPECT_GE(drop->m_vScale.x, 3.0f);
  // The last step can start just under 3, so the size may exceed it by up to 0.06.
  EXPECT_LT(drop->m_vScale.x, 3.07f);
  // Grown, it hangs on: 121 frames counted from the one the latch ended on.
  int frames = 0;
  while (e->m_pDrop.Get() && frames < 200) {
    Frame(e, 100.0f);
    ++frames;
  }
  EXPECT_EQ(frames + 1, 121);
  EXPECT_EQ(drop->m_nCount, 1);
  EXPECT_EQ(e->m_nDropCount, 1);
  world.victim = nullptr;
  // It falls to the particles' floor and lands as a bas.
  this->world.frame = 0;
  ptest::TestWorld& floor = Particles::world;
  // The particles have a world double of their own, apart from the enemies' one. Its floor at 60
  // lies below the drop, as y grows downwards.
  floor.floorY = 60.0f;
  for (int i = 0; i < 400 && spawner.kinds.empty(); ++i) CMParticleMngImp::Instance()->Update();
  ASSERT_EQ(spawner.kinds.size(), 1u);
  EXPECT_EQ(spawner.kinds[0], 0x4d);
  // The recorder is a local, so the global pointer is cleared before it goes.
  SetEnemySpawner(nullptr);
}

TEST_F(Bal, AHitKnocksItDownUntilItsWingsWrapOrEightyFramesOnTheGround) {
  CTEnemyBal* e = Near();
  ASSERT_NE(e, nullptr);
  for (int i = 0; i < 200; ++i) Frame(e, 100.0f);  // its loop has wrapped before
  e->position.y = -10;
  Hit(e, 1, 0.0f);
  int recoil = 0, grounded = 0;
  for (int i = 0; i < 300; ++i) {
    Frame(e);
    // Frames before the recoil begins are skipped; once it has begun, leaving state 2 ends the
    // count.
    if (e->state != 2) {
      if (recoil > 0) break;
      continue;
    }
    ++recoil;
    // Adds 1 for each recoil frame spent exactly on the ground at y 0.
    grounded += e->position.y == 0.0f;
  }
  EXPECT_EQ(e->state, 1u);
  EXPECT_GT(recoil, 10);  // not ended at once by an old wrap
  EXPECT_LE(grounded, 81);
  EXPECT_EQ(e->m_cSense.m_nInterval, 15);
}

TEST_F(Bal, AtNoHpItLeavesWithReactionElevenAndItsDrops) {
  CTEnemyBal* e = Near();
  ASSERT_NE(e, nullptr);
  int frames = 0;
  ExpectItLeavesWithItsDrop(e, &frames);
  EXPECT_EQ(frames, 4);  // the first recoil frame after the hit-stop
}

}  // namespace
