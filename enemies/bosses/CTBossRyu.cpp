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
#include "enemies/bosses/BossKinds.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "iface/COFieldProc.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgMotion.h"

namespace enemies {

namespace {

using R = CTBossRyu;
using H = CTLargeEnemy::StateHandler;

const H kStates[R::kStateCount] = {
    static_cast<H>(&R::StateStart),     static_cast<H>(&R::StateIdle),          static_cast<H>(&R::StateFlinch),
    static_cast<H>(&R::StateWalk),      static_cast<H>(&R::StateCharge),        static_cast<H>(&R::StateTailSweep),
    static_cast<H>(&R::StateLightning), static_cast<H>(&R::StateLightning),     static_cast<H>(&R::StateRoar),
    static_cast<H>(&R::StateSummon),    static_cast<H>(&R::StateNone),          static_cast<H>(&R::StateSpare),
    static_cast<H>(&R::StateKnockDown), static_cast<H>(&R::StateTurn),          static_cast<H>(&R::StateBackOff),
    static_cast<H>(&R::StateDeath),     static_cast<H>(&R::StateWaitCommander), static_cast<H>(&R::StateDescend),
};

constexpr int32_t kFightFlag = 393;
constexpr int32_t kCommanderDownFlag = 394;
constexpr int32_t kDeadFlag = 418;
constexpr uint32_t kCommanderId = 0x40000009;
constexpr uint32_t kPlayerSide = 0x100c8b;
constexpr uint32_t kBeamMapMask = 0x74f04000;
const VtgVector kCommanderSpot{0, -10.53f, 56.07f, 1};
const char* const kBoltNodes[4] = {"Bone14_smplf", "g4", "Bone03_smplf", "g1"};

float Len(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VtgVector Sub(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
VtgVector Unit(const VtgVector& v) {
  const float l = Len(v);
  return l > 0 ? VtgVector{v.x / l, v.y / l, v.z / l, 0} : VtgVector{0, 0, 0, 0};
}
VtgVector Mix(const VtgVector& a, const VtgVector& b, float t) {
  return {a.x * t + b.x * (1 - t), a.y * t + b.y * (1 - t), a.z * t + b.z * (1 - t), 1};
}
float Rand(float lo, float hi) { return lo + KindRandomFloat(hi - lo); }

actors::CTPlayer* Player() {
  CMEnemyWorld* w = GetEnemyWorld();
  return w ? dynamic_cast<actors::CTPlayer*>(w->PlayerObject()) : nullptr;
}

// The dead dragon's materials stop writing depth as it fades.
void SetMaterialByte51(const VtgModelFile* model, uint8_t value) {
  if (!model) return;
  const VtgChunk* root = &model->root;
  for (uint32_t i = 0, n = VtgChunk__GetListCount(root, 0); i < n; ++i) {
    VtgChunk* material = VtgChunk__GetListItem(root, 0, i);
    for (uint32_t j = 0, layers = VtgMaterial__GetLayerCount(material); j < layers; ++j)
      if (uint8_t* l = VtgChunk__GetData(VtgMaterial__GetLayer(material, j))) l[51] = value;
    if (uint8_t* d = VtgChunk__GetData(material)) {
      uint16_t c;
      std::memcpy(&c, d + kVtgMaterialCounter, sizeof c);
      ++c;
      std::memcpy(d + kVtgMaterialCounter, &c, sizeof c);
    }
  }
}

void Colour(CTParticle* p, float r, float g, float b, float a) {
  if (p) p->m_vColor = {r, g, b, a};
}

}  // namespace

CTBossRyu::CTBossRyu(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const char* motionPrefix,
                     uint32_t motionCount)
    : CTLargeEnemy(model, package, pictures, motionPrefix, motionCount) {
  status = new CTCharStatus(77, 0);
  m_pStateTable = kStates;
  m_nStateCount = kStateCount;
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
  if (motion) {
    motion->Play(23, 1.0f);
    motion->Update();
    motion->ApplyPose();
    if (motion->motions && motion->motionCount && motion->motions[0]) {
      const int t = VtgMotion__FindTrack(motion->motions[0], "Bip01");
      m_nRootBone = t >= 0 && t < 128 ? int8_t(t) : int8_t(-1);
    }
    m_bRootLock = 1;
    m_bRootHeight = 0;
    if (m_nRootBone >= 0 && motion->poses && uint32_t(m_nRootBone) < motion->nodeCount)
      m_fRootHeight = motion->poses[m_nRootBone].translation.z;
  }
  CMEnemyWorld* w = GetEnemyWorld();
  if (w) w->SetBossCameraWord(0);
  m_nRootNode = FindNode(*this, "Bip01");
  m_nHeadNode = FindNode(*this, "Bip01 Head");
  if (auto* c = dynamic_cast<actors::CTPartyChar*>(w ? w->LoadPartyMember(kCommanderId, kCommanderSpot, 0) : nullptr)) {
    m_pCommander = c;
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
  KillParticlesFollowingIn(this, sizeof *this);
}

actors::CTPartyChar* CTBossRyu::Commander() const {
  if (!m_pCommander) return nullptr;
  auto* a = actors::CTValObj::AsActor(m_pCommander);
  return a && a->traceId == m_nCommanderId ? m_pCommander : nullptr;
}

bool CTBossRyu::Alive() const { return status && status->IsAlive() && status->GetHp() != 0; }

void CTBossRyu::EndBeam() {
  if (!m_pBeam) return;
  if (CMEnemyWorld* w = GetEnemyWorld()) w->EndSwordBeam(m_pBeam);
  m_pBeam = nullptr;
}

VtgVector CTBossRyu::PlayerSwordPoint() const {
  if (actors::CTPlayer* p = Player()) return {p->worldCopy.col[3].x, p->worldCopy.col[3].y, p->worldCopy.col[3].z, 1};
  const VtgVector* t = TargetPosition(*this);
  return t ? VtgVector{t->x, t->y, t->z, 1} : position;
}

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

void CTBossRyu::StartCloseAttack() {
  state = kTailSweep;
  const bool left = AngleError(*this) < 0;
  const bool second = (KindRandom(0) & 1) != 0;
  Blend(*this, left ? (second ? 17 : 18) : (second ? 19 : 20), 1.0f, 0.1f, true);
  m_vRootPrev = m_vRoot;
  m_bArmour = 1;
  m_nAttackStep = 0;
}

void CTBossRyu::RootStep(const VtgVector& extra) {
  VtgVector v{};
  GetRootMotionVelocity(&v);
  MoveBy({2 * v.x + extra.x, 2 * v.y + extra.y, 2 * v.z + extra.z, 0});
}

void CTBossRyu::Think() {
  if (state != kIdle || !BlendDone(*this) || !IsEventFlagSet(kFightFlag)) return;
  if (actors::CTPlayer* p = Player(); p && p->CheckBattleFlag() == 0) {
    p->inBattle = p->keepSwordOut = 1;
    if (CMEnemyWorld* w = GetEnemyWorld()) w->SetBossCameraWord(0);
  }
  m_bChargeHit = 0;
  ReleaseAttacker(*this);
  const int32_t r = TargetBusy(*this) ? kSenseNothing : AiDecision(*this, 80.0f);
  m_nTick = 0;
  const float d = AngleError(*this);
  const float dist = TargetDistance(*this);
  if (r == kSenseMove && AbsError(d) < 0.8) {
    if (dist < 50.0f)
      StartWalk();
    else
      StartCharge();
  } else if (r == kSenseNothing || r == kSenseMove) {
    if (!m_cSense.m_bAlerted) return;
    if (AbsError(d) > 0.8) {
      state = kTurn;
      Blend(*this, d < 0 ? 21 : 22, 2.0f, 0.07f, true);
    } else if (KindRandom(100) >= 96 && dist > 35.0f) {
      StartWalk();
    }
  } else if (r == kSenseAttack) {
    m_cSense.m_nTimer = 0;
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
  m_bCounter = (m_nHitCount % 16 == 0 || KindRandom(7) == 0) ? 1 : 0;
  // A blow that kills always brings the dragon down, armour or not: it would
  // fight on with no HP otherwise.
  if ((!m_bArmour && !m_bNoDamage) || !Alive()) {
    static const uint32_t kFlinchMotion[4] = {7, 9, 6, 8};
    if (motion) {
      motion->PlayOnce(kFlinchMotion[m_nHitSide & 3], 1.0f);
      motion->Update();
      if (m_nRootBone >= 0 && motion->poses && uint32_t(m_nRootBone) < motion->nodeCount)
        m_vRoot = motion->poses[m_nRootBone].translation;
    }
    m_vRootPrev = m_vRoot;
    state = kFlinch;
    m_nStep = 0;
  } else {
    m_nHitStop = 0;
  }
  SetEventFlagTo(kFightFlag, true);
  CMActorHits* hits = GetActorHits();
  float hp[4] = {position.x, position.y - 15.0f, position.z, 1};
  if (hits && m_pHitObj) hits->GetHitPoint(m_pHitObj, hp);
  const VtgVector at{0.3f * position.x + 0.7f * hp[0], 0.3f * (position.y - 15.0f) + 0.7f * hp[1],
                     0.3f * position.z + 0.7f * hp[2], 1.0f};
  const uint8_t code = hits && m_pHitObj ? hits->GetAttackByte(m_pHitObj) : 0;
  const uint32_t kind = hits && m_pHitObj ? hits->GetAttackKind(m_pHitObj) : 0;
  if (m_bNoDamage) {
    if (kind != 26) {
      ReactToHit(code, at, 9);
      if (CTParticle* p = SpawnParticle(13, 60, &at)) p->m_vScale = {15, 15, 15, p->m_vScale.w};
    }
  } else {
    ReactToHit(code, at, -1);
    ReactToHit(code, at, 5);
  }
  GatedSe(hits && m_pHitObj && hits->GetKindClass(m_pHitObj) != 0 ? 180 : 179, 1, position);
}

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

uint32_t CTBossRyu::StateDescend() {
  actors::CTPlayer* p = Player();
  if (p) p->SetInputLock(1);
  const int32_t m = CurrentMotion(*this);
  if (m == 35 && !MotionEnded(*this)) {
    const float ph = Phase(*this);
    if (m_nStep == 0 && ph > 0.175f) {
      m_nStep = 1;
      CameraShake(2.5f, 0.0f, 1.0f);
      if (p) p->StartRoll(p->rec);  // the landing throws the hero back
      const VtgVector at{position.x, position.y - 1.5f, position.z, 1};
      for (int i = 0; i < 20; ++i) {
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

uint32_t CTBossRyu::StateIdle() {
  if (CurrentMotion(*this) != 23 && MotionEnded(*this)) Blend(*this, 23, 1.0f, 0.05f);
  return 0;
}

uint32_t CTBossRyu::StateTurn() {
  if (CurrentMotion(*this) == 23 && BlendDone(*this))
    state = kIdle;
  else if (MotionEnded(*this))
    Blend(*this, 23, 1.0f, 0.03f);
  SetYaw(*this, Yaw(*this) + 0.03f * SlowFactor(*this) * AngleError(*this));
  return 0;
}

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
  TurnByDelta(*this, GetAngleDelta(Yaw(*this), WrapAngle(-kKindHalfPi - m_fHitYaw)), 0.15f, 0.04f);
  return 0;
}

uint32_t CTBossRyu::StateBackOff() {
  if (motion) motion->SetSpeed(std::fmin(16.0f * m_fMoveSpeed, 4.0f));
  m_fTimer += 1.0f;
  if (m_fTimer < 18.0f) {
    m_fMoveSpeed += 0.1f;
  } else {
    m_fMoveSpeed -= 0.1f;
    if (m_fMoveSpeed < 0) {
      m_fMoveSpeed = 0;
      state = kIdle;
    }
  }
  TurnTowardTarget(*this, 0.1f, 0.1f);
  MoveAlong(*this, HeadingOfYaw(Yaw(*this)), -m_fMoveSpeed);
  return 0;
}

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
    if (AttackSphere(position, 3, 0, 25.0f, nullptr) ||
        (m_nHeadNode >= 0 && AttackSphere(m_vHead, 3, 0, 10.0f, nullptr))) {
      m_bChargeHit = 1;
      m_nHitStop = 1;
      m_bArmour = 0;
    }
  }
  MoveForward(*this, m_fMoveSpeed);
  if (m_fMoveSpeed > 1.0f && motion) {
    if (Phase(*this) >= 0.5f && m_nAttackStep == 0) {
      m_nAttackStep = 1;
      FootDust("Bip01 R Foot");
    }
    if (MotionEnded(*this)) {
      motion->channels[0].flags &= uint16_t(~kMotionEnded);
      motion->channels[1].flags &= uint16_t(~kMotionEnded);
      if (m_nAttackStep == 1) {
        m_nAttackStep = 0;
        FootDust("Bip01 L Foot");
      }
    }
  }
  if (TargetDistance(*this) > d0) ++m_nStep;
  return 0;
}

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
    for (int i = 0; i < kArcs; ++i)
      if (CTParticleBase* arc = m_aArc[i].Get()) arc->m_vPosition = i < 3 ? a0 : b0;
    CMActorHits* hits = GetActorHits();
    if (bolts && m_nAttackStep < 3 && hits && m_pHitObj) {
      if (status) status->SetAttack(7, 3, 0, 0);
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
      const float t = float(i) * (0.03125f - 0.005f + KindRandomFloat(0.01f));
      const VtgVector at[3] = {Mix(a0, a1, t), Mix(b0, b1, t), Mix(a0, b0, t)};
      for (const VtgVector& p : at) Colour(SpawnParticle(70, 2, &p), 0.3f, 0.7f, 1.0f, 1.3f);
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

uint32_t CTBossRyu::StateFlinch() {
  m_fMoveSpeed *= 0.8f;
  m_cSense.m_nTimer = 0;
  if (MotionEnded(*this)) {
    if (!Alive()) {
      Blend(*this, 16, 1.0f, 0.1f, true);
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
      if ((KindRandom(0) & 1) == 0) {
        StartCloseAttack();
      } else if (!m_bBeamRequest) {
        m_bBeamRequest = 1;
        if (c) KindSe(637, c->position);
      }
    } else {
      if (m_nHitGuard < 28 && c) KindSe(636, c->position);
      if (Phase(*this) > 0.5f) {
        Blend(*this, 2, 1.0f, 0.1f);
        m_cSense.m_nInterval = RandomWaitLimit();
        state = kSummon;
        if (c) c->motion.PlayBlendOnce(9, 1.0f, 0.1f);
        GatedSe(176, 1, position);
        m_bArmour = 1;
        m_nTick = 0;
      }
    }
  }
  if (!Alive() || m_bCounter) m_nHitGuard = 30;
  const float h = m_fHitYaw;
  RootStep({m_fMoveSpeed * std::cos(h), 0, m_fMoveSpeed * std::sin(h), 0});
  return 0;
}

uint32_t CTBossRyu::StateDeath() {
  m_nHitGuard = 20;
  const float ph = Phase(*this);
  if (ph >= 0.5f) {
    const uint32_t nodes = motion ? motion->nodeCount : 0;
    const int n = std::min(int((1.2f - alpha) * 15.0f), 16);
    for (int i = 0; nodes && i < n; ++i) {
      const VtgVector at = NodePoint(*this, int32_t(KindRandom(nodes)), 0, 0, 0);
      if (CTParticle* p = SpawnParticle(70, 2, &at)) {
        p->m_vVelocity.y -= 0.3f;
        p->m_nFlags &= ~0x200000u;
        p->m_vColor = {0.2f, 1.0f, 1.0f, 1.0f};
        p->m_vScale = {4, 4, 4, p->m_vScale.w};
        ++p->m_nPhase;
      }
    }
  }
  if (m_nTick == 122) GatedSe(115, 2, position);
  if (ph < 0.7f && m_nStep == 0) return 0;
  if (m_nStep == 0) {
    m_nStep = 1;
    SetMaterialByte51(model, 24);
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
    c->thinkOff = 0;
    c->SetIdle();
  }
  if (CMEnemyWorld* w = GetEnemyWorld()) w->SetBossCameraWord(1);
  return 0;
}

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

uint32_t CTBossRyu::StateKnockDown() {
  const int32_t m = CurrentMotion(*this);
  const float ph = Phase(*this);
  if ((m == 1 || m == 17) && ph > 0.25f) {
    BlendFrom(*this, 3, 0.6f, 0.05f, 0.2f, true);
  } else if (m == 3 && MotionEnded(*this)) {
    Blend(*this, 7, 1.0f, 0.1f);
    m_fTimer = 0;
  } else if (m == 7) {
    m_fTimer += 1.0f;
    if (m_fTimer > 240.0f) Blend(*this, 5, 1.0f, 0.1f, true);
  } else if (m == 5 && ph > 0.8f) {
    Blend(*this, 6, 1.0f, 0.1f);
    m_cSense.m_nInterval = RandomWaitLimit();
    state = kIdle;
  }
  m_fMoveSpeed *= 0.8f;
  MoveAlong(*this, m_fHitYaw, m_fMoveSpeed);
  return 0;
}

void CTBossRyu::Fire(actors::CTPartyChar& c) {
  Flare(m_vSword);
  if (m_nCommanderTimer++ >= 81) c.motion.PlayBlendOnce(6, 1.0f, 0.1f);
  CMEnemyWorld* w = GetEnemyWorld();
  // Once told to end, the beam is the field's: it is not touched again.
  if (m_pBeam && w) w->TurnSwordBeam(m_pBeam, m_mAim);
  if (m_nCommanderTimer >= 61) EndBeam();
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
  if (n.y > -0.5f) return;  // y grows downward: a floor faces -y
  VtgVector at{c2.point[0], c2.point[1] - 0.5f, c2.point[2], 1};
  for (int i = 0; i < 2; ++i) SpawnParticleWithVelocity(75, 28, &at, Rand(-2, 2), Rand(-4, 0), Rand(-2, 2), 0);
  at.x += Rand(-1, 1);
  at.z += Rand(-1, 1);
  if (CTParticle* g = SpawnParticle(80, 1, &at)) {
    g->m_nPhase = 2;
    g->m_nFlags &= ~0x20u;
    g->m_vColor = {1.0f, 0.4f, 0.0f, 1.0f};
    g->m_vScale = {10, 10, 10, g->m_vScale.w};
    g->m_vVelocity.y = 1;
  }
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
      if (!m_bBeamRequest) break;
      const VtgVector ps = PlayerSwordPoint();
      const VtgVector u = Unit(Sub(ps, m_vSword));
      if (m_nCommanderTimer++ >= 46) {
        m.PlayBlendOnce(4, 1.0f, 0.1f);
        m_vAim = {ps.x + 8 * u.x, ps.y + 8 * u.y + 3.0f, ps.z + 8 * u.z, 1};
        m_fSweep = ps.x > 0 ? -0.1f : 0.1f;
      }
      for (int i = 0; i < 3; ++i)
        if (CTParticle* s = SpawnFollowingParticle(105, 0, &m_vSword, &m_vSword)) {
          s->m_vColor = {0.2f, 0.2f, 1.0f, 0.0f};
          s->m_pOwner = &c.world;
        }
      for (int i = 0; i < 4; ++i) {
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
      c.yaw = WrapAngle(c.yaw + 0.2f * GetAngleDelta(c.yaw, YawToward(c.position, m_vAim)));
      c.targetYaw = c.yaw;
      break;
    case 5:
      Fire(c);
      break;
    case 6:
      if (m.IsEnded()) {
        m_bBeamRequest = 0;
        if (m_nBeamCharges > 0) --m_nBeamCharges;
        if (m_nBeamCharges > 0)
          m.PlayBlend(3, 1.0f, 0.03f);
        else
          m.PlayBlend(1, 1.0f, 0.05f);
        m_nCommanderTimer = 0;
      }
      break;
    default:
      m_nBeamCharges = 0;
      break;
  }
}

void CTBossRyu::UpdateExtras() {
  TraceBoss("ryu", *this);
  if (state == kStart) return;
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
    VtgMatrix m;
    VtgMath__MtxMul(&m, &c->world, &c->motion.worldMatrices[c->swordNode]);
    VtgMath__MtxApplyVec4(&m_vSword, &m, &c->bladeTip);
    m_vSword.w = 1;
  }
  const VtgVector aim = Sub(m_vAim, m_vSword);
  MakeMatrixFromDirection(&m_mAim, &aim);
  if (c) CommanderStep(*c);
  if (m_bFlareWindow && m_nHeadNode >= 0) Flare(m_vHead);
  if (m_bSparkWindow) {
    const VtgVector at = TowardCamera(m_vHead, 3.0f);
    if (m_nHeadNode >= 0)
      if (CTParticle* s = SpawnParticleWithVelocity(82, 28, &at, Rand(-3, 3), -5.0f, Rand(-3, 3), 0))
        for (int i = 0; i < 20; ++i) s->Step();
    if (++m_nBoltCounter > 16) m_nBoltCounter = 50;
  }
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
    const VtgVector from{m_vSword.x + Rand(-50, 50), m_vSword.y - 300.0f, m_vSword.z, 1};
    SpawnFollowingParticle(86, 28, &from, &m_vSword);
  }
  if (m_nBeamCharges > 0) {
    for (int i = 0; i < 3; ++i) {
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
  if (w && w->BossCameraWord() == 0) UpdateBossCamera();
}

void CTBossRyu::UpdateBossCamera() {
  CMEnemyWorld* w = GetEnemyWorld();
  if (!w) return;
  const VtgVector* pp = w->PlayerPosition();
  if (!pp) pp = TargetPosition(*this);
  if (pp) {
    m_vCamFocusA = {m_vCamFocusA.x + (pp->x - m_vCamFocusA.x) * 0.2f, m_vCamFocusA.y + (pp->y - m_vCamFocusA.y) * 0.2f,
                    m_vCamFocusA.z + (pp->z - m_vCamFocusA.z) * 0.2f, 0};
  }
  m_vCamFocusB = {m_vCamFocusB.x + (position.x - m_vCamFocusB.x) * 0.08f,
                  m_vCamFocusB.y + (position.y - 20.0f - m_vCamFocusB.y) * 0.08f,
                  m_vCamFocusB.z + (position.z - m_vCamFocusB.z) * 0.08f, 0};
  const VtgVector& a = m_vCamFocusA;
  const VtgVector eye{a.x, a.y - 20.0f + 0.7f * m_fCamLift, std::fmin(a.z, m_vCamFocusB.z) - 80.0f - m_fCamPull, 1};
  const VtgVector look{a.x, a.y - m_fCamLift - 15.0f, a.z, 1};
  VtgVector dir = Unit(Sub(look, eye));
  if (Len(dir) == 0) dir = {0, 0, 1, 0};
  w->SetBossCamera(eye, dir);
}

CTObj* MakeBossRyu(const EnemyMakeArgs& args) {
  const EnemyKindInfo& k = *args.info;
  CMEnemyWorld* w = GetEnemyWorld();
  auto* b = new CTBossRyu(static_cast<VtgModelFile*>(args.model), w ? w->PackageChain() : nullptr, nullptr,
                          k.motionPrefix, uint32_t(k.motionCount));
  SetUpLargeEnemy(*b, args);
  return b;
}

}  // namespace enemies
