/*
 * Builds a table of menu hooks whose answers come from one shared MenuStandIn object. A test sets
 * that object's fields, runs menu code through the table, then reads the call log, counters and
 * flags the hooks left behind. The hooks capture nothing and look the state up on each call, so a
 * table built earlier still works after a reset.
 */
#include "flow/MenuLinksStandIn.h"

#include <cstdio>
#include <cstring>

#include "core/MemoryStick.h"
#include "iface/CTStatusView.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgRenderQueue.h"

namespace {

MenuStandIn g_standIn;
int8_t g_stickCache = -1;  // -1 not asked yet

MenuStandIn& S() { return g_standIn; }

class StatusStandIn final : public CTStatusView {
 public:
  StatusStandIn(uint32_t type, int32_t variant) : type_(type), variant_(variant) { ++S().statuses; }
  ~StatusStandIn() override { --S().statuses; }
  uint32_t GetType() override { return type_; }
  uint8_t GetLevel() override { return 1; }
  void ClearDeathless() override {}
  void Init(uint32_t type, int32_t variant) override { type_ = type, variant_ = variant; }

 private:
  uint32_t type_;
  int32_t variant_;
};

bool StickInserted(int32_t recheck) {
  if (S().stick >= 0) return S().stick != 0;
  // A cached 1 is kept for good, while a cached 0 is asked again only when recheck is 1. So after
  // a first answer of 0, StickInserted(0) stays false even if a stick has since gone in.
  if (g_stickCache < 0 || (recheck == 1 && g_stickCache == 0)) g_stickCache = MemoryStickInserted() ? 1 : 0;
  return g_stickCache != 0;
}

}  // namespace

MenuStandIn& GetMenuStandIn() { return g_standIn; }

void ResetMenuStandIn() {
  // Rebuilding in place keeps the address, so references from GetMenuStandIn() stay valid. Delete
  // statuses before this: a later destructor would take the fresh count from 0 to -1.
  g_standIn.~MenuStandIn();
  new (&g_standIn) MenuStandIn;
  g_stickCache = -1;
}

CMMenuLinks MenuLinksStandIn() {
  CMMenuLinks l;

  l.particleDrawLayer = [](VtgPacket* packet, int32_t layer) {
    if (!S().particles) return;
    S().log.Add("ParticleLayer(%d%s)", layer, packet && VtgPacket__GetCamera(packet) ? ",camera" : "");
  };

  l.newMapHolder = []() -> void* {
    S().log.Add("NewMapHolder");
    ++S().holders;
    // The counter's address serves only as a non-null handle; nothing is allocated.
    return &S().holders;
  };
  l.deleteMapHolder = [](void*) {
    S().log.Add("DeleteMapHolder");
    --S().holders;
  };
  l.loadMapPack = [](void*, int32_t map, int32_t entry) { S().log.Add("LoadMapPack(%d,%d)", map, entry); };
  // With busyLoads at 2 the calls answer false, false, then true from there on.
  l.isLoadIdle = [](void*) { return S().busyLoads > 0 ? (--S().busyLoads, false) : true; };
  l.prepareField = [](void*) {};
  l.newField = [](int32_t kind, void*) -> void* {
    S().log.Add("NewField(%d)", kind);
    // Every field shares this one address, so deleting it once ends them all for fieldCamera.
    return S().field = &S().fieldDesc;
  };
  l.deleteField = [](void* field) {
    if (!field) return;
    S().log.Add("DeleteField");
    if (field == S().field) S().field = nullptr;
  };
  l.fieldCamera = [](const VtgCameraDesc** desc, const VtgMatrix** view) {
    // Without a field both outputs are left untouched.
    if (!S().field) return false;
    *desc = &S().fieldDesc;
    *view = &S().fieldView;
    return true;
  };

  l.createSaveBlock = [] {
    S().log.Add("CreateSaveBlock");
    S().saveBlock = true;
  };
  l.freeSaveBlock = [] {
    S().log.Add("FreeSaveBlock");
    S().saveBlock = false;
  };
  l.storeStatusToSaveBlock = [] { S().log.Add("StoreStatusToSaveBlock"); };
  l.restoreStatusFromSaveBlock = [](int32_t force) { S().log.Add("RestoreStatusFromSaveBlock(%d)", force); };
  l.versusProfileStage = [] { return S().versusStage; };
  l.setTradeSaveFlag = [] {
    S().log.Add("SetTradeSaveFlag");
    return 1;
  };
  l.checkChainSlotsUsable = [] { return S().chainSlotsUsable; };
  l.lastSaveSlot = [] { return S().lastSaveSlot; };
  l.newStatus = [](uint32_t type, int32_t variant) -> CTStatusView* { return new StatusStandIn(type, variant); };
  l.deleteStatus = [](CTStatusView* status) { delete status; };
  l.prepareVersus = [](CTStatusView*, int32_t mode) { S().log.Add("PrepareVersus(%d)", mode); };
  l.isMemoryStickInserted = StickInserted;
  l.destroyMStickWatch = [] {};


  l.newPacket = [](VtgContext* context, float key) { return context ? VtgPacket__Create(context, key) : nullptr; };
  return l;
}
