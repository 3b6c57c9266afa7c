/*
 * Gives collision records their shape as spheres, planes or models, holds the list they are
 * registered in, and deletes them once they are released. InitRegistry selects the list, and each
 * shape setter starts from Clear before writing its own fields. Rebuild copies the list into a
 * flat array, while RemoveDead walks and edits the list itself. A record deleted while a list is
 * set passes its position to the field's hook, if there is one.
 */
#include "field/CTHitObj.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/CMHeapMng.h"
#include "core/HeapAllocOrAbort.h"
#include "field/HitQueryLocal.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"

const char* const kMapHitAttributeNames[kAttrCount] = {
    "TH_GROUND", "TH_GRASS",  "TH_ROCK",  "TH_PUDDLE", "TH_WATER",    "TH_MAPCHANGE",
    "TH_WALL",   "TH_SHADOW", "TH_BOARD", "TH_BRIDGE", "TH_INFINITY",
};

namespace hitquery::snapshot {
HitObjList* registry = nullptr;
const HitObjList* seen = nullptr;
uint32_t seenVersion = 0;
bool stale = true;
std::vector<CTHitObj*>* records = nullptr;
}  // namespace hitquery::snapshot

namespace {

// A reference, not a copy: assigning it in InitRegistry also switches the list that Rebuild walks.
HitObjList*& gRegistry = hitquery::snapshot::registry;
CTHitObj* gFieldRecord = nullptr;
CTHitRegistryState gState;
ClearTargetsHook gClearTargets = nullptr;

}  // namespace

CTHitRegistryState& HitRegistryState() { return gState; }

namespace {
bool& gSnapshotStale = hitquery::snapshot::stale;
}

// Copies the record pointers in list order. Nodes whose record is gone are copied too, so an entry
// can be null; with no list the result is empty.
const std::vector<CTHitObj*>& hitquery::snapshot::Rebuild() {
  // Never freed: a query may run while statics are torn down.
  if (!records) records = new std::vector<CTHitObj*>;
  stale = false;
  records->clear();
  if (registry)
    for (HitObjList::Node* n = registry->First(); n != registry->End(); n = n->next.get())
      records->push_back(n->value.get());
  // Notes which list, at which version, the copy was taken from.
  seen = registry;
  seenVersion = registry ? registry->version : 0;
  return *records;
}
void SetClearTargetsHook(ClearTargetsHook hook) { gClearTargets = hook; }
HitObjList* CTHitObj::Registry() { return gRegistry; }
CTHitObj* CTHitObj::FieldRecord() { return gFieldRecord; }

void* CTHitObj::operator new(size_t size) { return HeapAllocOrAbort(uint32_t(size), "collision record"); }

void CTHitObj::operator delete(void* p) { GetHeapMng()->Free(p); }

// The position comes from the owner matrix, so that matrix must still be readable when the record
// is deleted.
CTHitObj::~CTHitObj() {
  if (gRegistry && gClearTargets) {
    const VtgVector position = Position();
    gClearTargets(&position);
  }
}

VtgVector CTHitObj::Position() const {
  const VtgMatrix* m = ownerMatrix.get();
  if (!m) return {0.0f, 0.0f, 0.0f, 1.0f};
  return m->col[3];
}

void CTHitObj::InitRegistry(CTHitObj* fieldRecord, HitObjList* list) {
  gRegistry = list;
  gSnapshotStale = true;
  gFieldRecord = fieldRecord;
  gState = CTHitRegistryState{};
  if (!fieldRecord) return;
  fieldRecord->SetSphere(nullptr, 0, nullptr, 0.0f, nullptr);
}

// Leaves flags, kind, owner matrix and collision file as they were. Zeroing releaseFlag keeps a
// reused record from being removed on its former flag.
void CTHitObj::Clear() {
  radius = 0.0f;
  attacker = nullptr;
  partner = nullptr;
  ownerObject = nullptr;
  hitCallback = nullptr;
  centre = static_cast<const VtgVector*>(nullptr);
  releaseFlag = 0;
}

void CTHitObj::SetSphere(const VtgMatrix* owner, uint8_t k, void* object, float r, CTHitCallback callback) {
  Clear();
  flags = kHitActive;
  ownerMatrix = owner;
  kind = k;
  ownerObject = object;
  radius = r;
  hitCallback = callback;
  point = {};
  vector = {};
}

void CTHitObj::SetPlane(const VtgVector* p, const VtgVector* normal, int32_t release) {
  Clear();
  flags = kHitActive | kHitModelOrPlane;
  point = *p;
  const float len = std::sqrt(normal->x * normal->x + normal->y * normal->y + normal->z * normal->z);
  // A zero normal stays zero instead of dividing by zero; (0, 3, 4) has length 5 and becomes (0,
  // 0.6, 0.8).
  const float inv = len > 0.0f ? 1.0f / len : 0.0f;
  vector = {normal->x * inv, normal->y * inv, normal->z * inv, 0.0f};
  kind = kKindPlane;
  releaseFlag = release;
}

void CTHitObj::SetModel(const VtgMatrix* owner, uint8_t k, const VtgCollision* file, float scale, void* object,
                        CTHitCallback callback) {
  Clear();
  flags = kHitActive | kHitModelOrPlane;
  ownerMatrix = owner;
  kind = k;
  collision = file;
  invScale = 1.0f / scale;
  ownerObject = object;
  hitCallback = callback;
  point = {};
  vector = {};
  // Surface names are looked up only for models without a callback. MapAttributes reads the
  // collision file, so that must be stored first.
  if (!callback)
    MapAttributes();
  else
    SetAllAttributes();
}

// Despite the name, the mask holds bit 0 (ground) alone; -1 in both tables means no match.
void CTHitObj::SetAllAttributes() {
  slotCount = kAttrCount;
  for (int32_t i = 0; i < kAttrCount; i++) nameOfAttribute[i] = attributeOfName[i] = -1;
  attributeMask = 1;
}

// Links the file's name indices to attributes in both directions. With the names TH_WALL,
// TH_GROUND, the mask becomes 0x41, nameOfAttribute[6] is 0 and attributeOfName[0] is 6.
void CTHitObj::MapAttributes() {
  const VtgCollision* file = collision.get();
  const uint32_t n = file ? VtgCollision__GetNameCount(file) : 0;
  SetAllAttributes();
  // Drops the default ground bit, so that it returns only if the file names it or nothing matches.
  attributeMask = 0;
  int32_t matched = 0;
  for (uint32_t i = 0; i < n; i++) {
    const char* name = VtgCollision__GetName(file, i);
    if (!name) continue;
    for (int32_t t = 0; t < kAttrCount; t++) {
      if (std::strcmp(name, kMapHitAttributeNames[t]) != 0) continue;
      // The name table holds eleven entries: later names stay unmapped.
      if (i >= uint32_t(kAttrCount)) break;
      attributeMask |= 1u << t;
      nameOfAttribute[t] = int32_t(i);
      attributeOfName[i] = t;
      matched++;
      break;
    }
  }
  // No file, or no usable name: the whole model counts as ground, with a single slot.
  if (matched == 0) {
    attributeMask = 1;
    nameOfAttribute[0] = -1;
    slotCount = 1;
  }
}

namespace {

// The sign picks the flag set: 5 tests event flag 5, -5 tests defeat flag 5, and 0 keeps the
// record until it turns inactive.
bool Released(const CTHitObj& r) {
  if (!(r.flags & kHitActive)) return true;
  if (r.releaseFlag > 0) return TestEventFlag(r.releaseFlag);
  if (r.releaseFlag < 0) return TestDefeatFlag(-r.releaseFlag);
  return false;
}

}  // namespace

void CTHitObj::RemoveDead() {
  if (!gRegistry) return;
  HitObjList::Node* node = gRegistry->First();
  while (node != gRegistry->End()) {
    CTHitObj* r = node->value.get();
    if (r && Released(*r)) {
      delete r;
      // Erase returns the following node, so the walk goes on without touching the erased one.
      node = gRegistry->Erase(node);
    } else {
      node = node->next.get();
    }
  }
}
