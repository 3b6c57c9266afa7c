// The effect viewer's test object: names to what they make, the helpers it
// steps itself, the raw emitter's end, and the viewer running it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/CMPadMng.h"
#include "effects/CTEffectModel.h"
#include "effects/ScriptEmitter.h"
#include "effects/scenery/CTCloth.h"
#include "effects/seals/CTEffectTest.h"
#include "effects/spells/CTSpiralStrip.h"
#include "flow/CKEffectViewerProc.h"
#include "particles/CTSpriteParticle.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SealModels.h"

namespace {

// Builds the effect viewer's test object by name and checks where the result ends up: as an effect
// with the manager, as a raw emitter the object keeps, or as a strip or cloth it steps itself. The
// fixture starts the manager with four script records and a model package, and the tests share the
// manager and particle doubles, so one that tries several names clears the manager in between. The
// object has to be updated by its holder, since stepping the manager does not move its helpers.
// The last test takes the same route from the viewer's panel keys.
class TestObject : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    writers::EffectScriptEntry raw = Record(408);
    raw.record.header.emitterLifetime = 8;  // 4 frames
    // Short lifetimes let the raw emitter run out well inside the 100 updates that the finishing
    // test allows.
    raw.record.header.particleLifetime = 4;
    Start({raw, Record(64), Record(53), Record(77)})->SetPackage(models.package.get());
  }
  std::unique_ptr<CTEffectTest> Make(const char* name) { return std::make_unique<CTEffectTest>(name); }
  sealtest::Models models{{{"bya_tatu00.vtr", {"body", "eye", "tail"}}}};
};

TEST_F(TestObject, NamesCreateTheirKindsAtThePlacement) {
  const struct {
    const char* name;
    int32_t kind;
  } cases[] = {{"Hakke", 143},     {"HakkeMini", 144}, {"Kekkai", 147}, {"EnergyWall", 148},
               {"BanSquare", 150}, {"ShockWave", 123}, {"Water", 64}};
  for (const auto& c : cases) {
    auto t = Make(c.name);
    ASSERT_EQ(mng->CountEffects(), 1u) << c.name;
    EXPECT_EQ(mng->EffectAt(0)->GetKind(), c.kind) << c.name;
    EXPECT_EQ(t->GetRawEmitter(), nullptr) << c.name;
    EXPECT_EQ(t->Update(), 0) << c.name;
    // Without this the next name would find two effects and fail the count. The effects go while
    // the object that made them is still alive.
    mng->ClearAll();
  }
  // Not a name of the panel, and its kind is made elsewhere: nothing.
  auto flag = Make("Souhonzan");
  // The name is recognised, so it does not fall back to the raw emitter as an unknown one does,
  // yet it leaves nothing with the manager.
  EXPECT_EQ(mng->CountEffects(), 0u);
  EXPECT_EQ(flag->GetRawEmitter(), nullptr);
}

TEST_F(TestObject, NamesAreCaseSensitiveAndAnyOtherBuildsTheRawEmitter) {
  auto t = Make("magicfirel1");
  EXPECT_EQ(mng->CountEffects(), 0u);
  EXPECT_EQ(mng->GetPause(), 0);  // no spell started
  ASSERT_NE(t->GetRawEmitter(), nullptr);
  EXPECT_FLOAT_EQ(EmitterPosition(t->GetRawEmitter())->y, 0.0f);
}

TEST_F(TestObject, FinishedRawEmitterEndsTheObjectOnceAndIsFreed) {
  auto t = Make("EffectScript");
  ASSERT_NE(t->GetRawEmitter(), nullptr);
  int32_t f = 0, result = 0;
  // The object is updated first, and the particles step only if it carries on, so f counts the
  // updates that returned 0.
  while ((result = t->Update()) == 0 && f < 100) {
    particles->Update();
    ++f;
  }
  EXPECT_EQ(result, 1);
  EXPECT_LT(f, 100);
  EXPECT_EQ(t->GetRawEmitter(), nullptr);
  EXPECT_EQ(t->Update(), 0);
  // By now f + 2 updates have run: f returning 0, the one returning 1, and one more after the end.
  // The frame counter stands one below that.
  EXPECT_EQ(t->GetFrame(), uint16_t(f + 1));
}

TEST_F(TestObject, FlameBubblePutsItsLastTwoEffectsTwoUnitsHigher) {
  auto t = Make("FlameBubble");
  ASSERT_EQ(mng->CountEffects(), 3u);
  // Heights grow downwards, so two units higher is y -2.
  const float expected[3] = {0.0f, -2.0f, -2.0f};
  const int32_t kinds[3] = {64, 53, 77};
  for (size_t i = 0; i < 3; ++i) {
    CTEffect* e = mng->EffectAt(i);
    EXPECT_EQ(e->GetKind(), kinds[i]);
    ASSERT_NE(e->GetEmitter(), nullptr);
    EXPECT_FLOAT_EQ(EmitterPosition(e->GetEmitter())->y, expected[i]) << i;
  }
  // The next object starts from the reset placement.
  mng->ClearAll();
  auto water = Make("Water");
  EXPECT_FLOAT_EQ(EmitterPosition(mng->EffectAt(0)->GetEmitter())->y, 0.0f);
}

TEST_F(TestObject, TwisterAndClothMoveOnlyWhileTheObjectIsUpdated) {
  auto twister = Make("Twister");
  auto cloth = Make("Cloth");
  ASSERT_NE(twister->GetStrip(), nullptr);
  ASSERT_NE(cloth->GetCloth(), nullptr);
  ASSERT_NE(cloth->GetCloth()->sprite, nullptr);
  const uint32_t frames = twister->GetStrip()->frameCount;
  // A copy, because the cloth rewrites its grid points in place.
  const VtgVector corner = cloth->GetCloth()->sprite->m_pPositions[12];
  for (int32_t f = 0; f < 10; ++f) mng->Update(), particles->Update();
  EXPECT_EQ(twister->GetStrip()->frameCount, frames);
  // Standing still is checked on y alone, while the later check for movement accepts a change on
  // any axis.
  EXPECT_FLOAT_EQ(cloth->GetCloth()->sprite->m_pPositions[12].y, corner.y);
  for (int32_t f = 0; f < 10; ++f) twister->Update(), cloth->Update();
  EXPECT_NE(twister->GetStrip()->frameCount, frames);
  const VtgVector moved = cloth->GetCloth()->sprite->m_pPositions[12];
  EXPECT_TRUE(moved.x != corner.x || moved.y != corner.y || moved.z != corner.z);
  // Both helpers are the object's: they go with it.
  const uint32_t sprites = particles->Count3D();
  twister.reset();
  cloth.reset();
  particles->Update();
  EXPECT_EQ(particles->Count3D(), sprites - 2);
}

TEST_F(TestObject, NamelessKindZeroLoadsTheTestModelDarkened) {
  CTEffect* e = mng->CreateEffectEx(0, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  // The cast is unchecked and relies on kind 0 making a CTEffectTest.
  CTEffectModel* m = static_cast<CTEffectTest*>(e)->GetModel();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->colourOverride, 1);
  EXPECT_FLOAT_EQ(m->nodeColour[0].a, 0.0f);
  EXPECT_FLOAT_EQ(m->nodeColour[1].r, 0.0f);
  EXPECT_FLOAT_EQ(m->nodeColour[2].a, 1.0f);
}

TEST_F(TestObject, ViewerRunsTheObjectOfTheConfirmedName) {
  CKEffectViewerProcImp v;
  v.Step(kPadTriangle, kPadTriangle, 0, 0);
  // Three to the left of the first name.
  for (int32_t i = 0; i < 3; ++i) v.PanelKeys(kPadLeft, kPadLeft);
  ASSERT_STREQ(CKEffectViewerProcImp::kTestNames[v.GetSelected()], "Kekkai");
  v.PanelKeys(kPadConfirm, kPadConfirm);
  ASSERT_NE(v.GetTestEffect(), nullptr);
  ASSERT_EQ(mng->CountEffects(), 1u);
  EXPECT_EQ(mng->EffectAt(0)->GetKind(), 147);
  // The script test's emitter ends, and the viewer lets its object go.
  v.PanelKeys(kPadRight, kPadRight);
  // Three steps right undo the three steps left, which had wrapped round the list from its first
  // name.
  v.PanelKeys(kPadRight, kPadRight);
  v.PanelKeys(kPadRight, kPadRight);
  ASSERT_STREQ(CKEffectViewerProcImp::kTestNames[v.GetSelected()], "EffectScript");
  v.PanelKeys(kPadConfirm, kPadConfirm);
  // Confirming a second name has also removed the Kekkai effect, and the new object's emitter is
  // not counted by the manager.
  EXPECT_EQ(mng->CountEffects(), 0u);
  ASSERT_NE(v.GetTestEffect(), nullptr);
  for (int32_t f = 0; f < 100 && v.GetTestEffect(); ++f) v.Step(0, 0, 0, 0);
  EXPECT_EQ(v.GetTestEffect(), nullptr);
}

}  // namespace
