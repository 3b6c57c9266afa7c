// The factory rows of the large kinds: each kind makes its class from its
// model and motions, scaled, placed, with its status and element from the
// spawn parameters and its sense record from their ranges.
#include "enemies/kinds/LargeKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KindFieldDouble.h"
#include "KindModelFixture.h"
#include "enemies/EnemyFactory.h"
#include "enemies/kinds/CTEnemyBul.h"
#include "enemies/kinds/CTEnemyKyo.h"
#include "enemies/kinds/CTEnemySas.h"
#include "graphics/CTMotionPlayer.h"
#include "rules/CTCharStatus.h"

namespace {

// Sends one spawn record per table row through the factory and reads the result back off the enemy
// made. The kind registry outlives a test, so it is emptied before the rows are registered and
// again at the end.
TEST(LargeKinds, EachRowMakesItsClassAsTheSpawnAsks) {
  struct Case {
    uint8_t kind, variant;
    const char* model;
    const char* prefix;
    int motions;
    float scale;
    // The variant is not simply the element: variant 1 of kind 0x5a gives element 3. -1 skips the
    // element check.
    int element;
  } cases[] = {
      {0x59, 0, "sas_01.vtr", "sas", 24, 0.05f, 0}, {0x5a, 1, "sas_00.vtr", "sas", 24, 0.05f, 3},
      {0x55, 2, "kyo_00.vtr", "kyo", 8, 0.12f, 2},  {0x56, 4, "kyo_00.vtr", "kyo", 8, 0.12f, 4},
      {0x4b, 0, "bul_00.vtr", "bul", 13, 0.1f, -1},
  };
  enemies::ResetEnemyKinds();
  enemies::RegisterLargeKinds();
  for (const Case& c : cases) {
    enemies_test::KindField f;
    enemies_test::KindModel model(c.model, {"Bip01", "node"}, c.prefix, c.motions);
    // Set before the spawn, since CreateEnemy is handed no package itself.
    f.world.base.chain = model.package.get();
    // By index: 0 kind, 1 group (3), 2 defeat flag (7), 8 near range (90), 10 sight range (150),
    // 14 variant.
    const uint8_t params[enemies::kSpawnParamsSize] = {c.kind, 3, 7, 0, 0, 0, 0, 0, 90, 0, 150, 0, 0, 0, c.variant, 0};
    CTObj* made = enemies::CreateEnemy(nullptr, enemies::SpawnParams{params}, {10, -1, 20, 0.5f}, true, false);
    ASSERT_NE(made, nullptr) << int(c.kind);
    // Declared after the field and the model, so the enemy is destroyed before either of them.
    std::unique_ptr<CTObj> owned(made);
    // The field is new for each row, so the one adoption counted is this spawn's.
    ASSERT_EQ(f.world.base.adopted.size(), 1u);
    auto* e = dynamic_cast<enemies::CTLargeEnemy*>(made);
    ASSERT_NE(e, nullptr);
    // 0x4b is picked out first, then 0x59 and 0x5a; 0x55 and 0x56 fall through to the last class.
    const bool right = c.kind == 0x4b   ? dynamic_cast<enemies::CTEnemyBul*>(e) != nullptr
                       : c.kind >= 0x59 ? dynamic_cast<enemies::CTEnemySas*>(e) != nullptr
                                        : dynamic_cast<enemies::CTEnemyKyo*>(e) != nullptr;
    EXPECT_TRUE(right) << int(c.kind);
    ASSERT_NE(e->motion, nullptr);
    EXPECT_EQ(e->motion->motionCount, uint32_t(c.motions));
    EXPECT_NEAR(e->scale.x, c.scale, 1e-6f) << int(c.kind);
    EXPECT_NEAR(e->scale.z, c.scale, 1e-6f);
    EXPECT_FLOAT_EQ(e->position.x, 10);
    EXPECT_FLOAT_EQ(e->rotation.y, 0.5f);
    EXPECT_FLOAT_EQ(e->m_vHome.z, 20);
    EXPECT_EQ(e->m_nDefeatFlag, 7);
    EXPECT_EQ(e->m_nGroup, 3);
    EXPECT_FLOAT_EQ(e->m_cSense.m_fSightRange, 150);
    EXPECT_FLOAT_EQ(e->m_cSense.m_fNearRange, 90);
    EXPECT_EQ(e->m_cSense.m_bAlerted, 1);
    ASSERT_NE(e->status, nullptr);
    EXPECT_EQ(e->status->Type(), c.kind);
    if (c.element >= 0) {
      EXPECT_EQ(e->status->GetElement(), c.element) << int(c.kind);
    }
  }
  enemies::ResetEnemyKinds();
}

}  // namespace
