/*
 * Steers the field's direct and orbit cameras, tests map exits, and runs the hit queries made in
 * the map's name. Both cameras write eye and viewDirection, from which UpdateViewAndListener
 * builds the view matrix, so a camera has to step first for the matrix to show its move. Camera
 * angles and distances live in file-level state shared by all instances, and both cameras consume
 * directCameraReset: 1 loads the defaults, another nonzero value leaves the angles alone. The
 * map's hits borrow the one field record, which keeps the owner and flag set on it.
 */
#include "field/CTFieldServices.h"

#include <cmath>

#include "core/CMPadMng.h"
#include "field/CTHitObj.h"
#include "math/MathUtil.h"
#include "platform/GuestMemory.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr uint16_t kLeft = 0x1, kDown = 0x2, kRight = 0x4, kUp = 0x8, kL = 0x100, kR = 0x400;

DirectCameraState g_direct;
OrbitCameraState g_orbit;
uint8_t g_listenerHold = 0;
CTFieldServices* g_current = nullptr;

VtgVector Unit3(const VtgVector& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector comes back as it is, since dividing by its length would give NaN.
  if (len == 0.0f) return v;
  return {v.x / len, v.y / len, v.z / len, v.w};
}

// Moves p the share t of the way toward q with its y less lift.
void Approach(VtgVector& p, const VtgVector& q, float lift, float t) {
  p.x += (q.x - p.x) * t;
  p.y += (q.y - lift - p.y) * t;
  p.z += (q.z - p.z) * t;
}

// The field record follows it through a guest address, so it lives in guest RAM.
VtgMatrix* AttackMatrix() {
  // Reserved once, on first use; if that fails the null is kept, and MapAttackAt then gives up.
  static VtgMatrix* m = [] {
    auto* p = static_cast<VtgMatrix*>(guest::ReserveRam(sizeof(VtgMatrix), 16, "the map-attack matrix"));
    if (p) VtgMath__MtxIdentity(p);
    return p;
  }();
  return m;
}

uint16_t Buttons(CMPadState* pad) { return pad ? pad->buttons.current : 0; }

}  // namespace

DirectCameraState& GetDirectCameraState() { return g_direct; }
OrbitCameraState& GetOrbitCameraState() { return g_orbit; }
uint8_t& ListenerHold() { return g_listenerHold; }
const VtgMatrix* MapAttackMatrix() { return AttackMatrix(); }

uint8_t FieldGetPlayerInputLock() { return g_current ? g_current->host()->GetPlayerInputLock() : 0; }

CTFieldServices::CTFieldServices(CTFieldHost* host) : host_(host) {
  VtgMath__MtxIdentity(&viewMatrix);
  g_current = this;
}

CTFieldServices::~CTFieldServices() {
  // If a newer instance has already taken over, destroying the older one must not unhook it.
  if (g_current == this) g_current = nullptr;
}

int32_t CTFieldServices::TestMapExit() {
  if (host_->IsVersus()) return 0;
  if (host_->IsPlayerDead()) return 0;
  const VtgVector* pos = host_->PlayerPosition();
  if (!pos) return 0;
  VtgVector centre = *pos;
  // With y down, raising the centre by its own radius of 4.4 makes the sphere's lowest point touch
  // the player's position.
  centre.y -= 4.4f;
  CTHitResult result{};
  if (!CTHitObj::SphereQueryNoFloors(host_->PlayerHitSphere(), 0x02004000, &centre, &result, 4.4f)) return 0;
  // The nearest entry point wins, and the first one on a tie. With no entry points the exit is
  // still reported and exitIndex keeps its old value.
  float best = 99999.0f;
  const int32_t n = host_->EntryPointCount();
  for (int32_t i = 0; i < n; ++i) {
    const VtgVector e = host_->EntryPoint(i);
    const float d =
        std::sqrt((e.x - pos->x) * (e.x - pos->x) + (e.y - pos->y) * (e.y - pos->y) + (e.z - pos->z) * (e.z - pos->z));
    if (d < best) {
      best = d;
      exitIndex = i;
    }
  }
  return 1;
}

void CTFieldServices::StepDirectCamera(const VtgVector& target, float rate) {
  DirectCameraState& c = g_direct;
  if (host_->IsVersus()) {
    const VtgVector* other = host_->Player2Position();
    const VtgVector second = other ? *other : target;
    const bool linkHost = host_->IsLinkHost();
    // The link host puts its own target first and the other side puts its own second, so both
    // order the pair alike. Without a second player's position both points are the target.
    const VtgVector& a = linkHost ? target : second;
    const VtgVector& b = linkHost ? second : target;
    if (directCameraReset != 0) {
      c.pointA = a;
      c.pointB = b;
      if (directCameraReset == 1) {
        c.distance = 8.0f;
        // The quarter turn sets the view across the line between the two: with B straight along +x
        // from A the yaw is pi/2 and the camera looks along +z.
        c.yaw = c.targetYaw = WrapAngle(std::atan2(b.z - a.z, b.x - a.x) + kPi / 2.0f);
        c.targetHeight = 20.0f;
        c.height = 14.0f;
        c.lift = 5.0f;
      }
      directCameraReset = 0;
    }
    Approach(c.pointA, a, c.lift, 0.3f);
    Approach(c.pointB, b, c.lift, 0.3f);
    viewDirection = {std::cos(c.yaw) * 10.0f, 1.7f, std::sin(c.yaw) * 10.0f, 0.0f};
    const float dx = c.pointB.x - c.pointA.x, dy = c.pointB.y - c.pointA.y, dz = c.pointB.z - c.pointA.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Up to 40 apart the span stays 9, and 60 apart gives 12. At 80 it would be 15, so it is cut
    // to 14 and the excess of 1 becomes a shift of 0.03.
    float span = d * 0.15f + 3.0f;
    if (span < 9.0f) span = 9.0f;
    float shift = 0.0f;
    if (span > 14.0f) {
      shift = (span - 14.0f) * 0.03f;
      if (shift > 0.5f) shift = 0.5f;
      span = 14.0f;
      // The sign decides whose way the look-at point slides: toward A for the host, toward B
      // otherwise, which on either side is its own target. A full shift of 0.5 lands right on it.
      if (linkHost) shift = -shift;
    }
    c.height += (span - c.height) * 0.35f;
    VtgVector at;
    VtgMath__Vec4Lerp(&at, &c.pointB, &c.pointA, 0.5f + shift);  // B x t + A x (1 - t)
    at.y += std::fabs(shift) * 30.0f;
    c.lookAt = at;
    // Here height scales a direction about 10 long, so 9 puts the eye some 91 away. The direction
    // may only be normalised after this.
    eye = {at.x - viewDirection.x * c.height, at.y - viewDirection.y * c.height, at.z - viewDirection.z * c.height,
           eye.w};
    viewDirection = Unit3(viewDirection);
    return;
  }

  if (directCameraReset != 0) {
    c.pointA = target;
    if (directCameraReset == 1) {
      c.distance = 8.0f;
      c.targetYaw = c.yaw = 0.0f;
      c.height = c.targetHeight = 1.5f;
      c.lift = 13.0f;
    }
    directCameraReset = 0;
  }
  Approach(c.pointA, target, c.lift, rate);
  // The pad moves this camera only while paused: L with the stick turns and tilts, L with up or
  // down changes the distance, and R with up or down changes the lift.
  if (paused) {
    const uint16_t held = Buttons(GetPadState(0));
    if (held & kL) {
      if (!(held & (kUp | kDown))) {
        const VtgVector move = host_->PadMoveVector();
        if (std::fabs(move.z) > 0.2f) c.targetHeight += move.z * 0.7f;
        // The dead zone is taken off the stick value so turning starts from zero: 0.8 turns by 0.3
        // x 0.2 = 0.06 radians.
        if (std::fabs(move.x) > 0.5f)
          c.targetYaw = WrapAngle(c.targetYaw + (move.x < 0.0f ? (move.x + 0.5f) : (move.x - 0.5f)) * 0.2f);
      }
      if (held & kUp)
        c.distance += 0.2f;
      else if ((held & kDown) && c.distance > 0.5f)
        c.distance -= 0.2f;
    }
    if (held & kR) {
      if (held & kUp)
        c.lift += 0.2f;
      else if ((held & kDown) && c.lift > 2.0f)
        c.lift -= 0.2f;
    }
  }
  c.yaw = WrapAngle(c.yaw + GetAngleDelta(c.yaw, c.targetYaw) * 0.1f);
  c.height += (c.targetHeight - c.height) * 0.2f;
  // Height is the y part of the unnormalised direction, so raising it lifts the eye and tips the
  // view down. With height 1.5 and distance 8 the eye sits 12 above pointA and 80 away
  // horizontally.
  viewDirection = {std::cos(c.yaw) * 10.0f, c.height, std::sin(c.yaw) * 10.0f, 0.0f};
  c.lookAt = c.pointA;
  eye = {c.pointA.x - viewDirection.x * c.distance, c.pointA.y - viewDirection.y * c.distance,
         c.pointA.z - viewDirection.z * c.distance, eye.w};
  viewDirection = Unit3(viewDirection);
}

VtgVector CTFieldServices::OrbitCamera(const VtgVector& target, uint8_t useButtons, uint8_t fast, float lift,
                                       float back, float distance) {
  if (directCameraReset != 0) {
    if (directCameraReset == 1) g_orbit.pitch = g_orbit.yaw = 0;
    directCameraReset = 0;
  }
  const VtgVector p{target.x, target.y - lift, target.z - back, target.w};
  const int32_t step = fast ? 4 : 1;
  // Pitch is in whole degrees and stops at 90 either way; yaw has no limit.
  auto pitchUp = [&] { g_orbit.pitch = g_orbit.pitch - step < -90 ? -90 : g_orbit.pitch - step; };
  auto pitchDown = [&] { g_orbit.pitch = g_orbit.pitch + step > 90 ? 90 : g_orbit.pitch + step; };
  CMPadState* pad = GetPadState(0);
  if (useButtons) {
    const uint16_t held = Buttons(pad);
    if (held & kUp)
      pitchUp();
    else if (held & kDown)
      pitchDown();
    if (held & kLeft)
      g_orbit.yaw += step;
    else if (held & kRight)
      g_orbit.yaw -= step;
  }
  // The stick works even without useButtons, and adds to the buttons, so both together move two
  // steps in one call.
  if (pad) {
    if (pad->stickY < -90)
      pitchUp();
    else if (pad->stickY >= 91)
      pitchDown();
    if (pad->stickX < -90)
      g_orbit.yaw += step;
    else if (pad->stickX >= 91)
      g_orbit.yaw -= step;
  }
  VtgMatrix identity, m;
  VtgMath__MtxIdentity(&identity);
  VtgMath__MtxRotateX(&m, &identity, float(g_orbit.pitch) * 0.0174533f);
  VtgMath__MtxRotateY(&m, &m, float(g_orbit.yaw) * 0.0174533f);
  // At zero pitch and yaw the eye sits distance before the point on z, looking along +z.
  const VtgVector v0{0.0f, 0.0f, -distance, 0.0f};
  VtgVector v;
  VtgMath__MtxApplyVec4(&v, &m, &v0);
  eye = {p.x + v.x, p.y + v.y, p.z + v.z, eye.w};
  viewDirection = Unit3({p.x - eye.x, p.y - eye.y, p.z - eye.z, 0.0f});
  return eye;
}

void CTFieldServices::UpdateViewAndListener() {
  viewDirection = Unit3(viewDirection);
  VtgMath__MtxLookDir(&viewMatrix, &eye, &viewDirection, &upVector);
  const VtgVector* pos = host_->PlayerPosition();
  const float d = pos ? std::hypot(pos->x - eye.x, pos->z - eye.z) : 0.0f;
  const int32_t state = host_->PlayerState();
  // The yaw follows the view while the player stands or is over 10 away. Running within 10 sets
  // the hold, which then lasts at any distance until a call finds the player no longer running;
  // the yaw follows again from the call after that.
  if ((d > 10.0f || state == kPlayerStanding) && g_listenerHold == 0)
    listenerYaw = WrapAngle(kPi - std::atan2(viewDirection.x, viewDirection.z));
  else
    g_listenerHold = state == kPlayerRunning ? 1 : 0;
}

int32_t CTFieldServices::ProbeCollision(const VtgVector& centre, int32_t specialSlot, int32_t hitKind) {
  CTHitObj* self = CTHitObj::FieldRecord();
  if (!self) return 0;
  self->flags |= 0x4;
  host_->SetMapAttack(7, specialSlot);
  self->ownerObject = host_->MapPart();
  CTHitAttack attack{};
  attack.start = centre;
  // The w of the centre carries the sphere's radius.
  attack.vector.w = centre.w;
  attack.power = 0.0f;
  attack.kind = uint32_t(hitKind == -1 ? 12 : hitKind);
  attack.extraByte = 2;
  return CTHitObj::AttackSphere(self, 0x00100C8B, &attack, nullptr, nullptr, 0) ? 1 : 0;
}

CTHitObj* CTFieldServices::MapAttackAt(const VtgVector& centre, int32_t hitKind, int32_t attackKind, int32_t attackId,
                                       float radius) {
  CTHitObj* self = CTHitObj::FieldRecord();
  VtgMatrix* placement = AttackMatrix();
  if (!self || !placement) return nullptr;
  VtgMath__MtxIdentity(placement);
  placement->col[3] = {centre.x, centre.y, centre.z, 1.0f};
  self->flags |= 0x4;
  host_->SetMapAttack(attackKind, attackId);
  self->ownerObject = host_->MapPart();
  // The matrix is lent to the shared record for this one attack and taken back below, so later
  // queries don't see a stale placement.
  self->ownerMatrix = placement;
  CTHitAttack attack{};
  attack.start = centre;
  attack.vector.w = radius;
  attack.power = 0.0f;
  attack.kind = uint32_t(hitKind == -1 ? 12 : hitKind);
  attack.extraByte = 2;
  CTHitObj* hit = CTHitObj::AttackSphere(self, 0x00100CFB, &attack, nullptr, nullptr, 0);
  self->ownerMatrix = nullptr;
  return hit;
}

int32_t CTFieldServices::GroundQuery(uint32_t mask, const VtgVector* point, CTHitResult* result) {
  // The query starts 1 above the point; the caller's point stays as it was.
  VtgVector start = *point;
  // A point on the floor, or less than 1 under it, still has the floor beneath the start of the
  // query.
  start.y -= 1.0f;
  const VtgVector down{0.0f, 1.0f, 0.0f, 0.0f};
  return CTHitObj::QueryGround(CTHitObj::FieldRecord(), mask, &start, &down, result);
}

CTHitObj* CTFieldServices::AddWallPlane(const VtgVector& point, const VtgVector& normal, int32_t releaseFlag) {
  HitObjList* list = CTHitObj::Registry();
  // Checked before the record is made, so without a registry nothing is allocated.
  if (!list) return nullptr;
  auto* r = new CTHitObj;
  r->SetPlane(&point, &normal, releaseFlag);
  list->Append(r);
  return r;
}

int32_t CTFieldServices::AddEffectSlot(void* object) {
  // Takes the first free slot and returns 0 when all are full. Duplicates aren't looked for: an
  // object added twice holds two slots and needs two removals.
  for (void*& slot : effectSlots)
    if (!slot) {
      slot = object;
      return 1;
    }
  return 0;
}

int32_t CTFieldServices::RemoveEffectSlot(void* object) {
  for (void*& slot : effectSlots)
    if (slot == object) {
      slot = nullptr;
      return 1;
    }
  return 0;
}
