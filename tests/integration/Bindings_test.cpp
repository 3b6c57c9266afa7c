// The start-up's bindings answer from the game's own objects: the player
// actor, the sound manager, the camera, the movie process and the save
// manager, where the lower layers would otherwise get their stand-ins.
#include <gtest/gtest.h>

#include <memory>

#include "actors/CTActorProps.h"
#include "actors/CTDiscWorld.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerAttack.h"
#include "boot/Bindings.h"
#include "enemies/CMEnemySharedImp.h"
#include "enemies/EnemyBindings.h"
#include "enemies/bosses/CTBossBankou.h"
#include "field/ActorPropsImp.h"
#include "field/CMCameraMngImp.h"
#include "field/CMMapDataImp.h"
#include "field/CTActorHitsImp.h"
#include "field/CTDiscWorldImp.h"
#include "field/CTPlayerWorldImp.h"
#include "field/EnemyWorldImp.h"
#include "field/ParticleWorldImp.h"
#include "field/WorldHost.h"
#include "field/WorldHostImp.h"
#include "flow/CMMenuLinks.h"
#include "flow/COFieldPlay.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyShared.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventStatus.h"
#include "iface/CMHud.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSaveMng.h"
#include "iface/CMSoundMng.h"
#include "movie/CKMovieProc.h"
#include "particles/AreaAttacker.h"
#include "particles/EnemySpawner.h"
#include "particles/ParticleWorld.h"
#include "rules/CMEventStatusImp.h"
#include "rules/CMSaveImageImp.h"
#include "rules/CMSaveLinks.h"
#include "rules/CMSaveMngImp.h"
#include "rules/CMSaveSlotInfoImp.h"
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"
#include "sound/CMSoundStacks.h"
#include "tests/common/SoundMngFake.h"

namespace {

class Bindings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BindSubsystems(); }
  void TearDown() override {
    SetPlayer(nullptr);
    SetSoundMng(nullptr);
  }
  // Player 1 as the field makes it, published as the program-wide player.
  std::unique_ptr<actors::CTPlayer> MakePlayer() {
    auto p = std::make_unique<actors::CTPlayer>(nullptr, nullptr, nullptr, "sin", 280, 0x80000001u);
    SetPlayer(&p->port);
    return p;
  }
};

// The music mode's inputs: the sheathed bit of the player's record, the
// second battle byte a boss sets for its music, the status's element.
TEST_F(Bindings, FieldMusicReadsThePlayerActor) {
  const CMFieldPlayLinks& l = FieldPlay();
  EXPECT_EQ(l.playerFlags(), 0u);
  EXPECT_EQ(l.playerBattleByte(), 0);
  EXPECT_EQ(l.playerElement(), -1);

  auto player = MakePlayer();
  struct Case {
    uint32_t flags;
    uint8_t keepSwordOut;
    uint8_t element;
  };
  for (const Case& c : {Case{actors::AF_SHEATHED, 1, 3}, Case{0, 1, 0}, Case{actors::AF_SHEATHED, 0, 4}}) {
    player->rec.flags = (player->rec.flags & ~actors::AF_SHEATHED) | c.flags;
    player->keepSwordOut = c.keepSwordOut;
    player->status->element = c.element;
    EXPECT_EQ(l.playerFlags() & 0x80000u, c.flags);
    EXPECT_EQ(l.playerBattleByte(), c.keepSwordOut);
    EXPECT_EQ(l.playerElement(), c.element);
  }
}

TEST_F(Bindings, SaveAndStatusRulesSeeThePlayer) {
  const CMSaveLinks& save = GetSaveLinks();
  const CTStatusLinks& status = GetStatusLinks();
  EXPECT_FALSE(save.playerObjectExists());
  EXPECT_FALSE(status.actorExists(true));
  EXPECT_FALSE(status.fieldExists());
  EXPECT_FALSE(status.versusFlag());

  auto player = MakePlayer();
  player->rec.flags |= actors::AF_SHEATHED;
  player->rec.state = 13;
  EXPECT_TRUE(save.playerObjectExists());
  EXPECT_TRUE(status.actorExists(true));
  EXPECT_FALSE(status.actorExists(false));  // no versus second fighter without a field
  EXPECT_NE(save.playerStatusWord() & 0x80000u, 0u);
  EXPECT_EQ(save.actorState(true), 13);
  EXPECT_EQ(save.actorState(false), 0);
  EXPECT_FALSE(save.playerIsDead());
  player->status->hp = 0;
  EXPECT_TRUE(save.playerIsDead());
}

// The chain the status selects is the one the player fights with; the
// player reads eleven entries of it, the last always empty.
TEST_F(Bindings, TheSelectedChainReachesThePlayer) {
  const CTStatusLinks& l = GetStatusLinks();
  const int32_t ids[10] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  l.publishChain(ids, 10, true);  // no player: nothing to reach
  EXPECT_EQ(l.actorChainList(true), nullptr);

  auto player = MakePlayer();
  l.publishChain(ids, 10, true);
  ASSERT_NE(player->chainList, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(player->chainList[i], ids[i]) << i;
  EXPECT_EQ(player->chainList[actors::kChainEntries - 1], -1);
  EXPECT_EQ(player->chainLength, 10);
  EXPECT_EQ(player->finisherAllowed, 1);
  EXPECT_EQ(l.actorChainList(true), player->chainList);

  l.setActorChain(true, 3, false);
  EXPECT_EQ(player->chainLength, 3);
  EXPECT_EQ(player->finisherAllowed, 0);
}

TEST_F(Bindings, SoundsReachTheSoundManager) {
  CMSoundMngFake sound;
  CMCallLog log;
  sound.log = &log;
  SetSoundMng(&sound);
  actors::PlaySe3D(51, VtgVector{1, 2, 3, 1});
  FieldPlay().startMusicFade(30, 0.0f);
  EXPECT_EQ(sound.se3dIds, std::vector<int32_t>{51});
  EXPECT_NE(log.Text().find("StartMusicFade(30,0)"), std::string::npos) << log.Text();
  // Without a manager nothing plays and nothing breaks.
  SetSoundMng(nullptr);
  EXPECT_EQ(actors::PlaySe3D(51, VtgVector{}), -1);
  EXPECT_EQ(FieldPlay().loadMusic(41), -1);
  EXPECT_FALSE(FieldPlay().musicFading());
}

// A pickup's collector is the player with its status; the world objects'
// sounds play.
TEST_F(Bindings, WorldObjectsAskThePlayerAndTheSoundManager) {
  field::CTWorldHost* host = field::GetWorldHost();
  EXPECT_EQ(host->CollectorPosition(0), nullptr);
  EXPECT_EQ(host->CollectorStatus(0), nullptr);
  auto player = MakePlayer();
  EXPECT_EQ(host->CollectorPosition(0), player->GetPosition());
  EXPECT_EQ(host->CollectorStatus(0), player->status);
  EXPECT_EQ(host->CollectorStatus(1), nullptr) << "no second fighter without a field";

  CMSoundMngFake sound;
  SetSoundMng(&sound);
  host->PlaySe3D(77, 0, VtgVector{1, 2, 3, 1});
  host->PlaySe(26);
  EXPECT_EQ(sound.se3dIds, std::vector<int32_t>{77});
  EXPECT_EQ(sound.seIds, std::vector<int32_t>{26});
}

TEST_F(Bindings, CameraMovieAndLastSlotAreTheGamesOwn) {
  CMCameraMngImp* camera = CreateCameraMng();
  FieldPlay().addCameraKeyPoint(VtgVector{-100, -105, -250, 1}, VtgVector{100, -108, -200, 1});
  EXPECT_EQ(camera->keyPointCamera.count, 1);
  FieldPlay().resetCamera();
  EXPECT_EQ(camera->CameraOfMode()->snapRequest, 1);
  DestroyCameraMng();
  FieldPlay().resetCamera();  // no camera: nothing to reset

  std::unique_ptr<CMProc> movie(FieldPlay().makeMovie());
  EXPECT_NE(dynamic_cast<CKMovieProc*>(movie.get()), nullptr);

  SetLastUsedSlot(2);
  EXPECT_EQ(GetMenuLinks().lastSaveSlot(), 2);
  SetLastUsedSlot(-1);
  EXPECT_EQ(GetMenuLinks().lastSaveSlot(), -1);
}

// The menus' hooks, the versus menu's field and map data holder among them,
// are the game's own after the start-up: none falls back to the stand-in.
TEST_F(Bindings, TheMenuHooksAreTheGamesOwn) {
  const CMMenuLinks& game = GetMenuLinks();
  const CMMenuLinks standIn = MenuLinksStandIn();
#define VOSK_OWN(name) EXPECT_NE(reinterpret_cast<void*>(game.name), reinterpret_cast<void*>(standIn.name)) << #name
  VOSK_OWN(createSpriteParticleMng);
  VOSK_OWN(destroySpriteParticleMng);
  VOSK_OWN(clearSpriteBinding);
  VOSK_OWN(particleDrawLayer);
  VOSK_OWN(newMapHolder);
  VOSK_OWN(deleteMapHolder);
  VOSK_OWN(loadMapPack);
  VOSK_OWN(isLoadIdle);
  VOSK_OWN(prepareField);
  VOSK_OWN(newField);
  VOSK_OWN(deleteField);
  VOSK_OWN(fieldCamera);
  VOSK_OWN(createSaveBlock);
  VOSK_OWN(freeSaveBlock);
  VOSK_OWN(storeStatusToSaveBlock);
  VOSK_OWN(restoreStatusFromSaveBlock);
  VOSK_OWN(versusProfileStage);
  VOSK_OWN(setTradeSaveFlag);
  VOSK_OWN(checkChainSlotsUsable);
  VOSK_OWN(lastSaveSlot);
  VOSK_OWN(newStatus);
  VOSK_OWN(deleteStatus);
  VOSK_OWN(prepareVersus);
  VOSK_OWN(isMemoryStickInserted);
  VOSK_OWN(destroyMStickWatch);
  VOSK_OWN(newPacket);
#undef VOSK_OWN
}

// Every world and registry the lower layers ask is the game's own object
// after the start-up, never the unbound answers or a stand-in.
TEST_F(Bindings, EveryInterfaceTheStartUpBindsIsTheGamesOwn) {
  struct Row {
    const char* name;
    const void* bound;
    const void* real;
  };
  const Row rows[] = {
      {"actor hits", GetActorHits(), GetFieldActorHits()},
      {"particle world", GetParticleWorld(), field::GetFieldParticleWorld()},
      {"player world", &actors::GetPlayerWorld(), field::GetFieldPlayerWorld()},
      {"disc world", &actors::GetDiscWorld(), field::GetFieldDiscWorld()},
      {"enemy world", GetEnemyWorld(), field::GetEnemyWorldImp()},
      {"world host", field::GetWorldHost(), field::GetFieldWorldHost()},
      {"actor props", actors::GetActorProps(), field::GetFieldActorProps()},
      {"area attacker", GetAreaAttacker(), enemies::GetEnemyAreaAttacker()},
      {"enemy spawner", GetEnemySpawner(), enemies::GetEnemySpawnerImp()},
      {"enemy shared", GetEnemyShared(), enemies::GetEnemySharedImp()},
      {"element beast's stage", &enemies::GetBankouStage(), &enemies::FieldBankouStage()},
  };
  for (const Row& r : rows) {
    EXPECT_NE(r.real, nullptr) << r.name;
    EXPECT_EQ(r.bound, r.real) << r.name;
  }

  // The event status is the rules' own once a player stands.
  auto player = MakePlayer();
  EXPECT_NE(dynamic_cast<CMEventStatusImp*>(GetEventStatus()), nullptr);

  // The factory makes the menus' HUD.
  CMHud* hud = CMHud::Create();
  ASSERT_NE(hud, nullptr);
  EXPECT_FALSE(hud->IsBuilt()) << "built only over the player's status, by the field";
  CMHud::Destroy();
}

// Every factory the start-up binds makes the game's own class.
TEST_F(Bindings, EveryFactoryTheStartUpBindsMakesTheGamesOwn) {
  std::unique_ptr<CMSaveImage> image(NewSaveImage());
  EXPECT_NE(dynamic_cast<CMSaveImageImp*>(image.get()), nullptr);
  std::unique_ptr<CMSaveSlotInfo> slots(NewSaveSlotInfo());
  EXPECT_NE(dynamic_cast<CMSaveSlotInfoImp*>(slots.get()), nullptr);
  std::unique_ptr<CMBgmStack> music(NewBgmStack());
  EXPECT_NE(dynamic_cast<CMBgmStackImp*>(music.get()), nullptr);
  std::unique_ptr<CMSeBankStack> banks(NewSeBankStack());
  EXPECT_NE(dynamic_cast<CMSeBankStackImp*>(banks.get()), nullptr);
  CreateSaveMng();
  EXPECT_NE(dynamic_cast<CMSaveMngImp*>(GetSaveMng()), nullptr);
  DestroySaveMng();
  std::unique_ptr<CMMapDataHolder> holder(FieldPlay().makeHolder());
  EXPECT_NE(dynamic_cast<CMMapDataImp*>(holder.get()), nullptr);
}

}  // namespace
