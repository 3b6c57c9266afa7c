// The element beast's stage for tests: a living player that is not in
// battle, reaches for nothing and makes no props; the settings the boss
// hands the field are recorded in `calls`. A test overrides what it steers.
#pragma once

#include <cstdint>

#include "core/CMCallLog.h"
#include "enemies/bosses/CTBossBankou.h"

// Keeps no state but the log: requests become lines in `calls`, in the order the boss makes them,
// and the answers are constants that no earlier request changes. A test runs the boss against it,
// then compares the lines. Where the boss has to get past a question, such as whether a motion has
// ended, a derived class must override that answer.
class BankouStageDouble : public enemies::BankouStage {
 public:
  bool PlayerAlive() override { return true; }
  bool BattleCheck() override { return false; }
  void SetBattleByte(int32_t which, uint8_t on) override { calls.Add("SetBattleByte(%d,%u)", which, on); }
  void SetReachPrompt(uint8_t on) override { calls.Add("SetReachPrompt(%u)", on); }
  bool ReachFor(const VtgVector&) override { return false; }
  // A null name is logged as empty text, since %s may not be given a null pointer; null and ""
  // therefore look the same in the log.
  void TakeSword(const char* model) override { calls.Add("TakeSword(%s)", model ? model : ""); }
  void LockInput(uint8_t on) override { calls.Add("LockInput(%u)", on); }
  // %g keeps six significant digits, so a yaw of 1.2345678 is logged as 1.23457.
  void FacePlayerTo(float yaw) override { calls.Add("FacePlayerTo(%g)", double(yaw)); }
  void PlayPlayerMotion(const char* name, int32_t mode, float) override {
    calls.Add("PlayPlayerMotion(%s,%d)", name ? name : "", mode);
  }
  // Stays false, so a step that waits for the motion's end goes on waiting until a test overrides
  // this.
  bool PlayerMotionEnded() override { return false; }
  void SetPlayerIdle() override { calls.Add("SetPlayerIdle"); }
  void HoldWeapon() override { calls.Add("HoldWeapon"); }
  void ScaleLights(float s) override { calls.Add("ScaleLights(%g)", double(s)); }
  void SetAmbient(float level) override { calls.Add("SetAmbient(%g)", double(level)); }
  // The middle number is left out of the line: (0.5, 10, 2) is logged as SetScreenFilter(0.5,2).
  void SetScreenFilter(float target, float, int32_t kind) override {
    calls.Add("SetScreenFilter(%g,%d)", double(target), kind);
  }
  void SetFilterTarget(float target) override { calls.Add("SetFilterTarget(%g)", double(target)); }
  void SetFilterParameter(float value) override { calls.Add("SetFilterParameter(%g)", double(value)); }
  void SetFilterSortKey(float key) override { calls.Add("SetFilterSortKey(%g)", double(key)); }
  // Stays 0 whatever target was set before.
  float FilterLevel() override { return 0.0f; }
  void ShowArena(bool on) override { calls.Add("ShowArena(%d)", on ? 1 : 0); }
  // The request is logged although no prop results, so the caller takes its null path.
  CTObj* MakeSwordProp(const char* model, const VtgVector&) override {
    calls.Add("MakeSwordProp(%s)", model ? model : "");
    return nullptr;
  }
  void RemoveSwordProp(CTObj*) override { calls.Add("RemoveSwordProp"); }
  void RaisePillar(const VtgVector&, const VtgVector&) override { calls.Add("RaisePillar"); }
  void SetScreenCentreY(float y) override { calls.Add("SetScreenCentreY(%g)", double(y)); }
  void SetSecondInputLock(uint8_t on) override { calls.Add("SetSecondInputLock(%u)", on); }
  VtgVector* CameraPosition() override { return nullptr; }
  void ForceFilterPass() override { calls.Add("ForceFilterPass"); }
  VtgModelFile* ArenaModel() override { return nullptr; }
  CMCallLog calls;
};
