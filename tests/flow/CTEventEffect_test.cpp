// Effect holders over the recording effect manager, including effects the
// manager ends on its own.
#include "flow/CTEventEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "EventStandIns.h"

namespace {

// Starts effects and glows through a holder and compares the calls that reach the recording
// manager, in order, as one line of text. Taking the log also empties it, so each check covers
// just the calls since the one before. A holder runs one effect or glow at a time, passes its
// movement on to it and stops it when restarted or destroyed. The manager may end an effect first,
// and the holder must then notice and leave it alone. Other tests follow the turn that MoveTo
// gives a running effect.
constexpr float kPi = std::numbers::pi_v<float>;

class EventEffect : public EventStandIns {};

TEST_F(EventEffect, EffectKindsByIndex) {
  // The place in the table is the index passed in, so the order matters: index 2 gives 51 and
  // index 25 gives 151.
  const int32_t kinds[28] = {0,   49,  51,  52,  55,  56,  57,  58,  62,  73,  75,  77,  139, 137,
                             149, 136, 138, 140, 141, 142, 143, 144, 145, 146, 147, 151, 152, 153};
  for (int32_t i = 0; i < 28; ++i) EXPECT_EQ(CTEventEffect::EffectKindOf(i), kinds[i]) << i;
  // Covers both sides of the range: 28 is the first index past the table, and -1 must not be used
  // to read before it.
  for (int32_t i : {-1, 28, 100}) EXPECT_EQ(CTEventEffect::EffectKindOf(i), 0) << i;
}

TEST_F(EventEffect, StartAsksForTheIndexKindAtTheHoldersPosition) {
  const struct {
    int32_t index;
    const char* log;
  } rows[] = {{0, "CreateEffect(0,0)"}, {28, "CreateEffect(0,0)"}, {1, "CreateEffect(49,0)"}, {27, "CreateEffect(153,0)"}};
  for (const auto& row : rows) {
    CTEventEffect holder;
    EXPECT_TRUE(holder.Start(row.index, {1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(log.Take(), row.log) << row.index;
    // Stopping before the clear keeps the stop out of the next row's log, and leaves the
    // destructor nothing to add.
    holder.Stop();
    log.Clear();
  }
  CTEventEffect holder;
  holder.Start(2, {1.0f, 2.0f, 3.0f, 1.0f});
  ASSERT_EQ(effects->LiveEffects(), 1u);
  // The effect reads the holder's own position.
  holder.Translate({1.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(log.Take(), "CreateEffect(51,0) OnHook4(1,0,0)");
  EXPECT_EQ(holder.GetPosition()->x, 2.0f);
  // A new start stops the old effect first.
  holder.Start(3, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(log.Take(), "StopEffect() CreateEffect(52,0)");
  EXPECT_EQ(effects->LiveEffects(), 1u);
}

TEST_F(EventEffect, StartFailsWhileCreationIsOffOrWithoutAManager) {
  effects->creationOff = true;
  CTEventEffect holder;
  EXPECT_FALSE(holder.Start(2, {0.0f, 0.0f, 0.0f, 1.0f}));
  // The first vector is the glow's position, and the last number is the one that shows up in the
  // log.
  EXPECT_FALSE(holder.StartGlow({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, 1.0f));
  EXPECT_FALSE(holder.HasLiveEffect());
  holder.Translate({1.0f, 0.0f, 0.0f, 0.0f});
  holder.Stop();
  // Both requests reached the manager and were refused there. Translate and Stop add no entry,
  // because the holder has nothing running.
  EXPECT_EQ(log.Take(), "CreateEffect(51,0) SpawnGlowParticle(1)");
  TakeAllDown();
  EXPECT_FALSE(holder.Start(2, {0.0f, 0.0f, 0.0f, 1.0f}));
  holder.SetBend(1.0f);
  holder.Stop();
  EXPECT_EQ(log.Take(), "");
}

TEST_F(EventEffect, SetBendReachesOnlyTheBendEffect) {
  for (int32_t index : {25, 24, 0}) {
    CTEventEffect holder;
    holder.Start(index, {0.0f, 0.0f, 0.0f, 1.0f});
    // Drops the entry made by Start, and the stop logged when the previous row's holder was
    // destroyed.
    log.Clear();
    holder.SetBend(2.0f);
    EXPECT_EQ(log.Take(), index == 25 ? "SetBendAmount(2)" : "") << index;
  }
}

// The spin is the angle still to turn: atan2(dx, dz) of the way to the target, less the present
// angle, which is 0 here. For (1, 0, 0) that is atan2(1, 0), or pi / 2. Index 12 negates both
// arguments, which gives -pi / 2 for the same target.
TEST_F(EventEffect, MoveToSetsTheSpinAndTheAngleTurnsByTenths) {
  const struct {
    int32_t index;
    VtgVector target;
    float spin;
  } rows[] = {
      {3, {1.0f, 0.0f, 0.0f, 1.0f}, kPi / 2.0f},
      {12, {1.0f, 0.0f, 0.0f, 1.0f}, -kPi / 2.0f},  // faces away from its way
      {3, {0.0f, 0.0f, -1.0f, 1.0f}, kPi},
      {12, {0.0f, 0.0f, 5.0f, 1.0f}, -kPi},  // atan2(-0, -5)
      {3, {-1.0f, 0.0f, 1.0f, 1.0f}, -kPi / 4.0f},
  };
  for (const auto& row : rows) {
    CTEventEffect holder;
    holder.Start(row.index, {0.0f, 0.0f, 0.0f, 1.0f});
    holder.MoveTo(row.target, 4);
    EXPECT_FLOAT_EQ(holder.GetSpin(), row.spin) << row.index;
    float angle = 0.0f, spin = row.spin;
    for (int i = 0; i < 3; ++i) {
      holder.Update();
      // Each Update moves a tenth of the spin into the angle, so their sum stays the same. From pi
      // / 2 the angle goes to about 0.157 and then 0.298, while the spin falls to 1.414 and then
      // 1.272.
      angle += spin * 0.1f;
      spin -= spin * 0.1f;
      EXPECT_FLOAT_EQ(holder.GetAngle(), angle) << row.index << " step " << i;
    }
  }
}

TEST_F(EventEffect, TheSpinTakesTheShortWayRoundAndStopsWhenSmall) {
  CTEventEffect holder;
  holder.Start(3, {0.0f, 0.0f, 0.0f, 1.0f});
  holder.MoveTo({1.0f, 0.0f, -1.0f, 1.0f}, 1);  // 3 pi / 4
  // The spin shrinks by a factor of 0.9 per update and drops below 0.0001 after about 96, so 200
  // leave a wide margin.
  for (int i = 0; i < 200; ++i) holder.Update();
  EXPECT_NEAR(holder.GetAngle(), 3.0f * kPi / 4.0f, 1e-3f);
  EXPECT_LT(std::fabs(holder.GetSpin()), 0.0001f);
  const float settled = holder.GetAngle();
  holder.Update();
  // Equal to the last bit: a spin this small is no longer added to the angle.
  EXPECT_EQ(holder.GetAngle(), settled);
  // To -3 pi / 4: the raw -3 pi / 2 becomes a quarter turn the other way.
  VtgVector p = *holder.GetPosition();
  holder.MoveTo({p.x - 1.0f, 0.0f, p.z - 1.0f, 1.0f}, 1);
  // The angle has settled near 3 pi / 4 and the new way is -3 pi / 4. The difference of -3 pi / 2
  // plus 2 pi leaves about pi / 2.
  EXPECT_NEAR(holder.GetSpin(), -3.0f * kPi / 4.0f - settled + 2.0f * kPi, 1e-5f);
  EXPECT_GT(holder.GetSpin(), 0.0f);
}

TEST_F(EventEffect, NoSpinWithoutARunningEffect) {
  CTEventEffect holder;
  holder.MoveTo({1.0f, 0.0f, 0.0f, 1.0f}, 4);
  for (int i = 0; i < 5; ++i) holder.Update();
  EXPECT_EQ(holder.GetAngle(), 0.0f);
  // The move itself still runs; the turn is what needs an effect.
  EXPECT_FLOAT_EQ(holder.GetPosition()->x, 1.0f);
}

// The manager ends the effect itself: the holder must not touch it again,
// nor take a new effect made in its place for it (the sanitizer build
// watches the freed one).
TEST_F(EventEffect, AnEffectTheManagerEndedIsNeverTouchedAgain) {
  // On the heap so that its destructor runs before the log is checked.
  auto* holder = new CTEventEffect;
  holder->Start(25, {0.0f, 0.0f, 0.0f, 1.0f});
  effects->EndEffect(effects->EffectAt(0));
  // Most likely in the block just freed, and of the same kind.
  auto* successor = static_cast<RecordingBend*>(effects->CreateEffect(151, nullptr, 0));
  log.Clear();
  holder->SetBend(3.0f);
  holder->Translate({1.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_FALSE(holder->HasLiveEffect());
  delete holder;
  EXPECT_EQ(log.Take(), "");
  EXPECT_EQ(effects->LiveEffects(), 1u);
  // The bend of 3 did not land in the effect that may now sit at the old address.
  EXPECT_EQ(successor->amount, 0.0f);
}

TEST_F(EventEffect, AGlowTheManagerEndedIsNotSwitchedOffAgain) {
  CTEventEffect holder;
  holder.StartGlow({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 5.0f, 0.0f, 1.0f}, 1.5f);
  effects->EndGlow(effects->GlowAt(0));
  holder.Stop();
  // No SwitchOffGlow follows, although Stop was called.
  EXPECT_EQ(log.Take(), "SpawnGlowParticle(1.5)");
}

TEST_F(EventEffect, DestroyingAHolderStopsWhatItRuns) {
  {
    CTEventEffect holder;
    holder.Start(2, {0.0f, 0.0f, 0.0f, 1.0f});
  }
  EXPECT_EQ(log.Take(), "CreateEffect(51,0) StopEffect()");
  EXPECT_EQ(effects->LiveEffects(), 0u);
  {
    CTEventEffect holder;
    holder.StartGlow({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 5.0f, 0.0f, 1.0f}, 1.5f);
    // A glow and an effect never run together: a start stops the glow.
    holder.Start(4, {0.0f, 0.0f, 0.0f, 1.0f});
  }
  // The glow is switched off before the effect is created, and the destructor then stops the
  // effect alone.
  EXPECT_EQ(log.Take(), "SpawnGlowParticle(1.5) SwitchOffGlow() CreateEffect(55,0) StopEffect()");
  EXPECT_EQ(effects->LiveGlows(), 0u);
  EXPECT_EQ(effects->LiveEffects(), 0u);
}

TEST_F(EventEffect, TheBoundFactoryMakesAndEndsTheManager) {
  TakeAllDown();
  EXPECT_EQ(CMEffectMng::Create(nullptr, nullptr), nullptr);
  // Destroying when there is no manager has to be harmless.
  CMEffectMng::Destroy();
  BindEffectMng([](CMPackage*, CMPictureList*) -> CMEffectMng* { return CreateRecordingEffects(); },
                DestroyRecordingEffects);
  CMEffectMng* mng = CMEffectMng::Create(nullptr, nullptr);
  ASSERT_NE(mng, nullptr);
  EXPECT_EQ(CMEffectMng::Get(), mng);
  EXPECT_TRUE(CMEffectMng::Exists());
  // Declared outside any inner scope, so it is still holding its effect when the manager is
  // destroyed.
  CTEventEffect holder;
  EXPECT_TRUE(holder.Start(1, {0.0f, 0.0f, 0.0f, 1.0f}));
  CMEffectMng::Destroy();
  EXPECT_FALSE(CMEffectMng::Exists());
  // The manager took its effects with it; the holder lets go.
  EXPECT_FALSE(holder.HasLiveEffect());
  // Unbinds the factory by hand so that it does not stay in place after this test.
  BindEffectMng(nullptr, nullptr);
}

}  // namespace
