// What event scripts set on the field: the two projections, light sets A
// and B, the characters' weapon packs, and walls that are hit records of
// their own: they stop the player until the scene releases them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/CTPlayer.h"
#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/CTActorHitsImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTHitObj.h"
#include "flow/CMEventMng.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMEventScript.h"
#include "iface/CMActorHits.h"
#include "iface/COFieldProc.h"
#include "tests/field/FreshFieldTest.h"
#include "tests/flow/ScriptText.h"

namespace {

class EventSettings : public FreshFieldTest {
 protected:
  void SetUp() override {
    FreshFieldTest::SetUp();
    // Map 10: no phase pack, no gimmicks. The event commands reach the field
    // through the interface.
    events_ = MakeField(10);
  }
  COFieldProc* events_ = nullptr;
};

TEST_F(EventSettings, TheProjectionsScaleTheirExtents) {
  field_->projection.nearDist = 3.0f;
  events_->SetMainProjectionScale(2.0f);
  EXPECT_FLOAT_EQ(field_->projection.nearDist, 10.0f) << "the default record again";
  EXPECT_FLOAT_EQ(field_->projection.farDist, 9000.0f);
  EXPECT_FLOAT_EQ(field_->projection.winX0, -8.1216f);
  EXPECT_FLOAT_EQ(field_->projection.winX1, 8.1216f);
  EXPECT_FLOAT_EQ(field_->projection.winY0, -4.896f);
  EXPECT_FLOAT_EQ(field_->projection.winY1, 4.896f);
  field_->lateProjection.nearDist = 2.5f;
  field_->lateProjection.farDist = 700.0f;
  events_->SetSecondProjectionScale(0.5f);
  EXPECT_FLOAT_EQ(field_->lateProjection.winX0, -0.564f);
  EXPECT_FLOAT_EQ(field_->lateProjection.winX1, 0.564f);
  EXPECT_FLOAT_EQ(field_->lateProjection.winY0, -0.34f);
  EXPECT_FLOAT_EQ(field_->lateProjection.winY1, 0.34f);
  EXPECT_FLOAT_EQ(field_->lateProjection.nearDist, 2.5f) << "near and far stay";
  EXPECT_FLOAT_EQ(field_->lateProjection.farDist, 700.0f);
}

TEST_F(EventSettings, TheLightSetsTakeTheirRecordsAndActiveColours) {
  const VtgVector v{0.1f, 0.2f, 0.3f, 1.0f}, c{0.4f, 0.5f, 0.6f, 0.7f}, k{0.2f, 0.2f, 0.1f, 1.0f};
  struct Set {
    const char* name;
    void (COFieldProc::*select)(int32_t);
    void (COFieldProc::*first)(int32_t, const VtgVector&);
    void (COFieldProc::*second)(int32_t, const VtgVector&);
    void (COFieldProc::*active)(const VtgVector&);
    VtgDirLight* lights;
    VtgLightDesc* desc;
  } sets[] = {
      {"A", &COFieldProc::SelectLightA, &COFieldProc::SetLightColorA, &COFieldProc::SetLightColor2A,
       &COFieldProc::SetActiveLightColorA, field_->fieldLights, &field_->fieldLightDesc},
      {"B", &COFieldProc::SelectLightB, &COFieldProc::SetLightColorB, &COFieldProc::SetLightColor2B,
       &COFieldProc::SetActiveLightColorB, field_->lateLights, &field_->lateLightDesc},
  };
  for (const Set& s : sets) {
    SCOPED_TRACE(s.name);
    (events_->*s.first)(1, v);
    (events_->*s.second)(1, c);
    (events_->*s.active)(k);
    (events_->*s.select)(1);
    EXPECT_FLOAT_EQ(s.lights[1].direction.z, 0.3f);
    EXPECT_FLOAT_EQ(s.lights[1].color.r, 0.4f);
    EXPECT_FLOAT_EQ(s.lights[1].color.a, 0.7f);
    EXPECT_FLOAT_EQ(s.desc->ambient.b, 0.1f);
    EXPECT_EQ(s.desc->dirs.get(), &s.lights[1]) << "the drawing reads the selected record";
    EXPECT_EQ(s.desc->dirCount, 1u);
    // A record the set does not have changes nothing.
    (events_->*s.select)(5);
    (events_->*s.second)(-1, v);
    EXPECT_EQ(s.desc->dirs.get(), &s.lights[1]);
  }
  // Set A's records are the field's base lights too: an effect's dimming
  // comes back to what the script set.
  field_->ScaleWorkingLight(0.5f);
  field_->ScaleWorkingLight(1.0f);
  EXPECT_FLOAT_EQ(field_->fieldLights[1].color.g, 0.5f);
}

TEST_F(EventSettings, ACharacterPackIsLookedUpByItsNumberInTheWeaponTable) {
  std::vector<COFieldProcImp::MapLookup> looked;
  COFieldProcImp::SetLookupLog(&looked);
  for (int32_t n : {2, 5, -1, 0x40000009, 15}) events_->LoadCharacterPack(n);
  COFieldProcImp::SetLookupLog(nullptr);
  std::string names;
  for (const auto& l : looked) names += l.name + " ";
  EXPECT_EQ(names, "mapdata/char/sui_ken.lzs mapdata/char/dde_ken.lzs mapdata/char/muz_ken.lzs ")
      << "5 and -1 are not in the table";
}

TEST_F(EventSettings, AWallIsAHitRecordThatStopsThePlayerUntilReleased) {
  SetActorHits(GetFieldActorHits());  // the player moves against the field's records
  actors::CTPlayer* p = field_->player1;
  ASSERT_NE(p, nullptr);
  const VtgVector start = p->position;
  const VtgVector at{start.x + 12.0f, start.y, start.z, 1.0f}, facing{-1.0f, 0.0f, 0.0f, 1.0f};
  const int32_t records = field_->GetHitList()->count;
  uint32_t* wall = events_->CreateWall(at, facing, 0);
  ASSERT_NE(wall, nullptr);
  *wall |= 0x20000000u;  // a kept wall, as opcode 253 marks it
  EXPECT_EQ(field_->GetHitList()->count, records + 1);
  auto find = [&] {
    HitObjList* hits = field_->GetHitList();
    for (HitObjList::Node* n = hits->First(); n != hits->End(); n = n->next.get())
      if (n->value.get() && &n->value.get()->flags == wall) return n->value.get();
    return static_cast<CTHitObj*>(nullptr);
  };
  CTHitObj* record = find();
  ASSERT_NE(record, nullptr) << "the flag word is a record's of the hit list";
  EXPECT_EQ(record->kind, 15) << "a wall plane";
  EXPECT_NE(*wall & 1u, 0u) << "active";
  auto walk = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      VtgVector v{1.0f, 0.0f, 0.0f, 0.0f};
      p->MoveWithCollision(&v);
    }
  };
  walk(30);
  EXPECT_LT(p->position.x, at.x) << "the wall stops it";
  EXPECT_GT(p->position.x, start.x + 5.0f) << "but not before it";
  // Released: the field drops the record in its next step and the way is free.
  *wall &= ~1u;
  field_->Exec();
  EXPECT_EQ(find(), nullptr);
  walk(30);
  EXPECT_GT(p->position.x, at.x + 5.0f);
  SetActorHits(nullptr);
}

// A field that goes takes its walls with it: the scene keeps no flag word
// of a freed record to clear at its end.
TEST_F(EventSettings, AFieldThatGoesTakesTheScenesWallsWithIt) {
  const std::string text = scripttext::Make("6 1 1\n10\n@1\n10\n");
  CMEventMng::CreateFromText(text.data(), static_cast<uint32_t>(text.size()));
  CMEventScript* script = GetEventMng()->GetScript();
  ASSERT_NE(script, nullptr);
  script->CreateSceneSet();
  CMEventSceneSet* set = script->GetSceneSet();
  uint32_t elsewhere = 1;  // a record of no field of this test
  set->walls[2] = events_->CreateWall({0, 0, 10, 1}, {0, 0, -1, 1}, 0);
  set->fences[1] = events_->CreateWall({0, 0, -10, 1}, {0, 0, 1, 1}, 0);
  set->walls[3] = &elsewhere;
  delete field_;
  field_ = nullptr;
  EXPECT_EQ(set->walls[2], nullptr);
  EXPECT_EQ(set->fences[1], nullptr);
  EXPECT_EQ(set->walls[3], &elsewhere) << "only this field's records are forgotten";
  set->walls[3] = nullptr;
  CMEventMng::Destroy();
}

}  // namespace
