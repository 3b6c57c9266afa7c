// The common enemy's entrances, its hit callback, the hook before every
// state (fade-in and the defeat dissolve) and its companion model.
#include <algorithm>
#include <cmath>

#include "actors/CTParticleSpawn.h"
#include "actors/CTVoiceTable.h"
#include "particles/CTParticle.h"
#include "core/Random.h"
#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyState.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"

namespace enemies {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi * 0.5f;
// Group 4 sets both for its leap. StateRunIn and StateLeapIn must clear them at the end, or the
// enemy would go on without ground and wall checks.
constexpr uint32_t kEntranceFlags = actors::AF_NO_GROUND | actors::AF_NO_WALLS;

// The list is built at the first call, so it exists whenever the first enemy registers.
std::vector<CTCommonEnemy*>& Live() {
  static std::vector<CTCommonEnemy*> live;
  return live;
}

// The landed flag wins over the airborne one. An entrance must therefore clear AF_LANDED when it
// starts, or its state would count as landed on the first call.
bool Airborne(uint32_t flags) { return (flags & actors::AF_AIRBORNE) && !(flags & actors::AF_LANDED); }

}  // namespace

const std::vector<CTCommonEnemy*>& LiveCommonEnemies() { return Live(); }

// Removal keeps the order of the remaining enemies and does nothing for one that is not listed.
void RegisterLiveCommonEnemy(CTCommonEnemy* e, bool live) {
  auto& v = Live();
  if (live)
    v.push_back(e);
  else
    v.erase(std::remove(v.begin(), v.end(), e), v.end());
}

void CTCommonEnemy::SpawnLeaf() {
  // Spawns on even frames after 0, so on 2, 4, 6 and so on, and only for the groups that
  // StartGroupEntrance marked.
  if (!m_bEntrance || rec.frame == 0 || (rec.frame & 1)) return;
  actors::CTParticleRequest q;
  q.kind = 66, q.textureSet = 47;
  q.position = rec.headPos;
  q.owner = this;
  actors::SpawnParticle(q);
}

void CTCommonEnemy::SpawnLandingDust() {
  actors::CTParticleRequest q;
  q.kind = 76, q.textureSet = 1;
  q.position = position;
  q.size = {12, 12, 12, 0};
  for (int32_t i = 0; i < 4; ++i) {
    // Spreads four particles a quarter turn apart: i = 1 gives an angle of pi/2 and a velocity of
    // about (0, -0.1, 0.4). Negative y is upward.
    const float a = float(i) * kHalfPi;
    q.velocity = {std::cos(a) * 0.4f, -0.1f, std::sin(a) * 0.4f, 0};
    actors::SpawnParticle(q);
  }
}

// Groups 6 to 10 start like groups 1 to 5 but with the leaf particles, so group 8 starts as 3.
// Groups from 12 up reach the default case and keep their present state.
void CTCommonEnemy::StartGroupEntrance() {
  actors::ActorRecord& r = rec;
  const uint8_t g = m_nGroup;
  const uint8_t base = g >= 6 && g <= 10 ? uint8_t(g - 5) : g;
  if (g >= 6 && g <= 10) m_bEntrance = 1;
  if (base == 1 || base == 2 || base == 4 || base == 5) m_bHoldUntilHit = 0;
  switch (g >= 12 ? 12 : base) {
    case 0:
      PlaySlot(GetIdleMotion(), 1.0f, -1.0f, 0.0f, false);
      r.state = kStateChase;
      m_vStuckPoint = position, m_fStuckDistance = 0, m_nStuckChecks = 0;
      PlayVoice(13, &position, 0);
      m_fLastDistance = 99999.0f;
      break;
    case 1:
      PlaySlot(GetRunMotion(), 2.0f, -1.0f, 0.0f, false);
      r.speed = r.maxSpeed;
      r.state = kStateRunIn;
      // StateRunIn counts this down once a call, so the run lasts at most 40 calls.
      m_nComboStep = 40;
      r.flags |= actors::AF_NO_WALLS;
      PlayVoice(13, &position, 0);
      break;
    case 2:
    case 3: {
      const float keep = r.speed;
      r.speed = 0;
      MoveForward(r);
      // Group 3 leaps on the spot. Its zero speed also makes StateLeapIn finish in state 1 instead
      // of kStateStop.
      r.speed = base == 2 ? 0.7f * r.maxSpeed : 0.0f;
      (void)keep;
      r.velocity.y = -1.3f;
      r.state = kStateLeapIn;
      PlayRole(26, 1.0f, -1.0f, true);
      SpawnLandingDust();
      if (base == 2) r.flags |= actors::AF_AIRBORNE | actors::AF_NO_WALLS;
      r.flags &= ~actors::AF_LANDED;
      PlayVoice(16, &position, 0);
      break;
    }
    case 4:
      r.speed = 0.7f * r.maxSpeed;
      r.velocity.y = -0.6f;
      // Group 5 comes here from its run with the state still kStateRunIn, so the leap blends in
      // over it; otherwise the negative blend cuts straight to the motion.
      if (r.state == kStateRunIn)
        PlayRole(26, 1.0f, 0.2f, true);
      else
        PlayRole(26, 1.0f, -1.0f, true);
      r.state = kStateLeapIn;
      SpawnLandingDust();
      r.flags |= actors::AF_AIRBORNE | kEntranceFlags;
      r.flags &= ~actors::AF_LANDED;
      // StateLeapIn counts this down and turns the ground check back on at zero, so the leap can
      // pass through floors at first.
      m_nComboStep = 30;
      PlayVoice(16, &position, 0);
      break;
    case 5:
      PlaySlot(GetRunMotion(), 1.5f, -1.0f, 0.0f, false);
      r.speed = 0.7f * r.maxSpeed;
      r.state = kStateRunIn;
      m_nComboStep = 15;
      break;
    case 11: {
      alpha = 0.05f;
      r.speed = 0;
      // Lifts the enemy 6 units, since negative y is up, so that StateSpinIn has a height to sink
      // from.
      VtgVector lift{0, -6.0f, 0, 0};
      MoveWithCollision(&lift);
      r.velocity.y = 0.2f;
      r.flags |= actors::AF_AIRBORNE;
      r.flags &= ~actors::AF_LANDED;
      r.state = kStateSpinIn;
      m_nComboStep = 0;
      PlayRole(26, 1.0f, -1.0f, true);
      fadeGlow = 0;
      CreateTutProp();
      break;
    }
    default:
      break;
  }
}

void CTCommonEnemy::StartChase() {
  actors::ActorRecord& r = rec;
  motion.SetSpeedScaleFlag(0);
  m_cSense.m_nTimer = 0;
  m_cSense.m_nInterval = uint16_t(GetDecisionInterval() / 2);
  r.flags |= AF_ENGAGED;
  // While this flag is set, OnBodyHit returns at once, so blows do not break the start of the
  // entrance.
  ChangeSphereFlags(kBodyRecentlyHit, 0);
  r.hitFlag8Timer = 5;
  // This is the inverse of TurnTowardHeading: a yaw of 0 gives a heading of -pi/2, which turns
  // back into a goal yaw of 0. The entrance states therefore hold the present facing.
  r.moveYaw = WrapAngle(-kHalfPi - yaw);
  r.flags &= ~actors::AF_LANDED;
  distanceFade = 0;
  if (m_nGroup != 0) m_cSense.m_bAlerted = 1;
  // PreState leaves sub-type 6 out when it puts swords in hand, so the sword stays sheathed after
  // this.
  if (m_nSubType == 6 && sword.model) {
    SetSwordInHand(false);
    r.flags |= actors::AF_SHEATHED;
  }
  // Must come before StartGroupEntrance, which sets the mark again for groups 6 to 10.
  m_bEntrance = 0;
  StartGroupEntrance();
}

void CTCommonEnemy::StateRunIn() {
  actors::ActorRecord& r = rec;
  MoveForward(r);
  TurnTowardHeading(r.moveYaw, 0.1f);
  Footsteps();
  SpawnLeaf();
  if (m_nComboStep > 0) --m_nComboStep;
  // The run ends when the countdown reaches zero, or earlier when the target is nearer than 48.
  // Group 5 ignores the distance, and without a target the full count is run.
  if (m_nComboStep != 0) {
    if (m_nGroup == 5 || !m_cSense.m_pTarget || SenseDistance(m_cSense) >= 48.0f) return;
  }
  // The second stage of group 5: it turns into group 4 and starts again from StartChase. The state
  // must still be kStateRunIn here, because the leap picks its blend by it.
  if (m_nGroup == 5) {
    m_nGroup = 4;
    StartChase();
    return;
  }
  r.state = kStateStop;
  PlaySlot(GetStopMotion(), 1.0f, 0.1f, 0.0f, true);
  actors::PlaySe3D(10, position);
  r.flags &= ~kEntranceFlags;
}

void CTCommonEnemy::StateLeapIn() {
  actors::ActorRecord& r = rec;
  MoveForward(r);
  TurnTowardHeading(r.moveYaw, 0.1f);
  r.hitFlag8Timer = 2;
  ChangeSphereFlags(kBodyRecentlyHit, 0);
  // Cuts a long countdown short. A value of 20 becomes 2 here and 1 on the decrement below, so the
  // next call clears AF_NO_GROUND. A count already below 3 is left to run out.
  if (r.frame >= 5 && shadows[0] && (*shadows[0] & 1) && m_nComboStep >= 3) m_nComboStep = 2;
  SpawnLeaf();
  if (m_nComboStep != 0 && --m_nComboStep == 0) r.flags &= ~actors::AF_NO_GROUND;
  if (Airborne(r.flags)) return;
  SpawnLandingDust();
  PlaySlot(GetLandMotion(), 1.0f, 0.34f, 0.0f, true);
  r.flags &= ~kEntranceFlags;
  r.hitFlag8Timer = 1;
  r.state = r.speed != 0.0f ? kStateStop : 1;
  // Snap onto the ground; an enemy that landed outside every floor goes.
  float y = 0;
  // The first query starts 1 above the enemy; the second starts 16 above, which still finds a
  // floor that the enemy has sunk into.
  if (GroundBelow(kSenseGroundMask, {position.x, position.y - 1.0f, position.z, 1}, &y) ||
      GroundBelow(kSenseGroundMask, {position.x, position.y - 16.0f, position.z, 1}, &y))
    position.y = y;
  else
    RequestRemove();
}

void CTCommonEnemy::StateSpinIn() {
  actors::ActorRecord& r = rec;
  // Holds the fall at 0.1 for the first 30 calls, so the enemy sinks slowly; after that the
  // velocity is left to the movement code.
  if (m_nComboStep < 30) ++m_nComboStep, r.velocity.y = 0.1f;
  MoveForward(r);
  alpha = std::min(alpha + 0.007f, 1.0f);
  yaw = WrapAngle(yaw + 1.11f);
  // The glow falls as the enemy appears: 1.9 at alpha 0.05 and 0 at alpha 1.
  fadeGlow = 2.0f - 2.0f * alpha;
  r.hitFlag8Timer = 2;
  ChangeSphereFlags(kBodyRecentlyHit, 0);
  if (Airborne(r.flags)) return;
  SpawnLandingDust();
  PlaySlot(GetLandMotion(), 1.0f, 0.34f, 0.0f, true);
  r.state = kStateSpinOut;
  m_fSpinSpeed = 1.11f;
}

// Slows the turn by 0.06 a call from the 1.11 set at landing: after 18 calls 0.03 is left, and the
// 19th goes below zero and ends the entrance. Only then are the companion released and state 1
// entered.
void CTCommonEnemy::StateSpinOut() {
  actors::ActorRecord& r = rec;
  alpha = std::min(alpha + 0.02f, 1.0f);
  yaw = WrapAngle(yaw + m_fSpinSpeed);
  fadeGlow = 2.0f - 2.0f * alpha;
  r.hitFlag8Timer = 2;
  ChangeSphereFlags(kBodyRecentlyHit, 0);
  m_fSpinSpeed -= 0.06f;
  if (m_fSpinSpeed < 0) {
    ReleaseTutProp();
    r.hitFlag8Timer = 1;
    r.state = 1;
  }
}

// The part starts at the node's place in the world. With a negative node or no matrices it starts
// at the enemy's own matrix.
void CTCommonEnemy::BreakOff(int16_t node, const char* modelName, int32_t mode, const VtgVector& velocity,
                             const VtgVector& spin) {
  CMEnemyWorld* w = GetEnemyWorld();
  if (!w) return;
  VtgMatrix at = world;
  if (node >= 0 && motion.worldMatrices) VtgMath__MtxMul(&at, &world, &motion.worldMatrices[node]);
  w->BreakOffPart(modelName, mode, at, velocity, spin, scale.x, position.y);
}

void CTCommonEnemy::ThrowBomb(const VtgVector& at, float throwYaw, const VtgVector& velocity, int32_t mode) {
  if (CMEnemyWorld* w = GetEnemyWorld()) w->ThrowBomb(at, throwYaw, velocity, mode, this);
}

void CTCommonEnemy::OnBodyHit(void* attackerSphere) {
  if (SphereFlags() & kBodyRecentlyHit) return;  // entrances and fresh hits stay untouched
  actors::ActorRecord& r = rec;
  // More than 30 frames without a blow ends the series, so only hits in quick succession add up.
  if (r.frame - m_nLastHitFrame > 30) m_nQuickHits = 0;
  // Sub-type 3 may answer with its club instead of taking the blow: about one time in ten at
  // first, and one in two after three quick hits. The return comes before ReceiveBlow, so this
  // blow is neither received nor counted.
  if (m_nSubType == 3 && IsAlive() && (m_nQuickHits >= 3 || GetRandom(5) == 0) && (GetRandom(0) & 1)) {
    ChangeSphereFlags(kBodyRecentlyHit, 0x80 | 0x8000);
    r.hitFlag8Timer = 8;
    StartClub();
    return;
  }
  // Must come before the shield and defeat tests, which read the hit points left after the blow.
  ReceiveBlow(attackerSphere);
  m_nLastHitFrame = r.frame;
  if (m_nQuickHits < 255) ++m_nQuickHits;
  m_bHoldUntilHit = 0;
  m_cSense.m_bAlerted = 1;
  // The shield breaks off at 80 percent or less. Setting shieldNode to -1 afterwards keeps later
  // blows from dropping it again.
  if (shieldNode >= 0 && status && status->GetHpPercent() <= 80) {
    EndGuard();
    const float a = GetRandomFloat(2 * kPi) - kPi, k = 1.0f + GetRandomFloat(0.7f);
    BreakOff(shieldNode, "tate.vtr", 12, {std::cos(a) * k, -1.0f - GetRandomFloat(1.5f), std::sin(a) * k, 0},
             {0, 0, 0, 0});
    m_nDroppedShield = shieldNode;
    shieldNode = -1;
  }
  if (status && status->hp <= 0) {
    if (m_bSwordFlag) CreateTutProp();
    if (swordNode >= 0) {
      CMActorHits* hits = ::GetActorHits();
      // The value is used as an angle, whatever the getter's name says. The sword flies the
      // opposite way: 0 sends it toward negative x at 1.5 to 2, and upward as well.
      const float a = hits && hitSphere ? hits->GetAttackPower(hitSphere) : 0.0f;
      const float k = 1.5f + GetRandomFloat(0.5f);
      BreakOff(swordNode, actors::GetSwordModelName(sword.row), 13,
               {-std::cos(a) * k, -2.5f - GetRandomFloat(1.5f), -std::sin(a) * k, 0}, {0, 0, 2.3f, 1.0f});
      // Saved because swordNode is cleared below, while the bomb still needs the node's matrix for
      // its starting point.
      const int16_t node = swordNode;
      m_nDroppedSword = swordNode;
      swordNode = -1;
      SetSwordInHand(false);
      sword.model = nullptr;
      if (m_nSubType == 6 && GetRandom(3) != 0) {
        VtgVector at = position;
        if (motion.worldMatrices) {
          VtgMatrix m;
          VtgMath__MtxMul(&m, &world, &motion.worldMatrices[node]);
          at = m.col[3];
        }
        ThrowBomb(at, WrapAngle(-kHalfPi - yaw), {0, 0, 0, 0}, 1);
      }
    }
  }
}

void CTCommonEnemy::PreState(actors::ActorRecord& r) {
  if (r.state != kStateBodyHit) {
    if (m_nSubType != 6 && sword.model) SetSwordInHand(true);
  }
  RebindEnemyTextures();
  // The gauge sets its own height when it starts; the tall codes lift it after.
  if (m_nSubType == 6 || m_nSubType == 3)
    if (CTParticleBase* gauge = hpGauge.Get(); gauge && gauge->m_nPhase >= 1)
      gauge->m_vOffset.y = m_nSubType == 6 ? -16.0f : -30.0f;
  if (r.flags & actors::AF_CULLED) {
    // Counts culled calls in a row and stops at 65535, so a long absence does not wrap to zero and
    // look like a short one.
    if (m_nOffScreen < 0xFFFF) ++m_nOffScreen;
  } else {
    m_nOffScreen = 0;
  }
  if (m_bSwordFlag && !IsAlive() && alpha <= 0.5f) {
    // Moves the glow 2 percent of the way to 2.15 in each call, so 1.0 becomes 1.023. The goal
    // lies above the cap of 2 so that the cap is really reached.
    fadeGlow = std::min(fadeGlow + (2.15f - fadeGlow) * 0.02f, 2.0f);
    const uint32_t nodes = model ? VtgModelFile__GetNodeCount(model) : 0;
    if (fadeGlow < 1.7f && nodes && motion.worldMatrices) {
      for (uint32_t k = 0; k < 3; ++k) {
        VtgMatrix m;
        // Takes three nodes a call and wraps around the model: with 20 nodes and a start at 18 the
        // grains come from 18, 19 and 0.
        VtgMath__MtxMul(&m, &world, &motion.worldMatrices[(m_nDissolveNode + k) % nodes]);
        actors::CTParticleRequest q;
        q.kind = 96;
        q.position = {m.col[3].x + GetRandomFloat(2) - 1, m.col[3].y - 0.5f, m.col[3].z + GetRandomFloat(2) - 1, 1};
        if (GetRandom(0) & 1) {
          q.textureSet = 1;
          q.colour = VtgVector{1.0f, 1.0f, 1.0f, 2.3f - fadeGlow};
        } else {
          q.textureSet = 77;
        }
        if (!Airborne(r.flags) && IsMotionEnded()) q.flags = 0x4000;
        q.owner = this;
        actors::SpawnParticle(q);
      }
      m_nDissolveNode = uint8_t(m_nDissolveNode + 3);
    }
  }
  const int32_t s = r.state;
  // The spin states raise alpha at their own slower rates, so the general fade-in must leave them
  // out.
  if (s != 4 && s != 5 && s != 7 && s != kStateSpinIn && s != kStateSpinOut) alpha = std::min(alpha + 0.05f, 1.0f);
}

// Keeps at most one companion, so StartGroupEntrance and OnBodyHit can both ask for it. The
// distance fade is turned off only when the companion was really made.
void CTCommonEnemy::CreateTutProp() {
  if (m_pTutProp) return;
  CommonColourCache& cache = GetCommonColourCache();
  CMEnemyWorld* w = GetEnemyWorld();
  if (!w) return;
  if (!cache.tutModel) cache.tutModel = CMPackage::FindDataAlt(w->PackageChain(), "tut_00.vtr");
  m_pTutProp = w->MakeCompanion(this, cache.tutModel);
  if (m_pTutProp) distanceFade = 0;
}

void CTCommonEnemy::ReleaseTutProp() {
  if (!m_pTutProp) return;
  if (CMEnemyWorld* w = GetEnemyWorld()) w->EndCompanion(m_pTutProp);
  // Cleared even without a world, so a repeated call, such as the destructor's after StateSpinOut,
  // does nothing.
  m_pTutProp = nullptr;
}

void CTCommonEnemy::DropItems() {
  if (CMEnemyWorld* w = GetEnemyWorld()) w->DropEnemyItems(this);
}

}  // namespace enemies
