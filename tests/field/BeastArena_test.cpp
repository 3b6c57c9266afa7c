// The element beast's stage over a field of its arena map: the arena shown
// in place of the map and given back, its collision model released with the
// beast's defeat, the scene settings the field takes, and the sword prop and
// stone pillars placed in the object list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ArenaRecord.h"
#include "core/CMHeapMng.h"
#include "core/PowerState.h"
#include "enemies/bosses/CTBossBankou.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "field/CTItemChest.h"
#include "field/EnemyWorldImp.h"
#include "field/MainMap.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMEventFlags.h"
#include "iface/CMEnemyWorld.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"
#include "tests/common/EventFlagsDouble.h"
#include "tests/enemies/BareBankouMotions.h"
#include "tests/field/FreshFieldTest.h"
#include "tests/field/SyntheticRoom.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgMotion.h"

namespace {

using field::CTBg;

// The smallest model the stage can be handed: a single root node, with parent index -1 and no
// material. The props under test need a model to exist, not to look like anything.
std::vector<uint8_t> BareModel() {
  writers::ModelDesc m;
  m.nodes.push_back({"ROOTNODE", -1, writers::Identity(), {}, false});
  return writers::WriteModel(m);
}

class BeastArena : public FreshFieldTest {
 protected:
  // The save block is in place before the field is made, and the enemy world is bound last, once
  // there is a field for it to act on.
  void SetUp() override {
    FreshFieldTest::SetUp();
    WithSaveBlock();
    MakeField(29);
    BindEnemyWorld(field::GetEnemyWorldImp());
  }
  void TearDown() override {
    // The chain belongs to the fixture, so the field's borrowed pointer is cleared before the base
    // teardown runs.
    field_->packageChain = nullptr;
    FreshFieldTest::TearDown();
  }
  void Release() override {
    // The package goes before the buffer it was built over. A test that skipped WithPack leaves
    // both pointers null, and then neither line frees anything.
    delete chain_;
    if (bytes_) GetHeapMng()->Free(bytes_);
    BindEnemyWorld(nullptr);
  }
  // The sword, the pillar and the arena's collision model in the chain.
  void WithPack() {
    const std::vector<uint8_t> b = writers::WritePackage(
        {{writers::kPackModel, "ken_14.vtr", BareModel(), {}},
         {writers::kPackModel, "sekityuu.vtr", BareModel(), {}},
         {writers::kPackCollision, "ban_mainx.vtc", writers::WriteCollisionMesh(room::MakeRoom().desc), {}}});
    // The vector dies when this function returns, so the package is built over a heap copy that
    // lasts until Release.
    bytes_ = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(b.size()), 16, 1));
    std::memcpy(bytes_, b.data(), b.size());
    chain_ = new CMPackage(bytes_, uint32_t(b.size()), nullptr, 1);
    field_->packageChain = chain_;
  }
  // End() is the sentinel, so the node before it holds the newest record. The list must not be
  // empty here, as there is no check like the one in LastObject.
  CTHitObj* LastRecord() const { return field_->GetHitList()->End()->prev.get()->value.get(); }
  template <class T>
  T* LastObject() const {
    // Null means either an empty list or a last object of another type, so the tests assert on the
    // result before using it.
    ObjList* list = field_->GetObjectList();
    return list->Empty() ? nullptr : dynamic_cast<T*>(list->End()->prev.get()->value.get());
  }

  CMPackage* chain_ = nullptr;
  uint8_t* bytes_ = nullptr;
  enemies::BankouStage& stage_ = enemies::FieldBankouStage();
};

// Part 0 is the normal map and parts 1 to 4 are the arena, so the swap shows as opposite alphas: 0
// against 1 while the arena is up, and the reverse after.
TEST_F(BeastArena, TheArenaTakesTheMapsPlaceUntilTheBeastIsDefeated) {
  WithPack();
  CTBg* const* parts = field::MainMapParts;
  for (int i = 0; i <= 4; ++i) ASSERT_NE(parts[i], nullptr) << i;
  auto sky = new CTBg(nullptr);
  field::MainMapSky = sky;
  // Counted before ShowArena, as the helper below expects exactly one record more than this.
  const uint32_t records = field_->GetHitList()->count;
  // Fog and background start out non-empty, so the null and the zeros checked after the swap can
  // only come from ShowArena.
  field_->fogRecord = field::MapFogRecord();
  field_->backgroundCurrent = field_->backgroundTarget = {0.7f, 0.8f, 1.0f, 0.0f};

  stage_.ShowArena(true);
  EXPECT_FLOAT_EQ(sky->alpha, 0.0f);
  EXPECT_FLOAT_EQ(parts[0]->alpha, 0.0f);
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(parts[i]->alpha, 1.0f) << i;
  EXPECT_EQ(parts[2]->shade, 1);
  EXPECT_FLOAT_EQ(parts[2]->brightness, 0.6f);
  EXPECT_EQ(parts[3]->shade, 0) << "object 2 only";
  EXPECT_EQ(field_->fogRecord, nullptr);
  EXPECT_FLOAT_EQ(field_->backgroundCurrent.r + field_->backgroundCurrent.g + field_->backgroundCurrent.b, 0.0f);
  EXPECT_FLOAT_EQ(field_->backgroundTarget.b, 0.0f) << "nothing eases it back";
  // The helper sets defeat flag 467 and clears it again, so the arena's record is already gone
  // when the map is given back below.
  ExpectArenaHeldUntilTheBeastsDefeat(field_, records);

  stage_.ShowArena(false);
  EXPECT_FLOAT_EQ(sky->alpha, 1.0f);
  EXPECT_FLOAT_EQ(parts[0]->alpha, 1.0f);
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(parts[i]->alpha, 0.0f) << i;
  // The test made this sky itself, so the global is cleared before the object it points at is
  // deleted.
  field::MainMapSky = nullptr;
  delete sky;
}

// WithPack is not called, so the collision model can't be found: the hit list keeps its count, yet
// the parts are still swapped.
TEST_F(BeastArena, WithoutItsCollisionModelTheArenaIsShownAlone) {
  const uint32_t records = field_->GetHitList()->count;
  stage_.ShowArena(true);
  EXPECT_EQ(field_->GetHitList()->count, records);
  EXPECT_FLOAT_EQ(field::MainMapParts[3]->alpha, 1.0f);
}

TEST_F(BeastArena, TheScenesSettingsReachTheField) {
  stage_.SetAmbient(0.1f);
  EXPECT_FLOAT_EQ(field_->ambientCurrent.g, 0.1f);
  EXPECT_FLOAT_EQ(field_->ambientBase.b, 0.1f) << "no play mode brings the map's back";
  EXPECT_FLOAT_EQ(field_->fieldLightDesc.ambient.r, 0.1f) << "the models' light too";
  stage_.SetScreenFilter(120.0f, 0.05f, 4);
  EXPECT_FLOAT_EQ(field_->afterImageTarget, 120.0f);
  EXPECT_FLOAT_EQ(field_->afterImageRate, 0.05f);
  EXPECT_EQ(field_->afterImageMode, 4);
  stage_.SetFilterParameter(150.0f);
  EXPECT_FLOAT_EQ(field_->afterImageGrey, 150.0f);
  stage_.SetFilterSortKey(-1.39f);
  EXPECT_FLOAT_EQ(field_->afterImageDepth, -1.39f);
  stage_.ForceFilterPass();
  EXPECT_EQ(field_->forceAfterImage, 1);
  stage_.SetScreenCentreY(1915.0f);
  EXPECT_FLOAT_EQ(field_->UpdateScreenShake()->offsetY, 1915.0f) << "kept while no shake runs";
}

TEST_F(BeastArena, TheSwordPropStandsInTheObjectListUntilItIsEnded) {
  // Asked for before WithPack on purpose: a missing model gives null and leaves the object list
  // untouched.
  EXPECT_EQ(stage_.MakeSwordProp("ken_14.vtr", {1, 2, 3, 1}), nullptr) << "no model, no prop";
  EXPECT_TRUE(field_->GetObjectList()->Empty());
  WithPack();
  const VtgVector at{100.0f, -2.5f, 40.0f, 1.0f};
  CTObj* made = stage_.MakeSwordProp("ken_14.vtr", at);
  auto* prop = LastObject<CTBg>();
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(static_cast<CTObj*>(prop), made);
  EXPECT_EQ(prop->position.x, at.x);
  EXPECT_EQ(prop->position.y, at.y);
  EXPECT_EQ(prop->position.z, at.z);
  // Standing upright: a quarter turn about x, a tenth of its size.
  const VtgMatrix& m = prop->worldMatrix;
  EXPECT_NEAR(m.col[3].x, at.x, 1e-4f);
  EXPECT_NEAR(m.col[3].y, at.y, 1e-4f);
  // The quarter turn carries the model's y axis onto z: at scale 0.1 the second column has y 0.1 *
  // cos 90 = 0 and z of size 0.1. fabs accepts a turn either way.
  EXPECT_NEAR(m.col[1].y, 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(m.col[1].z), 0.1f, 1e-4f);
  EXPECT_NEAR(m.col[0].x, 0.1f, 1e-4f);
  EXPECT_EQ(prop->Update(), 0);
  // Removal only marks the prop. It is still in the list and can be updated once more, and that
  // Update returns 1 to ask for its removal.
  stage_.RemoveSwordProp(made);
  EXPECT_EQ(prop->Update(), 1) << "the field removes it";
  stage_.RemoveSwordProp(nullptr);
}

TEST_F(BeastArena, PillarsRiseFromWhereTheyArePut) {
  stage_.RaisePillar({0, 0, 0, 1}, {1, 1, 1, 0});
  EXPECT_TRUE(field_->GetObjectList()->Empty()) << "no model, no pillar";
  WithPack();
  const VtgVector at{30.0f, 39.11f, -5.0f, 1.0f}, scale{1.2f, 0.48f, 1.2f, 0.0f};
  stage_.RaisePillar(at, scale);
  auto* pillar = LastObject<field::CTStonePillar>();
  ASSERT_NE(pillar, nullptr);
  EXPECT_EQ(pillar->position.y, at.y);
  EXPECT_EQ(pillar->scale.x, scale.x);
  EXPECT_EQ(pillar->scale.y, scale.y);
  pillar->Update();
  // Up is towards negative y, so a rising pillar's y drops below its starting 39.11.
  EXPECT_LT(pillar->position.y, at.y) << "rising";
}

// The beast itself on the arena map, over the field's own stage: its opening
// scene hands the field its filter and swaps the map for the arena, its
// floor (map background object 3) scrolls, its beam's pillars rise in the
// object list while the screen centre shakes, and its death gives the
// normal map back.
struct Flag395 final : CMEventFlagsDouble {
  // Flag 395 alone reads as set, whatever the test or the beast does to the flags.
  bool Test(int32_t n) override { return n == 395; }
};

TEST_F(BeastArena, TheBeastRunsItsArenaOnTheField) {
  WithPack();
  writers::ModelDesc floorDesc;
  writers::LayerDesc layer;
  // The scroll is checked through this layer's UV offset, so the layer is written with a UV
  // transform.
  layer.uvTransform = true;
  floorDesc.materials.push_back({"Material0001", {layer}});
  floorDesc.nodes.push_back({"ROOTNODE", -1, writers::Identity(), {}, false});
  const std::vector<uint8_t> fb =
      writers::WritePackage({{writers::kPackModel, "ban_main3.vtr", writers::WriteModel(floorDesc), {}}});
  auto* floorBytes = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(fb.size()), 16, 1));
  std::memcpy(floorBytes, fb.data(), fb.size());
  auto* floorPack = new CMPackage(floorBytes, uint32_t(fb.size()), nullptr, 1);
  CTBg* const* parts = field::MainMapParts;
  // The floor model is put straight into part 3, where the beast's scrolling acts on it. It stays
  // inside floorPack, which therefore has to outlive its use here.
  parts[3]->model = static_cast<VtgModelFile*>(CMPackage::FindData(floorPack, "ban_main3.vtr"));
  VtgChunk* floorLayer = VtgMaterial__GetLayer(VtgModel__FindMaterial(&parts[3]->model->root, "Material0001"), 0);
  Flag395 flags;
  BindEventFlags(&flags);
  field_->fogRecord = field::MapFogRecord();

  auto* boss = new enemies::CTBossBankou(nullptr, nullptr, nullptr, {0, 0, 0, 0});
  VtgMotion bare{};
  CTMotionPlayer* m = enemies_test::BareBankouMotions(&bare);
  boss->motion = m;
  // Places the current motion at a fraction of 100 time units, so 0.95 becomes time 95, and clears
  // the ended flag so the handler sees a motion still under way.
  auto phase = [&](float p) {
    CTMotionChannel& c = m->channels[m->current];
    c.time = p * 100.0f;
    c.flags &= ~kMotionEnded;
  };
  // Runs just the handler of the current state, looked up in the beast's own table, so each call
  // advances the scene by one step without the rest of its update.
  auto step = [&] { return (boss->*boss->m_pStateTable[boss->state])(); };

  boss->state = enemies::CTBossBankou::kOpeningScene;
  boss->m_nSceneWait = 30;
  step();
  EXPECT_FLOAT_EQ(field_->afterImageDepth, -1.39f);
  EXPECT_EQ(field_->forceAfterImage, 1);
  step();
  EXPECT_FLOAT_EQ(field_->afterImageTarget, 120.0f);
  EXPECT_EQ(field_->afterImageMode, 4);
  phase(0.2f);
  step();
  EXPECT_FLOAT_EQ(field_->fieldLightDesc.ambient.r, 1.0f);
  phase(0.95f);
  // With the motion at time 95 this one step does the whole swap: map for arena, fog off, ambient
  // down to 0.1 and the collision record added.
  step();
  EXPECT_FLOAT_EQ(parts[0]->alpha, 0.0f);
  EXPECT_FLOAT_EQ(parts[3]->alpha, 1.0f);
  EXPECT_EQ(field_->fogRecord, nullptr);
  EXPECT_FLOAT_EQ(field_->ambientCurrent.r, 0.1f);
  EXPECT_FLOAT_EQ(field_->fieldLights[0].color.r, field_->baseFieldLights[0].color.r) << "the light back";
  EXPECT_EQ(LastRecord()->releaseFlag, -467);
  EXPECT_FLOAT_EQ(field_->afterImageTarget, 0.0f) << "the filter falls";

  // The floor scrolls; the beam's pillars rise while the screen shakes.
  boss->state = enemies::CTBossBankou::kFaceTarget;
  boss->m_nPillars = 60;
  boss->m_vImpact = {40.0f, 19.11f, 10.0f, 1.0f};
  std::vector<float> centres;
  // Only UpdateExtras runs, not the field's own step, so the new pillars stay at the height they
  // were made at: 19.11 + 39.11 = 58.22.
  for (int f = 0; f < 10; ++f) {
    boss->UpdateExtras();
    centres.push_back(field_->projection.offsetY);
  }
  const auto* uv = static_cast<const float*>(VtgLayer__GetUvOffsetData(floorLayer));
  // Ten frames at 0.01 each give 0.10.
  EXPECT_NEAR(uv[1], 0.10f, 1e-4f);
  int32_t pillars = 0;
  for (ObjList::Node* n = field_->GetObjectList()->First(); n != field_->GetObjectList()->End(); n = n->next.get())
    if (auto* p = dynamic_cast<field::CTStonePillar*>(n->value.get())) {
      ++pillars;
      EXPECT_FLOAT_EQ(p->position.y, 19.11f + 39.11f) << "below the impact point";
      EXPECT_LE(std::hypot(p->position.x - 40.0f, p->position.z - 10.0f), 23.0f);
    }
  // Ten frames with one pillar every fifth make two, well short of the 60 in m_nPillars.
  EXPECT_EQ(pillars, 2) << "every fifth frame";
  EXPECT_NE(centres.front(), centres.back());
  // The shake swings the centre around 1912 by at most 5 either way.
  for (float c : centres) EXPECT_LE(std::fabs(c - 1912.0f), 5.0f);

  // The death's fade gives the normal map back.
  boss->state = enemies::CTBossBankou::kDeath;
  boss->m_nStep = 0;
  // Play comes before phase, which writes to whichever channel is current at that moment.
  m->Play(5, 1.0f);
  phase(0.75f);
  EXPECT_EQ(step(), 2u);
  EXPECT_FLOAT_EQ(parts[0]->alpha, 1.0f);
  EXPECT_FLOAT_EQ(parts[3]->alpha, 0.0f);

  delete boss;
  // Only the address is compared: uv is not read through once the beast is deleted.
  EXPECT_NE(VtgLayer__GetUvOffsetData(floorLayer), uv) << "the floor reads its own offset again";
  // The part lets go of the model before the package holding it is deleted, and the bytes under
  // the package are freed last.
  parts[3]->model = nullptr;
  delete floorPack;
  GetHeapMng()->Free(floorBytes);
  // The flags double is a local, so it is unbound before it goes out of scope.
  BindEventFlags(nullptr);
}

}  // namespace
