// The banner cloth and the flags: pinned pole edge, sag without wind,
// degenerate springs, the strip's repeated points, the size from the
// texture, and the flags each map puts on its nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/CMEffectMngImp.h"
#include "effects/scenery/CTCloth.h"
#include "effects/scenery/CTEffectFlag.h"
#include "graphics/CMPackage.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/NodeModelPackage.h"
#include "tests/effects/SeededRandom.h"

namespace etest2 {
namespace {

// Steps cloths and flags frame by frame over a particle manager whose banner texture has a known
// size, so the expected positions follow from kW and kH. The cloth tests build a CTCloth, change
// its points or wind settings, call Update and read the points, springs and sprite directly. The
// flag tests first create an effect manager, in most cases over a package with named nodes,
// because CTEffectFlag places its cloths by those nodes when it is constructed. The random numbers
// are seeded before each test, so a run can be repeated.
constexpr float kW = 64.0f, kH = 32.0f;

// A particle manager whose sets 13, 14 and 242 are a 64 x 32 banner.
class Cloth : public ptest::Particles {
 protected:
  void SetUp() override {
    Particles::SetUp();
    AddTexture("banner", 64, 32);
    // The table is indexed by kEffectTextureBase plus the set number, so 243 entries past the base
    // make set 242 the last valid index. The other entries stay "none".
    std::vector<const char*> names(size_t(kEffectTextureBase) + 243, "none");
    for (int32_t set : {13, 14, 242}) names[size_t(kEffectTextureBase + set)] = "banner";
    particles = Make(256, Names(names), int32_t(names.size()));
    SeedRandomFor(41);
  }
  // The effect manager goes first, while the particle manager of the base fixture still exists.
  // This also runs after the tests that never created an effect manager.
  void TearDown() override {
    DestroyEffectMngImp();
    SetFieldProc(nullptr);
    SetSoundMng(nullptr);
    Particles::TearDown();
  }
  CMParticleMngImp* particles = nullptr;
};

// Looks at x, y and z only; a bad w would pass unnoticed.
bool Finite(const VtgVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(Cloth, ThePoleStaysAndTheStripRepeatsItsMiddleRow) {
  CTCloth cloth(13);
  ASSERT_NE(cloth.sprite, nullptr);
  EXPECT_EQ(cloth.sprite->m_nVertexCount, 13);
  VtgVector pole[3];
  // These are the points with x = 0 in the rest shape, one in each of the three rows.
  const int32_t pinned[3] = {2, 6, 9};
  for (int i = 0; i < 3; ++i) pole[i] = cloth.points[pinned[i]].position;
  const VtgVector freeStart = cloth.points[0].position;
  for (int f = 0; f < 300; ++f) {
    cloth.Update();
    for (int i = 0; i < 3; ++i) {
      // Compared exactly, without a tolerance: a pinned point must not drift even by a rounding
      // error over the 300 frames.
      EXPECT_EQ(cloth.points[pinned[i]].position.x, pole[i].x);
      EXPECT_EQ(cloth.points[pinned[i]].position.y, pole[i].y);
      EXPECT_EQ(cloth.points[pinned[i]].position.z, pole[i].z);
    }
    const VtgVector* v = cloth.sprite->m_pPositions;
    // Ten points fill thirteen vertices, so three vertices repeat earlier ones. If only one of a
    // pair followed its point, the strip would tear there.
    for (auto [a, b] : {std::pair{0, 12}, {2, 10}, {4, 8}}) {
      EXPECT_EQ(v[a].x, v[b].x) << f;
      EXPECT_EQ(v[a].y, v[b].y) << f;
      EXPECT_EQ(v[a].z, v[b].z) << f;
    }
  }
  for (int p = 0; p < 10; ++p) EXPECT_TRUE(Finite(cloth.points[p].position)) << p;
  // A free point must have moved, or the checks of the pole would also pass on a cloth that is
  // never simulated.
  EXPECT_NE(cloth.points[0].position.x, freeStart.x);
  for (int p = 0; p < 10; ++p) EXPECT_EQ(cloth.points[p].pinned != 0, p == 2 || p == 6 || p == 9) << p;
}

TEST_F(Cloth, TheTextureGivesTheRestShape) {
  CTCloth cloth(242);
  // For the 64 x 32 banner this puts point 0 at (64, -16), point 4 at (48, 0) and point 9 at (0,
  // 16): x runs away from the pole, and y is centred on the middle row.
  const struct {
    int point;
    float x, y;
  } cases[] = {{0, kW, -kH / 2}, {2, 0, -kH / 2}, {4, 0.75f * kW, 0}, {6, 0, 0}, {7, kW, kH / 2}, {9, 0, kH / 2}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(cloth.points[c.point].position.x, c.x) << c.point;
    EXPECT_FLOAT_EQ(cloth.points[c.point].position.y, c.y) << c.point;
    EXPECT_FLOAT_EQ(cloth.points[c.point].position.z, 0.0f) << c.point;
  }
  // The texture's s stops short of the edge, t runs down the rows.
  EXPECT_FLOAT_EQ(cloth.sprite->m_pTexCoords[0].x, 0.99f);
  // Vertices are not in the order of the points: point 0 lies on the edge at y = -16, but vertex 0
  // has t = 0.5, the middle row.
  EXPECT_FLOAT_EQ(cloth.sprite->m_pTexCoords[0].y, 0.5f);
  EXPECT_FLOAT_EQ(cloth.sprite->m_pTexCoords[7].y, 1.0f);
  EXPECT_FLOAT_EQ(cloth.sprite->m_pTexCoords[1].y, 0.0f);
  for (int s = 0; s < 19; ++s) EXPECT_GT(cloth.springs[s].restLength, 0.0f) << s;
  EXPECT_FLOAT_EQ(cloth.springs[0].restLength, kW / 2);
  // Each spring points at a stiffness field of its own cloth, so the addresses are compared, not
  // the values. Spring 10 is the last structural one before the shear springs begin at 11.
  EXPECT_EQ(cloth.springs[11].stiffness, &cloth.shearStiffness);
  EXPECT_EQ(cloth.springs[10].stiffness, &cloth.structuralStiffness);
}

TEST_F(Cloth, WithoutWindTheFreeEdgeSags) {
  CTCloth cloth(13);
  // With no gust only the cloth's weight and its springs are left to move the free edge.
  cloth.gustMaximum = 0.0f;
  const float start = cloth.points[7].position.y;
  float lowest = start;
  for (int f = 0; f < 20; ++f) {
    cloth.Update();
    // y grows downwards, so the lowest place is the largest y. The extreme is kept because the
    // springs may have pulled the edge up again by the last frame.
    lowest = std::max(lowest, cloth.points[7].position.y);
  }
  EXPECT_GT(lowest, start + 1.0f);
}

TEST_F(Cloth, TheWindBlowsItsWayOrTheOther) {
  for (uint8_t reverse : {0, 1}) {
    CTCloth cloth(13);
    cloth.reverseWind = reverse;
    for (int f = 0; f < 5; ++f) {
      cloth.Update();
      for (int p = 0; p < 10; ++p) {
        const VtgVector& w = cloth.points[p].wind;
        if (cloth.points[p].pinned) continue;
        // The wind's components are zero or negative by default and zero or positive when
        // reversed. The sign folds both cases into one test: a reversed w.x of 0.5 becomes -0.5,
        // which passes.
        const float sign = reverse ? -1.0f : 1.0f;
        EXPECT_LE(sign * w.x, 0.0f) << p;
        EXPECT_LE(sign * w.y, 0.0f) << p;
        EXPECT_LE(sign * w.z, 0.0f) << p;
        const float len = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        // The wind is a direction: either of unit length or exactly zero, never something between.
        EXPECT_TRUE(len == 0.0f || std::fabs(len - 1.0f) < 1e-5f) << p;
      }
    }
  }
}

TEST_F(Cloth, CoincidentEndsGiveNoForce) {
  CTCloth cloth(13);
  // Three points in one place give any spring between them a length of zero, and dividing by that
  // to get a direction would yield NaN. A NaN would spread along the springs to the neighbours, so
  // all ten points are checked.
  cloth.points[1].position = cloth.points[0].position;
  cloth.points[4].position = cloth.points[0].position;
  for (int f = 0; f < 50; ++f) cloth.Update();
  for (int p = 0; p < 10; ++p) EXPECT_TRUE(Finite(cloth.points[p].position)) << p;
}

TEST_F(Cloth, ReleasingTheClothClearsItsSprite) {
  auto cloth = std::make_unique<CTCloth>(13);
  // The pointer is read after the cloth has gone: the cloth gives its sprite up by clearing the
  // flags and does not free it on the spot.
  CTSpriteParticle* sprite = cloth->sprite;
  EXPECT_NE(sprite->m_nFlags, 0u);
  cloth.reset();
  EXPECT_EQ(sprite->m_nFlags, 0u);
}

TEST_F(Cloth, FlagsStandAtTheirNodes) {
  std::vector<std::pair<std::string, VtgVector>> nodes;
  // Each node has its own x, 100 times its number, so a flag's x tells which node it took.
  for (int i = 1; i <= 7; ++i) nodes.push_back({"HATA_A-0" + std::to_string(i), {100.0f * float(i), -50.0f, 7.0f, 1}});
  NodeModelPackage model("shn_main1.vtr", nodes);
  auto* mng = static_cast<CMEffectMngImp*>(CreateEffectMngImp(model.package.get(), nullptr));
  CTEffectFlag flag(12);
  ASSERT_EQ(flag.GetFlagCount(), 7);
  EXPECT_EQ(flag.GetKind(), 68);
  for (int i = 0; i < 7; ++i) {
    const CTSpriteParticle* s = flag.GetCloth(i)->sprite;
    // GetNodeNumber counts from 0 and the names from 1: a result of 2 means node "HATA_A-03" at x
    // = 300.
    EXPECT_FLOAT_EQ(s->m_vPosition.x, 100.0f * float(1 + CTEffectFlag::GetNodeNumber(i))) << i;
    EXPECT_FLOAT_EQ(s->m_vPosition.y, -50.0f);
    EXPECT_FLOAT_EQ(s->m_vScale.x, 0.4f);
  }
  EXPECT_EQ(mng->CountModels(1), 1u);
  mng->Update();
  EXPECT_EQ(mng->CountModels(1), 0u) << "the node model goes in the next update";
}

TEST_F(Cloth, MapTwelvesBannersTakeEitherPictureAndItsSize) {
  // Set 14 is a smaller banner here: each cloth takes the size of its own.
  CMParticleMng::Destroy();
  AddTexture("banner2", 48, 24);
  std::vector<const char*> names(size_t(kEffectTextureBase) + 243, "none");
  names[size_t(kEffectTextureBase + 13)] = "banner";
  names[size_t(kEffectTextureBase + 14)] = "banner2";
  particles = Make(256, Names(names), int32_t(names.size()));
  NodeModelPackage model("shn_main1.vtr", {});
  CreateEffectMngImp(model.package.get(), nullptr);
  int seen[2] = {0, 0};
  // Six seeds with seven flags each give 42 banners, enough for both pictures to appear more than
  // five times. The package has no nodes here, and the cloths are made all the same.
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SeedRandomFor(seed);
    CTEffectFlag flag(12);
    for (int i = 0; i < flag.GetFlagCount(); ++i) {
      const CTCloth* c = flag.GetCloth(i);
      const int32_t set = int32_t(c->sprite->m_nTexSet) - kEffectTextureBase;
      ASSERT_TRUE(set == 13 || set == 14) << set;
      ++seen[set - 13];
      EXPECT_FLOAT_EQ(c->points[0].position.x, set == 13 ? kW : 48.0f) << "seed " << seed << " flag " << i;
      EXPECT_FLOAT_EQ(c->points[0].position.y, set == 13 ? -kH / 2 : -12.0f);
    }
  }
  EXPECT_GT(seen[0], 5);
  EXPECT_GT(seen[1], 5) << "about half of the banners take the second picture";
}

TEST_F(Cloth, OtherMapsMakeNoFlagsButReleaseTheModel) {
  NodeModelPackage model("shn_main1.vtr", {});
  auto* mng = static_cast<CMEffectMngImp*>(CreateEffectMngImp(model.package.get(), nullptr));
  const uint32_t before = particles->GetList3D()->Count();
  // Map 13 has no flags, so no sprite may be added, yet the node model must still be released at
  // the manager's next update.
  CTEffectFlag flag(13);
  EXPECT_EQ(flag.GetFlagCount(), 0);
  EXPECT_EQ(particles->GetList3D()->Count(), before);
  EXPECT_EQ(mng->CountModels(1), 1u);
  mng->Update();
  EXPECT_EQ(mng->CountModels(1), 0u);
  EXPECT_EQ(flag.Update(), 0);
}

TEST_F(Cloth, MapFortyTwoTurnsFiveFlagsAndFortyOneBlowsBack) {
  std::vector<std::pair<std::string, VtgVector>> nodes;
  // All nodes stand at the origin, so the translation checked below comes from the flag's own
  // offset alone.
  for (int i = 1; i <= 10; ++i) nodes.push_back({"HATA_hsn" + std::string(i < 10 ? "0" : "") + std::to_string(i), {0, 0, 0, 1}});
  NodeModelPackage model("shn_main1.vtr", nodes);
  CreateEffectMngImp(model.package.get(), nullptr);
  CTEffectFlag far(42);
  ASSERT_EQ(far.GetFlagCount(), 8);
  // Half the banner's height after scaling: 32 * 0.5 * 0.24 = 3.84.
  const float s = 0.24f, h = kH * 0.5f * s;
  for (int i = 0; i < 8; ++i) {
    const CTSpriteParticle* sp = far.GetCloth(i)->sprite;
    EXPECT_EQ(sp->m_nMatrixMode, 0) << i;
    EXPECT_FLOAT_EQ(sp->m_mWorld.col[3].x, i < 5 ? -h : 0.0f) << i;
    EXPECT_FLOAT_EQ(sp->m_mWorld.col[3].y, h) << i;
    // Reduces the matrix to turned (1) or not turned (0): a y part in the first column means that
    // the cloth's x axis was rotated. Only the first five flags have it.
    EXPECT_NEAR(sp->m_mWorld.col[0].y == 0.0f ? 0.0f : 1.0f, i < 5 ? 1.0f : 0.0f, 0.0f) << i;
    EXPECT_FLOAT_EQ(far.GetCloth(i)->gustMaximum, 400.0f);
  }
  CTEffectFlag near(41);
  ASSERT_EQ(near.GetFlagCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(near.GetCloth(i)->reverseWind, 1);
    EXPECT_FLOAT_EQ(near.GetCloth(i)->sprite->m_vPosition.y, 3.0f);
  }
}

TEST_F(Cloth, WhilePausedNoClothMoves) {
  auto* mng = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
  CTEffectFlag flag(12);
  ASSERT_EQ(flag.GetFlagCount(), 7);
  const VtgVector before = flag.GetCloth(0)->points[0].position;
  mng->Pause();
  // Updates the flag directly and not through the manager, so the pause has to be honoured below
  // the manager's own loop.
  for (int f = 0; f < 10; ++f) flag.Update();
  EXPECT_EQ(flag.GetCloth(0)->points[0].position.x, before.x);
  EXPECT_EQ(flag.GetCloth(0)->points[0].position.y, before.y);
}

}  // namespace
}  // namespace etest2
