// The monument's scene: its states and their lengths, the shrinking model's
// wait for its speeds, the field light it dims and restores, and the maps
// without a monument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/CTEffectModel.h"
#include "effects/seals/CTEffectSecretMonument.h"
#include "tests/common/FieldProcDouble.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/SealModels.h"

namespace {

// Records the light calls.
class LightField final : public COQuietFieldDouble {
 public:
  // std::to_string writes six decimals, so a factor of 0.1 is logged as "scale 0.100000", the form
  // the tests compare with.
  void ScaleWorkingLight(float factor) override { calls.push_back("scale " + std::to_string(factor)); }
  // Logs the index and the colour cut to whole numbers; the three direction values are dropped.
  bool SetLightDirColour(int32_t i, float, float, float, float r, float g, float b) override {
    calls.push_back("light " + std::to_string(i) + " " + std::to_string(int(r)) + " " + std::to_string(int(g)) + " " +
                    std::to_string(int(b)));
    return true;
  }
  bool SetAmbientLight(int32_t enable, int32_t, float) override {
    calls.push_back("ambient " + std::to_string(enable));
    return true;
  }
  std::vector<std::string> calls;
};

class SecretMonument : public etest2::Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    Start()->SetPackage(models.package.get());
    SetPlayer(&player);
    SetFieldProc(&light);
    SetSoundMng(&sound);
  }
  // The map's own effects are cleared away and both logs emptied before effect 149 is created, so
  // the logs start with what its creation does and it is the one effect left to count.
  CTEffectSecretMonument* Make(int32_t map) {
    mng->CreateMapEffects(map, 0);
    mng->ClearAll();
    sound.calls.clear();
    light.calls.clear();
    return static_cast<CTEffectSecretMonument*>(mng->CreateEffect(149, nullptr, nullptr));
  }
  // Updates until the scene leaves its state; how many it took.
  int32_t RunState(CTEffectSecretMonument* e, int32_t limit = 1000) {
    // The loop tests the effect count before it reads e, so an update that ends the scene stops it
    // before e is used again. The limit ends the loop if a state never changes.
    const int32_t state = e->GetSceneState();
    int32_t n = 0;
    while (mng->CountEffects() && e->GetSceneState() == state && n < limit) mng->Update(), ++n;
    return n;
  }
  LightField light;
  sealtest::Models models{{{"hidenhisuzaku1.vtr", {"base", "glyph"}}, {"hidenhisuzaku2.vtr", {"beast"}}}};
};

TEST_F(SecretMonument, SceneRunsItsStatesAndRestoresTheLight) {
  player.at = {10, -4, 20, 1};
  CTEffectSecretMonument* e = Make(48);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(light.calls, (std::vector<std::string>{"scale 0.100000"}));
  CTEffectModel* beast = e->GetModel(1);
  ASSERT_NE(beast, nullptr);
  EXPECT_FLOAT_EQ(beast->position.y, -16.0f);
  EXPECT_FLOAT_EQ(beast->scale.x, 0.1f);
  EXPECT_EQ(beast->visible, 0);
  ASSERT_NE(e->GetPicture(), nullptr);
  EXPECT_FLOAT_EQ(e->GetPicture()->m_vColor.w, 0.0f);

  const struct { int32_t state, updates; } timed[] = {{7, 61}, {8, 1}, {9, 30}};
  // The state is asserted before each run because RunState measures whatever state it finds; a
  // skipped state would otherwise show up as a wrong length.
  for (const auto& s : timed) {
    ASSERT_EQ(e->GetSceneState(), s.state);
    EXPECT_EQ(RunState(e), s.updates) << s.state;
  }
  // Entry 0 is the dimming from creation, so the light calls made during the timed states start at
  // 1.
  EXPECT_EQ(light.calls[1], "light 0 228 0 47");
  EXPECT_EQ(light.calls[2], "ambient 1");
  ASSERT_GE(sound.calls.size(), 2u);  // the two placed sounds
  EXPECT_EQ(sound.calls[0], "3d 51 0");
  EXPECT_EQ(sound.calls[1], "3d 52 0");
  RunState(e);  // 10: until model 0 is shown
  EXPECT_FLOAT_EQ(e->GetModel(0)->nodeColour[0].a, 1.0f);
  EXPECT_EQ(e->GetModel(0)->visible, 1);
  RunState(e);  // 11: until model 1 has shrunk away
  EXPECT_FLOAT_EQ(beast->scale.x, 0.0f);
  ASSERT_EQ(e->GetSceneState(), 12);
  EXPECT_EQ(RunState(e), 120);
  EXPECT_EQ(e->GetModel(0), nullptr);
  EXPECT_EQ(light.calls[4], "scale 0.500000");
  EXPECT_EQ(e->GetPicture()->m_nFlags & 0x2u, 0x2u);
  RunState(e);  // 13: the picture fades in
  EXPECT_GE(e->GetPicture()->m_vColor.w, 1.0f);
  EXPECT_EQ(RunState(e), 45);
  RunState(e);  // 15: and out
  ASSERT_EQ(e->GetSceneState(), 16);
  // State 16 takes a single update, after which the effect is gone and e must not be read.
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 0u);
  EXPECT_EQ(light.calls.back(), "scale 1.000000");
}

TEST_F(SecretMonument, ShrinkingModelWaitsForItsSpeeds) {
  CTEffectSecretMonument* e = Make(48);
  while (e->GetModelState(1) != 4) mng->Update();
  // 0.006 grows by 5% a frame: 44 frames to reach 0.05.
  int32_t waited = 0;
  // The scale is checked before each update, so it covers the whole wait. After 43 frames the
  // speed is about 0.0489, after 44 about 0.0513, the first value past 0.05.
  while (e->GetModelState(1) == 4 && waited < 100) {
    EXPECT_FLOAT_EQ(e->GetModel(1)->scale.x, 0.1f);
    mng->Update(), ++waited;
  }
  EXPECT_EQ(waited, 44);
  EXPECT_GE(e->GetSpeedU(1), 0.05f);
}

TEST_F(SecretMonument, WithoutSpeedsTheSceneWaitsInStateEleven) {
  CTEffectSecretMonument* e = Make(48);
  while (e->GetSceneState() != 11) mng->Update();
  // Growth by a percentage cannot leave zero, so the model stays in state 4 and holds the scene in
  // 11, even over 600 frames where 44 would normally do.
  e->SetSpeeds(1, 0, 0);
  for (int32_t f = 0; f < 600; ++f) mng->Update();
  EXPECT_EQ(e->GetSceneState(), 11);
  EXPECT_EQ(e->GetModelState(1), 4);
}

TEST_F(SecretMonument, DeletedEarlyItLeavesTheLightDimmed) {
  CTEffectSecretMonument* e = Make(48);
  while (e->GetSceneState() != 11) mng->Update();
  // Counted while the scene's picture still exists, to compare with after the deletion.
  const uint32_t shown = particles->Count2D();
  mng->ClearAll();
  // The whole list is compared, so a restoring "scale 1.000000" on deletion would fail here.
  EXPECT_EQ(light.calls, (std::vector<std::string>{"scale 0.100000", "light 0 228 0 47", "ambient 1"}));
  // The sprite count is read after a particle update, which gives the manager its turn to drop the
  // released picture.
  particles->Update();
  EXPECT_EQ(particles->Count2D(), shown - 1);  // its picture is released
}

TEST_F(SecretMonument, OnAnotherMapItMakesNothingAndEndsAtOnce) {
  // Taken before the effect is made, so an unchanged count shows that no picture was created.
  const uint32_t sprites = particles->Count2D();
  CTEffectSecretMonument* e = Make(7);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetModel(0), nullptr);
  EXPECT_EQ(mng->CountModels(2), 0u);
  EXPECT_EQ(particles->Count2D(), sprites);
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 0u);
  // Make emptied the logs before creating the effect, so these cover its creation as well as its
  // one update.
  EXPECT_TRUE(light.calls.empty());
  EXPECT_TRUE(sound.calls.empty());
}

}  // namespace
