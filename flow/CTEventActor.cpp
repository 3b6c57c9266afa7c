// Character scene objects: forwarding to the bound actor or bare model.
#include "flow/CTEventActor.h"

#include <cstring>

#include "graphics/CTMotionPlayer.h"
#include "iface/CMSoundMng.h"
#include "iface/CTValObj.h"

namespace {

constexpr int32_t kPlayOnceMotion = 16;  // the actor's indexed motion for actions 7 and 8
// Groups from this id up are neither loaded nor unloaded. kNoSoundGroup, 808, is among them, so
// empty slots need no test of their own.
constexpr int32_t kLoadedGroupLimit = 807;

// Touches the diagonal alone, so the position held in the matrix stays.
void ScaleDiagonal(VtgMatrix* m, float s) {
  m->at(0, 0) *= s;
  m->at(1, 1) *= s;
  m->at(2, 2) *= s;
}

bool IsMovingState(int32_t state) { return state == 2 || state == 13; }

}  // namespace

CTEventActor::~CTEventActor() { delete[] path_; }

// model_, the path and the sound groups are left as they are, so calls that fall back to the model
// reach it again once the actor is gone.
void CTEventActor::Reset() {
  id_ = kNoEventId;
  actor_ = nullptr;
}

const VtgVector* CTEventActor::GetPosition() {
  // position_ is refreshed from the actor on each call, so the returned pointer shows the position
  // as of the latest call. A bare model is not read back.
  if (actor_) position_ = *actor_->GetPosition();
  return &position_;
}

void CTEventActor::SetPosition(const VtgVector& v) {
  // The base call comes first because position_, not v, is what goes on to the actor or the model.
  CTEventObject::SetPosition(v);
  if (actor_)
    *actor_->GetPosition() = position_;
  else if (model_)
    *model_->GetPosition() = position_;
}

void CTEventActor::SetYaw(float angle) {
  if (actor_) {
    actor_->SetAction(/*action=*/2, /*parameter=*/0);
    actor_->SetTargetFacing(angle);
  }
  // Holds the angle asked for at once, while the actor may still be turning; GetActorYaw reads the
  // actor's own facing. A bare model is not turned.
  yaw_ = angle;
}

// An object without an actor counts as idle, so code waiting for it isn't held up.
uint32_t CTEventActor::IsIdle() { return !actor_ || !IsMovingState(actor_->GetState()); }

void CTEventActor::BindActor(int32_t id, CTValObj* actor) {
  actor_ = actor;
  id_ = id;
  if (actor_) {
    actor_->SetPartVariantA(2);
    actor_->SetPartVariantB(2);
  }
}

// An actor bound earlier stays in actor_ and still comes first in calls that try the actor before
// the model; only its part variants go back to 0.
void CTEventActor::BindModel(int32_t id, CTObj* model) {
  model_ = model;
  id_ = id;
  if (actor_) {
    actor_->SetPartVariantA(0);
    actor_->SetPartVariantB(0);
  }
}

void CTEventActor::Release() {
  if (actor_) {
    actor_->RequestRemove();
    Reset();
  }
  // Runs without an actor too, since the groups follow the id and not the actor pointer.
  UnloadSoundGroups();
}

// Only id 137 is affected. The scaling is done in place, so a second call on the same matrices
// would leave 0.01 instead of 0.1.
void CTEventActor::ShrinkModel() {
  if (id_ != 137 || !model_) return;
  ScaleDiagonal(model_->GetWorldMatrix(), 0.1f);
  CTMotionPlayer* motion = model_->GetMotionPlayer();
  if (motion && motion->worldMatrices) ScaleDiagonal(&motion->worldMatrices[0], 0.1f);
}

bool CTEventActor::MatchesId(int32_t k) const {
  // An object with id 44 therefore answers to 44, to 21 (21 + 23) and, by the next line, to 29.
  if (id_ == k || id_ == k + 23) return true;
  if (k == 29) return id_ == 21 || id_ == 44 || id_ == 67;
  if (k == 31) return id_ == 22 || id_ == 45 || id_ == 68;
  return false;
}

// An actor has a hidden state of its own; a bare model is hidden through its alpha, so showing it
// sets full alpha.
void CTEventActor::SetVisible(bool on) {
  if (actor_)
    actor_->SetHidden(!on);
  else if (model_)
    model_->SetAlpha(on ? 1.0f : 0.0f);
}

void CTEventActor::SetTalking(bool on) {
  if (actor_) actor_->SetTalking(on);
}

void CTEventActor::SetMouthFrame(int32_t n) {
  if (actor_) actor_->SetMouthFrame(n);
}

void CTEventActor::UpdateLipSync(const CTEventVoiceFace& face) {
  if (!actor_ || !face.changed) return;
  if (face.talking) {
    actor_->SetTalking(true);
    actor_->SetMouthShape(face.mouthShape);
  } else {
    actor_->SetMouthFrame(face.mouthFrame);
  }
}

void CTEventActor::SetNodeShown(const char* node, bool on) {
  if (!actor_) return;
  if (on)
    actor_->ShowNode(node);
  else
    actor_->HideNode(node);
}

void CTEventActor::ShowNodeGinBamboo(bool on) { SetNodeShown("gin_bamboo", on); }

void CTEventActor::ShowNodeBodyMegane(bool on) { SetNodeShown("body_megane", on); }

void CTEventActor::SetFaceFrame(int32_t n) {
  if (actor_) actor_->SetFaceFrame(n);
}

void CTEventActor::SetEyeFrame(int32_t n) {
  if (actor_) actor_->SetEyeFrame(n);
}

void CTEventActor::SetPartVariantA(int8_t n) {
  if (actor_) actor_->SetPartVariantA(n);
}

void CTEventActor::SetPartVariantB(int8_t n) {
  if (actor_) actor_->SetPartVariantB(n);
}

void CTEventActor::EquipSword(int32_t n, uint8_t flag) {
  if (!actor_) return;
  actor_->EquipSword(n);
  if (n < 0) return;
  // Fetched after the equip call so that the flag lands on the sword now held, and tested in case
  // there is none.
  if (uint8_t* held = actor_->GetSwordFlag()) *held = flag;
}

void CTEventActor::EquipSecondSword(int32_t n, uint8_t flag) {
  if (!actor_) return;
  actor_->EquipSecondSword(n);
  if (n < 0) return;
  if (uint8_t* held = actor_->GetSecondSwordFlag()) *held = flag;
}

void CTEventActor::EquipSwordChecked(int32_t n, uint8_t flag) {
  if (n >= 0) EquipSword(n, flag);
}

void CTEventActor::EquipSecondSwordChecked(int32_t n, uint8_t flag) {
  if (n >= 0) EquipSecondSword(n, flag);
}

void CTEventActor::SpawnSwordProp() {
  if (actor_) actor_->SpawnSwordProp();
}

void CTEventActor::ClearSwordPropFlag() {
  if (actor_) actor_->ClearSwordPropFlag();
}

void CTEventActor::ThrowItem() {
  if (actor_) actor_->ThrowItem();
}

void CTEventActor::LookAt(const VtgVector* v) {
  if (!actor_ || !v) return;
  // The actor is handed the address of this member, so the caller's vector may go away after the
  // call.
  lookTarget_ = *v;
  actor_->SetTarget(&lookTarget_);
}

void CTEventActor::ClearLookAt() {
  if (actor_) actor_->SetTarget(nullptr);
}

VtgVector* CTEventActor::GetActorAnchor() const { return actor_ ? actor_->GetParamPosition() : nullptr; }

float CTEventActor::GetActorYaw() const { return actor_ ? actor_->GetFacing() : 0.0f; }

void CTEventActor::SetCollisionFlag(bool on) {
  if (!actor_) return;
  // Only the collision bit changes; the other flags share the word and must survive.
  uint32_t* flags = actor_->GetParamFlags();
  *flags = on ? *flags | kActorCollision : *flags & ~kActorCollision;
}

// For an actor, 7 and 8 play a motion once, 1 to 6 and 9 go through as actions, and other numbers
// fall back to action 0, so 12 acts like 0. For a bare model, n is the motion index itself.
void CTEventActor::PlayAction(int32_t n) {
  if (actor_) {
    if (n == 7 || n == 8)
      actor_->PlayIndexedMotion(kMotionModeOnce, kPlayOnceMotion, motionSpeed_);
    else if ((n >= 1 && n <= 6) || n == 9)
      actor_->SetAction(n, /*parameter=*/0);
    else
      actor_->SetAction(/*action=*/0, /*parameter=*/0);
    motionFlag_ = 0;
    return;
  }
  if (!model_) return;
  if (CTMotionPlayer* motion = model_->GetMotionPlayer()) {
    if (n < 0)
      motion->Play(0, 0.0f);
    else
      motion->Play(static_cast<uint32_t>(n), 1.0f);
  }
  // Set on each call, even when the model has no motion player.
  model_->SetScale(0.1f, 0.1f, 0.1f);
  model_->SetRefreshMark(1);
}

int32_t CTEventActor::PlayMotionByName(const char* name, bool loop, bool keep) {
  if (!actor_) return 8;
  actor_->PlayMotionByName(name, loop ? kMotionModeLoop : kMotionModeOnce, motionSpeed_);
  if (!keep) actor_->SetKeepMotion(0);
  // Only a motion that plays once has an end, so only then does the actor get the flag word for
  // it.
  if (!loop) {
    actor_->SetOneShot(1);
    actor_->SetMotionEndFlags(actor_->GetParamFlags());
  }
  motionFlag_ = 1;
  return 1;
}

void CTEventActor::StartAction6(float v) {
  if (!actor_) return;
  // The parameter goes in first so that action 6 starts with it.
  actor_->SetAction6Param(v);
  actor_->SetAction(/*action=*/6, /*parameter=*/0);
}

// Starts a new path: the count returns to 0 but the buffer is kept for reuse. Call it before the
// first AddPathPoint, or new points join the old path.
void CTEventActor::SetPathParams(bool loop, bool run) {
  pathLoop_ = loop;
  pathRun_ = run;
  pathCount_ = 0;
}

void CTEventActor::AddPathPoint(float x, float y, float z) {
  if (pathCount_ == pathCapacity_) {
    // Capacity grows by 16 up to 65520; one more step would be 65536, which wraps to 0 in 16 bits.
    // Points beyond the limit are dropped without notice.
    if (pathCapacity_ >= kMaxPathPoints) return;
    uint16_t capacity = static_cast<uint16_t>(pathCapacity_ + 16);
    VtgVector* grown = new VtgVector[capacity];
    if (pathCount_) std::memcpy(static_cast<void*>(grown), path_, pathCount_ * sizeof(VtgVector));
    delete[] path_;
    path_ = grown;
    pathCapacity_ = capacity;
  }
  path_[pathCount_++] = VtgVector{x, y, z, 1.0f};
  // Growing moves the array, and the count changes with each point, so the actor is given both
  // again every time.
  if (actor_) actor_->StartPath(path_, pathCount_, pathLoop_, pathRun_);
}

void CTEventActor::WalkTo(const VtgVector& v, bool run) {
  DeleteTask();
  // The destination is copied into the object because the actor receives a pointer to it.
  walkDestination_ = v;
  if (actor_) actor_->StartMoveTo(&walkDestination_, run);
}

void CTEventActor::SetAltMotionFlag(int32_t v) {
  if (actor_) actor_->SetAltMotionWord(v);
}

void CTEventActor::SetFollowFlag(int32_t v) {
  if (actor_) actor_->SetFollowWord(v);
}

void CTEventActor::ForceIdle() {
  if (actor_) actor_->ForceIdle();
}

void CTEventActor::SetIdle() {
  if (actor_) actor_->SetIdle();
}

void CTEventActor::MakeMortal() {
  if (!actor_) return;
  deathWatch_ = 1;
  if (CTStatusView* status = actor_->GetStatus()) status->ClearDeathless();
}

void CTEventActor::SetMode(int32_t m) {
  // Kept even without an actor, because LoadSoundGroups picks groups by it.
  mode_ = m;
  if (!actor_) return;
  actor_->SetVariant(static_cast<uint8_t>(m));
  // The top bit is masked off the type before the status is set up again: 0x80000001 becomes 1.
  if (CTStatusView* status = actor_->GetStatus()) status->Init(status->GetType() & 0x7FFFFFFFu, m);
}

// Picks up to three groups from id_, mode_ and the actor's level, so bind the actor and set the
// mode before calling it. Later changes count only at the next call.
void CTEventActor::LoadSoundGroups() {
  int32_t ids[3] = {kNoSoundGroup, kNoSoundGroup, kNoSoundGroup};
  switch (id_) {
    case 1: ids[0] = 457; break;
    case 5: ids[0] = 497; break;
    case 6: case 21: ids[0] = 642; break;
    case 7: ids[0] = 672, ids[1] = 695, ids[2] = 700; break;
    case 8: case 22: ids[0] = 606; break;
    case 9: {
      // Without an actor (or its status) there is no level: the pair of the
      // levels past 4.
      CTStatusView* status = actor_ ? actor_->GetStatus() : nullptr;
      static const int32_t kPairs[5][2] = {{545, 551}, {551, 548}, {548, 539}, {539, 542}, {542, 545}};
      uint8_t level = status ? status->GetLevel() : 0;
      // Level 3 takes 539 and 542. Level 0 and levels from 5 up share the first pair, 545 and 551.
      const int32_t* pair = kPairs[level >= 1 && level <= 4 ? level : 0];
      ids[0] = 516, ids[1] = pair[0], ids[2] = pair[1];
      break;
    }
    case 12: ids[0] = 475; break;
    case 13:
      ids[0] = 554;
      // Mode 2 gives 573 + 4 = 577; a mode outside 0 to 2 leaves the second slot empty.
      if (mode_ >= 0 && mode_ <= 2) ids[1] = 573 + 2 * mode_;
      break;
    case 14:
      ids[0] = 580;
      if (mode_ >= 0 && mode_ <= 2) ids[1] = 599 + 2 * mode_;
      break;
    default: break;
  }
  CMSoundMng* sound = GetSoundMng();
  // Groups loaded before and not wanted now go, so none is left loaded.
  for (int32_t old : soundGroups_) {
    if (old >= kLoadedGroupLimit) continue;
    bool kept = old == ids[0] || old == ids[1] || old == ids[2];
    if (!kept && sound) sound->UnloadSeGroup(old);
  }
  for (int i = 0; i < 3; ++i) {
    soundGroups_[i] = ids[i];
    if (ids[i] < kLoadedGroupLimit && sound) sound->LoadSeGroup(ids[i]);
  }
}

void CTEventActor::UnloadSoundGroups() {
  CMSoundMng* sound = GetSoundMng();
  for (int32_t& id : soundGroups_) {
    if (id < kLoadedGroupLimit && sound) sound->UnloadSeGroup(id);
    // Emptying the slot makes a second call harmless: it finds nothing to unload.
    id = kNoSoundGroup;
  }
}

void CTEventActor::CancelEventMotionBlend() {
  if (!actor_ || !actor_->IsPlayingEventMotion()) return;
  if (CTMotionPlayer* motion = actor_->GetMotionPlayer()) motion->firstPlay = 1;
}

// Takes the player present at this moment, possibly none; RebindPlayer has to follow when the
// player changes.
CTEventPlayer::CTEventPlayer() { actor_ = GetPlayer(); }

const VtgVector* CTEventPlayer::GetPosition() {
  if (CTPlayer* player = GetPlayer()) position_ = *player->GetPosition();
  return &position_;
}

void CTEventPlayer::SetPosition(const VtgVector& v) {
  CTEventObject::SetPosition(v);
  if (CTPlayer* player = GetPlayer()) *player->GetPosition() = v;
}

void CTEventPlayer::Translate(const VtgVector& d) {
  if (CTPlayer* player = GetPlayer()) VtgMath__Vec4Add(player->GetPosition(), player->GetPosition(), &d);
}

void CTEventPlayer::SetYaw(float angle) {
  if (CTPlayer* player = GetPlayer()) {
    player->SetAction(/*action=*/2, /*parameter=*/0);
    player->SetTargetFacing(angle);
  }
  yaw_ = angle;
}

uint32_t CTEventPlayer::IsIdle() {
  CTPlayer* player = GetPlayer();
  return !player || !IsMovingState(player->GetState());
}

void CTEventPlayer::RebindPlayer() { actor_ = GetPlayer(); }

void CTEventPlayer::SetPlayerIdle() {
  if (CTPlayer* player = GetPlayer()) player->SetIdle();
}

void CTEventPlayer::WalkPlayerTo(const VtgVector& v, bool run) {
  // Uses its own destination, apart from walkDestination_, and unlike WalkTo leaves the object's
  // task running.
  playerDestination_ = v;
  if (CTPlayer* player = GetPlayer()) player->StartMoveTo(&playerDestination_, run);
}

void CTEventPlayer::SetPlayerEventFlag(bool on) {
  if (CTPlayer* player = GetPlayer()) player->SetEventByte(on ? 1 : 0);
}

void CTEventPlayer::SyncPosition() {
  // Without a player the last copy stays.
  if (CTPlayer* player = GetPlayer()) positionCopy_ = *player->GetPosition();
}

uint32_t CTEventCharacter::Update() {
  // Here the object leads and the actor follows, the reverse of GetPosition. The push comes before
  // the base update, so a change that update makes to position_ alone reaches the actor a step
  // later.
  if (actor_) *actor_->GetPosition() = position_;
  return CTEventObject::Update();
}
