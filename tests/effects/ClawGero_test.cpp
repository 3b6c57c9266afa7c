// The claw's fade and matrices, its test trail's orbit, and the gero bomb's
// blobs, ends and missing pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/CTEffectLocus.h"
#include "effects/ScriptEmitter.h"
#include "effects/skills/CTEffectGeroBomb.h"
#include "effects/skills/CTEffectTume.h"
#include "particles/CTEffectEmitter.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SeededRandom.h"

namespace {

using Claw = etest2::Effects;
using GeroBomb = etest2::Effects;

// Turned a quarter about y, scaled by 2, at (100, 50, 0).
VtgMatrix Owner() {
  VtgMatrix m;
  VtgMath__MtxIdentity(&m);
  // Each column is where one axis goes, so a point (x, y, z) lands at (100 + 2z, 50 + 2y, -2x).
  // The expected numbers in the claw tests follow from this.
  m.col[0] = {0, 0, -2, 0};
  m.col[1] = {0, 2, 0, 0};
  m.col[2] = {2, 0, 0, 0};
  m.col[3] = {100, 50, 0, 1};
  return m;
}

TEST_F(Claw, BrightensToLevelEightFadesFromFrame15AndEndsWhenTheTrailIsEmpty) {
  const VtgMatrix owner = Owner();
  CTEffectTume claw(&owner);
  int32_t ended = 0;
  // The loop stops at the first non-zero return. If the claw never ends within 60 frames, ended
  // stays 0 and the lower bound after the loop fails.
  for (int32_t f = 1; f <= 60 && !ended; ++f) {
    const int32_t r = claw.Update();
    // The level climbs by one a frame to 8 and holds there through frame 14. From frame 15 the
    // expected value is the level itself, so this line fixes only the climb and the hold.
    EXPECT_EQ(claw.GetLevel(), f <= 8 ? f : f < 15 ? 8 : claw.GetLevel()) << f;
    EXPECT_EQ(claw.IsFading(), f >= 15) << f;
    if (r) {
      ended = f;
      EXPECT_EQ(claw.GetLevel(), 0);
      EXPECT_TRUE(claw.GetTrail(0)->IsEnd());
    } else if (f > 15) {
      // While the claw still runs after frame 15, the level or the trail must have something left.
      // The end needs both to be used up.
      EXPECT_TRUE(claw.GetLevel() > 0 || !claw.GetTrail(0)->IsEnd()) << f;
    }
  }
  // Level 0 by frame 22; the trail of eight has shrunk by then too.
  EXPECT_GE(ended, 22);
  EXPECT_LT(ended, 30);
}

TEST_F(Claw, TheModelIsOneAndAHalfTimesTheOwnerAndTheEdgesUseTheOwnerAsItIs) {
  const VtgMatrix owner = Owner();
  CTEffectTume claw(&owner);
  claw.Update();
  const VtgMatrix& m = claw.GetClawMatrix();
  // The owner's scale of 2 times 1.5 gives 3 in each axis, while the translation stays at (100,
  // 50) and is not scaled along.
  EXPECT_FLOAT_EQ(m.col[0].z, -3.0f);
  EXPECT_FLOAT_EQ(m.col[1].y, 3.0f);
  EXPECT_FLOAT_EQ(m.col[2].x, 3.0f);
  EXPECT_FLOAT_EQ(m.col[3].x, 100.0f);
  EXPECT_FLOAT_EQ(m.col[3].y, 50.0f);
  // Blade 0's edge A (0, 31.05, -71.7) through the owner: x = 2 x -71.7 + 100.
  claw.Update();
  const CTEffectLocus::Segment& s = claw.GetTrail(0)->GetSegment(0);
  // With the model's scale of 3 in place of the owner's 2, x would be 100 - 215.1, so this tells
  // the two matrices apart. Edge B's height of 3.3 gives 6.6 in the same way.
  EXPECT_NEAR(s.positionA.x, 100 - 143.4f, 1e-3f);
  EXPECT_NEAR(s.positionA.y, 50 + 62.1f, 1e-3f);
  EXPECT_NEAR(s.positionB.y, 50 + 6.6f, 1e-3f);
}

TEST_F(Claw, TheTestTrailOrbitsOnceIn72Frames) {
  CTEffectTestMavi mavi;
  mavi.Update();
  const CTEffectLocus::Segment first = mavi.GetTrail()->GetSegment(0);
  // One update turns the trail by 5 degrees, so edge A starts at 16 sin 5°, about 1.39, and not at
  // 0. After 72 updates, 72 x 5 = 360 has wrapped to angle 0.
  EXPECT_NEAR(first.positionA.x, 16 * std::sin(5 * 3.14159265f / 180), 1e-4f);
  for (int32_t f = 2; f <= 72; ++f) mavi.Update();
  EXPECT_EQ(mavi.GetAngle(), 0);
  const CTEffectLocus::Segment& s = mavi.GetTrail()->GetSegment(0);
  EXPECT_NEAR(s.positionA.x, 0.0f, 1e-5f);
  EXPECT_NEAR(s.positionA.z, 8.0f, 1e-5f);
  EXPECT_NEAR(s.positionB.y, 20.0f, 1e-5f);
  EXPECT_NEAR(s.positionB.z, 16.0f, 1e-5f);
}

TEST_F(Claw, TheManagerMakesTheClawFromAMatrixAndTheTrailFromNothing) {
  Start();
  const VtgMatrix owner = Owner();
  EXPECT_NE(dynamic_cast<CTEffectTume*>(mng->CreateEffectEx(120, &owner, nullptr)), nullptr);
  EXPECT_NE(dynamic_cast<CTEffectTestMavi*>(mng->CreateEffect(326, nullptr, nullptr)), nullptr);
}

// Starts the manager with record 117, from which the bomb gets its emitter. The last test uses the
// plain fixture instead, where the same bomb is left without one.
class GeroBombRun : public GeroBomb {
 protected:
  void SetUp() override {
    GeroBomb::SetUp();
    writers::EffectScriptEntry e = Record(117);
    e.record.header.rate = 1.0f;
    e.record.header.particleLifetime = 200;
    Start({e});
  }
  // The bomb keeps the pointer and reads the point again in later updates, so the point must
  // outlive it. One test moves it under a running bomb.
  VtgVector at{10, 20, 30, 1};
};

TEST_F(GeroBombRun, BlobsAreSmallAndThrownOutAndUpThenTurnBetweenFrames12And19) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    etest2::SeedRandomFor(seed);
    CTEffectGeroBomb bomb(&at);
    // Holds the first frame in which each blob's y velocity is positive, which is downward. A blob
    // that never turns keeps 0 and fails the lower bound of 12.
    int32_t turned[CTEffectGeroBomb::kBlobs] = {};
    for (int32_t k = 0; k < CTEffectGeroBomb::kBlobs; ++k) {
      const auto& b = bomb.GetBlob(k);
      ASSERT_GT(b.scale, 0.05f);
      ASSERT_LE(b.scale, 0.2f);
      for (float v : {b.velocity.x, b.velocity.z}) {
        ASSERT_GE(v, -1.5f);
        ASSERT_LT(v, 1.5f);
      }
      // Up is negative y. The limits fit a pull of about 0.1 a frame: 1.2 is used up after 12
      // frames and 1.9 after 19.
      ASSERT_GT(b.velocity.y, -1.9f);
      ASSERT_LE(b.velocity.y, -1.2f);
      // A blob starts five steps along its velocity, not at the centre: a velocity of 1.0 gives an
      // offset of 5.
      ASSERT_FLOAT_EQ(b.offset.x, 5 * b.velocity.x);
    }
    for (int32_t f = 1; f <= 20; ++f) {
      bomb.Update();
      for (int32_t k = 0; k < CTEffectGeroBomb::kBlobs; ++k)
        if (!turned[k] && bomb.GetBlob(k).velocity.y > 0) turned[k] = f;
    }
    for (int32_t k = 0; k < CTEffectGeroBomb::kBlobs; ++k) {
      EXPECT_GE(turned[k], 12) << seed << " " << k;
      EXPECT_LE(turned[k], 19) << seed << " " << k;
    }
  }
}

TEST_F(GeroBombRun, FadesOverFrames20To24AndFliesOnWhileTheEmitterRuns) {
  auto* bomb = dynamic_cast<CTEffectGeroBomb*>(mng->CreateEffect(121, &at, nullptr));
  ASSERT_NE(bomb, nullptr);
  ASSERT_NE(bomb->GetOwnEmitter(), nullptr);
  // A stop request does not cut it short.
  bomb->Stop();
  // Entry 0 belongs to frame 20, which is still opaque. Each later frame takes off 0.2, so frame
  // 25 is the first transparent one.
  const float alpha[] = {1, 0.8f, 0.6f, 0.4f, 0.2f, 0};
  for (int32_t f = 1; f <= 25; ++f) {
    ASSERT_EQ(bomb->Update(), 0) << f;
    EXPECT_NEAR(bomb->GetBlob(0).alpha, f >= 20 ? alpha[f - 20] : 1.0f, 1e-6f) << f;
  }
  const float x = bomb->GetBlob(3).matrix.col[3].x;
  const float y = bomb->GetBlob(3).matrix.col[3].y;
  bomb->Update();
  EXPECT_NE(bomb->GetBlob(3).matrix.col[3].y, y) << "transparent blobs still fly";
  EXPECT_NE(bomb->GetBlob(3).matrix.col[3].x, x);
  // Transparent blobs are not enough to end the bomb while its emitter is active. Once the emitter
  // is switched off, the next update returns 1.
  bomb->GetOwnEmitter()->m_bActive = 0;
  EXPECT_EQ(bomb->Update(), 1);
}

TEST_F(GeroBombRun, MovingThePointMovesTheBlobsButNotTheEmitter) {
  CTEffectGeroBomb bomb(&at);
  // Taken by value, so that the later comparison is with the place at creation and not with
  // whatever the emitter holds by then.
  const VtgVector placed = *EmitterPosition(bomb.GetOwnEmitter());
  EXPECT_FLOAT_EQ(placed.x, 10.0f);
  bomb.Update();
  const VtgMatrix before = bomb.GetBlob(2).matrix;
  const VtgVector offset = bomb.GetBlob(2).offset;
  EXPECT_NEAR(before.col[3].x, offset.x + 10, 1e-4f);
  EXPECT_NEAR(before.col[3].z, offset.z + 30, 1e-4f);
  at.x += 100;
  bomb.Update();
  const auto& b = bomb.GetBlob(2);
  // The offset is read afresh because the blob has flown on. What is left is the point itself, 10
  // + 100 = 110, while the emitter stays at 10.
  EXPECT_NEAR(b.matrix.col[3].x, b.offset.x + 110, 1e-4f);
  EXPECT_FLOAT_EQ(EmitterPosition(bomb.GetOwnEmitter())->x, placed.x);
  // The blob points along its flight, sized by its scale (y mirrored).
  const VtgVector& z = b.matrix.col[2];
  const float len = std::sqrt(z.x * z.x + z.y * z.y + z.z * z.z);
  EXPECT_NEAR(len, b.scale, 1e-5f);
}

TEST_F(GeroBomb, WithoutItsRecordTheBombEndsOnceTheBlobsHaveFaded) {
  Start();
  const VtgVector at{0, 0, 0, 1};
  auto* bomb = dynamic_cast<CTEffectGeroBomb*>(mng->CreateEffect(121, &at, nullptr));
  ASSERT_NE(bomb, nullptr);
  EXPECT_EQ(bomb->GetOwnEmitter(), nullptr);
  EXPECT_EQ(bomb->GetBlob(0).model, nullptr);
  // With no emitter to wait for, the end comes on frame 25, as soon as alpha reaches 0.
  for (int32_t f = 1; f < 25; ++f) ASSERT_EQ(bomb->Update(), 0) << f;
  EXPECT_EQ(bomb->Update(), 1);
}

}  // namespace
