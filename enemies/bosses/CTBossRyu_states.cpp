// The dragon's states: the set-up and descent, idle, turn, walk and back-off,
// the charge, tail sweep, lightning, roars, the flinch with its counter
// moves, death and the wait for the commander.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/CTPartyChar.h"
#include "actors/CTPlayer.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/CTBossRyu.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgEachLayer.h"
#include "vtg/VtgModel.h"

namespace enemies {

namespace {

// Runs the dragon frame by frame: a state method reads the phase of the current motion, moves and
// strikes, and passes control on by writing state. Set-up leads into the descent and then idle.
// The turn, walk, charge and attacks end there again, and the flinch leads to idle, a counter move
// or death. Death finishes in a state that watches the commander. Small step counters and the tick
// make one-time events fire once, so code that enters a state must reset the ones that state
// reads.
constexpr int32_t kCommanderDownFlag = 394;
constexpr int32_t kDeadFlag = 418;
constexpr uint32_t kPlayerSide = 0x100c8b;
// The order is that of m_aBolt: A0, A1, B0, B1. StateLightning pairs the points by index, so a
// reordered name would join the wrong ends.
const char* const kBoltNodes[4] = {"Bone14_smplf", "g4", "Bone03_smplf", "g1"};

float Len(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VtgVector Sub(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
// The weight t belongs to the first point: t = 1 gives a, t = 0 gives b.
VtgVector Mix(const VtgVector& a, const VtgVector& b, float t) {
  return {a.x * t + b.x * (1 - t), a.y * t + b.y * (1 - t), a.z * t + b.z * (1 - t), 1};
}

// Null without a world and also when the world's player object is another class, since the cast
// then fails; callers have to test it.
actors::CTPlayer* Player() {
  CMEnemyWorld* w = GetEnemyWorld();
  return w ? dynamic_cast<actors::CTPlayer*>(w->PlayerObject()) : nullptr;
}

}  // namespace

// Runs for one frame, as it writes kDescend itself. Both hit spheres ride on m_mBody, and their
// handles are kept because StateDeath changes the flags of both.
uint32_t CTBossRyu::StateStart() {
  if (CMActorHits* hits = GetActorHits()) {
    m_pHitObj = hits->AddSphere(&m_mBody, 4, this, 25.0f);
    hits->ChangeFlags(m_pHitObj, 0x200, 0);
    m_pSecondSphere = hits->AddSphere(&m_mBody, 4, this, 19.0f);
    hits->ChangeFlags(m_pSecondSphere, 0x100008, 0);
  }
  m_bNoPush = 1;
  state = kDescend;
  if (CTParticleBase* s = m_pShadow.Get()) {
    s->m_vScale = {50, 50, 50, s->m_vScale.w};
    s->m_vColor.w = 0.6f;
    s->m_nFlags |= 0x4000;
  }
  m_nStep = 0;
  actors::CTPlayer* p = Player();
  if (p) p->SetInputLock(1);
  if (actors::CTPartyChar* c = Commander()) {
    c->EquipSword(21);
    // The blade tip is given in the space of the sword's node, so the node matrix is joined with
    // the commander's world matrix first. Without a sword node or matrices m_vSword keeps its old
    // value.
    if (c->swordNode >= 0 && c->motion.worldMatrices) {
      VtgMatrix m;
      VtgMath__MtxMul(&m, &c->world, &c->motion.worldMatrices[c->swordNode]);
      VtgMath__MtxApplyVec4(&m_vSword, &m, &c->bladeTip);
    }
  }
  m_vAim = PlayerSwordPoint();
  if (const VtgVector* pp = p ? p->GetPosition() : TargetPosition(*this)) m_vCamFocusA = *pp;
  m_vCamFocusB = position;
  CMEnemyWorld* w = GetEnemyWorld();
  // Slot 35 has to receive the descent motion before it is played. StateDescend recognises the
  // descent by that slot number.
  if (motion && w && w->PackageChain()) motion->ReplaceMotion(w->PackageChain(), "s18_ryu_oriru.vtm", 35);
  if (motion) motion->PlayOnce(35, 1.0f);
  if (p) {
    p->keepSwordOut = 1;
    p->targetYaw = p->yaw;
    p->SetAction(4u, nullptr);
    KindSe(0, *p->GetPosition());
  }
  return 0;
}

// Goes through three stages told apart by the motion: 35 still playing, 35 ended and blending into
// 23, and 23 fully blended, which gives idle. The input lock is renewed each frame and lifted in
// the last one.
uint32_t CTBossRyu::StateDescend() {
  actors::CTPlayer* p = Player();
  if (p) p->SetInputLock(1);
  const int32_t m = CurrentMotion(*this);
  if (m == 35 && !MotionEnded(*this)) {
    const float ph = Phase(*this);
    // The phase stays above 0.175 for the rest of the motion, so m_nStep is what keeps the landing
    // to a single frame. It also holds back the cry at 0.6 until the landing has happened.
    if (m_nStep == 0 && ph > 0.175f) {
      m_nStep = 1;
      CameraShake(2.5f, 0.0f, 1.0f);
      if (p) p->StartRoll(p->rec);  // the landing throws the hero back
      const VtgVector at{position.x, position.y - 1.5f, position.z, 1};
      for (int i = 0; i < 20; ++i) {
        // Twenty directions 18 degrees apart, starting at -pi: i = 5 gives -pi/2 and i = 10 gives
        // 0, which together make a full ring of dust.
        const float t = float(i) * 2.0f * kKindPi / 20.0f - kKindPi;
        if (CTParticle* d = SpawnParticleWithVelocity(52, 1, &at, std::cos(t), -0.05f - KindRandomFloat(0.1f),
                                                      std::sin(t), 0)) {
          d->m_vScale.x = d->m_vScale.y = 5;
          d->Step();
        }
      }
      GatedSe(115, 1, position);
    } else if (m_nStep == 1 && ph > 0.6f) {
      m_nStep = 2;
      GatedSe(177, 1, position);
    }
  } else if (m == 35) {
    Blend(*this, 23, 1.0f, 0.05f);
    m_bRootHeight = 1;
  } else if (m == 23 && BlendDone(*this)) {
    state = kIdle;
    m_bRootHeight = 0;
    if (p) p->SetInputLock(0);
  }
  return 0;
}

// Nothing here ends idling; the state holds until another method writes it.
uint32_t CTBossRyu::StateIdle() {
  KeepIdleMotion(*this, 23, 0.05f);
  return 0;
}

// The end of the turn motion starts a blend into 23, and a later frame that finds 23 fully blended
// goes to idle. The yaw keeps easing in all these frames.
uint32_t CTBossRyu::StateTurn() {
  if (CurrentMotion(*this) == 23 && BlendDone(*this))
    state = kIdle;
  else if (MotionEnded(*this))
    Blend(*this, 23, 1.0f, 0.03f);
  // Closes 3 percent of the remaining error at normal speed: an error of 1.0 shrinks by 0.03, then
  // by 0.0291, so the turn slows as it nears the target.
  SetYaw(*this, Yaw(*this) + 0.03f * SlowFactor(*this) * AngleError(*this));
  return 0;
}

// Approaches the target, using m_fHitYaw as the walking heading. A far target turns the walk into
// a charge. A near one slows it by 0.04 a frame, so from 1.0 it takes about 20 frames to fall to
// 0.2 and return to idle. The heading is not steered while slowing.
uint32_t CTBossRyu::StateWalk() {
  m_nRunCounter = uint16_t(m_nRunCounter + 2);
  const bool deciding = m_nRunCounter > 20;  // from the 11th frame
  if (CurrentMotion(*this) == 0 && motion) motion->SetSpeed(std::fmin(2.0f * m_fMoveSpeed, 4.0f));
  const float dist = TargetDistance(*this);
  if (deciding && dist > 100.0f) {
    StartCharge();
    return 0;
  }
  if (deciding && (dist < 35.0f || CurrentMotion(*this) == 1)) {
    m_fMoveSpeed -= 0.04f;
    if (m_fMoveSpeed <= 0.2f) {
      IdleReturn(0.03f);
      return 0;
    }
  } else {
    m_fHitYaw = WrapAngle(m_fHitYaw + 0.1f * GetAngleDelta(m_fHitYaw, TargetAngle(*this)));
    m_fMoveSpeed = std::fmin(m_fMoveSpeed + 0.04f, 1.0f);
  }
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  // A heading h corresponds to a model yaw of -pi/2 - h, so heading 0 needs yaw -pi/2. The body
  // turns after the heading and may lag behind it.
  TurnByDelta(*this, GetAngleDelta(Yaw(*this), WrapAngle(-kKindHalfPi - m_fHitYaw)), 0.15f, 0.04f);
  return 0;
}

// The negative speed moves the dragon against its facing, also in the frame in which the helper
// reports the stop.
uint32_t CTBossRyu::StateBackOff() {
  if (BackOffFrame(*this, m_fTimer, 16.0f, 0.1f) == BackOffPhase::kStopped) state = kIdle;
  MoveForward(*this, -m_fMoveSpeed);
  return 0;
}

// Sets four puffs one frame's travel ahead of the foot, each already three steps into its life. A
// model without the node raises no dust.
void CTBossRyu::FootDust(const char* node) {
  const int32_t n = FindNode(*this, node);
  if (n < 0) return;
  const VtgVector f = FacingDirection(Yaw(*this));
  VtgVector at = NodePoint(*this, n, 0, 0, 0);
  at = {at.x + f.x * m_fMoveSpeed, at.y, at.z + f.z * m_fMoveSpeed, 1};
  for (int i = 0; i < 4; ++i)
    if (CTParticle* d = SpawnParticle(1, 1, &at)) {
      d->m_vScale = {5, 5, 5, d->m_vScale.w};
      for (int k = 0; k < 3; ++k) d->Step();
    }
}

// Speeds up by 0.1 a frame to 3.0 and brakes by 0.15, so a stop from full speed takes about 19
// frames. Braking cannot begin before the counter reaches 41; then a near target, 21 frames of
// growing distance or a count of 91 starts it.
uint32_t CTBossRyu::StateCharge() {
  ++m_nRunCounter;
  const float d0 = TargetDistance(*this);
  if (motion) motion->SetSpeed(std::fmin(0.5f * m_fMoveSpeed, 4.0f));
  if (m_nRunCounter >= 41 && (d0 < 50.0f || m_nStep >= 21 || m_nRunCounter >= 91)) {
    m_fMoveSpeed -= 0.15f;
    if (m_fMoveSpeed <= 0.2f) {
      IdleReturn(0.03f);
      m_bArmour = 0;
      return 0;
    }
  } else {
    TurnTowardTarget(*this, 0.1f, 0.06f);
    m_fMoveSpeed = std::fmin(m_fMoveSpeed + 0.1f, 3.0f);
  }
  if (m_fMoveSpeed > 1.0f && m_nTick8 % 8 == 0) GatedSe(178, 0, position);
  if (!m_bChargeHit && m_fMoveSpeed > 1.0f) {
    // The head sphere is tried only if the body sphere missed. The first hit sets m_bChargeHit, so
    // one charge strikes once, and it also ends the armour.
    if (AttackSphere(position, 3, 0, 25.0f, nullptr) ||
        (m_nHeadNode >= 0 && AttackSphere(m_vHead, 3, 0, 10.0f, nullptr))) {
      m_bChargeHit = 1;
      m_nHitStop = 1;
      m_bArmour = 0;
    }
  }
  MoveForward(*this, m_fMoveSpeed);
  if (m_fMoveSpeed > 1.0f && motion) {
    // The right foot lands at half the cycle and the left at its end. m_nAttackStep alternates
    // between 0 and 1 so that each footfall gives dust once per cycle.
    if (Phase(*this) >= 0.5f && m_nAttackStep == 0) {
      m_nAttackStep = 1;
      FootDust("Bip01 R Foot");
    }
    if (MotionEnded(*this)) {
      // Both channels lose their end mark, or the test above would stay true and the end of the
      // next stride could not be told apart.
      motion->channels[0].flags &= uint16_t(~kMotionEnded);
      motion->channels[1].flags &= uint16_t(~kMotionEnded);
      if (m_nAttackStep == 1) {
        m_nAttackStep = 0;
        FootDust("Bip01 L Foot");
      }
    }
  }
  // Compares with the distance taken before the move. A growing distance means the dragon is
  // running past its target, and enough such frames start the braking.
  if (TargetDistance(*this) > d0) ++m_nStep;
  return 0;
}

// Strikes while the tail tip travels more than 13.7 in a frame: a step of (10, 0, 10) is 14.1 long
// and counts, while (9, 0, 9) at 12.7 does not. The tail's root is tried when the tip misses.
uint32_t CTBossRyu::StateTailSweep() {
  if (Phase(*this) > 0.9f) {
    Blend(*this, 23, 1.0f, 0.05f);
    state = kIdle;
    m_bArmour = 0;
    return 0;
  }
  // The tip's own travel decides: measured against the root joint it would
  // always seem fast once the root was tried.
  const int32_t tip = FindNode(*this, "Bip01 Tail2");
  const VtgVector p2 = NodePoint(*this, tip, 0, 0, 0);
  if (tip < 0) {
    // Without its tip the tail strikes nothing.
  } else if (m_nAttackStep == 0) {
    // The first frame has no earlier tip position to compare with, so it strikes nothing and only
    // lets m_vLastTail be filled below.
    m_nAttackStep = 1;
  } else if (Len(Sub(p2, m_vLastTail)) > 13.7f) {
    bool hit = AttackSphere(p2, 7, 1, 10.0f, nullptr) != nullptr;
    const int32_t root = FindNode(*this, "Bip01 Tail1");
    if (!hit && root >= 0) hit = AttackSphere(NodePoint(*this, root, 0, 0, 0), 3, 1, 10.0f, nullptr);
    if (hit) m_nHitStop = 1;
  }
  m_vLastTail = p2;
  const int32_t m = CurrentMotion(*this);
  if (m_nTick == 20 || (m_nTick == 40 && (m == 23 || m == 20))) GatedSe(114, 2, position);
  RootStep({});
  return 0;
}

// Follows the motion's phase: arcs appear after 0.2, rays strike while they stand, and a burst of
// sparks comes after 0.55. Writing kBurst then shuts off the arc updates and rays, which both ask
// for kLightning.
uint32_t CTBossRyu::StateLightning() {
  const VtgVector f = FacingDirection(Yaw(*this));
  // A lightning point the model lacks leaves the arcs, rays and burst out.
  bool bolts = true;
  for (int i = 0; i < 4; ++i) {
    const int32_t n = FindNode(*this, kBoltNodes[i]);
    bolts &= n >= 0;
    const VtgVector p = NodePoint(*this, n, 0, 0, 0);
    m_aBolt[i] = {p.x + 5 * f.x, p.y, p.z + 5 * f.z, 1};
  }
  const VtgVector &a0 = m_aBolt[0], &a1 = m_aBolt[1], &b0 = m_aBolt[2], &b1 = m_aBolt[3];
  const float ph = Phase(*this);
  if (m_nAttackStep == 0 && ph > 0.2f) {
    m_nAttackStep = 1;
    const VtgVector* ends[kArcs][2] = {{&a0, &a1}, {&a0, &a1}, {&a0, &a1}, {&b0, &b1}, {&b0, &b1},
                                       {&b0, &b1}, {&b0, &a0}, {&b0, &a0}, {&b0, &a0}};
    for (int i = 0; bolts && i < kArcs; ++i)
      if (CTParticle* arc = SpawnFollowingParticle(50, 43, ends[i][0], ends[i][1])) {
        arc->m_pOwner = &state;
        m_aArc[i] = ParticleRef(arc);
      }
    AttackSphere(position, 3, 2, 30.0f, nullptr);
  } else if (state == kLightning && m_nAttackStep >= 1) {
    // Arcs 0 to 2 start at A0 and the other six at B0, as in the table above; this keeps their
    // starts on the moving body.
    for (int i = 0; i < kArcs; ++i)
      if (CTParticleBase* arc = m_aArc[i].Get()) arc->m_vPosition = i < 3 ? a0 : b0;
    CMActorHits* hits = GetActorHits();
    // The step goes from 1 to 3 by one for each frame with a hit, however many rays landed, so the
    // lightning can hit in two frames at most.
    if (bolts && m_nAttackStep < 3 && hits && m_pHitObj) {
      if (status) status->SetAttack(7, 3, 0, 0);
      // Each pair is a start and a vector, not two end points, hence the subtraction.
      const VtgVector rays[3][2] = {{a0, Sub(a1, a0)}, {b0, Sub(b1, b0)}, {b0, Sub(a0, b0)}};
      bool any = false;
      for (const auto& r : rays) {
        CTActorAttack at{};
        std::memcpy(at.start, &r[0], sizeof at.start);
        std::memcpy(at.vector, &r[1], sizeof at.vector);
        at.kind = 8;
        at.extraByte = 2;
        any |= hits->AttackCapsule(m_pHitObj, kPlayerSide, at) != 0;
      }
      if (any) ++m_nAttackStep;
    }
  }
  if (state == kLightning && ph > 0.55f) {
    state = kBurst;
    for (int i = 0; bolts && i < 32; ++i) {
      // Steps of about 1/32 with some jitter: i = 16 falls between 0.42 and 0.58. The last ones
      // may pass 1 and lie slightly beyond the first point.
      const float t = float(i) * (0.03125f - 0.005f + KindRandomFloat(0.01f));
      const VtgVector at[3] = {Mix(a0, a1, t), Mix(b0, b1, t), Mix(a0, b0, t)};
      for (const VtgVector& p : at)
        if (CTParticle* spark = SpawnParticle(70, 2, &p)) spark->m_vColor = {0.3f, 0.7f, 1.0f, 1.3f};
    }
  }
  RootStep({});
  if (ph > 0.9f) {
    IdleReturn(0.05f);
    m_bArmour = 0;
  }
  if (m_nTick == 50) GatedSe(182, 2, position);
  if (m_nTick == 100) GatedSe(183, 2, position);
  return 0;
}

uint32_t CTBossRyu::StateRoar() {
  if (MotionEnded(*this)) {
    state = kIdle;
    m_bArmour = 0;
  }
  if (m_nTick == 8) GatedSe(177, 2, position);
  RootStep({});
  return 0;
}

uint32_t CTBossRyu::StateSummon() {
  const float p = Phase(*this);
  // A raised cosine: 0 at the start, 1 at half the motion, 0 at the end. At a quarter v is 0.5, so
  // the camera is pulled 15 and lifted 20.
  const float v = 0.5f - 0.5f * std::cos(2.0f * kKindPi * p);
  m_fCamPull = 30.0f * v;
  m_fCamLift = 40.0f * v;
  m_bFlareWindow = p > 0.3f && p < 0.6f;
  m_bSparkWindow = p > 0.3f && p < 0.53f;
  if (MotionEnded(*this)) {
    state = kIdle;
    m_bArmour = 0;
    m_fCamPull = m_fCamLift = 0;
    m_bFlareWindow = m_bSparkWindow = 0;
  }
  if (m_nTick == 28) GatedSe(175, 2, position);
  return 0;
}

// Ends in death or idle when the motion runs out; with m_bCounter set it can break off sooner. The
// push along m_fHitYaw fades by a fifth a frame: 1.0, 0.8, 0.64.
uint32_t CTBossRyu::StateFlinch() {
  m_fMoveSpeed *= 0.8f;
  m_cSense.m_nTimer = 0;
  if (MotionEnded(*this)) {
    if (!Alive()) {
      Blend(*this, 16, 1.0f, 0.1f, true);
      // The new motion has its own root position; making the previous root equal to the present
      // one leaves no stale difference between them.
      m_vRootPrev = m_vRoot;
      state = kDeath;
      m_nStep = 0;
      GatedSe(181, 1, position);
      m_nTick = 0;
    } else {
      Blend(*this, 23, 1.0f, 0.1f);
      m_cSense.m_nInterval = RandomWaitLimit();
      state = kIdle;
    }
  } else if (m_bCounter) {
    actors::CTPartyChar* c = Commander();
    if (m_nBeamCharges > 0) {
      // Drawn anew in each flinch frame while beam charges remain: an even number starts a close
      // attack, an odd one asks for the beam, once until m_bBeamRequest is cleared.
      if ((KindRandom(0) & 1) == 0) {
        StartCloseAttack();
      } else if (!m_bBeamRequest) {
        m_bBeamRequest = 1;
        if (c) KindSe(637, c->position);
      }
    } else {
      // The guard is set back to 30 at the end of each counter frame, so this line of speech is
      // not repeated while the guard stays at 28 or more.
      if (m_nHitGuard < 28 && c) KindSe(636, c->position);
      if (Phase(*this) > 0.5f) {
        Blend(*this, 2, 1.0f, 0.1f);
        m_cSense.m_nInterval = RandomWaitLimit();
        state = kSummon;
        if (c) c->motion.PlayBlendOnce(9, 1.0f, 0.1f);
        GatedSe(176, 1, position);
        m_bArmour = 1;
        // StateSummon times its sound by this tick, so the count has to start again here.
        m_nTick = 0;
      }
    }
  }
  if (!Alive() || m_bCounter) m_nHitGuard = 30;
  const float h = m_fHitYaw;
  RootStep({m_fMoveSpeed * std::cos(h), 0, m_fMoveSpeed * std::sin(h), 0});
  return 0;
}

// Renews the hit guard, sheds sparks from half the motion on, and fades from 0.7. The closing part
// runs once, because it writes kWaitCommander.
uint32_t CTBossRyu::StateDeath() {
  m_nHitGuard = 20;
  const float ph = Phase(*this);
  if (ph >= 0.5f) {
    const uint32_t nodes = motion ? motion->nodeCount : 0;
    // More sparks as the body fades: alpha 1.0 gives 3, 0.5 gives 10, and 0.1 reaches the cap of
    // 16.
    const int n = std::min(int((1.2f - alpha) * 15.0f), 16);
    for (int i = 0; nodes && i < n; ++i)
      if (CTParticle* p = DeathSpark(*this, KindRandom(nodes), {0.2f, 1.0f, 1.0f, 1.0f}, 4)) ++p->m_nPhase;
  }
  if (m_nTick == 122) GatedSe(115, 2, position);
  if (ph < 0.7f && m_nStep == 0) return 0;
  if (m_nStep == 0) {
    m_nStep = 1;
    // The dead dragon's materials stop writing depth as it fades.
    VtgModel__WriteEachLayer(model, [](uint8_t* l) { l[kVtgLayerWriteMask] = 24; });
  } else if (m_nStep == 1 && alpha < 0.3f) {
    m_nStep = 2;
  }
  // A hundredth a frame: a hundred frames, the last one landing on 0.
  if (alpha > 0) alpha = alpha - 0.01f > 0.001f ? alpha - 0.01f : 0.0f;
  if (alpha > 0) return 0;
  DropLargeEnemyItems(*this, true);
  TestAndSetDefeatFlag(467);
  SetEventFlagTo(kDeadFlag, true);
  if (CMActorHits* hits = GetActorHits()) {
    if (m_pHitObj) hits->ChangeFlags(m_pHitObj, 0x10, 0);
    if (m_pSecondSphere) hits->ChangeFlags(m_pSecondSphere, 0x10, 0);
  }
  for (ParticleRef& a : m_aAura) {
    if (CTParticleBase* p = a.Get()) p->m_nFlags = 0;
    a.Clear();
  }
  state = kWaitCommander;
  if (actors::CTPartyChar* c = Commander()) {
    // The commander's own thinking is switched on again once the dragon has gone.
    c->thinkOff = 0;
    c->SetIdle();
  }
  if (CMEnemyWorld* w = GetEnemyWorld()) w->SetBossCameraWord(1);
  return 0;
}

// Holds while the commander lives or is no longer there. Once he is dead the same flags are
// written each frame, which changes nothing after the first time.
uint32_t CTBossRyu::StateWaitCommander() {
  actors::CTPartyChar* c = Commander();
  if (!c || !c->IsDead()) return 0;
  c->ChangeSphereFlags(0x10000000, 0);
  SetEventFlagTo(kCommanderDownFlag, true);
  if (actors::CTPlayer* p = Player()) p->inBattle = p->keepSwordOut = 0;
  return 0;
}

uint32_t CTBossRyu::StateNone() { return 0; }
uint32_t CTBossRyu::StateSpare() { return 0; }

// Speed is cut to 0.8 of itself before the move, so the slide along the blow's heading dies out
// quickly while the helper times the rise.
uint32_t CTBossRyu::StateKnockDown() {
  if (KnockDownFrame(*this, m_fTimer, 240.0f) == KnockDownStep::kStoodUp) state = kIdle;
  m_fMoveSpeed *= 0.8f;
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  return 0;
}

}  // namespace enemies
