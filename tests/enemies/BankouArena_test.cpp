// The beast's side of its arena: the floor material it scrolls (and the run
// ended when the floor lacks it), the settings its scenes hand the field,
// the alpha-tested fade of its death, the sword prop it can be asked about,
// and the pillars that strike in its name.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BankouFixture.h"
#include "enemies/EnemyState.h"
#include "graphics/CMPackage.h"
#include "tests/common/HeldPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace {

using enemies::BankouStage;
using enemies::CTBossBankou;
using enemies_test::BankouTest;

// A model of named materials, each with its layers (UV transform on).
struct MaterialModel {
  // Owns the bytes that model and the chunks from Material() point into, so a test must keep the
  // MaterialModel alive for as long as it reads any of them.
  std::unique_ptr<testutil::WrittenPackage> pack;
  VtgModelFile* model = nullptr;

  // Each pair is a material name and its layer count. A count of 0 writes a material with no
  // layer, which the death test needs.
  explicit MaterialModel(const std::vector<std::pair<std::string, int>>& materials) {
    writers::ModelDesc m;
    for (const auto& [name, layers] : materials) {
      writers::MaterialDesc d{name, {}};
      for (int i = 0; i < layers; ++i) {
        writers::LayerDesc l;
        l.uvTransform = true;
        d.layers.push_back(l);
      }
      m.materials.push_back(d);
    }
    m.nodes.push_back({"ROOTNODE", -1, writers::Identity(), {}, false});
    pack = std::make_unique<testutil::WrittenPackage>(
        std::vector<writers::PackageEntry>{{writers::kPackModel, "floor.vtr", writers::WriteModel(m), {}}});
    model = static_cast<VtgModelFile*>(CMPackage::FindData(pack->package.get(), "floor.vtr"));
  }
  VtgChunk* Material(const char* name) const { return VtgModel__FindMaterial(&model->root, name); }
  // The counter sits at a byte offset inside the chunk's data, so it is copied out rather than
  // read through a cast pointer, which could be misaligned.
  static uint16_t Counter(const VtgChunk* material) {
    uint16_t c;
    std::memcpy(&c, VtgChunk__GetData(material) + kVtgMaterialCounter, sizeof c);
    return c;
  }
};

// The settings the boss hands the field, in order.
struct SceneStage final : BankouStageDouble {
  std::vector<std::string> settings;
  VtgModelFile* arena = nullptr;
  enemies_test::PointObj prop;
  std::vector<CTObj*> removed;
  float filterLevel = 0;
  bool reach = false;
  bool BattleCheck() override { return true; }  // the boss camera set up already
  // std::to_string writes a float with six decimals, so an expected call has to be spelled like
  // "filter(120.000000)" or "key(-1.390000)" to match.
  void Note(const char* what, float v) { settings.push_back(std::string(what) + "(" + std::to_string(v) + ")"); }
  void ForceFilterPass() override { settings.push_back("pass"); }
  void SetScreenFilter(float target, float, int32_t kind) override {
    Note("filter", target);
    Note("kind", float(kind));
  }
  void SetFilterTarget(float target) override { Note("target", target); }
  void SetFilterParameter(float v) override { Note("parameter", v); }
  void SetFilterSortKey(float k) override { Note("key", k); }
  void SetAmbient(float level) override { Note("ambient", level); }
  void ScaleLights(float s) override { Note("lights", s); }
  void ShowArena(bool on) override { Note("arena", on ? 1.0f : 0.0f); }
  float FilterLevel() override { return filterLevel; }
  VtgModelFile* ArenaModel() override { return arena; }
  bool ReachFor(const VtgVector&) override { return reach; }
  // The prop is a member of the stage, so the boss gets a pointer it must not free. That is why
  // RemoveSwordProp only notes the pointer, and a test can compare it with this address.
  CTObj* MakeSwordProp(const char*, const VtgVector& at) override {
    prop.at = at;
    return &prop;
  }
  void RemoveSwordProp(CTObj* p) override { removed.push_back(p); }
  bool Saw(const std::string& call) const {
    for (const std::string& c : settings)
      if (c == call) return true;
    return false;
  }
};

// The base SetUp makes the boss with the fixture's own stage bound; binding the scene afterwards
// replaces that one, so later calls are recorded here and the base's stage sees none of them.
// TearDown deletes the boss before the scene is destroyed.
class BankouArena : public BankouTest {
 protected:
  void SetUp() override {
    BankouTest::SetUp();
    enemies::BindBankouStage(&scene);
  }
  // A second boss made on the arena map over the stage's floor (the
  // fixture's own boss was made off it).
  std::unique_ptr<CTBossBankou> OnArena(VtgModelFile* floor) {
    // Map and floor have to be in place before the constructor runs, because the floor's material
    // and layer are looked up there. The map stays set for the rest of the test.
    field.world.map = CTBossBankou::kArenaMap;
    scene.arena = floor;
    return std::make_unique<CTBossBankou>(nullptr, nullptr, nullptr, VtgVector{0, 0, 0, 0});
  }
  SceneStage scene;
};

TEST_F(BankouArena, TheArenaFloorScrollsAndGetsItsOwnOffsetBack) {
  MaterialModel floor({{"Material0001", 2}, {"Rock", 1}});
  VtgChunk* material = floor.Material("Material0001");
  VtgChunk* layer = VtgMaterial__GetLayer(material, 0);
  // The boss points the layer at an offset of its own while it lives. This pointer is kept to show
  // that the swap happened and that it was undone.
  void* own = VtgLayer__GetUvOffsetData(layer);
  ASSERT_NE(own, nullptr);
  const uint16_t counter = MaterialModel::Counter(material);
  void* second = VtgLayer__GetUvOffsetData(VtgMaterial__GetLayer(material, 1));
  const uint16_t rock = MaterialModel::Counter(floor.Material("Rock"));
  {
    // The inner scope destroys the boss while the floor still stands. A layer left pointing at the
    // boss's offset would dangle from then on.
    std::unique_ptr<CTBossBankou> b = OnArena(floor.model);
    b->state = CTBossBankou::kFaceTarget;
    b->motion = nullptr;
    // The offset moves 0.01 a frame, so 30 frames give 0.30.
    for (int f = 0; f < 30; ++f) b->UpdateExtras();
    auto* uv = static_cast<const float*>(VtgLayer__GetUvOffsetData(layer));
    ASSERT_NE(uv, own);
    EXPECT_FLOAT_EQ(uv[0], 0.0f);
    EXPECT_NEAR(uv[1], 0.30f, 1e-4f);
    // The sum is an int, so it is cut back to 16 bits to match a counter that has wrapped past
    // 65535.
    EXPECT_EQ(MaterialModel::Counter(material), uint16_t(counter + 30)) << "one change a frame";
    EXPECT_EQ(VtgLayer__GetUvOffsetData(VtgMaterial__GetLayer(material, 1)), second) << "layer 0 only";
    // Another 75 frames make 105 in all: 1.05, less 1 at the wrap, leaves 0.05. The wider
    // tolerance allows for the rounding of that many additions.
    for (int f = 30; f < 105; ++f) b->UpdateExtras();
    EXPECT_NEAR(uv[1], 0.05f, 1e-3f) << "one less at 1";
    EXPECT_EQ(MaterialModel::Counter(floor.Material("Rock")), rock) << "that material only";
  }
  EXPECT_EQ(VtgLayer__GetUvOffsetData(layer), own) << "the floor outlives the boss";
}

TEST_F(BankouArena, OffTheArenaTheFloorIsLeftAlone) {
  MaterialModel floor({{"Material0001", 1}});
  VtgChunk* layer = VtgMaterial__GetLayer(floor.Material("Material0001"), 0);
  void* own = VtgLayer__GetUvOffsetData(layer);
  // The floor is on offer here, but this boss was made before any arena map was set, so its frames
  // must not pick the layer up.
  scene.arena = floor.model;
  boss->state = CTBossBankou::kFaceTarget;
  for (int f = 0; f < 5; ++f) boss->UpdateExtras();
  EXPECT_EQ(VtgLayer__GetUvOffsetData(layer), own);
  // On the arena without a background object 3 there is nothing to scroll.
  std::unique_ptr<CTBossBankou> b = OnArena(nullptr);
  b->state = CTBossBankou::kFaceTarget;
  b->motion = nullptr;
  b->UpdateExtras();
  EXPECT_EQ(b->m_pArenaLayer, nullptr);
}

using BankouArenaDeathTest = BankouArena;

TEST_F(BankouArenaDeathTest, AFloorWithoutItsMaterialOrLayerEndsTheRun) {
  // In this style the child process runs the test again from its start up to the statement under
  // test, instead of going on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* material;
    int layers;
    const char* message;
  } cases[] = {{"Material0002", 1, "Not found material \"Material0001\""}, {"Material0001", 0, "Not found Layer 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    MaterialModel floor({{c.material, c.layers}});
    // The redirection happens in the child alone, so the parent's output is untouched. Making the
    // boss is enough to end the run; no frame is needed.
    EXPECT_EXIT(
        {
          // Said on the standard output; the check reads the error output.
          dup2(STDERR_FILENO, STDOUT_FILENO);
          std::unique_ptr<CTBossBankou> b = OnArena(floor.model);
        },
        testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(BankouArena, TheScenesHandTheFieldTheirFilterAndTheArena) {
  SetUpBoss();
  flags.start = true;
  // The scene's pause lasts 30 frames, so starting the count at 30 lets the first step leave it at
  // once.
  boss->m_nSceneWait = 30;
  Step();  // step 0
  Step();  // step 1: the roar
  SetPhase(0.2f);
  Step();  // step 2 -> 3
  EXPECT_TRUE(scene.Saw("ambient(1.000000)"));
  StepAt(0.95f);
  ASSERT_EQ(boss->m_nStep, 4);
  const std::vector<std::string> want = {
      "pass", "key(-1.390000)", "pass", "filter(120.000000)", "kind(4.000000)", "ambient(1.000000)"};
  ASSERT_GE(scene.settings.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // Each search starts again from the front, so this loop shows that a call was made, not when.
    // The order is checked below for the arena, lights and ambient calls.
    size_t at = 0;
    while (at < scene.settings.size() && scene.settings[at] != want[i]) ++at;
    EXPECT_LT(at, scene.settings.size()) << want[i];
  }
  // The arena shown, then the light back and the ambient dimmed.
  size_t arena = 0;
  while (arena < scene.settings.size() && scene.settings[arena] != "arena(1.000000)") ++arena;
  // If the arena call was never made, the index equals the size and this stops the test before the
  // two reads past it.
  ASSERT_LT(arena + 2, scene.settings.size());
  EXPECT_EQ(scene.settings[arena + 1], "lights(1.000000)");
  EXPECT_EQ(scene.settings[arena + 2], "ambient(0.100000)");

  // The element scene sets its filter's parameter and forces the pass too.
  scene.settings.clear();
  boss->state = CTBossBankou::kElementScene;
  boss->m_nStep = 0;
  Step();
  EXPECT_EQ(scene.settings[0], "pass");
  EXPECT_TRUE(scene.Saw("parameter(138.000000)"));
  EXPECT_FALSE(scene.Saw("arena(1.000000)"));
}

TEST_F(BankouArena, TheDeathFadeIsAlphaTestedOnEveryLayer) {
  MaterialModel body({{"Body", 2}, {"Mane", 1}});
  SetUpBoss();
  flags.start = true;
  boss->model = body.model;
  // 31 is 1+2+4+8+16, all five parts broken; together with zero HP the stagger ends in death
  // rather than in more fighting.
  EndStagger(0, 31);
  ASSERT_EQ(boss->state, CTBossBankou::kDeath);
  // True only if both materials have these values on every layer. The exact float comparison works
  // because the value is stored and read back without arithmetic.
  auto layersAre = [&](uint8_t test, float alpha) {
    for (const char* name : {"Body", "Mane"}) {
      VtgChunk* m = body.Material(name);
      for (uint32_t j = 0; j < VtgMaterial__GetLayerCount(m); ++j) {
        const uint8_t* l = VtgChunk__GetData(VtgMaterial__GetLayer(m, j));
        float a;
        std::memcpy(&a, l + kVtgLayerAlpha, sizeof a);
        if (l[kVtgLayerAlphaTest] != test || a != alpha) return false;
      }
    }
    return true;
  };
  // Taken before both steps, so a rise of exactly one also shows that the step at 0.6 left the
  // material alone.
  const uint16_t before = MaterialModel::Counter(body.Material("Mane"));
  StepAt(0.6f);
  EXPECT_FALSE(layersAre(7, 0.01f)) << "not before phase 0.7";
  StepAt(0.75f);
  EXPECT_TRUE(layersAre(7, 0.01f));
  EXPECT_EQ(MaterialModel::Counter(body.Material("Mane")), uint16_t(before + 1));
  EXPECT_TRUE(scene.Saw("arena(0.000000)")) << "the normal map returns";
}

TEST_F(BankouArena, TheSwordPropCanBeAskedForWhileItStands) {
  FacingInElement(1, 900);  // part 0
  VtgVector at{};
  EXPECT_FALSE(BankouStage::FindSwordProp(&at));
  boss->m_vCamFocusA = *barrier->GetPartPosition(0);
  scene.reach = true;
  Frame();
  scene.reach = false;
  ASSERT_EQ(boss->m_nBarrierPhase, 2);
  // The frame that took the sword is not counted: 59 frames later there is still no prop, and the
  // 60th brings it.
  for (int f = 0; f < 59; ++f) Frame();
  EXPECT_FALSE(BankouStage::FindSwordProp(&at)) << "not before the sword timer's 60";
  Frame();
  ASSERT_TRUE(BankouStage::FindSwordProp(&at));
  const VtgVector& part = *barrier->GetPartPosition(0);
  EXPECT_FLOAT_EQ(at.x, part.x);
  // Up is negative y here, so raising the prop subtracts.
  EXPECT_FLOAT_EQ(at.y, part.y - 2.5f) << "raised by 2.5";
  EXPECT_FLOAT_EQ(scene.prop.at.y, at.y);
  // A null position is allowed and asks only whether the prop stands.
  EXPECT_TRUE(BankouStage::FindSwordProp(nullptr));
  // The window runs out: the prop is taken away.
  for (int f = 0; f < 10; ++f) Frame();
  ASSERT_EQ(boss->m_nBarrierPhase, 3);
  // The window lasts the rest of the phase plus 600 frames; cutting the timer to 1 makes the next
  // frame its last.
  boss->m_nBarrierTimer = 1;
  Frame();
  ASSERT_EQ(boss->m_nBarrierPhase, 4);
  ASSERT_EQ(scene.removed.size(), 1u);
  EXPECT_EQ(scene.removed[0], &scene.prop);
  EXPECT_FALSE(BankouStage::FindSwordProp(&at));
}

TEST_F(BankouArena, ThePillarsStrikeInTheLiveBeastsName) {
  EXPECT_EQ(enemies::GetEnemyState().pillarBoss, boss);
  {
    auto second = std::make_unique<CTBossBankou>(nullptr, nullptr, nullptr, VtgVector{0, 0, 0, 0});
    EXPECT_EQ(enemies::GetEnemyState().pillarBoss, second.get());
  }
  // The fixture's boss is still alive, but the slot is cleared and not handed back to it.
  EXPECT_EQ(enemies::GetEnemyState().pillarBoss, nullptr) << "none strike for a beast that is gone";
}

}  // namespace
