// The stage the beast plays on in the game: player 1 and the field process.
#include "actors/CTPlayer.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/CTBossBankou.h"
#include "graphics/CMPackage.h"
#include "iface/CMCameraMng.h"
#include "iface/CMEnemyWorld.h"
#include "iface/COFieldProc.h"

namespace enemies {

namespace {

// Asked for afresh at each use, so no pointer to the player is kept between calls.
actors::CTPlayer* Player() { return actors::GetPlayer1(); }

// Passes the boss's requests on to player 1, the field process and the active camera, and keeps no
// state of its own. Each of the three may be absent: a command then does nothing, and a query
// gives a neutral answer the caller must be ready for.
class FieldStage final : public BankouStage {
 public:
  // A missing player counts as alive, so absence is not taken for a death; the other yes-or-no
  // queries answer false in that case.
  bool PlayerAlive() override { return !Player() || !Player()->IsDead(); }
  bool BattleCheck() override { return Player() && Player()->CheckBattleFlag() != 0; }
  // Selects the byte by number: 0 is inBattle, 1 is keepSwordOut, and other numbers are ignored.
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
  // False without a player too, so a scene that waits for this goes on waiting until there is one.
  bool PlayerMotionEnded() override { return Player() && Player()->IsMotionEnded(); }
  void SetPlayerIdle() override {
    if (Player()) Player()->SetIdle();
  }
  void ScaleLights(float s) override {
    if (COFieldProc* f = GetFieldProc()) f->ScaleWorkingLight(s);
  }
  void SetScreenFilter(float target, float rate, int32_t kind) override {
    // The comma puts both calls under the one null check.
    if (COFieldProc* f = GetFieldProc()) f->SetScreenFilterTarget(target, rate), f->SetScreenFilterKind(kind);
  }
  void SetFilterTarget(float target) override {
    // Changes the target at a fixed rate of 0.05 and leaves the filter kind as SetScreenFilter
    // last set it.
    if (COFieldProc* f = GetFieldProc()) f->SetScreenFilterTarget(target, 0.05f);
  }
  float FilterLevel() override {
    COFieldProc* f = GetFieldProc();
    return f ? f->GetScreenFilterLevel() : 0.0f;
  }

  // The field's scene settings and objects.
  void SetAmbient(float level) override {
    if (COFieldProc* f = GetFieldProc()) f->SetAmbientLevel(level);
  }
  void SetFilterParameter(float value) override {
    if (COFieldProc* f = GetFieldProc()) f->SetScreenFilterParameter(value);
  }
  void SetFilterSortKey(float key) override {
    if (COFieldProc* f = GetFieldProc()) f->SetScreenFilterSortKey(key);
  }
  void ForceFilterPass() override {
    if (COFieldProc* f = GetFieldProc()) f->ForceScreenFilterPass();
  }
  void SetScreenCentreY(float y) override {
    if (COFieldProc* f = GetFieldProc()) f->SetScreenCentreY(y);
  }
  // The arena (map background objects 1 to 4, object 2 in shadow, no fog,
  // a black screen behind, its collision model until the beast's defeat) in
  // place of the normal map and its sky, or the normal map back.
  void ShowArena(bool on) override {
    COFieldProc* f = GetFieldProc();
    if (!f) return;
    // Parts -1 and 0 get the opposite alpha of parts 1 to 4, so one of the two sets is shown at a
    // time.
    f->SetMapPartAlpha(-1, on ? 0.0f : 1.0f);
    f->SetMapPartAlpha(0, on ? 0.0f : 1.0f);
    for (int32_t i = 1; i <= 4; ++i) f->SetMapPartAlpha(i, on ? 1.0f : 0.0f);
    // Switching back restores the alphas only; the shade, fog and collision steps below belong to
    // switching on.
    if (!on) return;
    f->SetMapPartShade(2, 1, 0.6f);
    f->SwitchFogOff({0, 0, 0, 0});
    CMEnemyWorld* w = GetEnemyWorld();
    // Without a world or the packed data no collision model is added and the rest of the arena
    // still shows. Each call with true adds another model, so switch the arena on once per fight.
    if (const void* c = w ? CMPackage::FindDataAlt(w->PackageChain(), "ban_mainx.vtc") : nullptr)
      f->SetCollisionRelease(f->AddCollisionModel(nullptr, c), -467);
  }
  VtgModelFile* ArenaModel() override {
    COFieldProc* f = GetFieldProc();
    return f ? f->GetMapPartModel(3) : nullptr;
  }
  // Turned a quarter turn about x and drawn at a tenth of its size. The object returned is what
  // RemoveSwordProp takes later; it is null without a field.
  CTObj* MakeSwordProp(const char* model, const VtgVector& at) override {
    COFieldProc* f = GetFieldProc();
    return f ? f->AddPlacedModel(model, at, {kKindHalfPi, 0, 0, 0}, {0.1f, 0.1f, 0.1f, 0}) : nullptr;
  }
  void RemoveSwordProp(CTObj* prop) override {
    if (COFieldProc* f = GetFieldProc()) f->EndPlacedModel(prop);
  }
  void RaisePillar(const VtgVector& at, const VtgVector& scale) override {
    if (COFieldProc* f = GetFieldProc()) f->AddStonePillar(at, scale);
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
  // Null when the manager, its active camera or that camera's eye is missing, so test it before
  // use. Ask again each time, since the active camera can change between calls.
  VtgVector* CameraPosition() override {
    CMCameraMng* mng = CMCameraMng::Get();
    CTCamera* camera = mng ? mng->GetActiveCamera() : nullptr;
    return camera ? camera->GetEye() : nullptr;
  }
};

}  // namespace

BankouStage& FieldBankouStage() {
  // Built at the first call and kept until the program ends, so the reference stays valid and all
  // callers share one stage.
  static FieldStage stage;
  return stage;
}

}  // namespace enemies
