// The stage the beast plays on in the game: player 1 and the field process.
#include "actors/CTPlayer.h"
#include "enemies/bosses/CTBossBankou.h"
#include "graphics/CMPackage.h"
#include "iface/CMCameraMng.h"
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
    if (!Player()) return;
    if (which == 0) Player()->inBattle = on;
    if (which == 1) Player()->keepSwordOut = on;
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

  // The player's side: the reach for a barrier part, the sword it takes
  // there, the scene's hold and the camera.
  void SetReachPrompt(uint8_t on) override {
    if (Player()) Player()->reachPrompt = on;
  }
  bool ReachFor(const VtgVector& point) override { return Player() && Player()->StartSwordScene(point) != 0; }
  void TakeSword(const char* model) override {
    if (Player() && model) Player()->CreateSwordProp(model);
  }
  void HoldWeapon() override {
    if (Player()) Player()->HoldOffHits(8);
  }
  void SetSecondInputLock(uint8_t on) override {
    if (Player()) Player()->scriptedInput = on;
  }
  VtgVector* CameraPosition() override {
    CMCameraMng* mng = CMCameraMng::Get();
    CTCamera* camera = mng ? mng->GetActiveCamera() : nullptr;
    return camera ? camera->GetEye() : nullptr;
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
