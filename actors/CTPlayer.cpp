// The player: creation, the pre-update that samples the pad, hits and the
// operations other subsystems call.
#include "actors/CTPlayer.h"

#include <cmath>
#include <cstring>

#include "actors/CTHitReaction.h"
#include "actors/CTPlayerField.h"
#include "core/CMPadMng.h"
#include "core/Trace.h"
#include "graphics/CMPackage.h"
#include "graphics/CMTexRegistry.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"

namespace actors {

// Indexed by form, and the order is not plain counting: forms 0 to 6 give the same number, form 7
// gives sword 29, and from form 8 on the sword is the form less one, so form 17 gives 16.
const uint8_t kWeaponFormSword[kWeaponForms] = {0, 1, 2, 3, 4, 5, 6, 29, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const char* const kBeastModels[5] = {"ryu_hatu.vtr", "gnb_hatu.vtr", "bya_hatu.vtr", "suz_hatu.vtr", "kir_hatu.vtr"};
// The chain every player starts with: steps 0, 1 and 2, then -1 in the entries that hold no step.
const int32_t CTPlayer::kDefaultChain[kChainEntries] = {0, 1, 2, -1, -1, -1, -1, -1, -1, -1, -1};

// The position is the state number less 100, so the order must match the state enum: state 117 is
// entry 17 and shares StateStop with 106. The array's size is fixed, so a dropped line would shift
// every later state by one and leave a null handler at the end.
const CTPlayer::StateHandler CTPlayer::kStateTable[kPlayerStateCount] = {
    &CTPlayer::StateSceneStart,  // 100
    &CTPlayer::StateSceneEnd,    &CTPlayer::StateSpawn,   &CTPlayer::StateStand,    &CTPlayer::StateWalkRun,
    &CTPlayer::StateWalkRun,     &CTPlayer::StateStop,    &CTPlayer::StateFall,     &CTPlayer::StateChain,
    &CTPlayer::StateRoll,        &CTPlayer::StateRecoil,  &CTPlayer::StateSideStep, &CTPlayer::StateThrow,
    &CTPlayer::StateCharge,      &CTPlayer::StateBeast,   &CTPlayer::StateBeast,    &CTPlayer::StateCatch,
    &CTPlayer::StateStop,        &CTPlayer::StatePoison,  &CTPlayer::StateShiver,   &CTPlayer::StateContext,
    &CTPlayer::StateItem,        &CTPlayer::StateTalkStop, &CTPlayer::StateDeath,   &CTPlayer::StateDeath,
    &CTPlayer::StateVersusStart, &CTPlayer::StateLedgeJump, &CTPlayer::StateFinisher, &CTPlayer::StateSwordDraw,
};

namespace {
bool g_inputLocked = false;
CTPlayer* g_player1 = nullptr;
CTPlayer* g_player2 = nullptr;
}  // namespace

uint8_t g_versusItemCount[2] = {0, 0};
bool PlayerInputLockByte() { return g_inputLocked; }
void SetPlayerInputLockByte(bool locked) { g_inputLocked = locked; }
CTPlayer* GetPlayer1() { return g_player1; }
CTPlayer* GetPlayer2() { return g_player2; }
void SetPlayers(CTPlayer* p1, CTPlayer* p2) { g_player1 = p1, g_player2 = p2; }

CTPlayer::CTPlayer(VtgModelFile* m, CMPictureList* pictures, CMPackage* chain, const char* motionPrefix,
                   uint32_t count, uint32_t statusId)
    : CTValObj(m, chain, motionPrefix, count), pictureChain(pictures) {
  // Both pointers start on the built-in table; the scene states swap motionTable, and
  // baseMotionTable keeps the one to go back to.
  motionTable = baseMotionTable = kPlayerMotionTable;
  motionSlotCount = kPlayerMotionSlots;
  // PreUpdate returns at once in this state, so no pad, guard or equipment work runs until the
  // spawn is over.
  rec.state = kPlayerSpawn;
  // Moves and hits know a player from the first step (the spawn sets them too).
  rec.flags |= AF_PLAYER | AF_NO_CULL;
  if (statusId == 0x80000001u) traceId = 1;
  motion.speedScale = 1.0f / 3.0f;
  // Owned by the player: the destructor deletes it unless keepStatus is set.
  status = new ::CTCharStatus(int32_t(statusId), 0);
  preUpdate = static_cast<void (CTValObj::*)(ActorRecord&)>(&CTPlayer::PreUpdate);
  // A death that took the power lock and never reached its end must not keep
  // suspend forbidden.
  ReleaseDeathLock();
  chainList = kDefaultChain;
  // At most three characters are copied into the zeroed four-byte array, so the last byte stays 0
  // and the code can be compared as a string.
  if (motionPrefix) std::strncpy(charCode, motionPrefix, sizeof charCode - 1);
  if (model) {
    // A node the byte cannot hold counts as missing.
    auto node = [&](const char* name) {
      const int n = VtgModelFile__FindNodeIndex(model, name);
      // The nodes are kept as int8_t, so index 128 would turn negative if it were stored
      // unchecked.
      return int8_t(n >= 0 && n <= 127 ? n : -1);
    };
    handNodes[0] = node("Bip01 L Hand");
    handNodes[1] = node("Bip01 R Hand");
  }
  InitHandBones();
  SetActivationScene(false);
  if (CMTextureMng* textures = CMTextureMng::Get()) {
    static const char* const kGlow[3] = {"sin_00_00", "sin_00_01", "sin_00_02"};
    for (int i = 0; i < 3; ++i) glowTextures[i] = textures->Find(kGlow[i]);
  }
}

CTPlayer::~CTPlayer() {
  ReleaseDeathLock();
  // The lock byte is program-wide and would stay set after the locked player is gone.
  if (inputLock) SetPlayerInputLockByte(false);
  if (CMActorHits* hits = GetActorHits()) hits->DropHold(pendingHit);
  pendingHit = nullptr;
  if (markerParticle) *markerParticle = 0;
  // A kept status outlives the player. Clearing the pointer here turns the delete below into a
  // no-op.
  if (keepStatus) status = nullptr;
  RemoveHpGauge();
  delete status;
  status = nullptr;
  // The registered port is a member of this object, so it must not stay registered; another
  // player's port is left alone.
  if (GetPlayer() == &port) SetPlayer(nullptr);
  if (g_player1 == this) g_player1 = nullptr;
  if (g_player2 == this) g_player2 = nullptr;
}

// Runs the handler of states 100 to 128; any other number does nothing here. State 104 gives index
// 4, StateWalkRun.
void CTPlayer::RunClassState(ActorRecord& r) {
  const int32_t i = r.state - kPlayerFirstState;
  if (i >= 0 && i < kPlayerStateCount) (this->*kStateTable[i])(r);
}

int32_t CTPlayer::Think(ActorRecord& r) {
  r.state = kPlayerStand;
  StateStand(r);
  return 0;
}

void CTPlayer::DrawOpaque(VtgPacket* packet) {
  // PreUpdate does not sample the pad under either lock, so without this the last buttons read
  // would count as held for as long as the lock lasts.
  if (inputLock || scriptedInput) held = pressed = released = repeat = 0;
  CTValObj::DrawOpaque(packet);
}

bool CTPlayer::IsCharCodeSin() { return std::strcmp(charCode, "sin") == 0; }

int32_t CTPlayer::ReadMoveInput(float* turn, bool* cancel) {
  const int32_t moving = ReadMoveInput();
  *turn = inputTurn;
  *cancel = (held & kPadCancel) != 0;
  return moving;
}

void CTPlayer::ForgetActor(::actors::CTValObj* actor) {
  // Cleared before the early return, because the partner and the candidate can be different
  // actors.
  if (talkPartner == actor) talkPartner = nullptr;
  if (talkCandidate != actor) return;
  // The marker follows the candidate's head.
  if (markerParticle) *markerParticle = 0;
  markerParticle = nullptr;
  talkCandidate = nullptr;
}

uint32_t CTPlayer::GetVoiceType() { return status ? uint32_t(status->Type()) : 0; }

namespace {
// No field: nothing is there to find, and no request reaches a field.
class UnboundField final : public CTPlayerField {
 public:
  void* FindNearby(void*, uint32_t, float, VtgVector*) override { return nullptr; }
  void* FindNearbyInCone(void*, uint32_t, float, float) override { return nullptr; }
  bool FindInCone(void*, const VtgVector&, uint32_t, VtgVector*) override { return false; }
  bool GroundBelow(uint32_t, const VtgVector&, float*) override { return false; }
  const VtgVector* NearestTargetHead(const VtgVector&, float) override { return nullptr; }
  float ListenerYaw() override { return GetCameraHeading(); }
  int32_t MapNumber() override { return -1; }
  bool SceneFlagSet() override { return false; }
  void StartTalk(uint32_t) override {}
  int32_t GetActivationMode() override { return 0; }
  void SetActivationMode(int32_t) override {}
  void SetActivationFade(float, float) override {}
  void RestoreLights() override {}
  void ScaleLights(float) override {}
};
UnboundField g_unboundField;
CTPlayerField* g_field = nullptr;
constexpr float kHalfPi = 1.5707964f;
}  // namespace

CTPlayerField* GetPlayerField() { return g_field ? g_field : &g_unboundField; }
void SetPlayerField(CTPlayerField* field) { g_field = field; }

void CTPlayer::ResetChainState() {
  if (!status) return;
  status->comboFrames = 0;
  status->currentTechnique = 0;
  status->chainStep = 0;
}

// Runs before each state step. The order matters: the guard is worked out from the buttons of the
// previous sample, a waiting versus hit lands next, and then the pad is read for the state that
// follows.
void CTPlayer::PreUpdate(ActorRecord& r) {
  if (r.state == kPlayerSpawn) return;
  // Counts consecutive steps with the button held and stops at 255; wrapping to 0 would drop a
  // guard that is still held.
  cancelFrames = (held & kPadCancel) ? uint8_t(cancelFrames < 255 ? cancelFrames + 1 : 255) : 0;
  // The guard needs 16 steps in a row and the sword in hand, so a short tap does not raise it.
  if (cancelFrames >= 16 && SwordShown()) {
    guardFlag = 1;
    ChangeSphereFlags(downHitCount ? 0x800 : 0, downHitCount ? 0 : 0x800);
  } else {
    guardFlag = 0;
    ChangeSphereFlags(0, 0x800);
  }
  if (IsVersusPlay()) {
    const bool cancel = (held & kPadCancel) != 0;
    ChangeSphereFlags(cancel ? 0x04000000 : 0, cancel ? 0 : 0x04000000);
    // A push counts only in the frame it was stamped with; one left from an earlier frame is
    // ignored.
    if (linkPushFrame == int32_t(r.frame)) push[0] = linkPush[0], push[1] = linkPush[1];
    if (pendingHit) {
      CMActorHits* hits = GetActorHits();
      // The record has to be looked up before DropHold gives up the hold that leads to it.
      void* record = hits ? hits->HeldRecord(pendingHit) : nullptr;
      if (hits) hits->DropHold(pendingHit);
      pendingHit = nullptr;
      // A record freed while it waited is no hit any more.
      if (record) ApplyHit(record);
    }
  }
  if (!inputLock && !scriptedInput) {
    // Without a pad state the button words keep their previous values.
    if (CMPadState* pad = GetPadState(padSlot)) {
      held = pad->buttons.current, pressed = pad->buttons.pressed;
      released = pad->buttons.released, repeat = pad->buttons.repeat;
    }
    if (talkCooldown) --talkCooldown;
  }
  UpdateStatusEvents(r);
  // keepSwordOut is tested first, so while it is set the change is not taken and can still be
  // picked up in a later step. The byte is cleared below and so holds for one pre-update unless it
  // is set again.
  if (!keepSwordOut && status && status->TakeEquipChanged()) {
    const int32_t form = status->GetWeaponForm();
    // A form outside 0 to 17 leaves the current sword as it is.
    if (form >= 0 && form < kWeaponForms) SetSword(kWeaponFormSword[form]);
    if (sword.model) CMPackage::ReplaceMaterialMode(sword.model, 17, 16);
  }
  keepSwordOut = 0;
  // Counts like cancelFrames, but from the buttons just sampled.
  squareFrames = (held & kPadSquare) ? uint8_t(squareFrames < 255 ? squareFrames + 1 : 255) : 0;
  if (dodgeCooldown) --dodgeCooldown;
  // In these two base states the wanted yaw follows the body, so no leftover turn is pending when
  // they end.
  if (r.state == 6 || r.state == 13) desiredYaw = yaw;
  // A player with no life left goes from state 7 to death once the motion is past 30 percent, not
  // at its start.
  if (r.state == 7 && status && !status->IsAlive() && GetMotionPhase() > 0.3f) r.state = kPlayerDeath;
}

// Unlocking takes the same path as locking: either one stops the held sounds and breaks off a
// running summon. In the spawn state, or with activation mode 0, only the lock and the sounds
// change.
void CTPlayer::SetInputLock(uint8_t lock) {
  inputLock = lock;
  SetPlayerInputLockByte(lock != 0);
  StopHeldSe();
  CTPlayerField* field = GetPlayerField();
  if (rec.state == kPlayerSpawn || !field->GetActivationMode()) return;
  // An element beast was being summoned: the field comes back out of it.
  field->SetActivationFade(0.0f, 0.02f);
  rec.state = kPlayerStand;
  PlaySlot(0, 1.0f, -1.0f, 0.0f, false);
  ChangeSphereFlags(0, 0x8);
  rec.flags &= ~AF_INIT_PENDING;
  field->SetActivationMode(0);
  field->RestoreLights();
}

void CTPlayer::SetYaw(float a) {
  // Setting both yaws together leaves nothing to turn, so the body snaps to the angle; the
  // movement input is cleared with it so that the old direction does not carry on.
  yaw = desiredYaw = a;
  rec.moveYaw = WrapAngle(-kHalfPi - a);
  moveInput = inputAngle = inputTurn = 0.0f;
  moveDir = prevMoveDir = {0, 0, 0, 0};
}

float CTPlayer::GetFacingYawFrom(const VtgVector& p) const {
  // Takes the direction from p to the player and applies the same conversion as SetYaw. With p at
  // the origin and the player at x 1, z 0, atan2 gives 0 and the result is -pi/2; SetYaw with that
  // value brings moveYaw back to 0.
  return WrapAngle(-kHalfPi - std::atan2(position.z - p.z, position.x - p.x));
}

bool CTPlayer::ReplaceMotion(CMPackage* chain, const char* name, int32_t slot) {
  // Technique motions start at index 90, so slot 3 replaces motion 93.
  return motion.ReplaceMotion(chain, name, uint32_t(slot + kTechniqueMotionBase)) != 0;
}

void CTPlayer::CatchSword() {
  rec.flags &= ~AF_EVENT_SWORD;
  ShowSword(true);
  SetTarget(nullptr);
}

void CTPlayer::OnHit(void* hitRecord, void* player) {
  // An actor that is not a player gives null from the cast, and the hit is ignored.
  if (auto* p = dynamic_cast<CTPlayer*>(AsActor(player))) p->TakeHit(hitRecord);
}

// A locked player drops the hit. Outside versus, or for attack kind 9, it is applied at once;
// other versus hits wait for PreUpdate.
void CTPlayer::TakeHit(void* hitRecord) {
  if (inputLock) {
    ChangeSphereFlags(0, 0x80 | 0x8000);
    return;
  }
  CMActorHits* hits = GetActorHits();
  if (!IsVersusPlay() || (hits && hitSphere && hits->GetAttackKind(hitSphere) == 9)) {
    ApplyHit(hitRecord);
    return;
  }
  // Versus: applied by the next pre-update; a later hit replaces it.
  if (hits) {
    // The earlier hold is released before the new one is stored, so a player has at most one hit
    // waiting.
    hits->DropHold(pendingHit);
    pendingHit = hits->HoldRecord(hitRecord);
  }
}

void CTPlayer::ApplyHit(void* hitRecord) {
  // Effects end only when the blow changes the state; the quick-slot unlock and the chain reset
  // follow every applied hit.
  const int32_t before = rec.state;
  ReceiveBlow(hitRecord);
  if (rec.state != before) EndEffects();
  if (status) status->UnlockQuickSlotCycle();
  ResetChainState();
}

void CTPlayer::TracePlayer() {
  if (!TraceOn(TraceTopic::kPlayer)) return;
  VtgVector eye{0, 0, 0, 1};
  GetCameraPosition(&eye);
  TraceLine(TraceTopic::kPlayer,
            "id=%d state=%d pos=%.2f,%.2f,%.2f yaw=%.3f input=%.3f water=%d shade=%d eye=%.2f,%.2f,%.2f "
            "attack=%d windows=%04X",
            isSecondPlayer ? 2 : 1, rec.state, double(position.x), double(position.y), double(position.z),
            double(yaw), double(moveInput), (rec.flags & AF_IN_WATER) ? 1 : 0, shade, double(eye.x), double(eye.y),
            double(eye.z), int(currentTechnique), unsigned(attackWindowBits));
}

int32_t CTPlayer::Update() {
  // The base step runs first, so the trace shows the state and position the step ended with.
  const int32_t result = CTValObj::Update();
  TracePlayer();
  return result;
}

}  // namespace actors
