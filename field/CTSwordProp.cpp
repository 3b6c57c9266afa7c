/*
 * Runs two field objects: the sword left after a throw strikes, and the rings around an activating
 * owner. A sword either tumbles away (MakeBouncing) or sits on a seal matrix, a target's node or
 * its own transform (MakeStuck). Its Update places it, steers the glow particle and counts timer
 * down to End. The rings follow their owner, fade in one after another, then spread and fade out
 * when the owner leaves the watched state. Thrower, target and ring owner can vanish at any time,
 * so each Update fetches them anew and tests for null.
 */
#include "field/CTSwordProp.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "core/CMHeapMng.h"
#include "core/Random.h"
#include "graphics/CTMotionPlayer.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "vtg/VtgModelDraw.h"

namespace field {

namespace {

constexpr float kPi = 3.14159265358979f;

VtgVector Apply(const VtgMatrix& m, float x, float y, float z) {
  const VtgVector v{x, y, z, 1.0f};
  VtgVector out;
  VtgMath__MtxApplyVec4(&out, &m, &v);
  return out;
}

// The point moved 1.0 toward the eye.
VtgVector TowardEye(const VtgVector& p) {
  const VtgVector eye = GetWorldHost()->Eye();
  VtgVector d{eye.x - p.x, eye.y - p.y, eye.z - p.z, 0.0f};
  const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (l > 0.0f) d = {d.x / l, d.y / l, d.z / l, 0.0f};
  return {p.x + d.x, p.y + d.y, p.z + d.z, 1.0f};
}

VtgVector Translation(const VtgMatrix& m) { return {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f}; }

}  // namespace

CTSwordProp::CTSwordProp(VtgModelFile* m) : CTObj(m) {
  timer = GetWorldHost()->IsVersus() ? 30 : 180;
  traceId = NextWorldObjectId();
}

CTSwordProp::~CTSwordProp() { Kill(); }

CTSwordProp* CTSwordProp::MakeStuck(VtgModelFile* m, CTDiscOwner* thrower, const VtgVector& at, float yaw,
                                    const VtgMatrix* sealMatrix, CTPropTarget* target, int8_t bone, bool bodyScale,
                                    CTHitObj* struck) {
  auto* s = new CTSwordProp(m);
  s->position = at;
  s->thrower = thrower;
  s->scale = {0.1f, 0.1f, 0.1f, 1.0f};
  if (sealMatrix) s->AttachToMatrix(*sealMatrix);
  if (target) {
    s->attachTarget = target;
    s->hadTarget = true;
    s->bone = bone;
    if (bodyScale) s->scale = {10.0f, 10.0f, 10.0f, 1.0f};
  }
  if (ObjList* list = GetWorldHost()->MainList()) list->Append(s);
  // Fills worldMatrix and anchor before the address of anchor is handed to the thrower below.
  s->Update();
  s->rotation.y = yaw;
  s->matrixDirty = 1;
  if (thrower) thrower->SetSwordStuck(struck, s, &s->anchor);
  // Runs again so that the yaw set above reaches worldMatrix. Both calls also go through the
  // countdown.
  s->Update();
  return s;
}

CTSwordProp* CTSwordProp::MakeBouncing(VtgModelFile* m, CTDiscOwner* thrower, const VtgVector& targetAt,
                                       const VtgVector& drift, float yaw) {
  auto* s = new CTSwordProp(m);
  s->position = {targetAt.x, targetAt.y - 12.0f, targetAt.z, 1.0f};
  s->thrower = thrower;
  s->scale = {0.1f, 0.1f, 0.1f, 1.0f};
  // Negative y is upward: the sword starts 12 above the target and rises before it falls.
  s->fallVelocity = {drift.x * 10.0f, -1.2f, drift.z * 10.0f, 0.0f};
  s->state = kFalling;
  VtgQuat q;
  const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f}, side{1.0f, 0.0f, 0.0f, 0.0f};
  MakeQuatAxisAngle(&q, &up, WrapAngle(yaw + kPi / 2.0f));
  s->rotation = {q.x, q.y, q.z, q.w};
  s->rotationIsQuat = 1;
  MakeQuatAxisAngle(&q, &side, 0.628f + GetRandomFloat(0.628f));
  // For a falling sword velocity holds a quaternion, the turn added at each step, and not a speed;
  // fallVelocity does the moving.
  s->velocity = {q.x, q.y, q.z, q.w};
  if (ObjList* list = GetWorldHost()->MainList()) list->Append(s);
  s->Update();
  return s;
}

void CTSwordProp::AttachToMatrix(const VtgMatrix& sealMatrix) {
  attachMatrix = sealMatrix;
  hasAttachMatrix = true;
}

void CTSwordProp::Kill() {
  // The particle is not owned by the sword's memory, so it has to be ended by hand. Clearing the
  // handle lets the destructor call this again after End.
  if (CTParticleBase* g = glowParticle.Get()) g->m_nFlags = 0;
  glowParticle.Clear();
}

void CTSwordProp::Glow(float tipZ, float hiltZ, bool fromHilt) {
  CTParticleBase* glow = glowParticle.Get();
  // Made on the first call, and made again if the particle has ended in the meantime.
  if (!glow && (glow = SpawnParticle(73, 43, &position)) != nullptr) glowParticle = ParticleRef(glow);
  if (!glow) return;
  const VtgVector tip = Apply(worldMatrix, 0.0f, 0.0f, tipZ), hilt = Apply(worldMatrix, 0.0f, 0.0f, hiltZ);
  glow->m_vVelocity = {tip.x - hilt.x, tip.y - hilt.y, tip.z - hilt.z, glow->m_vVelocity.w};
  glow->m_vPosition = TowardEye(fromHilt ? hilt : Translation(worldMatrix));
}

int32_t CTSwordProp::End(bool clearStuck) {
  const VtgVector at = Translation(worldMatrix);
  // owner is a plain pointer, so it is passed on only while the thrower reference still holds.
  if (CTParticle* p = SpawnParticle(15, 18, &at)) p->m_pOwner = thrower.Get() ? owner : nullptr;
  if (CTDiscOwner* t = thrower.Get(); t && clearStuck) t->ClearSwordStuck();
  Kill();
  return 1;
}

int32_t CTSwordProp::Update() {
  CTWorldHost* host = GetWorldHost();
  if (host->IsLeaving()) return 0;
  TraceWorldObject(traceId, "sword", position, state);
  if (state == kFalling) {
    position.x += fallVelocity.x, position.y += fallVelocity.y, position.z += fallVelocity.z;
    fallVelocity.y += 0.08f;
    const VtgQuat r{rotation.x, rotation.y, rotation.z, rotation.w},
        spin{velocity.x, velocity.y, velocity.z, velocity.w};
    VtgQuat q;
    VtgQuat__Mul(&q, &r, &spin);
    rotation = {q.x, q.y, q.z, q.w};
    QuatToMatrixWithPos(&worldMatrix, &q, &position);
    const VtgVector k{scale.x, scale.y, scale.z, 1.0f};
    VtgMath__MtxScale(&worldMatrix, &worldMatrix, &k);
    Glow(70.0f, -70.0f, false);
    // The speed limit ends a normal fall: from -1.2 in steps of 0.08 it passes 1.4 on the 33rd
    // step, before a timer of 180 runs out. In versus the timer of 30 is used up after six steps
    // and the seventh ends the fall.
    if (timer == 0 || fallVelocity.y > 1.4f) return End(false);
    timer = timer < 5 ? 0 : uint16_t(timer - 5);
    return 0;
  }
  CTPropTarget* target = attachTarget.Get();
  if (hasAttachMatrix) {
    anchor = Translation(attachMatrix);
    VtgMatrix r;
    VtgMath__MtxRotateZ(&r, VtgMath__GetIdentityMatrix(), kPi / 2.0f);
    VtgMath__MtxRotateX(&r, &r, -0.314159f);
    VtgMath__MtxRotateY(&r, &r, kPi);
    VtgMath__MtxMul(&worldMatrix, &attachMatrix, &r);
    const VtgVector k{0.1f, 0.1f, 0.1f, 1.0f};
    VtgMath__MtxScale(&worldMatrix, &worldMatrix, &k);
    // Shifts the blade only; anchor was taken from the seal matrix and stays there.
    worldMatrix.col[3].z -= 8.0f;
  } else if (target) {
    const VtgMatrix* node = target->GetNodeMatrix(bone);
    // A copy, because the node matrix is multiplied into it. Without a node the target's own world
    // matrix serves.
    VtgMatrix m = *target->GetWorldMatrix();
    if (node) VtgMath__MtxMul(&m, &m, node);
    anchor = Translation(m);
    VtgMatrix r;
    VtgMath__MtxIdentity(&r);
    if (isEvent) {
      r.col[3] = {0.0f, 0.0f, 55.0f, 1.0f};
      VtgMath__MtxRotateX(&r, &r, 0.219911f);
    } else {
      r.col[3] = {0.0f, 0.0f, 30.0f, 1.0f};
    }
    VtgMath__MtxRotateZ(&r, &r, kPi / 2.0f);
    // Worked out anew from the target's present yaw against the yaw of the throw; when the two are
    // equal the turn is 2.042035, or 117 degrees.
    VtgMath__MtxRotateX(&r, &r, WrapAngle(WrapAngle(target->GetYaw() - rotation.y + 2.042035f)));
    VtgMath__MtxMul(&worldMatrix, &m, &r);
  } else {
    BuildWorldMatrix();
    anchor = Translation(worldMatrix);
  }
  if (!isEvent) Glow(120.0f, -50.0f, true);
  // An event sword ignores the timer: it stays while its target lives and keeps the flag, and goes
  // without End's particle or its call to the thrower.
  if (isEvent) {
    if (target && (target->GetRecordFlags() & kRecordSwordStuck)) return 0;
    Kill();
    return 1;
  }
  if (hadTarget && !target) timer = 0;  // the target went: as a run-out timer
  // Includes the null test on target that the uses below rely on.
  const bool bodyStuck = !hasAttachMatrix && bone == -1 && target;
  if (timer > 0) {
    timer--;
    // Bit 0x40 of the throw word ends the stay early, but not in the first 16 counts: 180 must
    // fall below 164, and 30 below 14.
    const uint16_t limit = host->IsVersus() ? 14 : 164;
    CTDiscOwner* t = thrower.Get();
    if (timer < limit && t && (t->GetThrowWord() & 0x40)) timer = 0;
    if (bodyStuck && !(target->GetRecordFlags() & kRecordSwordStuck)) timer = 0;
  }
  if (timer > 0) return 0;
  // The target must not stay marked once the sword has gone.
  if (bodyStuck) target->ClearRecordFlag(kRecordSwordStuck);
  return End(true);
}

void CTSwordProp::DrawOpaque(VtgPacket* packet) {
  if (model) VtgModel__Draw(packet, model, nullptr, &worldMatrix, nullptr);
}

// The activation rings.

namespace {

// The step after which each ring starts to fade in. The order runs inward from both ends: 0, 9, 1,
// 8, 2, 7, 3, 6, 4, 5.
constexpr float kRingThreshold[10] = {0, 6, 12, 18, 24, 27, 21, 15, 9, 3};

VtgNodeAttributes* RingRecords() {
  // One set of records serves all the ring models and is allocated at first use. A failed
  // allocation leaves null, and DrawOpaque then draws nothing.
  static VtgNodeAttributes* records = [] {
    auto* r = static_cast<VtgNodeAttributes*>(GetHeapMng()->Alloc(10 * sizeof(VtgNodeAttributes), 16, 0));
    if (r)
      for (int i = 0; i < 10; ++i) new (&r[i]) VtgNodeAttributes{};
    return r;
  }();
  return records;
}

}  // namespace

CTActivationModel::CTActivationModel(VtgModelFile* m, CMPictureList*, CMPackage* chain) : CTObj(m, 0, chain, nullptr) {
  // alpha counts steps here and is no opacity; nodeAlpha holds the opacity of each ring.
  alpha = 0.0f;
  SetMaterialMode(17);
  SetMaterialByte51(24);
  SetAlphaTestThreshold(0.005f);
  SetMaterialByte45(7);
  brightness = 1.0f;
  traceId = NextWorldObjectId();
}

bool CTActivationModel::RingShown(int32_t level, int32_t ring) {
  if (level == 1) return ring == 9;
  if (level == 2) return ring <= 2 || ring == 9;
  return true;
}

int32_t CTActivationModel::Update() {
  alpha += 1.0f;
  if (state != 2)
    for (int i = 0; i < 10; ++i)
      if (kRingThreshold[i] < alpha && nodeAlpha[i] < 1.0f) nodeAlpha[i] += 0.2f;
  // Ring 7 is held at zero whatever its threshold says.
  nodeAlpha[7] = 0.0f;
  for (int n = 1; n <= 9; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "hatudou%02d", n);
    RotateNode(name, 'y', n % 2 ? -0.04f : 0.04f);
  }
  CTDiscOwner* o = activeOwner.Get();
  // 13 above the owner; an owner that went (or reads as gone) leaves the rings where they are.
  const bool here = o && o->GetState() >= 0;
  // followPoint is a plain pointer, read only while the owner still answers.
  if (here && followPoint) {
    position = *followPoint;
    position.y -= 13.0f;
  }
  if (here) rotation.y = WrapAngle(o->GetYaw() - kPi);
  VtgMatrix m;
  VtgMath__MtxRotateY(&m, VtgMath__GetIdentityMatrix(), rotation.y);
  m.col[3] = {position.x, position.y, position.z, 1.0f};
  const VtgVector k{scale.x, scale.y, scale.z, 1.0f};
  VtgMath__MtxScale(&worldMatrix, &m, &k);
  TraceWorldObject(traceId, "rings", position, state);
  const int32_t watched = kind == 0 ? 114 : 104;
  if (state == 0) {
    if (!o || o->GetState() != watched) state = 2;  // an owner that went ends the rings
    // scale.w takes no part in the matrix. It is the growth per step of the ending, loaded here so
    // that it is ready when state becomes 2.
    scale.w = 0.55f;
  } else if (state == 2) {
    // Growth slows from 0.45 to 0.05 in steps of 0.1 and then stays there. A ring 0 at full
    // opacity passes zero on the eighth step, which removes the object.
    if (scale.w > 0.1f) scale.w -= 0.1f;
    scale.x = scale.y = scale.z = scale.x + scale.w;
    for (float& a : nodeAlpha) a -= 0.126f;
    if (nodeAlpha[0] <= 0.0f) return 1;
  }
  return 0;
}

void CTActivationModel::DrawOpaque(VtgPacket* packet) {
  VtgNodeAttributes* records = RingRecords();
  if (!model || !records) return;
  VtgChunk* nodes[10] = {};
  Ptr32<uint8_t> kept[10];
  for (int i = 0; i < 10; ++i) {
    nodes[i] = VtgNode__GetAttributes(VtgModel__GetNode(&model->root, uint32_t(i + 1)));
    if (!nodes[i]) continue;
    records[i] = VtgNodeAttributes{};
    records[i].color = {1.0f, 1.0f, 1.0f, nodeAlpha[i] * 1.3f};
    records[i].visible = RingShown(level, i) ? 1 : 0;
    kept[i] = nodes[i]->data;
    // The node points at this object's record just for the draw; the loop at the end puts the
    // model's own data back.
    nodes[i]->data = reinterpret_cast<uint8_t*>(&records[i]);
  }
  // BindLight takes its opacity from alpha, so the step count is set aside while it runs.
  const float steps = alpha;
  alpha = 1.0f;
  BindLight(packet, nullptr);
  alpha = steps;
  VtgModel__Draw(packet, model, motion ? motion->worldMatrices : nullptr, &worldMatrix, nullptr);
  for (int i = 0; i < 10; ++i)
    if (nodes[i]) nodes[i]->data = kept[i];
}

}  // namespace field
