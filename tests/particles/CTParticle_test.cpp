// The particle record: what a create keeps from a previous life, the default
// step's life limit and culling, the quad turn and the off-screen test.
#include <gtest/gtest.h>

#include <cmath>

#include "ParticleFixture.h"

namespace {

using ptest::BehaviourSwap;

// Makes single particles through the manager, steps them with Update and reads their fields,
// without an emitter. Where a test needs its own behaviour, BehaviourSwap puts a lambda in place
// for the kind below. Clearing a particle's flags and updating the manager returns it to the pool,
// and that is how a second life of the same record is obtained.
constexpr uint8_t kTestKind = 120;
// A non-null address with nothing behind it. The default step acts only on particles that have a
// sequencer, and it must not read through this pointer.
CTEmitterSequencer* const kSequencer = reinterpret_cast<CTEmitterSequencer*>(uintptr_t(0x10));

class Record : public ptest::Particles {};

TEST_F(Record, ACreatedParticleKeepsItsOldColourABlankOneIsReset) {
  BehaviourSwap swap(kTestKind, [](CTParticleBase& p) { p.m_nPhase = 1; });
  CMParticleMngImp* mng = Make(1);
  CTParticle* p = mng->Create(kTestKind, 0, nullptr, 0);
  p->m_vColor = {0.25f, 0.5f, 0.75f, 0.5f};
  // Clearing the flags also clears PF_ALIVE, so the next update gives the particle back to the
  // pool.
  p->m_nFlags = 0;
  mng->Update();
  CTParticle* again = mng->Create(kTestKind, 7, nullptr, 0);
  ASSERT_EQ(again, p);
  EXPECT_EQ(again->m_vColor.y, 0.5f);
  EXPECT_EQ(again->m_nTexSet, 7);
  EXPECT_EQ(again->m_nFlags, PF_ALIVE);
  again->m_nFlags = 0;
  mng->Update();
  CTParticle* blank = mng->CreateBlank();
  EXPECT_EQ(blank->m_vColor.y, 1.0f);
  EXPECT_EQ(blank->m_nKind, 118);
  EXPECT_EQ(blank->m_nDrawKind, 119);
  EXPECT_EQ(blank->m_nPhase, 1);
  EXPECT_EQ(blank->m_nFlags, PF_ALIVE | 0x8u);
}

TEST_F(Record, TheDefaultStepCountsTheLifeLimitAndEndsCulledParticles) {
  CMParticleMngImp* mng = Make(8);
  CTParticle* p = mng->CreateBlank();
  p->m_pSequencer = kSequencer;
  p->m_nLifeLimit = 30;
  p->m_cEmitBlock.m_vEmitVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
  int steps = 0;
  while (mng->GetList3D()->Count() && steps < 100) mng->Update(), ++steps;
  // A limit of 30 is passed only in the step after the thirtieth, so the particle lasts 31 steps
  // and, at a speed of 1, ends at x = 31.
  EXPECT_EQ(steps, 31);
  EXPECT_EQ(p->m_vPosition.x, 31.0f) << "it moves in every step, the last one too";

  CTParticle* culled = mng->CreateBlank();
  culled->m_pSequencer = kSequencer;
  culled->m_nFlags |= PF_CULLED;
  mng->Update();
  EXPECT_EQ(mng->GetList3D()->Count(), 0u);

  CTParticle* loose = mng->CreateBlank();  // no sequencer: the step does nothing
  loose->m_nFlags |= PF_CULLED;
  mng->Update();
  EXPECT_EQ(mng->GetList3D()->Count(), 1u);
}

TEST_F(Record, TwoQuarterTurnsAreHalfATurnAndKeepLeavesTheRotation) {
  CMParticleMngImp* mng = Make(8);
  CTParticle* p = mng->CreateBlank();
  p->SetRenderMode(0x10, 0);
  p->SetRenderMode(0x10, 0);
  // A quarter turn about x is the quaternion (0.707, 0, 0, 0.707). Applied twice it gives x = 0.5
  // + 0.5 = 1 and w = 0.5 - 0.5 = 0. The sign is left open, as both signs are the same rotation.
  EXPECT_NEAR(std::fabs(p->m_vRotation.x), 1.0f, 1e-5f);
  EXPECT_NEAR(p->m_vRotation.w, 0.0f, 1e-5f);
  EXPECT_EQ(p->RenderMode(), 0x10u);
  const VtgVector before = p->m_vRotation;
  p->SetRenderMode(0x10, 1);
  EXPECT_EQ(p->m_vRotation.x, before.x);
  EXPECT_EQ(p->m_vRotation.w, before.w);
  p->SetTexture(-1);
  EXPECT_EQ(p->m_nTexWidth, 32);
  EXPECT_TRUE(p->m_nFlags & PF_UNTEXTURED);
}

TEST_F(Record, IsOffScreenIsNoDuringInitialisation) {
  // Static because the lambda captures nothing. The -1 set below marks a call that never came.
  static int seen[2];
  seen[0] = seen[1] = -1;
  BehaviourSwap swap(kTestKind, [](CTParticleBase& p) {
    // Phase 0 is the call made while the particle is being created, phase 1 the one from the
    // manager's update. The same position behind the camera must give no in the first and yes in
    // the second.
    seen[p.m_nPhase ? 1 : 0] = p.IsOffScreen();
    p.m_nPhase = 1;
  });
  CMParticleMngImp* mng = Make(8);
  const VtgVector behind{0.0f, 0.0f, -5.0f, 1.0f};  // the test world's depth is z
  mng->Create(kTestKind, 0, &behind, 0);
  mng->Update();
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 1);
}

}  // namespace
