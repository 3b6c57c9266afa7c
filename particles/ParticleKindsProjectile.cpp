/*
 * Runs projectiles and their trailing or bursting effects: an arrow, a fire shot, a spit bomb, an
 * energy ball and an explosion. Each step function is a phase machine whose phase 0 sets up and
 * returns. The arrow and the energy ball also own a Block, kept in a map by particle address,
 * whose hit record follows the particle and reports when something strikes it; they must release
 * it when they finish. The others attack through GetAreaAttacker on behalf of m_pOwner. Positions
 * grow downward in y, so gravity adds to it and raising a point subtracts.
 */
#include "particles/ParticleKindsProjectile.h"

#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

#include "core/Random.h"
#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "iface/CMSoundMng.h"
#include "math/CTPointChain.h"
#include "math/MathUtil.h"
#include "particles/AreaAttacker.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleDrawCursor.h"
#include "particles/ParticleKindBasics.h"
#include "particles/ParticleOwners.h"
#include "particles/ParticleRibbon.h"
#include "particles/ParticleSpawn.h"
#include "particles/ParticleWorld.h"
#include "particles/ScreenGrab.h"

using namespace kindstep;

namespace {

// kStruck is read to notice a blow, kStruckBack marks an arrow already turned, and kAttacking is
// raised before an attack.
constexpr uint32_t kStruck = 0x80, kStruckBack = 0x8, kAttacking = 0x4;

// The block: a matrix whose translation is the particle's position, which
// the record follows, then the record (held, so a field that went first is
// never touched).
struct alignas(16) Block {
  // The record is given this matrix's address, so a block must stay put while its record exists;
  // that is why it is allocated singly and the map stores pointers.
  VtgMatrix matrix;
  void* hold;
};

std::unordered_map<const CTParticleBase*, Block*>& Blocks() {
  // Created on first use. The key is the particle's address, so an entry left behind would be
  // taken for the next particle in that slot.
  static std::unordered_map<const CTParticleBase*, Block*> blocks;
  return blocks;
}

Block* BlockOf(const CTParticleBase& p) {
  auto it = Blocks().find(&p);
  return it == Blocks().end() ? nullptr : it->second;
}

// Null when there is no block, no hold or no hit interface, so callers test the result before
// using it.
void* RecordOf(const CTParticleBase& p) {
  Block* b = BlockOf(p);
  CMActorHits* hits = GetActorHits();
  return b && b->hold && hits ? hits->HeldRecord(b->hold) : nullptr;
}

void MakeBlock(CTParticleBase& p, uint8_t kind, float radius) {
  // Drops any earlier block first; one particle has at most one.
  ReleaseFlyingBlock(p);
  auto* b = new Block;
  VtgMath__MtxIdentity(&b->matrix);
  b->matrix.col[3] = {p.m_vPosition.x, p.m_vPosition.y, p.m_vPosition.z, 1.0f};
  b->hold = nullptr;
  CMActorHits* hits = GetActorHits();
  // If no record can be made or held, hold stays null and the projectile flies on without one.
  if (void* r = GetParticleWorld()->AddFlyingRecord(&b->matrix, kind, radius); r && hits) b->hold = hits->HoldRecord(r);
  Blocks()[&p] = b;
  // Mirrors the map entry in the particle and flags it as owned; ReleaseFlyingBlock undoes both.
  p.m_pExtra = b;
  p.m_nFlags |= PF_OWNEXTRA;
}

void FollowBlock(CTParticleBase& p) {
  // Moving the matrix is enough to move the record. Call it after Move, or the record lags a step
  // behind.
  if (Block* b = BlockOf(p)) b->matrix.col[3] = {p.m_vPosition.x, p.m_vPosition.y, p.m_vPosition.z, 1.0f};
}

// Attacks as the record, a sphere at the position.
bool RecordAttack(void* record, uint32_t mask, const VtgVector& at, float radius, uint32_t hitType) {
  CMActorHits* hits = GetActorHits();
  if (!record || !hits) return false;
  // The second argument sets bits and the third clears them.
  hits->ChangeFlags(record, kAttacking, 0);
  CTActorAttack a{};
  a.start[0] = at.x, a.start[1] = at.y, a.start[2] = at.z, a.start[3] = 0.0f;
  // The fourth vector component carries the sphere's radius.
  a.vector[3] = radius;
  a.power = 0.0f;
  a.kind = hitType;
  a.extraByte = 2;
  return hits->AttackSphere(record, mask, a) != 0;
}

}  // namespace

void ReleaseFlyingBlock(CTParticleBase& p) {
  auto it = Blocks().find(&p);
  // With no block this does nothing, so it may be called again after an ending has already
  // released it.
  if (it == Blocks().end()) return;
  Block* b = it->second;
  Blocks().erase(it);
  if (CMActorHits* hits = GetActorHits(); hits && b->hold) {
    // The record goes before the block is deleted, because it refers to the block's matrix. It is
    // looked up through the hold, since it may have been removed already.
    if (void* r = hits->HeldRecord(b->hold)) hits->RemoveSphere(r);
    hits->DropHold(b->hold);
  }
  delete b;
  // Cleared only if it still points at this block, so another value put there survives.
  if (p.m_pExtra == b) p.m_pExtra = nullptr;
  p.m_nFlags &= ~uint32_t(PF_OWNEXTRA);
}

// The arrow. Work area: the update count for its safe end.
void etpa_arrowshot(CTParticleBase& p) {
  uint16_t& age = *Work<uint16_t>(p, 0);
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x04000138;
    p.m_nDrawKind = 72;
    p.m_vColor = {1.0f, 1.0f, 1.0f, 1.0f};
    MakeParticleChain(p, &p.m_vPosition, 7, 1.54f, 0.0f, 0);
    MakeBlock(p, 5, 4.0f);
    p.m_vScale.x = 1.0f;
    age = 0;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  CMActorHits* hits = GetActorHits();
  CMParticleWorld* world = GetParticleWorld();
  void* record = RecordOf(p);
  VtgVector& v = p.m_vVelocity;
  if (record && hits && (hits->GetFlags(record) & kStruck)) {
    // Clearing the struck bit makes one blow turn the arrow once; the other bit keeps it marked as
    // struck back.
    hits->ChangeFlags(record, kStruckBack, kStruck);
    float strikerYaw = 0.0f;
    world->StrikerYaw(record, &strikerYaw);
    const float h = WrapAngle(-kPi * 0.5f - strikerYaw);
    // An arrow flying more than a quarter turn away from h simply reverses. Otherwise it is sent
    // along h at half speed: with h at 0, a velocity of (3, 0, 4) has speed 5 and becomes (2.5, 0,
    // 0).
    if (std::fabs(GetAngleDelta(h, std::atan2(v.z, v.x))) > kPi * 0.5f) {
      v.x = -v.x, v.y = -v.y, v.z = -v.z;
    } else {
      const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      v = {std::cos(h) * speed * 0.5f, -v.y * 0.5f, std::sin(h) * speed * 0.5f, v.w};
    }
    SpawnParticle(8, 16, &p.m_vPosition);
  }
  // Read after the change above, so the step that turns the arrow already attacks with the
  // struck-back mask and hit type.
  const bool back = record && hits && (hits->GetFlags(record) & kStruckBack);
  uint32_t mask, hitType;
  if (back) {
    world->SetMapAttack(8, 0);
    hitType = 23, mask = 0x100C78u;
  } else {
    // Set before the map tests on each step, because a struck arrow and the texture sets 87 and 88
    // use other values.
    world->SetMapAttack(4, p.m_nTexSet == 87 ? 5 : p.m_nTexSet == 88 ? 6 : 2);
    hitType = 22, mask = 0x100C8Bu;
  }
  // Taken after a possible turn, so the debris follows the new course, and kept apart from the
  // particle because it is read after end().
  const VtgVector vel = v;
  // Both halves are needed: End finishes the particle, and the release removes its record and map
  // entry.
  auto end = [&] {
    End(p);
    ReleaseFlyingBlock(p);
  };
  auto burst = [&](const VtgVector& at) {
    if (CTParticle* c = SpawnParticle(39, 36, &at)) {
      c->m_vScale = {0.25f, 0.25f, 0.25f, c->m_vScale.w};
      if (p.m_nTexSet == 86) c->m_vColor = {1.0f, 0.4f, 0.6f, 1.0f};
      if (p.m_nTexSet == 87) c->m_vColor = {0.3f, 1.0f, 0.3f, 1.0f};
      if (p.m_nTexSet == 88) c->m_vColor = {1.0f, 1.0f, 0.0f, 1.0f};
    }
  };
  // Comes before the map tests, so a target touched in the same step as a wall takes the hit. The
  // pieces fly back against the flight: an x speed of 10 shifts theirs by -3.
  if (RecordAttack(record, mask, p.m_vPosition, 2.0f, hitType)) {
    end();
    for (int32_t i = 0; i < 6; ++i)
      SpawnParticleWithVelocity(75, p.m_nTexSet, &p.m_vPosition, Rand(4.0f) - 2.0f - 0.3f * vel.x,
                                Rand(3.0f) - 4.0f - 0.3f * vel.y, Rand(4.0f) - 2.0f - 0.3f * vel.z, 0.0f);
    return;
  }
  // The segment spans the coming move and is tested before Move, so a fast arrow cannot jump
  // through a thin surface.
  const VtgVector along{vel.x, vel.y, vel.z, 0.0f};
  ParticleGroundHit contact;
  // This mask is tried first; a segment that meets surfaces of both masks gives these particles,
  // not the ones below.
  if (world->MapSegmentHit(p.m_vPosition, along, 0x01004000u, &contact)) {
    end();
    burst(contact.point);
    for (int32_t i = 0; i < 4; ++i) {
      const VtgVector at{contact.point.x + Rand(2.0f) - 1.0f, contact.point.y, contact.point.z + Rand(2.0f) - 1.0f,
                         1.0f};
      if (CTParticle* d = SpawnParticle(23, (GetRandom(2) & 1) ? 24 : 23, &at)) d->m_vVelocity.y = Rand(0.5f) - 1.0f;
    }
    return;
  }
  if (world->MapSegmentHit(p.m_vPosition, along, 0x74F04C00u, &contact)) {
    end();
    burst(contact.point);
    for (int32_t i = 0; i < 4; ++i)
      if (CTParticle* s = SpawnParticleWithVelocity(75, p.m_nTexSet, &contact.point, Rand(3.0f) - 1.5f - 0.3f * vel.x,
                                                    Rand(1.0f) - 1.5f - 0.3f * vel.y,
                                                    Rand(3.0f) - 1.5f - 0.3f * vel.z, 0.0f)) {
        s->m_vColor.w = 0.8f;
        s->m_vScale.x = 0.38f;
      }
    return;
  }
  Move(p);
  // Gravity is added after the move and so acts from the next step.
  v.y += 0.1f;
  p.m_nFlags |= PF_VISIBLE;
  // The trail and the record are updated after Move, so both see the new position.
  if (p.m_pTrail) p.m_pTrail->Update();
  FollowBlock(p);
  // Never culled and ended only by contact: one that meets nothing must end.
  if (++age >= kProjectileLife) end();
}

void etpa_fireshot(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x00200728;
    p.m_nDrawKind = 79;
    p.m_vColor = {1.5f, 0.8f, 0.6f, 1.0f};
    p.m_vScale = {4.0f, 4.0f, 4.0f, p.m_vScale.w};
    MakeParticleChain(p, &p.m_vPosition, 8, 4.0f, 0.0f, 0);
    p.m_nCount = 0;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  CMParticleWorld* world = GetParticleWorld();
  AreaAttacker* attacker = GetAreaAttacker();
  ++p.m_nCount;
  // Leaves an after-image on every fourth step.
  if (p.m_nCount % 4 == 0) world->LeaveAfterImage(p.m_vPosition, p.m_vVelocity);
  if (CTParticle* s = SpawnParticle(70, 2, &p.m_vPosition)) s->m_vColor = {1.0f, 0.3f, 0.6f, 1.0f};
  // Attacks around itself on each step with radius 16; without an owner the shot is visual only.
  if (p.m_pOwner) attacker->AttackSphere(p.m_pOwner, p.m_vPosition, 7, 1, 16.0f, 0);
  const VtgVector puffAt{p.m_vPosition.x + Rand(4.0f) - 2.0f, p.m_vPosition.y + Rand(4.0f) - 2.0f,
                         p.m_vPosition.z + Rand(4.0f) - 2.0f, p.m_vPosition.w};
  if (CTParticle* f = SpawnParticle(3, 1, &puffAt)) {
    // Added to the puff's own velocity, so the flames travel along with the ball.
    f->m_vVelocity.x += p.m_vVelocity.x, f->m_vVelocity.y += p.m_vVelocity.y, f->m_vVelocity.z += p.m_vVelocity.z;
    const float s = Rand(4.0f) + 7.0f;
    f->m_vScale.x = f->m_vScale.y = f->m_vScale.z = s;
  }
  // Looks two moves ahead, so a ball moving 5 a step bursts within 10 of the surface.
  const VtgVector along{p.m_vVelocity.x * 2.0f, p.m_vVelocity.y * 2.0f, p.m_vVelocity.z * 2.0f, 0.0f};
  ParticleGroundHit contact;
  if (world->MapSegmentHit(p.m_vPosition, along, 0x74F04C00u, &contact)) {
    VtgVector ringAt = contact.point;
    ringAt.y -= 1.0f;
    if (CTParticle* r = SpawnParticle(80, 49, &ringAt)) {
      r->m_vVelocity.y = 7.0f;
      r->m_nFlags |= PF_DOUBLECOLOR;
    }
    // The lines below still read the owner and position, so End must leave those fields in place.
    End(p);
    // The blast sounds where the bird is, not where the ball lands.
    VtgVector ownerAt;
    // The cooldown is asked first, so the owner's position is looked up only when the sound may
    // play.
    if (world->TakeSoundCooldown(2, 4) && attacker->OwnerPosition(p.m_pOwner, &ownerAt)) Se3D(157, ownerAt);
    if (CTParticle* e = SpawnParticle(59, 1, &contact.point)) e->m_pOwner = p.m_pOwner;
    // The blast is centred on the ball, not on the contact point, and reaches 30 instead of 16.
    if (p.m_pOwner) attacker->AttackSphere(p.m_pOwner, p.m_vPosition, 7, 1, 30.0f, 0);
    return;
  }
  Move(p);
  p.m_nFlags |= PF_VISIBLE;
  if (p.m_pTrail) p.m_pTrail->Update();
  // A shot that meets nothing goes out at its 31st step without a blast.
  if (p.m_nCount >= 31) End(p);
}

void etpa_fireshotdraw(CTParticleBase& p) {
  // Built once and shared by all fire shots.
  static GlowRibbonTable table = MakeGlowRibbonTable({1.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.4f, 0.0f, 1.0f},
                                                     {1.6f, 2.8f, 2.4f, 2.0f, 1.6f, 1.2f, 0.8f, 0.4f});
  DrawGlowRibbon(p, table);
}

// The spit bomb. Work area: the update count for its safe end.
void etpa_spitbomb(CTParticleBase& p) {
  uint16_t& age = *Work<uint16_t>(p, 0);
  if (p.m_nPhase == 0) {
    age = 0;
    return StartLobbedBall(p, 0x42A);
  }
  if (p.m_nPhase != 1) return;
  // Moves first, then looks along the updated velocity, so the test covers the path of the next
  // step.
  Move(p);
  p.m_vVelocity.y += 0.15f;
  const VtgVector along{p.m_vVelocity.x, p.m_vVelocity.y, p.m_vVelocity.z, 0.0f};
  ParticleGroundHit contact;
  if (GetParticleWorld()->MapSegmentHit(p.m_vPosition, along, 0x74F04000u, &contact)) {
    VtgVector at = contact.point;
    // Raised by 1 so that the attack, effect and sound start just above the surface.
    at.y -= 1.0f;
    if (p.m_pOwner) GetAreaAttacker()->AttackSphere(p.m_pOwner, at, 7, 0, 15.0f, 0);
    // The contact is this update's: the effect keeps its own copy.
    if (CMEffectMng* fx = CMEffectMng::Get()) fx->CreateEffectAt(121, at);
    Se3D(173, at);
    End(p);
    return;
  }
  if (++age >= kProjectileLife) End(p);
}

namespace {

// The energy ball's work area after the draw's screen position.
constexpr int32_t kBallDirection = 16;  // the launch direction, by address
// Bytes 0 to 11 hold the draw's screen position and byte 12 the flight age, so new fields must
// avoid both.
constexpr int32_t kBallGrab = 24;       // the aligned screen-grab buffer

ScreenGrabBuffer* BallGrab(CTParticleBase& p) { return *Work<ScreenGrabBuffer*>(p, kBallGrab); }

void BallColour(CTParticle& c, const CTParticleBase& ball, float alpha) {
  // The ball's tint lives in m_vOffset; its m_vColor stays white and supplies just the alpha.
  c.m_vColor = {ball.m_vOffset.x, ball.m_vOffset.y, ball.m_vOffset.z, alpha};
}

void BallSparks(CTParticleBase& p) {
  // Two sparks on even counts and three on odd ones.
  const int32_t n = (p.m_nCount & 1) ? 3 : 2;
  for (int32_t i = 0; i < n; ++i) {
    const float a = RandomAngle(), b = RandomAngle();
    CTParticle* s = SpawnParticle(116, 81, &p.m_vPosition);
    if (!s) continue;
    // The two angles give a direction of length 1, to which the ball's velocity is added so the
    // sparks keep up with it.
    s->m_vVelocity.x = std::cos(a) * std::cos(b) + p.m_vVelocity.x;
    s->m_vVelocity.y = std::sin(b) + p.m_vVelocity.y;
    s->m_vVelocity.z = std::sin(a) * std::cos(b) + p.m_vVelocity.z;
    BallColour(*s, p, 0.0f);
    // One move at once takes the spark off the ball's centre.
    Move(*s);
  }
}

void BallVelocity(CTParticleBase& p) {
  // The speed is kept in m_vVelocity.w, apart from the direction. Yaw and pitch 0 with speed 15
  // give (15, 0, 0), and a positive pitch points down.
  const float yaw = p.m_vRotation.y, pitch = p.m_vRotation.z, speed = p.m_vVelocity.w;
  p.m_vVelocity.x = std::cos(pitch) * std::cos(yaw) * speed;
  p.m_vVelocity.y = std::sin(pitch) * speed;
  p.m_vVelocity.z = std::cos(pitch) * std::sin(yaw) * speed;
}

}  // namespace

void etpa_energyball(CTParticleBase& p) {
  CMParticleWorld* world = GetParticleWorld();
  AreaAttacker* attacker = GetAreaAttacker();
  // Phase 1 charges at the followed point, 2 shoots off and slows, 3 hunts the player, 4 hides the
  // ball and frees its block, and 5 throws the debris and ends.
  switch (p.m_nPhase) {
    case 0: {
      p.m_nFlags |= 0x0080002A;
      p.m_nDrawKind = 100;
      p.m_vVelocity.w = 15.0f;
      p.m_vScale = {10.0f, 10.0f, 10.0f, p.m_vScale.w};
      p.m_vOffset = {1.0f, 0.4f, 0.4f, 0.0f};
      p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
      p.m_nCount = 0;
      delete[] p.m_pBuffer;
      // Zeroed, its start rounded up to the draw's 64-byte alignment.
      p.m_pBuffer = new uint8_t[sizeof(ScreenGrabBuffer) + 64]();
      // Rounds up to a multiple of 64, so 0x1010 becomes 0x1040; the 64 spare bytes leave room for
      // it. m_pBuffer keeps the unrounded address, the one delete[] needs.
      const uintptr_t at = (reinterpret_cast<uintptr_t>(p.m_pBuffer) + 63) & ~uintptr_t(63);
      *Work<ScreenGrabBuffer*>(p, kBallGrab) = new (reinterpret_cast<void*>(at)) ScreenGrabBuffer{};
      p.m_nPhase = 1;
      return;
    }
    case 1: {
      // Asked for once, on the first charging step.
      if (p.m_nCount == 0) BallGrab(p)->flags |= ScreenGrabBuffer::kRebuildWeights;
      const CMParticleMngImp* mng = CMParticleMngImp::Instance();
      const VtgVector* view = mng ? mng->GetViewDirection() : nullptr;
      if (p.m_pFollow) {
        p.m_vPosition = *p.m_pFollow;
        // Shifts the ball 15 units against the view direction from the followed point.
        if (view) p.m_vPosition.x -= view->x * 15.0f, p.m_vPosition.y -= view->y * 15.0f, p.m_vPosition.z -= view->z * 15.0f;
      }
      // Closes 2 percent of the gap to 32 per step: 10, 10.44, 10.87 and so on.
      p.m_vScale.x = p.m_vScale.y = p.m_vScale.x + (32.0f - p.m_vScale.x) * 0.02f;
      p.m_vColor.w = std::fmin(p.m_vColor.w + 0.02f, 1.0f);
      // The alpha is full after about 50 steps, well before this launch on the 97th.
      if (p.m_nCount == 96) {
        // The creator's alpha pointer is the launch direction.
        const auto* d = reinterpret_cast<const VtgVector*>(p.m_pAlphaSource);
        if (d) {
          // With no direction given, the ball keeps the yaw and pitch it already has.
          p.m_vRotation.y = float(std::atan2(double(d->z), double(d->x)));
          p.m_vRotation.z = float(std::atan2(double(d->y), std::sqrt(double(d->x) * d->x + double(d->z) * d->z)));
        }
        // etpa_energyballdraw requires this flag, so the screen glow starts with the launch.
        p.m_nFlags |= PF_CUSTOMDRAW;
        p.m_nPhase = 2;
      }
      ++p.m_nCount;
      break;
    }
    case 2: {
      if (p.m_nCount % 3 == 0) {
        // The pointer is followed again during the flight, so the vector behind it must outlive
        // phase 2.
        const auto* d = reinterpret_cast<const VtgVector*>(p.m_pAlphaSource);
        const VtgVector dv = d ? *d : VtgVector{};
        if (CTParticle* r = SpawnParticleWithVelocity(117, 49, &p.m_vPosition, dv.x, dv.y, dv.z, dv.w))
          BallColour(*r, p, 1.0f);
      }
      ++p.m_nCount;
      BallVelocity(p);
      Move(p);
      // From 15 the speed drops below 0.5 after 14 steps, and the 15th starts the hunt.
      if (p.m_vVelocity.w > 0.5f) {
        p.m_vVelocity.w *= 0.78f;
      } else {
        p.m_nCount = 0;
        p.m_nCount2 = 0;
        // The record exists from here on, so the ball can be struck in phase 3 but not while
        // charging or launching.
        MakeBlock(p, 4, 8.0f);
        p.m_nPhase = 3;
      }
      break;
    }
    case 3: {
      // A separate age is needed because m_nCount is set back below and cannot measure a long
      // flight.
      uint16_t& age = *Work<uint16_t>(p, 12);
      ++p.m_nCount;
      if (p.m_nCount == 151) p.m_nCount2 = 1;
      if (p.m_nCount == 255) p.m_nCount = 152;  // the dive stays; the count must not wrap onto 151
      BallVelocity(p);
      Move(p);
      FollowBlock(p);
      if (p.m_vVelocity.w < 2.0f) p.m_vVelocity.w += 0.1f;
      if (const VtgVector* player = world->PlayerPosition()) {
        const float dx = player->x - p.m_vPosition.x, dz = player->z - p.m_vPosition.z;
        const float hd = std::sqrt(dx * dx + dz * dz);
        // Before the dive it aims above the player, higher when farther off: at 100 away, 40
        // above. In the dive it aims 50 below, which carries it down to the ground.
        const float ty = p.m_nCount2 ? player->y + 50.0f : player->y - 10.0f - 0.3f * hd;
        // Corrects a tenth of the error, at most 0.2 radians a step: an error of 1 turns it 0.1,
        // an error of 3 turns it 0.2.
        const float turn = std::fmax(-0.2f, std::fmin(0.2f, GetAngleDelta(p.m_vRotation.y, std::atan2(dz, dx)) * 0.1f));
        const float tilt = std::fmax(
            -0.2f, std::fmin(0.2f, GetAngleDelta(p.m_vRotation.z, std::atan2(ty - p.m_vPosition.y, hd)) * 0.08f));
        p.m_vRotation.y = WrapAngle(p.m_vRotation.y + turn);
        p.m_vRotation.z = WrapAngle(p.m_vRotation.z + tilt);
      }
      void* record = RecordOf(p);
      CMActorHits* hits = GetActorHits();
      const VtgVector along{p.m_vVelocity.x, p.m_vVelocity.y, p.m_vVelocity.z, 0.0f};
      ParticleGroundHit contact, ground;
      // The order matters: a struck ball bursts without attacking. Next comes its own attack, with
      // its record excluded beforehand so that it does not hit itself, and then the map, the
      // ground and the age limit.
      if (record && hits && (hits->GetFlags(record) & kStruck)) {
        p.m_nPhase = 4;
      } else if (p.m_pOwner && (attacker->ExcludeRecord(p.m_pOwner, record),
                                attacker->AttackSphere(p.m_pOwner, p.m_vPosition, 7, 1, 8.0f, 0))) {
        p.m_nPhase = 4;
      } else if (world->MapSegmentHit(p.m_vPosition, along, 0x74F04000u, &contact) &&
                 std::fabs(contact.normal.y) > 0.1f) {
        // Surfaces whose normal has a vertical part of 0.1 or less do not get here; for those the
        // ground and age tests still run.
        if (p.m_pOwner) attacker->AttackSphere(p.m_pOwner, p.m_vPosition, 7, 1, 15.0f, 0);
        p.m_nPhase = 4;
      } else if (world->GroundBelow(p.m_vPosition, false, &ground) && ground.point.y - 6.0f < p.m_vPosition.y) {
        // Reached within 6 units of the ground: with ground at y 100, a ball at 95 bursts.
        if (p.m_pOwner) attacker->AttackSphere(p.m_pOwner, p.m_vPosition, 7, 1, 15.0f, 0);
        p.m_nPhase = 4;
      } else if (++age >= kProjectileLife) {
        // A ball that never comes down ends as if it had burst.
        p.m_nPhase = 4;
      }
      break;
    }
    case 4:
      p.m_nFlags &= ~uint32_t(PF_VISIBLE);
      // Freed before the debris step, so the record is gone while the particle lives on for one
      // more step.
      ReleaseFlyingBlock(p);
      Se3D(146, p.m_vPosition);
      p.m_nPhase = 5;
      break;
    case 5: {
      p.m_vPosition.y += 3.0f;
      for (int32_t i = 0; i < 10; ++i) {
        const VtgVector at{p.m_vPosition.x + Rand(8.0f) - 4.0f, p.m_vPosition.y, p.m_vPosition.z + Rand(8.0f) - 4.0f,
                           p.m_vPosition.w};
        if (CTParticle* s = SpawnParticleWithVelocity(36, 83, &at, Rand(2.0f) - 1.0f, -1.0f - Rand(1.5f),
                                                      Rand(2.0f) - 1.0f, 0.0f)) {
          s->m_nFlags &= ~0x20u;
          BallColour(*s, p, 1.0f);
        }
      }
      p.m_vPosition.y += 2.0f;
      for (int32_t i = 0; i < 12; ++i) {
        // Twelve directions 30 degrees apart, starting at minus pi.
        const float a = float(i) * 2.0f * kPi / 12.0f - kPi;
        if (CTParticle* s = SpawnParticleWithVelocity(52, 1, &p.m_vPosition, std::cos(a), -0.05f - Rand(0.1f),
                                                      std::sin(a), 0.0f)) {
          s->m_nFlags |= 0x20u;
          BallColour(*s, p, 0.0f);
        }
      }
      End(p);
      return;
    }
    default:
      return;
  }
  p.m_vRotation.x = WrapAngle(p.m_vRotation.x + 0.05f);
  // Uses the phase as the switch left it, so the launching step already sheds sparks and the
  // bursting step does not.
  if (p.m_nPhase == 2 || p.m_nPhase == 3) BallSparks(p);
}

void etpa_energyballdraw(CTParticleBase& p) {
  // Both flags must be set; testing one alone would draw the ball while charging or after it is
  // hidden.
  if ((p.m_nFlags & (PF_CUSTOMDRAW | PF_VISIBLE)) != (PF_CUSTOMDRAW | PF_VISIBLE) || p.m_nPhase > 3) return;
  ScreenGrabBuffer* grab = BallGrab(p);
  uint32_t* cursor = ParticleDrawCursor();
  if (!grab || !cursor) return;
  int32_t x = 0, y = 0;
  float depth = 0.0f;
  // Gives up when the position has no place on the screen, leaving the stored one as it was.
  if (!GetParticleWorld()->WorldToScreen(p.m_vPosition, &x, &y, &depth)) return;
  ScreenGrabAt& at = *Work<ScreenGrabAt>(p, 0);
  at = {x + 240, y + 136, int32_t(depth)};
  // Depth 1000 and scale 20 give 10, which is passed twice to the glow call.
  p.m_vRotation.w = depth * p.m_vScale.x * 0.0005f;
  const VtgVector colour{p.m_vOffset.x, p.m_vOffset.y, p.m_vOffset.z, p.m_vColor.w};
  DrawScreenGlow(cursor, grab, at, colour, p.m_vRotation.w, p.m_vRotation.w);
}

void etpa_ballspark(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0xA;
    p.m_vScale = {2.0f, 2.0f, 2.0f, 1.3f};
    p.m_vColor = {1.0f, 0.2f, 0.2f, 0.0f};
    p.m_vRotation.x = RandomAngle();
    p.m_vRotation.w = Rand(0.2f) - 0.1f;
    p.m_nCount = 0;
    p.m_vVelocity.w = 0.9f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  const float drag = p.m_vVelocity.w;
  p.m_vVelocity.x *= drag, p.m_vVelocity.y *= drag, p.m_vVelocity.z *= drag;
  p.m_vRotation.x += p.m_vRotation.w;
  Move(p);
  // The growth shrinks by a fifth each step, so the size climbs from 2 towards 8.5 and levels off
  // there.
  p.m_vScale.x = p.m_vScale.y = p.m_vScale.x + p.m_vScale.w;
  p.m_vScale.w *= 0.8f;
  ++p.m_nCount;
  // Four steps lift the alpha to 0.4, then about five at 0.08 take it away.
  if (p.m_nCount <= 4) {
    if (p.m_vColor.w < 1.0f) p.m_vColor.w += 0.1f;
  } else {
    p.m_vColor.w -= 0.08f;
    if (p.m_vColor.w <= 0.0f) End(p);
  }
}

void etpa_wakering(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x32;
    p.m_vScale = {10.0f, 10.0f, 10.0f, 7.0f};
    p.m_vColor = {1.0f, 1.0f, 1.0f, 1.2f};
    p.m_nCount = 0;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase == 1) {
    // A quarter turn about the x axis, applied once to the orientation found from the velocity.
    static const VtgQuat kFlat{0.707107f, 0.0f, 0.0f, 0.707107f};
    // Read on the step after set-up, so a velocity given in between still decides the facing. From
    // here m_vRotation holds a quaternion, not angles.
    VtgVector facing{p.m_vVelocity.x, p.m_vVelocity.y, p.m_vVelocity.z, 0.0f};
    VtgQuat q, r;
    MakeQuatFromDirection(&q, &facing, 0.0f);
    VtgQuat__Mul(&r, &q, &kFlat);
    p.m_vRotation = {r.x, r.y, r.z, r.w};
    p.m_nPhase = 2;
  }
  if (p.m_nPhase != 2) return;
  Move(p);
  // From 1.2 the ring lasts about 24 steps, widening by 7 in each.
  p.m_vColor.w -= 0.05f;
  p.m_vScale.x += p.m_vScale.w, p.m_vScale.y += p.m_vScale.w;
  if (p.m_vColor.w <= 0.0f) End(p);
}

namespace {

CTParticle* ExplosionChild(uint8_t kind, uint16_t texSet, const VtgVector& at, uint32_t extra) {
  // May return null, so callers check before touching the child.
  CTParticle* c = SpawnParticle(kind, texSet, &at);
  if (c) c->m_nFlags |= extra;
  return c;
}

void ActorExplosionPuffs(const CTParticleBase& p, uint32_t extra) {
  for (int32_t i = 0; i < 5; ++i) {
    // Scattered up to a few units sideways at the explosion's own height; the negative y velocity
    // makes the puffs rise.
    const VtgVector at{p.m_vPosition.x + Rand(8.0f) - 4.0f, p.m_vPosition.y, p.m_vPosition.z + Rand(8.0f) - 4.0f,
                       p.m_vPosition.w};
    if (CTParticle* c = ExplosionChild(36, 1, at, extra)) {
      c->m_vVelocity = {Rand(1.0f) - 0.5f, -1.2f - Rand(0.5f), Rand(1.0f) - 0.5f, c->m_vVelocity.w};
      c->m_vColor = {0.4f, 0.4f, 0.4f, 1.0f};
      c->m_nFlags &= ~0x20u;
    }
  }
}

}  // namespace

void etpa_actorexplosion(CTParticleBase& p) {
  ParticleOwners* owners = GetParticleOwners();
  // owners is used only when there is an owner; without one the flag is false.
  const bool weaponFlag = p.m_pOwner && (owners->WeaponFlags(p.m_pOwner) & 0x40);
  const uint32_t extra = weaponFlag ? (PF_NOCULL | 0x01000000u) : 0u;
  switch (p.m_nPhase) {
    case 0:
      p.m_nPhase = 1;
      p.m_vColor = {1.0f, 1.0f, 0.0f, 1.0f};
      // Set-up resets colour and size, so a creator's own values must be written after phase 0;
      // the next phases read them for tint and scale.
      p.m_vScale.x = 1.0f;
      return;
    case 1: {
      const float s = p.m_vScale.x;
      if (CTParticle* c = ExplosionChild(39, 36, p.m_vPosition, extra)) {
        c->m_vScale = {1.6f * s, 1.8f * s, 1.6f * s, c->m_vScale.w};
        c->m_vColor = p.m_vColor;
        c->m_vVelocity.w = 0.0f;
      }
      // Explosions with the weapon flag leave the camera still.
      if (!weaponFlag) GetParticleWorld()->ShakeCamera(2.5f, 0.0f, 1.0f);
      if (CTParticle* f = ExplosionChild(69, 49, p.m_vPosition, extra))
        f->m_vScale = {2.0f, 2.0f, 2.0f, f->m_vScale.w};
      for (int32_t i = 0; i < 5; ++i) {
        const float a = RandomAngle(), r = Rand(2.0f) + 2.0f;
        const VtgVector at{p.m_vPosition.x + std::cos(a) * r, p.m_vPosition.y, p.m_vPosition.z + std::sin(a) * r,
                           p.m_vPosition.w};
        if (CTParticle* c = ExplosionChild(36, 1, at, extra)) {
          // Uses the same angle and radius as the offset, so puffs starting farther out also fly
          // outward faster.
          c->m_vVelocity = {std::cos(a) * r * 0.3f, -1.2f - Rand(1.5f), std::sin(a) * r * 0.3f, c->m_vVelocity.w};
          c->m_vColor = {0.4f, 0.4f, 0.4f, 1.0f};
          c->m_nFlags &= ~0x20u;
        }
      }
      p.m_nPhase = 2;
      return;
    }
    case 2: {
      const float s = p.m_vScale.x;
      VtgVector at = p.m_vPosition;
      at.y -= 1.5f;
      for (int32_t i = 0; i < 20; ++i) {
        // Twenty directions over a full circle, 18 degrees apart.
        const float a = float(i) * 2.0f * kPi * 0.05f - kPi;
        if (CTParticle* c = ExplosionChild(52, 1, at, extra)) {
          c->m_vVelocity = {std::cos(a) * s, -0.05f - Rand(0.1f), std::sin(a) * s, c->m_vVelocity.w};
          c->m_vScale.x = c->m_vScale.y = 5.0f * s;
        }
      }
      ActorExplosionPuffs(p, extra);
      p.m_nPhase = 3;
      return;
    }
    case 3: {
      ActorExplosionPuffs(p, extra);
      // The attack falls in the last phase and so happens once. It needs an owner with a weapon
      // record, and the owner's side picks the mask.
      if (p.m_pOwner)
        if (void* weapon = owners->WeaponHitRecord(p.m_pOwner))
          RecordAttack(weapon, owners->Side(p.m_pOwner) == 1 ? 0x100C8Bu : 0x100C78u, p.m_vPosition, 20.0f, 7);
      End(p);
      return;
    }
    default:
      return;
  }
}
