// Characters by id: story characters with and without close-up faces,
// townspeople by group and look, farm animals, birds and animated props.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/CTFieldNpc.h"
#include "actors/CTNpcTables.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "core/CMHeapMng.h"
#include "enemies/CTAnimal.h"
#include "field/CTEnemySlot.h"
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
using actors::NpcDesc;

// Characters are made only while the heap's largest free block exceeds this.
constexpr uint32_t kCharacterHeapReserve = 2u << 20;

// Kinds 10, 11 and 14 and the floors a prop may stand on.
constexpr uint32_t Attr(int32_t a) { return 1u << (20 + a); }
constexpr uint32_t kPropGroundMask = (1u << 10) | (1u << 11) | (1u << 14) | Attr(kAttrGround) | Attr(kAttrGrass) |
                                     Attr(kAttrRock) | Attr(kAttrPuddle) | Attr(kAttrWall) | Attr(kAttrBoard) |
                                     Attr(kAttrBridge) | Attr(kAttrInfinity);

// The head the new characters look at: player 1's.
const VtgVector* PlayerHead() {
  actors::CTPlayer* p = actors::GetPlayer1();
  return p ? &p->rec.headPos : nullptr;
}

// The slot that holds the actor in the list, or null.
field::CTActorSlot* HoldingSlot(ObjList& list, const actors::CTValObj* actor, ObjList::Node** node) {
  for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
    if (auto* slot = dynamic_cast<field::CTActorSlot*>(n->value.get()); slot && slot->actor == actor) {
      *node = n;
      return slot;
    }
  return nullptr;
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
  BindRegistryTextures(model);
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
    StandOnGround(&prop->position);
  }
  return prop;
}

bool COFieldProcImp::StandOnGround(VtgVector* point) {
  CTHitResult hit{};
  if (!services || !services->GroundQuery(kPropGroundMask, point, &hit)) return false;
  point->y = hit.HitPoint().y;
  return true;
}

::CTObj* COFieldProcImp::LoadNpcs(uint32_t idWord, const VtgVector* position, float yaw) {
  NpcDesc s;
  if (!actors::DecodeNpcId(idWord, &s)) return nullptr;
  // The heap stops the game when a request fails, and a character takes
  // dozens of them: a crowd may not eat the room the rest of the field needs.
  if (const uint32_t room = GetHeapMng()->GetMaxFreeSize(); room < kCharacterHeapReserve) {
    if (!heapShortSaid)
      std::fprintf(stderr, "field: character 0x%08x not made: the game heap is down to %u KB (said once per field)\n",
                   unsigned(idWord), unsigned(room / 1024));
    heapShortSaid = 1;
    return nullptr;
  }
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
        npc->InitFace(s.faceMotion);
        // The eye material first, but for the one character whose textures come first.
        if (s.eyeTexturesFirst) npc->InitEyeTextures(s.eyeTextures, s.eyeFrames);
        npc->InitEyeScroll(s.eyeMaterial);
        if (!s.eyeTexturesFirst) npc->InitEyeTextures(s.eyeTextures, s.eyeFrames);
        npc->blinkTimer = 0, npc->eyeOpen = 1, npc->eyeHalf = 2, npc->autoBlink = 1;
        if (s.hair) npc->InitHairChains(0);
        if (s.hiddenNode) npc->HideNode(s.hiddenNode);
      }
      if (s.visible) {
        npc->alpha = 1.0f;
        npc->distanceFade = 0;
        npc->rec.flags |= actors::AF_NO_CULL;
        field::SetModelAlphaTest(npc->model, s.alphaTest);
      }
      npc->SetScale(0.1f, 0.1f, 0.1f);
      if (position) {
        npc->position = *position;
        npc->homePos = *position;
        npc->homePos.w = npc->yaw;
      }
      // Looked at without SetTarget's flush of the spawn state: the spawn
      // waits for the first update, when the id's type and the close-up's
      // upright byte are set.
      npc->rec.lookTarget = PlayerHead();
      npc->lookWeight = 0.0f;
      // The idle turns toward facingTarget: it keeps the facing it is placed with.
      npc->yaw = npc->targetYaw = npc->facingTarget = yaw;
      npc->status->Init(id, 0);
      npc->status->SetDeathless();
      npc->statusType = uint32_t(id);
      ObjList::Node* node = nullptr;
      field::CTActorSlot* slot = HoldingSlot(objectList, npc, &node);
      if (slot) slot->Mirror();  // the searches over the list see it where it stands
      if (s.closeUp) {
        npc->rec.lookTarget = nullptr;
        npc->rec.lookBack = 0.1f;
        npc->fixedUpright = 1;
        if (slot) objectList.Erase(node), lateObjectList.Append(slot);
      }
      return npc;
    }
    case NpcFamily::kPropWithMotions:
    case NpcFamily::kPropStill: {
      field::CTBg* prop = CreateFieldProp(s.model, s.prefix, s.count, position);
      if (s.propMotion >= 0 && prop->motion) prop->motion->Play(uint32_t(s.propMotion), 1.0f);
      if (s.propScale != 1.0f) prop->scale = {prop->scale.x * s.propScale, prop->scale.y * s.propScale,
                                              prop->scale.z * s.propScale, prop->scale.w};
      if (s.groundShadow) {
        // The dragon's ground shadow: it follows the prop and fades with it.
        actors::CTParticleRequest shadow;
        shadow.kind = 4, shadow.textureSet = 35;
        shadow.position = prop->position;
        shadow.size = {60.0f, 60.0f, 60.0f, 0.0f};
        shadow.parameter = 0.3f;
        shadow.follow = &prop->position;
        shadow.followAlpha = &prop->alpha;
        shadow.owner = prop;
        actors::SpawnParticle(shadow);
      }
      prop->rotation.y = yaw;
      prop->scale = {prop->scale.x * 0.1f, prop->scale.y * 0.1f, prop->scale.z * 0.1f, prop->scale.w};
      prop->matrixDirty = 1;
      prop->status->Init(id, 0);
      prop->status->SetDeathless();
      return prop;
    }
    case NpcFamily::kAnimal: {
      auto* model = static_cast<VtgModelFile*>(CMPackage::FindModelOrDummy(packageChain, s.model));
      BindRegistryTextures(model);
      auto* animal = new enemies::CTAnimal(model, pictureChain, packageChain, s.prefix, s.count);
      animal->SetScale(0.1f, 0.1f, 0.1f);
      if (position) animal->position = *position, animal->m_vHome = *position;
      animal->rotation.y = yaw;
      animal->position.w = yaw;
      auto* slot = new field::CTEnemySlot(animal);
      slot->owner = this;
      objectList.Append(slot);
      return animal;
    }
    case NpcFamily::kNone:
      break;
  }
  return nullptr;
}
