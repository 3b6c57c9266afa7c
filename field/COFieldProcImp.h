// The field: the map in play with its object lists, hit registry, lights,
// projections and package slots. Its owner builds it over a loaded map data
// holder, steps it once per logic step and draws it once per frame.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "field/CTFragment.h"
#include "field/CTHitObj.h"
#include "field/CTKeyPointCamera.h"
#include "field/ObjList.h"
#include "flow/CMProc.h"
#include "flow/COFieldPlay.h"
#include "iface/COFieldProc.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgState.h"

class CMCallLog;
class CMDebugText;
namespace actors {
class CTPlayer;
}
namespace enemies {
class SpawnPointList;
}
class CMMapDataImp;
class CMPackage;
class CMPictureList;
class CMSeBankList;
class CMWindowItemGet;
class CMWindowNaviMap;
namespace actors {
class CTFieldNpc;
}  // namespace actors
namespace field {
class CTBg;
class CTBreakObj;
}  // namespace field
struct VtgCamera;
struct VtgPacket;
struct VtgModelFile;

// The field's program-wide values besides the instance.
struct FieldGlobals {
  uint32_t activeSteps = 0;
  uint32_t drawCount = 0;
  uint32_t debugDrawMask = 0;  // 0x33 in the face viewer
  uint8_t stagePauseLatch = 0;
  uint8_t textureReload = 0;
  uint8_t pickupCooldown = 0;
  uint8_t enemyTimers[4] = {};
  uint8_t breakCooldown = 0;
  uint8_t mainMapResident = 0;  // the resident pack lies in volatile memory
  uint32_t frameMemoryMinimum = 0x7FFFFFFF;
  int32_t cpuPeak = 0;
  int32_t peakHold = 0;
  // The versus match clock; its end mark and the play mode are the status
  // rules' (GetMatchEndMark, GetGameMode).
  int32_t matchClock = 0;
  int32_t cpuLoad = 0;   // the display manager's measure, for the overlay
};
FieldGlobals& GetFieldGlobals();

class CTFieldHost;
class CTFieldServices;

class COFieldProcImp final : public CMProc, public COFieldPlay {
 public:
  static constexpr int kPackageSlots = 16;
  static constexpr uint32_t kFlagVersus = 1u, kFlagBattle = 2u, kFlagHudHidden = 4u;

  COFieldProcImp(int32_t kind, CMMapDataImp* mapData);
  ~COFieldProcImp() override;
  COFieldProcImp(const COFieldProcImp&) = delete;
  COFieldProcImp& operator=(const COFieldProcImp&) = delete;
  static void* operator new(size_t size);
  static void operator delete(void* p);

  // CMProc.
  uint32_t Exec() override;
  void Draw(VtgContext* context) override;
  void DrawDebug(VtgContext* context) override;
  void EndFrame() override {}

  // The event system's names.
  bool IsSettled() override { return IsNormalMode(); }
  bool HasActiveEnemies() override { return AreEnemiesPresent(); }
  bool IsFloorMoving() override { return floorMoving != 0; }
  int32_t CountAlertedEnemies() override { return CountActiveEnemies(); }
  CTObj* FindObjectByKind(uint32_t kind) override;
  CMWindow* GetNaviMapWindow() override;
  void SetPictureChain(CMPictureLink* head) override;

  // The settings event scripts change (field/COFieldProc_events.cpp): the
  // projections, light set A (the field's lights) and B (the late ones),
  // the characters' weapon packs and the walls.
  void SetMainProjectionScale(float scale) override { ResetProjection(scale); }
  void SetSecondProjectionScale(float scale) override { SetLateProjectionScale(scale); }
  void SelectLightA(int32_t i) override;
  void SetLightColorA(int32_t i, const VtgVector& colour) override;
  void SetLightColor2A(int32_t i, const VtgVector& colour) override;
  void SetActiveLightColorA(const VtgVector& colour) override;
  void SelectLightB(int32_t i) override;
  void SetLightColorB(int32_t i, const VtgVector& colour) override;
  void SetLightColor2B(int32_t i, const VtgVector& colour) override;
  void SetActiveLightColorB(const VtgVector& colour) override;
  void LoadCharacterPack(int32_t character) override;
  uint32_t* CreateWall(const VtgVector& point, const VtgVector& normal, int32_t kind) override;
  // The event scene set forgets the walls in this field's hit list before
  // the list goes.
  void ForgetEventWalls();

  void DrawLateObjects(VtgContext* context, float sortKey) override;
  int32_t GetExitIndex() override { return exitIndex; }
  int32_t GetExitKind() const { return exitKind; }
  // Field play's names.
  uint32_t* GetDebugDrawWord() override;
  int32_t GetTalkTargetKind() override { return exitKind; }
  // Bit 5 of the holder (versus play) locks the menu.
  bool IsMenuAllowed() override { return !(flags & kFlagVersus); }
  // Also the players' own lock (field/COFieldProc_player.cpp).
  void SetPlayerInputLock(uint8_t lock) override;
  // The loaders of the characters, props and gimmicks fill these in.
  CTObj* CreateNpc(int32_t id, const VtgVector* position, float yaw) override {
    return LoadNpcs(uint32_t(id), position, yaw);
  }
  CTObj* CreateStageModel(int32_t variant, const VtgVector* position) override;
  CTObj* CreatePartyMember(int32_t id, const VtgVector* position, float yaw) override {
    return LoadPartyMembers(uint32_t(id), position, 0, yaw);
  }
  CTObj* CreateGimmick(int32_t id, const VtgVector* position, float yaw) override {
    return LoadGimmicks(id, position, yaw);
  }
  ObjList* GetLateObjectList() { return &lateObjectList; }
  ObjList* GetObjectList() { return &objectList; }
  ObjList* GetBackgroundList() { return &backgroundList; }
  ObjList* GetSkyList() { return &skyList; }
  ObjList* GetOverlayList() { return &overlayList; }
  HitObjList* GetHitList() { return &hitList; }
  void ResetProjection(float scale);
  void SetLateProjectionScale(float s);
  void SetLateProjectionNearFar(float nearDist, float farDist);
  void CopyEye(VtgVector* out) const { *out = eye; }
  void CopyViewDirection(VtgVector* out) const { *out = viewDirection; }
  VtgVector* GetEye() { return &eye; }
  VtgVector* GetViewDirection() { return &viewDirection; }
  CMPackage* GetPackageChain() { return packageChain; }
  // Package slots: false when all sixteen are taken.
  bool AttachPackage(CMPackage* package, CMPictureList* pictures);
  void DetachPackage(CMPackage* package, int32_t delay);
  // The slot's package swapped for an empty one that keeps its pictures;
  // null when the package is in no slot.
  CMPackage* ReplacePackage(CMPackage* package);
  // The package and its "_tex" twin's pictures; null when no slot is left
  // (what was loaded is freed).
  CMPackage* LoadPackageWithTextures(const char* path, CMPackage* chain, int32_t noAttach);
  // The entry's data when the chain holds it, else the loaded package.
  void* LoadWeaponPack(uint32_t characterId);
  int32_t FindTextureIndex(const char* name) const;
  // Scenery lights: counts above 3 and indices outside 0..2 are refused.
  bool SetAmbientLight(int32_t enable, int32_t count, float level) override;
  bool SetLightDirColour(int32_t i, float x, float y, float z, float r, float g, float b) override;
  void SetLightOverride(uint8_t on) override { sceneryFlicker = on; }
  int32_t AddEffectSlot(void* object) override;
  // The main map's parts as the effects see them: shown while their alpha
  // is above 0; a node the part lacks has no matrix.
  bool IsMapPartVisible(int32_t i) override;
  const VtgMatrix* GetMapPartNodeMatrix(int32_t i, const char* node) override;
  int32_t RemoveEffectSlot(void* object) override;
  void FlickerSceneryLights();
  void TickPackageDelays();
  CMPackage* GetPackageSlot(int i) const { return packageSlots[i]; }
  CMPictureList* GetPackagePictures(int i) const { return packagePictures[i]; }
  CMPackage* GetLastAttached() const { return lastAttached; }
  // Lights: indices outside the set are refused (false).
  bool SelectFieldLight(int32_t i);
  bool SetFieldLightDirection(int32_t i, const VtgVector& v);
  bool SetFieldLightColour(int32_t i, const VtgColor& colour);
  // The setters above set both the base and the working light; effects
  // dim the working one and give 1 to restore it.
  void ScaleWorkingLight(float factor) override;
  void SetFieldAmbient(const VtgColor& colour);
  bool SelectLateLight(int32_t i);
  bool SetLateLightDirection(int32_t i, const VtgVector& v);
  bool SetLateLightColour(int32_t i, const VtgColor& colour);
  void SetLateAmbient(const VtgColor& colour);
  bool IsFieldLightActive() const;
  void SetPaused(int32_t value) { paused = value; }
  bool IsPaused() const { return paused != 0; }
  void SetActiveLightDesc(VtgLightDesc* desc) { activeLightDesc = desc; }
  void SetDebugClearColour(const float* colour);
  bool AreEnemiesPresent();
  // The nearest object of objectList not farther than maxDistance (a later
  // tie wins); null when none.
  ObjList::Node* FindNearestTarget(const VtgVector* position, float maxDistance);
  // Common enemies (kinds 22..74) whose actor record has flag 0x8000, and
  // large enemies (75..97) the spawn points count.
  int32_t CountActiveCommonEnemies();
  int32_t CountActiveLargeEnemies();
  int32_t CountActiveEnemies() { return CountActiveCommonEnemies() + CountActiveLargeEnemies(); }
  // Of one kind, counted as above (actor kinds 22..71 by the flag).
  int32_t CountObjectsOfKind(int32_t kind);
  // The spawn points of the map's spawn table, run once a step.
  enemies::SpawnPointList* GetSpawnList() { return spawnList; }
  bool IsNormalMode() const { return modeWord == 0; }
  void SetExitCode(int32_t code) { exitCode = code; }
  void SetResult(int32_t code) override { exitCode = code; }
  // The effects' screen filter is the after-image, eased toward its target.
  void SetScreenFilterTarget(float target, float rate) override { afterImageTarget = target, afterImageRate = rate; }
  void SetScreenFilterLevel(float level) override { afterImageLevel = level; }
  float GetScreenFilterLevel() override { return afterImageLevel; }
  // A full-screen effect needs the frame captured: the next after-image pass
  // runs whatever its strength.
  void MarkScreenEffectDrawn() override { forceAfterImage = 1; }
  // The spells' tint and shake.
  void SetAmbientTarget(const VtgVector& tint) override { ambientTarget = VtgColor{tint.x, tint.y, tint.z, tint.w}; }
  void SetScreenShake(float amplitude, float phase, float speed) override {
    shakeAmplitude = amplitude, shakePhase = phase, shakeStep = speed;
  }
  void* AddCollisionModel(const VtgMatrix* owner, const void* collision) override;
  bool AdoptModelEffect(CTEffectModel* model, int32_t list) override;
  void BindModelLight(VtgPacket* packet, uint8_t mode, float brightness, float alpha) override;
  void ClearRequestWord() override { effectRequestWord = 0; }
  VtgVector* GetEffectFocus() override { return &effectFocus; }
  void SetDrawHook(void (*hook)(VtgPacket* packet)) override { skyDrawHook = hook; }
  // A boss's arena scene (field/COFieldProc_arena.cpp).
  void SetAmbientLevel(float level) override;
  void SetScreenFilterKind(int32_t kind) override { afterImageMode = kind; }
  void SetScreenFilterParameter(float value) override { afterImageGrey = value; }
  void SetScreenFilterSortKey(float key) override { afterImageDepth = key; }
  void ForceScreenFilterPass() override { forceAfterImage = 1; }
  void SetScreenCentreY(float y) override { projection.offsetY = y; }
  void SetMapPartAlpha(int32_t i, float alpha) override;
  void SetMapPartShade(int32_t i, uint8_t inShadow, float brightness) override;
  VtgModelFile* GetMapPartModel(int32_t i) override;
  void SwitchFogOff(const VtgVector& background) override;
  void SetCollisionRelease(void* record, int32_t word) override;
  ::CTObj* AddPlacedModel(const char* name, const VtgVector& at, const VtgVector& rotation,
                          const VtgVector& scale) override;
  void EndPlacedModel(::CTObj* object) override;
  ::CTObj* AddStonePillar(const VtgVector& at, const VtgVector& scale) override;
  // A step from the point against the map's ground faces.
  bool GroundHit(const VtgVector& from, const VtgVector& step, VtgVector* hit) override;
  bool QueryModelsPoint(uint32_t mask, const VtgVector& from, const VtgVector& step, VtgVector* hit) override;
  int32_t GetExitCode() const { return exitCode; }
  // The active camera's look-at point.
  VtgVector GetCameraTarget() const;
  // Screen position relative to the screen centre (x right, y down), in
  // pixels; the view axis gives (0, 0).
  void WorldToScreen(const VtgVector& world, int32_t* x, int32_t* y) const;
  // The same for the sound manager's pan, with the divisor (below 0 behind
  // the eye).
  bool WorldToScreen(float x, float y, float z, int32_t* sx, int32_t* sy, float* w) override;
  // Moves the projection's screen offset by the shake; the projection.
  const VtgCameraDesc* UpdateScreenShake();
  CMMapDataImp* GetMapData() { return mapData; }
  int32_t GetMapNo() const { return mapNo; }
  // The loaders the later parts of the field fill in.
  void LoadMainMap();
  // Map files: the attached packs first, then the package chain.
  // quiet: the caller reports a missing required file itself.
  void* FindMapFile(const char* name, bool required, bool quiet = false);
  // A model record of kind 14 for the file (null, reported, when missing).
  CTHitObj* AddMapHit(const char* name, const VtgMatrix* follow, int32_t releaseDefeatFlag);
  field::CTBg* AddMapBg(const char* name, ObjList* list);
  void RunMapGimmicks();
  void RunLaterMapGimmicks();
  // A boss-stage set piece by id (91, 92, 94, 95; others without a model).
  field::CTBg* CreateSetPieceModel(int32_t id, int32_t flag, const VtgVector* position);
  // One gimmick by id (659..769): the breakable or the chest it made; null
  // for ships and plain map objects (made and listed all the same), for ids
  // that make nothing, and for a breakable below 697 asked for within 20 of
  // player 1 outside a versus match.
  field::CTObj* LoadGimmicks(int32_t id, const VtgVector* position, float yaw);
  // Made, listed and owned by the field.
  field::CTBreakObj* CreateBreakable(const char* modelName, const char* hitModelName, const char* const* fragmentNames,
                                     int32_t fragmentCount, const field::FragmentPlacement* placements,
                                     uint8_t flagByte, float scale);
  // A breakable's fragment table, made once per field from its fragment models.
  const field::FragmentPlacement* FragmentTable(const char* base, const std::vector<std::string>& fragments);
  std::map<std::string, std::vector<field::FragmentPlacement>> fragmentTables;
  // Ships (708, 709) and plain map objects (703..706, 710..769): placed,
  // listed, true; other ids false.
  bool LoadSceneryGimmick(int32_t id, const VtgVector* position, float yaw);
  // Neither placed nor listed; the shared placeholder for a missing model.
  field::CTBg* CreateMapObject(const char* baseName);
  field::CTBg* LoadBossStage(uint8_t variant, const VtgVector* position);
  field::CTBg* placeholderObject = nullptr;
  uint8_t placeholderListed = 0;
  void LoadEnemySet(int32_t phase);
  // A story character by its whole id word (its party character), or for
  // ids 22..71 an ally of that enemy kind; null for any other id.
  CTObj* LoadPartyMembers(uint32_t idWord, const VtgVector* position, uint8_t mode, float yaw);
  CTObj* LoadAlly(int32_t kind, const VtgVector* position);
  // The companion the holder's flags ask for, beside player 1.
  void PlaceCompanion();
  // What the party characters read of player 1 and the field.
  void PublishPartyLeader();
  void WithdrawPartyLeader();
  // The model along the packs, else in the character's weapon pack, else
  // the placeholder; holder: the package whose chain holds its motions.
  VtgModelFile* FindCharacterModel(const char* name, uint32_t packId, CMPackage** holder);
  // Characters by id word (bit 30 the other look); the object made (owned
  // by the field, in its lists), null for an id outside the table. position
  // null: where the object's constructor put it.
  ::CTObj* LoadNpcs(uint32_t idWord, const VtgVector* position, float yaw);
  // A field NPC in the object list (table null: none); a missing model is
  // the stand-in figure.
  actors::CTFieldNpc* CreateFieldNpc(const char* modelName, const char* prefix, uint32_t count,
                                     const uint8_t* table);
  // A prop (count 0: without motions) in the object list, standing on the
  // ground under position when given.
  field::CTBg* CreateFieldProp(const char* modelName, const char* prefix, uint32_t count, const VtgVector* position);
  // y := the height of the ground a prop stands on under the point; false,
  // y kept, when there is none.
  bool StandOnGround(VtgVector* point);

  // Test seam: each step of construction, Exec and destruction as "c1".."c31",
  // "x1".."x19" and "d1".."d12".
  static void SetStepLog(CMCallLog* log);
  // Every name the map loader looks up in the packs, in order (null: none kept).
  struct MapLookup {
    std::string name;
    bool found;
    bool required;
  };
  static void SetLookupLog(std::vector<MapLookup>* log);
  static void NoteLookup(const char* name, bool found, bool required);

  // Members in the order of the data model (the ones the field uses so far).
  VtgMatrix spareMatrix;
  VtgMatrix viewMatrix;
  VtgMatrix screenMatrix;
  VtgVector eye;
  VtgVector viewDirection;
  VtgVector upVector;
  CMPictureList* pictureChain = nullptr;
  CMDebugText* debugText = nullptr;
  ObjList objectList, backgroundList, skyList, overlayList, lateObjectList;
  VtgFogDesc* fogRecord = nullptr;
  int32_t exitIndex = -1;
  int32_t partCount = 0;
  float afterImageTarget = 0, afterImageLevel = 0, afterImageRate = 0;
  int32_t afterImageMode = -1;
  float afterImageGrey = 138.0f;
  int32_t exitCode = 0;
  int32_t exitKind = 0;
  VtgColor ambientBase, ambientTarget, ambientCurrent;
  VtgColor backgroundBase, backgroundTarget, backgroundCurrent;
  VtgDirLight fieldLights[3];  // the working lights, what is drawn
  VtgDirLight baseFieldLights[3];
  VtgDirLight lateLights[2];
  VtgLightDesc fieldLightDesc;
  VtgLightDesc lateLightDesc;
  VtgLightDesc sceneryLightDesc;
  VtgPointLight sceneryPoints[3] = {};
  VtgColor sceneryBaseColours[3] = {};
  int32_t sceneryFlickerCounters[3] = {};
  int32_t sceneryLightCount = 0;
  uint8_t sceneryFlicker = 0;
  VtgLightDesc* activeLightDesc = nullptr;
  float debugClearColour[4] = {1.0f, 0, 1.0f, 0};
  int32_t paused = 0;
  int32_t active = 1;
  uint8_t ownsWindowManager = 0;
  CMMapDataImp* mapData = nullptr;
  VtgCameraDesc projection;
  VtgCameraDesc lateProjection;
  float shakeAmplitude = 0, shakePhase = 0, shakeStep = 0;
  uint8_t floorMoving = 0;  // standing actors move with a lift's floor
  // While a special attack runs the large enemies only run their boss
  // camera; set by whoever runs it.
  uint8_t specialSequence = 0;
  // Set by a burning lure every step it is out (cleared in its last), with
  // its place: the player throws no other and the enemies turn to it.
  uint8_t itemBlock = 0;
  VtgVector lurePosition{0, 0, 0, 1.0f};
  uint8_t forceAfterImage = 0;
  // Set by a particle draw that warps the captured frame: the frame is
  // copied to the scratch area after the 3D passes.
  uint8_t grabRequest = 0;
  float afterImageDepth = -0.9f;
  uint32_t effectRequestWord = 0;
  VtgVector effectFocus{0, 0, 0, 0};
  uint32_t flags = 0;
  uint8_t leaving = 0;
  uint8_t dimming = 0;
  float dimLevel = 1.0f;
  int32_t mapNo = 0;
  int32_t entryNo = 0;
  float entryPoint[4] = {};  // x, y, z, yaw
  int32_t modeWord = 0;
  HitObjList hitList;
  CMPackage* packageChain = nullptr;
  // The sound-effect groups the enemies took from the packages.
  CMSeBankList* seBanks = nullptr;
  enemies::SpawnPointList* spawnList = nullptr;
  CMPackage* packageSlots[kPackageSlots] = {};
  CMPictureList* packagePictures[kPackageSlots] = {};
  uint8_t packageDelays[kPackageSlots] = {};
  CMPackage* lastAttached = nullptr;
  CTHitObj* hitRegistry = nullptr;
  CMWindowItemGet* itemWindow = nullptr;
  CMWindowNaviMap* naviWindow = nullptr;
  int32_t followCameraManager = 1;
  uint8_t playerInputLock = 0;
  uint8_t ownsPlayer = 0;  // the players are the ones this field made
  // Player 1 and, in versus play, player 2: updated and drawn with the
  // objects (field/COFieldProc_player.cpp).
  actors::CTPlayer* player1 = nullptr;
  actors::CTPlayer* player2 = nullptr;
  // The player of a story character at the entry point; null for an id
  // outside the story table. local: the one this console steers.
  actors::CTPlayer* LoadPlayer(uint32_t idWord, uint8_t local);
  // Makes the players at the entry (two in versus play), and undoes it.
  void CreatePlayers();
  void DestroyPlayers();
  void UpdatePlayers();
  void DrawPlayers(VtgPacket* packet, bool opaque);
  uint8_t holdDirectCamera = 0;
  uint8_t ownsEffectMng = 0;  // the effect manager is the one this field made
  // A boss's sky, drawn first in every frame into its own packet.
  void (*skyDrawHook)(VtgPacket* packet) = nullptr;
  // The map exit, the direct camera, the view and the listener's direction.
  CTFieldHost* servicesHost = nullptr;
  CTFieldServices* services = nullptr;
  // The key-point camera asks this ray while the field exists.
  struct CameraRay final : CTCameraRay {
    int32_t TestCameraRay(const VtgVector& start, const VtgVector& vector, VtgVector* hit) override {
      return FieldTestCameraRay(start, vector, hit);
    }
  } cameraRay;
  uint32_t debugMemColour = 0x80707070;  // colour of the overlay's memory line
  uint8_t heapShortSaid = 0;  // a character was refused for want of heap

 private:
  uint32_t RunStep();  // Exec without its trace line
  void UpdateCameraAndListener();
  void PlayModeStep();
  void TraceMatchEnd();  // the adhoc trace's "match=over winner=W"
  // Versus play: page 41 follows the link; true when the step ends at once
  // with 17 (the link lost while the field stands still).
  bool WatchVersusLink();
  void StageGuard();
  bool PackUnprotected() const;
  int SlotOf(const CMPackage* package) const;
  // Update over a list; result 1 destroys, 2 moves to objectList when moveTo.
  void UpdateList(ObjList* list, bool firstStep, bool honourRemoveRequest, bool moveOnTwo);
  static void DestroyAll(ObjList* list);
};

COFieldProcImp* GetFieldInstance();
// The enemies' live common-enemy count.
int32_t GetLiveEnemyCount();
// Test seam: the sort key of every packet the field opens, in order.
void SetFieldPacketLog(CMCallLog* log);
uint32_t DebugMemColour(float freeKb);
int32_t ParticleCapacityForMap(int32_t map);
// The weapon pack file of a character id word, null for none.
const char* WeaponPackFile(uint32_t characterId);
// The versus start mark (x, y, z, yaw) of the map's first or second fighter.
const float* VersusStartForMap(int32_t map, int32_t fighter = 0);

namespace field {
// kind 1: the field owns the window manager (map view); 0: the caller does.
COFieldProcImp* CreateField(int32_t kind, CMMapDataImp* mapData);
}  // namespace field
