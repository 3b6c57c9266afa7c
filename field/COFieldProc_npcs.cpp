// Characters by id: story characters with and without close-up faces,
// townspeople by group and look, farm animals, birds and animated props.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/CTFieldNpc.h"
#include "actors/CTNpcTables.h"
#include "actors/CTPlayer.h"
#include "actors/ValObjStandIn.h"
#include "field/AnimalStandIn.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorSlot.h"
#include "field/CTBg.h"
#include "field/CTFieldServices.h"
#include "field/CTHitObj.h"
#include "graphics/CMPackage.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"

namespace {

using actors::NpcFamily;
using actors::NpcSpec;

// Kinds 10, 11 and 14 and the floors a prop may stand on.
constexpr uint32_t Attr(int32_t a) { return 1u << (20 + a); }
constexpr uint32_t kPropGroundMask = (1u << 10) | (1u << 11) | (1u << 14) | Attr(kAttrGround) | Attr(kAttrGrass) |
                                     Attr(kAttrRock) | Attr(kAttrPuddle) | Attr(kAttrWall) | Attr(kAttrBoard) |
                                     Attr(kAttrBridge) | Attr(kAttrInfinity);

void BindModelTextures(VtgModelFile* model) {
  if (!model || VtgModelFile__GetTextureNameCount(model) == 0) return;
  CMTextureMng* textures = CMTextureMng::Get();
  if (textures && textures->GetCount() > 0)
    VtgModelFile__BindTextures(model, textures->GetEntry(0), textures->GetCount());
}

// Every material's alpha-test reference; the layer word at 16 holds it.
int SetReference(uint8_t* layer, uint32_t bits) {
  std::memcpy(layer + 16, &bits, 4);
  return 1;
}
void SetAlphaTest(VtgModelFile* model, float reference) {
  if (!model) return;
  uint32_t bits;
  std::memcpy(&bits, &reference, 4);
  field::ForEachModelMaterial(&model->root, SetReference, bits);
}

// The head the new characters look at: player 1's, else the hero's.
const VtgVector* PlayerHead(COFieldProcImp* field) {
  if (actors::CTPlayer* p = actors::GetPlayer1()) return &p->rec.headPos;
  return field->hero ? &field->hero->actor.rec.headPos : nullptr;
}

void MoveSlot(ObjList& from, ObjList& to, field::CTObj* slot) {
  for (ObjList::Node* n = from.First(); n != from.End(); n = n->next.get())
    if (n->value.get() == slot) {
      from.Erase(n);
      to.Append(slot);
      return;
    }
}

}  // namespace

actors::CTFieldNpc* COFieldProcImp::CreateFieldNpc(const char* modelName, const char* prefix, uint32_t count,
                                                   const uint8_t* table) {
  auto* model = static_cast<VtgModelFile*>(CMPackage::FindData(packageChain, modelName));
  if (!model) {
    // Every character gets a model: the stand-in figure with one message.
    std::fprintf(stderr, "field: character model \"%s\" missing, \"karikari_00.vtr\" stands in\n", modelName);
    model = static_cast<VtgModelFile*>(CMPackage::FindModelOrDummy(packageChain, modelName));
  }
  BindModelTextures(model);
  auto* npc = table ? new actors::CTFieldNpc(model, pictureChain, packageChain, prefix, count, table)
                    : new actors::CTFieldNpc(model, pictureChain, packageChain, prefix, count);
  auto* slot = new field::CTActorSlot(npc);
  slot->owner = this;
  objectList.Append(slot);
  return npc;
}

field::CTBg* COFieldProcImp::CreateFieldProp(const char* modelName, const char* prefix, uint32_t count,
                                             const VtgVector* position) {
  auto* model = static_cast<VtgModelFile*>(CMPackage::FindModelOrDummy(packageChain, modelName));
  field::CTBg* prop;
  if (count != 0) {
    std::vector<std::string> names(count);
    std::vector<const char*> list;
    for (uint32_t i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%03u.vtm", prefix, unsigned(i));
      names[i] = name;
      list.push_back(names[i].c_str());
    }
    list.push_back(nullptr);
    prop = field::CTBg::WithMotion(model, packageChain, list.data());
  } else {
    prop = new field::CTBg(model, pictureChain);
  }
  objectList.Append(prop);
  prop->owner = this;
  prop->status = new ::CTCharStatus(2, 0);
  if (position) {
    prop->position = *position;
    CTHitResult hit{};
    if (services && services->GroundQuery(kPropGroundMask, position, &hit)) prop->position.y = hit.HitPoint().y;
  }
  return prop;
}

::CTObj* COFieldProcImp::LoadNpcs(uint32_t idWord, const VtgVector* position, float yaw) {
  NpcSpec s;
  if (!actors::DecodeNpcId(idWord, &s)) return nullptr;
  const int32_t id = s.id;
  switch (s.family) {
    case NpcFamily::kFieldNpc: {
      actors::CTFieldNpc* npc = CreateFieldNpc(s.model, s.prefix, s.count, s.motionTable);
      if (!npc) return nullptr;
      npc->charId = id;
      if (s.setMaxSpeed) npc->rec.maxSpeed = s.maxSpeed;
      if (s.actionLock) npc->actionLock = 1;
      if (s.face) {
        if (s.swordNo >= 0) npc->swordNo = int8_t(s.swordNo);
        if (s.eyeTexturesFirst) npc->InitEyeTextures(s.eyeTextures, s.eyeFrames);
        npc->InitFace(s.faceMotion);
        if (!s.eyeTexturesFirst) npc->InitEyeTextures(s.eyeTextures, s.eyeFrames);
        npc->InitEyeScroll(s.eyeMaterial);
        npc->blinkTimer = 0, npc->eyeOpen = 1, npc->eyeHalf = 2, npc->autoBlink = 1;
        if (s.hair) npc->InitHairChains(0);
        if (s.hiddenNode) npc->HideNode(s.hiddenNode);
      }
      if (s.visible) {
        npc->alpha = 1.0f;
        npc->distanceFade = 0;
        npc->rec.flags |= actors::AF_NO_CULL;
        SetAlphaTest(npc->model, s.alphaTest);
      }
      npc->SetScale(0.1f, 0.1f, 0.1f);
      if (position) {
        npc->position = *position;
        npc->homePos = *position;
        npc->homePos.w = npc->yaw;
      }
      npc->SetTarget(PlayerHead(this));
      npc->yaw = npc->targetYaw = yaw;
      npc->status->Init(id, 0);
      npc->status->SetDeathless();
      npc->statusType = uint32_t(id);
      if (s.closeUp) {
        npc->SetTarget(nullptr);
        npc->fixedUpright = 1;
        for (ObjList::Node* n = objectList.First(); n != objectList.End(); n = n->next.get())
          if (auto* slot = dynamic_cast<field::CTActorSlot*>(n->value.get()); slot && slot->actor == npc) {
            MoveSlot(objectList, lateObjectList, slot);
            break;
          }
      }
      return npc;
    }
    case NpcFamily::kPropWithMotions:
    case NpcFamily::kPropStill: {
      field::CTBg* prop = CreateFieldProp(s.model, s.prefix, s.count, position);
      if (s.propMotion >= 0 && prop->motion) prop->motion->Play(uint32_t(s.propMotion), 1.0f);
      if (s.propScale != 1.0f) prop->scale = {prop->scale.x * s.propScale, prop->scale.y * s.propScale,
                                              prop->scale.z * s.propScale, prop->scale.w};
      // The dragon's ground shadow comes with the particles.
      prop->rotation.y = yaw;
      prop->scale = {prop->scale.x * 0.1f, prop->scale.y * 0.1f, prop->scale.z * 0.1f, prop->scale.w};
      prop->matrixDirty = 1;
      prop->status->Init(id, 0);
      prop->status->SetDeathless();
      return prop;
    }
    case NpcFamily::kAnimal: {
      auto* model = static_cast<VtgModelFile*>(CMPackage::FindModelOrDummy(packageChain, s.model));
      BindModelTextures(model);
      auto* animal = new field::CTAnimalStandIn(model, packageChain, s.prefix, s.count);
      auto* slot = new field::CTActorSlot(animal);
      slot->owner = this;
      objectList.Append(slot);
      animal->charId = id;
      animal->SetScale(0.1f, 0.1f, 0.1f);
      if (position) animal->position = *position, animal->homePos = *position;
      animal->yaw = animal->targetYaw = yaw;
      animal->status->Init(id, 0);
      animal->statusType = uint32_t(id);
      return animal;
    }
    case NpcFamily::kNone:
      break;
  }
  return nullptr;
}
