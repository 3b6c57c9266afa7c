// The element beast on the kind field double: a motion player whose phase
// and end the test sets (43 bare motions of length 100), the start flag, a
// stage that records what the boss asks of the player and the field, and
// the arena's real barrier with its parts set apart.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BareBankouMotions.h"
#include "KindFieldDouble.h"
#include "effects/seals/CTEffectBankouKekkai.h"
#include "enemies/bosses/CTBossBankou.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMEventFlags.h"
#include "rules/CTCharStatus.h"
#include "tests/common/BankouStageDouble.h"
#include "tests/common/EventFlagsDouble.h"
#include "vtg/VtgMotion.h"

namespace enemies_test {

struct BankouFlags final : CMEventFlagsDouble {
  bool start = false;
  bool Test(int32_t n) override { return n == 395 && start; }
};

struct RecordingStage final : BankouStageDouble {
  bool alive = true, battle = false, reach = false, playerEnded = false;
  float filterLevel = 0;
  int reachPrompts = 0, swordProps = 0, removedProps = 0, pillars = 0, idles = 0;
  uint8_t locked = 0;
  std::vector<std::string> swords, playerMotions;
  std::vector<float> lights;
  bool PlayerAlive() override { return alive; }
  bool BattleCheck() override { return battle; }
  void SetReachPrompt(uint8_t on) override { reachPrompts += on; }
  bool ReachFor(const VtgVector&) override { return reach; }
  void TakeSword(const char* model) override { swords.push_back(model ? model : ""); }
  void LockInput(uint8_t on) override { locked = on; }
  void PlayPlayerMotion(const char* name, int32_t, float) override { playerMotions.push_back(name); }
  bool PlayerMotionEnded() override { return playerEnded; }
  void SetPlayerIdle() override { ++idles; }
  void ScaleLights(float s) override { lights.push_back(s); }
  float FilterLevel() override { return filterLevel; }
  CTObj* MakeSwordProp(const char*, const VtgVector&) override {
    ++swordProps;
    return nullptr;
  }
  void RemoveSwordProp(CTObj*) override { ++removedProps; }
  void RaisePillar(const VtgVector&, const VtgVector&) override { ++pillars; }
  VtgVector* camera = nullptr;
  VtgVector* CameraPosition() override { return camera; }
};

class BankouTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BindEventFlags(&flags);
    enemies::BindBankouStage(&stage);
    boss = new enemies::CTBossBankou(nullptr, nullptr, nullptr, {0, 0, 0, 0});
    boss->motion = BareBankouMotions(&bare);
    boss->status->maxHp = 1000;
    boss->status->hp = 1000;
    boss->status->flags |= kStatusAlive;
  }
  void TearDown() override {
    delete boss;
    delete barrier;
    enemies::BindBankouStage(nullptr);
    BindEventFlags(nullptr);
  }
  // Set up as on the arena: the real barrier, its parts 100 apart on x.
  void WithBarrier() {
    barrier = new CTEffectBankouKekkai;
    for (int32_t p = 0; p < 5; ++p) barrier->GetNodeMatrix(p)->col[3] = {100.0f * float(p + 1), 0, 0, 1};
    boss->SetBarrier(barrier);
    boss->SetElement(-1);
  }
  void SetUpBoss() { boss->StateInit(); }
  // On the arena with the barrier, the fight started: facing the player in
  // element e's phase (its part lit), `timer` frames of the phase left.
  void FacingInElement(int32_t e, uint16_t timer) {
    SetUpBoss();
    WithBarrier();
    flags.start = true;
    boss->state = enemies::CTBossBankou::kFaceTarget;
    boss->SetElement(e);
    boss->m_nBarrierPhase = 1;
    boss->m_nBarrierTimer = timer;
  }
  void SetPhase(float p) {
    CTMotionChannel& c = boss->motion->channels[boss->motion->current];
    c.time = p * 100.0f;
    c.flags &= ~kMotionEnded;
  }
  void EndMotion() { boss->motion->channels[boss->motion->current].flags |= kMotionEnded; }
  // The stagger's motion ends with this HP and these parts broken.
  void EndStagger(float hp, uint32_t brokenMask) {
    boss->status->hp = hp;
    boss->m_nBrokenMask = uint8_t(brokenMask);
    boss->state = enemies::CTBossBankou::kStagger;
    EndMotion();
    Step();
  }
  uint32_t Motion() const { return boss->motion->GetMotion(); }
  int32_t Part(int32_t p) const { return barrier->GetPartStateValue(p); }
  // Runs the current state's handler.
  uint32_t Step() { return (boss->*boss->m_pStateTable[boss->state])(); }
  // The handler run once with the motion at phase p.
  void StepAt(float p) {
    SetPhase(p);
    Step();
  }
  // The frame as the base runs it, without the motion's own update.
  void Frame() {
    Step();
    boss->Think();
    boss->UpdateExtras();
    field.world.Tick();
  }
  // A scene's roar from its start to the step that waits on the filter.
  void RunRoar() {
    Frame();  // filter settings
    Frame();  // the roar starts
    ASSERT_EQ(Motion(), 36u);
    SetPhase(0.2f);
    Frame();
    SetPhase(0.95f);
    Frame();
    EndMotion();
    Frame();
    ASSERT_EQ(boss->m_nStep, 5);
  }

  KindField field;
  BankouFlags flags;
  RecordingStage stage;
  VtgMotion bare{};
  enemies::CTBossBankou* boss = nullptr;
  CTEffectBankouKekkai* barrier = nullptr;
};

}  // namespace enemies_test
