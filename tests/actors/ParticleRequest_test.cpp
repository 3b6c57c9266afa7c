// The actors' particle requests as the particle manager makes them.
#include "actors/CTParticleSpawn.h"

#include <gtest/gtest.h>

#include "tests/particles/ParticleFixture.h"

namespace {

using actors::CTParticleRequest;
using Request = ptest::Particles;

// A kind that writes its defaults at initialisation, as the explosion does.
void Defaults(CTParticleBase& p) {
  if (p.m_nPhase != 0) return;
  p.m_nPhase = 1;
  for (int32_t i = 0; i < 3; ++i) p.SetWorkWord(i, uint16_t(4 - (i == 2)));
  p.m_vVelocity = {40.0f, 20.0f, 1.0f, 0.0f};
  p.m_vColor = {1.0f, 1.0f, 0.0f, 1.0f};
  p.m_fWork = 3.0f;
}

TEST_F(Request, WordsAndVelocityReplaceTheKindsDefaultsOnlyWhereGiven) {
  ptest::BehaviourSwap swap(59, Defaults);
  Make();
  CTParticleRequest r;
  r.kind = 59, r.textureSet = 1;
  r.words[0] = 0, r.words[1] = 9, r.words[2] = 7;
  r.wordsSet = 0x5;
  r.velocity = {13.0f, 17.0f, 1.6f, 0.0f};
  ASSERT_TRUE(actors::MakeRequestedParticle(r));
  CTParticleBase* p = CMParticleMngImp::Instance()->GetParticleAt(0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetWorkWord(0), 0);
  EXPECT_EQ(p->GetWorkWord(1), 4) << "a word not asked for keeps the kind's";
  EXPECT_EQ(p->GetWorkWord(2), 7);
  EXPECT_EQ(p->m_vVelocity.y, 17.0f);
  EXPECT_EQ(p->m_vVelocity.z, 1.6f);
}

// The blast of a swing and the visual sword wave ask for neither: they
// keep the kind's yellow and growth.
TEST_F(Request, ColourAndWorkValueStayTheKindsUnlessGiven) {
  ptest::BehaviourSwap swap(59, Defaults);
  Make();
  CTParticleRequest plain;
  plain.kind = 59, plain.textureSet = 1;
  CTParticleRequest given = plain;
  given.colour = VtgVector{0.0f, 1.0f, 0.0f, 1.0f};
  given.parameter = 4.0f;
  ASSERT_TRUE(actors::MakeRequestedParticle(plain));
  ASSERT_TRUE(actors::MakeRequestedParticle(given));
  CTParticleBase* a = CMParticleMngImp::Instance()->GetParticleAt(0);
  CTParticleBase* b = CMParticleMngImp::Instance()->GetParticleAt(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->m_vColor.z, 0.0f);
  EXPECT_EQ(a->m_fWork, 3.0f);
  EXPECT_EQ(b->m_vColor.x, 0.0f);
  EXPECT_EQ(b->m_fWork, 4.0f);
}

}  // namespace
