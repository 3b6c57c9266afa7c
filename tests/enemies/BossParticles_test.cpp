// The bosses with a live particle manager: what follows points inside a boss
// ends with it, so no particle reads a deleted boss.
#include <gtest/gtest.h>

#include <vector>

#include "GnbFixture.h"
#include "enemies/bosses/CTBossGnb.h"
#include "tests/particles/ParticleFixture.h"

namespace enemies_test {
namespace {

class BossParticles : public ptest::Particles {};

TEST_F(BossParticles, GnbDeletedMidBreathLeavesNoFollowerOnIt) {
  CMParticleMngImp* mng = Make(1024);
  GnbFight f;
  f.flags.fight = true;
  enemies::CTBossGnb& g = *f.gnb;
  // Strands hang from the mist points, streaks and the ball from the breath.
  f.Frames(130);
  g.StartWaterBall();
  for (int i = 0; i < 20; ++i) {
    g.Update();
    f.field.world.Tick();
    mng->Update();
  }
  std::vector<ParticleRef> followers;
  for (const ParticleRef& r : g.m_aFollowers)
    if (r.Get()) followers.push_back(r);
  ASSERT_FALSE(followers.empty());
  const auto* begin = reinterpret_cast<const uint8_t*>(f.gnb.get());
  const auto* end = begin + sizeof(enemies::CTBossGnb);
  f.gnb.reset();
  for (const ParticleRef& r : followers) {
    const CTParticleBase* p = r.Get();
    if (!p) continue;
    const auto* at = reinterpret_cast<const uint8_t*>(p->m_pFollow);
    EXPECT_FALSE(at >= begin && at < end) << "a particle still follows the deleted beast";
  }
  for (int i = 0; i < 10; ++i) mng->Update();
}

}  // namespace
}  // namespace enemies_test
