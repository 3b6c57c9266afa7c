// The main map loader: parts, collision, sky, environment, the per-map
// gimmicks, the entry point and the guide particles.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "field/CTHitObj.h"
#include "field/MainMap.h"
#include "graphics/CMPackage.h"
#include "graphics/CMRenderHelper.h"
#include "graphics/CTMotionPlayer.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgState.h"

namespace field {

// Quick access to the parts that the object lists hold. The loader fills the slots from 0 up, and
// some gimmick cases put extra scenery in higher ones. A slot may be null, so test before use.
CTBg* MainMapParts[8] = {};
// Null on a map without a sky file.
CTBg* MainMapSky = nullptr;

// Drops the pointers without deleting anything. It runs first in a load so that a map with fewer
// parts does not see slots from the one before.
void ClearMainMap() {
  for (CTBg*& p : MainMapParts) p = nullptr;
  MainMapSky = nullptr;
}

// The result points to one static vector that the next successful call overwrites, so copy it
// before looking up another node. The object's own position is not added. A missing object, model,
// name or node prints the message and gives null.
VtgVector* GetModelNodePosition(CTObj* object, const char* nodeName) {
  static VtgVector position;
  const VtgModelFile* model = object ? object->model : nullptr;
  const int node = model && nodeName ? VtgModelFile__FindNodeIndex(model, nodeName) : -1;
  if (node < 0) {
    std::printf("そんなノード無いです:\"%s\"\n", nodeName ? nodeName : "");
    return nullptr;
  }
  // Takes the posed matrix where a motion player has one, otherwise the model's rest matrix, so
  // objects without motions still answer.
  const VtgMatrix* m = object->motion && object->motion->worldMatrices
                           ? &object->motion->worldMatrices[node]
                           : VtgModelFile__GetRestWorldMatrix(model, uint32_t(node));
  if (!m) return nullptr;
  // Model axes to world axes.
  position = {m->col[3].x, -m->col[3].z, m->col[3].y, m->col[3].w};
  return &position;
}

}  // namespace field

namespace {

using field::CTBg;

// The colour, two (distance, amount) pairs: the loader rewrites the colour
// and the distances.
VtgFogDesc g_fog = {{1, 1, 1, 0}, 600, 0, 10000, 1};

// Finds materials by name and gives them their byte and alpha thresholds. The loader calls it for
// the main parts and the sky; scenery from AddMapBg does not go through it.
void ApplyMaterialTags(CTBg* bg) {
  bg->SetMaterialByte51ByName(24, "KABUSE");
  bg->SetAlphaTestThresholdByName("KABUSE", 0.2f);
  bg->SetAlphaTestThresholdByName("HIKAKU0.1", 0.1f);
}

}  // namespace

// Hands out the one shared record for writing. fogRecord may point to the same record, so changes
// made here reach the fog in use.
VtgFogDesc* field::MapFogRecord() { return &g_fog; }

namespace {
std::vector<COFieldProcImp::MapLookup>* g_lookups = nullptr;
}  // namespace

// The log is borrowed: the caller must keep the vector alive until it passes null, which turns
// recording off.
void COFieldProcImp::SetLookupLog(std::vector<MapLookup>* log) { g_lookups = log; }

void COFieldProcImp::NoteLookup(const char* name, bool found, bool required) {
  if (g_lookups) g_lookups->push_back({name, found, required});
}

// Searches the package slots in rising order and then the chain, and the first match wins, so a
// lower slot overrides a later one. The lookup is recorded whether it succeeds or fails; quiet
// silences the message but not the record.
void* COFieldProcImp::FindMapFile(const char* name, bool required, bool quiet) {
  void* data = nullptr;
  for (int i = 0; i < kPackageSlots && !data; ++i)
    if (packageSlots[i]) data = CMPackage::FindData(packageSlots[i], name);
  if (!data && packageChain) data = CMPackage::FindData(packageChain, name);
  NoteLookup(name, data != nullptr, required);
  if (!data && required && !quiet) std::fprintf(stderr, "field: map %d lacks \"%s\"\n", mapNo, name);
  return data;
}

// Makes a collision record and appends it to hitList. A null follow is used for collision that
// does not move with anything. Callers that keep the result must accept null for a missing file.
CTHitObj* COFieldProcImp::AddMapHit(const char* name, const VtgMatrix* follow, int32_t releaseDefeatFlag) {
  auto* file = static_cast<const VtgCollision*>(FindMapFile(name, true));
  if (!file) return nullptr;  // no record for a missing file
  auto* record = new CTHitObj;
  record->SetModel(follow, 14, file, 1.0f, nullptr, nullptr);
  // Stored negated, so 466 becomes -466. Zero means no release flag and leaves the field as
  // constructed.
  if (releaseDefeatFlag) record->releaseFlag = -releaseDefeatFlag;
  hitList.Append(record);
  return record;
}

// The limit 8 is the size of MainMapParts and must change with it. An out-of-range index, an empty
// slot and a part with zero alpha all give false.
bool COFieldProcImp::IsMapPartVisible(int32_t i) {
  const field::CTBg* part = i >= 0 && i < 8 ? field::MainMapParts[i] : nullptr;
  return part && part->alpha > 0.0f;
}

const VtgMatrix* COFieldProcImp::GetMapPartNodeMatrix(int32_t i, const char* node) {
  const field::CTBg* part = i >= 0 && i < 8 ? field::MainMapParts[i] : nullptr;
  if (!part || !part->model || !node) return nullptr;
  // Not the shared identity: a missing node must not stand at the origin.
  const int n = VtgModelFile__FindNodeIndex(part->model, node);
  // The index from the lookup serves just as proof that the node exists; the matrix is then
  // fetched by name.
  return n < 0 ? nullptr : part->GetNodeMatrix(node);
}

// Returns an object in every case, even when the placeholder is missing too, so callers use it
// without a test. With a null list nothing here keeps the object, and it is left to the caller.
field::CTBg* COFieldProcImp::AddMapBg(const char* name, ObjList* list) {
  auto* model = static_cast<VtgModelFile*>(FindMapFile(name, true, true));
  if (!model) {
    std::fprintf(stderr, "field: map %d lacks \"%s\", using the placeholder\n", mapNo, name);
    // Looked up as optional, so a missing placeholder does not print a second message.
    model = static_cast<VtgModelFile*>(FindMapFile("karikari_00.vtr", false));
  }
  auto* bg = new CTBg(model, pictureChain);
  if (list) list->Append(bg);
  return bg;
}

// The order matters: parts come first because gimmicks turn their nodes and fill their slots, and
// the environment comes before the gimmicks because some of them replace its fog and ambient. The
// object lists are not emptied here. The part count must not exceed the eight slots of
// MainMapParts.
void COFieldProcImp::LoadMainMap() {
  using namespace field;
  ClearMainMap();
  // 1. Part count.
  partCount = MainMapPartCount(mapNo);
  // 2. Parts.
  for (int32_t i = 0; i < partCount; ++i) {
    char name[32];
    // A lone part has no number in its file name; otherwise numbers start at 1, so slot 0 is
    // main_map1.vtr.
    if (partCount == 1)
      std::snprintf(name, sizeof name, "main_map.vtr");
    else
      std::snprintf(name, sizeof name, "main_map%d.vtr", int(i + 1));
    auto* model = static_cast<VtgModelFile*>(FindMapFile(name, true, true));
    if (!model) {
      std::fprintf(stderr, "field: map %d lacks \"%s\", using the placeholder\n", mapNo, name);
      model = static_cast<VtgModelFile*>(FindMapFile("karikari_00.vtr", false));
    }
    static const char* const kNoMotions[] = {nullptr};
    CTBg* part = model ? CTBg::WithMotion(model, packageChain, kNoMotions) : new CTBg(nullptr);
    ApplyMaterialTags(part);
    // Gimmick cases switch handlers on later without repeating the map number for these parts.
    part->handlerMap = mapNo;
    MainMapParts[i] = part;
    backgroundList.Append(part);
  }
  // 3. The map's status object.
  if (MainMapParts[0] && !MainMapParts[0]->status) MainMapParts[0]->status = new CTCharStatus(98, 0);
  // 4. Map collision.
  AddMapHit("main_map.vtc", nullptr, 0);
  // 5. Sky (optional).
  if (auto* sky = static_cast<VtgModelFile*>(FindMapFile("main_sky.vtr", false))) {
    auto* bg = new CTBg(sky, pictureChain);
    (mapNo == 56 ? objectList : skyList).Append(bg);
    ApplyMaterialTags(bg);
    // Set whichever list took the sky, so map 56, whose sky goes among the objects, is reached the
    // same way.
    MainMapSky = bg;
  }
  // 6. Environment.
  const MapEnv& env = MapEnvFor(mapNo);
  // A fogEnd of zero means no fog. The two distances are scaled differently: a start of 1000 and
  // an end of 5000 give 400 and 1000. distance0 therefore stays below distance1 just while
  // fogStart is under half of fogEnd.
  if (env.fogEnd != 0.0f) {
    g_fog.distance0 = env.fogStart * 0.4f;
    g_fog.distance1 = env.fogEnd * 0.2f;
    fogRecord = &g_fog;
  } else {
    fogRecord = nullptr;
  }
  // Written even when fog is off, because the background fields and the clear colour below are
  // taken from this record.
  g_fog.color.r = env.background[0];
  g_fog.color.g = env.background[1];
  g_fog.color.b = env.background[2];
  // Base, target and current get the same colour, so the map begins with no difference left to
  // blend from the previous one.
  backgroundBase = backgroundTarget = backgroundCurrent = g_fog.color;
  SetClearColour(&g_fog.color.r);
  ambientBase = ambientTarget = ambientCurrent = {env.ambient[0], env.ambient[1], env.ambient[2], 1.0f};
  // 7. Per-map gimmicks.
  RunMapGimmicks();
  // 8. Entry point.
  const MapEntry& entry = MapEntryFor(mapNo, entryNo);
  entryPoint[0] = entry.x, entryPoint[1] = entry.y, entryPoint[2] = entry.z, entryPoint[3] = entry.yaw;
  // 9. Guide particles along the marker nodes.
  VtgVector target{0.0f, 0.0f, 0.0f, 1.0f};
  for (int32_t i = 0; i < partCount; ++i) ScanGuideNodes(MainMapParts[i], &target, SpawnGuideParticle, nullptr);
}

namespace {

// The posed matrix of the part's node (null without one).
const VtgMatrix* NodeMatrix(field::CTBg* part, const char* name) {
  // Each link is tested because a part can lack a model or a motion player; the null result then
  // goes on to AddMapHit as a collision with nothing to follow.
  if (!part || !part->model || !part->motion || !part->motion->worldMatrices) return nullptr;
  const int node = VtgModelFile__FindNodeIndex(part->model, name);
  return node < 0 ? nullptr : &part->motion->worldMatrices[node];
}

// Sets flags and never clears them, so a case may call it twice and end with both.
void SwitchPosed(field::CTBg* part, bool posed) {
  if (!part) return;
  part->handlerSwitch = 1;
  if (posed) part->posedNodeFlag = 1;
}

}  // namespace

// Handles its own list of map numbers and passes the rest to RunLaterMapGimmicks. A number listed
// in both would stop here and never reach the later cases. Parts are tested for null before direct
// use, since the part count differs by map.
void COFieldProcImp::RunMapGimmicks() {
  using namespace field;
  constexpr float kPi = 3.14159265f;
  CTBg* p0 = MainMapParts[0];
  CTBg* const* p = MainMapParts;
  auto hitOnNode = [&](const char* file, CTBg* part, const char* node) {
    return AddMapHit(file, NodeMatrix(part, node), 0);
  };
  // Without a first part the collision is not loaded at all, because the slot assignment holds the
  // load.
  auto battle = [&](const char* file) {
    SwitchPosed(p0, false);
    if (p0) p0->hitSlots[0] = AddMapHit(file, nullptr, 0);
  };
  switch (mapNo) {
    case 1:
      SwitchPosed(p[3], true);
      // Loaded without a flag test; 466 is handed to the record as its release flag instead.
      AddMapHit("ne3_gatex.vtc", nullptr, 466);
      AddMapBg("ne3_tambo.vtr", &overlayList);
      SwitchPosed(p[1], true);
      if (p[1] && TestEventFlag(465)) {
        p[1]->RotateNode("door_L", 'Z', 3 * kPi / 4);
        p[1]->RotateNode("door_R", 'Z', 3 * kPi / 4);
      }
      // Added whether the doors are open or shut: the collision follows each leaf's node, so
      // leaves turned by 135 degrees take it with them.
      hitOnNode("ne3_tobirL.vtc", p[1], "door_L");
      hitOnNode("ne3_tobirR.vtc", p[1], "door_R");
      break;
    case 32:
      // Map 32 is map 2 with a battle collision. The shared case then adds the posed flag that
      // this helper leaves out.
      battle("sw1_battle.vtc");
      [[fallthrough]];
    case 2:
      SwitchPosed(p0, true);
      if (!TestEventFlag(461)) AddMapHit("sw1_gatex.vtc", nullptr, 0);
      break;
    case 3:
      SwitchPosed(p0, true);
      AddMapHit("ne1_gatex.vtc", nullptr, 469);
      for (const char* f : {"ne1_ikexx.vtr", "ne1_kemur.vtr", "ne1_nijix.vtr"}) AddMapBg(f, &overlayList);
      if (p[4]) SwitchPosed(p[4], false), p[4]->state = 1;
      break;
    case 4:
    case 76:
      if (p0) p0->posedNodeFlag = 1;
      if (p0 && TestEventFlag(362)) {
        p0->RotateNode("doorL", 'Z', kPi / 2);
        p0->RotateNode("doorR", 'Z', -kPi / 2);
      }
      hitOnNode("sw2_tobi1.vtc", p0, "doorL");
      hitOnNode("sw2_tobi2.vtc", p0, "doorR");
      break;
    case 5:
      SwitchPosed(p0, true);
      // Flag 452 clears the whole group: once it is set, neither fence, door nor gate is made, and
      // flags 469 and 471 are not looked at.
      if (!TestEventFlag(452)) {
        AddMapBg("se1_sakux.vtr", &backgroundList);
        AddMapHit("se1_sakux.vtc", nullptr, 0);
        if (TestEventFlag(469)) {
          if (p[2]) p[2]->HideNode("door_ue");
          if (p[3]) p[3]->HideNode("door_sita");
        } else {
          AddMapHit("se1_doorx.vtc", nullptr, 0);
        }
        if (!TestEventFlag(471)) AddMapHit("se1_gatex.vtc", nullptr, 0);
      }
      break;
    case 7: {
      // The entry picks the lit part and its light overlay.
      int32_t hiddenA = 0, hiddenB = 2;
      const char* light = "se2_ligh2.vtr";
      // One of the first three parts stays visible. Entry 5 leaves part 2 with light 3; entries 1,
      // 2 and 7 upward leave part 0 with light 1; others, such as 3 or 6, leave part 1 with light
      // 2.
      if (entryNo == 5) {
        hiddenA = 0, hiddenB = 1, light = "se2_ligh3.vtr";
      } else if (entryNo == 1 || entryNo == 2 || entryNo >= 7) {
        hiddenA = 1, hiddenB = 2, light = "se2_ligh1.vtr";
      }
      if (p[hiddenA]) p[hiddenA]->alpha = 0;
      if (p[hiddenB]) p[hiddenB]->alpha = 0;
      AddMapBg(light, &overlayList);
      const struct {
        int32_t flag;
        const char* model;
        const char* hit;
      } kLocks[] = {{470, "se2_garki.vtr", "se2_garki.vtc"},
                    {472, "se2_monx2.vtr", "se2_monx2.vtc"},
                    {474, "se2_monx1.vtr", "se2_monx1.vtc"},
                    {475, "se2_monx3.vtr", "se2_monx3.vtc"}};
      // Each obstacle depends on its own flag, and model and collision are added or skipped
      // together so that nothing invisible blocks the way.
      for (const auto& lock : kLocks) {
        if (TestEventFlag(lock.flag)) continue;
        AddMapBg(lock.model, &backgroundList);
        AddMapHit(lock.hit, nullptr, 0);
      }
      battle("se2_battle.vtc");
      break;
    }
    case 6:
      if (p[2] && !TestEventFlag(412)) p[2]->HideNode("mon_gogyo");
      break;
    case 8:
    case 60:
      SwitchPosed(p0, true);
      if (p0 && TestEventFlag(385)) {
        p0->RotateNode("doorL", 'Z', -3 * kPi / 4);
        p0->RotateNode("doorR", 'Z', 3 * kPi / 4);
      }
      hitOnNode("sw3_tobi1.vtc", p0, "doorL");
      hitOnNode("sw3_tobi2.vtc", p0, "doorR");
      AddMapHit("sw3_gatex.vtc", nullptr, 468);
      AddMapBg("sw3_gusxx.vtr", &overlayList);
      AddMapBg("sw3_mizux.vtr", &overlayList);
      break;
    case 9:
    case 75:
      SwitchPosed(p0, true);
      if (!TestEventFlag(459)) AddMapHit("nw1_gatex.vtc", nullptr, 0);
      if (p[3]) p[3]->posedNodeFlag = 1;
      // The doors of this map are on the fourth part, not the first, so the turning and both
      // collisions use p[3].
      if (p[3] && TestEventFlag(458)) {
        p[3]->RotateNode("door_l", 'Z', 3 * kPi / 4);
        p[3]->RotateNode("door_r", 'Z', -3 * kPi / 4);
      }
      hitOnNode("nw1_tobi1.vtc", p[3], "door_l");
      hitOnNode("nw1_tobi2.vtc", p[3], "door_r");
      break;
    case 13:
      SwitchPosed(p0, true);
      // Flag 377 decides at load whether the door collision exists; 463 is its release flag while
      // the map runs.
      if (!TestEventFlag(377)) AddMapHit("sm2_tobir.vtc", nullptr, 463);
      break;
    case 14:
      battle("nw2_battle.vtc");
      break;
    case 20:
    case 70:
      SwitchPosed(p[3], true);
      if (!TestEventFlag(476)) AddMapHit("se3_gatex.vtc", nullptr, 0);
      break;
    case 22:
      AddMapBg("nm1_kasan.vtr", &overlayList);
      break;
    case 24:
      SwitchPosed(p[3], true);
      AddMapHit("nw3_gatex.vtc", nullptr, 465);
      break;
    case 28:
      SwitchPosed(p0, true);
      if (!TestEventFlag(467)) AddMapHit("sj1_doorx.vtc", nullptr, 462);
      break;
    case 36:
    case 57:
      AddMapBg("ck4_kasan.vtr", &overlayList);
      break;
    case 49:
      SwitchPosed(p0, true);
      hitOnNode("ns2_monxx.vtc", p0, "mon_sp");
      break;
    case 81:
      battle("ck4_battle.vtc");
      break;
    case 0:
      // Leaves the whole case, so without a first part no door or battle collision is loaded.
      if (!p0) break;
      // The model holds both states of each door, and the one that does not apply is hidden.
      // Collision comes with the closed state alone. Left and right have separate flags, so one
      // can be open while the other is shut.
      if (TestEventFlag(454)) {
        p0->HideNode("mon_L_CLOSE");
      } else {
        p0->HideNode("mon_L_OPEN");
        AddMapHit("ne2_Ltobir.vtc", nullptr, 0);
      }
      if (TestEventFlag(455)) {
        p0->HideNode("mon_R_CLOSE");
      } else {
        p0->HideNode("mon_R_OPEN");
        AddMapHit("ne2_Rtobir.vtc", nullptr, 0);
      }
      p0->handlerSwitch = 1;
      p0->hitSlots[0] = AddMapHit("ne2_battle.vtc", nullptr, 0);
      break;
    default:
      RunLaterMapGimmicks();
      break;
  }
}
