// The dragon: its making and going, the think step, the hit handler, the
// per-frame extras with its commander's charge and beam, and its camera.
#include "enemies/bosses/CTBossRyu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/CTPartyChar.h"
#include "actors/CTPlayer.h"
#include "core/Random.h"
#include "enemies/EnemyFactory.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "enemies/LargeKindMaker.h"
#include "enemies/bosses/BossKinds.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "iface/COFieldProc.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgMotion.h"

namespace enemies {

namespace {

using R = CTBossRyu;

// Drives a dragon and the party character who fights beside it as its commander. Think chooses the
// next state from idle, OnHit breaks into a flinch or lets armour hold, and UpdateExtras runs the
// rest: it refreshes the head and sword points, then steps the commander, sparks, bolts, aura and
// camera. Windows opened in the dragon's motion charge the commander, whose own motion number is
// his state and leads to the beam in Fire. The table is indexed by the state number, so its rows
// must keep the enum's order; two neighbouring states share StateLightning.
const CTLargeEnemy::StateHandler kStates[R::kStateCount] = {
    KindState(&R::StateStart),     KindState(&R::StateIdle),          KindState(&R::StateFlinch),
    KindState(&R::StateWalk),      KindState(&R::StateCharge),        KindState(&R::StateTailSweep),
    KindState(&R::StateLightning), KindState(&R::StateLightning),     KindState(&R::StateRoar),
    KindState(&R::StateSummon),    KindState(&R::StateNone),          KindState(&R::StateSpare),
    KindState(&R::StateKnockDown), KindState(&R::StateTurn),          KindState(&R::StateBackOff),
    KindState(&R::StateDeath),     KindState(&R::StateWaitCommander), KindState(&R::StateDescend),
};

constexpr int32_t kFightFlag = 393;
constexpr uint32_t kCommanderId = 0x40000009;
constexpr uint32_t kPlayerSide = 0x100c8b;
constexpr uint32_t kBeamMapMask = 0x74f04000;
const VtgVector kCommanderSpot{0, -10.53f, 56.07f, 1};

float Len(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VtgVector Sub(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
// A zero vector comes back as zero instead of dividing by zero; UpdateBossCamera checks for that
// result.
VtgVector Unit(const VtgVector& v) {
  const float l = Len(v);
  return l > 0 ? VtgVector{v.x / l, v.y / l, v.z / l, 0} : VtgVector{0, 0, 0, 0};
}
// The weight t belongs to a: t = 1 gives a and t = 0 gives b, the reverse of the common order.
VtgVector Mix(const VtgVector& a, const VtgVector& b, float t) {
  return {a.x * t + b.x * (1 - t), a.y * t + b.y * (1 - t), a.z * t + b.z * (1 - t), 1};
}
float Rand(float lo, float hi) { return lo + KindRandomFloat(hi - lo); }

// Null when there is no enemy world or when the player object isn't a CTPlayer, so callers test
// the result.
actors::CTPlayer* Player() {
  CMEnemyWorld* w = GetEnemyWorld();
  return w ? dynamic_cast<actors::CTPlayer*>(w->PlayerObject()) : nullptr;
}

// Accepts null, so the result of a spawn can be passed straight in.
void Colour(CTParticle* p, float r, float g, float b, float a) {
  if (p) p->m_vColor = {r, g, b, a};
}

}  // namespace

CTBossRyu::CTBossRyu(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                     uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  StartKind(*this, kStates, kStateCount);
  AttachBodyShadow(*this, 20.0f);
  position.w = 0;
  m_cSense.m_nReslotOdds = 1;
  m_cSense.m_fScale = 2.5f;
  m_bNoSparks = 1;
  m_bNoCull = 1;
  m_bWideHitMask = 1;
  m_bRootRotDirty = 1;
  VtgMath__MtxIdentity(&m_mAim);
  VtgMath__MtxIdentity(&m_mBody);
  // The body is posed before the root bone is read below, because m_fRootHeight is taken from that
  // pose.
  PoseInMotion(*this, 23);
  m_nRootBone = MotionTrack(motion, "Bip01");
  if (motion) {
    m_bRootLock = 1;
    m_bRootHeight = 0;
    if (m_nRootBone >= 0 && motion->poses && uint32_t(m_nRootBone) < motion->nodeCount)
      m_fRootHeight = motion->poses[m_nRootBone].translation.z;
  }
  CMEnemyWorld* w = GetEnemyWorld();
  if (w) w->SetBossCameraWord(0);
  m_nRootNode = FindNode(*this, "Bip01");
  m_nHeadNode = FindNode(*this, "Bip01 Head");
  // A failed load or an object of another type leaves m_pCommander null, and the dragon then
  // fights without the beam.
  if (auto* c = dynamic_cast<actors::CTPartyChar*>(w ? w->LoadPartyMember(kCommanderId, kCommanderSpot, 0) : nullptr)) {
    m_pCommander = c;
    // Kept beside the pointer so that Commander() can tell this character from another object
    // found there later.
    m_nCommanderId = c->traceId;
    c->SetAction(9u, nullptr);
    c->hostile = 1;
    c->rec.flags |= 0x40000;
    c->distanceFade = 0;
  }
}

// The second sphere goes with the dragon (bit 0 cleared, the field frees it);
// the beam, the arcs and the aura that follow its points go too. The
// commander stays the field's.
CTBossRyu::~CTBossRyu() {
  if (CMActorHits* hits = GetActorHits(); hits && m_pSecondSphere) {
    hits->ChangeFlags(m_pSecondSphere, 0x200, 0);
    hits->RemoveSphere(m_pSecondSphere);
  }
  m_pSecondSphere = nullptr;
  EndBeam();
  // The range covers the whole object, because particles were given the addresses of m_vSword and
  // m_fAuraAlpha inside it and would read them after it is gone.
  KillParticlesFollowingIn(this, sizeof *this);
}

// The commander isn't owned here and may vanish between frames. The pointer is handed out only
// while it resolves to an actor with the stored trace id, so use this instead of m_pCommander.
actors::CTPartyChar* CTBossRyu::Commander() const {
  if (!m_pCommander) return nullptr;
  auto* a = actors::CTValObj::AsActor(m_pCommander);
  return a && a->traceId == m_nCommanderId ? m_pCommander : nullptr;
}

bool CTBossRyu::Alive() const { return status && status->IsAlive() && status->GetHp() != 0; }

// Clears the pointer even when there is no world, which makes a repeated call harmless. Fire
// relies on that, calling it on each frame from count 61.
void CTBossRyu::EndBeam() {
  if (!m_pBeam) return;
  if (CMEnemyWorld* w = GetEnemyWorld()) w->EndSwordBeam(m_pBeam);
  m_pBeam = nullptr;
}

// Falls back from the translation of the player's world matrix to the target's position, and then
// to the dragon's own, so callers always get a point.
VtgVector CTBossRyu::PlayerSwordPoint() const {
  if (actors::CTPlayer* p = Player()) return {p->worldCopy.col[3].x, p->worldCopy.col[3].y, p->worldCopy.col[3].z, 1};
  const VtgVector* t = TargetPosition(*this);
  return t ? VtgVector{t->x, t->y, t->z, 1} : position;
}

// Subtracting the view direction moves the point k units nearer the eye, given a unit direction,
// so an effect is drawn in front of the body. Without a camera the point is returned unchanged.
VtgVector CTBossRyu::TowardCamera(const VtgVector& at, float k) const {
  CMEnemyWorld* w = GetEnemyWorld();
  const VtgVector* d = w ? w->CameraDirection() : nullptr;
  return d ? VtgVector{at.x - k * d->x, at.y - k * d->y, at.z - k * d->z, 1} : at;
}

void CTBossRyu::Flare(const VtgVector& at) {
  const VtgVector p = TowardCamera(at, 7.0f);
  if (CTParticle* f = SpawnParticle(8, 52, &p)) {
    f->m_vScale = {40, 40, 40, f->m_vScale.w};
    Colour(f, 1, 1, 1, 1.5f);
  }
}

// Restarts the wait as well as the motion: the timer goes to zero and a new random interval is
// drawn.
void CTBossRyu::IdleReturn(float rate) {
  Blend(*this, 23, 1.0f, rate);
  state = kIdle;
  m_cSense.m_nTimer = 0;
  m_cSense.m_nInterval = RandomWaitLimit();
}

void CTBossRyu::StartWalk() {
  state = kWalk;
  Blend(*this, 0, 1.0f, 0.07f);
  m_nRunCounter = 0;
  m_fHitYaw = WrapAngle(HeadingOfYaw(Yaw(*this)));
}

void CTBossRyu::StartCharge() {
  state = kCharge;
  Blend(*this, 24, 1.0f, 0.1f);
  m_bArmour = 1;
  m_nStep = 0;
  m_nRunCounter = 0;
  m_nAttackStep = 0;
}

// The sign of the angle error picks the side and a random bit picks one of two motions for it: 17
// or 18 when negative, 19 or 20 otherwise.
void CTBossRyu::StartCloseAttack() {
  state = kTailSweep;
  const bool left = AngleError(*this) < 0;
  const bool second = (KindRandom(0) & 1) != 0;
  Blend(*this, left ? (second ? 17 : 18) : (second ? 19 : 20), 1.0f, 0.1f, true);
  // Moves the root reference up to the present, so that movement from the previous motion isn't
  // counted in this one.
  m_vRootPrev = m_vRoot;
  m_bArmour = 1;
  m_nAttackStep = 0;
}

// Moves by twice the root motion plus extra, which is not doubled. A root step of 1 with 0.5 extra
// on the same axis moves 2.5.
void CTBossRyu::RootStep(const VtgVector& extra) {
  VtgVector v{};
  GetRootMotionVelocity(&v);
  MoveBy({2 * v.x + extra.x, 2 * v.y + extra.y, 2 * v.z + extra.z, 0});
}

void CTBossRyu::Think() {
  // Decisions are made only from a settled idle with the fight flag set; OnHit also sets that
  // flag, so a first blow can start the fight.
  if (state != kIdle || !BlendDone(*this) || !IsEventFlagSet(kFightFlag)) return;
  if (actors::CTPlayer* p = Player(); p && p->CheckBattleFlag() == 0) {
    p->inBattle = p->keepSwordOut = 1;
    if (CMEnemyWorld* w = GetEnemyWorld()) w->SetBossCameraWord(0);
  }
  m_bChargeHit = 0;
  ReleaseAttacker(*this);
  // A busy target counts as nothing sensed, which still allows a turn or a stroll but no attack.
  const int32_t r = TargetBusy(*this) ? kSenseNothing : AiDecision(*this, 80.0f);
  m_nTick = 0;
  const float d = AngleError(*this);
  const float dist = TargetDistance(*this);
  // Within 0.8 of facing the target, a move becomes a walk below 50 units and a charge from there
  // on. With a larger error it falls to the next branch, which turns first.
  if (r == kSenseMove && AbsError(d) < 0.8) {
    if (dist < 50.0f)
      StartWalk();
    else
      StartCharge();
  } else if (r == kSenseNothing || r == kSenseMove) {
    if (!m_cSense.m_bAlerted) return;
    if (AbsError(d) > 0.8) {
      state = kTurn;
      // A negative error turns with motion 21, otherwise 22, at double speed.
      Blend(*this, d < 0 ? 21 : 22, 2.0f, 0.07f, true);
    } else if (KindRandom(100) >= 96 && dist > 35.0f) {
      StartWalk();
    }
  } else if (r == kSenseAttack) {
    m_cSense.m_nTimer = 0;
    // m_bSecondPhase makes this roar happen once, at the first attack decision with HP at half or
    // less. It takes the place of that attack.
    if (status && status->GetHpPercent() <= 50 && !m_bSecondPhase) {
      m_bSecondPhase = 1;
      m_bArmour = 0;
      Blend(*this, 3, 1.0f, 0.1f);
      state = kRoar;
      m_vRootPrev = m_vRoot;
    } else if (dist < 50.0f && KindRandom(10) >= 4) {
      StartCloseAttack();
    } else if (dist < 80.0f) {
      state = kLightning;
      Blend(*this, 4, 1.0f, 0.05f, true);
      if (motion) motion->Update();
      m_vRootPrev = m_vRoot;
      m_bArmour = 1;
      m_nAttackStep = 0;
    }
  }
}

void CTBossRyu::OnHit() {
  ++m_nHitCount;
  m_fMoveSpeed = 1.5f;
  m_bRootHeight = 0;
  m_fRootHeight = 0;
  m_cSense.m_bAlerted = 1;
  // Set on every sixteenth hit, and otherwise when the roll of 7 comes up 0.
  m_bCounter = (m_nHitCount % 16 == 0 || KindRandom(7) == 0) ? 1 : 0;
  // A blow that kills always brings the dragon down, armour or not: it would
  // fight on with no HP otherwise.
  if ((!m_bArmour && !m_bNoDamage) || !Alive()) {
    static const uint32_t kFlinchMotion[4] = {7, 9, 6, 8};
    if (motion) {
      // The flinch cuts in without a blend and is updated at once, so the root can be read from
      // its first pose. Setting m_vRootPrev to that same value keeps the change of motion from
      // appearing as a jump.
      motion->PlayOnce(kFlinchMotion[m_nHitSide & 3], 1.0f);
      motion->Update();
      if (m_nRootBone >= 0 && motion->poses && uint32_t(m_nRootBone) < motion->nodeCount)
        m_vRoot = motion->poses[m_nRootBone].translation;
    }
    m_vRootPrev = m_vRoot;
    state = kFlinch;
    m_nStep = 0;
  } else {
    // A held blow leaves the state and motion running and cancels the hit stop.
    m_nHitStop = 0;
  }
  SetEventFlagTo(kFightFlag, true);
  const VtgVector at = BlowPoint(*this, 0.3f, 0.7f, 15.0f, {position.x, position.y - 15.0f, position.z, 1}, 1.0f);
  BossBlowReaction(*this, BlowCode(*this), at, BlowKind(*this));
  GatedSe(BlowClass(*this) != 0 ? 180 : 179, 1, position);
}

// One frame of the beam. The timer isn't reset after aiming, so it carries on from 47: the beam
// ends at 61, the damage stops at 66, and the closing motion is asked for once the count has
// passed 81.
void CTBossRyu::Fire(actors::CTPartyChar& c) {
  Flare(m_vSword);
  if (m_nCommanderTimer++ >= 81) c.motion.PlayBlendOnce(6, 1.0f, 0.1f);
  CMEnemyWorld* w = GetEnemyWorld();
  // Once told to end, the beam is the field's: it is not touched again.
  if (m_pBeam && w) w->TurnSwordBeam(m_pBeam, m_mAim);
  if (m_nCommanderTimer >= 61) EndBeam();
  // The sweep keeps the sign chosen while aiming and gathers speed. Starting at -0.1 it becomes
  // -0.12, then -0.14, and the aim's x moves by that amount each frame until the speed is near 1.
  if (m_fSweep < 0) {
    if (m_fSweep > -1.0f) m_fSweep -= 0.02f;
  } else if (m_fSweep < 1.0f) {
    m_fSweep += 0.02f;
  }
  m_vAim.x += m_fSweep;
  if (COFieldProc* f = GetFieldProc()) f->MarkScreenEffectDrawn();
  if (m_nCommanderTimer >= 66) return;
  const VtgVector dir = Unit(Sub(m_vAim, m_vSword));
  const VtgVector ray{500 * dir.x, 500 * dir.y, 500 * dir.z, 0};
  if (status) status->SetAttack(7, 4, 0, 0);
  CMActorHits* hits = GetActorHits();
  if (hits && m_pHitObj) {
    CTActorAttack at{};
    std::memcpy(at.start, &m_vSword, sizeof at.start);
    std::memcpy(at.vector, &ray, sizeof at.vector);
    at.kind = 8;
    at.extraByte = 2;
    // The flag is on the body sphere just for this attack and has to be cleared straight after,
    // whether or not it struck.
    hits->ChangeFlags(m_pHitObj, 0x20000, 0);
    const bool struck = hits->AttackCapsule(m_pHitObj, kPlayerSide, at) != 0;
    hits->ChangeFlags(m_pHitObj, 0, 0x20000);
    if (struck) {
      const VtgVector ps = PlayerSwordPoint();
      for (int i = 0; i < 8; ++i)
        SpawnParticleWithVelocity(75, 28, &ps, Rand(-2, 2) + 2.4f * dir.x, Rand(-2, 2) + 2.4f * dir.y,
                                  Rand(-2, 2) + 2.4f * dir.z, 0);
    }
  }
  CTActorContact c2{};
  if (!GroundRay(*this, kBeamMapMask, m_vSword, ray, &c2)) return;
  const VtgVector n = Unit({c2.normal[0], c2.normal[1], c2.normal[2], 0});
  // A flat floor has a normal y of -1 and passes; an upright wall has 0 and gets no fire or smoke.
  if (n.y > -0.5f) return;  // y grows downward: a floor faces -y
  VtgVector at{c2.point[0], c2.point[1] - 0.5f, c2.point[2], 1};
  for (int i = 0; i < 2; ++i) SpawnParticleWithVelocity(75, 28, &at, Rand(-2, 2), Rand(-4, 0), Rand(-2, 2), 0);
  // Scattered only after the sparks are placed, so the flames and smoke spread around the point of
  // impact.
  at.x += Rand(-1, 1);
  at.z += Rand(-1, 1);
  if (CTParticle* g = SpawnParticle(80, 1, &at)) {
    g->m_nPhase = 2;
    g->m_nFlags &= ~0x20u;
    g->m_vColor = {1.0f, 0.4f, 0.0f, 1.0f};
    g->m_vScale = {10, 10, 10, g->m_vScale.w};
    g->m_vVelocity.y = 1;
  }
  // Odd and even frames take turns between the two effects, which halves the number spawned of
  // each.
  if (m_nFrames & 1) {
    SpawnParticle(84, 30, &at);
  } else if (CTParticle* s = SpawnParticle(95, 1, &at)) {
    s->m_nFlags &= ~0x20u;
    s->m_vColor = {0.1f, 0.1f, 0.1f, 0.6f};
    const float k = 0.3f + KindRandomFloat(3.0f);
    s->m_vScale = {k, k, k, s->m_vScale.w};
    s->m_vVelocity.y -= 0.2f + KindRandomFloat(0.1f);
  }
}

// The sequence runs 9, 10, 2, 3, 4, 5, 6, then back to 3 while charges remain, or to 1. Each case
// tests its own end and starts the next motion.
void CTBossRyu::CommanderStep(actors::CTPartyChar& c) {
  CTMotionPlayer& m = c.motion;
  switch (m.GetMotion()) {
    case 9:
      if (m.IsEnded()) {
        m.PlayBlend(10, 1.0f, 0.1f);
        m_nCommanderTimer = 0;
        m_nBoltCounter = 0;
      }
      break;
    case 10:
      if (m_bSparkWindow) {
        // The 27th frame of the spark window fires the ring of eight, 45 degrees apart. The jump
        // to 90 puts the count past 27, so the ring can't repeat, and also sets the delay that
        // runs down once the window has closed.
        if (++m_nCommanderTimer == 27) {
          for (int i = 0; i < 8; ++i)
            if (CTParticle* p = SpawnParticle(87, 43, &m_vSword)) p->m_vRotation.z = float(i) * 2.0f * kKindPi / 8.0f;
          m_nCommanderTimer = 90;
          m_nChargeCountdown = 80;
        }
      } else if (m_nCommanderTimer > 0 && --m_nCommanderTimer == 0) {
        m.PlayBlendOnce(2, 1.0f, 0.1f);
      }
      break;
    case 2:
      if (m.IsEnded()) {
        m.PlayBlendOnce(3, 1.0f, 0.1f);
        m_nCommanderTimer = 0;
      }
      break;
    case 3: {
      // He waits in motion 3 until a beam is requested. The request is cleared after each beam, so
      // a remaining charge needs a new one.
      if (!m_bBeamRequest) break;
      const VtgVector ps = PlayerSwordPoint();
      const VtgVector u = Unit(Sub(ps, m_vSword));
      if (m_nCommanderTimer++ >= 46) {
        m.PlayBlendOnce(4, 1.0f, 0.1f);
        // Aims 8 units beyond the player and 3 lower, as y grows downward. The sweep then starts
        // toward the opposite side in x: a player at x = 20 gets -0.1.
        m_vAim = {ps.x + 8 * u.x, ps.y + 8 * u.y + 3.0f, ps.z + 8 * u.z, 1};
        m_fSweep = ps.x > 0 ? -0.1f : 0.1f;
      }
      for (int i = 0; i < 3; ++i)
        if (CTParticle* s = SpawnFollowingParticle(105, 0, &m_vSword, &m_vSword)) {
          s->m_vColor = {0.2f, 0.2f, 1.0f, 0.0f};
          s->m_pOwner = &c.world;
        }
      for (int i = 0; i < 4; ++i) {
        // Four steps per frame cycle through sixteen places. At count 5 they are 4 to 7, so t runs
        // from 4/19 to 7/19; as t weights the sword, t = 0 lies at the player.
        const float t = float((m_nCommanderTimer * 4 + i) % 16) / 19.0f;
        const VtgVector at = Mix(m_vSword, ps, t);
        if (CTParticle* p = SpawnParticleWithVelocity(70, 2, &at, 2 * u.x + Rand(-0.05f, 0.05f),
                                                      2 * u.y + Rand(-0.05f, 0.05f), 2 * u.z + Rand(-0.05f, 0.05f), 0))
          p->m_vColor = {0.3f, 0.7f, 1.0f, 1.3f};
      }
      break;
    }
    case 4:
      if (m.IsEnded()) {
        m.PlayBlend(5, 1.0f, 0.1f);
        EndBeam();  // one beam at a time
        if (CMEnemyWorld* w = GetEnemyWorld()) m_pBeam = w->MakeSwordBeam("denseibeam.vtr", m_mAim, &m_vSword, 0.0005f);
        GatedSe(175, 1, position);
      }
      // Closes a fifth of the remaining angle per frame: 1.0 off becomes 0.8, then 0.64. The
      // target yaw is set to match, so the two don't pull apart.
      c.yaw = WrapAngle(c.yaw + 0.2f * GetAngleDelta(c.yaw, YawToward(c.position, m_vAim)));
      c.targetYaw = c.yaw;
      break;
    case 5:
      Fire(c);
      break;
    case 6:
      if (m.IsEnded()) {
        m_bBeamRequest = 0;
        // Three charges give three beams: 3 falls to 2, then 1, and at 0 he goes to motion 1
        // instead of aiming again.
        if (m_nBeamCharges > 0) --m_nBeamCharges;
        if (m_nBeamCharges > 0)
          m.PlayBlend(3, 1.0f, 0.03f);
        else
          m.PlayBlend(1, 1.0f, 0.05f);
        m_nCommanderTimer = 0;
      }
      break;
    default:
      // Any other motion, including 1, drops the charges, which lets UpdateExtras fade the aura.
      m_nBeamCharges = 0;
      break;
  }
}

void CTBossRyu::UpdateExtras() {
  TraceBoss("ryu", *this);
  if (state == kStart) return;
  // Keeps the dragon within the arena and pins its height, whatever its root motion did, before
  // the points below are worked out.
  position.x = std::clamp(position.x, -110.0f, 110.0f);
  position.z = std::clamp(position.z, -400.0f, 50.0f);
  position.y = kArenaY;
  ++m_nFrames;
  VtgMath__MtxIdentity(&m_mBody);
  m_mBody.col[3] = {position.x, position.y, position.z, 1};
  // A node the model lacks leaves its point where it was.
  if (m_nHeadNode >= 0) m_vHead = NodePoint(*this, m_nHeadNode, 55, 30, 0);
  actors::CTPartyChar* c = Commander();
  if (c && c->swordNode >= 0 && c->motion.worldMatrices) {
    // The blade tip goes from the sword node's space through the commander's world matrix. If he
    // is gone, m_vSword keeps its last value.
    VtgMatrix m;
    VtgMath__MtxMul(&m, &c->world, &c->motion.worldMatrices[c->swordNode]);
    VtgMath__MtxApplyVec4(&m_vSword, &m, &c->bladeTip);
    m_vSword.w = 1;
  }
  const VtgVector aim = Sub(m_vAim, m_vSword);
  // The aim matrix has to be ready before CommanderStep, which passes it to the beam. Changes Fire
  // makes to m_vAim therefore show one frame later.
  MakeMatrixFromDirection(&m_mAim, &aim);
  if (c) CommanderStep(*c);
  if (m_bFlareWindow && m_nHeadNode >= 0) Flare(m_vHead);
  if (m_bSparkWindow) {
    const VtgVector at = TowardCamera(m_vHead, 3.0f);
    if (m_nHeadNode >= 0)
      if (CTParticle* s = SpawnParticleWithVelocity(82, 28, &at, Rand(-3, 3), -5.0f, Rand(-3, 3), 0))
        for (int i = 0; i < 20; ++i) s->Step();
    // The bolts begin at 16, and one frame later the count jumps to 50 and is held there while the
    // window stays open. After it closes, the count falls from 49 to 16, giving 34 more frames of
    // bolts.
    if (++m_nBoltCounter > 16) m_nBoltCounter = 50;
  }
  // Set to 80 by CommanderStep in this same frame, so it stands at 79 here. Twenty frames pass
  // quietly, then the flares run from 59 down to 0, refilling the charges to 3 each time.
  if (m_nChargeCountdown != 0 && --m_nChargeCountdown < 60) {
    Flare(m_vSword);
    if (KindRandom(100) < 70)
      for (int i = 0; i < 2; ++i) {
        const float a = Rand(-kKindPi, kKindPi);
        if (CTParticle* s = SpawnParticleWithVelocity(75, 28, &m_vSword, Rand(-1.5f, 1.5f) + 5 * std::cos(a),
                                                      Rand(-4, -1) + 5 * std::sin(a), Rand(-1.5f, 1.5f), 0)) {
          s->m_vColor.w = 0.8f;
          s->m_vScale.x = 1.2f;
        }
      }
    m_nBeamCharges = 3;
  }
  if (!m_bSparkWindow && m_nBoltCounter > 0) --m_nBoltCounter;
  if (m_nBoltCounter >= 16) {
    // Bolts start 300 units above the sword, y growing downward, and up to 50 to either side.
    const VtgVector from{m_vSword.x + Rand(-50, 50), m_vSword.y - 300.0f, m_vSword.z, 1};
    SpawnFollowingParticle(86, 28, &from, &m_vSword);
  }
  if (m_nBeamCharges > 0) {
    for (int i = 0; i < 3; ++i) {
      // A reference that has lost its particle gives null, so the aura is respawned in its slot
      // instead of being doubled.
      CTParticleBase* p = m_aAura[i].Get();
      if (!p) {
        CTParticle* made = SpawnFollowingParticleWithAlpha(88, i < 2 ? 52 : 53, &m_vSword, &m_vSword, &m_fAuraAlpha);
        if (made) {
          made->m_vVelocity.x = i < 2 ? -0.02f : 0.01f;
          if (i == 2) made->m_vScale = {21, 21, 21, made->m_vScale.w};
        }
        m_aAura[i] = ParticleRef(made);
        p = made;
      }
      if (p) p->m_nFlags |= 0x2;
    }
    // Fades in over ten frames and out over about twenty. The particles were given the address of
    // this value, so changing it here is enough.
    m_fAuraAlpha = std::fmin(m_fAuraAlpha + 0.1f, 1.0f);
  } else if (m_fAuraAlpha > 0) {
    m_fAuraAlpha -= 0.05f;
    if (m_fAuraAlpha <= 0) {
      m_fAuraAlpha = 0;
      for (ParticleRef& a : m_aAura)
        if (CTParticleBase* p = a.Get()) p->m_nFlags &= ~0x2u;
    }
  }
  CMEnemyWorld* w = GetEnemyWorld();
  // The boss camera is driven only while the world's camera word is 0.
  if (w && w->BossCameraWord() == 0) UpdateBossCamera();
}

void CTBossRyu::UpdateBossCamera() {
  CMEnemyWorld* w = GetEnemyWorld();
  if (!w) return;
  const VtgVector* pp = w->PlayerPosition();
  if (!pp) pp = TargetPosition(*this);
  if (pp) {
    // The player's focus closes a fifth of its gap per frame and the dragon's 0.08 of it, so the
    // view follows the player closely and the dragon lazily.
    m_vCamFocusA = {m_vCamFocusA.x + (pp->x - m_vCamFocusA.x) * 0.2f, m_vCamFocusA.y + (pp->y - m_vCamFocusA.y) * 0.2f,
                    m_vCamFocusA.z + (pp->z - m_vCamFocusA.z) * 0.2f, 0};
  }
  m_vCamFocusB = {m_vCamFocusB.x + (position.x - m_vCamFocusB.x) * 0.08f,
                  m_vCamFocusB.y + (position.y - 20.0f - m_vCamFocusB.y) * 0.08f,
                  m_vCamFocusB.z + (position.z - m_vCamFocusB.z) * 0.08f, 0};
  const VtgVector& a = m_vCamFocusA;
  // Taking the smaller z puts the eye 80 units behind whichever focus is further back, which keeps
  // both ahead of it. Lift lowers the eye and raises the look point: with 10, the eye is 13 above
  // the focus and the look point 25.
  const VtgVector eye{a.x, a.y - 20.0f + 0.7f * m_fCamLift, std::fmin(a.z, m_vCamFocusB.z) - 80.0f - m_fCamPull, 1};
  const VtgVector look{a.x, a.y - m_fCamLift - 15.0f, a.z, 1};
  VtgVector dir = Unit(Sub(look, eye));
  if (Len(dir) == 0) dir = {0, 0, 1, 0};
  w->SetBossCamera(eye, dir);
}

CTObj* MakeBossRyu(const EnemyMakeArgs& args) { return MakeLargeKind<CTBossRyu>(args); }

}  // namespace enemies
