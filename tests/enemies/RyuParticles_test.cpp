// The dragon with a live particle manager: its beam cycle runs on after the
// beam is released, and a dragon deleted in the middle of its fight leaves no
// particle reading it and no beam following its sword point.
#include <gtest/gtest.h>

#include <vector>

#include "RyuFixture.h"
#include "tests/particles/ParticleFixture.h"

namespace enemies_test {
namespace {

using enemies::CTBossRyu;

class RyuParticles : public ptest::Particles {
 protected:
  void Frames(RyuFight& f, CMParticleMngImp* mng, int n) {
    for (int i = 0; i < n; ++i) f.Frame(), mng->Update();
  }
};

TEST_F(RyuParticles, TheFiringRunsOnPastTheReleasedBeam) {
  CMParticleMngImp* mng = Make(1024);
  RyuFight f;
  f.flags.on.insert(393);
  f.ryu->m_bBeamRequest = 1;
  f.ryu->m_nBeamCharges = 2;
  f.commander->motion.PlayBlendOnce(3, 1.0f, 0.1f);
  // Aiming, the beam start, the firing to its end and back to aiming.
  for (int i = 0; i < 400 && f.ryu->m_bBeamRequest; ++i) Frames(f, mng, 1);
  ASSERT_EQ(f.world.beams.size(), 1u);
  EXPECT_TRUE(f.world.beams[0]->ended);
  EXPECT_EQ(f.world.beams[0]->lateTurns, 0);
  EXPECT_EQ(f.ryu->m_pBeam, nullptr);
  EXPECT_EQ(f.ryu->m_nBeamCharges, 1);
  Frames(f, mng, 30);
}

TEST_F(RyuParticles, DeletedMidFightItLeavesNothingOnItsPoints) {
  CMParticleMngImp* mng = Make(1024);
  RyuFight f;
  f.flags.on.insert(393);
  CTBossRyu& r = *f.ryu;
  // Charged and aiming (the aura and the streaks on the sword point), bolts
  // striking it, the arcs out on the lightning points.
  r.m_nBeamCharges = 3;
  r.m_bBeamRequest = 1;
  r.m_nBoltCounter = 50;
  f.commander->motion.PlayBlendOnce(3, 1.0f, 0.1f);
  r.state = CTBossRyu::kLightning;
  r.m_nAttackStep = 0;
  r.motion->PlayOnce(4, 1.0f);
  r.motion->SetPhase(0.25f);
  Frames(f, mng, 3);
  int arcs = 0, aura = 0;
  for (const ParticleRef& a : r.m_aArc) arcs += a.Get() != nullptr;
  for (const ParticleRef& a : r.m_aAura) aura += a.Get() != nullptr;
  ASSERT_EQ(arcs, CTBossRyu::kArcs);
  ASSERT_EQ(aura, 3);
  // A beam out as well.
  r.m_pBeam = f.world.MakeSwordBeam("denseibeam.vtr", r.m_mAim, &r.m_vSword, 0.0005f);
  const auto* begin = reinterpret_cast<const uint8_t*>(f.ryu.get());
  const auto* end = begin + sizeof(CTBossRyu);
  f.ryu.reset();
  EXPECT_TRUE(f.world.beams.back()->ended) << "the beam stops following the sword point";
  auto inside = [&](const void* p) {
    const auto* at = static_cast<const uint8_t*>(p);
    return at >= begin && at < end;
  };
  for (int i = 0; i < 10; ++i) mng->Update();
  int readers = 0;
  for (ParticleList* list : {mng->GetList3D(), mng->GetList2D()})
    for (ParticleNode* n = list->Begin(); n != list->End(); n = n->next) {
      const CTParticleBase& p = *n->particle;
      readers += p.IsAlive() && (inside(p.m_pFollow) || inside(p.m_pAlphaSource) || inside(p.m_pOwner));
    }
  EXPECT_EQ(readers, 0);
}

}  // namespace
}  // namespace enemies_test
