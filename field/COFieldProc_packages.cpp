// The field's package slots, light setters and screen projection.
#include <cmath>
#include <cstdio>

#include <cstring>
#include "field/COFieldProcImp.h"
#include "field/CTEffectModelSlot.h"
#include "field/CTFieldServices.h"
#include "field/CTHitObj.h"

#include "core/CMHeapMng.h"
#include "core/Random.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"

namespace {

// Manages a fixed set of package slots, each pairing a file package with an optional picture list,
// plus the field's light descriptions, world-to-screen projection and small hooks for hits and
// effects. A package enters through AttachPackage, which makes the slots its owner, and leaves
// through DetachPackage, either at once or when TickPackageDelays runs its delay out. Loading a
// path also loads its "_tex" twin, whose textures stay while its file data is swapped for an empty
// package. Light setters edit one of three descriptions, and activeLightDesc chooses between the
// field's and the scenery's.
struct WeaponPack {
  const char* file;
  uint32_t id;
};
// Ids are compared as whole words, so 9 and 0x40000009 are different characters with different
// files. Ids 5 and 11 have no row and therefore no pack.
constexpr WeaponPack kWeaponPacks[15] = {
    {"sin_ken.lzs", 1},  {"sin_2p.lzs", 0x20000001},  {"sui_ken.lzs", 2},  {"yui_ken.lzs", 3},
    {"sou_ken.lzs", 4},  {"eig_ken.lzs", 6},          {"enr_ken.lzs", 7},  {"gnr_ken.lzs", 8},
    {"den_ken.lzs", 9},  {"dde_ken.lzs", 0x40000009}, {"rii_ken.lzs", 10}, {"sei_ken.lzs", 12},
    {"rei_ken.lzs", 13}, {"uzo_ken.lzs", 14},         {"muz_ken.lzs", 15},
};

}  // namespace

// Null means the character has no pack. LoadWeaponPack then gives up, and FindCharacterModel skips
// its second search.
const char* WeaponPackFile(uint32_t characterId) {
  for (const WeaponPack& w : kWeaponPacks)
    if (w.id == characterId) return w.file;  // the whole word: bit 30 picks its own row
  return nullptr;
}

// Takes the first free slot. On true the slot owns both the package and the pictures; on false,
// for a null package or full slots, the caller still owns both and must delete them.
bool COFieldProcImp::AttachPackage(CMPackage* package, CMPictureList* pictures) {
  if (!package) return false;
  for (int i = 0; i < kPackageSlots; ++i) {
    if (packageSlots[i]) continue;
    packageSlots[i] = package;
    packagePictures[i] = pictures;
    packageDelays[i] = 0;
    lastAttached = package;
    if (pictures) {
      pictures->LoadPackage(package);
      CMPictureList::PublishTextures();
    }
    return true;
  }
  std::fprintf(stderr, "field: all %d package slots are taken\n", kPackageSlots);
  return false;
}

// Free slots hold null, so without the test on package a null argument would match the first free
// slot.
int COFieldProcImp::SlotOf(const CMPackage* package) const {
  for (int i = 0; i < kPackageSlots; ++i)
    if (package && packageSlots[i] == package) return i;
  return -1;
}

// A null package means the one attached last. Once a detach completes that memory is cleared, so a
// second null call does nothing until another attach.
void COFieldProcImp::DetachPackage(CMPackage* package, int32_t delay) {
  if (!package) package = lastAttached;
  const int i = SlotOf(package);
  if (i < 0) return;
  if (delay > 0) {
    // The counter is one byte, so a delay of 300 is held as 255. The package stays usable until
    // TickPackageDelays counts it down.
    packageDelays[i] = static_cast<uint8_t>(delay > 255 ? 255 : delay);
    return;
  }
  // The pictures go before the package they were loaded from.
  delete packagePictures[i];
  delete package;
  packageSlots[i] = nullptr;
  packagePictures[i] = nullptr;
  packageDelays[i] = 0;
  lastAttached = nullptr;
}

// Frees a package's data but keeps its textures, by putting a four-byte empty package in the same
// slot. The old pointer is dead afterwards; use the returned one to detach the slot later.
CMPackage* COFieldProcImp::ReplacePackage(CMPackage* package) {
  const int i = SlotOf(package);
  if (i < 0) return nullptr;
  CMPictureList* pictures = packagePictures[i];
  // The list is taken out of the slot first, because DetachPackage would delete it along with the
  // package.
  packagePictures[i] = nullptr;
  DetachPackage(package, 0);
  void* buffer = GetHeapMng()->Alloc(4, 16, 0);
  if (!buffer) return nullptr;
  std::memset(buffer, 0, 4);
  CMPackage* empty = CMPackage::CMPackage_Memory(buffer, 4, nullptr, 0);
  empty->SetOwnData(true);
  packageSlots[i] = empty;
  packagePictures[i] = pictures;  // the textures stay, the twin's file data goes
  lastAttached = empty;
  return empty;
}

// A nonzero noAttach skips the main file and loads only the texture twin. When the twin loads, the
// result is the empty package that replaced it, not the main one, and lastAttached names it too.
CMPackage* COFieldProcImp::LoadPackageWithTextures(const char* path, CMPackage* chain, int32_t noAttach) {
  CMPackage* main = nullptr;
  if (!noAttach) {
    main = CMPackage::CMPackage_File(path, chain);
    if (!AttachPackage(main, nullptr)) {
      // Nothing would own it: free it rather than leak it.
      delete main;
      return nullptr;
    }
  }
  const char* dot = std::strrchr(path, '.');
  if (!dot) return main;
  char twin[96];
  const int stem = static_cast<int>(dot - path);
  // "mapdata/char/sin_ken.lzs" becomes "mapdata/char/sin_ken_tex.lzs". A name that would not fit
  // the buffer is dropped rather than loaded cut short.
  if (std::snprintf(twin, sizeof twin, "%.*s_tex%s", stem, path, dot) >= static_cast<int>(sizeof twin)) return main;
  CMPackage* textures = CMPackage::CMPackage_File(twin, nullptr);
  auto* pictures = new CMPictureList;
  if (!AttachPackage(textures, pictures)) {
    delete pictures;
    delete textures;
    return nullptr;
  }
  return ReplacePackage(textures);
}

void* COFieldProcImp::LoadWeaponPack(uint32_t characterId) {
  const char* file = WeaponPackFile(characterId);
  if (!file) return nullptr;
  char path[48];
  std::snprintf(path, sizeof path, "mapdata/char/%s", file);
  // Data already reachable through the field's chain is used as it is; the file is loaded only
  // when this search fails.
  void* data = packageChain ? CMPackage::FindData(packageChain, path) : nullptr;
  NoteLookup(path, data != nullptr, false);
  if (data) return data;
  return LoadPackageWithTextures(path, packageChain, 0);
}

// The picture chain is searched before the package slots, so a name present in both resolves to
// the chain's. Among slots the lowest one wins.
int32_t COFieldProcImp::FindTextureIndex(const char* name) const {
  for (const CMPictureList* list = pictureChain; list; list = list->GetNext()) {
    const int32_t slot = CMPictureList::FindSlotOrNone(list, name);
    if (slot >= 0) return slot;
  }
  for (int i = 0; i < kPackageSlots; ++i)
    if (packagePictures[i]) {
      const int32_t slot = CMPictureList::FindSlotOrNone(packagePictures[i], name);
      if (slot >= 0) return slot;
    }
  return -1;
}

// A delay of 1 detaches on the next call. Zero means no detach is pending, so such slots are left
// alone.
void COFieldProcImp::TickPackageDelays() {
  for (int i = 0; i < kPackageSlots; ++i)
    if (packageDelays[i] && --packageDelays[i] == 0) DetachPackage(packageSlots[i], 0);
}

// Disabling returns to the field's lights whatever count and level are. A rejected count leaves
// the active lights as they were, and a count of 0 gives ambient light alone.
bool COFieldProcImp::SetAmbientLight(int32_t enable, int32_t count, float level) {
  if (!enable) {
    activeLightDesc = &fieldLightDesc;
    return true;
  }
  if (count < 0 || count > 3) return false;  // three scenery lights at most
  // The reset has to come before the fields below are filled. The points live in their own array,
  // so values set earlier through SetLightDirColour are still used.
  VtgLight__InitDesc(&sceneryLightDesc);
  sceneryLightDesc.pointCount = static_cast<uint32_t>(count);
  sceneryLightDesc.points = sceneryPoints;
  sceneryLightCount = count;
  sceneryLightDesc.ambient = {level, level, level, 1.0f};
  activeLightDesc = &sceneryLightDesc;
  return true;
}

bool COFieldProcImp::SetLightDirColour(int32_t i, float x, float y, float z, float r, float g, float b) {
  if (i < 0 || i > 2) return false;
  sceneryPoints[i].position = {x, y, z, 0};
  sceneryPoints[i].color = {r, g, b, 0};
  // The flicker scales from this stored colour; without it the light would drift from what was set
  // here.
  sceneryBaseColours[i] = {r, g, b, 0};
  return true;
}

void COFieldProcImp::FlickerSceneryLights() {
  if (!sceneryFlicker || sceneryLightCount < 1) return;
  for (int32_t i = 0; i < sceneryLightCount && i < 3; ++i) {
    // A counter of 3 skips two calls and changes the light on the third. A random draw of 5 gives
    // a factor of 0.85.
    if (--sceneryFlickerCounters[i] >= 1) continue;
    const float f = static_cast<float>(GetRandom(20) + 80) / 100.0f;
    const VtgColor& base = sceneryBaseColours[i];
    sceneryPoints[i].color = {base.r * f, base.g * f, base.b * f, base.a};
    sceneryFlickerCounters[i] = 3;
  }
}

// Stores the address of the working light, so later colour, direction or scale changes to it show
// without selecting again. It also takes over from the scenery lights.
bool COFieldProcImp::SelectFieldLight(int32_t i) {
  if (i < 0 || i > 2) return false;
  fieldLightDesc.dirs = &fieldLights[i];
  fieldLightDesc.dirCount = 1;
  activeLightDesc = &fieldLightDesc;
  return true;
}

// Writes the working light and its base together. If only the working one were set, the next
// ScaleWorkingLight would overwrite it.
bool COFieldProcImp::SetFieldLightDirection(int32_t i, const VtgVector& v) {
  if (i < 0 || i > 2) return false;
  fieldLights[i].direction = baseFieldLights[i].direction = v;
  return true;
}

bool COFieldProcImp::SetFieldLightColour(int32_t i, const VtgColor& colour) {
  if (i < 0 || i > 2) return false;
  fieldLights[i].color = baseFieldLights[i].color = colour;
  return true;
}

void COFieldProcImp::ScaleWorkingLight(float factor) {
  for (int i = 0; i < 3; ++i) {
    const VtgVector& d = baseFieldLights[i].direction;
    const VtgColor& c = baseFieldLights[i].color;
    fieldLights[i].direction = {d.x * factor, d.y * factor, d.z * factor, d.w};
    fieldLights[i].color = {c.r * factor, c.g * factor, c.b * factor, c.a};
  }
}

void COFieldProcImp::SetFieldAmbient(const VtgColor& colour) { fieldLightDesc.ambient = colour; }

// Changes only the late description, not activeLightDesc. Late lights have no base copy, and
// ScaleWorkingLight doesn't touch them.
bool COFieldProcImp::SelectLateLight(int32_t i) {
  if (i < 0 || i > 1) return false;
  lateLightDesc.dirs = &lateLights[i];
  lateLightDesc.dirCount = 1;
  return true;
}

bool COFieldProcImp::SetLateLightDirection(int32_t i, const VtgVector& v) {
  if (i < 0 || i > 1) return false;
  lateLights[i].direction = v;
  return true;
}

bool COFieldProcImp::SetLateLightColour(int32_t i, const VtgColor& colour) {
  if (i < 0 || i > 1) return false;
  lateLights[i].color = colour;
  return true;
}

void COFieldProcImp::SetLateAmbient(const VtgColor& colour) { lateLightDesc.ambient = colour; }

// True only for field light 0; with light 1 or 2 selected this is false even though the field's
// description is active.
bool COFieldProcImp::IsFieldLightActive() const {
  return activeLightDesc == &fieldLightDesc && fieldLightDesc.dirs.get() == &fieldLights[0];
}

namespace {

// screenMatrix maps to the centred screen; the divide by w keeps points off
// the view axis where the frustum puts them.
float Project(const VtgMatrix& m, const VtgVector& world, int32_t* x, int32_t* y) {
  const float px = m.at(0, 0) * world.x + m.at(0, 1) * world.y + m.at(0, 2) * world.z + m.at(0, 3);
  const float py = m.at(1, 0) * world.x + m.at(1, 1) * world.y + m.at(1, 2) * world.z + m.at(1, 3);
  const float pw = m.at(3, 0) * world.x + m.at(3, 1) * world.y + m.at(3, 2) * world.z + m.at(3, 3);
  // A w near zero would blow up the division, so the coordinates are then left undivided. A
  // negative w still divides and flips both signs, so callers who care must look at the returned
  // w.
  const float inv = std::fabs(pw) > 1e-6f ? 1.0f / pw : 1.0f;
  *x = static_cast<int32_t>(px * inv);
  *y = static_cast<int32_t>(py * inv);
  return pw;
}

}  // namespace

void COFieldProcImp::WorldToScreen(const VtgVector& world, int32_t* x, int32_t* y) const {
  Project(screenMatrix, world, x, y);
}

bool COFieldProcImp::WorldToScreen(float x, float y, float z, int32_t* sx, int32_t* sy, float* w) {
  *w = Project(screenMatrix, {x, y, z, 1.0f}, sx, sy);
  return true;
}

// Tests against a fixed mask; a miss leaves hit unwritten.
bool COFieldProcImp::GroundHit(const VtgVector& from, const VtgVector& step, VtgVector* hit) {
  constexpr uint32_t kEffectGroundMask = 0x74F04C00;
  return QueryModelsPoint(kEffectGroundMask, from, step, hit);
}

// Without a field record there is nothing to query and the answer is a miss. Pass a null hit to
// ask only whether something was struck.
bool COFieldProcImp::QueryModelsPoint(uint32_t mask, const VtgVector& from, const VtgVector& step, VtgVector* hit) {
  CTHitResult result{};
  if (!CTHitObj::FieldRecord() || !CTHitObj::QuerySegment(CTHitObj::FieldRecord(), mask, &from, &step, &result))
    return false;
  if (hit) *hit = result.HitPoint();
  return true;
}

// The returned pointer is the record now in hitList, not a copy. Null collision data adds no
// record.
void* COFieldProcImp::AddCollisionModel(const VtgMatrix* owner, const void* collision) {
  if (!collision) return nullptr;
  auto* record = new CTHitObj;
  record->SetModel(owner, 14, static_cast<const VtgCollision*>(collision), 1.0f, nullptr, nullptr);
  hitList.Append(record);
  return record;
}

// List 0 is the background; any other number means the object list.
bool COFieldProcImp::AdoptModelEffect(CTEffectModel* model, int32_t list) {
  if (!model) return false;
  (list == 0 ? backgroundList : objectList).Append(new field::CTEffectModelSlot(model));
  return true;
}

// A model effect has no shade of its own: the field's ambient as it is.
void COFieldProcImp::BindModelLight(VtgPacket* packet, uint8_t mode, float brightness, float alpha) {
  if (mode == 0)
    field::BindOwnLight(packet, nullptr, brightness, alpha, true);
  else
    field::BindFieldAmbient(packet, brightness, alpha, false);
}

int32_t COFieldProcImp::AddEffectSlot(void* object) { return services ? services->AddEffectSlot(object) : 0; }

int32_t COFieldProcImp::RemoveEffectSlot(void* object) { return services ? services->RemoveEffectSlot(object) : 0; }
