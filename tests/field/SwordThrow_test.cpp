// The player's sword throw in the field: the sword flies as a disc, the
// disc's end makes the blade that comes back, and the blade is caught; with
// no particles to bring it back the throw is refused.
#include <gtest/gtest.h>

#include "WorldFixture.h"
#include "actors/CTPlayer.h"
#include "actors/ParticleOwnersImp.h"
#include "field/CTMoonDisc.h"
#include "field/CTPlayerWorldImp.h"
#include "particles/ParticleBehaviours.h"
#include "particles/ParticleKindsAttack.h"

namespace {

using SwordThrowTest = world::WorldTest;

actors::CTSwordThrow Throw() {
  actors::CTSwordThrow t;
  t.start = {0.0f, -5.0f, 0.0f, 1.0f};
  t.velocity = {0.0f, 0.0f, 10.0f, 0.0f};
  return t;
}

TEST_F(SwordThrowTest, TheThrownSwordFliesAndComesBackToTheCatch) {
  actors::CTPlayer player(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
  for (VtgVector& tip : player.trailTip) tip = {0.0f, -5.0f, 0.0f, 1.0f};
  player.rec.flags |= actors::AF_EVENT_SWORD;
  ASSERT_TRUE(field::GetFieldPlayerWorld()->ThrowSword(player, Throw()));
  ASSERT_EQ(list.count, 1u);
  auto* disc = static_cast<field::CTMoonDisc*>(list.First()->value.get());
  EXPECT_EQ(disc->kind, 1);
  EXPECT_EQ(disc->drift.z, 10.0f);
  for (int32_t s = 0; s < 40 && !list.Empty(); ++s) Step();
  ASSERT_TRUE(list.Empty());
  ASSERT_EQ(particles.OfKind(15).size(), 1u);
  CTParticle* blade = particles.OfKind(15)[0];
  EXPECT_EQ(blade->m_pOwner, &player);
  EXPECT_GT(blade->m_vPosition.z, 100.0f) << "it starts where the flight ended";

  // The blade itself now runs, through the actors as its owners.
  const ParticleBehaviour wasBlade = SwapParticleBehaviour(15, etpa_returnblade);
  SetParticleOwners(actors::GetActorParticleOwners());
  int32_t updates = 0;
  while (blade->IsAlive() && updates < 300) particles.Update(), ++updates;
  SetParticleOwners(nullptr);
  SwapParticleBehaviour(15, wasBlade);
  EXPECT_FALSE(blade->IsAlive());
  EXPECT_LT(updates, 300);
  EXPECT_EQ(player.rec.flags & actors::AF_EVENT_SWORD, 0u) << "caught: the sword is back in the hand";
}

TEST_F(SwordThrowTest, WithoutParticlesTheSwordStaysInTheHand) {
  CMParticleMng::Destroy();
  actors::CTPlayer player(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
  EXPECT_FALSE(field::GetFieldPlayerWorld()->ThrowSword(player, Throw()));
  EXPECT_TRUE(list.Empty());
}

}  // namespace
