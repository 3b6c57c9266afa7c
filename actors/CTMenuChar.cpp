/*
 * Runs a stand-alone figure that idles until it gets a list of technique ids, plays them in turn
 * as blended motions and goes back to idle. The constructor runs the setup state itself, so the
 * figure is already idling when it returns. PlayMotionList starts the first entry;
 * StateMotionList, reached through RunClassState, then moves stateStep on at each cancel time,
 * throws the discs and carries the position along by root motion. The list is read only through
 * Entry, which guards its end.
 */
#include "actors/CTMenuChar.h"

#include <algorithm>
#include <cmath>

#include "actors/CTDiscWorld.h"
#include "actors/CTPlayer.h"
#include "actors/CTVoiceTable.h"
#include "graphics/CMPackage.h"
#include "iface/CMSoundMng.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"

namespace actors {

namespace {

constexpr uint32_t kWishFlags = 0x02000000u | 0x00400000u;

VtgModelFile* FindModel(CMPackage* chain, const char* name) {
  return chain && name ? static_cast<VtgModelFile*>(CMPackage::FindData(chain, name)) : nullptr;
}

}  // namespace

CTMenuModel::CTMenuModel(const char* modelName, const char* prefix, CMPackage* chain, CTValObj* player)
    : CTValObj(FindModel(chain, modelName), chain, prefix, 1) {
  status = new ::CTCharStatus(1, 0);
  rec.state = kMenuSetup;
  SetScale(0.1f, 0.1f, 0.1f);
  hidden = 1;
  if (!player) player = GetPlayer1();
  if (player && player->motion.motionCount) motion.SetOverrideTables(&player->motion);
  motion.keepUpdating = 1;
  position = {0, 0, 0, 0};
  menuObjects = GetDiscWorld().NewObjectList();
  // Must be set before StateMenuSetup runs: the setup copies the sword through this pointer and
  // then clears it, so running the setup again would copy none.
  swordSource_ = player;
  StateMenuSetup(rec);
}

CTMenuModel::~CTMenuModel() {
  // The sphere goes from the registry at once: the menu outlives no field step.
  if (CMActorHits* hits = GetActorHits(); hits && hitSphere) {
    hits->RemoveSphere(hitSphere);
    GetDiscWorld().FreeDeadRecords();
  }
  hitSphere = nullptr;
  sword.model = nullptr;
  sword.shown = 0;
  GetDiscWorld().DeleteObjectList(menuObjects);
  menuObjects = nullptr;
  delete status;
  status = nullptr;
}

void CTMenuModel::RunClassState(ActorRecord& r) {
  if (r.state == kMenuSetup)
    StateMenuSetup(r);
  else if (r.state == kMenuList)
    StateMotionList(r);
  // 101: the looping idle plays on.
}

void CTMenuModel::StateMenuSetup(ActorRecord& r) {
  // The player's sword in the hand, with the player's blade reach.
  if (const CTValObj* p = swordSource_; p && p->sword.row >= 0) {
    // Row and shown are set only when the prop was created; the blade reach is copied either way.
    if (CreateSwordProp(GetSwordModelName(p->sword.row))) sword.row = p->sword.row, sword.shown = 1;
    bladeTip = p->bladeTip;
  }
  swordSource_ = nullptr;
  InitHandBones();
  for (uint32_t* flags : handParticles)
    if (flags) *flags |= 0x01000100u;
  // A sphere nothing strikes: no blow handler.
  if (CMActorHits* hits = GetActorHits(); hits && hitSphere) hits->SetHitHandler(hitSphere, nullptr);
  if (sword.model) GetSwordNodeMatrix(&sword.world);
  // The idle is started, stepped and posed first, so that the four root references below hold the
  // idle's own root position.
  motion.PlayFrom(uint32_t(kMenuIdleMotion), 0.0f, 0.0f);
  motion.Update();
  motion.ApplyPose();
  motion.SetSpeed(1.0f);
  idleRoot = altIdleRoot = rootAnchor = rootPrev = motion.rootPosition;
  savedLeftHandShape = leftHandShape, savedRightHandShape = rightHandShape;
  SetLeftHandShape(1);
  SetRightHandShape(0);
  motionListLength = kMenuListLength;
  r.state = kMenuIdle;
  hidden = 0;
  r.flags |= kMenuModelFlags;
}

// Scans from the start, so a -1 hides whatever follows it and nothing behind it is read: with {5,
// 7, -1}, Entry(1) is 7, while Entry(2) and Entry(3) both stop at index 2 and give -1.
int32_t CTMenuModel::Entry(int32_t i) const {
  if (!motionList || i < 0 || i >= motionListLength) return -1;
  for (int32_t k = 0; k <= i; ++k)
    if (motionList[k] == -1) return -1;
  return motionList[i];
}

void CTMenuModel::ToIdle(ActorRecord& r) {
  r.state = kMenuIdle;
  motion.PlayBlend(uint32_t(kMenuIdleMotion), 1.0f, 0.05f);
  r.flags = (r.flags & ~AF_ROOT_MODE) | 0x20000000u;
  motion.SetSpeedScaleFlag(0);
}

void CTMenuModel::PutListener() {
  listener = {position.x, position.y + 100.0f, position.z, 0.0f};
  if (CMSoundMng* sound = GetSoundMng()) sound->SetListener(listener.x, listener.y, listener.z, listener.w);
}

// From idle the first technique blends in; during a running list it cuts in, and rootPrev is
// retaken after Update so that it holds the new motion's root, not the old one's. Id 5 plays
// motion 95.
void CTMenuModel::PlayMotionList(const int32_t* list) {
  ActorRecord& r = rec;
  motionList = list;
  stateStep = 0;
  const int32_t first = Entry(0);
  if (first == -1) {
    if (r.state != kMenuIdle) ToIdle(r);
    return;
  }
  chainStep = 0;
  motionEventsFired = 0;
  r.flags &= ~(kWishFlags | AF_SHEATHED | AF_ROUTE);
  motion.SetSpeedScaleFlag(1);
  const uint32_t m = uint32_t(first + kMenuTechniqueBase);
  if (r.state == kMenuIdle) {
    motion.PlayBlendOnce(m, 1.0f, 0.2f);
    PinRootMotion(r);
  } else {
    motion.PlayOnce(m, 1.0f);
    motion.Update();
    rootPrev = motion.rootPosition;
    PinRootToAltIdle(r);
  }
  PutListener();
  PlayVoice(2, &position, 0);
  r.state = kMenuList;
}

// With {5, 7, -1}, the first cancel time sets stateStep to 1 and blends into 7; the second finds
// -1 and sets it to 10, the list length. Entry then gives -1, so 7 plays out until IsMotionEnded
// brings the idle back.
void CTMenuModel::StateMotionList(ActorRecord& r) {
  PutListener();
  RebaseRootMotion(r);
  if (IsMotionEnded()) ToIdle(r);
  const int32_t t = Entry(stateStep);
  if (status) status->SetAttack(1, t, stateStep, FindActiveHitWindow(t));
  if (t >= 0 && IsPastCancelTime(t)) {
    ++stateStep;
    // Nothing past the end of the list, nor past its length, is read.
    if (Entry(stateStep) == -1) stateStep = motionListLength;
    if (stateStep < motionListLength) {
      chainStep = int8_t(stateStep);
      const int32_t u = Entry(stateStep);
      motion.PlayBlendFromOnce(uint32_t(u + kMenuTechniqueBase), 1.0f, 0.2f, GetComboTime(u));
      motionEventsFired = 0;
      motion.Update();
      rootPrev = motion.rootPosition;
      PlayVoice(2, &position, 0);
    }
  }
  if (stateStep > motionListLength) stateStep = motionListLength;
  if (stateStep < motionListLength) {
    // Cleared first, so that a disc found after UpdateAttackWindows comes from this step.
    heldDisc = nullptr;
    const int32_t current = Entry(stateStep);
    if (shown && current >= 0) UpdateAttackWindows(current, 0);
    // The disc stays in the window: its waves follow it into the list.
    if (heldDisc) GetDiscWorld().AdoptDisc(menuObjects, heldDisc), heldDisc = nullptr;
  }
  r.velocity = {0, 0, 0, 0};
  // The state is tested again because ToIdle may have ended the list earlier in this same step.
  if (r.state == kMenuList) AddRootMotionVelocity(r);
  position.x += r.velocity.x * 2.0f;
  position.z += r.velocity.z * 2.0f;
  // The wrap cannot be seen on the floor, because 4000 is a whole number of tiles both ways: 160
  // of 25 in x and 80 of 50 in z. An x of 4010 becomes 10.
  float dx = 0.0f, dz = 0.0f;
  if (position.x <= -kMenuWrap) dx = kMenuWrap;
  if (position.x >= kMenuWrap) dx = -kMenuWrap;
  if (position.z <= -kMenuWrap) dz = kMenuWrap;
  if (position.z >= kMenuWrap) dz = -kMenuWrap;
  if (dx != 0.0f || dz != 0.0f) Shift(dx, dz);
  rootPrev = motion.rootPosition;
}

// The camera focus and the eight trail points move too; left behind, the camera would glide after
// the model and the trail would stretch across the wrap.
void CTMenuModel::Shift(float dx, float dz) {
  for (VtgVector* v : {&position, &rootPrev, &focus}) v->x += dx, v->z += dz;
  for (int i = 0; i < 8; ++i) {
    trailBase[i].x += dx, trailBase[i].z += dz;
    trailTip[i].x += dx, trailTip[i].z += dz;
  }
}

void CTMenuModel::RestoreHandShapes() {
  SetLeftHandShape(savedLeftHandShape);
  SetRightHandShape(savedRightHandShape);
}

}  // namespace actors
