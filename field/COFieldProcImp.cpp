// The field's construction, logic step and destruction.
#include "field/COFieldProcImp.h"
#include "field/EnemyWorldImp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "actors/CTValObj.h"
#include "actors/CTVoiceTable.h"
#include "actors/CTPlayer.h"
#include "core/CMCallLog.h"
#include "core/CMHeapMng.h"
#include "core/HeapAllocOrAbort.h"
#include "core/CMSystemConfig.h"
#include "core/PowerState.h"
#include "core/Random.h"
#include "core/Trace.h"
#include "enemies/CTSpawnPoint.h"
#include "enemies/DevSpawns.h"
#include "enemies/EnemyState.h"
#include "field/CMCameraMngImp.h"
#include "field/CMMapDataImp.h"
#include "field/CTActorSlot.h"
#include "field/CTEnemySlot.h"
#include "field/CTBg.h"
#include "field/CTFieldServices.h"
#include "field/CTMoonDisc.h"
#include "field/CTObj.h"
#include "field/DevDrops.h"
#include "field/DevNpcs.h"
#include "graphics/FieldTexNames.h"
#include "field/MainMap.h"
#include "field/PartyLoader.h"
#include "flow/CMMenuLinks.h"
#include "flow/CMProcMng.h"
#include "graphics/CMDebugText.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMRenderHelper.h"
#include "graphics/CMTexNameList.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEnemyShared.h"
#include "iface/CMHud.h"
#include "iface/CMParticleMng.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleSpawn.h"
#include "iface/CMSoundMng.h"
#include "platform/Power.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMStatusUpdate.h"
#include "rules/CTCharStatus.h"
#include "rules/CTPossessions.h"
#include "sound/CMSoundStacks.h"
#include "ui/CMWindowItemGet.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowNaviMap.h"

namespace {

// Set by the constructor and cleared by the destructor if it still names that field. The
// navigation map hook reaches the window through it.
COFieldProcImp* g_field = nullptr;
FieldGlobals g_globals;
CMCallLog* g_stepLog = nullptr;

// Marks progress in order: "c" for construction, "d" for destruction and "x" for a logic step.
// Without a log set by SetStepLog it does nothing.
void Step(const char* tag, int n) {
  if (g_stepLog) g_stepLog->Add("%s%d", tag, n);
}

constexpr VtgCameraDesc kDefaultProjection = {10.0f, 9000.0f, -4.0608f, 4.0608f, -2.448f, 2.448f,  65535.0f,
                                              1.0f,  0.0f,    479.0f,   0.0f,    271.0f,  1808.0f, 1912.0f};

constexpr VtgDirLight kDefaultLight = {{-1.0f, -1.2f, -0.7f, 0.0f}, {0.8f, 0.8f, 0.8f, 0.0f}};

// Versus start records: map, first fighter x y z yaw, second fighter x y z yaw.
struct VersusStart {
  int32_t map;
  float first[4], second[4];
};
[[maybe_unused]] constexpr VersusStart kVersusStarts[7] = {
    {73, {-35.38f, -14.0f, 33.71f, -1.62f}, {17.17f, -14.0f, 34.18f, 1.63f}},
    {74, {424.62f, -2.98f, 82.24f, -1.94f}, {467.45f, 0.18f, 89.78f, 1.5f}},
    {75, {1868.0f, -30.35f, -173.32f, -1.65f}, {1984.2f, -30.65f, -173.37f, 1.7f}},
    {76, {305.79f, -109.65f, 344.39f, -1.67f}, {390.39f, -115.49f, 351.91f, 1.72f}},
    {77, {47.59f, -77.11f, 3.78f, -1.54f}, {93.31f, -77.11f, 2.10f, 1.65f}},
    {12, {1890.79f, -132.97f, 77.03f, -1.58f}, {1953.41f, -132.97f, 77.82f, 1.59f}},
    {48, {-20.0f, -111.0f, 32.0f, -1.57f}, {20.0f, -111.0f, 32.0f, 1.57f}},
};

// The list is emptied first, so a new field does not add to an old one's names. It has to run
// before the particle manager is created, which is handed the list and its count.
void FillTexNames() {
  static const CMTexNameEntry* tables[3] = {GuestTexNames(kFieldParticleTexNames, 89),
                                            GuestTexNames(kFieldEffectTexNames, 263),
                                            GuestTexNames(kFieldHudTexNames, 117)};
  ClearTexNameList();
  for (const CMTexNameEntry* t : tables)
    if (t) AppendTexNames(t);
}

// What the field's services ask of it: player 1's position, state, death and
// hit sphere, and pad slot 0's move vector.
class FieldServicesHost final : public CTFieldHost {
 public:
  explicit FieldServicesHost(COFieldProcImp* field) : field_(field) {}
  bool IsVersus() override { return (field_->flags & COFieldProcImp::kFlagVersus) != 0; }
  bool IsLinkHost() override { return false; }  // the link's side comes with versus play
  const VtgVector* PlayerPosition() override {
    CTPlayer* player = GetPlayer();
    return player ? player->GetPosition() : nullptr;
  }
  // The versus second fighter, whom the direct camera keeps in view too.
  const VtgVector* Player2Position() override { return field_->player2 ? field_->player2->GetPosition() : nullptr; }
  CTHitObj* PlayerHitSphere() override {
    return field_->player1 ? static_cast<CTHitObj*>(field_->player1->hitSphere) : nullptr;
  }
  bool IsPlayerDead() override {
    CTPlayer* player = GetPlayer();
    return player && player->IsDead();
  }
  int32_t PlayerState() override {
    CTPlayer* player = GetPlayer();
    return player ? player->GetState() : 0;
  }
  uint8_t GetPlayerInputLock() override { return field_->playerInputLock; }
  void SetPlayerInputLock(uint8_t lock) override { field_->SetPlayerInputLock(lock); }
  int32_t EntryPointCount() override { return field::MapEntriesFor(field_->mapNo).count; }
  VtgVector EntryPoint(int32_t i) override {
    // The index is not checked here; callers must keep it below EntryPointCount.
    const field::MapEntry& e = field::MapEntriesFor(field_->mapNo).entries[i];
    return {e.x, e.y, e.z, 1.0f};
  }
  VtgVector PadMoveVector() override {
    VtgVector v;
    actors::GetPadMoveVector(&v, 0);
    return v;
  }
  void* MapPart() override { return field::MainMapParts[0]; }
  // The map's status is main-map part 0's (made with the map).
  void SetMapAttack(int32_t attackKind, int32_t attackId) override {
    if (field::CTBg* part = field::MainMapParts[0]; part && part->status) part->status->SetAttack(attackKind, attackId, 0, 0);
  }

 private:
  COFieldProcImp* field_;
};

// The pouch as ITEM:COUNT pairs in entry order, traced the first time and
// whenever it changes, so that a purchase or a pickup shows once.
void TracePouch(const CTCharStatus& s) {
  static bool traced = false;
  static char shown[512];
  const CTPossessions* p = s.GetPossessions();
  if (!p) return;
  char line[sizeof shown];
  int32_t at = std::snprintf(line, sizeof line, "pouch=");
  bool any = false;
  // Stops once fewer than 16 bytes would remain, so a very full pouch is traced cut short.
  for (int32_t e = 0; e < kPouchEntries && at < int32_t(sizeof line) - 16; ++e) {
    const int32_t item = p->GetPouchItem(e);
    if (item <= 0) continue;
    at += std::snprintf(line + at, sizeof line - size_t(at), "%s%d:%d", any ? "," : "", int(item),
                        int(p->GetPouchCount(e)));
    any = true;
  }
  if (traced && std::strcmp(line, shown) == 0) return;
  traced = true;
  std::memcpy(shown, line, sizeof shown);
  TraceLine(TraceTopic::kStatus, "%s", line);
}

}  // namespace

// The constructor passes this to the particle manager as its capacity; map 7 gets 384, for
// example, and a map not listed gets 256.
int32_t ParticleCapacityForMap(int32_t map) {
  switch (map) {
    case 3:
    case 4:
    case 8:
    case 20:
    case 60:
    case 70:
      return 320;
    case 7:
    case 24:
      return 384;
    case 17:
    case 29:
    case 34:
    case 56:
    case 57:
    case 73:
    case 74:
    case 75:
    case 76:
    case 77:
    case 81:
      return 512;
    default:
      return 256;
  }
}

// Returns four floats, x y z and yaw, inside the static table. Any fighter number other than 0
// gets the second mark.
const float* VersusStartForMap(int32_t map, int32_t fighter) {
  const VersusStart* record = &kVersusStarts[0];  // any other map fights on the first arena's marks
  for (const VersusStart& s : kVersusStarts)
    if (s.map == map) record = &s;
  return fighter == 0 ? record->first : record->second;
}

FieldGlobals& GetFieldGlobals() { return g_globals; }
uint32_t* COFieldProcImp::GetDebugDrawWord() { return &g_globals.debugDrawMask; }
COFieldProcImp* GetFieldInstance() { return g_field; }
int32_t GetLiveEnemyCount() { return GetEnemyShared()->GetLiveCount(); }
void COFieldProcImp::SetStepLog(CMCallLog* log) { g_stepLog = log; }

// Paired with operator delete below, which returns the block to the heap manager; change the two
// together.
void* COFieldProcImp::operator new(size_t size) { return HeapAllocOrAbort(uint32_t(size), "field"); }
void COFieldProcImp::operator delete(void* p) { GetHeapMng()->Free(p); }

// The caller owns the field and must delete it before the map data holder, because the destructor
// still uses the holder.
COFieldProcImp* field::CreateField(int32_t kind, CMMapDataImp* mapData) { return new COFieldProcImp(kind, mapData); }

// Builds the field in a fixed order: hit registry, windows, lights, packages, textures, particles,
// map, players, enemies, effects and cameras, where later stages use what earlier ones made. The
// data pointer may be null, and the stages that need it are then skipped.
COFieldProcImp::COFieldProcImp(int32_t kind, CMMapDataImp* data) {
  Step("c", 1);
  ownsWindowManager = 0;
  mapData = data;
  field::ApplyDevCompanionFlags(mapData);
  active = 1;
  Step("c", 2);
  g_powerState.fieldLoadStage = 0;
  g_powerState.powerSwitch = 0;
  leaving = 0, dimming = 0, exitCode = 0;
  // Held until the matching Unlock near the end of the constructor, so an early return added in
  // between would leave the lock taken.
  power::Lock();  // no suspend while the map is built
  g_globals.mainMapResident = 0;
  dimLevel = 1.0f;
  Step("c", 3);
  hitRegistry = new CTHitObj;
  CTHitObj::InitRegistry(hitRegistry, &hitList);
  g_field = this;
  actors::InitCharacterLighting();  // and the menu's models are over
  SetFieldProc(this);
  Step("c", 4);
  // A nonzero kind makes the field create the window manager and remember to destroy it. With kind
  // 0 it uses one that already exists, or goes without the item and map windows.
  if (kind != 0) {
    ownsWindowManager = 1;
    CMWindowMng::Create(1);
  }
  Step("c", 5);
  if (GetWindowMng()) {
    itemWindow = new CMWindowItemGet;
    naviWindow = new CMWindowNaviMap;
    // The options page shows or hides the map at once.
    CMSystemConfig::SetNaviMapHook([](int visible) {
      if (g_field && g_field->naviWindow) g_field->naviWindow->SetVisible(visible != 0);
    });
  }
  CMHud::Create();
  GetMenuLinks().clearSpriteBinding();
  CreateTexNameList(4096);
  Step("c", 6);
  followCameraManager = 1;
  SetGameMode(0);
  // Flag 5 of the holder means versus play. The same flag skips the enemy set, creates page 41 and
  // sets kFlagVersus further down.
  if (mapData && mapData->GetFlag5()) followCameraManager = 0, SetGameMode(8);
  Step("c", 7);
  eye = {0, 0, -100.0f, 0};
  viewDirection = {0, 2.4f, 10.0f, 0};
  upVector = {0, 1.0f, 0, 0};
  afterImageTarget = afterImageLevel = afterImageRate = 0;
  afterImageMode = -1;
  afterImageGrey = 138.0f;
  shakeAmplitude = shakePhase = shakeStep = 0;
  // A zero step count marks the next active step as the first, on which UpdateList sets the alpha
  // test threshold of the objects and overlays.
  g_globals.activeSteps = g_globals.drawCount = 0;
  SeedRandom();
  VtgMath__MtxIdentity(&spareMatrix);
  VtgMath__MtxIdentity(&screenMatrix);
  Step("c", 8);
  fieldLights[0] = kDefaultLight;
  fieldLights[1] = {{0, 0, -1.0f, 0}, {0.8f, 0.8f, 0.8f, 0}};
  fieldLights[2] = {};  // scripts set it before they select it
  for (int i = 0; i < 3; ++i) baseFieldLights[i] = fieldLights[i];
  VtgLight__InitDesc(&fieldLightDesc);
  fieldLightDesc.dirCount = 1;
  // The descriptor points into this object's own light array, so the field must not be copied or
  // moved in memory.
  fieldLightDesc.dirs = &fieldLights[0];
  fieldLightDesc.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  activeLightDesc = &fieldLightDesc;
  for (int i = 0; i < 3; ++i) sceneryPoints[i] = {}, sceneryBaseColours[i] = {}, sceneryFlickerCounters[i] = 0;
  sceneryFlicker = 0;
  VtgLight__InitDesc(&sceneryLightDesc);
  Step("c", 9);
  VtgMath__MtxLookDir(&viewMatrix, &eye, &viewDirection, &upVector);
  // Base, target and current start equal, so there is nothing to fade at the beginning.
  // PlayModeStep later moves only the targets and derives them from the base.
  ambientBase = ambientTarget = ambientCurrent = {0.5f, 0.5f, 0.5f, 1.0f};
  backgroundBase = backgroundTarget = backgroundCurrent = {0, 0, 0, 0};
  Step("c", 10);
  // Has to come before LoadEnemySet and the placing of enemies, or what they set up would be
  // wiped.
  enemies::ResetEnemyState();  // the defeat flags, slots and counters are this field's
  spawnList = new enemies::SpawnPointList;
  if (mapData) {
    mapNo = mapData->GetFieldPosition()->GetMapNo();
    entryNo = mapData->GetFieldPosition()->GetEntryNo();
    // The picture chain is fetched while the holder still has its map package; the package is
    // taken from it just below.
    pictureChain = mapData->GetPictureChain();
    packageChain = mapData->GetTaskPackage(0);
    if (CMPackage* map = mapData->GetTaskPackage(1)) {
      AttachPackage(map, nullptr);
      mapData->SetTaskPackage(1, nullptr);  // the field owns it from here
    }
    BindMapDataSave(mapData);
  }
  seBanks = new CMSeBankList;
  seBanks->Init(packageChain);
  Step("c", 11);
  if (packageChain && CMPackage::FindData(packageChain, "font32bit.tm2")) debugText = CMDebugTextImp::Create();
  Step("c", 12);
  if (mapData && !mapData->GetFlag5()) LoadEnemySet(mapData->GetPhase());
  Step("c", 13);
  if (pictureChain) CMPictureList::PublishTextures();
  FillTexNames();
  field::CTMoonDisc::PreloadPhases();
  Step("c", 14);
  if (CMParticleMng* particles = CMParticleMng::Create(GetTexNameList(), GetTexNameCount(), pictureChain,
                                                       &viewDirection, &eye, ParticleCapacityForMap(mapNo)))
    particles->SetOwnerTag(this);
  Step("c", 15);
  // The pause menu and the HUD put their sprites into the field's 2D list.
  if (CMParticleMngImp* particles = CMParticleMngImp::Instance())
    BindSpriteList(particles, particles->GetList2D(), GetTexNameCount());
  g_globals.textureReload = 1;
  LoadMainMap();
  field::PlaceDevDrops(&objectList);
  field::PlaceDevGimmicks(this);
  field::PlaceDevNpcs(this);
  Step("c", 16);
  // The players stand where the map lets them in.
  if (!GetPlayer()) CreatePlayers();
  if (player1) PlaceCompanion();
  Step("c", 17);
  CMEnemyShared* enemies = GetEnemyShared();
  enemies->Reset(GetPlayer());
  enemies->ResetColourCache();
  enemies->ClearSharedMotion();
  g_globals.pickupCooldown = g_globals.breakCooldown = 0;
  actors::ClearVoiceGuards();
  for (uint8_t& t : g_globals.enemyTimers) t = 0;
  // As a spawn point's: made once the players stand, so they aim at player 1.
  enemies::PlaceDevSpawns();
  Step("c", 18);
  // Map 71 neither restores the status here nor stores it in the destructor; the two tests belong
  // together.
  if (mapNo != 71) {
    RestoreStatusFromSaveBlock(0);
    UnlockMapPointsForArea(mapNo);
  }
  Step("c", 19);
  Step("c", 20);
  if (CMHud* hud = GetHud()) hud->Build();
  if (mapData && mapData->GetFlag5()) GetMenuLinks().pageCreate(41);  // the network notices
  Step("c", 21);
  paused = 0, modeWord = 0, forceAfterImage = 0;
  Step("c", 22);
  // A manager made before the field (an event's) stays its maker's.
  ownsEffectMng = !CMEffectMng::Exists();
  if (CMEffectMng* effects = CMEffectMng::Create(packageChain, pictureChain)) {
    effects->SetFocusPos(&ambientTarget.r);
    CMProcMng* procs = GetProcMng();
    effects->CreateMapEffects(mapNo, procs ? procs->GetAreaId() : 0);
  }
  Step("c", 23);
  // Flag 6 is raised by the holder's LoadState. This runs before the camera is made, so the
  // camera's first look-at point is already the restored position.
  if (mapData && mapData->GetFlag6()) {
    // A game was just loaded: everyone stands where the save put them.
    if (CTPlayer* player = GetPlayer()) {
      const float* at = mapData->GetSavedPlayerPosition();
      *player->GetPosition() = {at[0], at[1], at[2], 1.0f};
    }
    if (CTObj* companion = FindObjectByKind(2)) {
      const float* at = mapData->GetSavedCompanionPosition();
      *companion->GetPosition() = {at[0], at[1], at[2], 1.0f};
    }
  }
  Step("c", 24);
  SetCameraRay(&cameraRay);
  // The services are given the host, so it is made first and the destructor deletes it after them.
  servicesHost = new FieldServicesHost(this);
  services = new CTFieldServices(servicesHost);
  if (CMCameraMng* cameras = CreateCameraMng()) {
    if (CTCamera* active = cameras->GetActiveCamera()) {
      CTPlayer* player = GetPlayer();
      active->SetLookAt(player ? *player->GetPosition() : VtgVector{0, 0, 0, 1.0f});
      active->RequestSnap();
    }
  }
  // Cleared once used, so that a later field on the same holder does not move its people to the
  // old saved positions.
  if (mapData) mapData->SetFlag6(0);
  Step("c", 25);
  projection = lateProjection = kDefaultProjection;
  VtgLight__InitDesc(&lateLightDesc);
  lateLights[0] = lateLights[1] = kDefaultLight;
  lateLightDesc.dirCount = 1;
  lateLightDesc.dirs = &lateLights[0];
  lateLightDesc.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  Step("c", 26);
  Step("c", 27);
  flags = mapData && mapData->GetFlag5() ? kFlagVersus : 0;
  Step("c", 28);
  // Pair 0: positional sounds fade out over 300 units.
  if (CMSoundMng* sound = GetSoundMng()) sound->SetDistanceRange(0, 300.0f, 300.0f);
  Step("c", 29);
  // Runs the background once before the first step. Objects that answer 2 here are already in the
  // object list when stepping begins.
  UpdateList(&backgroundList, false, false, true);
  Step("c", 30);
  power::Unlock();
  Step("c", 31);
}

// Takes the field down so that users go before what they use: services before their host, effects
// before the object lists, pages before the sprite manager, banks before the packages, and windows
// before the window manager.
COFieldProcImp::~COFieldProcImp() {
  Step("d", 1);  // the host engine draws synchronously: nothing is in flight here
  if (flags & kFlagVersus) {
    const CMMenuLinks& menu = GetMenuLinks();
    if (menu.adhocIsConnected()) menu.adhocResetRecords();
    else menu.menuClearFlags(kMenuFlagVersusRunning);
    menu.pageDestroyById(41);
  }
  Step("d", 2);
  WithdrawPartyLeader();
  DestroyCameraMng();
  if (GetCameraRay() == &cameraRay) SetCameraRay(nullptr);
  delete services;
  services = nullptr;
  delete servicesHost;
  servicesHost = nullptr;
  Step("d", 3);
  // Must come before DestroyPlayers. A versus match leaves the save block's status untouched.
  if (mapNo != 71 && !(flags & kFlagVersus)) StoreStatusToSaveBlock();
  Step("d", 4);
  // The effects go first: they end the model effects the lists below hold.
  if (CMEffectMng* effects = CMEffectMng::Get(); effects && ownsEffectMng) effects->ClearAll();
  // Player 1 leaves its hit sphere before the hit list goes.
  DestroyPlayers();
  field::ClearMainMap();
  delete spawnList;
  spawnList = nullptr;
  DestroyAll(&backgroundList);
  DestroyAll(&objectList);
  DestroyAll(&overlayList);
  DestroyAll(&lateObjectList);
  DestroyAll(&skyList);
  ForgetEventWalls();
  // The registry record may sit in this list too, so it is passed over here and freed once,
  // further down, after the global registry has been detached.
  while (!hitList.Empty()) {
    CTHitObj* record = hitList.First()->value.get();
    hitList.Erase(hitList.First());
    if (record != hitRegistry) delete record;
  }
  Step("d", 5);
  GetEnemyShared()->ReleaseSharedMotion();
  // The pages' frames release their sprites as they go: they go while the
  // sprite manager still holds those sprites.
  GetMenuLinks().destroyAllPages();
  GetMenuLinks().destroySpriteParticleMng();
  CMHud::Destroy();
  Step("d", 6);
  if (CMEffectMng* effects = CMEffectMng::Get(); effects && ownsEffectMng) {
    effects->ClearAll();
    CMEffectMng::Destroy();
  }
  CMParticleMng::Destroy();
  Step("d", 7);
  delete debugText;
  debugText = nullptr;
  // Detached only if the registry still names this field's list, so that a registry set up by
  // another field stays in place.
  if (CTHitObj::Registry() == &hitList) CTHitObj::InitRegistry(nullptr, nullptr);
  delete hitRegistry;
  hitRegistry = nullptr;
  Step("d", 8);
  // The enemies' banks play from the packages' memory: they go first.
  if (seBanks) seBanks->UnloadAll();
  delete seBanks;
  seBanks = nullptr;
  for (int i = 0; i < kPackageSlots; ++i) DetachPackage(packageSlots[i], 0);
  const float clear[4] = {0, 0, 0, 0};
  SetClearColour(clear);
  Step("d", 9);
  // The hook reaches naviWindow through g_field, so it is removed before the window is deleted.
  if (naviWindow) CMSystemConfig::SetNaviMapHook(nullptr);
  delete naviWindow;
  delete itemWindow;
  naviWindow = nullptr, itemWindow = nullptr;
  if (ownsWindowManager) CMWindowMng::Destroy();
  DestroyTexNameList();
  Step("d", 10);
  if (g_field == this) g_field = nullptr;
  if (GetFieldProc() == this) SetFieldProc(nullptr);
  if (mapData && GetMapDataSave() == mapData) BindMapDataSave(nullptr);
  UnlockVolatileMem();
  Step("d", 11);
  Step("d", 12);
}

// Each node is taken off before its object is deleted, so the list holds no pointer to a freed
// object while a destructor runs.
void COFieldProcImp::DestroyAll(ObjList* list) {
  while (!list->Empty()) {
    field::CTObj* o = list->First()->value.get();
    list->Erase(list->First());
    delete o;
  }
}

// Updates each object and acts on its answer: 1 removes and deletes it, 2 moves it to the object
// list if moveOnTwo is set, and anything else keeps it. Do not set moveOnTwo for the object list
// itself: the object would go to its end and be met again in the same pass.
void COFieldProcImp::UpdateList(ObjList* list, bool firstStep, bool honourRemoveRequest, bool moveOnTwo) {
  if (firstStep)
    for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get())
      n->value.get()->SetAlphaTestThreshold(0.01f);
  for (ObjList::Node* n = list->First(); n != list->End();) {
    field::CTObj* o = n->value.get();
    const int32_t r = o->Update();
    if (r == 1 || (honourRemoveRequest && o->removeRequest)) {
      n = list->Erase(n);
      delete o;
    } else if (r == 2 && moveOnTwo) {
      n = list->Erase(n);
      objectList.Append(o);  // updated there later in this same step
    } else {
      n = n->next.get();
    }
  }
}

// True while the main map is marked resident but volatile memory is not locked. RunStep then
// leaves the objects and players alone.
bool COFieldProcImp::PackUnprotected() const { return g_globals.mainMapResident && !GetVolatileMemState().locked; }

// Advances the load stage by one per step and pauses the field meanwhile. Staying, it goes 1, 2, 3
// and back to 0. Leaving, it goes 1, 2, 3, 4 and rests at 4; a stage of 10 set from elsewhere runs
// 11, 12, 13 and returns to 4. The last move of each run waits until suspendState is no longer 1,
// and then unlocks volatile memory.
void COFieldProcImp::StageGuard() {
  const int32_t s = g_powerState.fieldLoadStage;
  if (PackUnprotected() || s != 0) {
    if (s != 0) {
      const int32_t next = s + 1;
      const int32_t p = g_powerState.suspendState;
      int32_t to = s;
      if (!leaving) {
        if (next < 4) {
          to = next;
        } else if (p != 1) {
          UnlockVolatileMem();
          to = 0;
        }
      } else if (next < 4) {
        to = next;
      } else if (next < 11) {
        to = 4;
      } else if (next <= 13) {
        to = next;
      } else if (p != 1) {
        UnlockVolatileMem();
        to = 4;
      }
      g_powerState.fieldLoadStage = to;
    }
    g_globals.stagePauseLatch = 1;
    // Stage 2 asks for the after-image instead of pausing, so that one step is not newly paused
    // here. A modeWord of 2, set by PlayModeStep when leaving, also keeps this from pausing the
    // field.
    if (g_powerState.fieldLoadStage == 2)
      forceAfterImage = 1;
    else if (modeWord != 2)
      paused = 1;
  } else if (g_globals.stagePauseLatch) {
    // The latch makes the release happen once, when the guard ends, so a pause set by something
    // else later is not undone on each step.
    g_globals.stagePauseLatch = 0;
    paused = 0;
  }
}

uint32_t COFieldProcImp::Exec() {
  const uint32_t result = RunStep();
  if (TraceOn(TraceTopic::kField))
    TraceLine(TraceTopic::kField, "exit=%u active=%d paused=%d lists=%u,%u,%u,%u,%u hits=%u lock=%d", result, active,
              paused, objectList.count, backgroundList.count, skyList.count, overlayList.count, lateObjectList.count,
              hitList.count, power::LockDepth());
  if (TraceOn(TraceTopic::kStatus))
    if (const CTCharStatus* s = GetPlayerStatus()) {
      TraceLine(TraceTopic::kStatus, "hp=%d level=%d gauge=%d money=%d", s->GetHp(), s->level, s->gauge, s->GetMoney());
      TracePouch(*s);
    }
  return result;
}

// One logic step. It returns 0 to go on, 1 for a map exit, or the code PlayModeStep or the versus
// link asked for (17 or 25).
uint32_t COFieldProcImp::RunStep() {
  Step("x", 1);
  StageGuard();
  Step("x", 2);
  g_powerState.fieldActive = 1;
  // Tested before exitCode is cleared, so once the map exit is reported every later call reports
  // it again and the world no longer moves.
  if (exitCode == 1) return 1;  // the map exit is latched
  exitCode = 0;
  // Fixed for the whole step; a pause set further down takes effect on the next one.
  active = paused == 0;
  Step("x", 3);
  flags &= ~kFlagBattle;
  if (paused) {
    Step("x", 4);
    UpdateCameraAndListener();
  }
  // Checked before the active test, so a lost link is noticed while the field is paused too.
  if ((flags & kFlagVersus) && WatchVersusLink()) return 17;
  if (!active) return 0;
  Step("x", 7);
  const bool first = g_globals.activeSteps == 0;
  g_globals.activeSteps++;
  // While any late object exists the world stands still: spawns, timers, objects and players wait,
  // and the late list is updated further down in place of the effects.
  if (lateObjectList.Empty()) {
    Step("x", 8);
    enemies::SpawnPointList::UpdateAll(spawnList);
    actors::CountDownVoiceGuards();
    if (g_globals.pickupCooldown) g_globals.pickupCooldown--;
    for (uint8_t& t : g_globals.enemyTimers)
      if (t) t--;
    if (g_globals.breakCooldown) g_globals.breakCooldown--;
    // Goes before the object list, so an object that moves over from the background gets its
    // update there in this step.
    UpdateList(&backgroundList, false, false, true);
    if (!PackUnprotected()) UpdateList(&objectList, first, true, false);
    // Tested again because the object updates just before may have changed the state.
    if (!PackUnprotected()) UpdatePlayers();
    field::TraceEnemiesOf(objectList);
    UpdateList(&skyList, false, false, false);
    UpdateList(&overlayList, first, false, false);
    if (mapNo == 78 && field::MainMapParts[0])
      if (CTObj* piece = FindObjectByKind(143))
        field::MainMapParts[0]->linkedObject = static_cast<field::CTObj*>(piece);
    GetEnemyShared()->Step();
    // Swept after the lists have been updated, so records that died during the step stay in place
    // until those walks are over.
    CTHitObj::RemoveDead();
  }
  Step("x", 9);
  UpdateCameraAndListener();
  CTPlayer* player = GetPlayer();
  if (flags == 0 && naviWindow && player) {
    Step("x", 10);
    naviWindow->SetPlayer(*player->GetPosition(), player->GetFacing());
  }
  if (!lateObjectList.Empty()) {
    Step("x", 11);
    UpdateList(&lateObjectList, false, false, false);
  } else if (CMEffectMng* effects = CMEffectMng::Get()) {
    Step("x", 12);
    effects->Update();
  }
  Step("x", 13);
  if (CMHud* hud = GetHud()) hud->Update();
  // Player 1's hit-sphere flag 0x10 holds the statuses as its input lock does.
  if ((flags & kFlagVersus) || (!playerInputLock && !(player1 && player1->TestHitFlag10()))) {
    Step("x", 14);
    UpdateAllCharStatus();
  }
  Step("x", 15);
  PlayModeStep();
  Step("x", 16);
  if (CMParticleMng* particles = CMParticleMng::Get()) particles->Update();
  if (CMWindowMng* wm = GetWindowMng()) wm->FlushFonts();
  if (itemWindow) itemWindow->Update();
  if (flags == 0 && naviWindow) naviWindow->Update();
  Step("x", 17);
  TickPackageDelays();
  // Cleared near the end, so everything earlier in an active step can still see that the system
  // resumed.
  g_powerState.resumed = 0;
  Step("x", 18);
  // Tested after PlayModeStep, so a map exit replaces a code of 17 or 25 set in the same step.
  if (services && services->TestMapExit()) {
    if (!(flags & kFlagVersus)) {
      // Player 1 stops being struck while the field is left.
      if (player1) {
        player1->ChangeSphereFlags(0x08, 0x80);
        player1->rec.hitFlag8Timer = 60;
      }
      if (CMSoundMng* sound = GetSoundMng()) sound->StopAllSe();
    }
    exitIndex = services->exitIndex;
    exitCode = 1;
    return 1;
  }
  Step("x", 19);
  FlickerSceneryLights();
  return static_cast<uint32_t>(exitCode);
}

// Handles the end of the versus link through notices. If the wireless switch is off, notice 5
// comes first, then notice 14, and only when that has gone does the code become 17; with the
// switch on, 17 is set at once. It returns true only if the field is inactive, as an active step
// goes on and returns exitCode at its end.
bool COFieldProcImp::WatchVersusLink() {
  Step("x", 5);
  const CMMenuLinks& menu = GetMenuLinks();
  // Read before the page update, which may change the code; it tells which notice was up last.
  const int32_t before = menu.netNoticeCode();
  menu.pageUpdateById(41);
  if (!menu.adhocIsTerminated()) {
    menu.pageShowById(41, 0, -1);
    return false;
  }
  if (!menu.isNetNoticeShowing()) {
    if (before == 5) {
      menu.menuSetNetNotice(14, 240);
    } else if (before != 14 && menu.adhocIsWlanSwitchOff()) {
      menu.menuSetNetNotice(5, 240);  // first ask for the switch
    } else {
      menu.menuSetNetNotice(14, 240);
      menu.showTelop(0, 0);
      exitCode = 17;
      if (!active) return true;
    }
  }
  menu.pageShowById(41, 1, -1);
  return false;
}

void COFieldProcImp::TraceMatchEnd() {
  if (!TraceOn(TraceTopic::kAdhoc)) return;
  // A fighter that is gone or has no status counts as 0 hp. Equal values give winner 0, a draw.
  const auto hp = [](const actors::CTPlayer* p) { return p && p->status ? p->status->hp : 0.0f; };
  const bool host = GetMenuLinks().adhocIsHost();
  // Numbered as both consoles see them: the creating console's fighter is 1.
  const float first = hp(host ? player1 : player2), second = hp(host ? player2 : player1);
  TraceLine(TraceTopic::kAdhoc, "match=over winner=%d", first > second ? 1 : second > first ? 2 : 0);
}

// Runs the play mode. Versus play opens with 8, goes to 9 at clock 60 and to 10 at least 120
// later. From 11 the end runs to 12 and 13 at 120 each, then 14 and 15 one step apart, and 15 sets
// exit code 17.
void COFieldProcImp::PlayModeStep() {
  // The play mode and the match's end mark are the status rules' words.
  FieldGlobals& g = g_globals;
  const int32_t since = g.matchClock - GetMatchEndMark();
  const auto next = [](int32_t mode) { SetGameMode(mode), SetMatchEndMark(g_globals.matchClock); };
  // Remembers the mode of the step before, so the match end is traced only on the step that enters
  // mode 11.
  static int32_t previous = -1;
  if ((flags & kFlagVersus) && GetGameMode() == 11 && previous != 11) TraceMatchEnd();
  previous = GetGameMode();
  switch (GetGameMode()) {
    case 1:
      flags |= kFlagHudHidden;
      if (CMHud* hud = GetHud()) hud->SetMode(4, 2);
      // Only the three colour parts are dimmed, not the fourth: an ambient base of 0.5 gives a
      // target of 0.1. Mode 3 sets the targets back to the base.
      for (int i = 0; i < 3; ++i) {
        (&ambientTarget.r)[i] = (&ambientBase.r)[i] * 0.2f;
        (&backgroundTarget.r)[i] = (&backgroundBase.r)[i] * 0.2f;
      }
      break;
    case 3:
      flags &= ~kFlagHudHidden;
      if (CMHud* hud = GetHud()) hud->SetMode(4, 1);
      ambientTarget = ambientBase;
      backgroundTarget = backgroundBase;
      break;
    case 4:
    case 5:
      // The first pass starts the music fade and sets stage 1, which StageGuard then advances.
      // Later passes find the stage nonzero and so do not restart the fade.
      if (g_powerState.fieldLoadStage == 0) {
        if (CMSoundMng* sound = GetSoundMng()) {
          sound->StartMusicFade(30, 0.0f);
          sound->StopAllSe();
        }
        g_powerState.fieldLoadStage = 1;
        forceAfterImage = 1;
        dimLevel = 0;
      } else {
        dimLevel = 1.0f;
      }
      leaving = 1;
      modeWord = 2;
      break;
    case 6:
    case 15:
      exitCode = 17;
      break;
    case 7:
      modeWord = 2;
      // Waits for the menu's flag and uses it up. As exitCode is cleared at the start of the next
      // step, 25 is reported once for each time the flag is raised.
      if (GetMenuLinks().menuTestFlags(kMenuFlagPage18)) {
        GetMenuLinks().menuClearFlags(kMenuFlagPage18);
        exitCode = 25;
      }
      break;
    case 8:
      if (g.matchClock >= 60) next(9);
      break;
    case 9:
      if (since >= 120) next(10);
      break;
    case 11:
      if (since == 120) next(12);
      break;
    case 12:
      if (since == 120) next(13);
      break;
    case 13:
      SetGameMode(14);
      break;
    case 14:
      SetGameMode(15);
      break;
    default:
      break;
  }
}

void COFieldProcImp::ResetProjection(float scale) {
  projection = kDefaultProjection;
  projection.winX0 *= scale, projection.winX1 *= scale;
  projection.winY0 *= scale, projection.winY1 *= scale;
}

// Sets the window only and leaves the near and far distances alone. A scale of 3.6 gives the same
// window as the default projection.
void COFieldProcImp::SetLateProjectionScale(float s) {
  lateProjection.winX0 = -1.128f * s, lateProjection.winX1 = 1.128f * s;
  lateProjection.winY0 = -0.68f * s, lateProjection.winY1 = 0.68f * s;
}

void COFieldProcImp::SetLateProjectionNearFar(float nearDist, float farDist) {
  lateProjection.nearDist = nearDist;
  lateProjection.farDist = farDist;
}

// A null colour leaves the present one in place.
void COFieldProcImp::SetDebugClearColour(const float* colour) {
  if (!colour) return;
  for (int i = 0; i < 4; ++i) debugClearColour[i] = colour[i];
}

// Null if there was no window manager when the field was built.
CMWindow* COFieldProcImp::GetNaviMapWindow() { return naviWindow; }

// Keeps only the pictures of the first link; a null head empties the chain.
void COFieldProcImp::SetPictureChain(CMPictureLink* head) { pictureChain = head ? head->pictures : nullptr; }
