/*
 * Runs a boss that goes on hands and feet as a state machine. Think picks an action while the
 * beast is idle, a Start method sets the motion, speed and counters, and the matching state
 * handler uses them up. StateSetUp must come first, since it finds the nodes and creates the hit
 * spheres that UpdateExtras then moves with the skeleton. A blow on a sphere passes through
 * ProcessHit and OnHit and may force a flinch, which leads back to idle, into a counterattack or
 * to death. UpdateExtras also keeps the body on the ground and drives the boss camera.
 */
#include "enemies/bosses/CTBossBya.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "actors/CTPlayer.h"
#include "core/Random.h"
#include "enemies/EnemyFactory.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "enemies/LargeKindMaker.h"
#include "enemies/bosses/BossKinds.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "iface/CMSoundMng.h"
#include "iface/COFieldProc.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgEachLayer.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgMotion.h"

namespace enemies {

namespace {

using B = CTBossBya;

// An entry carries no state number, so its place in the table is its number. The order must agree
// with the state constants in the header.
const CTLargeEnemy::StateHandler kStates[B::kStateCount] = {
    KindState(&B::StateSetUp), KindState(&B::StateIdle),  KindState(&B::StateFlinch), KindState(&B::StateAsleep),
    KindState(&B::StateRun),   KindState(&B::StateSwipe), KindState(&B::StateRoar),   KindState(&B::StateSpit),
    KindState(&B::StateDying), KindState(&B::StateGone),
};

// The three tables share one index, the part number, and must be kept in step.
const char* const kPartNodes[B::kParts] = {"Bip02 Head", "Bip02 Neck", "Bip02 Spine1", "Bip02"};
const float kPartDrop[B::kParts] = {6.0f, 10.0f, 5.0f, 5.5f};
const float kPartRadius[B::kParts] = {8.0f, 9.0f, 9.0f, 5.0f};
// Feet first, then hands: StateRun raises dust at 0 and 1 apart from 2 and 3, and StateSwipe takes
// hand 2 or 3.
const char* const kFeet[4] = {"Bip02 L Toe0", "Bip02 R Toe0", "Bip02 L Hand", "Bip02 R Hand"};
constexpr int32_t kAwakeFlag = 481;
constexpr int32_t kCameraFlag = 391;
constexpr int32_t kCameraDoneFlag = 392;
constexpr uint32_t kCameraMapMask = 0x74F04000;
// Positive y points down, so throughout this code subtracting from y raises a point.
const VtgVector kDown{0, 1, 0, 0};

// One claw effect at a time for the whole class, on one shared matrix.
CMEffectHandle g_claw;
VtgMatrix g_clawMatrix;

// The matrix's fourth column holds its translation, which is the node's place in the world.
VtgVector Centre(const VtgMatrix& m) { return {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f}; }
float Len(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Sets both player bytes together, and does nothing without a world or when the player object is
// no CTPlayer.
void SetBattleBytes(uint8_t on) {
  CMEnemyWorld* w = GetEnemyWorld();
  if (auto* p = w ? dynamic_cast<actors::CTPlayer*>(w->PlayerObject()) : nullptr) p->inBattle = p->keepSwordOut = on;
}

// The player's blade: the player actor's weapon hit record, null without one.
void* PlayerWeapon() {
  CMEnemyWorld* w = GetEnemyWorld();
  auto* p = w ? dynamic_cast<actors::CTPlayer*>(w->PlayerObject()) : nullptr;
  return p ? p->hitSphere : nullptr;
}

}  // namespace

CTBossBya::CTBossBya(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                     uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  StartKind(*this, kStates, kStateCount);
  m_cSense.m_fScale = 4.0f;
  m_cSense.m_bAlwaysAttack = 1;
  m_cSense.m_nReslotOdds = 1;
  m_bNoSparks = 1;
  m_bWideHitMask = 1;
  m_bUseQuat = 1;
  // Gives the part matrices a valid value until StateSetUp and UpdateExtras fill them from the
  // skeleton.
  for (VtgMatrix& m : m_aPart) VtgMath__MtxIdentity(&m);
  PoseInMotion(*this, 18);
  SetBattleBytes(1);
  m_bCameraOn = 1;
  // These are tracks of the motion, which OverrideBones uses to index the poses. They are not the
  // node numbers that FindNode returns in StateSetUp.
  m_nNeckTrack = MotionTrack(motion, "Bip02 Neck");
  m_nHeadTrack = MotionTrack(motion, "Bip02 Head");
  m_nRootBone = MotionTrack(motion, "Bip02");
  if (CMSoundMng* s = GetSoundMng()) s->SetDistanceRange(0, 300.0f, 300.0f);
}

// The parts leave with the beast: bit 0 cleared, the field frees them.
CTBossBya::~CTBossBya() {
  // The spheres were registered with pointers into m_aPart, so they have to go before this
  // object's memory does.
  RemovePartSpheres(m_aSphere, kParts);
}

bool CTBossBya::Dead() const { return !status || !status->IsAlive() || status->GetHp() == 0; }

// Entries may be null, before set-up or where the model lacks the node, and are skipped.
void CTBossBya::PartFlags(uint32_t set, uint32_t clear) {
  if (CMActorHits* hits = GetActorHits())
    for (void* p : m_aSphere)
      if (p) hits->ChangeFlags(p, set, clear);
}

void CTBossBya::MoveWithParts(const VtgVector& d) {
  CMActorHits* hits = GetActorHits();
  void* blade = PlayerWeapon();
  // The own parts are no obstacle, and their queries pass through the
  // player's blade while the beast moves.
  PartFlags(0x200, 0);
  if (hits && blade)
    for (void* p : m_aSphere)
      if (p) hits->SetPartner(p, blade);
  MoveBy(d);
  // Flag and partner are in force just for the MoveBy above. Left on, they would also apply to the
  // frame's later queries.
  PartFlags(0, 0x200);
  if (hits && blade)
    for (void* p : m_aSphere)
      if (p) hits->SetPartner(p, nullptr);
}

void CTBossBya::OnPartHit(int part) {
  // m_fHitYaw has two uses: the direction of a blow, and the heading of a run or swipe. The base
  // may overwrite it, so the heading is put back unless the blow caused a flinch.
  const float heading = m_fHitYaw;
  void* own = m_pHitObj;
  m_pHitObj = m_aSphere[part];  // the base reads the blow from the struck part
  CTLargeEnemy::ProcessHit();
  m_pHitObj = own;
  // Clears the struck bit on all parts, not just this one, so a blow that met several spheres
  // counts once. Bit 8 stays on until UpdateExtras sees the hit guard at zero.
  PartFlags(8, 0x80);
  if (state != kFlinch) m_fHitYaw = heading;
}

// Looks for the first struck part in table order and returns 1 for it. During set-up, or with no
// part struck, the base handles the beast's own hit object.
int32_t CTBossBya::ProcessHit() {
  CMActorHits* hits = GetActorHits();
  if (hits && state != kSetUp)
    for (int i = 0; i < kParts; ++i)
      if (m_aSphere[i] && (hits->GetFlags(m_aSphere[i]) & 0x80)) {
        OnPartHit(i);
        return 1;
      }
  return CTLargeEnemy::ProcessHit();
}

void CTBossBya::OnHit() {
  ++m_nHitCount;
  // Every sixteenth blow earns a counterattack, and any other has a chance of one in ten.
  // StateFlinch carries it out.
  m_bCounter = (m_nHitCount % 16 == 0 || GetRandom(10) == 0) ? 1 : 0;
  // The range test needs kRun to kSpit to be consecutive state numbers with nothing but attacks
  // between them.
  const bool busy = state >= kRun && state <= kSpit;
  // An attack in progress is not interrupted, and a blow under m_bNoDamage causes no flinch. Death
  // overrides both.
  if (Dead() || (!busy && !m_bNoDamage)) {
    // Indexed by the side struck. StateFlinch later reads the motion back: 7 answers with a run,
    // the other three with a swipe.
    static const uint32_t kFlinchMotion[4] = {5, 7, 4, 6};
    PlayFrom(*this, kFlinchMotion[m_nHitSide & 3], 1.0f, 0.1f + GetRandomFloat(0.1f), true);
    state = kFlinch;
    m_nStepCounter = 0;
    m_fMoveSpeed = 1.5f;
  }
  m_cSense.m_bAlerted = 1;
  const VtgVector at = BlowPoint(*this, 0.15f, 0.85f, 15.0f, position, 1.0f);
  BossBlowReaction(*this, BlowCode(*this), at, BlowKind(*this));
  GatedSe(BlowClass(*this) != 0 ? 168 : 167, 1, position);
}

void CTBossBya::StartRoar() {
  Blend(*this, 14, 1.0f, 0.1f, true);
  // Think reads this value in its move branch and runs instead of roaring twice in a row.
  m_nLastAction = 6;
  state = kRoar;
  m_cSense.m_nTimer = 0;
  GatedSe(166, 1, position);
}

// Also called from StateRun itself to break out of a skid, so it must reset all the counters a run
// uses.
void CTBossBya::StartRun(float speed) {
  m_nLastAction = 4;
  state = kRun;
  Blend(*this, 0, 1.0f, 0.1f);
  m_fMoveSpeed = speed;
  // The heading of travel is kept apart from the facing; StateRun lets it lag behind the body.
  m_fHitYaw = Yaw(*this);
  m_nCooldown = 0;
  m_nStepCounter = 0;
  m_nOffAngle = 0;
  m_bSkidding = 0;
  // Between 20 and 109 frames off the target are put up with before the skid.
  m_nSkidAfter = uint16_t(20 + GetRandom(90));
}

void CTBossBya::StartSwipe() {
  m_nLastAction = 5;
  state = kSwipe;
  m_nStepCounter = 0;
  const float e = AngleError(*this);
  // The lunge grows with the error: 0.9 radians gives a speed of 1.8. Think swipes only below 1
  // radian, but a counterattack from StateFlinch has no such limit.
  m_fMoveSpeed = 2.0f * float(AbsError(e));
  m_fHitYaw = Yaw(*this);
  const bool small = AbsError(e) < 0.5;
  // The sign of the error picks the side and its size the motion, below or from 0.5 radians.
  // StateSwipe tells the striking hand by these numbers, so they must change together.
  Blend(*this, e < 0 ? (small ? 12 : 28) : (small ? 11 : 27), 1.0f, 0.1f, true);
  m_nCooldown = 0;
}

void CTBossBya::StartSpit() {
  Blend(*this, 26, 1.6f, 0.2f, true);
  m_nLastAction = 7;
  state = kSpit;
  m_cSense.m_nTimer = 0;
  m_nStepCounter = 0;
  // Lets StateSpit release one shot in this attack.
  m_bSpat = 0;
}

void CTBossBya::Stop() {
  Blend(*this, 18, 1.0f, 0.07f, true);
  m_cSense.m_nTimer = 0;
  m_cSense.m_nInterval = RandomWaitLimit();
  state = kIdle;
  m_bSkidding = 0;
}

void CTBossBya::Think() {
  // Counts the frames since the beast was last idle. StateDying times a sound by it, with the
  // flinch before the fall included.
  ++m_nSinceDecision;
  if (state != kIdle) return;
  m_nSinceDecision = 0;
  // While the target is busy the beast makes no decision, beyond a chance of three in a hundred
  // per frame to roar.
  if (TargetBusy(*this)) {
    if (GetRandom(100) < 3) StartRoar();
    return;
  }
  ReleaseAttacker(*this);
  const int32_t r = AiDecision(*this, 80.0f);
  if (r == kSenseMove) {
    SetEventFlagTo(kAwakeFlag, true);
    // Runs on an even toss. Otherwise it roars, unless the last action was a roar already.
    if (GetRandom(0) & 1)
      StartRun(1.0f);
    else if (m_nLastAction == 6)
      StartRun(1.0f);
    else
      StartRoar();
  } else if (r == kSenseAttack) {
    m_cSense.m_nTimer = 0;
    // Near and roughly ahead, the swipe is certain. Otherwise, below 80 units, a spit has one
    // chance in three, a run four in nine and a roar two in nine. From 80 on it is a run twice in
    // three, else a roar.
    const float d = TargetDistance(*this);
    if (AbsError(AngleError(*this)) < 1.0 && d < 52.0f)
      StartSwipe();
    else if (d < 80.0f && GetRandom(3) == 0)
      StartSpit();
    else if (GetRandom(3) != 0)
      StartRun(1.0f);
    else
      StartRoar();
  }
}

uint32_t CTBossBya::StateSetUp() {
  CMActorHits* hits = GetActorHits();
  for (int i = 0; i < kParts; ++i) {
    const int32_t n = FindNode(*this, kPartNodes[i]);
    // The number is kept in eight bits, so a node from 128 up counts as missing, like one not
    // found, and is stored as -1.
    m_aPartNode[i] = n >= 0 && n < 128 ? int8_t(n) : int8_t(-1);
    // Filled before the spheres are added below, so that they start on the body.
    if (m_aPartNode[i] >= 0) NodeWorldMatrix(*this, n, &m_aPart[i]);
  }
  for (int i = 0; i < 4; ++i) {
    const int32_t n = FindNode(*this, kFeet[i]);
    m_aFeet[i] = n >= 0 && n < 128 ? int8_t(n) : int8_t(-1);
  }
  if (hits) {
    m_pHitObj = hits->AddSphere(&m_aPart[kNeck], 4, this, 9.0f);
    hits->ChangeFlags(m_pHitObj, 0x10, 0);  // only hands the parts' blows on
    for (int i = 0; i < kParts; ++i) {
      // A node the model lacks leaves its part out.
      if (m_aPartNode[i] < 0) continue;
      m_aSphere[i] = hits->AddSphere(&m_aPart[i], 4, this, kPartRadius[i]);
      hits->ChangeFlags(m_aSphere[i], 0x1000000, 0);
    }
  }
  // The shadow is given the addresses of the position, the spine's place and the alpha. The alpha
  // lets it fade along with the body.
  if (CTParticle* s = SpawnFollowingParticleWithAlpha(4, 1, &position, &m_aPart[kSpine].col[3], &alpha)) {
    s->m_vScale = {50, 36, 36, s->m_vScale.w};
    s->m_vColor.w = 0.6f;
    s->m_nFlags |= 0x4000;
    s->m_pOwner = this;
    m_pShadow = ParticleRef(s);
  }
  CMEnemyWorld* w = GetEnemyWorld();
  // Starts the camera's smoothed points where they belong, so it does not sweep in from elsewhere.
  // The target, if there is one, takes precedence over the player's position.
  if (const VtgVector* p = w ? w->PlayerPosition() : nullptr) m_vCamFocusA = *p;
  if (const VtgVector* t = TargetPosition(*this)) m_vCamFocusA = *t;
  m_vCamFocusB = position;
  const VtgVector* eye = CameraEyePosition();
  m_vEye = eye ? *eye : VtgVector{position.x, position.y - 40.0f, position.z + 100.0f, 0};
  // Set-up runs once; leaving kSetUp also opens ProcessHit's part test and UpdateExtras.
  state = kAsleep;
  return 0;
}

uint32_t CTBossBya::StateIdle() {
  KeepIdleMotion(*this, 18, 0.1f);
  return 0;
}

// Nearness wakes the beast here. A blow does too, through OnHit, because sleep is not one of the
// busy states.
uint32_t CTBossBya::StateAsleep() {
  StateIdle();
  // The sound motion starts at random, but not during a blend or while it is already playing.
  // StateIdle above brings motion 18 back afterwards.
  if (BlendDone(*this) && CurrentMotion(*this) != 14 && GetRandom(100) < 3) {
    Blend(*this, 14, 1.0f, 0.1f, true);
    GatedSe(165, 1, position);
  }
  if (TargetDistance(*this) < kWakeRange) state = kIdle;
  return 0;
}

uint32_t CTBossBya::StateFlinch() {
  m_fMoveSpeed *= 0.7f;
  m_cSense.m_nTimer = 0;
  // Death is tested before the counter, so a dying beast does not strike back.
  if (Dead()) {
    m_nHitGuard = 20;
  } else if (m_bCounter) {
    m_nHitGuard = 20;
    // The first half of the flinch is shown, then the counterattack cuts it short. The guard set
    // above covers the wait.
    if (Phase(*this) > 0.5f) {
      const int32_t m = CurrentMotion(*this);
      if (m == 5 || m == 6 || m == 4)
        StartSwipe();
      else
        StartRun(1.0f);
      return 0;
    }
  }
  if (!MotionEnded(*this)) return 0;
  if (Dead()) {
    Blend(*this, 23, 1.0f, 0.1f, true);
    state = kDying;
    // StateDying uses this counter for its one-time change to the materials.
    m_nStepCounter = 0;
    GatedSe(169, 1, position);
  } else {
    m_cSense.m_nInterval = RandomWaitLimit();
    state = kIdle;
  }
  return 0;
}

void CTBossBya::Dust(int foot) {
  if (m_aFeet[foot] < 0) return;
  const VtgVector at = NodePoint(*this, m_aFeet[foot], 0, 0, 0);
  // Set 3 units below the node, nearer the ground.
  const VtgVector low{at.x, at.y + 3.0f, at.z, 1};
  if (CTParticle* p = SpawnParticle(1, 1, &low)) {
    p->m_vColor = {0.7f, 0.6f, 0.5f, 0};
    p->m_vScale = {15, 15, 15, p->m_vScale.w};
  }
}

uint32_t CTBossBya::StateRun() {
  const int32_t m = CurrentMotion(*this);
  if ((m == 2 && m_fMoveSpeed > 3.5f) || (m == 21 && Phase(*this) > 0.8f)) Blend(*this, 0, 1.0f, 0.1f);
  if (CurrentMotion(*this) == 0 && motion) {
    // Ties the gait to the ground speed: 4 units per frame play at normal speed, and the run's top
    // speed of 7 at 1.75.
    motion->SetSpeed(std::fmin(0.25f * m_fMoveSpeed, 4.0f));
    if (m_nTick8 % 16 == 0) GatedSe(170, 0, position);
  }
  // Measured before the move. The test near the end compares it with the new distance to see
  // whether the beast is drawing away.
  const float d = TargetDistance(*this);
  // Travel follows m_fHitYaw, not the facing, so the body can turn while the momentum carries on.
  MoveWithParts({m_fMoveSpeed * std::cos(HeadingOfYaw(m_fHitYaw)), 0, m_fMoveSpeed * std::sin(HeadingOfYaw(m_fHitYaw)),
                 0});
  const float err = AngleError(*this);
  // Adds up over the whole run and is not lowered when the target comes back in view.
  if (AbsError(err) > 0.5) ++m_nOffAngle;
  // After 20 frames off the target the beast skids if it is close, has run away from it for over
  // 20 frames, or has used up its patience. With m_nSkidAfter at 60 and the target far off, that
  // is the 61st frame. Once motion 10 plays, the skid continues by itself.
  const bool skid = (m_nOffAngle > 20 && (d < 50.0f || m_nStepCounter > 20 || m_nSkidAfter < m_nOffAngle)) ||
                    CurrentMotion(*this) == 10;
  m_bSkidding = skid ? 1 : 0;
  if (skid) {
    if (CurrentMotion(*this) != 10) {
      BlendFrom(*this, 10, 1.0f, 0.1f, 0.25f, true);
      GatedSe(171, 1, position);
    }
    // From 7, about 18 frames bring it below 3.5, where the random ways out begin.
    m_fMoveSpeed -= 0.2f;
    if (m_fMoveSpeed <= 0.18f) {
      Stop();
      return 0;
    }
    // Each slow frame has a chance of 15 in 100 to end the skid. With the target beyond 80, three
    // in five of these turn into a new run at speed 3; the rest stop.
    if (m_fMoveSpeed < 3.5f && GetRandom(100) < 15) {
      if (d > 80.0f && GetRandom(5) < 3)
        StartRun(3.0f);
      else
        Stop();
      return 0;
    }
    // Heading closes 2 percent of the gap to the facing, against 10 percent in a steady run, so
    // the skid drifts almost straight on. The turn rate falls with the speed.
    m_fHitYaw = WrapAngle(m_fHitYaw + 0.02f * GetAngleDelta(m_fHitYaw, Yaw(*this)));
    TurnByDelta(*this, err, 0.3f * m_fMoveSpeed, 0.4f);
  } else {
    const float ph = Phase(*this);
    // Steers only in this part of the stride and beyond 60 units. Closer in it holds its line, so
    // it can run past a target that steps aside.
    if (d > 60.0f && ph >= 0.7f && ph < 0.9f) {
      m_fHitYaw = WrapAngle(m_fHitYaw + 0.1f * GetAngleDelta(m_fHitYaw, Yaw(*this)));
      TurnByDelta(*this, err, 0.3f, 0.5f);
    }
    // From 1 to the top speed of 7 takes 40 frames.
    m_fMoveSpeed = std::fmin(m_fMoveSpeed + 0.15f, 7.0f);
  }
  if (m_nCooldown > 0) --m_nCooldown;
  if (m_nCooldown == 0 && m_fMoveSpeed > 3.5f) {
    if (AttackSphere(Centre(m_aPart[kHead]), 3, 2, 14, nullptr)) {
      if (GetRandom(0) & 1) m_nOffAngle = 300;  // the next frame skids
      // Sixteen frames without an attack, so one pass of the head does not hit on each frame.
      m_nCooldown = 16;
    }
  }
  if (TargetDistance(*this) > d && m_fMoveSpeed > 3.5f) ++m_nStepCounter;
  const float ph = Phase(*this);
  // The feet raise dust early in the stride and the hands late, matching their order in kFeet. A
  // skid raises it at all four.
  if ((ph >= 0.2f && ph < 0.35f) || skid) Dust(0), Dust(1);
  if ((ph >= 0.7f && ph < 0.9f) || skid) Dust(2), Dust(3);
  return 0;
}

uint32_t CTBossBya::StateSwipe() {
  if (m_nStepCounter == 0) {
    m_nStepCounter = 1;
    // Forgets the handle of an earlier swipe, so this one can make its own effect.
    g_claw = {};
  }
  const float ph = Phase(*this);
  if (ph >= 0.8f) {
    state = kIdle;
    return 0;
  }
  if (m_nCooldown > 0) --m_nCooldown;
  if (m_nCooldown == 0 && ph > 0.3f && ph <= 0.5f) {
    const int32_t m = CurrentMotion(*this);
    const int8_t hand = m_aFeet[m == 12 || m == 28 ? 3 : 2];
    if (hand >= 0) {
      // The matrix is shared with the claw effect and is refreshed only inside this window.
      NodeWorldMatrix(*this, hand, &g_clawMatrix);
      CMEffectMng* fx = CMEffectMng::Get();
      // Without this test a new effect and sound would be started on each frame of the window.
      if (fx && !fx->IsAlive(g_claw)) {
        if (CTEffect* e = fx->CreateEffectEx(120, &g_clawMatrix, nullptr)) g_claw = {e, e->GetSerial()};
        GatedSe(172, 1, position);
      }
      if (AttackSphere(Centre(g_clawMatrix), 4, 0, 14, nullptr)) {
        // Holds further attacks off for 32 frames after a hit.
        m_nCooldown = 32;
        m_nHitStop = 1;
      }
    }
  }
  TurnByDelta(*this, AngleError(*this), 0.3f, 0.4f);
  // The lunge starts after the blow has begun and loses 0.2 per frame. A speed of 1.8 is spent in
  // nine frames and covers about 9 units.
  if (ph >= 0.4f) {
    MoveWithParts({m_fMoveSpeed * std::cos(HeadingOfYaw(m_fHitYaw)), 0,
                   m_fMoveSpeed * std::sin(HeadingOfYaw(m_fHitYaw)), 0});
    m_fMoveSpeed = std::fmax(m_fMoveSpeed - 0.2f, 0.0f);
  }
  return 0;
}

uint32_t CTBossBya::StateRoar() {
  if (Phase(*this) >= 0.8f) state = kIdle;
  return 0;
}

uint32_t CTBossBya::StateSpit() {
  const float ph = Phase(*this);
  // The flag makes this a single shot, since the phase stays past 0.52 for many frames.
  if (!m_bSpat && ph > 0.52f) {
    m_bSpat = 1;
    const VtgVector at = Centre(m_aPart[kHead]);
    const VtgVector f = FacingDirection(Yaw(*this));
    // Two units per frame forward and 0.3 upward, starting from the head's hit sphere.
    if (CTParticle* p = SpawnParticleWithVelocity(94, 1, &at, 2 * f.x, -0.3f, 2 * f.z, 0)) {
      p->m_vColor = {0.2f, 1.0f, 0.2f, 1.0f};
      p->m_pOwner = this;
    }
    GatedSe(165, 1, position);
  }
  if (ph >= 0.8f) state = kIdle;
  return 0;
}

uint32_t CTBossBya::StateDying() {
  m_nHitGuard = 20;
  if (m_nSinceDecision == 115) GatedSe(115, 2, position);
  // m_bFaded latches the fade: once begun it goes on, even if the motion's phase drops back below
  // 0.7.
  if (Phase(*this) <= 0.7f && !m_bFaded) return 0;
  m_bFaded = 1;
  if (m_nStepCounter == 0) {
    m_nStepCounter = 1;
    // The fading body writes no depth (nor alpha).
    VtgModel__WriteEachLayer(model, [](uint8_t* l) { l[kVtgLayerWriteMask] = 24; });
  }
  const uint32_t nodes = motion ? motion->nodeCount : 0;
  // More sparks as the body thins: 2 at full alpha, 9 at one half, and 16 at zero, where the limit
  // applies.
  const int n = std::min(int((1.2f - alpha) * 14.0f), 16);
  for (int i = 0; nodes && i < n; ++i)
    if (CTParticle* p = DeathSpark(*this, GetRandom(nodes), {0.2f, 1.0f, 1.0f, 1.0f}, 4)) p->m_fPhase += 1.0f;
  // A hundred frames from full alpha, held at zero.
  alpha = std::fmax(alpha - 0.01f, 0.0f);
  if (alpha <= 0.0f) {
    DropEnemyItems(*this);
    SetBattleBytes(0);
    TestAndSetDefeatFlag(467);
    // Leaving the state here keeps the drop and the defeat flag to one time. The parts then get
    // the flag that m_pHitObj has carried since set-up.
    state = kGone;
    PartFlags(0x10, 0);
  }
  return 0;
}

uint32_t CTBossBya::StateGone() {
  if (CMEnemyWorld* w = GetEnemyWorld()) w->SetBossCameraWord(1);
  m_bCameraOn = 0;
  return 0;
}

void CTBossBya::OverrideBones() {
  const bool looking = (state == kIdle || state == kAsleep || (state >= kRun && state <= kSpit)) &&
                       TargetDistance(*this) < 200.0f;
  if (looking) {
    // Aims for nine tenths of the error, at most 1 radian. The head closes a tenth of what remains
    // per frame: with 1 wanted it goes from 0 to 0.1, then 0.19.
    const float want = ClampAbs(0.9f * AngleError(*this), 1.0f);
    m_fHeadYaw += ClampAbs(0.1f * (want - m_fHeadYaw), 0.2f);
  } else {
    // Drifts back to straight ahead by 3 percent per frame instead of snapping.
    m_fHeadYaw *= 0.97f;
  }
  if (!motion || !motion->poses || !motion->boneMap) return;
  auto turn = [&](int8_t t, float angle) {
    // A track of -1, or one past the count in boneMap[0], is left alone.
    if (t < 0 || uint32_t(t) >= motion->boneMap[0]) return;
    // A turn about the y axis; a quaternion holds the sine and cosine of half the angle.
    const VtgQuat q{0, std::sin(angle * 0.5f), 0, std::cos(angle * 0.5f)};
    VtgQuat& r = motion->poses[t].rotation;
    VtgQuat out;
    VtgQuat__Mul(&out, &r, &q);
    r = out;
  };
  turn(m_nHeadTrack, m_fHeadYaw);
  // The neck takes three tenths of the head's angle, so the bend is spread over both.
  turn(m_nNeckTrack, 0.3f * m_fHeadYaw);
}

void CTBossBya::GroundAndTilt() {
  const float a = HeadingOfYaw(Yaw(*this));
  auto probe = [&](float angle, float out, float up, VtgVector* hit) {
    const VtgVector p{position.x + out * std::cos(angle), position.y - up, position.z + out * std::sin(angle), 0};
    CTActorContact c{};
    if (!GroundRay(*this, kKindMapMask, p, kDown, &c)) return false;
    *hit = {c.point[0], c.point[1], c.point[2], 0};
    return true;
  };
  VtgVector q0, q1, q2;
  // Two points 27 degrees either side of the front, 18 out, and one 8 behind. If a probe misses,
  // the last tilt stays in force.
  if (probe(a + 0.4712f, 18, 12, &q0) && probe(a - 0.4712f, 18, 12, &q1) && probe(a + kKindPi, 8, 16, &q2)) {
    // Two edges of the probe triangle; their cross product is the ground's normal. Swapping the
    // probes would flip its sign.
    const VtgVector u{q1.x - q0.x, q1.y - q0.y, q1.z - q0.z, 0}, v{q2.x - q1.x, q2.y - q1.y, q2.z - q1.z, 0};
    VtgVector n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x, 0};
    const float l = Len(n.x, n.y, n.z);
    // Probes in one line give a zero normal, which must not be divided by.
    if (l > 0) {
      n = {n.x / l, n.y / l, n.z / l, 0};
      MakeQuatFromUnitDirection(&m_qTilt, &n, Yaw(*this));
    }
  }
  // While the beast moves upward it is not pulled down to the ground.
  if (m_fFallSpeed < 0) return;
  CTActorContact c{};
  // A sphere of radius 15 centred 14.85 above the position reaches 0.15 below it, enough to keep
  // contact while standing.
  const VtgVector centre{position.x, position.y - 14.85f, position.z, 0};
  if (GroundSupport(*this, kKindMapMask, centre, 15.0f, &c)) {
    // On flat ground the normal's y is -1, so contact at y = 100 puts the position at 99.999, just
    // clear of the surface.
    position.y = c.point[1] + 15.001f * c.normal[1] + 15.0f;
    m_fFallSpeed = 0;
    VtgQuat out;
    VtgQuat__Slerp(&out, &m_qOrientation, &m_qTilt, 0.9f);
    m_qOrientation = out;
    return;
  }
  c = {};
  // No support: a ray from nearly 30 above looks for ground. With none below, the fall speed is
  // reset so that it cannot build up. Ground more than 5 above the position lifts the beast onto
  // it.
  if (!GroundRay(*this, kKindMapMask, {position.x, position.y - 29.85f, position.z, 0}, kDown, &c)) {
    m_fFallSpeed = 0;
  } else if (c.point[1] < position.y - 5.0f) {
    position.y = c.point[1];
  }
}

void CTBossBya::UpdateExtras() {
  TraceBoss("bya", *this);
  if (state == kSetUp) return;
  if (m_nHitGuard == 0) PartFlags(0, 8);
  // The order matters: gravity first, then the ground correction, then the part matrices, so the
  // spheres sit on the corrected body.
  m_fFallSpeed += 0.14f;
  position.y += m_fFallSpeed;
  GroundAndTilt();
  for (int i = 0; i < kParts; ++i) {
    if (m_aPartNode[i] < 0) continue;
    NodeWorldMatrix(*this, m_aPartNode[i], &m_aPart[i]);
    // The sphere centres are lowered from the node by kPartDrop, on this copy of the matrix and
    // not in the skeleton.
    m_aPart[i].col[3].y += kPartDrop[i];
  }
  if (m_bCameraOn && IsEventFlagSet(kCameraFlag)) {
    // Two easing steps per frame: each closes a tenth of the gap to the focus points, so 0.81 of
    // it is left.
    UpdateBossCamera();
    UpdateBossCamera();
  }
}

void CTBossBya::UpdateBossCamera() {
  if (IsEventFlagSet(kCameraDoneFlag)) return;
  CMEnemyWorld* w = GetEnemyWorld();
  if (!w) return;
  w->SetBossCameraWord(0);
  if (const VtgVector* t = TargetPosition(*this)) {
    m_vCamFocusA = {m_vCamFocusA.x + (t->x - m_vCamFocusA.x) * 0.1f, m_vCamFocusA.y + (t->y - m_vCamFocusA.y) * 0.1f,
                    m_vCamFocusA.z + (t->z - m_vCamFocusA.z) * 0.1f, 0};
  }
  m_vCamFocusB = {m_vCamFocusB.x + (position.x - m_vCamFocusB.x) * 0.1f,
                  m_vCamFocusB.y + (position.y - m_vCamFocusB.y) * 0.1f,
                  m_vCamFocusB.z + (position.z - m_vCamFocusB.z) * 0.1f, 0};
  const VtgVector& A = m_vCamFocusA;
  const VtgVector& Bf = m_vCamFocusB;
  // Looks at a point 35 percent of the way from the target to the beast, raised by 5.
  m_vLook = {0.35f * Bf.x + 0.65f * A.x, 0.35f * Bf.y + 0.65f * A.y - 5.0f, 0.35f * Bf.z + 0.65f * A.z, 1};
  // The camera looks along z, so a sideways gap needs more room and counts 2.5 times. A gap of 100
  // in x alone gives 175, within the limits of 90 and 500.
  const float want = std::fmin(std::fmax(0.7f * Len(2.5f * (Bf.x - A.x), Bf.y - A.y, Bf.z - A.z), 90.0f), 500.0f);
  // The rate climbs while the camera has to pull back and sinks while it closes in, so it backs
  // off quickly and returns slowly.
  if (m_fCamDist < want) {
    if (m_fCamRate < 0.3f) m_fCamRate += 0.02f;
  } else if (m_fCamRate > 0.03f) {
    m_fCamRate -= 0.02f;
  }
  m_fCamDist += (want - m_fCamDist) * m_fCamRate;
  // Scales (0, 0.2, 1) to unit length, which puts the camera exactly m_fCamDist from the look
  // point, behind it and a little above.
  const float k = 1.0f / Len(0, 0.2f, 1);
  VtgVector wp{m_vLook.x, m_vLook.y - m_fCamDist * 0.2f * k, m_vLook.z - m_fCamDist * k, 1};
  // Wide views sit lower and close ones higher: 500 adds 5 to y, 90 takes off 3.2.
  wp.y += 0.02f * (want - 250.0f);
  // Map between the look point and the camera: keep the distance but swing
  // the camera toward where the map was met, lifted to the camera's height.
  VtgVector hit{};
  COFieldProc* field = GetFieldProc();
  const VtgVector out{wp.x - m_vLook.x, wp.y - m_vLook.y, wp.z - m_vLook.z, 0};
  if (field && field->QueryModelsPoint(kCameraMapMask, m_vLook, out, &hit)) {
    const VtgVector toward{hit.x - m_vLook.x, wp.y - m_vLook.y, hit.z - m_vLook.z, 0};
    const float len = Len(toward.x, toward.y, toward.z);
    if (len > 0) {
      // Stretches the new direction to the old length, so the swing changes the angle and not the
      // distance.
      const float k = Len(out.x, out.y, out.z) / len;
      wp = {m_vLook.x + toward.x * k, m_vLook.y + toward.y * k, m_vLook.z + toward.z * k, 1};
    }
  }
  m_vWanted = wp;
  m_vEye = {m_vEye.x + (wp.x - m_vEye.x) * 0.2f, m_vEye.y + (wp.y - m_vEye.y) * 0.2f,
            m_vEye.z + (wp.z - m_vEye.z) * 0.2f, 0};
  const float dl = Len(m_vLook.x - wp.x, m_vLook.y - wp.y, m_vLook.z - wp.z);
  // The view direction comes from the wanted point, not from the eased eye. If that point meets
  // the look point, a fixed direction avoids dividing by zero.
  const VtgVector dir = dl > 0 ? VtgVector{(m_vLook.x - wp.x) / dl, (m_vLook.y - wp.y) / dl, (m_vLook.z - wp.z) / dl, 0}
                               : VtgVector{0, 0, 1, 0};
  w->SetBossCamera(m_vEye, dir);
}

CTObj* MakeBossBya(const EnemyMakeArgs& args) { return MakeLargeKind<CTBossBya>(args); }

}  // namespace enemies
