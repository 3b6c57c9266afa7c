#include "boot/Bindings.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "actors/CTFace.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerPort.h"
#include "actors/ParticleOwnersImp.h"
#include "actors/CTSwordStyle.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/CMConnectPages.h"
#include "adhoc/NetNotice.h"
#include "adhoc/TradeExchange.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CMEffectScript.h"
#include "enemies/CMEnemySharedImp.h"
#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyBindings.h"
#include "enemies/kinds/LargeKinds.h"
#include "enemies/bosses/BossKinds.h"
#include "enemies/kinds/FlyerCommon.h"
#include "field/CTActorHitsImp.h"
#include "field/CTDiscWorldImp.h"
#include "field/EnemyWorldImp.h"
#include "field/CTPlayerWorldImp.h"
#include "facilities/CMFacilityFactory.h"
#include "facilities/CMStorehouse.h"
#include "field/CMCameraMngImp.h"
#include "core/CMFileMng.h"
#include "core/CMSystemConfig.h"
#include "field/CMMapDataImp.h"
#include "field/CMMapViewProc.h"
#include "field/ActorPropsImp.h"
#include "field/ParticleWorldImp.h"
#include "field/WorldHostImp.h"
#include "field/COFieldProcImp.h"
#include "flow/CMEventMng.h"
#include "flow/CMMenuLinks.h"
#include "flow/CMProcMng.h"
#include "flow/CMProcMngImp.h"
#include "flow/CODataMenuProc.h"
#include "flow/COFieldPlay.h"
#include "iface/CMCameraMng.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEnemyShared.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "iface/CMMsgDialogMng.h"
#include "iface/CMPlayerQueries.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSaveMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CTStatusView.h"
#include "menu/CMHudChoicePage.h"
#include "menu/CMHudImp.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "menu/CMWorldMapLinks.h"
#include "menu/CMTechniqueModelPage.h"
#include "menu/CMWorldMapPage.h"
#include "menu/MenuWinFrame.h"
#include "movie/CKMovieProc.h"
#include "movie/CKPsmfMovieProc.h"
#include "particles/CMParticleMngImp.h"
#include "particles/ParticleSpawn.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMStatusUpdate.h"
#include "rules/CMSaveImageImp.h"
#include "rules/CMSaveSlotInfoImp.h"
#include "rules/CMSaveLinks.h"
#include "rules/CMEventStatusImp.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"
#include "rules/CMMsgDialogMngImp.h"
#include "rules/CMSaveMngImp.h"
#include "rules/CMSaveSlotInfoImp.h"
#include "rules/TechniqueTable.h"
#include "sound/CMSoundMngImp.h"
#include "sound/CKSoundTest.h"
#include "sound/CMSoundStacks.h"
#include "ui/CMMenuWindowLinks.h"
#include "ui/CMWindow.h"
#include "vtg/VtgContext.h"

namespace {

template <class Interface, class Imp>
Interface* Make() {
  return new Imp;
}

// The menus' statuses are the rules' character statuses behind the view.
class MenuStatus final : public CTStatusView {
 public:
  MenuStatus(uint32_t type, int32_t variant) : status(static_cast<int32_t>(type), variant) {}
  uint32_t GetType() override { return static_cast<uint32_t>(status.typeId); }
  uint8_t GetLevel() override { return status.level; }
  void ClearDeathless() override { status.ClearDeathless(); }
  void Init(uint32_t type, int32_t variant) override { status.Init(static_cast<int32_t>(type), variant); }
  CTCharStatus status;
};

std::unique_ptr<CMSeBankLoader> g_seBankLoader;
// The published chain as the player reads it: eleven entries, the last -1.
int32_t g_publishedChain[actors::kChainEntries];

// The field's player actor behind the program-wide player; null without one
// (or with an event scene's stand-in).
actors::CTPlayer* PlayerActor() {
  auto* port = dynamic_cast<actors::CTPlayerPort*>(GetPlayer());
  return port ? dynamic_cast<actors::CTPlayer*>(&port->actor) : nullptr;
}

// Whether the disc's archive lists the file; a host folder is taken on trust.
bool DiscHolds(const char* name) {
  CMFileMngImp* files = GetFileMng();
  if (!files || files->IsHost() || !files->GetArchiveToc()) return true;
  const char* rel = files->MakePath(name);
  return rel && files->GetArchiveToc()->Find(rel);
}

// The versus menu's map; a disc without its pack shows map 0's behind the
// menu rather than stopping on the missing file.
void LoadMenuMapPack(void* holder, int32_t map, int32_t entry) {
  char path[32];
  const int language = GetSystemConfig() ? GetSystemConfig()->GetLanguage() : CMSystemConfig::kUsEnglish;
  CMMapDataImp::MapPackPath(map, language, path, sizeof path);
  auto* h = static_cast<CMMapDataImp*>(holder);
  if (map == 0 || DiscHolds(path)) return h->LoadMapPack(map, entry);
  std::fprintf(stderr, "versus menu: the disc has no %s; map 0's pack stands in\n", path);
  h->LoadMapPack(0, 0);
  // The field still counts as the menu's map: it keeps the status out of the
  // save block.
  h->GetFieldPosition()->mapNo = static_cast<uint16_t>(map);
}

// The acting fighter: player 1, or the versus second fighter.
actors::CTPlayer* Fighter(bool player) {
  if (player) return PlayerActor();
  const COFieldProcImp* f = GetFieldInstance();
  return f ? f->player2 : nullptr;
}

}  // namespace

void BindSubsystems() {
  BindSoundMng(MakeSoundMng);
  BindSoundStacks(Make<CMBgmStack, CMBgmStackImp>, Make<CMSeBankStack, CMSeBankStackImp>);
  BindSoundTestProc([]() -> CMProc* { return new CKSoundTestProcImp; });
  // The field's camera places the listener; only the game thread makes,
  // moves and deletes the sound manager.
  BindListenerSink([](const VtgVector& at) {
    if (CMSoundMngImp* sound = GetSoundMngImp()) sound->SetListener(at.x, at.y, at.z, at.w);
  });
  BindSaveImage(Make<CMSaveImage, CMSaveImageImp>);
  BindEffectMng(CreateEffectMngImp, DestroyEffectMngImp);
  // The particles: the manager the field and the menus make, the field as
  // they ask it, and the actors' requests.
  BindParticleMng(CreateParticleMngImp, DestroyParticleMngImp);
  SetParticleWorld(field::GetFieldParticleWorld());
  actors::SetParticleSpawner(actors::MakeRequestedParticle);
  SetParticleOwners(actors::GetActorParticleOwners());
  // The actors' sounds at a point, on the sound manager's distance pair 0.
  actors::SetSe3DPlayer([](int32_t id, const VtgVector& at) {
    CMSoundMng* sound = GetSoundMng();
    return sound ? sound->PlaySe3D(id, 0, at.x, at.y, at.z) : int32_t{-1};
  });
  // The event commands open the town facilities through this one map.
  BindFacilityFactory(MakeFacilityScreen);
  BindSaveMng(MakeSaveMng);
  BindSaveSlotInfo(MakeSaveSlotInfo);
  BindMsgDialogMng(MakeMsgDialogMng);
  BindEventFlags(SaveBlockEventFlags());
  // Actors move through the field's hit registry; its mode word freezes them
  // (an activation scene, leaving) and its versus flag closes the exits.
  SetActorHits(GetFieldActorHits());
  actors::SetPlayerWorld(field::GetFieldPlayerWorld());
  actors::SetDiscWorld(field::GetFieldDiscWorld());
  BindEnemyWorld(field::GetEnemyWorldImp());
  // The pickups, breakables and props ask the field, its fighters and the
  // sound manager.
  field::SetWorldHost(field::GetFieldWorldHost());
  actors::SetActorProps(field::GetFieldActorProps());
  SetAreaAttacker(enemies::GetEnemyAreaAttacker());
  SetEnemySpawner(enemies::GetEnemySpawnerImp());
  BindEnemyShared(enemies::GetEnemySharedImp());
  enemies::RegisterCommonEnemyKinds();
  enemies::RegisterLargeKinds();
  enemies::RegisterBossKinds();
  enemies::RegisterFlyerKinds();
  actors::SetActivationQuery([] {
    const COFieldProcImp* f = GetFieldInstance();
    return f && !f->IsNormalMode();
  });
  // The eyes find their textures through the field's pictures.
  actors::SetTextureLookup([](const char* name) {
    const COFieldProcImp* f = GetFieldInstance();
    return f ? f->FindTextureIndex(name) : -1;
  });
  actors::SetVersusQuery([] {
    const COFieldProcImp* f = GetFieldInstance();
    return f && (f->flags & COFieldProcImp::kFlagVersus) != 0;
  });
  // The sword trails take their textures from the field's pictures, again
  // after each load.
  actors::SetTextureReloadQuery([] { return GetFieldInstance() && GetFieldGlobals().textureReload != 0; });
  actors::TrailTextureSource trails;
  trails.pictures = []() -> const CMPictureList* {
    const COFieldProcImp* f = GetFieldInstance();
    return f ? f->pictureChain : nullptr;
  };
  trails.reloadSwitch = []() -> uint8_t* { return GetFieldInstance() ? &GetFieldGlobals().textureReload : nullptr; };
  actors::SetTrailTextureSource(trails);
  // The motion selectors and the dust read the map; the draw lights by it.
  actors::SetMapNumberQuery([] {
    const COFieldProcImp* f = GetFieldInstance();
    return f ? f->GetMapNo() : -1;
  });
  actors::SetPlayerInputLockQuery([] {
    const COFieldProcImp* f = GetFieldInstance();
    return f && f->playerInputLock != 0;
  });
  actors::SetFieldLightQuery([](bool* own) -> const VtgLightDesc* {
    const COFieldProcImp* f = GetFieldInstance();
    *own = f && f->IsFieldLightActive();
    return f ? f->activeLightDesc : nullptr;
  });
  // The status rules and the save code ask the subsystems above them through
  // these links: the field, its fighters, the event manager, the HUD's
  // question box and the storehouse; the rules keep the event variables
  // while no event manager exists.
  CMSaveLinks save;
  save.choicePageExists = [] { return CMMenuPage::Find(42) != nullptr; };
  save.choicePageUpdate = [] {
    auto* page = dynamic_cast<CMHudChoicePage*>(CMMenuPage::Find(42));
    if (!page) return int32_t{0};
    if (GetGameMode() == 4) page->Want(true);  // the continue question is asked
    return CMHudChoicePage::UpdateChoice(page);
  };
  save.choicePageHide = [] {
    if (auto* page = dynamic_cast<CMHudChoicePage*>(CMMenuPage::Find(42))) page->Want(false);
  };
  save.menuSetFlags = CMMenuMng::SetFlags;
  save.playerObjectExists = [] { return PlayerActor() != nullptr; };
  save.playerStatusWord = [] { return PlayerActor() ? PlayerActor()->rec.flags : uint32_t{0}; };
  save.playerIsDead = [] { return PlayerActor() && PlayerActor()->IsDead(); };
  save.actorState = [](bool player) { return Fighter(player) ? Fighter(player)->rec.state : int32_t{0}; };
  save.setFighterHitFlags = [](uint32_t bits) {
    for (bool player : {true, false})
      if (actors::CTPlayer* p = Fighter(player)) p->ChangeSphereFlags(bits, 0);
  };
  save.matchClock = [] { return GetFieldGlobals().matchClock; };
  save.showTelop = [](int32_t kind, int32_t frames) { ShowTelop(kind, frames); };
  save.eventSaveVariables = [](CMBitWriter* w) {
    if (CMEventMng* m = GetEventMng()) return m->SaveState(w);
    SaveKeptEventVariables(w);
  };
  save.eventLoadVariables = [](uint32_t version, CMBitReader* r) {
    if (CMEventMng* m = GetEventMng()) return m->LoadState(version, r);
    LoadKeptEventVariables(version, r);
  };
  save.eventClearVariables = [] {
    if (CMEventMng* m = GetEventMng()) return m->ClearVariables();
    ClearKeptEventVariables();
  };
  save.eventIsBusy = [] { return GetEventMng() ? int32_t{GetEventMng()->IsBusy()} : int32_t{0}; };
  save.eventScriptWord = [] { return GetEventMng() ? GetEventMng()->GetProgress() : int32_t{0}; };
  // The storehouse: its share of the save and the load's restore sequence.
  save.storehouseLevel = [] { return CMStorehouse::Exists() ? CMStorehouse::Get()->GetLevel() : 0; };
  save.storehouseMoney = [] { return CMStorehouse::Exists() ? CMStorehouse::Get()->GetMoney() : 0; };
  save.storehouseCount = [](int32_t i) {
    return CMStorehouse::Exists() ? std::max(CMStorehouse::Get()->GetItemCount(i), int32_t{0}) : 0;
  };
  save.storehouseClear = [] {
    if (CMStorehouse::Exists()) CMStorehouse::Get()->Clear();
  };
  save.storehouseUpgrade = [] {
    if (CMStorehouse::Exists()) CMStorehouse::Get()->Upgrade();
  };
  save.storehouseSetMoney = [](int32_t money) {
    if (CMStorehouse::Exists()) CMStorehouse::Get()->AddMoney(money);
  };
  save.storehouseAdd = [](int32_t item, int32_t count) {
    if (CMStorehouse::Exists()) CMStorehouse::Get()->AddItem(item, count);
  };
  BindSaveLinks(save);
  // The save block, the versus profile, the play mode and the map points
  // stay the rules' own.
  CTStatusLinks status;
  status.menuTestFlags = CMMenuMng::TestFlags;
  status.fieldExists = [] { return GetFieldInstance() != nullptr; };
  status.versusFlag = [] {
    const COFieldProcImp* f = GetFieldInstance();
    return f && (f->flags & COFieldProcImp::kFlagVersus) != 0;
  };
  status.actorExists = [](bool player) { return Fighter(player) != nullptr; };
  status.createEffectAtNode = [](bool player, int32_t kind) {
    if (actors::CTPlayer* p = Fighter(player)) p->CreateEffectAtNode(kind);
  };
  // The player fights with the chain the status selects.
  status.publishChain = [](const int32_t* ids, int32_t length, bool finishing) {
    actors::CTPlayer* p = PlayerActor();
    if (!p) return;
    std::fill(std::begin(g_publishedChain), std::end(g_publishedChain), -1);
    if (ids) std::copy(ids, ids + actors::kChainEntries - 1, g_publishedChain);
    p->chainList = g_publishedChain;
    p->chainLength = length;
    p->finisherAllowed = finishing ? 1 : 0;
  };
  status.actorChainList = [](bool player) -> const int32_t* {
    const actors::CTPlayer* p = Fighter(player);
    return p ? p->chainList : nullptr;
  };
  status.setActorChain = [](bool player, int32_t length, bool finishing) {
    if (actors::CTPlayer* p = Fighter(player)) p->chainLength = length, p->finisherAllowed = finishing ? 1 : 0;
  };
  status.hudGetMode = hud::GetMode;
  status.storehouseExists = [] { return CMStorehouse::Exists(); };
  status.storehouseItem = [](int32_t i) { return CMStorehouse::Exists() ? CMStorehouse::Get()->GetItemId(i) : 0; };
  BindStatusLinks(status);
  // The item notice's icon names read the player's techniques and the chains.
  CMPlayerQueries queries;
  queries.playerStatus = [] { return GetPlayerStatus(); };
  queries.techniqueElement = [](CTCharStatus* s, int32_t t) { return s ? s->TechniqueElement(t) : 0; };
  queries.chainCategory = [](int32_t i) { return GetChainCategory(i); };
  BindPlayerQueries(queries);
  // The event commands change and question the player's status.
  BindEventStatus(GetPlayerEventStatus);
  // The menus' links (flow/CMMenuLinks.h): the menu manager and the pages,
  // the save block, the versus profile, the chain check, the menus'
  // statuses, the memory-stick query, the ad-hoc link and the sprite
  // particles, the menu model, the network notice, the field's camera, the
  // last save slot and the trade flag, the versus menu's own field and map
  // data holder.
  CMMenuLinks menus;
  menus.createSpriteParticleMng = CreateSpriteParticleMng;
  menus.destroySpriteParticleMng = DestroySpriteParticleMng;
  menus.clearSpriteBinding = ClearSpriteBinding;
  menus.particleDrawLayer = [](VtgPacket* packet, int32_t layer) {
    if (CMParticleMng* particles = CMParticleMng::Get()) particles->Draw2D(packet, layer);
  };
  menus.menuUpdate = [] { return CMMenuMng::Update() != nullptr; };
  menus.menuDraw = CMMenuMng::Draw;
  menus.menuRequestGroup = CMMenuMng::RequestGroup;
  menus.menuClose = CMMenuMng::Close;
  menus.menuSetFlags = CMMenuMng::SetFlags;
  menus.menuClearFlags = CMMenuMng::ClearFlags;
  menus.menuTestFlags = CMMenuMng::TestFlags;
  menus.menuCurrentGroup = CMMenuMng::GetCurrentGroup;
  menus.menuSetPageStatus = CMMenuMng::SetPageStatus;
  menus.menuGetPageStatus = CMMenuMng::GetPageStatus;
  menus.destroyAllPages = CMMenuPage::DestroyAll;
  // Page 41 of the field hangs under the plain root when there is one.
  menus.pageCreate = [](int32_t id) {
    CMWindow* node = CMMenuPage::Factory(id);
    if (CMWindow* plain = CMMenuPage::GetPlainRoot(); node && plain && node != plain) plain->AddChild(node);
  };
  menus.pageUpdateById = CMMenuPage::UpdateById;
  menus.pageShowById = [](int32_t id, int32_t show, int32_t style) {
    CMMenuPage::ShowById(id, static_cast<uint8_t>(show != 0), style);
  };
  menus.pageDestroyById = CMMenuPage::Destroy;
  menus.menuDrawRoot = CMMenuPage::DrawRoot;
  menus.showTelop = [](int32_t id, int32_t frames) { ShowTelop(id, frames); };
  menus.createSaveBlock = CreateSaveBlock;
  menus.freeSaveBlock = FreeSaveBlock;
  menus.storeStatusToSaveBlock = [] { StoreStatusToSaveBlock(); };
  menus.restoreStatusFromSaveBlock = [](int32_t force) { RestoreStatusFromSaveBlock(force); };
  menus.versusProfileStage = [] {
    const uint8_t* profile = GetVersusProfile();
    return profile ? static_cast<int32_t>(profile[38]) : -1;  // byte 38: the chosen stage
  };
  menus.checkChainSlotsUsable = CheckChainSlotsUsable;
  menus.newStatus = [](uint32_t type, int32_t variant) -> CTStatusView* { return new MenuStatus(type, variant); };
  menus.deleteStatus = [](CTStatusView* status) { delete status; };
  menus.prepareVersus = [](CTStatusView* status, int32_t mode) {
    if (status) static_cast<MenuStatus*>(status)->status.PrepareVersus(mode);
  };
  menus.isMemoryStickInserted = [](int32_t recheck) { return IsMemoryStickInserted(recheck) != 0; };
  menus.destroyMStickWatch = DestroyMStickWatch;
  menus.adhocStart = CMAdhocLink::Start;
  menus.adhocIsConnected = CMAdhocLink::IsConnected;
  menus.adhocIsFresh = CMAdhocLink::IsFresh;
  menus.adhocDisconnect = CMAdhocLink::Disconnect;
  menus.adhocIsTerminated = CMAdhocLink::IsTerminated;
  menus.adhocIsWlanSwitchOff = CMAdhocLink::IsWlanSwitchOff;
  menus.adhocResetRecords = CMAdhocLink::ResetRecords;
  menus.adhocStartExchange = CMAdhocLink::StartExchange;
  menus.adhocIsHost = CMAdhocLink::IsHost;
  menus.setTradeSaveFlag = SetTradeSaveFlag;
  menus.adhocDebugView = [](CMAdhocDebugView* out) {
    *out = CMAdhocDebugView{};
    const AdhocLink& link = CMAdhocLink::Get();
    out->active = link.IsActive();
    const int32_t c[7] = {link.NextOut(), link.NextIn(), link.NextExec(), link.CountPairs(), link.ReceivedThisFrame(),
                          link.GetResult(), link.Stalled()};
    std::copy(std::begin(c), std::end(c), out->counters);
    for (int r = 0; r < 2 && link.Record(r); ++r)
      for (int i = 0; i < 3; ++i) (r ? out->peer : out->local)[i] = static_cast<int32_t>(link.Record(r)->w[static_cast<size_t>(i)]);
    for (int i = 0; i < adhoc::kLinkPairs && link.Pairs(); ++i) {
      const adhoc::LinkPair& p = (*link.Pairs())[static_cast<size_t>(i)];
      out->table[i] = {static_cast<int32_t>(p.number), {p.own.buttons, p.other.buttons}};
    }
  };
  menus.menuSetNetNotice = [](int32_t code, int32_t frames) -> int32_t {
    return GetNetNotices().SetNetNotice(code, frames);
  };
  menus.netNoticeCode = [] { return GetNetNotices().Code(); };
  menus.isNetNoticeShowing = [] { return GetNetNotices().Showing(); };
  // The versus menu's camera is the current field's.
  menus.fieldCamera = [](const VtgCameraDesc** desc, const VtgMatrix** view) {
    const COFieldProcImp* f = GetFieldInstance();
    if (!f) return false;
    *desc = &f->projection, *view = &f->viewMatrix;
    return true;
  };
  // The versus menu's own field over its own map data holder.
  menus.newMapHolder = []() -> void* { return new CMMapDataImp; };
  menus.deleteMapHolder = [](void* holder) { delete static_cast<CMMapDataImp*>(holder); };
  menus.loadMapPack = LoadMenuMapPack;
  menus.isLoadIdle = [](void* holder) { return static_cast<CMMapDataImp*>(holder)->IsLoadIdle(); };
  menus.prepareField = [](void* holder) { static_cast<CMMapDataImp*>(holder)->PrepareField(); };
  menus.newField = [](int32_t kind, void* holder) -> void* {
    return static_cast<COFieldPlay*>(field::CreateField(kind, static_cast<CMMapDataImp*>(holder)));
  };
  menus.deleteField = [](void* f) { delete static_cast<COFieldPlay*>(f); };
  menus.lastSaveSlot = GetLastUsedSlot;
  menus.newPacket = [](VtgContext* context, float key) { return context ? VtgPacket__Create(context, key) : nullptr; };
  menus.drawWorldMap = CMWorldMapPage::DrawLayer;
  menus.drawMenuModel = DrawMenuModel;
  menus.drawMenuModel2 = DrawMenuModel;
  BindMenuLinks(menus);
  RegisterAdhocPages();
  // The world map asks the field for its map, its player, the package of
  // its pictures and the view; without a field it reads the pictures itself.
  CMWorldMapLinks worldMap;
  worldMap.mapNumber = [] {
    const COFieldProcImp* f = GetFieldInstance();
    return f ? f->GetMapNo() : int32_t{-1};
  };
  worldMap.playerPosition = [](float* x, float* z) {
    const COFieldProcImp* f = GetFieldInstance();
    if (!f || !f->player1) return false;
    const VtgVector* at = f->player1->GetPosition();
    *x = at->x, *z = at->z;
    return true;
  };
  worldMap.loadPackage = [](const char* path, CMPictureList** pictures) -> CMPackage* {
    COFieldProcImp* f = GetFieldInstance();
    if (!f) return LoadWorldMapPackageFromDisc(path, pictures);
    CMPackage* package = f->LoadPackageWithTextures(path, f->GetPackageChain(), 1);
    *pictures = nullptr;
    for (int i = 0; package && i < COFieldProcImp::kPackageSlots; ++i)
      if (f->GetPackageSlot(i) == package) *pictures = f->GetPackagePictures(i);
    return package;
  };
  worldMap.releasePackage = [](CMPackage* package) {
    if (COFieldProcImp* f = GetFieldInstance())
      for (int i = 0; i < COFieldProcImp::kPackageSlots; ++i)
        if (package && f->GetPackageSlot(i) == package) return f->DetachPackage(package, 0);
    ReleaseWorldMapPackageFromDisc(package);
  };
  worldMap.viewMatrix = []() -> const VtgMatrix* {
    CMCameraMng* camera = CMCameraMng::Get();
    return camera ? camera->GetViewMatrix() : nullptr;
  };
  BindWorldMapLinks(worldMap);
  // Field play's links (flow/COFieldPlay.h): the save block and the ad-hoc
  // link, the field and its holder, the effect script database, the
  // player's status, the music and the element voices' loader, the movie
  // player and the camera.
  CMFieldPlayLinks field;
  field.createSaveBlock = CreateSaveBlock;
  field.freeSaveBlock = FreeSaveBlock;
  field.loadSaveBlock = [](uint32_t version, CMBitReader* r) { LoadSaveBlock(version, r); };
  field.storeSaveBlock = StoreSaveBlock;
  field.createStorehouse = CMStorehouse::Create;
  field.destroyStorehouse = CMStorehouse::Destroy;
  field.tickPlayTime = TickPlayTime;
  field.createEffectScript = [] {
    if (!CMEffectScript::Get()) CMEffectScript::Create()->Init();
  };
  field.destroyEffectScript = CMEffectScript::Destroy;
  field.setEffectsEnabled = [](uint8_t on) {
    if (CMEffectMng* effects = CMEffectMng::Get()) effects->SetEnabled(on);
  };
  field.gameMode = GetGameMode;
  field.setHudMode = hud::SetDisplayRequest;
  field.adhocDisconnect = CMAdhocLink::Disconnect;
  field.menuFlags = [](uint32_t clear, uint32_t set) {
    CMMenuMng::ClearFlags(clear);
    CMMenuMng::SetFlags(set);
  };
  // The field and its holder are the field's own.
  field.makeHolder = []() -> CMMapDataHolder* { return new CMMapDataImp; };
  field.makeField = [](int32_t kind, CMMapDataHolder* holder) -> COFieldPlay* {
    return field::CreateField(kind, static_cast<CMMapDataImp*>(holder));
  };
  field.makeMovie = []() -> CMProc* { return CKMovieProc::Factory(); };
  // The music mode reads the player's sheathed bit and its second battle
  // byte, which the bosses set for their own music.
  field.playerFlags = [] { return PlayerActor() ? PlayerActor()->rec.flags : uint32_t{0}; };
  field.playerBattleByte = [] { return PlayerActor() ? PlayerActor()->keepSwordOut : uint8_t{0}; };
  field.playerElement = [] {
    const actors::CTPlayer* p = PlayerActor();
    return p && p->status ? p->status->GetElement() : int32_t{-1};
  };
  field.currentMusic = [] {
    auto* music = GetProcMng() ? dynamic_cast<CMBgmStackImp*>(GetProcMng()->GetBgmStack()) : nullptr;
    return music ? music->GetCurrent() : int32_t{45};  // 45: none
  };
  field.musicFading = [] { return GetSoundMngImp() && GetSoundMngImp()->IsMusicFading(); };
  field.startMusicFade = [](int32_t frames, float volume) {
    if (CMSoundMng* sound = GetSoundMng()) sound->StartMusicFade(frames, volume);
  };
  field.loadMusic = [](int32_t n) { return GetSoundMngImp() ? GetSoundMngImp()->LoadMusic(n) : int32_t{-1}; };
  field.playMusic = [](int32_t slot) {
    if (CMSoundMngImp* sound = GetSoundMngImp()) sound->PlayMusic(slot);
  };
  field.unloadMusic = [](int32_t slot) {
    if (CMSoundMngImp* sound = GetSoundMngImp()) sound->UnloadMusic(slot);
  };
  // The element voices' loader lives while the field game does.
  field.requestSeBank = [](int32_t group) {
    if (!g_seBankLoader) g_seBankLoader = std::make_unique<CMSeBankLoader>();
    g_seBankLoader->Request(group);
  };
  field.stepSeBank = [] {
    if (g_seBankLoader) g_seBankLoader->Step();
  };
  field.destroySeBankLoader = [] { g_seBankLoader.reset(); };
  field.resetCamera = [] {
    CMCameraMng* camera = CMCameraMng::Get();
    if (CTCamera* current = camera ? camera->GetCamera() : nullptr) current->RequestSnap();
  };
  field.addCameraKeyPoint = [](const VtgVector& first, const VtgVector& second) {
    if (CMCameraMng* camera = CMCameraMng::Get()) camera->AddKeyPoint(0, 0, 0, first, second);
  };
  BindFieldPlay(field);
  // The link holds the field's step while a pair is missing, and keeps the
  // match words in the field's globals.
  AdhocLinkEnv link = CMAdhocLink::DefaultEnv();
  link.linkWait = [](uint8_t wait) {
    if (COFieldProcImp* f = GetFieldInstance()) f->SetPaused(wait);
  };
  link.matchClock = [](int32_t nextExec) { GetFieldGlobals().matchClock = nextExec; };
  link.matchMark = MatchEndMarkWord;
  CMAdhocLink::SetEnv(link);
  GetNetNotices().currentGroup = CMMenuMng::GetCurrentGroup;
  GetNetNotices().hideTelop = [] { ShowTelop(0, 0); };
  // The command menu and the save dialog: page groups and flags through the
  // menus' links, the save-data states of the data menu constructed last, the
  // cleared game through the process manager's save image.
  CMMenuWindowLinks windows;
  windows.requestGroup = [](int32_t group) { GetMenuLinks().menuRequestGroup(group); };
  windows.isGroupOpen = [] { return GetMenuLinks().menuCurrentGroup() != 0; };
  windows.testFlags = [](uint32_t bits) { return GetMenuLinks().menuTestFlags(bits); };
  windows.clearFlags = [](uint32_t bits) { GetMenuLinks().menuClearFlags(bits); };
  windows.hasDataMenu = [] { return CODataMenuProcImp::GetInstance() != nullptr; };
  windows.enterSavingState = [] {
    if (CODataMenuProcImp* m = CODataMenuProcImp::GetInstance()) m->StartSave();
  };
  windows.pollSaveData = [] {
    CODataMenuProcImp* m = CODataMenuProcImp::GetInstance();
    return m ? m->PollSaveOutcome() : int32_t{1};
  };
  windows.enterAfterSaveState = [] {
    if (CODataMenuProcImp* m = CODataMenuProcImp::GetInstance()) m->ReturnToMenu();
  };
  windows.saveImage = [] { return GetProcMng() ? GetProcMng()->GetSaveImage() : nullptr; };
  BindMenuWindowLinks(windows);
  // The event windows' decorative frame and the field's HUD.
  BindMenuWakuFrame();
  BindHudFactory(MakeMenuHud);
  // The rows of the process table (flow/CMProcMng_factory.cpp) whose processes
  // live above flow/ (the field's 5 and 16, the sound test's 14, the movies'
  // 20 and 34, the menus' ...) are filled here as their folders land, one
  // CMProcMngImp::OverrideFactory call per row.
  CMProcMngImp::OverrideFactory(16, MakeMapViewProc);
  CMProcMngImp::OverrideFactory(kProcMovie, MakeMovieProc);
  CMProcMngImp::OverrideFactory(34, MakePsmfMovieProc);
}
