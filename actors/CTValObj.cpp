/*
 * Moves, culls, animates and draws an actor. Update runs the state code, rebuilds the world
 * matrix, decides culling and fade, steps the motion and, unless the actor is culled, handles
 * feet, queued attacks and shade; the draw calls then go by the flags and alpha it left.
 * MoveWithCollision turns a velocity into a position, settling it against other spheres, walls and
 * ground, and leaves the fall speed for the next call. A set of live actors, kept by constructor
 * and destructor, lets a sphere's owner be recognised as an actor and lets a dying actor be
 * dropped from the others' targets.
 */
#include "actors/CTValObj.h"

#include <cmath>

#include <cstdio>
#include <unordered_set>

#include "core/CMPadMng.h"
#include "core/PowerState.h"
#include "core/Random.h"
#include "core/Trace.h"

#include "actors/CTParticleSpawn.h"
#include "actors/CTVoiceTable.h"
#include "iface/CMCameraMng.h"
#include "iface/CMSoundMng.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"

namespace actors {

namespace {

// Live actors, so a sphere owner is taken as an actor only when it is one.
std::unordered_set<CTValObj*>& Live() {
  // A local static exists from the first call on, so an actor may be constructed before this
  // file's other statics are ready.
  static std::unordered_set<CTValObj*> live;
  return live;
}

float Len(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot(const VtgVector& a, const VtgVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VtgVector Scaled(const VtgVector& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w}; }
VtgVector Unit(const VtgVector& v) {
  const float l = Len(v);
  // A zero vector comes back unchanged instead of being divided by its length.
  return l > 0.0f ? Scaled(v, 1.0f / l) : v;
}
VtgVector Vec(const float f[4]) { return {f[0], f[1], f[2], f[3]}; }

// Carries one mover through a sphere query. d is its step, p gathers the corrections of all
// spheres met, and soft lets the counter-push slow the mover too; MoveWithCollision clears soft
// for a player.
struct PushContext {
  CTValObj* self;
  VtgVector centre;
  float radius;
  VtgVector d;
  VtgVector p{0, 0, 0, 0};
  uint8_t soft;
  float yieldFactor;
  int32_t found = 0;
};

// One sphere overlapping the mover: pushes the mover off it and gives its
// actor owner the counter-push. An owner that is no actor takes nothing.
void PushFromSphere(CTActorSphere* o, void* argument) {
  auto* c = static_cast<PushContext*>(argument);
  if (!o) return;
  c->found = 1;
  const VtgVector oc = Vec(o->centre);
  const VtgVector dv{c->centre.x - oc.x, c->centre.y - oc.y, c->centre.z - oc.z, 0};
  // Centres within 0.1 of each other give no dependable direction to push along.
  if (Dot(dv, dv) <= 0.01f) return;
  const VtgVector n = Unit(dv);
  const float dist = Len(dv);
  // Nothing is pushed once the mover's centre lies inside the other sphere; the correction is for
  // overlaps at the rim.
  if (dist <= o->radius) return;
  VtgVector e{0, 0, 0, 0};
  const float dl = Len(c->d);
  if (dl != 0.0f) {
    const VtgVector u = Scaled(c->d, 1.0f / dl);
    const float q = Dot(n, u);
    // n points from the other sphere to the mover, so a negative q means the mover is heading into
    // it; moving away pushes nobody.
    if (q < 0.0f) {
      float k = 0.2f;
      if (o->flags & kSphereNoPush)
        k = 0.01f;
      else if (o->kind == 4)
        k = c->yieldFactor;
      else if (o->kind == 8)
        k = 0.0f;
      if (CTValObj* other = CTValObj::AsActor(o->owner)) {
        // The product is negative, so the other actor is sent away from the mover: a head-on step
        // of 2 with k = 0.2 gives 0.4 along -n. The value replaces any earlier push and waits for
        // that actor's own MoveWithCollision.
        other->push[0] = n.x * (dl * k * q);
        other->push[1] = n.z * (dl * k * q);
      }
      e = Scaled(u, dl * k * q);
    }
  }
  const float reach = c->radius + o->radius;
  // The point where the two spheres would just touch, shifted sideways by 4% of the step so that
  // the mover slips round instead of stopping dead.
  VtgVector t{oc.x + n.x * reach, oc.y + n.y * reach, oc.z + n.z * reach, 0};
  const VtgVector tan{-n.z, n.y, n.x, 0};
  const float along = Dot(c->d, tan) * 0.04f;
  t.x += tan.x * along, t.y += tan.y * along, t.z += tan.z * along;
  if (c->soft) t.x += e.x, t.y += e.y, t.z += e.z;
  float f = (reach - dist) * 0.3f;
  // Part of the correction is applied per call, which spreads the separation over several frames:
  // an overlap of 0.5 gives 0.15, raised to 0.3; 2 gives 0.6; 5 gives 1.5, cut to 0.8.
  f = f < 0.3f ? 0.3f : (f > 0.8f ? 0.8f : f);
  c->p.x += (t.x - c->centre.x) * f;
  c->p.y += (t.y - c->centre.y) * f;
  c->p.z += (t.z - c->centre.z) * f;
}

ScreenProjector g_projector = nullptr;

// Set at the end of the first full frame; the hit-flag timers run from then.
constexpr uint32_t kUpdated = 0x00000010;

}  // namespace

void SetScreenProjector(ScreenProjector projector) { g_projector = projector; }

// Returns the length of the vector it writes, 0 without a pad. x is negated, so holding left gives
// about +0.99.
float GetPadMoveVector(VtgVector* out, int32_t slot) {
  *out = {0, 0, 0, 0};
  CMPadState* pad = GetPadState(slot);
  if (!pad) return 0.0f;
  const uint16_t held = pad->buttons.current;
  int32_t x = 0, y = 0;
  // Opposite directions held together cancel out. The stick is read when the buttons leave both
  // axes at zero.
  if ((held & kPadLeft) && !(held & kPadRight)) x = -127;
  if ((held & kPadRight) && !(held & kPadLeft)) x = 127;
  if ((held & kPadUp) && !(held & kPadDown)) y = -127;
  if ((held & kPadDown) && !(held & kPadUp)) y = 127;
  if (x == 0 && y == 0) {
    x = pad->stickX, y = pad->stickY;
  } else if (x != 0 && y != 0) {
    // Shortens diagonals to about the length of a straight push: 127 becomes 88 on each axis, a
    // length of 0.97 against 0.99.
    x = x * 89 / 128, y = y * 89 / 128;
  }
  out->x = float(x) * (-1.0f / 128.0f);
  out->z = float(y) * (1.0f / 128.0f);
  return std::sqrt(out->x * out->x + out->z * out->z);
}

float GetCameraHeading() {
  CMCameraMng* mng = CMCameraMng::Get();
  CTCamera* camera = mng ? mng->GetActiveCamera() : nullptr;
  const VtgVector* d = camera ? camera->GetDirection() : nullptr;
  if (!d || (d->x == 0.0f && d->z == 0.0f)) return 3.1415927f;
  // The difference lies between 0 and two pi, and the next step folds it to at most pi: a
  // direction along +x gives pi/2, one along -x gives 3 pi/2 and then -pi/2. Without a camera, or
  // looking straight up or down, the answer is pi.
  float c = 3.1415927f - std::atan2(d->x, d->z);
  if (c > 3.1415927f) c -= 6.2831853f;
  return c;
}

bool CTValObj::GetCameraPosition(VtgVector* eye) {
  CMCameraMng* mng = CMCameraMng::Get();
  CTCamera* camera = mng ? mng->GetActiveCamera() : nullptr;
  if (!camera) return false;
  *eye = *camera->GetEye();
  return true;
}

// The edge cases decide the boundaries: 64 or nearer is in view, 350 or
// more is culled.
void CTValObj::UpdateCulling(ActorRecord& r) {
  if ((r.flags & AF_NO_CULL) || fixedUpright) {
    cameraDistance = 0.0f;
    r.flags &= ~AF_CULLED;
    return;
  }
  VtgVector eye;
  // Without a camera the distance becomes 0, which the near test below takes as in view.
  if (!GetCameraPosition(&eye)) eye = position;
  cameraDistance = std::sqrt((position.x - eye.x) * (position.x - eye.x) + (position.y - eye.y) * (position.y - eye.y) +
                             (position.z - eye.z) * (position.z - eye.z));
  auto countUp = [&] {
    // Stops at 255 so that a long stay in view does not wrap the counter to 0.
    if (inViewFrames < 255) ++inViewFrames;
  };
  if (cameraDistance <= 64.0f) {
    r.flags &= ~AF_CULLED;
    countUp();
    return;
  }
  if (cameraDistance >= 350.0f) {
    r.flags |= AF_CULLED;
    return;
  }
  VtgVector screen{0, 0, 1, 0};
  // With no projector, or one that fails, the actor counts as being at the centre of the screen
  // and stays visible.
  if (g_projector && !g_projector(worldCopy.col[3], &screen)) screen = {0, 0, 1, 0};
  if (screen.z < 0.0f || screen.x < -359.0f || screen.x > 359.0f || screen.y < -271.0f || screen.y > 271.0f) {
    r.flags |= AF_CULLED;
    return;
  }
  r.flags &= ~AF_CULLED;
  // The counted window is narrower than the culling one: at x = 300 the actor is drawn but the
  // frame is not counted.
  if (screen.x >= -207.0f && screen.x <= 207.0f && screen.y >= -103.0f && screen.y <= 103.0f) countUp();
}

int32_t CTValObj::PlayVoice(int32_t kind, const VtgVector* where, int32_t variant) {
  const int32_t column = GetVoiceColumn(GetVoiceType(), playerVoice != 0, altVoice != 0);
  if (column == kVoiceNone || kind < 0 || kind >= kVoiceKinds) return 0;
  // Asked after kind and column are checked, so an invalid request does not take the guard.
  if (!TakeVoiceGuard(column, kind)) return 0;
  const int32_t id = GetVoiceSoundId(column, kind, variant, GetRandomB);
  (void)where;  // the sound manager plays it without a place until 3D sounds come
  if (id < 0) return 0;
  CMSoundMng* sound = GetSoundMng();
  return sound ? sound->PlaySe(id) : 0;
}

int32_t NextActorTraceId() {
  static int32_t next = 2;
  return next++;
}

CTValObj::CTValObj(VtgModelFile* m, CMPackage* chain, const char* motionPrefix, uint32_t motionCount) : model(m) {
  Live().insert(this);
  traceId = NextActorTraceId();
  VtgMath__MtxIdentity(&world);
  VtgMath__MtxIdentity(&worldCopy);
  packageChain = chain;
  if (model) {
    // Two slots more than are bound: the named motions go there.
    if (motionPrefix) {
      // The member keeps the count without the two extra slots that the player is set up with.
      this->motionCount = uint16_t(motionCount);
      motion.SetupNumbered(model, chain, motionPrefix, motionCount + 2);
    }
    motion.deferredPose = 1;
    rec.headNode = int16_t(VtgModelFile__FindNodeIndex(model, "Bip01 Head"));
    rec.handNode = int16_t(VtgModelFile__FindNodeIndex(model, "Bip01 R Hand"));
    rootNode = int16_t(VtgModelFile__FindNodeIndex(model, "Bip01"));
    swordNode = int16_t(VtgModelFile__FindNodeIndex(model, "ken"));
    secondSwordNode = int16_t(VtgModelFile__FindNodeIndex(model, "ken2"));
    leftFootNode = int16_t(VtgModelFile__FindNodeIndex(model, "Bip01 L Foot"));
    rightFootNode = int16_t(VtgModelFile__FindNodeIndex(model, "Bip01 R Foot"));
    leftCalfNode = int16_t(VtgModelFile__FindNodeIndex(model, "Bip01 L Calf"));
    rightCalfNode = int16_t(VtgModelFile__FindNodeIndex(model, "Bip01 R Calf"));
    const int neck = VtgModelFile__FindNodeIndex(model, "Bip01 Neck");
    // boneMap[0] is the number of tracks and the node index of each track follows. Head and neck
    // are searched backwards from node to track because UpdateLookAt edits poses by track.
    if (motion.boneMap)
      for (uint32_t t = 0; t < motion.boneMap[0]; ++t) {
        if (rec.headNode >= 0 && motion.boneMap[1 + t] == uint16_t(rec.headNode)) rec.headTrack = int16_t(t);
        if (neck >= 0 && motion.boneMap[1 + t] == uint16_t(neck)) rec.neckTrack = int16_t(t);
      }
  }
  BuildWorld();
  if (CMActorHits* hits = GetActorHits()) {
    // The sphere gets the address of worldCopy, which must hold a valid placement by now and stay
    // at that address while the sphere exists.
    hitSphere = hits->AddSphere(&worldCopy, 0, this, 4.5f);
    if (hitSphere) hits->SetHitHandler(hitSphere, OnHit);
  }
  CommonInit();
}

CTValObj::~CTValObj() {
  DetachEffectPoints();
  DetachFromTargets();
  KillParticles();
  // The shadows keep no flag word to end them by: whatever still follows a
  // point of this actor goes with it, and what it owns forgets it.
  ForgetParticleOwner(this);
  KillParticlesFollowingIn(this, sizeof(CTValObj));
  FreeFace();
  StopHeldSe();
  // Update may already have removed the sphere and cleared the pointer, in which case there is
  // nothing left to remove.
  if (CMActorHits* hits = GetActorHits(); hits && hitSphere) hits->RemoveSphere(hitSphere);
  Live().erase(this);
}

bool CTValObj::DetachFromTargets() {
  bool found = false;
  for (CTValObj* a : Live()) {
    if (a == this) continue;
    // Targets are held as plain addresses, so whoever looks at this head is found by comparing
    // pointers. ForgetActor goes to every other live actor, whether it was looking or not.
    if (a->rec.lookTarget == &rec.headPos) a->SetTarget(nullptr), found = true;
    a->ForgetActor(this);
  }
  return found;
}

namespace {
VersusQuery g_versus = nullptr;
}  // namespace

void SetVersusQuery(VersusQuery query) { g_versus = query; }
bool IsVersusPlay() { return g_versus && g_versus(); }

bool CTValObj::ExitsClosed() {
  // For a player, a true answer makes MoveWithCollision use kMaskPlayerExitsClosed in place of
  // kMaskPlayerExtra.
  return IsDead() || g_powerState.suspendState.load() != 0 || (rec.state >= 4 && rec.state <= 7) ||
         (g_versus && g_versus());
}

CTValObj* CTValObj::AsActor(void* owner) {
  auto* a = static_cast<CTValObj*>(owner);
  // The pointer is looked up by address and not read through, so an owner of another type or an
  // actor already destroyed yields null.
  return owner && Live().count(a) ? a : nullptr;
}

// Leaning toward the ground: the yaw turned onto the ground normal, by the
// tilt weight and by how upright the ground is.
void CTValObj::BuildLeanWorld() {
  VtgQuat lean, upright, q;
  MakeQuatFromUnitDirection(&lean, &groundNormal, yaw);
  const VtgVector up{0.0f, 1.0f, 0.0f, 0.0f};
  MakeQuatAxisAngle(&upright, &up, yaw);
  VtgQuat__Slerp(&q, &lean, &upright, tiltWeight * groundNormal.y);  // the first at weight 1
  VtgMatrix m;
  QuatToMatrix(&m, &q);
  m.col[3] = {position.x, position.y, position.z, 1.0f};
  VtgMath__MtxScale(&world, &m, &scale);
  worldCopy = world;
  worldCopy.col[3].y -= 8.0f;
}

void CTValObj::BuildWorld() {
  VtgMatrix m;
  VtgMath__MtxIdentity(&m);
  VtgMath__MtxRotateY(&m, &m, yaw);
  m.col[3] = {position.x, position.y, position.z, 1.0f};
  VtgMath__MtxScale(&world, &m, &scale);
  worldCopy = world;
  // y grows downward, so this puts the matrix followed by the hit sphere 8 units above the actor's
  // position.
  worldCopy.col[3].y -= 8.0f;
}

// Node hiding comes with the hidden-node swap of the draw.
void CTValObj::ShowNode(const char*) {}
void CTValObj::HideNode(const char*) {}

void CTValObj::PlayIndexedMotion(int32_t mode, int32_t index, float speed) {
  if (index < 0 || uint32_t(index) >= motion.motionCount || !motion.motions[index]) return;
  if (speed < 0.0f) speed = 1.0f;
  if (mode == kMotionModeOnce)
    motion.PlayBlendOnce(uint32_t(index), speed, 0.1f);
  else
    motion.PlayBlend(uint32_t(index), speed, 0.1f);
}

void CTValObj::SetTarget(const VtgVector* point) {
  FlushSpawnState();
  if (rec.lookTarget == point) return;
  // The pointer is stored, not the point, so the target moves along with its owner and must stay
  // alive until it is replaced. The weight restarts at 0 to let the head turn gradually.
  rec.lookTarget = point;
  lookWeight = 0.0f;
  if (!point)
    rec.lookBack = 0.1f;
  else if (PlayerInputLocked())
    rec.flags &= ~AF_INIT_PENDING;  // the look starts at once
}

bool CTValObj::SetSword(int32_t row) {
  if (row >= kBladeRows) {
    std::fprintf(stderr, "actor: sword row %d beyond the blade table, kept %d\n", row, sword.row);
    return false;
  }
  // A negative row means no sword: it is recorded and the sword hidden, while the blade points
  // keep their last values.
  sword.row = row;
  if (row < 0) {
    sword.shown = 0;
    return true;
  }
  CreateSwordProp(GetSwordModelName(row));
  bladeBase = GetBladeRow(row).base;
  bladeTip = GetBladeRow(row).tip;
  return true;
}

int32_t CTValObj::MoveForward(ActorRecord& r) {
  // velocity.y is left alone because it carries the fall speed from one call to the next.
  r.velocity.x = std::cos(r.moveYaw) * r.speed;
  r.velocity.z = std::sin(r.moveYaw) * r.speed;
  return MoveWithCollision(&r.velocity);
}

// Applies one step in a fixed order: push and slope, spheres, sweep, walls, then the fall with its
// ground or ceiling test. Returns 1 if another sphere displaced the actor. On return v->y holds
// the next fall speed, 0 on the ground.
int32_t CTValObj::MoveWithCollision(VtgVector* v) {
  if (fixedUpright) return 0;
  CMActorHits* hits = GetActorHits();
  ActorRecord& r = rec;
  const bool player = (r.flags & AF_PLAYER) != 0;
  const uint32_t extra = player ? uint32_t(ExitsClosed() ? kMaskPlayerExitsClosed : kMaskPlayerExtra) : 0u;
  const uint32_t mask = kMaskBase | extra;
  const uint32_t sphereFlags = hits && hitSphere ? hits->GetFlags(hitSphere) : kSphereNoPush;
  position.w = 0.0f;
  const VtgVector old = position;
  VtgVector d{v->x, 0, v->z, 0};
  float vy = v->y;
  v->y = 0.0f;
  if (!(sphereFlags & kSphereNoPush)) d.x += push[0], d.z += push[1];
  const float len = Len(d);
  if (len != 0.0f) d = len <= 16.0f ? Scaled(d, 2.0f) : Scaled(d, 16.0f / len);
  // On the ground the step is turned along the slope found by the previous call, so that walking
  // follows the surface; in the air it stays level.
  if (!(r.flags & AF_AIRBORNE)) {
    VtgMatrix q;
    QuatToMatrix(&q, &slope);
    VtgVector t;
    VtgMath__MtxApplyVec4(&t, &q, &d);
    d = {t.x, t.y, t.z, 0};
  }
  position.x += d.x, position.y += d.y, position.z += d.z;
  int32_t result = 0;
  if (hits && hitSphere && !(sphereFlags & kSphereNoPush)) {
    const float radius = hits->GetRadius(hitSphere);
    hits->SetRadius(hitSphere, radius * 1.1f);
    // The sphere reads worldCopy, so the matrix has to include the step before the query. The
    // radius is 10% larger for this query and is restored afterwards.
    BuildWorld();
    PushContext c{this,         worldCopy.col[3],        radius * 1.1f,       d,
                  {0, 0, 0, 0}, uint8_t(player ? 0 : 1), player ? 0.3f : 0.2f};
    hits->QuerySpheres(hitSphere, kMaskBase, PushFromSphere, &c);
    if (c.found && Len(c.p) != 0.0f) {
      // Several spheres can add up, so their joint correction is capped at 32 units.
      if (Len(c.p) > 32.0f) c.p = Scaled(c.p, 32.0f / Len(c.p));
      position.x += c.p.x, position.y += c.p.y, position.z += c.p.z;
      result = 1;
    }
    hits->SetRadius(hitSphere, radius);
  }
  VtgVector moved{position.x - old.x, position.y - old.y, position.z - old.z, 0};
  if (hits && sweepEnabled && Len(moved) != 0.0f) {
    const VtgVector start{old.x, old.y - 4.5f, old.z, 0};
    const VtgVector u = Unit(moved);
    // The path is lengthened by the sphere's radius so that the actor stops that far short: a step
    // of 10 sweeps 14.5, and a hit at t = 0.5 pulls it back 7.25, leaving 2.75.
    const VtgVector seg{moved.x + u.x * 4.5f, moved.y + u.y * 4.5f, moved.z + u.z * 4.5f, 0};
    float t = 1.0f;
    if (hits->SweepSphere(nullptr, (player ? kMaskBase : kMaskSweepOthers) | extra, start, seg, &t)) {
      position.x += (t - 1.0f) * seg.x, position.y += (t - 1.0f) * seg.y, position.z += (t - 1.0f) * seg.z;
      moved = {position.x - old.x, position.y - old.y, position.z - old.z, 0};
    }
  }
  // The push has been spent in this step, so it is cleared; while sliding it fades by a tenth per
  // call instead.
  if (slideCounter == 0)
    push[0] = push[1] = 0.0f;
  else
    push[0] *= 0.9f, push[1] *= 0.9f;
  CTActorContact hit{};
  if (hits && !(r.flags & AF_NO_WALLS)) {
    VtgVector b{position.x, position.y - 4.5f, position.z, 0};
    if (hits->SphereQuery(hitSphere, 0, mask, b, 4.5f, &hit)) {
      const VtgVector p = Vec(hit.point), n = Vec(hit.normal);
      // The extra 0.001 beyond the radius leaves the sphere just clear of the wall. If it still
      // touches something after the sideways slip, as in a corner, the whole step is undone.
      b = {p.x + n.x * 4.501f, p.y + n.y * 4.501f, p.z + n.z * 4.501f, 0};
      const VtgVector tan{-n.z, n.y, n.x, 0};
      const float along = Dot(moved, tan) * 0.04f;
      b.x += tan.x * along, b.z += tan.z * along;
      position = {b.x, b.y + 4.5f, b.z, 0};
      if (hits->SphereQuery(hitSphere, 0, mask, b, 4.5f, &hit)) position = old;
    }
  }
  // Fall speed is capped at 8 and grows by 0.12 per call, and the position moves by twice the
  // speed: at 1 the actor drops 2 and continues with 1.12.
  if (vy > 8.0f) vy = 8.0f;
  position.y += 2.0f * vy;
  vy += 0.12f;
  if (r.flags & AF_LANDED) r.flags &= ~AF_LANDED, r.airFrames = 0;
  // Remembers whether the actor came in airborne, since the flag is now set on trial and cleared
  // again by whichever ground test succeeds. The two together mark a landing.
  const uint32_t before = r.flags;
  r.flags |= AF_AIRBORNE;
  VtgVector b{position.x, position.y - 4.5f, position.z, 0};
  if (vy >= 0.0f) {
    if (!(r.flags & AF_NO_GROUND)) {
      // The radius of 4.51 exceeds the resting distance of 4.501, so an actor standing still finds
      // its ground again on each call.
      if (hits && hits->SphereQuery(hitSphere, 1, mask, b, 4.51f, &hit)) {
        const VtgVector p = Vec(hit.point), n = Vec(hit.normal);
        b = {p.x + n.x * 4.501f, p.y + n.y * 4.501f, p.z + n.z * 4.501f, 0};
        position.y = b.y + 4.5f;
        r.flags &= ~AF_AIRBORNE;
        if (player && hit.attribute == kSurfaceWall) {
          VtgQuat q;
          MakeQuatFromUnitDirection(&q, &n, 0.0f);
          VtgVector s = Unit(VtgVector{n.x, 0.0001f, n.z, 0});
          s.w = 1.0f;
          VtgMatrix m;
          QuatToMatrix(&m, &q);
          VtgVector t;
          VtgMath__MtxApplyVec4(&t, &m, &s);
          // The first contact gives no push because slideCounter is still 0. It then gains 2 per
          // contact while Update takes 1 away, so the slide builds up over a few frames.
          push[0] = t.x * slideCounter * -0.18f;
          push[1] = t.z * slideCounter * -0.18f;
          if (slideCounter < 8) slideCounter = uint8_t(slideCounter + 2);
        }
      }
      const VtgVector start{b.x, old.y - 9.0f, b.z, 0}, down{0, 1, 0, 0};
      if (!hits || !hits->QueryGround(hitSphere, mask, start, down, &hit)) {
        // With no ground anywhere below, the old height is kept and the actor counts as standing,
        // which stops it dropping out of the level.
        position.y = old.y;
        r.flags &= ~AF_AIRBORNE;
      } else {
        r.surfaceType = uint8_t(hit.attribute);
        // The actor is lifted when the ground lies above its feet: by any amount once the fall
        // speed reaches 0.24, by more than 3 units below that.
        const float tolerance = vy >= 0.24f ? 0.0f : 3.0f;
        const VtgVector m = Unit(Vec(hit.normal));
        if (slideCounter == 0 && hit.point[1] < position.y - tolerance && m.y > 0.3f) {
          position.y = hit.point[1];
          r.flags &= ~AF_AIRBORNE;
        }
        groundNormal = {m.x, m.y, m.z, 0};
        MakeQuatFromUnitDirection(&slope, &groundNormal, 0.0f);
      }
    }
  } else {
    slope = {0, 0, 0, 1};
    // While rising, a contact above the sphere's centre is a ceiling, and the actor is set just
    // clear of it.
    if (hits && hits->SphereQuery(hitSphere, 2, mask, b, 4.5f, &hit) && hit.point[1] < b.y) {
      const VtgVector p = Vec(hit.point), n = Vec(hit.normal);
      position.y = p.y + n.y * 4.51f + 4.5f;
    }
  }
  v->y = vy;
  if (r.flags & AF_AIRBORNE) {
    ++r.airFrames;
  } else {
    v->y = 0.0f;
    if (before & AF_AIRBORNE) r.flags |= AF_LANDED;
  }
  if (sweepEnabled) {
    r.flags &= ~AF_IN_WATER;
    // A puddle counts when the actor has no air frames; other water counts when its surface is
    // above the feet, that is, has the smaller y.
    if (r.surfaceType == kSurfacePuddle) {
      if (r.airFrames == 0) r.flags |= AF_IN_WATER;
    } else if (GetSurfaceBelow(kMaskWater, r.waterLevel) && r.waterLevel < position.y) {
      r.flags |= AF_IN_WATER;
    }
  }
  position.w = 0.0f;
  BuildWorld();
  return result;
}

int32_t CTValObj::GetSurfaceBelow(uint32_t mask, float& y) {
  CMActorHits* hits = GetActorHits();
  if (!hits) return 0;
  const VtgVector start{position.x, position.y - 15.0f, position.z, 0}, down{0, 1, 0, 0};
  CTActorContact hit{};
  // y is written on a hit alone, so a failed query leaves the caller's last level in place.
  if (!hits->QueryGround(hitSphere, mask, start, down, &hit)) return 0;
  y = hit.point[1];
  return 1;
}

void CTValObj::UpdateShade() {
  CMActorHits* hits = GetActorHits();
  // Looks for cover from 300 units above the feet to 2 below them. Brightness changes in steps of
  // 0.04, so going dark from 0.5 to 0.18 takes eight calls.
  const VtgVector start{position.x, position.y - 300.0f, position.z, 0}, along{0, 302, 0, 0};
  if (hits && hits->QuerySegment(nullptr, kMaskShade, start, along)) {
    shade = 1;
    if (brightness > 0.2f) brightness -= 0.04f;
  } else {
    shade = 0;
    if (brightness < 0.5f) brightness += 0.04f;
  }
}

void CTValObj::UpdateLookAt(ActorRecord& r) {
  // The head is turned by overwriting its pose, which needs both tracks and a pose buffer;
  // otherwise the motion's own head stays.
  if (r.headNode < 0 || r.headTrack < 0 || r.neckTrack < 0 || !motion.poses) return;
  VtgQuat& head = motion.poses[r.headTrack].rotation;
  const VtgQuat motionHead = head;
  float rate = 0.2f;
  bool follow = false;
  VtgQuat look{0, 0, 0, 1};
  if (r.lookTarget && !motion.GetSpeedScaleFlag() && r.state != 5 && !(r.flags & 8)) {
    VtgMatrix headWorld;
    VtgMath__MtxMul(&headWorld, &world, &motion.worldMatrices[r.headNode]);
    VtgVector dir;
    VtgMath__MtxApplyVec4(&dir, &headWorld, &lookForward);
    const float h = std::atan2(dir.z, dir.x);
    const float p = std::atan2(dir.y, std::sqrt(dir.x * dir.x + dir.z * dir.z));
    r.headPos = headWorld.col[3];
    const VtgVector to{r.lookTarget->x - r.headPos.x, r.lookTarget->y - r.headPos.y, r.lookTarget->z - r.headPos.z, 0};
    const float t = std::atan2(to.z, to.x);
    const float facing = -1.5707964f - yaw;
    const VtgVector front{r.headPos.x + std::cos(facing) * 15.0f, 0, r.headPos.z + std::sin(facing) * 15.0f, 0};
    const float reach = std::hypot(r.lookTarget->x - front.x, r.lookTarget->z - front.z);
    const float delta = GetAngleDelta(h, t);
    rate = 0.1f;
    // The head follows a target within 90 degrees of where it faces and within 40 units of a point
    // 15 ahead of the body. fixedUpright lifts the distance limit, not the angle.
    if (!(std::fabs(delta) >= 1.5707964f || (reach >= 40.0f && !fixedUpright))) {
      follow = true;
      const float y = std::fmax(-1.2566f, std::fmin(1.2566f, delta));
      const float targetPitch = std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z));
      float q = std::fmax(-0.9425f, std::fmin(0.3142f, GetAngleDelta(p, targetPitch)));
      // The further the head turns sideways, the less it nods: full pitch straight ahead, half at
      // 0.6283, none at the yaw limit of 1.2566.
      q *= (1.2566f - std::fabs(y)) * 0.79577f;
      VtgQuat inv, ax, az, t1;
      // The pose is relative to the neck, so the neck's rotation is cancelled first; otherwise it
      // would add to the look.
      InvertQuat(&inv, &motion.poses[r.neckTrack].rotation);
      MakeQuatAxisAngle(&ax, &lookYawAxis, y);
      MakeQuatAxisAngle(&az, &lookPitchAxis, q);
      VtgQuat__Mul(&t1, &ax, &az);
      VtgQuat__Mul(&look, &inv, &t1);
    }
  }
  if (follow) {
    // A nonzero lookBack means the head was on its way back, so the turn resumes from the rotation
    // last shown, without a jump.
    if (r.lookBack != 0.0f) r.headQuat = r.neckQuat;
    lookWeight = std::fmin(0.5f, lookWeight + (fixedUpright ? 0.02f : 0.04f));
    VtgQuat__Slerp(&r.headQuat, &r.headQuat, &look, lookWeight * lookWeight * lookWeight);
    head = r.headQuat;
    r.lookBack = 0.0f;
    return;
  }
  // Closes a fixed share of the gap to 1 each call: from 0.1 at rate 0.2 it goes to 0.28, then
  // 0.424.
  r.lookBack += (1.0f - r.lookBack) * rate;
  VtgQuat__Slerp(&head, &r.headQuat, &motionHead, r.lookBack);
  r.neckQuat = head;
}

void CTValObj::RunQueuedAttack() {
  if (!attackEventPending) return;
  // Cleared before the call, so an event queued while the windows are being updated is kept for
  // the next run.
  attackEventPending = 0;
  attackEventResult = uint8_t(UpdateAttackWindows(attackEventArg, attackEventParam));
}

// Returns 1 once the actor asks to be removed, otherwise 0. Inactive and hit-stopped frames leave
// early, before state, movement and motion.
int32_t CTValObj::Update() {
  ActorRecord& r = rec;
  ++r.frame;
  if (!motion.keepUpdating && ActivationMode()) {
    RebindEnemyTextures();
    return 0;
  }
  // Counted ahead of the hit-stop test, so the window keeps running while the actor is frozen.
  if (downHitWindow)
    --downHitWindow;
  else
    downHitCount = 0;
  if (r.hitStop) {
    --r.hitStop;
    RebindEnemyTextures();
    return 0;
  }
  if (r.flags & kUpdated) {
    // The first test keeps an idle timer at 0 from wrapping; the flag is changed once, on the step
    // that reaches 0.
    if (r.hitFlag8Timer && --r.hitFlag8Timer == 0) ChangeSphereFlags(0, 0x8);
    if (hitFlagTimer && --hitFlagTimer == 0) ChangeSphereFlags(0, 0x08000000);
  }
  if (preUpdate) (this->*preUpdate)(r);
  RunState(r);
  // Ends at exactly 0, the value BuildSwordTrail tests for: a flash of 1 lasts nine frames.
  trailFlash = trailFlash > 0.12f ? trailFlash - 0.12f : 0.0f;
  if (slideCounter > 0) --slideCounter;
  ShowPendingDamage();
  if (tiltWeight != 0.0f && !fixedUpright)
    BuildLeanWorld();
  else
    BuildWorld();
  if (motion.worldMatrices) {
    // These positions combine the new placement with the node matrices as they stand before
    // StepMotion, so that culling and the motion step find them refreshed.
    VtgMatrix m;
    if (rootNode >= 0) VtgMath__MtxMul(&m, &world, &motion.worldMatrices[rootNode]), r.rootPos = m.col[3];
    if (r.headNode >= 0) VtgMath__MtxMul(&m, &world, &motion.worldMatrices[r.headNode]), r.headPos = m.col[3];
  }
  UpdateCulling(r);
  if (distanceFade && !fixedUpright) {
    if (r.flags & AF_CULLED) {
      alpha = 0.0f;
    } else if (cameraDistance <= 250.0f) {
      alpha = 1.0f;
    } else {
      // Up to 250 units the actor is opaque; at 255 alpha is 0.5, and from 280 on it is 0.
      alpha = (280.0f - cameraDistance) * 0.02f;
      if (alpha < 0.01f) alpha = 0.0f;
    }
  }
  StepMotion(r);
  if (r.flags & AF_CULLED) {
    // Only the splashes of the feet go on out of view.
    if ((r.flags & AF_IN_WATER) && motion.worldMatrices) {
      VtgMatrix m;
      if (leftFootNode >= 0)
        VtgMath__MtxMul(&m, &world, &motion.worldMatrices[leftFootNode]), r.leftFootPos = m.col[3];
      if (rightFootNode >= 0)
        VtgMath__MtxMul(&m, &world, &motion.worldMatrices[rightFootNode]), r.rightFootPos = m.col[3];
    }
  } else {
    UpdateFeet(r);
    RunQueuedAttack();
    position.w = yaw;
    leftCalfPos.w = rightCalfPos.w = yaw;
    UpdateShade();
    // One ripple every 32 frames, on alternate feet: frame 32 uses the left, frame 64 the right.
    if ((r.flags & kUpdated) && (r.flags & AF_IN_WATER) && (r.frame & 31) == 0) {
      CTParticleRequest p;
      p.kind = 22;
      p.textureSet = 22;
      p.position = (r.frame & 32) ? r.leftFootPos : r.rightFootPos;
      p.owner = this;
      SpawnParticle(p);
    }
    // Set in view alone, so the hit-flag timers of an actor culled since its creation do not start
    // yet.
    r.flags |= kUpdated;
  }
  if (hairEnabled) StepHair();
  if (TraceOn(TraceTopic::kActors))
    TraceLine(TraceTopic::kActors,
              "id=%d state=%d pos=%.2f,%.2f,%.2f yaw=%.3f ground=%d water=%d shade=%d bright=%.2f char=%d", traceId,
              r.state, double(position.x), double(position.y), double(position.z), double(yaw),
              (r.flags & AF_AIRBORNE) ? 0 : 1, (r.flags & AF_IN_WATER) ? 1 : 0, shade, double(brightness), charId);
  ServiceHeldSe();
  if (!(r.flags & AF_REMOVE)) return 0;
  // The sphere stops taking part now; the field may free it before this actor.
  if (CMActorHits* hits = GetActorHits(); hits && hitSphere) hits->RemoveSphere(hitSphere);
  // Keeps the destructor from removing the same sphere a second time.
  hitSphere = nullptr;
  return 1;
}

// An opaque actor draws in the opaque pass, a fading one in the translucent
// pass; a culled one in neither.
void CTValObj::DrawOpaque(VtgPacket* packet) {
  if (rec.flags & AF_CULLED) return;
  if (alpha == 1.0f) DrawModel(packet);
}

void CTValObj::DrawTranslucent(VtgPacket* packet) {
  if ((rec.flags & AF_CULLED) || alpha <= 0.0f) return;
  // The model of an opaque actor was already drawn in the other pass, but its sword trail is
  // translucent and still belongs here.
  if (alpha < 1.0f) DrawModel(packet);
  DrawSwordTrail(packet);
}

}  // namespace actors
