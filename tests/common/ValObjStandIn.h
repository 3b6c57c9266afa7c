// An actor and a player that keep the fields the event scene objects read
// and record every call as text: the scene code's tests, and the event
// runner of the tools, which plays scripts without a field.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "actors/CTValObj.h"
#include "core/CMCallLog.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CTValObj.h"
#include "tests/common/CharStatusStandIn.h"
#include "tests/common/PrefixedCallLog.h"
#include "vtg/VtgMath.h"

// Lets scene code run against an actor or player with no field behind it. Getters hand back public
// fields that a test sets beforehand, while action calls mostly add a line of text to a log, so a
// test checks what was asked for and in which order. A few calls also store what later getters or
// checks read, such as the equipped sword, the target and the removal bit. The player version sits
// in one program-wide slot, registered through SetPlayer.
class CMPackage;

// Over CTValObj for an actor, over CTPlayer for the player.
template <class Base>
class ActorStandIn : public Base, public PrefixedCallLog {
 public:
  // name prefixes each log entry ("npc.SetAction(2,0)"); empty for none.
  explicit ActorStandIn(const char* name = "") : PrefixedCallLog(name) {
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
    // GetFacing keeps answering `facing`, so an actor turned from 0 towards 1.5 still reports 0
    // until the test changes it. In the same way SetAction leaves `state` alone.
    targetFacing = a;
    Log("SetTargetFacing(%g)", a);
  }
  int32_t GetState() override { return state; }
  bool IsDead() override { return dead; }
  void SetHidden(uint8_t h) override { Log("SetHidden(%d)", h); }
  uint32_t* GetParamFlags() override { return &paramFlags; }
  VtgVector* GetParamPosition() override { return &paramPosition; }
  uint32_t SetStatusFlag10(bool) override { return 0; }
  CTStatusView* GetStatus() override { return hasStatus ? &status : nullptr; }
  void SetVariant(uint8_t v) override { Log("SetVariant(%d)", v); }
  void SetAction6Param(float v) override { Log("SetAction6Param(%g)", v); }
  void SetAltMotionWord(int32_t v) override { Log("SetAltMotionWord(%d)", v); }
  void SetFollowWord(int32_t v) override { Log("SetFollowWord(%d)", v); }
  void SetKeepMotion(uint8_t v) override { Log("SetKeepMotion(%d)", v); }
  void SetOneShot(uint8_t v) override { Log("SetOneShot(%d)", v); }
  void SetTalking(bool on) override { Log("SetTalking(%d)", on ? 1 : 0); }
  void SetMouthShape(int32_t s) override { Log("SetMouthShape(%d)", s); }
  // Null until a sword numbered 0 or more is equipped, and null again after EquipSword(-1). The
  // flag byte keeps its value across those changes.
  uint8_t* GetSwordFlag() override { return sword >= 0 ? &swordFlag : nullptr; }
  uint8_t* GetSecondSwordFlag() override { return secondSword >= 0 ? &secondSwordFlag : nullptr; }

  bool IsPlayingEventMotion() override { return playingEventMotion; }
  void PlayIndexedMotion(int32_t mode, int32_t index, float speed) override {
    Log("PlayIndexedMotion(%d,%d,%g)", mode, index, speed);
  }
  void PlayMotionByName(const char* name, int32_t mode, float speed) override {
    Log("PlayMotionByName(%s,%d,%g)", name, mode, speed);
  }
  // Clears bits 27 to 29, then sets bit 28, and keeps the rest: 0xFFFFFFFF becomes 0xD7FFFFFF and
  // 0 becomes 0x10000000. The caller's word is changed in place, so it must not be null.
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
    // The array stays the caller's and must live as long as a test reads it through `path`; the
    // log line holds the count but not the points.
    path = points;
    pathCount = count;
    Log("StartPath(%u,%d,%d)", count, loop ? 1 : 0, run ? 1 : 0);
  }
  void SetTarget(const VtgVector* point) override {
    // Later moves of the caller's point show through `target`, while the log keeps the coordinates
    // at the time of the call.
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
    // Added beside the bits already in the word. Nothing in this class clears it, so the request
    // stands until someone resets it through GetParamFlags or the field.
    paramFlags |= kActorRemoveRequest;
    Log("RequestRemove()");
  }

  // Points the actor and its status at a log.
  void Listen(CMCallLog* to) {
    // Both get the same log, so actor and status lines form one sequence in call order.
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
};

using CTValObjStandIn = ActorStandIn<CTValObj>;

class CTPlayerStandIn final : public ActorStandIn<CTPlayer> {
 public:
  explicit CTPlayerStandIn(const char* name = "") : ActorStandIn<CTPlayer>(name) {}
  void SetEventByte(uint8_t v) override {
    eventByte = v;
    Log("SetEventByte(%d)", v);
  }
  int8_t GetActionStep() override { return 0; }
  void ReactToEffect(const VtgVector*, float, int32_t) override {}
  uint8_t eventByte = 0;
};

// The player stand-in made the program's player, and undone.
inline CTPlayerStandIn*& PlayerStandInSlot() {
  // Being in an inline function, this is one pointer for the whole program however many source
  // files include the header. Returning it by reference lets create and destroy change it.
  static CTPlayerStandIn* player = nullptr;
  return player;
}
inline CTPlayerStandIn* CreatePlayerStandIn() {
  CTPlayerStandIn*& player = PlayerStandInSlot();
  // A repeated call returns the same object with its fields as they were left, and registers it
  // again in case another player was set meanwhile.
  if (!player) player = new CTPlayerStandIn("player");
  SetPlayer(player);
  return player;
}
inline void DestroyPlayerStandIn() {
  // Unregistered before the delete, so the program's player does not point at freed memory. The
  // emptied slot makes the next create build a fresh one.
  SetPlayer(nullptr);
  delete PlayerStandInSlot();
  PlayerStandInSlot() = nullptr;
}
