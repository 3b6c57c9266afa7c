// The field's players: made from the story characters at the entry point,
// updated and drawn with the objects, and what they ask of the field.
#include <cmath>

#include "actors/CTPlayer.h"
#include "actors/CTPlayerField.h"
#include "actors/PlayerLoader.h"
#include "effects/CMEffectMngImp.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTFieldServices.h"
#include "field/CTHitObj.h"
#include "flow/CMMenuLinks.h"
#include "graphics/CMPackage.h"
#include "graphics/CMTexRegistry.h"
#include "vtg/VtgModel.h"

namespace {

// The player's searches over the field's hit registry and its state.
class FieldPlayerSide final : public actors::CTPlayerField {
 public:
  explicit FieldPlayerSide(COFieldProcImp* field) : field_(field) {}
  void* FindNearby(void* self, uint32_t mask, float maxDistance, VtgVector* centre) override {
    if (!self) return nullptr;
    const VtgVector* at = nullptr;
    CTHitObj* found = CTHitObj::FindNearby(static_cast<CTHitObj*>(self), &at, mask, maxDistance);
    if (found && at && centre) *centre = *at;
    return found;
  }
  void* FindNearbyInCone(void* self, uint32_t mask, float maxDistance, float facing) override {
    return self ? CTHitObj::FindNearbyInCone(static_cast<CTHitObj*>(self), mask, maxDistance, facing) : nullptr;
  }
  bool FindInCone(void* self, const VtgVector& origin, uint32_t mask, VtgVector* position) override {
    if (!self) return false;
    auto* s = static_cast<CTHitObj*>(self);
    const actors::CTValObj* owner = actors::CTValObj::AsActor(s->ownerObject);
    const float facing = owner ? owner->yaw : 0.0f;
    return CTHitObj::FindInCone(s, &origin, position, mask, facing) != 0;
  }
  bool GroundBelow(uint32_t mask, const VtgVector& point, float* y) override {
    if (!field_->services) return false;
    CTHitResult hit{};
    if (!field_->services->GroundQuery(mask, &point, &hit)) return false;
    *y = hit.HitPoint().y;
    return true;
  }
  // The player keeps the point by address and the object may go before it
  // looks elsewhere: it gets a copy that lives as long as the field.
  const VtgVector* NearestTargetHead(const VtgVector& point, float maxDistance) override {
    ObjList::Node* n = field_->FindNearestTarget(&point, maxDistance);
    if (!n) return nullptr;
    lookPoint_ = n->value->position;
    return &lookPoint_;
  }
  float ListenerYaw() override {
    return field_->services ? field_->services->listenerYaw : actors::GetCameraHeading();
  }
  int32_t MapNumber() override { return field_->mapNo; }
  void StartTalk(uint32_t partnerId) override {
    field_->exitKind = int32_t(partnerId & 0x7FFFFFFFu);
    field_->SetExitCode(12);
  }
  bool SceneFlagSet() override {
    const CMEffectMngImp* effects = CMEffectMngImp::Instance();
    return effects && effects->IsSceneFlagSet();
  }
  int32_t GetActivationMode() override { return field_->modeWord; }
  void SetActivationMode(int32_t mode) override { field_->modeWord = mode; }
  // The activation's fade is the screen filter's target and rate.
  void SetActivationFade(float a, float b) override { field_->SetScreenFilterTarget(a, b); }
  void RestoreLights() override { field_->ScaleWorkingLight(1.0f); }
  void ScaleLights(float factor) override { field_->ScaleWorkingLight(factor); }

 private:
  COFieldProcImp* field_;
  VtgVector lookPoint_{0, 0, 0, 1};
};

class FieldLoadHost final : public actors::CTPlayerLoadHost {
 public:
  explicit FieldLoadHost(COFieldProcImp* field) : field_(field) {}
  CMPackage* PackageChain() override { return chain_ ? chain_ : field_->packageChain; }
  CMPictureList* PictureChain() override { return field_->pictureChain; }
  void LoadWeaponPack(uint32_t id) override {
    // A field made without its disc's packages has no character packs either.
    if (!field_->packageChain) return;
    // The pack chains to the field's packages; its models are found through it.
    if (auto* pack = static_cast<CMPackage*>(field_->LoadWeaponPack(id)); pack && pack != field_->packageChain)
      chain_ = pack;
  }

 private:
  COFieldProcImp* field_;
  CMPackage* chain_ = nullptr;
};

FieldPlayerSide* g_side = nullptr;

}  // namespace

actors::CTPlayer* COFieldProcImp::LoadPlayer(uint32_t idWord, uint8_t local) {
  FieldLoadHost host(this);
  actors::CTPlayer* p = actors::LoadPlayer(idWord, local != 0, entryPoint, host);
  if (!p) return nullptr;
  BindRegistryTextures(p->model);
  p->charId = int32_t(idWord & 0xFFFF);  // the actors trace names its character
  p->port.eventByte = 0;
  // Settled onto the floor below the entry, so the camera's first look finds it standing.
  VtgVector still{0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    p->MoveWithCollision(&still);
    if (!(p->rec.flags & actors::AF_AIRBORNE)) break;
  }
  p->TracePlayer();  // where it spawns, in its spawn state
  return p;
}

void COFieldProcImp::CreatePlayers() {
  if (!g_side) g_side = new FieldPlayerSide(this);
  actors::SetPlayerField(g_side);
  const bool versus = mapData && mapData->GetFlag5();
  if (versus) {
    // The creating console's fighter takes the first mark on both consoles;
    // each console's own fighter is player 1 and reads pad slot 2.
    const CMMenuLinks& link = GetMenuLinks();
    link.adhocStartExchange();
    const float* first = VersusStartForMap(mapNo, 0);
    const float* second = VersusStartForMap(mapNo, 1);
    const bool host = link.adhocIsHost();
    if (host) {
      player1 = LoadPlayer(1, 1);
      player2 = LoadPlayer(0x20000001, 0);
    } else {
      player2 = LoadPlayer(1, 0);
      player1 = LoadPlayer(0x20000001, 1);
    }
    const auto place = [](actors::CTPlayer* p, const float* at) {
      if (!p) return;
      p->position = VtgVector{at[0], at[1], at[2], 1.0f};
      p->SetYaw(at[3]);
    };
    place(host ? player1 : player2, first);
    place(host ? player2 : player1, second);
    for (actors::CTPlayer* p : {player1, player2}) {
      if (!p) continue;
      p->padSlot = p == player1 ? 2 : 3;
      p->stanceMode = 1;
      p->swordNo = 29;
      p->SetInputLock(1);
    }
  } else {
    player1 = LoadPlayer(1, 1);
  }
  actors::SetPlayers(player1, player2);
  SetPlayer(player1 ? &player1->port : nullptr);
  ownsPlayer = player1 != nullptr;
}

void COFieldProcImp::DestroyPlayers() {
  if (ownsPlayer) {
    delete player2;
    delete player1;
  }
  player1 = player2 = nullptr, ownsPlayer = 0;
  actors::SetPlayers(nullptr, nullptr);
  actors::SetPlayerField(nullptr);
  delete g_side;
  g_side = nullptr;
}

void COFieldProcImp::UpdatePlayers() {
  for (actors::CTPlayer* p : {player1, player2}) {
    if (!p) continue;
    // The lock written straight into the field's byte reaches the player too.
    if (p->inputLock != playerInputLock && !(flags & kFlagVersus)) p->SetInputLock(playerInputLock);
    p->Update();
  }
}

void COFieldProcImp::DrawPlayers(VtgPacket* packet, bool opaque) {
  for (actors::CTPlayer* p : {player1, player2}) {
    if (!p) continue;
    if (opaque)
      p->DrawOpaque(packet);
    else
      p->DrawTranslucent(packet);
  }
}

void COFieldProcImp::SetPlayerInputLock(uint8_t lock) {
  playerInputLock = lock;
  if (player1 && !(flags & kFlagVersus)) player1->SetInputLock(lock);
}
