/*
 * Gives the state functions of large enemies their common steps: turning, moving, blending
 * motions, sensing the target, answering blows and leaving the field. A kind starts with
 * StartKind, is then filled in by SetUpLargeEnemy, and from there its states call the frame
 * helpers. Those helpers keep their progress in the enemy, its sense record, its motion player or
 * a timer the caller owns. The random script is the one variable kept here; the attacker count and
 * sound gates are shared between enemies. The field services are looked up at each use and may be
 * null, in which case the step is skipped or a fallback is returned.
 */
#include "enemies/KindCommon.h"

#include <cmath>

#include "core/Random.h"
#include "enemies/EnemyFactory.h"
#include "enemies/EnemyState.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "iface/CTObj.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"

namespace enemies {

namespace {

KindRandomScript g_script = nullptr;

}  // namespace

void SetKindRandomScript(KindRandomScript script) { g_script = script; }

// A script's answer is reduced modulo the range, so one that is too large still lands inside it:
// 27 for a range of 20 becomes 7. Range 0 skips the modulo, which would divide by zero, and hands
// back the raw answer.
uint32_t KindRandom(uint32_t range) {
  if (!g_script) return GetRandom(range);
  return range ? g_script(range) % range : g_script(0);
}

float KindRandomFloat(float max) {
  if (!g_script) return GetRandomFloat(max);
  // Dividing by 65536 rather than 65535 keeps the result below max: the largest word gives
  // 65535/65536 of it, and 0x8000 gives exactly half.
  return max * float(g_script(0) & 0xFFFF) / 65536.0f;
}

float Yaw(const CTLargeEnemy& e) { return e.rotation.y; }

void SetYaw(CTLargeEnemy& e, float yaw) {
  const float w = WrapAngle(yaw);
  e.rotation.y = w;
  e.position.w = w;
}

VtgVector FacingDirection(float yaw) { return {-std::sin(yaw), 0, -std::cos(yaw), 0}; }

// The inverse of FacingDirection. For a point straight toward -z, atan2(-1, 0) is -pi/2 and the
// yaw comes out 0, which FacingDirection turns back into (0, 0, -1).
float YawToward(const VtgVector& from, const VtgVector& to) {
  return WrapAngle(-kKindHalfPi - std::atan2(to.z - from.z, to.x - from.x));
}

float AngleErrorTo(const CTLargeEnemy& e, const VtgVector& point) {
  return WrapAngle(GetAngleDelta(Yaw(e), YawToward(e.position, point)));
}

float AngleError(const CTLargeEnemy& e) {
  const VtgVector* t = TargetPosition(e);
  return t ? AngleErrorTo(e, *t) : 0.0f;
}

float SlowFactor(const CTLargeEnemy& e) {
  return TimeSlowFlag || (e.motion && e.motion->slow) ? 0.02f : 1.0f;
}

// The slow factor is applied after the clamp, so slowed time shrinks the limit too. With delta
// 1.0, rate 0.1 and limit 0.05 the body turns 0.05 in a frame, or 0.001 while slowed.
void TurnByDelta(CTLargeEnemy& e, float delta, float rate, float limit) {
  SetYaw(e, Yaw(e) + SlowFactor(e) * ClampAbs(rate * delta, limit));
}

void TurnTowardTarget(CTLargeEnemy& e, float rate, float limit) { TurnByDelta(e, AngleError(e), rate, limit); }

void MoveAlong(CTLargeEnemy& e, float heading, float speed) {
  e.MoveBy({speed * std::cos(heading), 0, speed * std::sin(heading), 0});
}

void MoveForward(CTLargeEnemy& e, float speed) { MoveAlong(e, HeadingOfYaw(Yaw(e)), speed); }

int32_t KindSe(int32_t id, const VtgVector& at) {
  CMSoundMng* s = GetSoundMng();
  return s ? s->PlaySe3D(id, 0, at.x, at.y, at.z) : -1;
}

bool GatedSe(int32_t id, int32_t gate, const VtgVector& at) {
  CMEnemyWorld* w = GetEnemyWorld();
  // The enemy gates are entries 8 to 11 of the field's gates; the mask wraps a larger number, so
  // gate 5 shares entry 9 with gate 1. Enemies that pass the same gate silence each other while it
  // is closed.
  uint8_t* g = w ? w->SoundGate(8 + (gate & 3)) : nullptr;
  if (g) {
    if (*g != 0) return false;
    *g = 4;
  }
  KindSe(id, at);
  // True means the gate let the sound through; it is returned even when KindSe had no sound
  // manager to play it.
  return true;
}

void Blend(CTLargeEnemy& e, uint32_t motion, float speed, float rate, bool once) {
  if (!e.motion) return;
  e.motion->PlayBlend(motion, speed, rate);
  if (once) e.motion->SetLoop(0);
}

void BlendFrom(CTLargeEnemy& e, uint32_t motion, float speed, float rate, float phase, bool once) {
  if (!e.motion) return;
  e.motion->PlayBlendFrom(motion, speed, rate, phase);
  if (once) e.motion->SetLoop(0);
}

void PlayFrom(CTLargeEnemy& e, uint32_t motion, float speed, float phase, bool once) {
  if (!e.motion) return;
  e.motion->PlayFrom(motion, speed, phase);
  if (once) e.motion->SetLoop(0);
}

float Phase(const CTLargeEnemy& e) { return e.motion ? e.motion->GetPhase() : 0.0f; }
bool MotionEnded(const CTLargeEnemy& e) { return e.motion && e.motion->IsEnded(); }
int32_t CurrentMotion(const CTLargeEnemy& e) { return e.motion ? int32_t(e.motion->GetMotion()) : -1; }
bool BlendDone(const CTLargeEnemy& e) { return !e.motion || e.motion->IsBlendDone(); }

uint16_t RandomWaitLimit() { return uint16_t((KindRandom(20) + 10) / 2); }

// The caller sets the timer to 0 before the first frame. The motion's pace is taken from the speed
// before this frame changes it. With step 0.1 the speed climbs to about 1.7 over 17 calls and then
// drops by 0.1 a call. kStopped comes once the subtraction goes below 0, and again on each later
// call until the caller leaves the state.
BackOffPhase BackOffFrame(CTLargeEnemy& e, float& timer, float pace, float step) {
  if (e.motion) e.motion->SetSpeed(std::fmin(pace * e.m_fMoveSpeed, 4.0f));
  timer += 1.0f;
  BackOffPhase phase = BackOffPhase::kSpeedingUp;
  if (timer < 18.0f) {
    e.m_fMoveSpeed += step;
  } else {
    e.m_fMoveSpeed -= step;
    phase = BackOffPhase::kSlowing;
    if (e.m_fMoveSpeed < 0) {
      e.m_fMoveSpeed = 0;
      phase = BackOffPhase::kStopped;
    }
  }
  TurnTowardTarget(e, step, step);
  return phase;
}

// Motion and phase are read once, before any blend, so a call makes at most one step of the
// sequence. Without a motion player the motion is -1 and the answer stays kNone, so the sequence
// cannot finish.
KnockDownStep KnockDownFrame(CTLargeEnemy& e, float& timer, float lieFrames) {
  const int32_t m = CurrentMotion(e);
  const float phase = Phase(e);
  if ((m == 1 || m == 17) && phase > 0.25f) {
    BlendFrom(e, 3, 0.6f, 0.05f, 0.2f, true);
    return KnockDownStep::kThrown;
  }
  if (m == 3 && MotionEnded(e)) {
    Blend(e, 7, 1.0f, 0.1f);
    // Lying time is counted from the landing, whatever the timer held before. The comparison below
    // is strict: with lieFrames 30 the enemy starts to rise on the 31st call in motion 7.
    timer = 0;
    return KnockDownStep::kLanded;
  }
  if (m == 7) {
    timer += 1.0f;
    if (timer > lieFrames) Blend(e, 5, 1.0f, 0.1f, true);
  } else if (m == 5 && phase > 0.8f) {
    Blend(e, 6, 1.0f, 0.1f);
    // Only the wait limit is renewed here; the wait counter keeps its value, unlike in IdleReturn.
    e.m_cSense.m_nInterval = RandomWaitLimit();
    return KnockDownStep::kStoodUp;
  }
  return KnockDownStep::kNone;
}

bool KeepIdleMotion(CTLargeEnemy& e, uint32_t idleMotion, float rate) {
  if (CurrentMotion(e) == int32_t(idleMotion) || !MotionEnded(e)) return false;
  Blend(e, idleMotion, 1.0f, rate);
  return true;
}

// The state changes only when a motion has ended, so an enemy without a motion player never moves
// on through here.
bool NextOnMotionEnd(CTLargeEnemy& e, uint32_t next, uint32_t motion, float rate) {
  if (!MotionEnded(e)) return false;
  Blend(e, motion, 1.0f, rate);
  e.state = next;
  return true;
}

void IdleReturn(CTLargeEnemy& e, uint32_t idleMotion, uint32_t idleState) {
  Blend(e, idleMotion, 1.0f, 0.1f);
  e.m_cSense.m_nTimer = 0;
  e.m_cSense.m_nInterval = RandomWaitLimit();
  e.state = idleState;
}

const VtgVector* TargetPosition(const CTLargeEnemy& e) {
  return e.m_cSense.m_pTarget ? e.m_cSense.m_pTarget->GetPosition() : nullptr;
}

int32_t AiDecision(CTLargeEnemy& e, float range) {
  // An enemy made before the player (a spawn on the field's first step)
  // takes the player as its target once there is one.
  if (!e.m_cSense.m_pTarget)
    if (CMEnemyWorld* w = GetEnemyWorld()) e.m_cSense.m_pTarget = w->PlayerObject();
  return e.m_cSense.m_pTarget ? SenseDecideRange(e.m_cSense, range) : kSenseNothing;
}
// Without a target these answer as if it were out of reach: band 3, busy, 1e9 away, at angle 0,
// with no need to go home. A test for being within some ordinary range therefore fails without a
// separate check for a target.
int32_t RangeBand(const CTLargeEnemy& e) { return e.m_cSense.m_pTarget ? SenseBand(e.m_cSense) : 3; }
bool HomeSide(const CTLargeEnemy& e) {
  return e.m_cSense.m_pTarget && SenseTowardTarget(e.m_cSense, e.m_vHome) != 0;
}
bool NeedsHome(const CTLargeEnemy& e) { return e.m_cSense.m_pTarget && SenseNeedsHome(e.m_cSense, e.m_vHome) != 0; }
bool TargetBusy(const CTLargeEnemy& e) { return !e.m_cSense.m_pTarget || SenseTargetUnhittable(e.m_cSense) != 0; }
float TargetDistance(const CTLargeEnemy& e) { return e.m_cSense.m_pTarget ? SenseDistance(e.m_cSense) : 1e9f; }
float TargetDistance3D(const CTLargeEnemy& e) {
  const VtgVector* t = TargetPosition(e);
  if (!t) return 1e9f;
  const float dx = t->x - e.position.x, dy = t->y - e.position.y, dz = t->z - e.position.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
float TargetAngle(const CTLargeEnemy& e) { return e.m_cSense.m_pTarget ? SenseAngle(e.m_cSense) : 0.0f; }

// The enemy's own flag is tested and cleared first, so calling this twice, for instance on leaving
// an attack and again on dying, gives back one slot and not two. The count is also kept from going
// below 0.
void ReleaseAttacker(CTLargeEnemy& e) {
  if (!e.m_cSense.m_bAttacking) return;
  e.m_cSense.m_bAttacking = 0;
  EnemyState& s = GetEnemyState();
  if (s.attackerCount > 0) --s.attackerCount;
}

int32_t FindNode(const CTLargeEnemy& e, const char* name) {
  return e.model ? VtgModelFile__FindNodeIndex(e.model, name) : -1;
}

void NodeWorldMatrix(const CTLargeEnemy& e, int32_t node, VtgMatrix* out) {
  // The index is checked against the player's node count before the matrix array is read. With the
  // world matrix as the fallback, NodePoint still gives a usable place: the local point measured
  // from the body itself.
  if (node < 0 || !e.motion || !e.motion->worldMatrices || uint32_t(node) >= e.motion->nodeCount) {
    *out = e.world;
    return;
  }
  VtgMath__MtxMul(out, &e.world, &e.motion->worldMatrices[node]);
}

VtgVector NodePoint(const CTLargeEnemy& e, int32_t node, float x, float y, float z) {
  VtgMatrix m;
  NodeWorldMatrix(e, node, &m);
  // The w of 1 lets the matrix's translation take part; with 0 the result would be a direction and
  // not a place.
  const VtgVector local{x, y, z, 1.0f};
  VtgVector out;
  VtgMath__MtxApplyVec4(&out, &m, &local);
  return out;
}

bool GroundRay(const CTLargeEnemy& e, uint32_t mask, const VtgVector& start, const VtgVector& direction,
               CTActorContact* hit) {
  CMActorHits* hits = GetActorHits();
  return hits && hits->QueryGround(e.m_pHitObj, mask, start, direction, hit) != 0;
}

bool GroundSupport(const CTLargeEnemy& e, uint32_t mask, const VtgVector& centre, float radius,
                   CTActorContact* contact) {
  CMActorHits* hits = GetActorHits();
  // Floors are the contacts that lie below the centre (y grows downward).
  return hits && hits->SphereQuery(e.m_pHitObj, 1, mask, centre, radius, contact) != 0;
}

void CameraShake(float amplitude, float phase, float step) {
  if (COFieldProc* f = GetFieldProc()) f->SetScreenShake(amplitude, phase, step);
}

const VtgVector* CameraEyePosition() {
  CMEnemyWorld* w = GetEnemyWorld();
  return w ? w->CameraEye() : nullptr;
}

void SetUpLargeEnemy(CTLargeEnemy& e, const EnemyMakeArgs& a, bool takeElement) {
  if (e.status) {
    // Replaces the placeholder values that StartKind gave the status. The element comes after,
    // since it changes the status just initialised; a negative element leaves that one as it is.
    e.status->Init(a.params.Kind(), a.params.Variant());
    if (takeElement && a.element >= 0) e.status->ChangeElement(a.element, false);
  }
  const float s = GeneralScale(a.info ? a.info->preScale : 1.0f);
  e.SetScale(s, s, s);
  // The order of these three lines matters. Assigning the position also overwrites its w, so
  // SetYaw must follow to put the wrapped yaw there and in rotation.y; the home is copied last and
  // so holds the same wrapped yaw.
  e.position = a.position;
  SetYaw(e, a.position.w);
  e.m_vHome = e.position;
  e.m_nDefeatFlag = a.params.FlagNumber();
  e.m_nGroup = a.params.Group();
  e.m_nVariant = a.params.Variant();
  e.m_cSense.m_fSightRange = a.params.SightRange();
  e.m_cSense.m_fNearRange = a.params.NearRange();
  e.m_cSense.m_bUseCone = a.useCone ? 1 : 0;
  // Only ever sets the flag: a spawn that is not alerted leaves the sense record's own value
  // alone.
  if (a.alerted) e.m_cSense.m_bAlerted = 1;
}

void StartKind(CTLargeEnemy& e, const CTLargeEnemy::StateHandler* states, uint32_t count) {
  e.status = new CTCharStatus(77, 0);
  e.m_pStateTable = states;
  e.m_nStateCount = count;
}

void PoseInMotion(CTLargeEnemy& e, uint32_t motion) {
  if (!e.motion) return;
  e.motion->Play(motion, 1.0f);
  e.motion->Update();
  e.motion->ApplyPose();
}

// The index is looked up in the first motion alone. It is narrowed to int8_t, so 127 is the last
// track that can be returned and 128 counts as not found.
int8_t MotionTrack(const CTMotionPlayer* m, const char* name) {
  if (!m || !m->motions || m->motionCount == 0 || !m->motions[0]) return -1;
  const int t = VtgMotion__FindTrack(m->motions[0], name);
  return t >= 0 && t < 128 ? int8_t(t) : int8_t(-1);
}

void AttachBodyShadow(CTLargeEnemy& e, float scale) {
  if (CTParticle* shadow = SpawnFollowingParticleWithAlpha(4, 1, &e.position, &e.position, &e.alpha)) {
    shadow->m_vScale = {scale, scale, scale, shadow->m_vScale.w};
    shadow->m_vColor.w = 0.6f;
    shadow->m_pOwner = &e;
    e.m_pShadow = ParticleRef(shadow);
  }
}

void StartBeast(CTLargeEnemy& e, const CTLargeEnemy::StateHandler* states, uint32_t count) {
  StartKind(e, states, count);
  AttachBodyShadow(e, 36.0f);
  e.m_cSense.m_nReslotOdds = 1;
  e.m_cSense.m_fScale = 2.5f;
  e.m_bUseQuat = 1;
  e.m_bNoSparks = 1;
  e.m_bWideHitMask = 1;
}

uint8_t BlowCode(const CTLargeEnemy& e) {
  CMActorHits* hits = GetActorHits();
  return hits && e.m_pHitObj ? hits->GetAttackByte(e.m_pHitObj) : 0;
}

uint32_t BlowKind(const CTLargeEnemy& e) {
  CMActorHits* hits = GetActorHits();
  return hits && e.m_pHitObj ? hits->GetAttackKind(e.m_pHitObj) : 0;
}

int32_t BlowClass(const CTLargeEnemy& e) {
  CMActorHits* hits = GetActorHits();
  return hits && e.m_pHitObj ? hits->GetKindClass(e.m_pHitObj) : 0;
}

VtgVector HitPoint(const CTLargeEnemy& e, const VtgVector& fallback) {
  // Starts as the fallback, so a missing registry or record leaves it in place.
  float h[4] = {fallback.x, fallback.y, fallback.z, 0};
  if (CMActorHits* hits = GetActorHits(); hits && e.m_pHitObj) hits->GetHitPoint(e.m_pHitObj, h);
  return {h[0], h[1], h[2], 0};
}

// Y grows downward, so subtracting the lift raises the point, and the lift is weighted with the
// body. With both weights 0.5, lift 10, body y 100 and hit y 80, the result is 45 + 40 = 85.
VtgVector BlowPoint(const CTLargeEnemy& e, float body, float hit, float lift, const VtgVector& fallback, float w) {
  const VtgVector h = HitPoint(e, fallback);
  const VtgVector& p = e.position;
  return {body * p.x + hit * h.x, body * (p.y - lift) + hit * h.y, body * p.z + hit * h.z, w};
}

// Reads m_bNoDamage as it stands at the call, so whatever decides it for this blow has to run
// first.
void BossBlowReaction(CTLargeEnemy& e, uint8_t code, const VtgVector& at, uint32_t kind) {
  if (!e.m_bNoDamage) {
    e.ReactToHit(code, at, -1);
    e.ReactToHit(code, at, 5);
  } else if (kind != 26) {
    e.ReactToHit(code, at, 9);
    if (CTParticle* p = SpawnParticle(13, 60, &at)) p->m_vScale = {15, 15, 15, p->m_vScale.w};
  }
}

CTParticle* DeathSpark(const CTLargeEnemy& e, uint32_t node, const VtgVector& colour, float scale) {
  const VtgVector at = NodePoint(e, int32_t(node), 0, 0, 0);
  CTParticle* p = SpawnParticle(70, 2, &at);
  if (!p) return nullptr;
  // Y grows downward, so the smaller velocity sends the spark up.
  p->m_vVelocity.y -= 0.3f;
  p->m_nFlags &= ~0x200000u;
  p->m_vColor = colour;
  p->m_vScale = {scale, scale, scale, p->m_vScale.w};
  return p;
}

// Empty slots are skipped and each slot is nulled, even without a registry, so a second call finds
// nothing to remove. The kept sphere loses its flag like the others but stays registered, because
// its owner removes it and would otherwise do so twice.
void RemovePartSpheres(void** spheres, int count, const void* kept) {
  CMActorHits* hits = GetActorHits();
  for (int i = 0; i < count; ++i) {
    if (spheres[i] && hits) {
      hits->ChangeFlags(spheres[i], 0x10, 0);
      if (spheres[i] != kept) hits->RemoveSphere(spheres[i]);
    }
    spheres[i] = nullptr;
  }
}

void DropEnemyItems(CTLargeEnemy& e) {
  if (CMEnemyWorld* w = GetEnemyWorld()) w->DropEnemyItems(&e);
}

void DropLargeEnemyItems(CTLargeEnemy& e, bool boss) {
  if (CMEnemyWorld* w = GetEnemyWorld()) w->DropLargeEnemyItems(&e, e.status, e.position, boss);
}

}  // namespace enemies
