// STAND-IN (actors, player): an actor and a player that keep the fields the
// event scene objects read and record every call as text, until the
// characters land, and the hero figure as the field's player 1 until the
// player lands; then this header and ValObjStandIn.cpp go.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "actors/CTValObj.h"
#include "core/CMCallLog.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CTValObj.h"
#include "rules/CharStatusStandIn.h"
#include "vtg/VtgMath.h"

class CMPackage;

// Over CTValObj for an actor, over CTPlayer for the player.
template <class Base>
class ActorStandIn : public Base {
 public:
  // name prefixes each log entry ("npc.SetAction(2,0)"); empty for none.
  explicit ActorStandIn(const char* name = "") : prefix_(*name ? std::string(name) + "." : std::string()) {
    VtgMath__MtxIdentity(&world);
    status.prefix = "status.";
  }

  VtgVector* GetPosition() override { return &position; }
  void SetAlpha(float a) override { Log("SetAlpha(%g)", a); }
  void SetScale(float x, float y, float z) override { Log("SetScale(%g,%g,%g)", x, y, z); }
  void SetRefreshMark(uint8_t mark) override { Log("SetRefreshMark(%d)", mark); }
  VtgMatrix* GetWorldMatrix() override { return &world; }
  CTMotionPlayer* GetMotionPlayer() override { return &motion; }
  void ShowNode(const char* name) override { Log("ShowNode(%s)", name); }
  void HideNode(const char* name) override { Log("HideNode(%s)", name); }

  float GetFacing() override { return facing; }
  void SetTargetFacing(float a) override {
    targetFacing = a;
    Log("SetTargetFacing(%g)", a);
  }
  int32_t GetState() override { return state; }
  bool IsDead() override { return dead; }
  void SetHidden(uint8_t h) override { Log("SetHidden(%d)", h); }
  uint32_t* GetParamFlags() override { return &paramFlags; }
  VtgVector* GetParamPosition() override { return &paramPosition; }
  CTStatusView* GetStatus() override { return hasStatus ? &status : nullptr; }
  void SetVariant(uint8_t v) override { Log("SetVariant(%d)", v); }
  void SetAction6Param(float v) override { Log("SetAction6Param(%g)", v); }
  void SetAltMotionWord(int32_t v) override { Log("SetAltMotionWord(%d)", v); }
  void SetFollowWord(int32_t v) override { Log("SetFollowWord(%d)", v); }
  void SetKeepMotion(uint8_t v) override { Log("SetKeepMotion(%d)", v); }
  void SetOneShot(uint8_t v) override { Log("SetOneShot(%d)", v); }
  void SetTalking(bool on) override { Log("SetTalking(%d)", on ? 1 : 0); }
  void SetMouthShape(int32_t s) override { Log("SetMouthShape(%d)", s); }
  uint8_t* GetSwordFlag() override { return sword >= 0 ? &swordFlag : nullptr; }
  uint8_t* GetSecondSwordFlag() override { return secondSword >= 0 ? &secondSwordFlag : nullptr; }

  bool IsPlayingEventMotion() override { return playingEventMotion; }
  void PlayIndexedMotion(int32_t mode, int32_t index, float speed) override {
    Log("PlayIndexedMotion(%d,%d,%g)", mode, index, speed);
  }
  void PlayMotionByName(const char* name, int32_t mode, float speed) override {
    Log("PlayMotionByName(%s,%d,%g)", name, mode, speed);
  }
  void SetMotionEndFlags(uint32_t* flagWord) override {
    *flagWord = (*flagWord & ~(3u << 28) & ~(1u << 27)) | (1u << 28);
    Log("SetMotionEndFlags()");
  }
  void SetAction(int32_t action, int32_t parameter) override { Log("SetAction(%d,%d)", action, parameter); }
  void SetIdle() override { Log("SetIdle()"); }
  void ForceIdle() override { Log("ForceIdle()"); }
  void StartMoveTo(const VtgVector* d, bool run) override {
    Log("StartMoveTo(%g,%g,%g,%d)", d->x, d->y, d->z, run ? 1 : 0);
  }
  void StartPath(const VtgVector* points, uint32_t count, bool loop, bool run) override {
    path = points;
    pathCount = count;
    Log("StartPath(%u,%d,%d)", count, loop ? 1 : 0, run ? 1 : 0);
  }
  void SetTarget(const VtgVector* point) override {
    target = point;
    if (point)
      Log("SetTarget(%g,%g,%g)", point->x, point->y, point->z);
    else
      Log("SetTarget(null)");
  }
  void SetFaceFrame(int32_t n) override { Log("SetFaceFrame(%d)", n); }
  void SetMouthFrame(int32_t n) override { Log("SetMouthFrame(%d)", n); }
  void SetEyeFrame(int32_t n) override { Log("SetEyeFrame(%d)", n); }
  void SetPartVariantA(int8_t n) override { Log("SetPartVariantA(%d)", n); }
  void SetPartVariantB(int8_t n) override { Log("SetPartVariantB(%d)", n); }
  void EquipSword(int32_t n) override {
    sword = n;
    Log("EquipSword(%d)", n);
  }
  void EquipSecondSword(int32_t n) override {
    secondSword = n;
    Log("EquipSecondSword(%d)", n);
  }
  void SpawnSwordProp() override { Log("SpawnSwordProp()"); }
  void ClearSwordPropFlag() override { Log("ClearSwordPropFlag()"); }
  void ThrowItem() override { Log("ThrowItem()"); }
  void RequestRemove() override {
    paramFlags |= kActorRemoveRequest;
    Log("RequestRemove()");
  }

  // Points the actor and its status at a log.
  void Listen(CMCallLog* to) {
    log = to;
    status.log = to;
  }

  VtgVector position{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector paramPosition{0.0f, 0.0f, 0.0f, 1.0f};
  VtgMatrix world{};
  CTMotionPlayer motion;
  float facing = 0.0f;
  float targetFacing = 0.0f;
  int32_t state = 1;
  bool dead = false;
  uint32_t paramFlags = 0;
  bool hasStatus = true;
  CTCharStatusStandIn status;
  bool playingEventMotion = false;
  int32_t sword = -1, secondSword = -1;
  uint8_t swordFlag = 0, secondSwordFlag = 0;
  const VtgVector* target = nullptr;  // the look-at point, by address
  const VtgVector* path = nullptr;    // the path handed over last, by address
  uint32_t pathCount = 0;
  CMCallLog* log = nullptr;

 protected:
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (!log) return;
    char line[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log->Add("%s%s", prefix_.c_str(), line);
  }

 private:
  std::string prefix_;
};

using CTValObjStandIn = ActorStandIn<CTValObj>;

class CTPlayerStandIn final : public ActorStandIn<CTPlayer> {
 public:
  explicit CTPlayerStandIn(const char* name = "") : ActorStandIn<CTPlayer>(name) {}
  void SetEventByte(uint8_t v) override {
    eventByte = v;
    Log("SetEventByte(%d)", v);
  }
  uint8_t eventByte = 0;
};

// The player stand-in made the field's player, and undone.
CTPlayerStandIn* CreatePlayerStandIn();
void DestroyPlayerStandIn();

// STAND-IN (player): player 1 of the field until the player lands: the hero
// figure "sin_00.vtr" of the resident pack with its numbered motions. It
// runs the common states: idle asks pad slot 0 and walks (move) toward a
// point ahead in the pad's direction turned by the camera heading; while it
// walks the point follows the pad, and letting go (or the input lock) ends
// the walk through the stop state back to idle.
class CTHeroActorStandIn final : public actors::CTValObj {
 public:
  // model may be null: the figure then moves without being drawn.
  // The hero carries a new game's player status, restored from the save
  // block by the field.
  CTHeroActorStandIn(VtgModelFile* model, CMPackage* chain);
  ~CTHeroActorStandIn() override;
  // The pad steers the walk's point before the states run.
  int32_t Update() override;
  // Idle: with the pad held (and no input lock) the walk starts; 0 then.
  int32_t Think(actors::ActorRecord& r) override;
  // Its four slots: idle, walk, run and stop.
  int32_t GetIdleMotion() override { return 0; }
  int32_t GetWalkMotion() override { return 1; }
  int32_t GetRunMotion() override { return 2; }
  int32_t GetStopMotion() override { return 3; }
  int32_t GetLandMotion() override { return 0; }
  uint8_t inputLock = 0;            // the field's player input lock: no steering
  VtgVector padTarget{0, 0, 0, 1};  // the walk's point while the pad steers it

 private:
  // The point ahead in the pad's direction; false without pad input.
  bool AimFromPad();
};

// The hero as the field's player: every call goes to the actor.
class CTHeroStandIn final : public CTPlayer {
 public:
  CTHeroStandIn(VtgModelFile* model, CMPackage* chain) : actor(model, chain) {}
  VtgVector* GetPosition() override { return actor.GetPosition(); }
  void SetAlpha(float alpha) override { actor.SetAlpha(alpha); }
  void SetScale(float x, float y, float z) override { actor.SetScale(x, y, z); }
  void SetRefreshMark(uint8_t mark) override { actor.SetRefreshMark(mark); }
  VtgMatrix* GetWorldMatrix() override { return actor.GetWorldMatrix(); }
  CTMotionPlayer* GetMotionPlayer() override { return actor.GetMotionPlayer(); }
  void ShowNode(const char* name) override { actor.ShowNode(name); }
  void HideNode(const char* name) override { actor.HideNode(name); }
  float GetFacing() override { return actor.GetFacing(); }
  void SetTargetFacing(float angle) override { actor.SetTargetFacing(angle); }
  int32_t GetState() override { return actor.GetState(); }
  bool IsDead() override { return actor.IsDead(); }
  void SetHidden(uint8_t hidden) override { actor.SetHidden(hidden); }
  uint32_t* GetParamFlags() override { return actor.GetParamFlags(); }
  VtgVector* GetParamPosition() override { return actor.GetParamPosition(); }
  CTStatusView* GetStatus() override { return actor.GetStatus(); }
  void SetVariant(uint8_t variant) override { actor.SetVariant(variant); }
  void SetAction6Param(float value) override { actor.SetAction6Param(value); }
  void SetAltMotionWord(int32_t value) override { actor.SetAltMotionWord(value); }
  void SetFollowWord(int32_t value) override { actor.SetFollowWord(value); }
  void SetKeepMotion(uint8_t keep) override { actor.SetKeepMotion(keep); }
  void SetOneShot(uint8_t oneShot) override { actor.SetOneShot(oneShot); }
  void SetTalking(bool on) override { actor.SetTalking(on); }
  void SetMouthShape(int32_t shape) override { actor.SetMouthShape(shape); }
  uint8_t* GetSwordFlag() override { return actor.GetSwordFlag(); }
  uint8_t* GetSecondSwordFlag() override { return actor.GetSecondSwordFlag(); }
  bool IsPlayingEventMotion() override { return actor.IsPlayingEventMotion(); }
  void PlayIndexedMotion(int32_t mode, int32_t index, float speed) override {
    actor.PlayIndexedMotion(mode, index, speed);
  }
  void PlayMotionByName(const char* name, int32_t mode, float speed) override {
    actor.PlayMotionByName(name, mode, speed);
  }
  void SetMotionEndFlags(uint32_t* flagWord) override { actor.SetMotionEndFlags(flagWord); }
  void SetAction(int32_t action, int32_t parameter) override { actor.SetAction(action, parameter); }
  void SetIdle() override { actor.SetIdle(); }
  void ForceIdle() override { actor.ForceIdle(); }
  void StartMoveTo(const VtgVector* destination, bool run) override { actor.StartMoveTo(destination, run); }
  void StartPath(const VtgVector* points, uint32_t count, bool loop, bool run) override {
    actor.StartPath(points, count, loop, run);
  }
  void SetTarget(const VtgVector* point) override { actor.SetTarget(point); }
  void SetFaceFrame(int32_t frame) override { actor.SetFaceFrame(frame); }
  void SetMouthFrame(int32_t frame) override { actor.SetMouthFrame(frame); }
  void SetEyeFrame(int32_t frame) override { actor.SetEyeFrame(frame); }
  void SetPartVariantA(int8_t variant) override { actor.SetPartVariantA(variant); }
  void SetPartVariantB(int8_t variant) override { actor.SetPartVariantB(variant); }
  void EquipSword(int32_t sword) override { actor.EquipSword(sword); }
  void EquipSecondSword(int32_t sword) override { actor.EquipSecondSword(sword); }
  void SpawnSwordProp() override { actor.SpawnSwordProp(); }
  void ClearSwordPropFlag() override { actor.ClearSwordPropFlag(); }
  void ThrowItem() override { actor.ThrowItem(); }
  void RequestRemove() override { actor.RequestRemove(); }
  void SetEventByte(uint8_t v) override { eventByte = v; }

  CTHeroActorStandIn actor;
  uint8_t eventByte = 0;
};

// The hero made the field's player at entry (x, y, z, yaw), its model and
// motions found along chain; undone by DestroyHeroStandIn.
CTHeroStandIn* CreateHeroStandIn(CMPackage* chain, const float entry[4]);
void DestroyHeroStandIn();
