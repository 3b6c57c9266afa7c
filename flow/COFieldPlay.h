// What field play (the field game process, the hosts and the map load
// process) asks of the layers above flow/: the field as the field game drives
// it, its map data holder, and the links to the save block, the player's
// status, the music, the movie player and the program-wide services. The
// start-up binds the real ones; unbound, there is no field to play (asking
// for one ends the program) and none of the services exists. The menus are
// flow's own; tests put theirs in.
#pragma once

#include <cstdint>

#include "iface/COFieldProc.h"

struct VtgContext;
struct VtgVector;
class CMBitReader;
class CMBitWriter;
class CMLoadTaskImp;
class CMProc;
class CODataMenuProc;
class CTObj;

// The field as the field game process runs it.
class COFieldPlay : public COFieldProc {
 public:
  // The field's code: 1 map exit, 12 talk target, 13, 17 and 25 leave.
  virtual uint32_t Exec() = 0;
  virtual void Draw(VtgContext* context) = 0;
  virtual void DrawDebug(VtgContext* context) = 0;
  virtual void EndFrame() = 0;
  virtual void DrawLateObjects(VtgContext* context, float sortKey) = 0;
  virtual uint32_t* GetDebugDrawWord() = 0;
  virtual int32_t GetTalkTargetKind() = 0;
  virtual int32_t GetExitIndex() = 0;
  virtual bool IsMenuAllowed() = 0;
  virtual void SetPlayerInputLock(uint8_t lock) = 0;
  virtual CTObj* CreateNpc(int32_t kind, const VtgVector* position, float yaw) = 0;
  virtual CTObj* CreateStageModel(int32_t variant, const VtgVector* position) = 0;
  virtual CTObj* CreatePartyMember(int32_t kind, const VtgVector* position, float yaw) = 0;
  virtual CTObj* CreateGimmick(int32_t kind, const VtgVector* position, float yaw) = 0;
};

// The map data holder: constructing it starts loading the resident pack.
class CMMapDataHolder : public CMMapData {
 public:
  static constexpr uint32_t kMenuLock = 1u << 5;
  virtual bool IsLoadIdle() = 0;
  virtual void LoadMapPack(int32_t map, int32_t entry) = 0;
  virtual void LoadEventPack(const char* name) = 0;
  virtual void ReleaseMapPacks() = 0;
  virtual void PrepareField() = 0;
  // The reservation list of music and sound-effect groups a map keeps.
  virtual void ClearReserved() = 0;
  virtual void ReserveMusic(int32_t n) = 0;
  virtual void ReserveSe(int32_t n) = 0;
  virtual void TrimReserved() = 0;
  virtual void LoadReserved() = 0;
  virtual uint32_t* GetFlags() = 0;
  virtual void LoadState(uint32_t version, CMBitReader* reader) = 0;
  virtual void SaveState(CMBitWriter* writer) = 0;
  // The entrance the loaded state names.
  virtual int32_t GetLoadedEntry() = 0;
  // The resident pack's task, the owner of the packages events load.
  virtual CMLoadTaskImp* GetResidentTask() = 0;
};

struct CMFieldPlayLinks {
  CMMapDataHolder* (*makeHolder)() = nullptr;
  COFieldPlay* (*makeField)(int32_t kind, CMMapDataHolder* holder) = nullptr;
  CODataMenuProc* (*makeDataMenu)() = nullptr;  // kind 0
  CMProc* (*makeVersusMenu)() = nullptr;
  CMProc* (*makeMovie)() = nullptr;  // SetParam(n) plays movie n; Exec 1 at its end
  // The save block of the running game.
  void (*createSaveBlock)() = nullptr;
  void (*freeSaveBlock)() = nullptr;
  void (*loadSaveBlock)(uint32_t version, CMBitReader* reader) = nullptr;
  void (*storeSaveBlock)(CMBitWriter* writer) = nullptr;
  void (*tickPlayTime)() = nullptr;
  int32_t (*gameMode)() = nullptr;
  // The player's status: flag word, second battle byte, element (-1 none).
  uint32_t (*playerFlags)() = nullptr;
  uint8_t (*playerBattleByte)() = nullptr;
  int32_t (*playerElement)() = nullptr;
  // Music: what the stack plays, whether a fade runs, and the host's slots.
  int32_t (*currentMusic)() = nullptr;
  bool (*musicFading)() = nullptr;
  void (*startMusicFade)(int32_t frames, float volume) = nullptr;
  int32_t (*loadMusic)(int32_t n) = nullptr;
  void (*playMusic)(int32_t slot) = nullptr;
  void (*unloadMusic)(int32_t slot) = nullptr;
  void (*requestSeBank)(int32_t group) = nullptr;  // the SE-bank loader
  void (*stepSeBank)() = nullptr;
  void (*destroySeBankLoader)() = nullptr;  // unloads its group; the next request makes another
  // Program-wide services field play makes and takes down.
  void (*createStorehouse)() = nullptr;
  void (*destroyStorehouse)() = nullptr;
  void (*createEffectScript)() = nullptr;  // made and initialised
  void (*destroyEffectScript)() = nullptr;
  void (*setEffectsEnabled)(uint8_t on) = nullptr;
  void (*setHudMode)(int32_t mode) = nullptr;
  void (*menuFlags)(uint32_t clear, uint32_t set) = nullptr;
  void (*adhocDisconnect)() = nullptr;
  void (*resetCamera)() = nullptr;  // the current camera's reset flag
  void (*addCameraKeyPoint)(const VtgVector& first, const VtgVector& second) = nullptr;
};

// Rows left null keep the unbound answers.
void BindFieldPlay(const CMFieldPlayLinks& links);
const CMFieldPlayLinks& FieldPlay();
