// The flame spring and the camp fires: where they stand and sound, their
// light slot, the picture cycle, the crackle odds and what their end stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Random.h"
#include "effects/scenery/CTEffectFireScenery.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SeededRandom.h"

namespace etest2 {
namespace {

class FireScenery : public Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    SeedRandomFor(72);
  }
  // Swapping hands over the lines and leaves the member empty, so a second call gives just what
  // came since the first.
  std::vector<std::string> Traced() {
    std::vector<std::string> out;
    out.swap(traced);
    return out;
  }
  // Effects made before this call leave no lines, so it must come after Start() and before the
  // effect under test.
  void Trace() {
    mng->trace = [this](const std::string& t) { traced.push_back(t); };
  }
  // Only calls equal to the whole text count, not those that merely begin with it.
  size_t Count(const std::string& call) const {
    size_t n = 0;
    for (const std::string& c : sound.calls) n += c == call;
    return n;
  }
  std::vector<std::string> traced;
};

TEST_F(FireScenery, ASpringWithoutPositionStandsAtTheLavaPool) {
  Start();
  WithWorld();
  Trace();
  CTEffect* e = mng->CreateEffectEx(74, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  auto* spring = static_cast<CTEffectFlameSpring*>(e);
  const CTSpriteParticle* s = spring->GetSprite();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->m_vPosition.x, 0.0f);
  EXPECT_FLOAT_EQ(s->m_vPosition.y, 45.0f);
  EXPECT_FLOAT_EQ(s->m_vScale.x, 0.9f);
  EXPECT_FLOAT_EQ(s->m_vScale.y, 0.6f);
  EXPECT_EQ(s->m_nMatrixMode, CTSpriteParticle::kMatrixUpright);
  EXPECT_EQ(Traced(), (std::vector<std::string>{"sound 232 3.350 0.060 0.900 1"}));
  // The sparks enter the list ahead of the spring, so index 0 is kind 244 and the spring comes
  // second.
  EXPECT_EQ(mng->CountEffects(), 2u);
  EXPECT_EQ(mng->EffectAt(0)->GetKind(), 244) << "the sparks come with it";
  EXPECT_TRUE(spring->HasLightSlot());
  EXPECT_NE(field.slots[0], nullptr);
  DestroyEffectMngImp();
  // The manager is destroyed in the middle of the test, so the pointer is cleared to keep it from
  // dangling.
  mng = nullptr;
  EXPECT_EQ(field.slots[0], nullptr) << "its light leaves the field with it";
}

TEST_F(FireScenery, ASpringAtAPointHasGlowsAndSoundsAtTheOrigin) {
  Start();
  WithWorld();
  Trace();
  const uint32_t before = particles->GetList3D()->Count();
  VtgMatrix owner;
  VtgMath__MtxIdentity(&owner);
  // Column 3 is the translation. It is set after the identity call, which would otherwise
  // overwrite it.
  owner.col[3] = {0.0f, 270.0f, 0.0f, 1.0f};
  auto* spring = static_cast<CTEffectFlameSpring*>(mng->CreateEffectExAt(74, owner));
  ASSERT_NE(spring, nullptr);
  EXPECT_FLOAT_EQ(spring->GetSprite()->m_vPosition.y, 270.0f);
  EXPECT_FLOAT_EQ(spring->GetSprite()->m_vScale.x, 1.0f);
  EXPECT_EQ(particles->GetList3D()->Count(), before + 5u) << "the strip and four glows";
  EXPECT_EQ(Traced(), (std::vector<std::string>{"sound 232 0.000 0.000 0.000 1"}));
  // Made from a matrix, the spring comes without the sparks effect that joins one made without a
  // position.
  EXPECT_EQ(mng->CountEffects(), 1u);
}

TEST_F(FireScenery, WithEverySlotTakenTheSpringStillBurns) {
  Start();
  WithWorld();
  int taken[4];
  // Only the addresses matter: they mark the slots as taken by others, and the ints themselves are
  // not read.
  for (int i = 0; i < 4; ++i) field.slots[i] = &taken[i];
  auto* spring = static_cast<CTEffectFlameSpring*>(mng->CreateEffectEx(74, nullptr, nullptr));
  ASSERT_NE(spring, nullptr);
  EXPECT_FALSE(spring->HasLightSlot());
  EXPECT_NE(spring->GetSprite(), nullptr);
  EXPECT_EQ(Count("3d 232 1"), 1u);
  mng->StopEffect(spring);
  DestroyEffectMngImp();
  mng = nullptr;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(field.slots[i], &taken[i]) << "another's slot is left alone";
}

TEST_F(FireScenery, TheFlameRunsFifteenPicturesTwoFramesEach) {
  Start();
  auto* spring = static_cast<CTEffectFlameSpring*>(mng->CreateEffectEx(74, nullptr, nullptr));
  std::vector<int> sets;
  for (int f = 0; f < 32; ++f) {
    spring->Update();
    sets.push_back(spring->GetSprite()->m_nTexSet - kEffectTextureBase);
  }
  // Frames 0 and 1 show 188, frames 28 and 29 show 202, and frame 30 is back at 188; the 32
  // updates reach just past that turn.
  for (int f = 0; f < 32; ++f) EXPECT_EQ(sets[size_t(f)], 188 + (f % 30) / 2) << f;
}

TEST_F(FireScenery, CrackleOddsHoldOverAMillionFrames) {
  Start();
  WithWorld();
  auto* fire = static_cast<CTEffectFire*>(mng->CreateEffect(51, nullptr, nullptr));
  ASSERT_NE(fire, nullptr);
  // Sounds started while the fire was being made must not enter the tally.
  sound.calls.clear();
  const int frames = 1000000;
  size_t sparks = 0, big = 0, small = 0;
  for (int f = 0; f < frames; ++f) {
    // The count is taken on both sides of one fire update, so the clean-up below does not disturb
    // the number of sparks.
    const size_t n = mng->CountEffects();
    fire->Update();
    sparks += mng->CountEffects() - n;
    // Sounds are tallied every 4096 frames, which keeps the recorded list and the number of live
    // sparks small. A million frames are 244 such batches and 576 frames more, which are counted
    // after the loop.
    if (f % 4096 == 4095) {
      big += Count("3d 330 1"), small += Count("3d 329 1");
      sound.calls.clear();
      // The sounds have ended and the sparks are gone.
      sound.stoppedUpTo = sound.handles;
      // Walking from the back keeps the indices still to be visited valid even if the list gets
      // shorter on the way.
      for (size_t i = mng->CountEffects(); i-- > 0;)
        if (mng->EffectAt(i)->GetKind() == 241) mng->StopEffect(mng->EffectAt(i));
      mng->Update();
    }
  }
  big += Count("3d 330 1"), small += Count("3d 329 1");
  // The loud crackle has 2 chances in 720, and the soft one 2 in 180 on the frames without a loud
  // one. That gives about 2778 and 11080, and 5 percent allows some 139 and 554 either way.
  const double wantBig = frames * 2.0 / 720.0, wantSmall = frames * (718.0 / 720.0) * (2.0 / 180.0);
  EXPECT_NEAR(double(big), wantBig, wantBig * 0.05);
  EXPECT_NEAR(double(small), wantSmall, wantSmall * 0.05);
  EXPECT_EQ(sparks, big) << "each loud crackle throws a spark";
}

TEST_F(FireScenery, FiresMakeTheirPartsAndTheirEndStopsTheFirstOfEach) {
  Start();
  WithWorld();
  const VtgVector a{10, 0, 0, 1}, b{20, 0, 0, 1};
  CTEffect* first = mng->CreateEffectAt(51, a);
  CTEffect* second = mng->CreateEffectAt(51, b);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  std::vector<int> kinds;
  for (size_t i = 0; i < mng->CountEffects(); ++i) kinds.push_back(mng->EffectAt(i)->GetKind());
  // Each fire stands behind its own two parts, so indices 0 and 3 below are the kind 239 parts of
  // the first and the second fire.
  EXPECT_EQ(kinds, (std::vector<int>{239, 242, 51, 239, 242, 51}));
  EXPECT_EQ(field.lights, (std::vector<std::string>{"ambient 1 1 0.300000", "ambient 1 2 0.300000"}));
  // Serials taken now: a stopped part is deleted, so nothing may be read
  // through its pointer afterwards.
  CTEffect* firstPart = mng->EffectAt(0);
  CTEffect* secondPart = mng->EffectAt(3);
  // IsAlive takes the serial along with the address, because a new effect may be made at the
  // address of a deleted one.
  const uint32_t firstSerial = firstPart->GetSerial(), secondSerial = secondPart->GetSerial();
  mng->StopEffect(second);
  mng->Update();
  mng->Update();
  // The second fire's end stopped the first fire's parts.
  EXPECT_FALSE(mng->IsAlive({firstPart, firstSerial}));
  EXPECT_TRUE(mng->IsAlive({secondPart, secondSerial}));
  EXPECT_EQ(field.lights.back(), "ambient 0 1 0.000000");
  const VtgVector c{0, 0, 0, 1};
  CTEffect* tent = mng->CreateEffectAt(52, c);
  ASSERT_NE(tent, nullptr);
  // As with kind 51, the effect asked for is the last in the list.
  EXPECT_EQ(mng->EffectAt(mng->CountEffects() - 1)->GetKind(), 52);
}

}  // namespace
}  // namespace etest2
