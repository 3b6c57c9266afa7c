// The map table's later maps: extra scenery, door records, lifts, set pieces
// and the props of the gimmicks their backgrounds drive; and the boss-stage
// set pieces.
#include <cstdio>
#include <cstring>

#include "core/CMHeapMng.h"
#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "field/CTBreakObj.h"
#include "field/CTHitObj.h"
#include "field/MainMap.h"
#include "field/WorldHost.h"
#include "graphics/CMRenderHelper.h"
#include "graphics/CTMotionPlayer.h"
#include "particles/ParticleSpawn.h"
#include "rules/CMSaveBlock.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgState.h"

namespace {

using field::CTBg;

// Half turn in radians; the door and yaw angles below are fractions of it, so kPi / 2 is 90
// degrees and 3 * kPi / 4 is 135.
constexpr float kPi = 3.14159265f;

// Returns a pointer into the motion player's matrix array, not a copy, so a collision given it is
// tied to the node itself. A missing part, motion or node gives null, which is also what AddMapHit
// gets for a fixed collision.
const VtgMatrix* PosedNode(CTBg* part, const char* name) {
  if (!part || !part->model || !part->motion || !part->motion->worldMatrices) return nullptr;
  const int node = VtgModelFile__FindNodeIndex(part->model, name);
  return node < 0 ? nullptr : &part->motion->worldMatrices[node];
}

// Keeps the old position.w and overwrites the yaw even when the caller passes none, so a yaw set
// earlier is lost. The fields are written directly, hence the dirty mark on the matrix.
void Place(field::CTObj* object, float x, float y, float z, float yaw = 0.0f) {
  if (!object) return;
  object->position = {x, y, z, object->position.w};
  object->rotation.y = yaw;
  object->matrixDirty = 1;
}

// Passing false for posed does not clear posedNodeFlag; it just leaves it alone. A later call with
// true can therefore add the flag, and a later call with false cannot take it away.
void SwitchOn(CTBg* part, bool posed) {
  if (!part) return;
  part->handlerSwitch = 1;
  if (posed) part->posedNodeFlag = 1;
}

// The part stays in its list and in MainMapParts; zero alpha is also what makes IsMapPartVisible
// answer false for it.
void Hide(CTBg* part) {
  if (part) part->alpha = 0.0f;
}

}  // namespace

// Walks the nodes in model order with one running target. A marker whose 15th character is '0'
// replaces the target, and other markers spawn toward whatever target was last seen, so node order
// matters. The target belongs to the caller and can be carried from one part to the next. The
// result counts the spawning markers, not the target ones.
int32_t field::ScanGuideNodes(CTBg* part, VtgVector* target, GuideSpawn spawn, void* context) {
  if (!part || !part->model || !part->motion || !part->motion->worldMatrices || !target) return 0;
  int32_t count = 0;
  const uint32_t nodes = VtgModelFile__GetNodeCount(part->model);
  for (uint32_t i = 0; i < nodes; ++i) {
    const char* name = VtgModelFile__GetNodeName(part->model, i);
    // The length test guards name[14] below. Index 14 is counted from the start of the name: when
    // the name begins with the nine-character tag, it is the sixth character after the tag.
    if (!name || !std::strstr(name, "CHORUTEN_") || std::strlen(name) < 15) continue;
    const VtgVector& at = part->motion->worldMatrices[i].col[3];
    if (name[14] == '0') {
      *target = at;
    } else {
      // A null callback still counts the markers, so the scan can be run without creating
      // anything.
      if (spawn) spawn(at, *target, context);
      ++count;
    }
  }
  return count;
}

// Stores the target point itself in m_vOffset, not the difference from the spawn point. Spawning
// may yield null, in which case the marker simply has no particle.
void field::SpawnGuideParticle(const VtgVector& at, const VtgVector& target, void*) {
  if (CTParticle* p = SpawnParticle(11, 25, &at)) p->m_vOffset = target;
}

// Looks the id up in a small table and appends the result to backgroundList. An unknown id or
// missing model still gives an object, so callers use the result without a null test. The second
// argument is ignored.
field::CTBg* COFieldProcImp::CreateSetPieceModel(int32_t id, int32_t, const VtgVector* position) {
  struct Piece {
    int32_t id;
    const char* model;
    const char* motions[3];
  };
  // Each motion list must end in null within its three entries, which leaves room for two motions.
  // The {nullptr} row is an empty list.
  static const Piece kPieces[] = {
      {91, "suz_00.vtr", {"s15_suz_tyakuriku1.vtm", "s15_suz_tyakuriku2.vtm", nullptr}},
      {92, "gnb_00.vtr", {"s12_gnb_kaen1.vtm", "s12_gnb_kaen2.vtm", nullptr}},
      {94, "bya_01.vtr", {"s18_bya_koubako.vtm", "s18_bya_okiru.vtm", nullptr}},
      {95, "ryu_00.vtr", {nullptr}},
  };
  const Piece* piece = nullptr;
  for (const Piece& p : kPieces)
    if (p.id == id) piece = &p;
  auto* model = piece ? static_cast<VtgModelFile*>(FindMapFile(piece->model, true)) : nullptr;
  // Without a model the piece is an empty object that draws nothing.
  CTBg* bg = model ? CTBg::WithMotion(model, packageChain, piece->motions) : new CTBg(nullptr);
  // Place also resets the yaw to 0, so a caller that wants the piece turned must set rotation.y
  // after this function returns.
  if (position) Place(bg, position->x, position->y, position->z);
  bg->scale = {0.1f, 0.1f, 0.1f, bg->scale.w};
  bg->litFlag = 1;
  bg->posedNodeFlag = 1;
  backgroundList.Append(bg);
  return bg;
}

// Reached from the default case of RunMapGimmicks, after LoadMainMap has made the parts, the map
// collision and the environment. That order lets a case override fog and ambient. The first part
// may be null, hence the tests on p0 throughout.
void COFieldProcImp::RunLaterMapGimmicks() {
  using namespace field;
  // Points at the shared table rather than copying it, so entries that a case assigns to
  // MainMapParts are visible through p at once.
  CTBg* const* p = MainMapParts;
  CTBg* p0 = p[0];
  auto hitOnNode = [&](const char* file, CTBg* part, const char* node) {
    return AddMapHit(file, PosedNode(part, node), 0);
  };
  // The argument is evaluated before the test on p0, so the collision joins hitList even when
  // there is no part to hold it. A missing file puts null in the slot.
  auto toSlot = [&](int32_t slot, CTHitObj* record) {
    if (p0) p0->hitSlots[slot] = record;
  };
  // Entry 2 of maps 12, 16 and 73 is seen in the dark.
  auto dark = [&]() {
    // Undoes what LoadMainMap's environment step has just set: fog off, first part invisible,
    // clear colour black. It must therefore run after that step. The next map load writes the
    // record's colour again.
    fogRecord = nullptr;
    Hide(p0);
    VtgFogDesc* fog = MapFogRecord();
    fog->color = {0.0f, 0.0f, 0.0f, 0.0f};
    SetClearColour(&fog->color.r);
  };
  // The cast below is unchecked, so the id must be one that LoadGimmicks builds as a CTBreakObj;
  // the calls here pass 697 to 702. Null means that the node was not found or no gimmick came
  // back.
  auto gimmickAtNode = [&](int32_t id, CTBg* part, const char* node) -> field::CTObj* {
    const VtgVector* at = GetModelNodePosition(part, node);
    if (!at) return nullptr;  // no place for it
    // The seals and the gate stones: never skipped, always breakables.
    auto* gimmick = static_cast<field::CTBreakObj*>(LoadGimmicks(id, at, 0.0f));
    // A seal without its collision file has a sphere, which has no names.
    if (CTHitObj* record = gimmick ? gimmick->hit.Get() : nullptr)
      if (record->collision.get()) record->MapAttributes();
    return static_cast<field::CTObj*>(gimmick);
  };
  switch (mapNo) {
    case 12: {
      CTBg* bg = AddMapBg("shn_main2.vtr", &backgroundList);
      Place(bg, 3642.317f, -121.59f, -251.521f);
      // Follows the placed scenery's own matrix, where the map's main collision is given none.
      // AddMapBg returns an object even for a missing file, so bg needs no test.
      AddMapHit("shn_main2.vtc", &bg->worldMatrix, 0);
      if (entryNo == 2) {
        // Base, target and current are written together so that none of the three keeps the
        // ambient from the environment table.
        ambientBase = ambientTarget = ambientCurrent = {1.0f, 1.0f, 1.0f, 1.0f};
        dark();
      }
      SwitchOn(p0, false);
      toSlot(0, AddMapHit("shn_battle.vtc", nullptr, 0));
      break;
    }
    case 16:
    case 73: {
      CTBg* bg = AddMapBg("sdt_main2.vtr", &backgroundList);
      Place(bg, 1171.08f, 395.443f, -12.145f);
      bg->handlerSwitch = 1;
      // The loader gives handlerMap to the main parts but AddMapBg does not, so extra scenery with
      // its switch on is told its map here. Maps 16 and 73 share this case but keep their own
      // numbers.
      bg->handlerMap = mapNo;
      AddMapHit("sdt_main2.vtc", &bg->worldMatrix, 0);
      if (entryNo == 2) dark();
      break;
    }
    case 80: {
      SwitchOn(p0, false);
      const VtgVector at{0.0f, -20.0f, 0.0f, 1.0f};
      // The piece starts invisible and turned by half a turn, and the first part keeps a pointer
      // to it. Map 80 then falls through to take the same four door collisions as maps 17 and 34.
      CTBg* piece = CreateSetPieceModel(92, 1, &at);
      piece->alpha = 0.0f;
      piece->rotation.y = kPi;
      if (p0) p0->linkedObject = piece;
      [[fallthrough]];
    }
    case 17:
    case 34:
      SwitchOn(p0, false);
      // The four door records are loaded together, and the slot number is what tells them apart: 0
      // and 1 are the closed and open pair of one door, 2 and 3 those of the other.
      toSlot(0, AddMapHit("nm2_close_c.vtc", nullptr, 0));
      toSlot(1, AddMapHit("nm2_openx_c.vtc", nullptr, 0));
      toSlot(2, AddMapHit("nm2_close_s.vtc", nullptr, 0));
      toSlot(3, AddMapHit("nm2_openx_s.vtc", nullptr, 0));
      SwitchOn(p0, true);
      break;
    case 21: {
      AddMapBg("cs1_umixx.vtr", &overlayList);
      // One number k ties flag, node, gimmick and part together. For k = 3, flag 371 is tested,
      // the node is mon_Dummy3 on p[2], and the gimmick is 699. A set flag leaves that gimmick
      // out.
      for (int32_t k = 1; k <= 5; ++k) {
        if (TestEventFlag(368 + k)) continue;
        char node[16];
        std::snprintf(node, sizeof node, "mon_Dummy%d", int(k));
        gimmickAtNode(696 + k, p[k - 1], node);
      }
      // Kept apart from the loop above because that one skips parts whose flag is set, while these
      // switches and indices are needed either way.
      for (int16_t k = 0; k < 5; ++k) {
        SwitchOn(p[k], false);
        if (p[k]) p[k]->variantIndex = k;
      }
      break;
    }
    case 23:
      toSlot(0, AddMapHit("ss1_tobir.vtc", nullptr, 0));
      SwitchOn(p0, true);
      // With the flag set, the two nodes vanish and the collision is not loaded, so sight and
      // obstacle go together.
      if (TestEventFlag(463)) {
        if (p0) p0->HideNode("taki"), p0->HideNode("mon_01");
      } else {
        AddMapHit("ss1_byoub.vtc", p0 ? &p0->worldMatrix : nullptr, 0);
      }
      break;
    case 25:
      // The linked piece exists just when this flag is set; otherwise linkedObject is left as it
      // was. The two collision slots are filled in both cases.
      if (TestEventFlag(409)) {
        SwitchOn(p0, false);
        const VtgVector at{0.0f, 22.0f, 475.0f, 1.0f};
        CTBg* piece = CreateSetPieceModel(94, 1, &at);
        if (p0) p0->linkedObject = piece;
      }
      SwitchOn(p0, false);
      toSlot(0, AddMapHit("ck2_battle.vtc", nullptr, 0));
      toSlot(1, AddMapHit("ck2_door.vtc", nullptr, 0));
      break;
    case 26:
    case 56: {
      SwitchOn(p0, true);
      // The collision follows a matrix of its own instead of a model node. The part's record and
      // the hit object receive the same pointer, so a change made through one is what the other
      // sees. It starts as identity, meaning no displacement; without a first part it stays null.
      VtgMatrix* moving = nullptr;
      if (p0) {
        moving = static_cast<VtgMatrix*>(GetHeapMng()->Alloc(sizeof(VtgMatrix), 16, 1));
        VtgMath__MtxIdentity(moving);
        p0->record = moving;  // freed with the part
      }
      AddMapHit("ss2_ainxx.vtc", moving, 0);
      if (TestEventFlag(416)) {
        if (p0) p0->HideNode("doorL"), p0->HideNode("doorR");
      } else {
        AddMapHit("ss2_tobir.vtc", nullptr, 0);
      }
      break;
    }
    case 29:
      if (TestEventFlag(364)) {
        if (p0) p0->HideNode("doorL"), p0->HideNode("doorR");
      } else {
        AddMapHit("ck3_door.vtc", nullptr, 0);
      }
      // These two fill slots 3 and 4 and must come before the loop that hides slots 1 to 4. Slot 0
      // alone is left visible among the first five.
      MainMapParts[3] = AddMapBg("ban_main3.vtr", &backgroundList);
      MainMapParts[4] = AddMapBg("ban_main4.vtr", &backgroundList);
      for (int i = 1; i <= 4; ++i) Hide(p[i]);
      break;
    case 30:
    case 58:
    case 74:
      if (p0) p0->posedNodeFlag = 1;
      if (TestEventFlag(484)) {
        // Opened doors are turned by 90 degrees and get no collision, because this one is a fixed
        // file that would still block the doorway.
        if (p0) p0->RotateNode("doorL", 'Z', kPi / 2), p0->RotateNode("doorR", 'Z', kPi / 2);
      } else {
        AddMapHit("tk1_tobir.vtc", nullptr, 0);
      }
      if (TestEventFlag(483)) Place(AddMapBg("xx_ship2.vtr", &backgroundList), -206.94f, 11.03f, -27.65f, kPi / 2);
      if (TestEventFlag(485)) Place(AddMapBg("tk1_kobun_02.vtr", &backgroundList), -86.82f, 9.16f, -2.36f);
      break;
    case 63:
      // Map 63 adds its battle collision first, then shares the rest with maps 35, 62 and 64.
      SwitchOn(p0, false);
      toSlot(0, AddMapHit("suk_battle.vtc", nullptr, 0));
      [[fallthrough]];
    case 35:
    case 62:
    case 64:
      for (int i = 0; i < 2; ++i)
        if (p[i]) p[i]->SetAlphaTestThreshold(0.01f);
      AddMapBg("suk_kasan.vtr", &overlayList);
      // The two lights beside the stage, already in their glowing step.
      for (const float x : {-80.0f, 80.0f}) {
        const VtgVector at{x, -88.0f, 0.0f, 1.0f};
        if (CTParticle* light = SpawnParticle(81, 51, &at)) light->m_nPhase = 2;
      }
      break;
    case 37:
      SwitchOn(p0, true);
      // Just the upper door is kept in a slot; the two main doors are tied to their nodes and are
      // found through hitList alone.
      toSlot(0, hitOnNode("tf1_dorup.vtc", p0, "door_up"));
      hitOnNode("tf1_mdor1.vtc", p0, "door_main01");
      hitOnNode("tf1_mdor2.vtc", p0, "door_main02");
      break;
    case 39:
    case 52:
    case 53:
    case 54:
    case 55:
      SwitchOn(p0, true);
      toSlot(0, hitOnNode("tf2_dorup.vtc", p0, "door_up"));
      toSlot(1, hitOnNode("tf2_dordw.vtc", p0, "door_down"));
      break;
    case 43: {
      CTBg* water = AddMapBg("hl_umix1.vtr", &overlayList);
      water->handlerSwitch = 1;
      water->handlerMap = mapNo;
      break;
    }
    case 44: {
      CTBg* water = AddMapBg("hl_umix2.vtr", &overlayList);
      water->handlerSwitch = 1;
      // Water and flood share map 44, so variantIndex is what separates them: 1 for the water, 0
      // for the flood.
      water->variantIndex = 1;
      water->handlerMap = mapNo;
      CTBg* flood = AddMapBg("hl_gekyu.vtr", &backgroundList);
      flood->handlerSwitch = 1;
      flood->variantIndex = 0;
      flood->handlerMap = mapNo;
      if (!TestEventFlag(367)) Hide(flood);
      // Slot 7 is the last of the table. Storing the flood there lets IsMapPartVisible(7) report
      // whether it is showing.
      MainMapParts[7] = flood;
      AddMapBg("hl_hansa.vtr", &overlayList);
      break;
    }
    case 46:
      // Two conditions act on this barrier: event flag 358 decides now whether it is made, and 464
      // is stored, negated, as its release flag.
      if (!TestEventFlag(358)) AddMapHit("tf3_baria.vtc", nullptr, 464);
      SwitchOn(p0, true);
      hitOnNode("tf3_doorx.vtc", p0, "door_tf3");
      for (int32_t k = 1; k <= 5; ++k) {
        char node[8];
        std::snprintf(node, sizeof node, "mon_0%d", int(k));
        // Copied: the next node lookup overwrites the shared vector.
        const VtgVector* found = GetModelNodePosition(p0, node);
        const VtgVector at = found ? *found : VtgVector{0.0f, 0.0f, 0.0f, 1.0f};
        // The stone needs both a found node and flag 375 unset, while the prop is made regardless
        // and falls back to the origin. Slot k - 1 pairs the two, so a prop can stand beside a
        // null stone.
        field::CTObj* stone = found && !TestEventFlag(375) ? gimmickAtNode(702, p0, node) : nullptr;
        CTBg* prop = AddMapBg("tf3_pnaka.vtr", &backgroundList);
        Place(prop, at.x, at.y, at.z);
        if (p0) p0->gimmickSlots[k - 1] = stone, p0->propSlots[k - 1] = prop;
      }
      break;
    case 48:
      SwitchOn(p0, true);
      if (p0 && TestEventFlag(477)) {
        p0->RotateNode("door_n01", 'Z', 3 * kPi / 4);
        p0->RotateNode("door_n02", 'Z', -3 * kPi / 4);
      }
      // The door collisions are added whether or not the leaves were turned, since they follow the
      // nodes and so move out of the way with them.
      hitOnNode("ns2_dorn1.vtc", p0, "door_n01");
      hitOnNode("ns2_dorn2.vtc", p0, "door_n02");
      if (p0 && TestEventFlag(478)) {
        p0->RotateNode("door_s01", 'Z', -3 * kPi / 4);
        p0->RotateNode("door_s02", 'Z', 3 * kPi / 4);
      }
      hitOnNode("ns2_dors1.vtc", p0, "door_s01");
      hitOnNode("ns2_dors2.vtc", p0, "door_s02");
      toSlot(0, AddMapHit("ns2_cdeck.vtc", nullptr, 0));
      break;
    case 59: {
      CTBg* water = AddMapBg("tkr_mizux.vtr", &backgroundList);
      water->SetMaterialByte51(24);
      water->alpha = 0.99f;
      break;
    }
    case 61: {
      SwitchOn(p0, true);
      static const char* const kIslands[5] = {"tum_Asima.vtr", "tum_Bsima.vtr", "tum_Csima.vtr", "tum_Dsima.vtr",
                                              "tum_Esima.vtr"};
      CTBg* centre = AddMapBg("tum_kotou.vtr", &backgroundList);
      if (p0) p0->SetLinkedObject(centre, 0);
      // Link 0 is the centre and links 1 to 10 are the islands. Five models serve ten islands: k =
      // 2 and k = 7 both give index 1, tum_Bsima.vtr.
      for (int32_t k = 1; k <= 10; ++k) {
        CTBg* island = AddMapBg(kIslands[(k - 1) % 5], &backgroundList);
        if (p0) p0->SetLinkedObject(island, k);
      }
      CTBg* ship = AddMapBg("tk1_kobun_01.vtr", &backgroundList);
      Place(ship, -1200.0f, -3.0f, -1900.0f, -1.89f);
      if (p0) p0->linkedObject = ship;
      break;
    }
    case 78:
      AddMapBg("ck5_kasan.vtr", &overlayList);
      SwitchOn(p0, true);
      break;
    case 79:
      // Loading this map sets a flag that map 21 tests for k = 4, so gimmick 700 no longer appears
      // there. The next test likewise shares flag 373, gimmick 701 and mon_Dummy5 with k = 5 of
      // that map, but takes the node from p[1].
      SetEventFlag(372);
      if (!TestEventFlag(373)) gimmickAtNode(701, p[1], "mon_Dummy5");
      break;
    default:
      break;
  }
}
