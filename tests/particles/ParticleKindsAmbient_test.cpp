// The ambient kinds: every kind's lifetime and phases from one scripted
// start, and the cases where a wrong step shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ParticleFixture.h"
#include "core/Random.h"
#include "particles/AreaAttacker.h"
#include "particles/ParticleKindsAmbient.h"
#include "particles/ParticleSpawn.h"
#include "particles/ScreenGrab.h"
#include "math/CTPointChain.h"
#include "tests/common/KnownRandom.h"

namespace {

using Ambient = ptest::Particles;

// The state Scripted puts into the random source. Kinds that draw random numbers at spawn or while
// they run repeat the same run from it, so changing these words moves lifetimes within the bounds
// below.
constexpr RandomState kScript{{0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0x4B5A6978u},
                              {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u},
                              0x1234u};

// Makes a run repeatable for one scope. It must be constructed before the first spawn, because the
// spawn already runs a particle's initialisation. The kinds' statics are reset with the random
// state, since they would otherwise carry over from earlier cases in the same process.
class Scripted {
 public:
  Scripted() {
    random_.Put(kScript);
    ResetAmbientKindStatics();
  }

 private:
  testutil::KnownRandom random_;
};

struct Life {
  int32_t lived = -1;  // per-frame calls until it ended; -1 past the limit
  std::vector<uint8_t> phases;  // the phases it went through, in order
};

// Updates the whole manager, not just p, until p has ended or limit calls are done. Calls count
// from 1, so a particle gone in its first update has lived 1. The callback runs before the
// liveness test, so it also sees the values p holds in the update that ended it.
Life Live(CMParticleMngImp* mng, CTParticle* p, int32_t limit, const std::function<void(int32_t)>& each = {}) {
  Life run;
  for (int32_t call = 1; call <= limit; ++call) {
    // Taken before the update because p's slot can be handed out again within it; the bare pointer
    // would then show another particle as alive.
    const ParticleRef ref(p);
    mng->Update();
    if (each) each(call);
    if (!ref.Get()) {
      run.lived = call;
      return run;
    }
    // Records only changes, and only after updates that p survives. The phase at spawn is not in
    // the list: the dust crown starts in 1 but is in 2 after its first update, so its list is {2}.
    // A particle that ends at once leaves the list empty.
    if (run.phases.empty() || run.phases.back() != p->m_nPhase) run.phases.push_back(p->m_nPhase);
  }
  return run;
}

// Both ends are included. The counter is wider than uint8_t so that a `to` of 255 still ends the
// loop.
std::vector<uint8_t> Phases(uint8_t from, uint8_t to) {
  std::vector<uint8_t> v;
  for (int32_t i = from; i <= to; ++i) v.push_back(uint8_t(i));
  return v;
}

// One row per kind or start condition, each with a fresh manager and the same random start. The
// lifetime bounds are inclusive. followed and source are declared outside the loop because the
// particles keep pointers to them while they run.
TEST_F(Ambient, EveryKindLivesThroughItsPhasesForItsFrames) {
  VtgVector followed{0, -20, 50, 0};
  float source = 1.0f;
  struct Case {
    const char* name;
    uint8_t kind;
    uint16_t tex;
    bool follows;
    std::function<void(CTParticle*)> setup;
    std::vector<uint8_t> phases;
    int32_t lo, hi;  // -1: lives until its creator ends it
  } cases[] = {
      {"21 ember puff", 21, 2, false, nullptr, {1, 2}, 21, 91},
      {"24 spinning glow", 24, 0, false, nullptr, {1, 2}, 44, 46},
      // The emitters draw nothing, so the manager moves them to the 2D list
      // in their first frame, where they run a second time.
      {"25 glow burst", 25, 0, false, nullptr, {1}, 39, 39},
      {"26 hit puff", 26, 0, false, nullptr, {1}, 23, 36},
      {"36 smoke puff", 36, 0, false, [](CTParticle* p) { p->m_vVelocity = {0, -1, 0, 0}; }, {1}, 20, 126},
      {"42 rising ember", 42, 0, false, nullptr, {1, 2}, 49, 51},
      {"52 grey smoke", 52, 0, false, nullptr, {1}, 49, 61},
      {"53 wind cloud", 53, 0, false, nullptr, {1, 2}, 25, 45},
      {"56 greying smoke", 56, 0, false, nullptr, {1}, 59, 61},
      {"58 blown ember", 58, 0, false, nullptr, {1}, 14, 15},
      {"62 smoke trail", 62, 0, false, nullptr, Phases(1, 18), 20, 20},
      {"66 leaf", 66, 0, false, nullptr, {1}, 60, 62},
      {"18 tilted ring", 18, 0, false, nullptr, {1}, 10, 10},
      {"19 ground ring", 19, 0, true, nullptr, {1, 2}, 18, 20},
      {"20 rising disc", 20, 0, true, nullptr, {1, 2}, 29, 32},
      {"22 ground ripple", 22, 22, false, nullptr, {1, 2}, 37, 41},
      {"23 splash drop", 23, 23, false, nullptr, {1}, 14, 30},
      {"39 dust crown", 39, 36, false, nullptr, {2}, 25, 40},
      {"44 shock wave", 44, 1, false, nullptr, {1}, 60, 61},
      {"57 spin ring", 57, 16, false, nullptr, {1}, 34, 34},
      {"67 shadow plane", 67, 1, false, nullptr, {1}, -1, -1},
      {"69 ground flash", 69, 49, false, nullptr, {1}, 30, 30},
      // Up 0.4 and down 0.46 in its first update: gone before any draw.
      {"17 homing spark on its point", 17, 2, true, nullptr, {}, 1, 1},
      {"17 homing spark 20 away", 17, 2, true, [](CTParticle* p) { p->m_vPosition.x += 20.0f; }, {1, 2}, 11, 11},
      {"27 light pillar", 27, 61, true, nullptr, {1, 2, 3}, 110, 114},
      {"28 rising streak", 28, 0, true, nullptr, {1, 2}, 56, 60},
      {"29 wobbling glow", 29, 0, true, nullptr, {1, 2}, 67, 71},
      {"55 flicker", 55, 44, true, nullptr, {1}, -1, -1},
      {"63 animated glow", 63, 0, true, nullptr, {1, 2}, 55, 59},
      {"73 pulse glow", 73, 43, false, nullptr, {1}, -1, -1},
      {"80 burst ring", 80, 49, false, nullptr, {1}, 30, 30},
      {"81 fire glow", 81, 50, true, [&](CTParticle* p) { p->m_pAlphaSource = &source; }, {1}, -1, -1},
      {"88 follow glow", 88, 52, true, [&](CTParticle* p) { p->m_pAlphaSource = &source; }, {1}, -1, -1},
      {"91 hit ring", 91, 57, false, nullptr, {1}, 13, 13},
      {"92 soft bloom", 92, 0, false, nullptr, {1, 2}, 44, 46},
      {"93 soft bloom", 93, 0, false, nullptr, {1, 2}, 44, 46},
      {"103 dark disc", 103, 1, false, nullptr, {1, 2}, 83, 86},
      {"104 hold glow", 104, 79, true, nullptr, {1}, 160, 164},
      {"114 large hold glow", 114, 52, true, nullptr, {1}, 172, 176},
      {"111 shadow disc", 111, 0, false, nullptr, {1}, 224, 230},
      {"112 magic circle", 112, 84, false, nullptr, {1}, 228, 234},
      {"120 settling ring", 120, 53, true, nullptr, {1}, 95, 97},
      {"70 flicker spark", 70, 2, false, nullptr, {1}, 44, 44},
      {"76 dust puff", 76, 1, false, nullptr, {1, 2}, 28, 33},
      {"77 burning feather", 77, 48, false, [](CTParticle* p) { p->m_vScale.w = 1e9f; }, {2, 3}, 158, 165},
      {"84 heat haze", 84, 30, false, nullptr, {2}, 32, 36},
      {"95 smoke wisp", 95, 1, false, nullptr, {1, 2}, 58, 62},
      {"96 grain", 96, 77, false, nullptr, {1, 2}, 19, 23},
      {"107 green mote", 107, 1, false, nullptr, {1, 2}, 43, 46},
      {"108 magenta puff", 108, 1, false, [](CTParticle* p) { p->m_vOffset = {}; }, {1, 2}, 38, 41},
      {"122 speck", 122, 0, false, nullptr, {1}, 12, 18},
  };
  // Up is negative y here, so a floor at 10 lies 30 below the start points at -20. With no water,
  // a query for the water surface fails and the kinds fall back on the floor.
  world.floorY = 10.0f, world.waterY = 10.0f, world.hasWater = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restarted for each row, so adding, removing or reordering rows does not change the random
    // numbers that the others get.
    Scripted script;
    CMParticleMngImp* mng = Make();
    // Far enough ahead for the heat haze's depth, close enough for the rest.
    const VtgVector at{0, -20, c.kind == 84 ? 600.0f : 50.0f, 1};
    CTParticle* p = c.follows ? SpawnFollowingParticle(c.kind, c.tex, &at, &followed)
                              : SpawnParticle(c.kind, c.tex, &at);
    ASSERT_NE(p, nullptr);
    // The spawn has already run the initialisation, so setup overrides what it chose. Done
    // earlier, these values would be overwritten.
    if (c.setup) c.setup(p);
    EXPECT_EQ(p->m_nPhase, 1) << "the initialisation call moves on to phase 1";
    // The limit lies well above the largest upper bound, 234. A kind that should end but does not
    // comes back as -1 and fails the lower bound, while for the kinds without an end -1 is the
    // expected answer.
    const Life run = Live(mng, p, 400);
    if (c.lo < 0) {
      EXPECT_EQ(run.lived, -1);
    } else {
      EXPECT_GE(run.lived, c.lo);
      EXPECT_LE(run.lived, c.hi);
    }
    EXPECT_EQ(run.phases, c.phases);
    // Frees the pool and its particles before the next row creates a manager, so no leftovers of
    // this row are updated with the next one.
    CMParticleMng::Destroy();
  }
}

}  // namespace

namespace {

using Ambient = ptest::Particles;

// Every pool handed out: nothing left for a child.
void DrainPools(CMParticleMngImp* mng) {
  // Ends only when the manager answers null, so it relies on the pool being finite. The blanks are
  // dropped here and stay taken.
  while (mng->CreateBlank()) {
  }
}

// Looks through both lists, because the manager may move a particle from the 3D to the 2D list.
// Ended particles that are still linked are left out.
int32_t CountKind(CMParticleMngImp* mng, uint8_t kind) {
  int32_t n = 0;
  for (ParticleList* list : {mng->GetList3D(), mng->GetList2D()})
    for (ParticleNode* node = list->Begin(); node != list->End(); node = node->next)
      n += node->particle->IsAlive() && node->particle->m_nKind == kind;
  return n;
}

// The three creators make different children: 23 leaves a ripple (22), 25 makes glows (24) and 62
// lays grey smoke (52). Summing the three counts lets one check serve them all.
TEST_F(Ambient, WithThePoolsEmptyTheChildrenAreSkipped) {
  for (uint8_t kind : {uint8_t(23), uint8_t(25), uint8_t(62)}) {
    SCOPED_TRACE(int(kind));
    Scripted script;
    CMParticleMngImp* mng = Make(4);
    const VtgVector at{0, -20, 50, 1};
    CTParticle* p = SpawnParticle(kind, 23, &at);
    ASSERT_NE(p, nullptr);
    if (kind == 62) {
      // A smoke trail keeps its 16 points in the particle's work area, and whoever spawns it fills
      // them in. This comes after the spawn, which gives the particle its work area.
      auto* points = reinterpret_cast<VtgVector*>(p->m_aWork);
      for (int32_t i = 0; i < 16; ++i) points[i] = {float(i), 0, 50, 1};
    }
    // Must follow the spawn, or there would be no slot for the creator itself.
    DrainPools(mng);
    const Life run = Live(mng, p, 100);
    EXPECT_GT(run.lived, 0) << "the creator still ends";
    EXPECT_EQ(CountKind(mng, 22) + CountKind(mng, 24) + CountKind(mng, 52), 0);
    CMParticleMng::Destroy();
  }
}

// The burst's m_vVelocity.x is the number of glows it makes, here 13, so it has to be finished
// within the 20 updates.
TEST_F(Ambient, AGlowBurstMakesOneGlowPerFrameWithItsScaleOfThatFrame) {
  Scripted script;
  CMParticleMngImp* mng = Make();
  const VtgVector at{0, -20, 50, 1};
  CTParticle* burst = SpawnParticle(25, 28, &at);
  ASSERT_NE(burst, nullptr);
  burst->m_vVelocity.x = 13.0f;
  std::vector<float> scales;
  // Glows are told apart by address. The count of 13 therefore holds only while no glow's slot is
  // handed out again during these frames.
  std::vector<const CTParticleBase*> seen;
  for (int32_t frame = 0; frame < 20; ++frame) {
    // A different scale for each frame, set before the update: 4.3 in frame 4, for example. A glow
    // that took its scale a frame late would show 3.3 and fail.
    burst->m_vScale = {0.3f + frame, 0.3f + frame, 0.3f + frame, 0.3f + frame};
    mng->Update();
    for (ParticleList* list : {mng->GetList3D(), mng->GetList2D()})
      for (ParticleNode* n = list->Begin(); n != list->End(); n = n->next) {
        const CTParticleBase* g = n->particle;
        // A glow is checked only in the frame it first appears, before its own later updates can
        // change what the emitter gave it.
        if (g->m_nKind != 24 || std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
        seen.push_back(g);
        EXPECT_EQ(g->m_nTexSet, 28);
        EXPECT_FLOAT_EQ(g->m_vVelocity.z, 1.0f) << "the emitter's rate";
        EXPECT_FLOAT_EQ(g->m_vScale.w, 0.3f + frame) << "all four of the emitter's scale";
        scales.push_back(g->m_vScale.w);
      }
  }
  EXPECT_EQ(seen.size(), 13u);
  EXPECT_FALSE(burst->IsAlive());
}

TEST_F(Ambient, SmokePuffsLoseAlphaBySinkingAndSettleOnTheirPeak) {
  Scripted script;
  CMParticleMngImp* mng = Make();
  const VtgVector at{0, -20, 50, 1};
  CTParticle* sinking = SpawnParticleWithVelocity(36, 1, &at, 0, 1, 0, 0);
  CTParticle* rising = SpawnParticleWithVelocity(36, 1, &at, 0, -1, 0, 0);
  mng->Update();
  // Positive y is downward, so a velocity of 1 sinks. The speed becomes 1.04 × 0.95 = 0.988 in the
  // first update; 0.03 of it, 0.02964, comes off with the steady 0.008, leaving 0.96236.
  EXPECT_NEAR(sinking->m_vColor.w, 1.0f - 1.04f * 0.95f * 0.03f - 0.008f, 1e-6f);
  EXPECT_NEAR(rising->m_vColor.w, 1.0f - 0.008f, 1e-6f) << "only the steady fade while rising";

  CTParticle* grey = SpawnParticle(52, 1, &at);
  // The peak is set off the 0.1 grid on purpose of the check: the alpha overshoots to 0.7, and the
  // following update puts it back on exactly 0.65.
  grey->m_fWork = 0.65f;
  std::vector<float> alphas;
  // alphas[i] is the value after update i + 1, so these 29 entries stop just before the fade. The
  // thirtieth update below takes the first 0.03 off: 0.65 - 0.03 = 0.62.
  for (int32_t i = 0; i < 29; ++i) mng->Update(), alphas.push_back(grey->m_vColor.w);
  EXPECT_NEAR(alphas[6], 0.7f, 1e-5f) << "one update past the peak";
  for (size_t i = 7; i < alphas.size(); ++i) EXPECT_FLOAT_EQ(alphas[i], 0.65f) << i;
  mng->Update();
  EXPECT_NEAR(grey->m_vColor.w, 0.62f, 1e-5f) << "fading from age 30";
}

// The points start at y = 100, far from the trail, to show that their height is replaced. It
// becomes -23, which is 3 above the trail's own -20, and the trail writes it back into its work
// area.
TEST_F(Ambient, ASmokeTrailLaysItsPuffsAtItsOwnHeight) {
  Scripted script;
  CMParticleMngImp* mng = Make();
  const VtgVector at{0, -20, 50, 1};
  CTParticle* trail = SpawnParticleWithVelocity(62, 0, &at, 0.1f, 0, 0, 0);
  auto* points = reinterpret_cast<VtgVector*>(trail->m_aWork);
  for (int32_t i = 0; i < 16; ++i) points[i] = {float(i), 100, 50, 1};
  Live(mng, trail, 40);
  for (int32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(points[i].y, -23.0f) << i;
  // Live returns once the trail has ended, after 20 updates in the life table. Grey smoke lives at
  // least 49 there, so even the first puff is still alive to be counted.
  EXPECT_EQ(CountKind(mng, 52), 16);
  for (ParticleNode* n = mng->GetList3D()->Begin(); n != mng->GetList3D()->End(); n = n->next) {
    const CTParticleBase* puff = n->particle;
    if (puff->m_nKind != 52) continue;
    EXPECT_FLOAT_EQ(puff->m_vVelocity.w, 0.96f);
    EXPECT_FLOAT_EQ(puff->m_vScale.w, 0.15f);
  }
}

// Gravity is added while the leaf is below its top speed, so the last addition may overshoot by up
// to one step of 0.032. The lower bound shows that the leaf really reaches that speed. Twenty
// leaves try different random values.
TEST_F(Ambient, ALeafNeverFallsFasterThanItsTopSpeedAndOneStep) {
  Scripted script;
  CMParticleMngImp* mng = Make();
  for (int32_t i = 0; i < 20; ++i) {
    const VtgVector at{0, -20, 50, 1};
    CTParticle* leaf = SpawnParticle(66, 0, &at);
    // Read before the run: the top speed is drawn at the spawn and kept in m_vRotation.z.
    const float top = leaf->m_vRotation.z;
    float fastest = 0.0f;
    Live(mng, leaf, 100, [&](int32_t) { fastest = std::max(fastest, leaf->m_vVelocity.y); });
    EXPECT_LE(fastest, top + 0.032f + 1e-6f);
    EXPECT_GT(fastest, top - 0.001f);
  }
}

TEST_F(Ambient, ARippleNeedsLevelGroundAndDriftsOnlyOnTheFirstMapsWater) {
  const VtgVector at{0, -20, 50, 1};
  {
    Make();
    // Both slopes are unit normals, with y parts of 0.9 and 0.95, about 26 and 18 degrees from
    // level. The limit for a ripple lies between them. The test is made in the spawn itself, so no
    // update is needed to see the result.
    world.floorNormal = {0.0f, -0.9f, 0.43589f, 0.0f};
    CTParticle* p = SpawnParticle(22, 22, &at);
    EXPECT_FALSE(p->IsAlive()) << "a slope: ended before it is ever drawn";
    world.floorNormal = {0.0f, -0.95f, 0.31225f, 0.0f};
    EXPECT_TRUE(SpawnParticle(22, 22, &at)->IsAlive());
    world.ground = false;
    EXPECT_FALSE(SpawnParticle(22, 22, &at)->IsAlive()) << "no ground";
    CMParticleMng::Destroy();
  }
  // The world belongs to the fixture and keeps its settings when a manager is destroyed, so level
  // ground has to be restored for the cases below.
  world.floorNormal = {0.0f, -1.0f, 0.0f, 0.0f};
  world.ground = true;
  struct Case {
    int32_t map;
    bool water;
    bool drifts;
  } cases[] = {{0, true, true}, {1, true, false}, {0, false, false}};
  for (const Case& c : cases) {
    // Packs both inputs into one number: map 1 with water shows as 11, map 0 without as 0.
    SCOPED_TRACE(c.map * 10 + c.water);
    CMParticleMngImp* mng = Make();
    // Set before the spawn, because the ripple picks its surface and height there. The water at 8
    // lies above the floor at 12, and the ripple is lifted 0.4 off whichever it takes: 7.6 or
    // 11.6.
    world.map = c.map, world.hasWater = c.water;
    world.waterY = 8.0f, world.floorY = 12.0f;
    CTParticle* p = SpawnParticle(22, 22, &at);
    ASSERT_TRUE(p->IsAlive());
    EXPECT_EQ(p->m_nCount, c.water ? 2 : 1);
    EXPECT_FLOAT_EQ(p->m_vPosition.y, (c.water ? 8.0f : 12.0f) - 0.4f);
    mng->Update();
    // The drift is one update's step, about 0.7 units long: 0.0907 along x and 0.694 back along z.
    EXPECT_NEAR(p->m_vPosition.x, c.drifts ? 0.0907f : 0.0f, 1e-6f);
    EXPECT_NEAR(p->m_vPosition.z, c.drifts ? 50.0f - 0.694f : 50.0f, 1e-5f);
    CMParticleMng::Destroy();
  }
}

TEST_F(Ambient, ASplashDropLandsAtItsStartHeightAndLeavesAFadingRipple) {
  Scripted script;
  CMParticleMngImp* mng = Make();
  world.hasWater = false, world.floorY = 10.0f;
  const VtgVector at{0, -20, 50, 1};
  CTParticle* drop = SpawnParticle(23, 23, &at);
  // The least y, which is the highest point of the drop's path, as up is negative.
  float lowest = -20.0f;
  CTParticleBase* ripple = nullptr;
  // The callback's last run falls in the update that ends the drop. That is where the ripple shows
  // up, and where the drop is back at exactly its start height.
  Live(mng, drop, 100, [&](int32_t) {
    lowest = std::min(lowest, drop->m_vPosition.y);
    if (!ripple)
      for (ParticleNode* n = mng->GetList3D()->Begin(); n != mng->GetList3D()->End(); n = n->next)
        if (n->particle->m_nKind == 22) ripple = n->particle;
  });
  EXPECT_LT(lowest, -20.0f) << "thrown up first";
  ASSERT_NE(ripple, nullptr);
  EXPECT_FLOAT_EQ(drop->m_vPosition.y, -20.0f);
  // The drop puts its ripple straight into phase 2, skipping the rise that one spawned alone goes
  // through in phase 1. The ripple then runs in the same update, so one fade is already off: 0.8 -
  // 0.012 = 0.788.
  EXPECT_EQ(ripple->m_nPhase, 2);
  EXPECT_NEAR(ripple->m_vColor.w, 0.8f - 0.012f, 1e-6f) << "fading at once, in the frame it was made";
  EXPECT_FLOAT_EQ(ripple->m_vScale.z, 0.8f);
}

// m_vVelocity.w is the extra fade step. At 0 each update takes the same 0.044. Otherwise the first
// takes 0.0786 and each later one 0.0024 less, which makes the tenth 0.0786 - 0.0216 = 0.057.
TEST_F(Ambient, ADustCrownFadesLinearlyWithoutAStepAndFastFirstWithOne) {
  CMParticleMngImp* mng = Make();
  const VtgVector at{0, 0, 50, 1};
  CTParticle* flat = SpawnParticle(39, 36, &at);
  flat->m_vVelocity.w = 0.0f;
  CTParticle* fast = SpawnParticle(39, 36, &at);
  float was = flat->m_vColor.w, fastWas = fast->m_vColor.w;
  std::vector<float> fastSteps;
  for (int32_t i = 0; i < 10; ++i) {
    mng->Update();
    EXPECT_NEAR(was - flat->m_vColor.w, 0.044f, 1e-5f);
    was = flat->m_vColor.w;
    fastSteps.push_back(fastWas - fast->m_vColor.w);
    fastWas = fast->m_vColor.w;
  }
  EXPECT_NEAR(fastSteps[0], 0.0786f, 1e-5f);
  EXPECT_NEAR(fastSteps[9], 0.0786f - 9 * 0.0024f, 1e-5f);
  EXPECT_NE(flat->m_pTrail, nullptr);
  EXPECT_EQ(flat->m_pTrail->count, 8);
}

// The large enemy's sphere attack as the wave asks for it.
class Recorder final : public AreaAttacker {
 public:
  // Counts the call before comparing, so calls are numbered from 1 and a hitOn of 0 never hits.
  // The pointer returned only means that something was struck: it is no real CTHitObj and must not
  // be read through.
  CTHitObj* AttackSphere(const void* owner, const VtgVector&, int32_t hitType, int32_t power, float radius,
                         int32_t) override {
    EXPECT_EQ(hitType, 7);
    EXPECT_EQ(power, 2);
    lastOwner = owner;
    radii.push_back(radius);
    return int32_t(radii.size()) == hitOn ? reinterpret_cast<CTHitObj*>(this) : nullptr;
  }
  bool OwnerPosition(const void*, VtgVector*) override { return false; }
  void ExcludeRecord(const void*, void*) override {}
  std::vector<float> radii;
  const void* lastOwner = nullptr;
  int32_t hitOn = 0;
};

// The wave lives 60 updates in all three cases; only the number of strikes differs. Without a hit
// it strikes in 45 of them, after a hit it stops, and once its owner is forgotten it does not
// strike at all.
TEST_F(Ambient, AShockWaveStrikesThroughItsOwnerUntilItHitsOnce) {
  struct Case {
    const char* name;
    int32_t hitOn;
    bool forget;
    size_t attacks;
  } cases[] = {{"missing", 0, false, 45}, {"hit on the third", 3, false, 3}, {"owner forgotten", 0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    recorder.hitOn = c.hitOn;
    SetAreaAttacker(&recorder);
    CMParticleMngImp* mng = Make();
    const VtgVector at{0, 0, 50, 1};
    int owner = 0;
    CTParticle* wave = SpawnParticle(44, 1, &at);
    wave->m_pOwner = &owner;
    if (c.forget) ForgetParticleOwner(&owner);
    EXPECT_EQ(Live(mng, wave, 100).lived, 60);
    // Unregistered before the recorder goes out of scope, since the registration is global and
    // would be left pointing at a dead object.
    SetAreaAttacker(nullptr);
    ASSERT_EQ(recorder.radii.size(), c.attacks);
    // There are no radii to look at. This also skips the Destroy below, so the case stays last and
    // TearDown ends its manager.
    if (c.attacks == 0) continue;
    EXPECT_EQ(recorder.lastOwner, &owner);
    // The first and last radii fit a growth of 0.65 a strike: 1.8 + 44 × 0.65 = 30.4.
    EXPECT_NEAR(recorder.radii[0], 1.8f, 1e-5f);
    if (c.attacks == 45) {
      EXPECT_NEAR(recorder.radii[44], 30.4f, 0.05f);
    }
    CMParticleMng::Destroy();
  }
}

// Colour and width change together, the hold on its own: set 34 has the narrow look of 62 with the
// long hold of 61, and set 5 the wide look with the short hold.
TEST_F(Ambient, ALightPillarsLookAndHoldComeFromItsTextureSet) {
  struct Case {
    uint16_t set;
    VtgVector colour;
    float width;
    int32_t hold;
  } cases[] = {{61, {1, 0, 0.7f, 0}, 60, 28}, {62, {0, 0.7f, 1, 0}, 30, 14}, {63, {0, 0.7f, 1, 0}, 30, 14},
               {34, {0, 0.7f, 1, 0}, 30, 28}, {5, {1, 0, 0.7f, 0}, 60, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    CMParticleMngImp* mng = Make();
    // Followed by address, so it has to outlive the pillar. The Destroy at the end of each round
    // comes before it goes out of scope.
    VtgVector followed{0, 0, 50, 0};
    CTParticle* p = SpawnFollowingParticle(27, c.set, &followed, &followed);
    EXPECT_FLOAT_EQ(p->m_vColor.x, c.colour.x);
    EXPECT_FLOAT_EQ(p->m_vColor.y, c.colour.y);
    EXPECT_FLOAT_EQ(p->m_vColor.z, c.colour.z);
    EXPECT_FLOAT_EQ(p->m_vScale.x, c.width);
    EXPECT_NEAR(p->m_vPosition.z, 47.0f, 1e-4f) << "3 toward the camera";
    int32_t sinking = 0;
    Live(mng, p, 200, [&](int32_t call) {
      // Keeps the first update that ends in phase 2. Calls start at 1, so 0 can mean not yet. A
      // hold of 28 gives update 69, one of 14 gives 55.
      if (!sinking && p->m_nPhase == 2) sinking = call;
    });
    EXPECT_EQ(sinking, c.hold + 41);
    CMParticleMng::Destroy();
  }
}

TEST_F(Ambient, AnAnimatedGlowShowsItsOwnSetThenCyclesThreeSets) {
  CMParticleMngImp* mng = Make();
  VtgVector followed{0, 0, 50, 0};
  CTParticle* p = SpawnFollowingParticle(63, 7, &followed, &followed);
  std::vector<uint16_t> sets;
  Live(mng, p, 100, [&](int32_t) { sets.push_back(p->m_nTexSet); });
  ASSERT_GE(sets.size(), 40u);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(sets[i], 7) << i;
  // Update n, from 13 on, shows set 31 + (n / 4) % 3 in whole numbers. The count runs from the
  // spawn, not from the switch at 13, so the first 31 lasts only three updates, 13 to 15, and 32
  // starts at 16.
  const uint16_t expect[] = {31, 31, 31, 32, 32, 32, 32, 33, 33, 33, 33, 31, 31, 31, 31, 32};
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(sets[12 + i], expect[i]) << 13 + i;
}

// The glows add the movement of the point to their own position, so a jump of 10 must appear in
// full in the very next update, whatever offset each has by then.
TEST_F(Ambient, AJumpOfTheFollowedPointCarriesEveryDeltaFollowingGlow) {
  Scripted script;
  CMParticleMngImp* mng = Make();
  VtgVector followed{0, 0, 50, 0};
  std::vector<CTParticle*> glows;
  for (uint8_t kind : {uint8_t(27), uint8_t(28), uint8_t(29), uint8_t(63)})
    glows.push_back(SpawnFollowingParticle(kind, 0, &followed, &followed));
  for (int32_t i = 0; i < 5; ++i) mng->Update();
  std::vector<float> xs;
  for (CTParticle* g : glows) xs.push_back(g->m_vPosition.x);
  followed.x += 10.0f;
  mng->Update();
  for (size_t i = 0; i < glows.size(); ++i) EXPECT_NEAR(glows[i]->m_vPosition.x, xs[i] + 10.0f, 1e-4f) << i;
}

// At namespace scope because the behaviour lambda that fills it captures nothing.
CTParticle* g_retaken = nullptr;

TEST_F(Ambient, AFireGlowEndsWithItsSourceOrItsFeather) {
  CMParticleMngImp* mng = Make();
  VtgVector point{0, 0, 50, 0};
  float source = 0.0f;
  CTParticle* glow = SpawnFollowingParticleWithAlpha(81, 50, &point, &point, &source);
  for (int32_t i = 0; i < 5; ++i) mng->Update();
  EXPECT_TRUE(glow->IsAlive()) << "a source of exactly 0";
  EXPECT_FLOAT_EQ(glow->m_vColor.w, 0.0f);
  // Zero is still a valid alpha; only a negative source ends the glow, in the update that first
  // reads it.
  source = -0.01f;
  mng->Update();
  EXPECT_FALSE(ParticleRef(glow).Get());

  // The feather's glow goes when the feather is ended from outside, even
  // when its slot is handed out again before the glow looks.
  const VtgVector high{0, -50, 50, 1};
  CTParticle* feather = SpawnParticle(77, 48, &high);
  // The ground height the feather falls to. Far below, it keeps the feather from landing during
  // the test.
  feather->m_vScale.w = 1e9f;
  // Spawns one grain in the update where its count is 1, then clears the count so that it happens
  // once. The test uses it to take a free slot at a chosen moment within an update.
  ptest::BehaviourSwap taker(121, [](CTParticleBase& p) {
    if (p.m_nPhase == 0) p.m_nFlags |= 0x8, p.m_nPhase = 1;
    if (p.m_nCount == 1) g_retaken = SpawnParticle(96, 77, &p.m_vPosition), p.m_nCount = 0;
  });
  CTParticle* taking = SpawnParticle(121, 0, &high);
  taking->m_nCount = 0;
  mng->Update();
  CTParticleBase* fire = nullptr;
  // The liveness check passes over the first glow, which has the same kind and has already ended.
  for (ParticleNode* n = mng->GetList3D()->Begin(); n != mng->GetList3D()->End(); n = n->next)
    if (n->particle->m_nKind == 81 && n->particle->IsAlive()) fire = n->particle;
  ASSERT_NE(fire, nullptr);
  // Taken while the glow is alive, so that it stays tied to this glow even if the slot is used
  // again.
  const ParticleRef fireRef(fire);
  // Clearing the flags ends the feather without its own behaviour running. Its slot is then free
  // for the grain, and a glow that kept only the address would take that grain for its feather.
  feather->m_nFlags = 0;
  taking->m_nCount = 1;
  mng->Update();
  // Checks the setup as much as the result: without this reuse of the slot, the test would no
  // longer cover a glow whose feather has been replaced.
  EXPECT_EQ(g_retaken, feather) << "the feather's slot handed out before the glow runs";
  EXPECT_FALSE(fireRef.Get());
}

TEST_F(Ambient, ABurningFeatherOnTheGroundFadesAtOnceAndTakesItsGlow) {
  Scripted script;
  CMParticleMngImp* mng = Make();
  const VtgVector high{0, -50, 50, 1};
  CTParticle* feather = SpawnParticle(77, 48, &high);
  feather->m_vScale.w = -100.0f;  // already below the ground height
  std::vector<float> alphas;
  CTParticleBase* fire = nullptr;
  const Life run = Live(mng, feather, 100, [&](int32_t call) {
    alphas.push_back(feather->m_vColor.w);
    if (call == 1)
      for (ParticleNode* n = mng->GetList3D()->Begin(); n != mng->GetList3D()->End(); n = n->next)
        if (n->particle->m_nKind == 81) fire = n->particle;
  });
  ASSERT_NE(fire, nullptr);
  EXPECT_NEAR(alphas[0], 0.9f, 1e-6f);
  // Each update takes 0.1 from an alpha of 1. Ten of them come to about 0, and float rounding
  // decides whether that is already below it, hence 11 or 12.
  EXPECT_GE(run.lived, 11) << "about ten fades below 0, then the end frame";
  EXPECT_LE(run.lived, 12);
  EXPECT_EQ(CountKind(mng, 81), 0);
  EXPECT_GE(CountKind(mng, 70), 1) << "sparks every 8th frame";
}

TEST_F(Ambient, GrowthBrightnessAndDragFollowTheirFrames) {
  Scripted script;
  CMParticleMngImp* mng = Make();
  VtgVector followed{0, 0, 50, 0};
  const VtgVector at{0, -20, 50, 1};
  {
    SCOPED_TRACE("104 grows once its alpha has passed 0.5");
    CTParticle* p = SpawnFollowingParticle(104, 79, &followed, &followed);
    int32_t first = 0;
    // Stops at the first change of scale. If the glow never grows, first stays 0 and the
    // comparison fails.
    for (int32_t call = 1; call <= 20 && !first; ++call) {
      mng->Update();
      if (p->m_vScale.x != 1.0f) first = call;
    }
    EXPECT_EQ(first, 12);
  }
  {
    SCOPED_TRACE("80 from the fireball");
    CTParticle* p = SpawnParticle(80, 49, &at);
    p->m_vVelocity.y = 7.0f;
    float last = 0.0f;
    EXPECT_EQ(Live(mng, p, 40, [&](int32_t) { last = p->m_vScale.x; }).lived, 30);
    EXPECT_NEAR(last, 141.0f, 0.5f);
  }
  {
    SCOPED_TRACE("70 flickers and decays");
    for (int32_t i = 0; i < 10; ++i) {
      CTParticle* p = SpawnParticle(70, 2, &at);
      mng->Update();
      const float first = p->m_vColor.w;
      // The spark's 1.3 is shown either as it is or brightened by 1.5, which gives 1.95. The
      // choice is random, so both are accepted and ten sparks are tried.
      EXPECT_TRUE(std::fabs(first - 1.3f) < 1e-5f || std::fabs(first - 1.95f) < 1e-5f) << first;
      // Read before the second update, when both already hold what that update will use. Read
      // after it, they would belong to the third.
      float factor = p->m_vRotation.w, life = p->m_vVelocity.w;
      mng->Update();
      if (std::fabs(p->m_vColor.w - 1.5f * life) > 1e-5f) {
        EXPECT_NEAR(p->m_vColor.w, factor * life, 1e-5f) << "0.6 of the last factor";
      }
      p->m_nFlags = 0;
    }
  }
  {
    SCOPED_TRACE("76 from alpha 0.2");
    CTParticle* p = SpawnParticle(76, 1, &at);
    std::vector<float> a;
    Live(mng, p, 10, [&](int32_t) { a.push_back(p->m_vColor.w); });
    // The alpha gains 0.08 an update, from 0.2 to 0.52 after four. From the fifth on it only loses
    // 0.02.
    EXPECT_NEAR(a[0], 0.28f, 1e-5f);
    EXPECT_NEAR(a[2], 0.44f, 1e-5f);
    EXPECT_NEAR(a[3], 0.52f, 1e-5f);
    EXPECT_NEAR(a[4], 0.50f, 1e-5f) << "then only the fade";
  }
  {
    SCOPED_TRACE("107's drag lasts 15 frames");
    CTParticle* p = SpawnParticleWithVelocity(107, 1, &at, 1.0f, 0, 0, 0);
    std::vector<float> vx;
    Live(mng, p, 20, [&](int32_t) { vx.push_back(p->m_vVelocity.x); });
    // vx[14] is the speed after update 15: 0.9 to the fifteenth, about 0.206. The later entries
    // must equal it, which shows that the drag has stopped.
    EXPECT_NEAR(vx[14], std::pow(0.9f, 15.0f), 1e-5f);
    EXPECT_FLOAT_EQ(vx[15], vx[14]);
    EXPECT_FLOAT_EQ(vx[19], vx[14]);
  }
}

TEST_F(Ambient, TheHeatHazeEndsBehindTheNearRangeAndWaitsForItsDraw) {
  CMParticleMngImp* mng = Make();
  // The test world answers a point's z as its depth, so these two stand on either side of the
  // limit of 401.
  const VtgVector near{0, 0, 300, 1}, far{0, 0, 600, 1};
  CTParticle* close = SpawnParticle(84, 30, &near);
  CTParticle* haze = SpawnParticle(84, 30, &far);
  ASSERT_NE(haze->m_pBuffer, nullptr);
  EXPECT_EQ(haze->m_nDrawKind, 85);
  mng->Update();
  EXPECT_FALSE(ParticleRef(close).Get()) << "depth below 401";
  ASSERT_TRUE(haze->IsAlive());
  ScreenGrabAt at;
  std::memcpy(&at, haze->m_aWork, sizeof at);
  // The haze notes its screen place before it moves, then slows by 0.95. Dividing the velocity by
  // 0.95 gives the step just made, and taking that off gives the earlier position. 240 is half the
  // screen's width of 480.
  EXPECT_EQ(at.x, 240 + int32_t(haze->m_vPosition.x - haze->m_vVelocity.x / 0.95f));
  // A depth of 600 gives a size of 600 × 5 × 0.00123 = 3.69.
  EXPECT_NEAR(haze->m_vRotation.w, float(at.depth) * 5.0f * 0.00123f, 1e-4f);
  uint32_t flags;
  std::memcpy(&flags, haze->m_pBuffer + offsetof(ScreenGrabBuffer, flags), sizeof flags);
  // No draw has run yet, so the request to rebuild the weights is still set, and it is the only
  // flag.
  EXPECT_EQ(flags, uint32_t(ScreenGrabBuffer::kRebuildWeights));
}

TEST_F(Ambient, FirstAndLastFramesOfTheHitRingGrainAndSettlingRing) {
  Scripted script;
  CMParticleMngImp* mng = Make();
  const VtgVector at{0, -20, 50, 1};
  {
    SCOPED_TRACE("91 shrinks by 1 a frame");
    CTParticle* ring = SpawnParticle(91, 57, &at);
    float last = 0.0f;
    EXPECT_EQ(Live(mng, ring, 20, [&](int32_t) { last = ring->m_vScale.x; }).lived, 13);
    EXPECT_FLOAT_EQ(last, 17.0f);
  }
  {
    SCOPED_TRACE("96 made at its greatest alpha");
    CTParticle* grain = SpawnParticle(96, 77, &at);
    // One update both rises and fades: 0.7 + 0.1 reaches the limit and moves on to phase 2, whose
    // fade of 0.05 runs at once and leaves 0.75.
    grain->m_vColor.w = 0.7f;
    mng->Update();
    EXPECT_EQ(grain->m_nPhase, 2);
    EXPECT_NEAR(grain->m_vColor.w, 0.75f, 1e-6f) << "up 0.1 and already down by the 0.05 fade";
    CTParticle* held = SpawnParticle(96, 1, &at);
    // m_vVelocity.w is the alpha to rise to. By the third update the grain has reached 0.3 and
    // lost one fade, so 0.2 is left.
    held->m_vVelocity.w = 0.3f, held->m_vScale.w = 0.02f;
    held->m_nFlags |= 0x4000;
    Live(mng, held, 3);
    EXPECT_EQ(held->m_nPhase, 2);
    EXPECT_NEAR(held->m_vColor.w, 0.3f - 0.1f, 1e-5f) << "flag 0x4000 fades by 0.1";
  }
  {
    SCOPED_TRACE("120 without ground below its point");
    VtgVector followed{0, -20, 50, 0};
    world.ground = false;
    CTParticle* ring = SpawnFollowingParticle(120, 53, &followed, &followed);
    // Live answers 1 for a ring that ends in its first update and also for one already ended by
    // its spawn, so this does not tell the two apart.
    EXPECT_EQ(Live(mng, ring, 5).lived, 1);
    world.ground = true;
  }
}

}  // namespace
