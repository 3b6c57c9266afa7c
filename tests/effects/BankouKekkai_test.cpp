// The bankou arena's barrier: the orbs that turn the arena model's own
// nodes, each state's effects and sounds, the crystal's growth, the part
// bounds, and the falling fire's burst.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "effects/CTEffectModel.h"
#include "effects/seals/CTEffectBankouKekkai.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SealModels.h"

namespace {

class BankouKekkai : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    // Without records the effects it makes are bare: a stop ends them at once.
    Start()->SetPackage(models.package.get());
  }
  CTEffectBankouKekkai* Make() {
    auto* e = static_cast<CTEffectBankouKekkai*>(mng->CreateEffectEx(150, nullptr, nullptr));
    EXPECT_NE(e, nullptr);
    return e;
  }
  std::vector<CTEffect*> OfKind(int32_t kind) const {
    std::vector<CTEffect*> found;
    for (size_t n = 0; CTEffect* e = mng->EffectAt(n); ++n)
      if (e->GetKind() == kind) found.push_back(e);
    return found;
  }
  int32_t Count(const std::string& call) const {
    int32_t n = 0;
    for (const std::string& c : sound.calls) n += c.rfind(call, 0) == 0;
    return n;
  }
  // The arena: a root, then the five orbs at x = 10 (i + 1).
  sealtest::Models models{
      {{"main_map2.vtr", {"root", "orb_sei", "orb_suz", "orb_kir", "orb_bya", "orb_gen"}}, {"kyu.vtr", {"kyu"}}}};
};

TEST_F(BankouKekkai, OrbPositionsAreTheArenaFilesOwnNodeMatrices) {
  CTEffectBankouKekkai* e = Make();
  auto* file = static_cast<VtgModelFile*>(CMPackage::FindData(models.package.get(), "main_map2.vtr"));
  ASSERT_NE(file, nullptr);
  const auto* begin = static_cast<const uint8_t*>(models.copy->p);
  for (int32_t i = 0; i < CTEffectBankouKekkai::kParts; ++i) {
    // The very matrix the map draws the arena with, inside the file's bytes.
    VtgMatrix* m = e->GetNodeMatrix(i);
    EXPECT_EQ(m, VtgModelFile__GetRestWorldMatrix(file, uint32_t(i + 1))) << i;
    const auto* at = reinterpret_cast<const uint8_t*>(m);
    EXPECT_TRUE(at >= begin && at + sizeof(VtgMatrix) <= begin + models.copy->size) << i;
    EXPECT_EQ(e->GetPartPosition(i), &m->col[3]);
    EXPECT_FLOAT_EQ(e->GetPartPosition(i)->x, float(i + 1));
    EXPECT_EQ(e->GetPartStateValue(i), 5);
    // The crystal waits hidden and unscaled on the orb.
    const CTEffectModel* c = e->GetCrystal(i);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->visible, 0);
    EXPECT_FLOAT_EQ(c->position.x, float(i + 1));
    EXPECT_FLOAT_EQ(c->scale.x, 0.0f);
  }
  EXPECT_STREQ(e->GetCrystal(0)->swapTo, "kyuu2");
  EXPECT_STREQ(e->GetCrystal(4)->swapTo, "kyuu3");
  // The arena's model effect is let go at once; its matrices stay.
  mng->Update();
  EXPECT_EQ(mng->CountModels(1), 0u);
  EXPECT_FLOAT_EQ(e->GetPartPosition(2)->x, 3.0f);
}

TEST_F(BankouKekkai, SpinningOrbsTurnEachWayAndTheMiddleOneStaysStill) {
  CTEffectBankouKekkai* e = Make();
  for (int32_t i = 0; i < 5; ++i) e->SetPartState(i, 6);
  for (int32_t f = 0; f < 10; ++f) mng->Update();
  // M x Ry(a): the x column leans toward -z for a positive turn.
  const float expected[5] = {-1, -1, 0, 1, 1};
  for (int32_t i = 0; i < 5; ++i) {
    const VtgMatrix& m = *e->GetNodeMatrix(i);
    EXPECT_NEAR(m.col[0].z, expected[i] * std::sin(0.1f), 1e-4f) << i;
    EXPECT_FLOAT_EQ(m.col[3].x, float(i + 1)) << i;  // turned in place
  }
  EXPECT_FLOAT_EQ(e->GetNodeMatrix(2)->col[0].x, 1.0f);
}

TEST_F(BankouKekkai, LoopingSoundStartsOnceAndStopsWhenItsStateIsLeft) {
  WithWorld();
  CTEffectBankouKekkai* e = Make();
  e->SetPartState(0, 8);
  mng->Update();
  const int32_t loop = e->GetLoopSound();
  EXPECT_GE(loop, 0);
  e->SetPartState(0, 8);  // again, while the loop runs
  e->SetPartState(3, 8);
  mng->Update();
  EXPECT_EQ(Count("3d 52"), 1);
  EXPECT_EQ(e->GetLoopSound(), loop);
  // Each entry makes its part's pillar, release and burst; leaving 8 ended
  // only the first pillar.
  EXPECT_EQ(OfKind(270).size(), 1u);
  EXPECT_EQ(OfKind(273).size(), 1u);
  EXPECT_EQ(OfKind(280).size(), 2u);
  EXPECT_EQ(OfKind(283).size(), 1u);
  EXPECT_EQ(OfKind(288).size(), 1u);
  // Leaving 8 stops the pillar only; leaving 10 stops the loop.
  e->SetPartState(0, 10);
  EXPECT_EQ(Count("stop"), 0);
  for (CTEffect* p : OfKind(270)) EXPECT_TRUE(p->IsEnd());
  e->SetPartState(0, 11);
  EXPECT_EQ(Count("stop " + std::to_string(loop)), 1);
  EXPECT_EQ(e->GetLoopSound(), -1);
}

TEST_F(BankouKekkai, LeavingAStateStopsItsKindsWhoeverMadeThem) {
  CTEffectBankouKekkai* e = Make();
  const VtgVector elsewhere{0, 0, 0, 0};
  CTEffect* foreign = mng->CreateEffect(261, &elsewhere, nullptr);
  CTEffect* other = mng->CreateEffect(262, &elsewhere, nullptr);
  e->SetPartState(1, 7);
  mng->Update();
  ASSERT_EQ(OfKind(261).size(), 2u);
  ASSERT_EQ(OfKind(271).size(), 1u);
  const std::vector<CTEffect*> rotations = OfKind(261), pillars = OfKind(271);
  e->SetPartState(1, 9);
  for (CTEffect* r : rotations) EXPECT_TRUE(r->IsEnd());
  for (CTEffect* p : pillars) EXPECT_TRUE(p->IsEnd());
  EXPECT_TRUE(foreign->IsEnd());
  EXPECT_FALSE(other->IsEnd());
  mng->Update();
  EXPECT_EQ(OfKind(266).size(), 1u);
  EXPECT_EQ(OfKind(296).size(), 1u);
}

TEST_F(BankouKekkai, CrystalGrowsToItsSizeWhileItsTextureKeepsScrolling) {
  CTEffectBankouKekkai* e = Make();
  e->SetPartState(3, 12);
  mng->Update();
  CTEffectModel* c = e->GetCrystal(3);
  EXPECT_EQ(c->visible, 1);
  EXPECT_EQ(e->GetCrystal(2)->visible, 0);
  int32_t f = 1;
  while (c->scale.x < 0.15f && f < 500) mng->Update(), ++f;
  ASSERT_LT(f, 500);
  const float size = c->scale.x, turn = c->rotation.y, scroll = c->scrollU;
  EXPECT_LT(size, 0.15f + 0.04f);
  EXPECT_FLOAT_EQ(c->scale.y, size);
  for (int32_t n = 0; n < 20; ++n) mng->Update();
  EXPECT_FLOAT_EQ(c->scale.x, size);
  EXPECT_FLOAT_EQ(c->rotation.y, turn);
  EXPECT_NEAR(c->scrollU, scroll + 20 * 0.005f, 1e-4f);
  EXPECT_GT(c->brightness, 0.0f);
}

TEST_F(BankouKekkai, PartsOutsideTheFiveAreIgnoredAndOtherStatesOnlyRecorded) {
  CTEffectBankouKekkai* e = Make();
  Logged().clear();
  e->SetPartState(7, 6);
  e->SetPartState(-1, 6);
  EXPECT_EQ(e->GetPartPosition(7), nullptr);
  EXPECT_EQ(e->GetPartPosition(5), nullptr);
  EXPECT_EQ(Logged().size(), 4u);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(e->GetPartStateValue(i), 5);
  // State 3 keeps part 0's spin running, only the number changes.
  e->SetPartState(0, 6);
  e->SetPartState(0, 3);
  EXPECT_EQ(e->GetPartStateValue(0), 3);
  mng->Update();
  EXPECT_NE(e->GetNodeMatrix(0)->col[0].z, 0.0f);
}

TEST_F(BankouKekkai, StoppedBarrierReleasesItsCrystals) {
  CTEffectBankouKekkai* e = Make();
  mng->Update();
  EXPECT_EQ(mng->CountModels(2), 5u);
  mng->StopEffect(e);
  mng->Update();
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 0u);
  EXPECT_EQ(mng->CountModels(2), 0u);
}

TEST_F(BankouKekkai, FallingFireBurstsOnEachHitAndStopsItsApproachOnce) {
  VtgVector fire{1, 2, 3, 0};
  std::vector<float> asked;
  bool hit = false;
  mng->bossAttack = [&](const VtgVector& at, float radius, int32_t power) {
    asked.push_back(at.y), asked.push_back(radius), asked.push_back(float(power));
    return hit ? 1 : 0;
  };
  CTEffect* e = mng->CreateEffect(387, &fire, nullptr);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(OfKind(388).size(), 1u);
  CTEffect* approach = OfKind(388)[0];
  mng->Update();
  EXPECT_EQ(asked, (std::vector<float>{2, 5, 10}));
  EXPECT_FALSE(approach->IsEnd());
  EXPECT_TRUE(OfKind(390).empty());
  fire.y = 7;  // it follows the point
  hit = true;
  mng->Update();
  EXPECT_FLOAT_EQ(asked[3], 7.0f);
  EXPECT_TRUE(approach->IsEnd());
  mng->Update();
  EXPECT_EQ(OfKind(390).size(), 2u);
  mng->bossAttack = nullptr;
  mng->StopEffect(e);
  mng->Update();
  EXPECT_TRUE(OfKind(387).empty());
}

}  // namespace
