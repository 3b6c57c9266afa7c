// STAND-IN (field, rules, sound, movies): the field, map data holder, movie
// process and service links of COFieldPlay.h with the smallest behaviour: the
// holder goes idle one step after a load, the field returns the codes a test
// scripts, a movie "plays" for a few frames, and every call is recorded in the
// log a test hands over. The start-up binds every row to its owner; the field
// play tests run on these.
#pragma once

#include <cstdint>
#include <deque>

#include "core/CMCallLog.h"
#include "flow/COFieldPlay.h"

// What the stand-ins answer; a test sets it (Reset gives the defaults).
struct FieldPlayStandInWorld {
  CMCallLog* log = nullptr;
  int32_t gameMode = 0;
  uint32_t playerFlags = 0;
  uint8_t playerBattleByte = 0;
  int32_t playerElement = -1;
  int32_t currentMusic = 45;
  bool musicFading = false;
  int32_t movieFrames = 3;  // frames a movie "plays"
  // The field brings the player; the start-up hands the player stand-in's.
  void (*makePlayer)() = nullptr;
  void (*dropPlayer)() = nullptr;
  class COFieldPlayStandIn* field = nullptr;  // the living ones, or null
  class CMMapDataHolderStandIn* holder = nullptr;
  void Reset();
};
FieldPlayStandInWorld& FieldPlayStandIns();
CMFieldPlayLinks FieldPlayLinksStandIn();

class CMMapDataHolderStandIn final : public CMMapDataHolder {
 public:
  CMMapDataHolderStandIn();
  ~CMMapDataHolderStandIn() override;
  CMMapLocation* GetLocation() override { return &location_; }
  uint8_t GetFlag7() override { return (flags_ >> 7) & 1; }
  void SetFlag7(uint8_t on) override;
  CMPictureLink* BuildPictureChain() override { return nullptr; }
  bool IsLoadIdle() override;
  void LoadMapPack(int32_t map, int32_t entry) override;
  void LoadEventPack(const char* name) override;
  void ReleaseMapPacks() override;
  void PrepareField() override;
  void ClearReserved() override;
  void ReserveMusic(int32_t n) override;
  void ReserveSe(int32_t n) override;
  void TrimReserved() override;
  void LoadReserved() override;
  uint32_t* GetFlags() override { return &flags_; }
  void SetEventWord(int16_t) override {}  // keeps no event word
  int16_t GetEventWord() override { return 0; }
  void LoadState(uint32_t version, CMBitReader* reader) override;
  void SaveState(CMBitWriter* writer) override;
  int32_t GetLoadedEntry() override { return loadedEntry_; }
  CMLoadTaskImp* GetResidentTask() override { return nullptr; }

  int32_t loadSteps = 1;  // IsLoadIdle answers false this many more times
 private:
  class Location final : public CMMapLocation {
   public:
    int32_t GetMapNumber() override { return map; }
    int16_t GetTownIndex() override { return town; }
    void SetTownIndex(int16_t index) override { town = index; }
    int32_t map = 0;
    int16_t town = 0;
  };
  Location location_;
  uint32_t flags_ = 1u << 7;
  int32_t loadedEntry_ = 0;
};

class COFieldPlayStandIn final : public COFieldPlay {
 public:
  COFieldPlayStandIn(int32_t kind);
  ~COFieldPlayStandIn() override;
  bool IsSettled() override { return true; }
  bool HasActiveEnemies() override { return false; }
  int32_t CountAlertedEnemies() override { return 0; }
  CTObj* FindObjectByKind(uint32_t) override { return nullptr; }
  CMWindow* GetNaviMapWindow() override { return nullptr; }
  void SetPictureChain(CMPictureLink*) override {}
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext*) override {}
  void EndFrame() override {}
  void DrawLateObjects(VtgContext*, float) override {}
  uint32_t* GetDebugDrawWord() override { return &debugDraw; }
  int32_t GetTalkTargetKind() override { return talkKind; }
  int32_t GetExitIndex() override { return exitIndex; }
  bool IsMenuAllowed() override { return menuAllowed; }
  void SetPlayerInputLock(uint8_t lock) override;
  CTObj* CreateNpc(int32_t kind, const VtgVector*, float) override;
  CTObj* CreateStageModel(int32_t variant, const VtgVector*) override;
  CTObj* CreatePartyMember(int32_t kind, const VtgVector*, float) override;
  CTObj* CreateGimmick(int32_t kind, const VtgVector*, float) override;

  // No map, lights, walls, filters, packs or models of its own.
  bool IsFloorMoving() override { return false; }
  bool WorldToScreen(float, float, float, int32_t*, int32_t*, float*) override { return false; }
  void SetSecondProjectionScale(float) override {}
  void SetMainProjectionScale(float) override {}
  void SelectLightA(int32_t) override {}
  void SetLightColorA(int32_t, const VtgVector&) override {}
  void SetLightColor2A(int32_t, const VtgVector&) override {}
  void SetActiveLightColorA(const VtgVector&) override {}
  void SelectLightB(int32_t) override {}
  void SetLightColorB(int32_t, const VtgVector&) override {}
  void SetLightColor2B(int32_t, const VtgVector&) override {}
  void SetActiveLightColorB(const VtgVector&) override {}
  void SetResult(int32_t) override {}
  void SetScreenFilterTarget(float, float) override {}
  void MarkScreenEffectDrawn() override {}
  float GetScreenFilterLevel() override { return 0.0f; }
  void SetAmbientTarget(const VtgVector&) override {}
  void SetScreenFilterLevel(float) override {}
  void SetScreenShake(float, float, float) override {}
  bool GroundHit(const VtgVector&, const VtgVector&, VtgVector*) override { return false; }
  bool QueryModelsPoint(uint32_t, const VtgVector&, const VtgVector&, VtgVector*) override { return false; }
  void LoadCharacterPack(int32_t) override {}
  uint32_t* CreateWall(const VtgVector&, const VtgVector&, int32_t) override { return nullptr; }
  int32_t AddEffectSlot(void*) override { return 0; }
  int32_t RemoveEffectSlot(void*) override { return 0; }
  bool SetLightDirColour(int32_t, float, float, float, float, float, float) override { return false; }
  bool SetAmbientLight(int32_t, int32_t, float) override { return false; }
  void SetLightOverride(uint8_t) override {}
  void ScaleWorkingLight(float) override {}
  bool IsMapPartVisible(int32_t) override { return false; }
  const VtgMatrix* GetMapPartNodeMatrix(int32_t, const char*) override { return nullptr; }
  void* AddCollisionModel(const VtgMatrix*, const void*) override { return nullptr; }
  bool AdoptModelEffect(CTEffectModel*, int32_t) override { return false; }
  void BindModelLight(VtgPacket*, uint8_t, float, float) override {}
  void ClearRequestWord() override {}
  VtgVector* GetEffectFocus() override { return nullptr; }
  void SetDrawHook(void (*)(VtgPacket*)) override {}
  void SetAmbientLevel(float) override {}
  void SetScreenFilterKind(int32_t) override {}
  void SetScreenFilterParameter(float) override {}
  void SetScreenFilterSortKey(float) override {}
  void ForceScreenFilterPass() override {}
  void SetScreenCentreY(float) override {}
  void SetMapPartAlpha(int32_t, float) override {}
  void SetMapPartShade(int32_t, uint8_t, float) override {}
  VtgModelFile* GetMapPartModel(int32_t) override { return nullptr; }
  void SwitchFogOff(const VtgVector&) override {}
  void SetCollisionRelease(void*, int32_t) override {}
  CTObj* AddPlacedModel(const char*, const VtgVector&, const VtgVector&, const VtgVector&) override { return nullptr; }
  void EndPlacedModel(CTObj*) override {}
  CTObj* AddStonePillar(const VtgVector&, const VtgVector&) override { return nullptr; }

  std::deque<uint32_t> codes;  // what the next Execs return (then 0)
  uint32_t debugDraw = 0;
  int32_t talkKind = 0;
  int32_t exitIndex = 0;
  bool menuAllowed = true;
  uint32_t steps = 0;

 private:
  uint8_t inputLock_ = 0;
};
