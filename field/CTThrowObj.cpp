/*
 * Flies a small thrown model step by step: Start sets its heading, speed and ground shadow, then
 * each Update advances the timers and calls Move, which applies gravity, resolves contacts through
 * Bounce and rebuilds the world matrix. World y grows downward, so gravity is added and upward
 * speeds are negative. The field velocity holds the spin added per step as a quaternion, while
 * flightVelocity holds the travel. Move counts slow steps in restCount, and Update reads that
 * count to go from flying to resting to Ending, which blinks the model and sets it off.
 */
#include "field/CTThrowObj.h"

#include <cmath>
#include <new>

#include "core/CMHeapMng.h"
#include "core/Random.h"
#include "field/CTHitObj.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "vtg/VtgModelDraw.h"

namespace field {

namespace {

uint8_t g_thrown[4] = {};

float Dot(const VtgVector& a, const VtgVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const VtgVector& v) { return std::sqrt(Dot(v, v)); }
VtgVector Unit(const VtgVector& v) {
  const float l = Length(v);
  return l > 0.0f ? VtgVector{v.x / l, v.y / l, v.z / l, 0.0f} : VtgVector{};
}
VtgQuat AxisAngle(float x, float y, float z, float angle) {
  VtgQuat q;
  const VtgVector axis{x, y, z, 0.0f};
  MakeQuatAxisAngle(&q, &axis, angle);
  return q;
}

// Built on the first call and kept for good. A failed allocation is kept as null too, so later
// flashes are then drawn in the normal colours.
VtgNodeAttributes* WhiteRecord() {
  static VtgNodeAttributes* record = [] {
    auto* r = static_cast<VtgNodeAttributes*>(GetHeapMng()->Alloc(sizeof(VtgNodeAttributes), 16, 0));
    if (r) {
      new (r) VtgNodeAttributes{};
      r->color = {1.0f, 1.0f, 1.0f, 1.0f};
      r->visible = 1;
    }
    return r;
  }();
  return record;
}

}  // namespace

// The mask turns -1 into slot 3, so a caller must rule out a negative player first, as the
// destructor does.
uint8_t& ThrownItemCount(int32_t player) { return g_thrown[player & 3]; }

CTThrowObj::CTThrowObj(VtgModelFile* m, CMPictureList*) : CTObj(m) {
  push[0] = 0.1f;
  scale = {0.03f, 0.03f, 0.03f, 1.0f};
  rotationIsQuat = 1;
  velocity = {0.0f, 0.0f, 0.0f, 1.0f};
  traceId = NextWorldObjectId();
}

CTThrowObj::~CTThrowObj() {
  // The count is a byte, so the test for zero keeps it from wrapping to 255.
  if (playerNo >= 0 && ThrownItemCount(playerNo) > 0) ThrownItemCount(playerNo)--;
}

// The shadow was spawned following this object's position, so both the blast and the lure's
// burn-out end it here. Clearing the reference makes a second call do nothing.
void CTThrowObj::KillShadow() {
  if (CTParticleBase* s = shadow.Get()) s->m_nFlags = 0;
  shadow.Clear();
}

void CTThrowObj::Start(float yaw) {
  heading = -yaw;
  const VtgQuat r = AxisAngle(0.0f, 1.0f, 0.0f, -yaw);
  rotation = {r.x, r.y, r.z, r.w};
  yaw = WrapAngle(yaw);
  flightVelocity = {std::cos(yaw) * 0.8f, 0.0f, std::sin(yaw) * 0.8f, 0.0f};
  const VtgQuat spin = AxisAngle(0.0f, 0.0f, 1.0f, 0.3f);
  velocity = {spin.x, spin.y, spin.z, spin.w};
  shown = 1;
  flightVelocity.y = 0.0f;
  if (CTParticle* s = SpawnFollowingParticleWithAlpha(4, 1, &position, &position, nullptr)) {
    s->m_vScale = {7.0f, 7.0f, 7.0f, s->m_vScale.w};
    s->m_nFlags |= 0x4000;  // laid onto the ground under the object
    shadow = ParticleRef(s);
  }
  const VtgVector start{position.x, position.y - 2.7f, position.z, 1.0f}, down{0.0f, 1.0f, 0.0f, 0.0f};
  CTHitResult hit{};
  // The ray starts 2.7 above the object. If it finds no ground, the object is set back four steps
  // of flight, 3.2 units at speed 0.8, and sent upward instead of level.
  if (!CTHitObj::QueryGround(CTHitObj::FieldRecord(), kMask, &start, &down, &hit)) {
    position.x -= 4.0f * flightVelocity.x, position.y -= 4.0f * flightVelocity.y, position.z -= 4.0f * flightVelocity.z;
    flightVelocity.y = -1.2f;
  }
}

void CTThrowObj::Ending() {
  flash = 0.0f;
  fuse++;
  // The growing fuse is summed and each passing of 80 gives one flash, so the flashes come closer
  // together. From a fuse of 10 the sums run 11, 23, 36, 50, 65, 81: the sixth call flashes and
  // carries 1 over, and the next flash comes five calls later.
  blinkSum = uint16_t(blinkSum + fuse);
  if (blinkSum >= 81) blinkSum = uint16_t(blinkSum - 80), flash = 1.0f;
  if (fuse < 36) return;
  CTWorldHost* host = GetWorldHost();
  CTParticle* p = SpawnParticle(59, 1, &position);
  if (p) p->m_pOwner = owner;
  if (kind == kItem23) {
    host->PlaySe3D(74, 0, position);
  } else {
    if (p) {
      p->SetWorkWord(1, 3);  // the mode: no shake, flash or smoke
      p->m_vColor = {0.3f, 1.0f, 0.5f, 1.0f};
      p->m_vScale.x = 0.5f;
    }
    host->PlaySe3D(73, 0, position);
  }
  removeFlag = 1;
  KillShadow();
}

float CTThrowObj::Bounce(const VtgVector& contact, float speed) {
  const VtgVector n{-contact.x, -contact.y, -contact.z, 0.0f};
  if (Length(n) == 0.0f) return speed;  // no direction to bounce along
  if (flightVelocity.x == 0.0f && flightVelocity.y == 0.0f && flightVelocity.z == 0.0f) return speed;
  const VtgVector d = Unit(flightVelocity), m = Unit(n);
  const float k = 2.0f * Dot(d, m);
  const VtgVector v{d.x - k * m.x, d.y - k * m.y, d.z - k * m.z, 0.0f};
  // Turning back costs more speed than grazing. Head-on, Dot(d, v) is -1 and the factor is 0.3;
  // along a surface it reaches the cap, 0.8 on a wall and 0.7 on a level floor. The sign of the
  // contact does not matter, since the reflection uses it twice.
  const float e = std::fmin(Dot(d, v) * 0.7f + 1.0f, 0.8f - 0.1f * std::fabs(n.y));
  flightVelocity = {v.x * speed * e, v.y * speed * e, v.z * speed * e, flightVelocity.w};
  const VtgQuat spin = AxisAngle(0.0f, 0.0f, 1.0f, speed * 0.33f);
  velocity = {spin.x, spin.y, spin.z, spin.w};
  const float h = -std::atan2(flightVelocity.z, flightVelocity.x);
  // This is both the share of the turn applied now and the measure Move tests for rest: speed 0.1
  // at factor 0.3 gives 0.06, which counts as resting.
  const float t = std::fmin(2.0f * e * speed, 1.0f);
  const VtgQuat turn = AxisAngle(0.0f, 1.0f, 0.0f, GetAngleDelta(heading, h) * t);
  const VtgQuat r{rotation.x, rotation.y, rotation.z, rotation.w};
  VtgQuat q;
  VtgQuat__Mul(&q, &turn, &r);
  rotation = {q.x, q.y, q.z, q.w};
  heading = h;
  return t;
}

void CTThrowObj::Move() {
  // The object grows from the constructor's 0.1 by 0.1 a step, and its collision radius grows with
  // it: 2.7 at full size, 1.62 for kItem22.
  push[0] = std::fmin(push[0] + 0.1f, kind == kItem22 ? 0.6f : 1.0f);
  scale.x = scale.y = scale.z = push[0] * 0.3f;
  const float r = push[0] * 2.7f;
  const VtgVector old = position;
  position.x += flightVelocity.x, position.y += flightVelocity.y, position.z += flightVelocity.z;
  // Taken before gravity is added, so a bounce scales the old speed and gravity only bends the
  // direction. That lets an object on the floor lose speed until it rests.
  const float speed = Length(flightVelocity);
  flightVelocity.y += 0.12f;
  flightVelocity.w = 1.0f;
  bool touched = false;
  VtgVector contact{};
  {
    const VtgVector start{old.x, old.y, old.z, r};
    CTHitResult hit{};
    if (CTHitObj::SweepSphereBothSides(CTHitObj::FieldRecord(), kMask, &start, &flightVelocity, &hit)) {
      const VtgVector p = hit.HitPoint(), n = hit.HitNormal();
      // The sweep's normal points along the flight, the opposite way to the sphere query's below.
      // This step only brings the centre back to 0.01 before the surface; the query then pushes it
      // out by the radius.
      if (Dot(flightVelocity, n) >= 0.0f) {
        const VtgVector rel{position.x - p.x, position.y - p.y, position.z - p.z, 0.0f};
        const float k = Dot(n, rel) + 0.01f;
        position.x -= n.x * k, position.y -= n.y * k, position.z -= n.z * k;
        contact = n, touched = true;
      }
    }
  }
  {
    CTHitResult hit{};
    if (CTHitObj::SphereQueryAny(CTHitObj::FieldRecord(), kMask, &position, &hit, r)) {
      const VtgVector p = hit.point, n = hit.normal;
      if (Dot(flightVelocity, n) < 0.0f) {
        position = {p.x + n.x * (r + 0.01f), p.y + n.y * (r + 0.01f), p.z + n.z * (r + 0.01f), position.w};
        contact = n, touched = true;
      }
    }
  }
  // Update adds 2 a step and clears spare on coming to rest, so bodies are ignored until the fifth
  // step after that.
  if (spare > 8.0f) {
    position.w = 1.0f;
    if (CTHitObj* body = GetWorldHost()->MapAttackAt(position, 35, 4, 3, r)) {
      const VtgVector* c = body->centre.get();
      const VtgVector q = c ? *c : body->Position();
      const VtgVector rel{position.x - q.x, position.y - q.y, position.z - q.z, 0.0f};
      if (Dot(flightVelocity, rel) < 0.0f) {
        const VtgVector u = Unit(rel);
        const float l = body->radius + r + 0.01f;
        contact = {u.x * l, u.y * l, u.z * l, 0.0f};
        position = {q.x + contact.x, q.y + contact.y, q.z + contact.z, position.w};
        touched = true;
      }
    }
  }
  const float measure = touched ? Bounce(contact, speed) : speed;
  position.w = 1.0f;
  if (measure <= 0.07f) {
    velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    restCount++;
  }
  const VtgQuat o{rotation.x, rotation.y, rotation.z, rotation.w}, spin{velocity.x, velocity.y, velocity.z, velocity.w};
  VtgQuat q;
  // The spin is the right operand here, while Bounce puts its turn on the left. Swapping either
  // changes the axis the model turns about.
  VtgQuat__Mul(&q, &o, &spin);
  rotation = {q.x, q.y, q.z, q.w};
  VtgMatrix m, pivot;
  QuatToMatrix(&m, &q);
  VtgMath__MtxIdentity(&pivot);
  pivot.col[3] = {0.0f, kind == kItem22 ? 1.0f : kind == kItem23 ? 1.7f : 2.0f, 0.0f, 1.0f};
  VtgMath__MtxMul(&worldMatrix, &m, &pivot);
  worldMatrix.col[3].x += position.x, worldMatrix.col[3].y += position.y, worldMatrix.col[3].z += position.z;
  const VtgVector k{scale.x, scale.y, scale.z, 1.0f};
  VtgMath__MtxScale(&worldMatrix, &worldMatrix, &k);
}

int32_t CTThrowObj::Update() {
  CTWorldHost* host = GetWorldHost();
  if (host->IsLeaving()) return 0;
  if (kind == kLure) {
    host->SetItemBlock(1);
    if (fuse % 16 == 0) SpawnParticle(95, 1, &position);
    if (fuse + 16 >= 451 && fuse % 4 == 0)
      if (CTParticle* p = SpawnParticle(95, 1, &position)) {
        p->m_vColor.w = 0.5f;
        const float s = 4.0f + GetRandomFloat(3.0f);
        p->m_vScale = {s, s, s, p->m_vScale.w};
        p->m_vVelocity.y -= 0.2f + GetRandomFloat(0.1f);
        p->m_vPosition.y += 1.0f;
      }
    host->SetLurePosition(position);
    // Counting from 10, the lure goes on its 442nd step; the extra puffs start once the fuse
    // reaches 435. The item block is set anew on each step, so it must be released here.
    if (fuse++ >= 451) {
      host->SetItemBlock(0);
      removeFlag = 1;
      KillShadow();
      return 1;
    }
  } else {
    bool ending = false;
    if (state == 0) {
      spare += 2.0f;
      // A flight that never settles ends on the 61st step, counted from zero. This is tested
      // before the rest count, so an overdue object starts blinking without passing through state
      // 1.
      if (spare > 120.0f)
        ending = true;
      else if (restCount >= 11)
        state = 1, spare = 0.0f;
    } else if (state == 1) {
      spare += 2.0f;
      if (spare > 15.0f) state = 2, ending = true;
    } else {
      ending = true;
    }
    if (ending) Ending();
  }
  Move();
  TraceWorldObject(traceId, "thrown", position, state);
  return int32_t(removeFlag);
}

void CTThrowObj::DrawOpaque(VtgPacket* packet) {
  if (!shown || !model) return;
  VtgChunk* node = flash != 0.0f ? VtgNode__GetAttributes(VtgModel__GetNode(&model->root, 0)) : nullptr;
  VtgNodeAttributes* white = node ? WhiteRecord() : nullptr;
  Ptr32<uint8_t> kept;
  // The node data belongs to the model, not to this object, so it is swapped only for this draw
  // and put back.
  if (white) kept = node->data, node->data = reinterpret_cast<uint8_t*>(white);
  VtgModel__Draw(packet, model, nullptr, &worldMatrix, nullptr);
  if (white) node->data = kept;
}

}  // namespace field
