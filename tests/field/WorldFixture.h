// The world objects' test fixture: the synthetic room in a hit registry (its
// owner matrix moves the floor), the host stand-in answering by hand, the
// particle manager, the field's main and overlay lists stepped as the field
// steps them, the status links double and a save block for the event flags.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StillObj.h"
#include "SyntheticRoom.h"
#include "WorldParticles.h"
#include "field/CTBreakObj.h"
#include "field/CTPickupItem.h"
#include "field/DiscOwner.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "tests/common/WorldHostStandIn.h"
#include "tests/rules/StatusLinksDouble.h"

namespace world {

using field::CTPickupItem;

class Spot final : public StillObj {
 public:
  Spot(float x, float y, float z) : StillObj(VtgVector{x, y, z, 1.0f}) {}
};

class WorldTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    ASSERT_TRUE(file.ok());
    registry.AddModel(file.file(), 14, floor.m);
    host.useField = false;
    host.list = &list;
    host.overlays = &overlays;
    host.log = &log;
    log.Clear();
    field::SetWorldHost(&host);
    particles.Start();
    field::PickupSoundCooldown() = 0;
    field::BreakSoundCooldown() = 0;
    CreateSaveBlock();
    ClearAllEventFlags();
    SetDefeatFlag(0, false);
    SetDefeatFlag(467, false);
  }
  void TearDown() override {
    DeleteObjects();
    CTHitObj::RemoveDead();
    particles.Stop();
    field::SetWorldHost(nullptr);
    FreeSaveBlock();
    StatusTest::TearDown();
  }
  // Every object of both lists goes.
  void DeleteObjects() {
    for (ObjList* l : {&list, &overlays})
      while (!l->Empty()) {
        field::CTObj* o = l->First()->value.get();
        l->Erase(l->First());
        delete o;
      }
  }
  std::vector<CTPickupItem*> Pickups() {
    std::vector<CTPickupItem*> out;
    for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
      out.push_back(static_cast<CTPickupItem*>(n->value.get()));
    return out;
  }
  // One logic step of the field's lists: the cooldowns, every object, then
  // the dead records go.
  void Step() {
    if (field::PickupSoundCooldown()) field::PickupSoundCooldown()--;
    if (field::BreakSoundCooldown()) field::BreakSoundCooldown()--;
    UpdateList(list);
    UpdateList(overlays);
    CTHitObj::RemoveDead();
  }
  void UpdateList(ObjList& l) {
    for (ObjList::Node* n = l.First(); n != l.End();) {
      field::CTObj* o = n->value.get();
      if (o->Update() == 1) {
        n = l.Erase(n);
        delete o;
      } else {
        n = n->next.get();
      }
    }
  }
  CTPickupItem* Drop(float x, float y, float z, int32_t item = 1) {
    auto* p = new CTPickupItem(nullptr);
    p->position = {x, y, z, 1.0f};
    p->itemNo = uint32_t(item);
    list.Append(p);
    return p;
  }
  // Steps until the pickup rests; the steps taken.
  int32_t Land(CTPickupItem* p) {
    int32_t steps = 0;
    while (p->state == CTPickupItem::kFalling && steps < 200) Step(), ++steps;
    return steps;
  }

  // How many of an item a status holds: a technique's count past item 75,
  // else the pouch's entries of it.
  static int32_t Held(const CTCharStatus& s, uint32_t item) {
    if (item > 75) return s.GetTechniqueCount(int32_t(item) - 75);
    int32_t n = 0;
    for (int32_t e = 0; e < 30; ++e)
      if (s.GetPouchItem(e) == int32_t(item)) n += s.GetPouchCount(e);
    return n;
  }
  // A second actor walks in along x from the room's far side until it has
  // collected every drop (or gone past them).
  void WalkOverDrops(CTCharStatus* walker) {
    walkerAt = {-40.0f, 0.0f, -20.0f, 1.0f};
    host.positions[0] = &walkerAt;
    host.statuses[0] = walker;
    for (int s = 0; s < 120 && !list.Empty(); ++s) {
      walkerAt.x += 0.5f;
      Step();
    }
  }

  room::Room shape = room::MakeRoom();
  room::RoomFile file{shape.desc};
  room::OwnerMatrix floor;  // moves the whole room
  room::Registry registry;
  ObjList list, overlays;
  CMCallLog log;
  field::CTWorldHostStandIn host;
  WorldParticles particles;
  VtgVector walkerAt{};
};

// An actor as the discs and props see it.
class TestOwner final : public field::CTDiscOwner {
 public:
  int32_t GetState() override { return state; }
  float GetYaw() override { return yaw; }
  VtgVector GetGroundNormal() override { return {0.0f, 1.0f, 0.0f, 0.0f}; }
  VtgQuat GetSlopeQuat() override { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  bool IsReleased(int32_t bit) override { return (release >> bit) & 1; }
  void GetBladeMatrix(VtgMatrix* out) override {
    VtgMath__MtxIdentity(out);
    out->col[3] = {-10.0f, -5.0f, -10.0f, 1.0f};
  }
  VtgVector GetBladeDirection() override { return {3.0f, 0.0f, 0.0f, 0.0f}; }
  CTHitObj* GetHitRecord() override { return record; }
  uint8_t GetVersusSide() override { return 0; }
  void SetAttack(int32_t kind) override { calls += "attack(" + std::to_string(kind) + ") "; }
  void SetCurrentAttack() override {}
  uint32_t GetThrowWord() override { return throwWord; }
  void ClearSwordStuck() override { calls += "unstuck "; }
  const char* GetSwordModelName() override { return "ken_00.vtr"; }
  void SetSwordStuck(CTHitObj* target, field::CTObj* prop, const VtgVector* point) override {
    calls += "stuck ";
    stuckTarget = target;
    stuckProp = prop;
    stuckPoint = point;
  }

  int32_t state = 113;
  float yaw = 0.0f;
  uint32_t release = 0;
  uint32_t throwWord = 0;
  CTHitObj* record = nullptr;
  CTHitObj* stuckTarget = nullptr;
  field::CTObj* stuckProp = nullptr;
  const VtgVector* stuckPoint = nullptr;
  VtgVector position{-10.0f, 0.0f, -10.0f, 1.0f};
  std::string calls;
};

}  // namespace world
