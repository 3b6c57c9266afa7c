// The field as the enemies' tests see it beyond what each test answers itself:
// no camera, shadow, ground, gate, body, companion or beam, and every request
// the enemies make of the field recorded by name in `calls`.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "iface/CMEnemyWorld.h"

// Stands between enemy code and the field: questions get a constant zero, false or null, and
// requests that return nothing leave their bare name in `calls`. Calls that would make something
// answer null and leave no line, so the log shows an ending or a freeing but not the attempt to
// make. Nothing is carried from one call to the next. The derived class further down also answers
// the counting, chest, barrier and package calls, but silently, without adding to the log.
class CMEnemyWorldDouble : public CMEnemyWorld {
 public:
  int32_t MapNumber() override { return 0; }
  CTObj* PlayerObject() override { return nullptr; }
  bool SpecialSequence() override { return false; }
  // Null here and from CameraDirection, even after SetBossCamera has been called; enemy code under
  // test has to cope with having no camera.
  const VtgVector* CameraEye() override { return nullptr; }
  const VtgVector* CameraDirection() override { return nullptr; }
  void SetBossCamera(const VtgVector& eye, const VtgVector& direction) override {
    calls.Add("SetBossCamera");
    (void)eye, (void)direction;
  }
  // A null status means the sphere leads to no attacker, so code that reads the attacker's values
  // needs a test that overrides this.
  CTCharStatus* AttackerStatus(void* sphere) override {
    (void)sphere;
    return nullptr;
  }
  // The word is not kept: after SetBossCameraWord(3), BossCameraWord() still answers 0.
  void SetBossCameraWord(int32_t word) override {
    calls.Add("SetBossCameraWord");
    (void)word;
  }
  bool InShadowArea(const VtgVector& point) override {
    (void)point;
    return false;
  }
  // There is no byte to read or write behind this answer, nor behind ActorSoundGate's; a test of
  // gated sounds must return the address of a byte it owns.
  uint8_t* SoundGate(int32_t n) override {
    (void)n;
    return nullptr;
  }
  // On false, groundY is left as the caller had it, so its value must not be used unless the
  // answer is true.
  bool GroundAt(uint32_t mask, const VtgVector& point, float* groundY) override {
    (void)mask, (void)point, (void)groundY;
    return false;
  }
  bool TargetUnhittable(CTObj* target) override {
    (void)target;
    return false;
  }
  void AddSoundBanks(const uint16_t* banks, int32_t count) override {
    calls.Add("AddSoundBanks");
    (void)banks, (void)count;
  }
  bool PlayerSpecialPose() override { return false; }
  int32_t CountCommonDefeat() override { return 0; }
  void SetExitCode(int32_t code) override {
    calls.Add("SetExitCode");
    (void)code;
  }
  // None of the seven arguments reach the log, so a test that checks where or how fast the part
  // flies has to override this.
  void BreakOffPart(const char* model, int32_t mode, const VtgMatrix& at, const VtgVector& velocity,
                    const VtgVector& spin, float scale, float floorY) override {
    calls.Add("BreakOffPart");
    (void)model, (void)mode, (void)at, (void)velocity, (void)spin, (void)scale, (void)floorY;
  }
  void ThrowBomb(const VtgVector& at, float yaw, const VtgVector& velocity, int32_t mode, CTObj* owner) override {
    calls.Add("ThrowBomb");
    (void)at, (void)yaw, (void)velocity, (void)mode, (void)owner;
  }
  void ShakeScreen(float amplitude, float phase, float step) override {
    calls.Add("ShakeScreen");
    (void)amplitude, (void)phase, (void)step;
  }
  // Since no companion is made, a caller that ends only what it was given never logs EndCompanion;
  // that line appears in a test that returns a companion of its own.
  void* MakeCompanion(CTObj* owner, void* model) override {
    (void)owner, (void)model;
    return nullptr;
  }
  void EndCompanion(void* companion) override {
    calls.Add("EndCompanion");
    (void)companion;
  }
  void DropEnemyItems(CTObj* enemy) override {
    calls.Add("DropEnemyItems");
    (void)enemy;
  }
  uint8_t* ActorSoundGate(int32_t n) override {
    (void)n;
    return nullptr;
  }
  const VtgVector* Lure() override { return nullptr; }
  void DropLargeEnemyItems(CTObj* enemy, CTCharStatus* status, const VtgVector& at, bool boss) override {
    calls.Add("DropLargeEnemyItems");
    (void)enemy, (void)status, (void)at, (void)boss;
  }
  // The point is not written when the answer is false.
  bool HoldPoint(VtgVector* out) override {
    (void)out;
    return false;
  }
  // Null stands for a body that couldn't be made, and the caller must go on without one.
  void* MakeBody(const VtgMatrix& at, const VtgVector& half, const VtgVector velocities[8]) override {
    (void)at, (void)half, (void)velocities;
    return nullptr;
  }
  // Neither the matrix nor the centre is written, so the caller's own placement stays as it was.
  bool StepBody(void* body, VtgMatrix* matrix, VtgVector* centre) override {
    (void)body, (void)matrix, (void)centre;
    return false;
  }
  void FreeBody(void* body) override {
    calls.Add("FreeBody");
    (void)body;
  }
  // The counter stands still at 0: code that acts on every n-th frame sees the same frame each
  // time, and a wait for it to advance doesn't end. A test of timing overrides this with a counter
  // it steps.
  uint32_t FrameCounter() override { return 0; }
  uint8_t* GrabByte(CTObj* victim) override {
    (void)victim;
    return nullptr;
  }
  void* MakeFadingDisc(const char* model, const VtgMatrix& turn, const VtgVector& at, float scale,
                       const VtgVector* follow) override {
    (void)model, (void)turn, (void)at, (void)scale, (void)follow;
    return nullptr;
  }
  void EndFadingDiscFollow(void* link) override {
    calls.Add("EndFadingDiscFollow");
    (void)link;
  }
  // Null means no member joined; the caller gets no object to place or turn.
  CTObj* LoadPartyMember(uint32_t idWord, const VtgVector& at, float yaw) override {
    (void)idWord, (void)at, (void)yaw;
    return nullptr;
  }
  void* MakeSwordBeam(const char* model, const VtgMatrix& turn, const VtgVector* follow, float scale) override {
    (void)model, (void)turn, (void)follow, (void)scale;
    return nullptr;
  }
  void TurnSwordBeam(void* beam, const VtgMatrix& turn) override {
    calls.Add("TurnSwordBeam");
    (void)beam, (void)turn;
  }
  void EndSwordBeam(void* beam) override {
    calls.Add("EndSwordBeam");
    (void)beam;
  }
  int32_t BossCameraWord() override { return 0; }
  CMCallLog calls;
};

// Besides, an empty world: no enemy counted, and no chest, barrier, package or
// adopted enemy kept.
class CMEmptyEnemyWorldDouble : public CMEnemyWorldDouble {
 public:
  // Both arguments are ignored, so whatever group is asked about counts as defeated.
  int32_t CountLiveEnemies(int32_t, int32_t) override { return 0; }
  // Unlike the base's requests this one leaves no line in `calls`; a test that expects a chest
  // must override it.
  void MakeChest(const VtgVector&, float, uint16_t, uint16_t) override {}
  void MakeBarrier(const VtgVector&, const VtgVector&, uint16_t) override {}
  CMPackage* PackageChain() override { return nullptr; }
  void LoadPackage(const char*) override {}
  // The enemy is neither kept nor deleted here, so it remains with whoever made it.
  void AdoptEnemy(CTObj*, bool) override {}
};
