// What the actors put into the field: the item thrown from the hand, the
// event sword and the activation rings, each an object of the field's list
// that lives as long as its actor keeps it; and the player's side of the
// field: the activation's fade, the dimmed and restored lights, and the
// effect manager's scene flag that lets the ledge jump start.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/CTActorProps.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerField.h"
#include "actors/CTValObj.h"
#include "core/PowerState.h"
#include "effects/CMEffectMngImp.h"
#include "field/ActorPropsImp.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTSwordProp.h"
#include "field/CTThrowObj.h"
#include "tests/field/FreshFieldTest.h"

namespace {

constexpr float kPi = 3.14159265f;

class ActorProps : public FreshFieldTest {
 protected:
  void SetUp() override {
    FreshFieldTest::SetUp();
    actors::SetActorProps(field::GetFieldActorProps());
    MakeField(10);  // no phase pack and no gimmicks
  }
  void Release() override { actors::SetActorProps(nullptr); }
  // The object appended last to the field's list, as T (null otherwise).
  template <class T>
  T* Last() {
    ObjList* list = field_->GetObjectList();
    if (list->Empty()) return nullptr;
    ObjList::Node* n = list->First();
    while (n->next.get() != list->End()) n = n->next.get();
    return dynamic_cast<T*>(n->value.get());
  }
  size_t Count() {
    size_t k = 0;
    ObjList* list = field_->GetObjectList();
    for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get()) ++k;
    return k;
  }
};

TEST_F(ActorProps, TheItemModelLeavesTheHandAlongTheFacingAndGoesOff) {
  actors::CTValObj a(nullptr, nullptr, nullptr, 0);
  a.position = {10.0f, -3.0f, 20.0f, 1.0f};
  a.yaw = 0.5f;
  a.ShowItemModel();
  auto* o = Last<field::CTThrowObj>();
  ASSERT_NE(o, nullptr) << "the item is an object of the field's list";
  EXPECT_EQ(o->kind, field::CTThrowObj::kItem23);
  EXPECT_EQ(o->owner, &a);
  EXPECT_EQ(o->shown, 1);
  // Thrown flat along the facing (over no ground it is lobbed from further back).
  const float d = -kPi / 2.0f - 0.5f;
  EXPECT_NEAR(o->flightVelocity.x, 0.8f * std::cos(d), 1e-5f);
  EXPECT_NEAR(o->flightVelocity.z, 0.8f * std::sin(d), 1e-5f);
  // The field steps it to its end: it never settles, blinks from its 61st
  // step of flight and goes off 26 steps later.
  const size_t before = Count();
  int32_t steps = 0;
  while (Count() == before && steps < 200) field_->Exec(), ++steps;
  EXPECT_EQ(Count(), before - 1);
  EXPECT_GT(steps, 60);
  EXPECT_LT(steps, 100);
}

TEST_F(ActorProps, TheEventSwordFollowsItsActorWhileTheFlagLasts) {
  actors::CTValObj a(nullptr, nullptr, nullptr, 0);
  VtgMath__MtxIdentity(&a.world);
  a.world.col[3] = {5.0f, 6.0f, 7.0f, 1.0f};
  a.ShowEventSword();
  EXPECT_NE(a.rec.flags & actors::AF_EVENT_SWORD, 0u);
  auto* s = Last<field::CTSwordProp>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->isEvent, 1);
  EXPECT_FLOAT_EQ(s->scale.x, 10.0f);
  EXPECT_FLOAT_EQ(s->rotation.y, -2.670354f);
  EXPECT_EQ(s->owner, nullptr) << "no thrower";
  EXPECT_EQ(s->Update(), 0);
  EXPECT_FLOAT_EQ(s->anchor.x, 5.0f) << "it sits on its actor";
  EXPECT_FLOAT_EQ(s->anchor.z, 7.0f);
  a.world.col[3].x = 9.0f;
  EXPECT_EQ(s->Update(), 0);
  EXPECT_FLOAT_EQ(s->anchor.x, 9.0f) << "and moves with it";
  a.HideEventSword();
  EXPECT_EQ(s->Update(), 1) << "ends with the flag";

  // One whose actor went ends as if the flag were gone.
  field::CTSwordProp* orphan = nullptr;
  {
    actors::CTValObj b(nullptr, nullptr, nullptr, 0);
    b.ShowEventSword();
    orphan = Last<field::CTSwordProp>();
    ASSERT_NE(orphan, nullptr);
    ASSERT_NE(orphan, s);
    EXPECT_EQ(orphan->Update(), 0);
  }
  EXPECT_EQ(orphan->Update(), 1);
}

TEST_F(ActorProps, TheActivationRingsFollowTheirOwnerUntilItLeavesTheSummon) {
  struct Row {
    bool player;
    int32_t kind, watched, level;
  } rows[] = {{true, 0, 114, 2}, {false, 1, 104, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    actors::CTValObj party(nullptr, nullptr, nullptr, 0);
    actors::CTValObj& a = row.player ? *field_->player1 : party;
    ASSERT_EQ((a.rec.flags & actors::AF_PLAYER) != 0, row.player);
    a.position = {30.0f, -2.0f, 40.0f, 1.0f};
    a.yaw = 1.0f;
    a.rec.state = row.watched;
    field_->modeWord = 0;
    a.StartActivation("ryu_hatu.vtr", row.level);
    auto* m = Last<field::CTActivationModel>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, row.kind);
    EXPECT_EQ(m->level, row.level);
    EXPECT_FLOAT_EQ(m->scale.x, 1.5f);
    EXPECT_FLOAT_EQ(m->rotation.y, 1.0f - kPi);
    EXPECT_EQ(field_->modeWord, 1) << "the field holds still for the scene";
    a.position.x = 33.0f;
    EXPECT_EQ(m->Update(), 0);
    EXPECT_EQ(m->state, 0);
    EXPECT_FLOAT_EQ(m->position.x, 33.0f);
    EXPECT_FLOAT_EQ(m->position.y, -15.0f) << "13 above its owner";
    a.rec.state = 1;
    int32_t steps = 0;
    while (m->Update() == 0 && steps < 40) ++steps;
    EXPECT_EQ(m->state, 2);
    EXPECT_LT(steps, 40) << "the rings grow, fade and end";
  }
  // An owner that goes ends its rings where they stood.
  field::CTActivationModel* m = nullptr;
  {
    actors::CTValObj c(nullptr, nullptr, nullptr, 0);
    c.position = {1.0f, 2.0f, 3.0f, 1.0f};
    c.rec.state = 104;
    c.StartActivation("ryu_hatu.vtr", 1);
    m = Last<field::CTActivationModel>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Update(), 0);
  }
  m->Update();
  EXPECT_EQ(m->state, 2);
  EXPECT_FLOAT_EQ(m->position.x, 1.0f);
}

TEST_F(ActorProps, ThePlayersFieldDimsAndRestoresTheLightsAndFade) {
  actors::CTPlayerField* side = actors::GetPlayerField();
  ASSERT_TRUE(field_->SetFieldLightColour(0, {0.8f, 0.6f, 0.4f, 1.0f}));
  side->ScaleLights(0.35f);
  EXPECT_FLOAT_EQ(field_->fieldLights[0].color.r, 0.28f);
  EXPECT_FLOAT_EQ(field_->fieldLights[0].direction.y, -1.2f * 0.35f);
  side->ScaleLights(0.3f);
  EXPECT_FLOAT_EQ(field_->fieldLights[0].color.g, 0.18f) << "from the saved copy, not the last dimming";
  side->RestoreLights();
  EXPECT_FLOAT_EQ(field_->fieldLights[0].color.b, 0.4f);
  EXPECT_FLOAT_EQ(field_->fieldLights[0].direction.x, -1.0f);

  // A player that gets its input lock during a summon puts the field back.
  actors::CTPlayer* p = field_->player1;
  ASSERT_NE(p, nullptr);
  p->rec.state = 114;
  field_->modeWord = 1;
  side->ScaleLights(0.5f);
  field_->afterImageTarget = 0.8f;
  field_->afterImageRate = 0.5f;
  p->SetInputLock(1);
  EXPECT_EQ(field_->modeWord, 0);
  EXPECT_FLOAT_EQ(field_->afterImageTarget, 0.0f);
  EXPECT_FLOAT_EQ(field_->afterImageRate, 0.02f);
  EXPECT_FLOAT_EQ(field_->fieldLights[0].color.r, 0.8f);
  p->SetInputLock(0);
}

TEST_F(ActorProps, TheEffectManagersSceneFlagStartsTheLedgeJump) {
  // The game's effect manager, as the start-up binds it.
  delete field_;
  BindEffectMng(CreateEffectMngImp, DestroyEffectMngImp);
  field_ = field::CreateField(0, &holder_);
  CMEffectMngImp* effects = CMEffectMngImp::Instance();
  ASSERT_NE(effects, nullptr);
  actors::CTPlayer* p = field_->player1;
  ASSERT_NE(p, nullptr);
  field_->mapNo = 24;
  p->position = {644.12f, -53.22f, 368.0f, 1.0f};
  p->rec.state = 103;
  EXPECT_FALSE(actors::GetPlayerField()->SceneFlagSet());
  EXPECT_EQ(p->TryLedgeJump(p->rec), 0);
  effects->SetSceneFlag(1);
  EXPECT_TRUE(actors::GetPlayerField()->SceneFlagSet());
  ASSERT_EQ(p->TryLedgeJump(p->rec), 1);
  EXPECT_EQ(p->rec.state, 126);
  EXPECT_FLOAT_EQ(p->rec.velocity.y, -0.707105f);
  delete field_;
  field_ = nullptr;
  BindEffectMng(nullptr, nullptr);
}

}  // namespace
