#include "actors/CTMenuChar.h"

#include <algorithm>
#include <cmath>

#include "actors/CTPlayer.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "graphics/CMRenderHelper.h"
#include "platform/GuestMemory.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgRenderQueue.h"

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
  if (player && player->sword.row >= 0) SetSword(player->sword.row);
  StateMenuSetup(rec);
}

CTMenuModel::~CTMenuModel() {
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
  InitHandBones();
  for (uint32_t* flags : handParticles)
    if (flags) *flags |= 0x01000100u;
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

void CTMenuModel::PutListener() { listener = {position.x, position.y + 100.0f, position.z, 0.0f}; }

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
  if (stateStep < motionListLength && shown) {
    const int32_t current = Entry(stateStep);
    if (current >= 0) UpdateAttackWindows(current, 0);
  }
  r.velocity = {0, 0, 0, 0};
  if (r.state == kMenuList) AddRootMotionVelocity(r);
  position.x += r.velocity.x * 2.0f;
  position.z += r.velocity.z * 2.0f;
  float dx = 0.0f, dz = 0.0f;
  if (position.x <= -kMenuWrap) dx = kMenuWrap;
  if (position.x >= kMenuWrap) dx = -kMenuWrap;
  if (position.z <= -kMenuWrap) dz = kMenuWrap;
  if (position.z >= kMenuWrap) dz = -kMenuWrap;
  if (dx != 0.0f || dz != 0.0f) Shift(dx, dz);
  rootPrev = motion.rootPosition;
}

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

bool CTMenuModel::StepWindow() {
  float& y0 = viewRect[1];
  float& y1 = viewRect[3];
  if (shown) {
    hidden = 0;
    y0 += (50.0f - y0) * 0.6f;
    y1 += (214.0f - y1) * 0.6f;
  } else {
    const float step = (132.0f - y0) * 0.6f;
    y0 += step;
    y1 += (132.0f - y1) * 0.6f;
    if (std::fabs(step) < 1.0f) hidden = 1;
  }
  return hidden == 0;
}

void CTMenuModel::StepCamera(VtgVector* eye, VtgVector* look) {
  const float h = std::max(rec.rootPos.y, -25.0f);
  const float lift = std::max(0.0f, position.y - h - 11.0f);
  const VtgVector target{position.x, position.y - lift, position.z, 0.0f};
  focus.x += (target.x - focus.x) * 0.2f;
  focus.y += (target.y - focus.y) * 0.2f;
  focus.z += (target.z - focus.z) * 0.2f;
  *look = {focus.x, focus.y - 8.0f, focus.z, 1.0f};
  *eye = {focus.x - 40.0f, focus.y - 40.0f, focus.z - 80.0f, 1.0f};
}

void CTMenuModel::FillCamera(VtgCameraDesc* out) const {
  const float x0 = viewRect[0], y0 = viewRect[1], x1 = viewRect[2], y1 = viewRect[3];
  const float w = (x1 - x0) * 0.0047f * 1.8f, h = (y1 - y0) * 0.005f * 1.8f;
  out->nearDist = 10.0f, out->farDist = 5000.0f;
  out->winX0 = -w, out->winX1 = w, out->winY0 = -h, out->winY1 = h;
  out->depthNear = 65535.0f, out->depthFar = 1.0f;
  out->scrX0 = x0, out->scrX1 = x1, out->scrY0 = y0, out->scrY1 = y1;
  out->offsetX = 1808.0f + screenOffset[0], out->offsetY = 1912.0f + screenOffset[1];
}

void CTMenuModel::FloorTile(int32_t i, int32_t j, float* x, float* z) const {
  *x = -50.0f + 25.0f * float(i) + std::floor(position.x * 0.04f) * 25.0f;
  *z = -100.0f + 50.0f * float(j) + std::floor(position.z * 0.02f) * 50.0f;
}

void CTMenuModel::DrawInWindow(VtgPacket* packet) {
  if (!StepWindow()) return;
  fixedUpright = 1;
  DrawModel(packet);
  fixedUpright = 0;
}

void CTMenuModel::Draw(VtgContext* context, float sortKey) {
  if (!context || !StepWindow()) return;
  VtgPacket* packet = VtgPacket__Create(context, sortKey);
  if (!packet) return;
  DrawAlphaFill(packet, 0);
  // The light record keeps guest addresses: the model lives in the game heap.
  VtgLightDesc lights{};
  lights.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  if (guest::Contains(&menuLight, sizeof menuLight)) lights.dirCount = 1, lights.dirs = &menuLight;
  CMRenderGlobals& globals = GetRenderGlobals();
  VtgLightSet* const fieldLights = globals.lights;
  VtgLightSet* set = VtgLight__CreateSet(context, &lights);
  VtgPacket__SetLights(packet, set);
  globals.lights = set;
  VtgVector eye, look;
  StepCamera(&eye, &look);
  VtgVector dir{look.x - eye.x, look.y - eye.y, look.z - eye.z, 0.0f};
  VtgMath__Vec3Normalize(&dir, &dir);
  const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f};
  VtgMatrix view;
  VtgMath__MtxLookDir(&view, &eye, &dir, &up);
  VtgCameraDesc desc{};
  FillCamera(&desc);
  if (VtgCamera* camera = VtgCamera__Create(context, &desc, &view)) VtgPacket__SetCamera(packet, camera);
  fixedUpright = 1;
  DrawModel(packet);
  fixedUpright = 0;
  globals.lights = fieldLights;
}

}  // namespace actors
