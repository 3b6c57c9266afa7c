// The stage the beast plays on in the game: player 1 and the field process.
// What neither offers yet (the reach for a barrier part, the sword taken
// from it, the scene's map swap) does nothing here.
#include "actors/CTPlayer.h"
#include "enemies/bosses/CTBossBankou.h"
#include "graphics/CMPackage.h"
#include "iface/CMEnemyWorld.h"
#include "iface/COFieldProc.h"

namespace enemies {

namespace {

actors::CTPlayer* Player() { return actors::GetPlayer1(); }

class FieldStage final : public BankouStage {
 public:
  bool PlayerAlive() override { return !Player() || !Player()->IsDead(); }
  bool BattleCheck() override { return Player() && Player()->CheckBattleFlag() != 0; }
  void SetBattleByte(int32_t which, uint8_t on) override {
    if (which == 0 && Player()) Player()->inBattle = on;
  }
  void LockInput(uint8_t on) override {
    if (Player()) Player()->SetInputLock(on);
  }
  void FacePlayerTo(float yaw) override {
    if (Player()) Player()->SetTargetFacing(yaw);
  }
  void PlayPlayerMotion(const char* name, int32_t mode, float blend) override {
    if (Player()) Player()->PlayMotionByName(name, mode, blend);
  }
  bool PlayerMotionEnded() override { return Player() && Player()->IsMotionEnded(); }
  void SetPlayerIdle() override {
    if (Player()) Player()->SetIdle();
  }
  void ScaleLights(float s) override {
    if (COFieldProc* f = GetFieldProc()) f->ScaleWorkingLight(s);
  }
  void SetScreenFilter(float target, float rate, int32_t) override {
    if (COFieldProc* f = GetFieldProc()) f->SetScreenFilterTarget(target, rate);
  }
  void SetFilterTarget(float target) override {
    if (COFieldProc* f = GetFieldProc()) f->SetScreenFilterTarget(target, 0.05f);
  }
  float FilterLevel() override {
    COFieldProc* f = GetFieldProc();
    return f ? f->GetScreenFilterLevel() : 0.0f;
  }
  // The arena's collision model joins the field's list once.
  void ShowArena(bool on) override {
    COFieldProc* f = GetFieldProc();
    CMEnemyWorld* w = GetEnemyWorld();
    if (!on || arena_ || !f || !w) return;
    if (const void* c = CMPackage::FindDataAlt(w->PackageChain(), "ban_mainx.vtc"))
      arena_ = f->AddCollisionModel(nullptr, c);
  }

 private:
  void* arena_ = nullptr;
};

}  // namespace

BankouStage& FieldBankouStage() {
  static FieldStage stage;
  return stage;
}

}  // namespace enemies
