// The thunder cloud: bolts strike in turn 30..89 frames apart, the far
// cloud flashes its clouds silently, the near one thunders unseen clouds,
// and the setters place the same picture in either order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/CTEffectKeyQuad.h"
#include "effects/scenery/CTEffectRaiun.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SeededRandom.h"

namespace etest2 {
namespace {

// Steps thunder clouds frame by frame and watches their bolts, their clouds and the recorded sound
// calls. Struck recognises a flash by its first frame, which lasts a single update, so a test has
// to look after every Update or it misses strikes. The random sequence is seeded where strike
// times matter, to make the runs repeatable. Clouds in one test share the same sound record, so
// calls are told apart by counting before and after each update.
class Raiun : public Effects {
 protected:
  // A bolt or cloud whose flash started in this update (played, then one step).
  static bool Struck(const CTEffectKeyQuad* q) { return q->GetFrame() == 1 && q->GetKey(1).frame == 3; }
  static int Volumes(const TestSound& s) {
    int n = 0;
    for (const std::string& c : s.calls) n += c.rfind("volume", 0) == 0;
    return n;
  }
};

TEST_F(Raiun, BoltsStrikeInTurnFromTheTimerDrawnAtCreation) {
  for (uint32_t seed : {1u, 7u, 99u, 1234u}) {
    SeedRandomFor(seed);
    CTEffectRaiun cloud(nullptr);
    EXPECT_EQ(cloud.GetKind(), 142);
    const int32_t first = cloud.GetBoltTimer();
    EXPECT_GE(first, 30);
    EXPECT_LT(first, 90);
    int32_t expect = cloud.GetBoltIndex();
    std::vector<int> strikes;
    for (int f = 1; f <= 400; ++f) {
      cloud.Update();
      for (int32_t b = 0; b < 4; ++b)
        if (Struck(cloud.GetBolt(b))) {
          EXPECT_EQ(b, expect) << "seed " << seed << " frame " << f;
          // The bolts take turns and wrap round: after bolt 3 comes bolt 0.
          expect = (expect + 1) % 4;
          strikes.push_back(f);
        }
    }
    // Gaps are at most 89 frames, so the fourth strike falls no later than 4 * 89 = 356, within
    // the 400 updates.
    ASSERT_GE(strikes.size(), 4u);
    EXPECT_EQ(strikes[0], first) << "the first strike when the drawn timer runs out";
    for (size_t i = 1; i < strikes.size(); ++i) {
      EXPECT_GE(strikes[i] - strikes[i - 1], 30);
      EXPECT_LT(strikes[i] - strikes[i - 1], 90);
    }
  }
}

TEST_F(Raiun, TheNearCloudThundersUnseenCloudsAndTheFarOneFlashesSilently) {
  WithWorld();
  SeedRandomFor(5);
  CTEffectRaiun near(nullptr);
  CTEffectRaiun far(nullptr);
  far.SetDistant(1);
  EXPECT_EQ(sound.calls.front(), "range 1 5000 5000");
  // The range calls made at creation are dropped, leaving the strikes' calls for the loop.
  sound.calls.clear();
  int nearFlashes = 0, farFlashes = 0, farStrikes = 0;
  for (int f = 0; f < 600; ++f) {
    const int before = Volumes(sound);
    near.Update();
    // The index has already moved on when a bolt strikes, so the one that struck is the one before
    // it: with index 0, (0 + 3) % 4 = 3.
    const bool nearStruck = Struck(near.GetBolt((near.GetBoltIndex() + 3) % 4));
    EXPECT_EQ(Volumes(sound) - before, nearStruck ? 1 : 0) << f;
    far.Update();
    // Still measured from before the near cloud's update, so any volume call of the far cloud
    // would raise the difference.
    EXPECT_EQ(Volumes(sound) - before, nearStruck ? 1 : 0) << "the far cloud never sounds";
    for (int c = 0; c < 3; ++c) {
      nearFlashes += Struck(near.GetCloud(c));
      farFlashes += Struck(far.GetCloud(c));
    }
    for (int b = 0; b < 4; ++b)
      if (Struck(far.GetBolt(b))) {
        ++farStrikes;
        EXPECT_EQ(far.GetBolt(b)->GetKey(3).frame, 18) << "far strikes are shorter";
        EXPECT_FLOAT_EQ(far.GetBolt(b)->GetKey(1).colour.w, 0.7f);
      }
  }
  EXPECT_EQ(nearFlashes, 0);
  EXPECT_GT(farFlashes, 5);
  // With gaps of at most 89 frames the sixth strike comes by frame 534, so 600 updates give more
  // than five.
  EXPECT_GT(farStrikes, 5);
  for (const std::string& c : sound.calls) {
    if (c.rfind("volume", 0) != 0) continue;
    // The volume is the text after the last space of the call.
    const std::string v = c.substr(c.rfind(' ') + 1);
    EXPECT_TRUE(v == "0.200000" || v == "0.300000" || v == "0.400000") << c;
  }
}

TEST_F(Raiun, SettersGiveTheSamePictureInEitherOrder) {
  CTEffectRaiun a(nullptr), b(nullptr);
  a.SetPosition(4200, -1320, 1500);
  a.SetScale(10);
  a.SetYaw(230);
  b.SetYaw(230);
  b.SetScale(10);
  b.SetPosition(4200, -1320, 1500);
  // Compares positions only, since the setters work on where the parts stand; a lambda that
  // returns nothing may use ASSERT.
  auto same = [](const CTEffectKeyQuad* p, const CTEffectKeyQuad* q) {
    const CTSpriteParticle* s = p->GetSprite();
    const CTSpriteParticle* t = q->GetSprite();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->m_vPosition.x, t->m_vPosition.x);
    EXPECT_FLOAT_EQ(s->m_vPosition.y, t->m_vPosition.y);
    EXPECT_FLOAT_EQ(s->m_vPosition.z, t->m_vPosition.z);
  };
  for (int i = 0; i < 4; ++i) same(a.GetBolt(i), b.GetBolt(i));
  for (int i = 0; i < 3; ++i) same(a.GetCloud(i), b.GetCloud(i));
  // Bolt 0 stands 25 along the turned cloud and 20 up, both scaled.
  const float r = 230.0f / 360.0f * 2.0f * 3.14159265f;
  // The offset is scaled before it is turned: 25 * 10 = 250, so x is about 4200 - 160.7 = 4039.3,
  // z about 1691.5, and y is -1320 + 20 * 10 = -1120.
  EXPECT_NEAR(a.GetBolt(0)->GetSprite()->m_vPosition.x, 4200.0f + 250.0f * std::cos(r), 1e-2f);
  EXPECT_NEAR(a.GetBolt(0)->GetSprite()->m_vPosition.y, -1320.0f + 200.0f, 1e-2f);
  EXPECT_NEAR(a.GetBolt(0)->GetSprite()->m_vPosition.z, 1500.0f - 250.0f * std::sin(r), 1e-2f);
  CTEffectRaiun unplaced(nullptr);
  // Without any setter the cloud's own height of -15 and an unscaled offset of 10 give -5.
  EXPECT_NEAR(unplaced.GetCloud(1)->GetSprite()->m_vPosition.y, -15.0f + 10.0f, 1e-5f) << "at (0, -15, -100)";
}

}  // namespace
}  // namespace etest2
