/*
 * Sets up a map's standing effects and sounds by walking a flat table of steps. RunMapEffects
 * finds the Map step that fits the map and area, then hands the steps after it to a Runner, which
 * creates and registers effects or plays sounds until the next Map step. The sound distance range
 * from the Map step is applied last.
 */
#include "effects/scenery/MapEffects.h"

#include <cstdio>

#include "effects/CMEffectMngImp.h"
#include "effects/CTEffectModel.h"
#include "effects/scenery/CTEffectRaiun.h"
#include "effects/scenery/SceneryEffects.h"
#include "iface/CMSoundMng.h"
#include "iface/CTValObj.h"
#include "particles/CMParticleMngImp.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgModel.h"

namespace {

// Each macro expands to one row with its trailing comma, so the included table reads as a plain
// list. Fields are shared between steps: a Map step keeps its two ranges in x and y, and PLAIN
// keeps its volume in x.
#define MAP(no, area, range, second) {MapStep::Map, no, area, range, second, 0.0f, 0.0f},
#define RIVER(n) {MapStep::River, n, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define WATERFALL(n) {MapStep::WaterFall, n, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define SEA(n) {MapStep::Sea, n, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define SEA_AT(y) {MapStep::SeaAt, 0, 0, 0.0f, y, 0.0f, 0.0f},
#define BEACH(n) {MapStep::Beach, n, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define FLAG(n) {MapStep::Flag, n, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define GAS(kind) {MapStep::Gas, kind, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define STATUE(v) {MapStep::Statue, v, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define MAKE(kind, x, y, z, w) {MapStep::Make, kind, 0, x, y, z, w},
#define MAKE_EX(kind) {MapStep::MakeEx, kind, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define MUSHROOMS() {MapStep::Mushrooms, 59, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define CLOUDS() {MapStep::Clouds, 142, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define SPRING_POOL() {MapStep::SpringPool, 141, 0, 0.0f, 0.0f, 0.0f, 0.0f},
#define SOUND(id, x, y, z) {MapStep::Sound, id, 0, x, y, z, 1.0f},
#define SOUND0(id, x, y, z) {MapStep::Sound0, id, 0, x, y, z, 0.0f},
#define PLAIN(id, volume) {MapStep::Plain, id, 0, volume, 0.0f, 0.0f, 0.0f},
const MapStepRow kRows[] = {
#include "effects/scenery/MapEffectTable.inc"
};
#undef MAP
#undef RIVER
#undef WATERFALL
#undef SEA
#undef SEA_AT
#undef BEACH
#undef FLAG
#undef GAS
#undef STATUE
#undef MAKE
#undef MAKE_EX
#undef MUSHROOMS
#undef CLOUDS
#undef SPRING_POOL
#undef SOUND
#undef SOUND0
#undef PLAIN

constexpr uint32_t kRowCount = sizeof kRows / sizeof kRows[0];

struct Runner {
  CMEffectMngImp* mng;
  int32_t mapNo;
  VtgVector fallback;

  // For effects made directly by a factory, which still have to be added to the manager's list
  // under their kind. The pointer AddEffect returns is the one to use afterwards. Null passes
  // through untouched.
  CTEffect* List(CTEffect* e, int32_t kind) {
    if (!e) return nullptr;
    e = mng->AddEffect(e, kind);
    mng->TraceCreate(kind);
    return e;
  }
  // The created effect keeps its own copy of the point: the table's are
  // temporaries.
  CTEffect* Make(int32_t kind, const VtgVector& at) {
    CTEffect* e = mng->CreateEffectAt(kind, at);
    if (e) mng->TraceCreate(kind);
    return e;
  }
  // With an owner the effect is created from the matrix; without one it gets neither a matrix nor
  // a point.
  CTEffect* MakeEx(int32_t kind, const VtgMatrix* owner) {
    CTEffect* e = owner ? mng->CreateEffectExAt(kind, *owner) : mng->CreateEffectEx(kind, nullptr, nullptr);
    if (e) mng->TraceCreate(kind);
    return e;
  }

  // The model serves only to read node positions gus_00 to gus_05 and is asked to end afterwards.
  // If it fails to load, each lookup returns false and nothing is made.
  void Mushrooms() {
    CTEffectModel* model = mng->CreateModelEffect("sw3_gusxx.vtr", 0);
    for (int32_t i = 0; i < 6; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "gus_0%d", int(i));
      VtgVector p{};
      if (!FindNodePosition(model, name, &p)) continue;
      // The last two, gus_04 and gus_05, sit 2 lower than their nodes.
      if (i >= 4) p.y -= 2.0f;
      Make(59, p);
      p.w = 1.0f;
      mng->PlayEffectSound(230, &p, 1.0f);
    }
    if (model) model->endRequest = 1;
  }

  void Clouds() {
    // Made at the default point, then placed: one near cloud, two far ones.
    struct Place {
      bool distant;
      float x, y, z, scale, yaw;
    };
    static const Place kClouds[3] = {{false, 2464.56f, -1436.09f, 2086.35f, 20.0f, 200.0f},
                                     {true, 4200.0f, -1320.0f, 1500.0f, 10.0f, 230.0f},
                                     {true, 4600.0f, -1280.0f, 700.0f, 10.0f, 230.0f}};
    for (const Place& p : kClouds) {
      // The cast gives null both when creation failed and when the effect is of another class, so
      // one test covers both.
      auto* cloud = dynamic_cast<CTEffectRaiun*>(Make(142, fallback));
      if (!cloud) continue;
      if (p.distant) cloud->SetDistant(1);
      cloud->SetPosition(p.x, p.y, p.z);
      cloud->SetScale(p.scale);
      cloud->SetYaw(p.yaw);
    }
  }

  // Unlike the mushrooms' model, the bubble model is not asked to end here. Effect 141 is made
  // only if node nm2_awa1 is found; the rest is made regardless.
  void SpringPool() {
    CTEffectModel* bubbles = mng->CreateModelEffect("nm2_awaxx.vtr", 0);
    char name[16];
    std::snprintf(name, sizeof name, "%s%d", "nm2_awa", 1);
    VtgVector p{};
    if (FindNodePosition(bubbles, name, &p)) Make(141, p);
    VtgMatrix owner;
    VtgMath__MtxIdentity(&owner);
    owner.col[3] = VtgVector{0.0f, 270.0f, 0.0f, 1.0f};
    MakeEx(74, &owner);
    mng->CreateModelEffect("nm2_kawax.vtr", 1);
  }

  void Run(const MapStepRow& r) {
    const VtgVector at{r.x, r.y, r.z, r.w};
    switch (r.step) {
      case MapStep::River: List(NewSceneryRiver(r.a), 67); break;
      case MapStep::WaterFall: List(NewSceneryWaterFall(r.a), 66); break;
      case MapStep::Sea: List(NewScenerySea(r.a), 69); break;
      // The row gives only the height. The map number goes into w because the sea's constructor
      // reads it there to choose its layers: on map 61 a w of 61 gives two waving grids.
      case MapStep::SeaAt: List(NewScenerySeaAt({0.0f, r.y, 0.0f, float(mapNo)}), 69); break;
      case MapStep::Beach: List(NewSceneryBeach(r.a), 238); break;
      case MapStep::Flag: List(NewSceneryFlag(r.a), 68); break;
      // The row's number is both the factory's argument and the kind in the list.
      case MapStep::Gas: List(NewSceneryGas(r.a), r.a); break;
      // The manager also keeps the statue as its event effect; if none could be made, it is handed
      // null.
      case MapStep::Statue: mng->SetEventEffect(List(NewSceneryStatue(r.a), 71)); break;
      case MapStep::Make: Make(r.a, at); break;
      case MapStep::MakeEx: MakeEx(r.a, nullptr); break;
      case MapStep::Mushrooms: Mushrooms(); break;
      case MapStep::Clouds: Clouds(); break;
      case MapStep::SpringPool: SpringPool(); break;
      case MapStep::Sound:
      // Both steps make the same call at volume 1; they differ only in the w of the position, 1 or
      // 0.
      case MapStep::Sound0: mng->PlayEffectSound(r.a, &at, 1.0f); break;
      case MapStep::Plain: mng->PlayEffectSound(r.a, nullptr, r.x); break;
      case MapStep::Map: break;
    }
  }
};

}  // namespace

const MapStepRow* GetMapStepRows(uint32_t* count) {
  *count = kRowCount;
  return kRows;
}

// Writes to the output only on success, so a caller's value survives a failed lookup.
bool FindNodePosition(const CTEffectModel* model, const char* name, VtgVector* out) {
  if (!model || !model->GetModel()) return false;
  const int node = VtgModelFile__FindNodeIndex(model->GetModel(), name);
  if (node < 0) return false;
  const VtgMatrix* m = VtgModelFile__GetRestWorldMatrix(model->GetModel(), uint32_t(node));
  if (!m) return false;
  *out = m->col[3];
  out->w = 1.0f;
  return true;
}

void RunMapEffects(CMEffectMngImp* mng, int32_t mapNo, int32_t areaId) {
  Runner run{mng, mapNo, {0.0f, 0.0f, 0.0f, 1.0f}};
  // Without a player the clouds wait at the origin until they are placed.
  if (CTPlayer* player = GetPlayer()) {
    run.fallback = *player->GetPosition();
    run.fallback.y -= 5.0f;
  }
  float range = 500.0f, second = 500.0f;
  bool inRow = false;
  // The first fitting Map step wins, since the next Map step ends the walk. A negative area fits
  // any area, so a map's rows for single areas must stand before its general one: with area 2
  // before area -1, area 2 runs only the first and area 3 the second.
  for (uint32_t i = 0; i < kRowCount; ++i) {
    const MapStepRow& r = kRows[i];
    if (r.step == MapStep::Map) {
      if (inRow) break;
      inRow = r.a == mapNo && (r.area < 0 || r.area == areaId);
      if (inRow) range = r.x, second = r.y;
      continue;
    }
    if (inRow) run.Run(r);
  }
  CMParticleMngImp* particles = CMParticleMngImp::Instance();
  CMSoundMng* sound = GetSoundMng();
  // Runs even when no row fitted, with 500 for both distances, but not while the particle
  // manager's flag byte is set.
  if (sound && !(particles && particles->GetFlagByte())) sound->SetDistanceRange(1, range, second);
}
