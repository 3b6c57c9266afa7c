/*
 * Carries one large enemy through its frames: Update runs the current state handler, counts down
 * the damage number, takes a hit, thinks, poses the skeleton and builds the world matrix, and the
 * draw methods later use that result. A hit on the enemy's sphere adds to a running damage sum and
 * starts a short freeze, and the sum appears later as one number. The constructor and destructor
 * must balance the shared live count and the live set. Movement, attacks, hit effects, palettes
 * and sound channels are services for the code that drives the enemy.
 */
#include "enemies/CTLargeEnemy.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "actors/CTParticleSpawn.h"
#include "actors/CTValObj.h"
#include "core/Random.h"
#include "enemies/EnemyState.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "iface/CMSoundMng.h"
#include "iface/DefeatFlags.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"

namespace enemies {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi * 0.5f;
const VtgVector kOrigin{0, 0, 0, 1};  // the translation column of a matrix

CMEnemyWorld* World() { return GetEnemyWorld(); }

uint8_t* Gate(int32_t n) {
  CMEnemyWorld* w = World();
  return w ? w->SoundGate(n) : nullptr;
}

// Plays when the gate is 0 and closes it for 4 frames.
bool OpenGate(int32_t n) {
  // With no world there is no gate, and the sound plays unthrottled.
  uint8_t* g = Gate(n);
  if (!g) return true;
  if (*g != 0) return false;
  *g = 4;
  return true;
}

int32_t PlaySe3D(int32_t id, const VtgVector& at) {
  CMSoundMng* s = GetSoundMng();
  return s ? s->PlaySe3D(id, 0, at.x, at.y, at.z) : -1;
}

VtgVector Sub(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
float Length(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VtgVector Normalised(const VtgVector& v) {
  const float l = Length(v);
  // A zero vector stays zero instead of dividing by nothing; an enemy exactly at the camera eye
  // relies on this in Update.
  return l > 0 ? VtgVector{v.x / l, v.y / l, v.z / l, 0} : VtgVector{0, 0, 0, 0};
}

std::unordered_set<const void*>& LiveSet() {
  static std::unordered_set<const void*> live;
  return live;
}

}  // namespace

// Compares addresses only and never reads through the pointer, so it can be asked about an enemy
// already destroyed; a new enemy at the same address counts as live.
bool CTLargeEnemy::IsLive(const void* object) { return LiveSet().count(object) != 0; }

bool ActPaletteEntries(const uint8_t* data, uint32_t size, uint32_t out[256]) {
  // Needs 256 three-byte colours; on failure out is left untouched. The first byte goes lowest and
  // alpha is full: bytes 10, 20, 30 in hex give 0xFF302010.
  if (!data || size < 768) return false;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t* c = data + i * 3;
    out[i] = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[0]);
  }
  return true;
}

CTLargeEnemy::CTLargeEnemy(VtgModelFile* model, CMPackage* package, CMPictureList*, const char* motionPrefix,
                           uint32_t motionCount)
    : model(model), traceId(actors::NextActorTraceId()) {
  VtgMath__MtxIdentity(&world);
  m_cSense.m_pSelf = &position;
  if (CMEnemyWorld* w = World()) m_cSense.m_pTarget = w->PlayerObject();
  std::memset(m_aBodyBones, 0xFF, sizeof m_aBodyBones);
  if (motionPrefix && model) {
    motion = new CTMotionPlayer;
    motion->SetupNumbered(model, package, motionPrefix, motionCount);
    motion->deferredPose = 1;  // the pose is ours to finish
    int32_t n = 0;
    for (uint32_t i = 0; i < motion->nodeCount && n < 32; ++i) {
      const char* name = VtgModelFile__GetNodeName(model, i);
      if (name && std::strstr(name, "body")) m_aBodyBones[n++] = uint8_t(i);
    }
  }
  const float h = rotation.y * 0.5f;
  m_qYaw = {0, std::sin(h), 0, std::cos(h)};
  m_aSePos[0] = m_aSePos[1] = &position;
  ++GetEnemyState().liveCount;
  LiveSet().insert(this);
  materialAlpha = 0.01f;
}

// Undoes what the constructor and the fight registered. Pointers held by particles and effects
// into this object and its matrices are cut before motion and status are freed, so the two deletes
// have to stay last.
CTLargeEnemy::~CTLargeEnemy() {
  if (m_pHitObj)
    if (CMActorHits* hits = GetActorHits()) hits->RemoveSphere(m_pHitObj);  // freed with the dead ones
  if (CTParticleBase* s = m_pShadow.Get()) s->m_nFlags &= ~uint32_t(PF_ALIVE);
  m_pShadow.Clear();
  if (m_nDefeatFlag != 0) {
    TestAndSetDefeatFlag(m_nDefeatFlag);
    SetEventFlagTo(m_nDefeatFlag, true);
  }
  SenseReleaseSlot(m_cSense);
  EnemyState& state = GetEnemyState();
  if (m_cSense.m_bAttacking && state.attackerCount > 0) --state.attackerCount;
  --state.liveCount;
  LiveSet().erase(this);
  StopChannelSe(0);
  StopChannelSe(1);
  if (CTParticleBase* g = m_pHpGauge.Get()) g->m_nFlags = 0;
  // Particles and effects keep pointers into the enemy: they forget it here.
  ForgetParticleOwner(this);
  if (CMEffectMng* effects = CMEffectMng::Get()) {
    effects->DetachPointsIn(this, sizeof *this);
    if (model && motion && motion->worldMatrices)
      effects->DetachPointsIn(motion->worldMatrices, VtgModelFile__GetNodeCount(model) * sizeof(VtgMatrix));
  }
  delete motion;
  delete status;
}

uint32_t CTLargeEnemy::Update() {
  CMEnemyWorld* w = World();
  if (w && w->SpecialSequence() && !m_bIgnoreSpecial) {
    UpdateBossCamera();
    return 0;
  }
  // The two frames of hit stop set by ProcessHit freeze state, thinking, pose and tick counters;
  // only UpdateExtras goes on. New hits are not taken up until they are over.
  if (m_nHitStop != 0) {
    --m_nHitStop;
    UpdateExtras();
    return 0;
  }
  uint32_t r = 0;
  if (m_pStateTable && !m_bFrozen && state < m_nStateCount) r = (this->*m_pStateTable[state])();
  ShowDamageNumber();
  ProcessHit();
  Think();
  if (motion && !m_bFrozen) {
    motion->Update();
    if (m_nRootBone >= 0 && motion->poses && uint32_t(m_nRootBone) < motion->nodeCount) {
      VtgVector& t = motion->poses[m_nRootBone].translation;
      // The root is copied before the locks change it, so GetRootMotionVelocity still sees the
      // travel that the drawn pose no longer shows. Pose edits belong between the motion's Update
      // and ApplyPose.
      m_vRoot = t;
      if (m_bRootLock) t.x = t.y = 0;
      if (m_bRootHeight) t.z = m_fRootHeight;
    }
    OverrideBones();
    motion->ApplyPose();
  }
  if (!m_bKeepMatrix) {
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    if (m_bUseQuat)
      VtgQuat__ToMatrix(&m, &m_qOrientation, &kOrigin);
    else
      VtgMath__MtxRotateZYX(&m, &m, &rotation);
    VtgMath__MtxTranslate(&m, &m, &position);
    VtgMath__MtxScale(&world, &m, &scale);
  }
  m_bCulled = 0;
  if (!m_bNoCull) {
    const VtgVector* eye = w ? w->CameraEye() : nullptr;
    const VtgVector* dir = w ? w->CameraDirection() : nullptr;
    if (eye && dir) {
      // A cone test on direction alone: a dot product under 0.7 puts the enemy more than about
      // 45.6 degrees off the view axis. Distance and size do not count, and without a camera
      // nothing is culled.
      const VtgVector v = Normalised(Sub(position, *eye));
      m_bCulled = dir->x * v.x + dir->y * v.y + dir->z * v.z < 0.7f ? 1 : 0;
    }
  }
  UpdateExtras();
  const VtgVector probe{position.x, position.y - 10.0f, position.z, position.w};
  if (w && w->InShadowArea(probe)) {
    inShadow = 1;
    if (brightness > 0.2f) brightness -= 0.04f;
  } else {
    inShadow = 0;
    if (brightness < 0.5f) brightness += 0.04f;
  }
  for (int c = 0; c < 2; ++c) {
    // A stop count of 0 leaves the channel alone. A count of 3 follows the position on two updates
    // and stops the sound on the third.
    if (m_aSeHandle[c] == -1 || m_aSeStop[c] == 0) continue;
    CMSoundMng* s = GetSoundMng();
    if (m_aSeStop[c]-- == 1) {
      if (s) s->StopSe(m_aSeHandle[c]);
      m_aSeHandle[c] = m_aSeId[c] = -1;
    } else if (s) {
      s->SetSe3DPosition(m_aSeHandle[c], 0, m_aSePos[c]->x, m_aSePos[c]->y, m_aSePos[c]->z);
    }
  }
  ++m_nTick8;
  ++m_nTick;
  return m_bFinished ? 1 : r;
}

void CTLargeEnemy::DrawOpaque(VtgPacket* packet) {
  if (alpha == 1.0f) DrawModel(packet);
}

void CTLargeEnemy::DrawTranslucent(VtgPacket* packet) {
  if (alpha > 0.0f && alpha < 1.0f) DrawModel(packet);
}

void CTLargeEnemy::DrawModel(VtgPacket* packet) {
  if (m_bCulled || m_bFrozen || !model) return;
  VtgModel__Draw(packet, model, motion ? motion->worldMatrices : nullptr, &world, nullptr);
}

int32_t CTLargeEnemy::ProcessHit() {
  CMActorHits* hits = GetActorHits();
  if (!m_pHitObj || !hits) return 0;
  // Sphere bit 8 stays set while the guard counts down from 3; as hit stop skips this method, the
  // two frozen frames come on top.
  if (m_nHitGuard != 0 && --m_nHitGuard == 0) hits->ChangeFlags(m_pHitObj, 0, 8);
  if (!(hits->GetFlags(m_pHitObj) & 0x80)) return 0;
  const uint32_t type = hits->GetAttackKind(m_pHitObj);
  if (type == 26) return 0;  // the received bit stays
  const uint8_t code = hits->GetAttackByte(m_pHitObj);
  if (!m_bNoSparks)
    if (CMEnemyWorld* w = World())
      if (auto* player = dynamic_cast<::CTValObj*>(w->PlayerObject()))
        static_cast<actors::CTValObj*>(player)->SpawnHitEffect(code, position, type < 12 ? 0 : 2);
  m_fHitYaw = hits->GetAttackPower(m_pHitObj);
  // A new hit restarts the wait, so quick hits add up to one number: 5 and then 7 within the delay
  // show as 12.
  m_nDamageDelay = 54;
  int32_t damage = 0;
  if (m_bInvincible) {
    m_bNoDamage = 1;
  } else {
    CTCharStatus* attacker = World() ? World()->AttackerStatus(m_pHitObj) : nullptr;
    damage = status && attacker ? status->TakeDamage(attacker) : 0;
    m_bNoDamage = damage == 0;
  }
  m_nDamageSum = uint16_t(m_nDamageSum + damage);
  const float facing = WrapAngle(-kHalfPi - rotation.y);
  const float d = GetAngleDelta(facing, m_fHitYaw);
  // The attack's heading is compared with the enemy's own: within 45 degrees it came from behind
  // and gives 1, beyond 135 from the front and gives 0. With facing 0, a hit heading of 1.57 gives
  // 2 and -1.57 gives 3.
  if (std::fabs(d) < kPi / 4)
    m_nHitSide = 1;
  else if (std::fabs(d) > 3 * kPi / 4)
    m_nHitSide = 0;
  else
    m_nHitSide = d > 0 ? 2 : 3;
  m_nHitStop = 2;
  m_nHitGuard = 3;
  OnHit();
  CMEnemyWorld* w = World();
  uint8_t* gate = w ? w->ActorSoundGate(type < 12 ? 5 : 8) : nullptr;
  if (!gate || *gate == 0) {
    if (gate) *gate = 4;
    const int32_t cls = hits->GetKindClass(m_pHitObj);
    if (cls < 3) {
      float p[4];
      hits->GetHitPoint(m_pHitObj, p);
      PlaySe3D(type < 12 ? (cls == 0 ? 22 : 23) : (cls == 0 ? 34 : 35), {p[0], p[1], p[2], 0});
    }
  }
  SenseReleaseSlot(m_cSense);
  // The received bit is cleared last, or the same hit would be taken again; the guard bit goes up
  // in the same call.
  hits->ChangeFlags(m_pHitObj, 8, 0x80);
  return 1;
}

void CTLargeEnemy::ShowDamageNumber() {
  if (m_nDamageSum == 0 || m_nDamageDelay == 0) return;
  if (--m_nDamageDelay != 0) return;
  CMEnemyWorld* w = World();
  const VtgVector* dir = w ? w->CameraDirection() : nullptr;
  const VtgVector* eye = w ? w->CameraEye() : nullptr;
  VtgVector at = position;
  if (dir) at = {at.x - dir->x * m_fRadius, at.y - dir->y * m_fRadius, at.z - dir->z * m_fRadius, at.w};
  actors::SpawnDamageNumber(m_nDamageSum, 1, at, 0, eye ? *eye : at);
  m_nDamageSum = 0;
}

int32_t CTLargeEnemy::PlayChannelSe(int32_t soundId, const VtgVector* at, int32_t channel) {
  channel &= 1;
  // The pointer is kept, not the position: what it points to must stay valid as long as the
  // channel plays. Null means the enemy's own position.
  m_aSePos[channel] = at ? at : &position;
  if (m_aSeHandle[channel] != -1) {
    if (CMSoundMng* s = GetSoundMng()) s->StopSe(m_aSeHandle[channel]);
    m_aSeStop[channel] = 3;
  }
  m_aSeId[channel] = soundId;
  m_aSeHandle[channel] = PlaySe3D(soundId, *m_aSePos[channel]);
  return m_aSeHandle[channel];
}

void CTLargeEnemy::StopChannelSe(int32_t channel) {
  channel &= 1;
  if (m_aSeHandle[channel] == -1) return;
  if (CMSoundMng* s = GetSoundMng()) s->StopSe(m_aSeHandle[channel]);
  m_aSeHandle[channel] = m_aSeId[channel] = -1;
}

int32_t CTLargeEnemy::DeriveReaction() const {
  int32_t reaction;
  const CMActorHits* hits = GetActorHits();
  const uint32_t type = m_pHitObj && hits ? const_cast<CMActorHits*>(hits)->GetAttackKind(m_pHitObj) : 0;
  switch (type) {
    case 9:
      reaction = 4;
      break;
    case 10:
      reaction = 3;
      break;
    case 22:
      reaction = 6;
      break;
    case 23:
      reaction = 4;
      break;
    case 26:
      reaction = 7;
      break;
    default:
      reaction = type < 12 ? 0 : 2;
  }
  // Defeat outranks the attack kind, whatever it was.
  if (status && status->GetHp() == 0) reaction = 10;
  return reaction;
}

void CTLargeEnemy::ReactToHit(uint32_t directionCode, const VtgVector& at, int32_t reaction) {
  // The low three bits count eighths of a turn and 0x80 mirrors them: 0x82 becomes 8 - 2 = 6. An
  // eighth is 45 degrees, counted from 135.
  uint32_t dir = directionCode & 7;
  if (directionCode & 0x80) dir = 8 - dir;
  const float angle = WrapAngle(float(dir) * 2 * kPi * 0.125f + 3 * kPi / 4);
  if (reaction == -1) reaction = DeriveReaction();
  if (reaction < 0 || reaction >= 12) return;
  CMActorHits* hits = GetActorHits();
  const int32_t cls = m_pHitObj && hits ? hits->GetKindClass(m_pHitObj) : 0;
  auto scaled = [](CTParticle* p, float s, float roll, float a) {
    if (!p) return;
    p->m_vScale = {s, s, s, p->m_vScale.w};
    p->m_vRotation.x = roll;
    if (a > 0) p->m_vColor.w = a;
  };
  switch (reaction) {
    case 0: {
      const uint8_t code = m_pHitObj && hits ? hits->GetAttackByte(m_pHitObj) : 0;
      float a = WrapAngle(float(code & 7) * 2 * kPi * 0.125f - kPi - kHalfPi);
      float sx = std::cos(a), sy = std::sin(a);
      // Positive y points down, so a downward spray is turned round at half strength: code 0 gives
      // (0, 1) and becomes (0, -0.5). The turn below swings the sideways part into the direction
      // of the hit.
      if (sy > 0.1f) sx *= -0.5f, sy *= -0.5f;
      const float turn = WrapAngle((m_pHitObj && hits ? hits->GetAttackPower(m_pHitObj) : 0) - kHalfPi);
      const float rx = sx * std::cos(turn), rz = sx * std::sin(turn);
      for (int i = 0; i < 4; ++i)
        if (CTParticle* p =
                SpawnParticleWithVelocity(9, 2, &position, rx + GetRandomFloat(1.0f) - 0.5f,
                                          sy + GetRandomFloat(1.0f) - 0.5f, rz + GetRandomFloat(1.0f) - 0.5f, 0)) {
          p->m_vColor = {1.0f, 0.6f, 0, 0.5f};
        }
      SpawnParticle(13, 15, &position);
      scaled(SpawnParticle(13, 14, &position), 3, angle, 1.4f);
      if (OpenGate(11)) PlaySe3D(cls != 0 ? 23 : 22, position);
      break;
    }
    case 1:
    case 9:
      PlaySe3D(reaction == 1 ? 63 : 120, at);
      SpawnParticle(8, 16, &at);
      for (int i = 0; i < 6; ++i) SpawnParticle(9, 2, &at);
      break;
    case 2:
      scaled(SpawnParticle(13, 26, &at), 2, angle, 0);
      if (OpenGate(11)) PlaySe3D(cls != 0 ? 34 : 35, position);
      break;
    case 3:
      SpawnParticle(13, 15, &at);
      if (CTParticle* p = SpawnParticleWithVelocity(13, 16, &at, 0, 0.9f, 0, 0)) {
        p->m_vRotation.x = kPi / 4;
        p->m_vColor.w = 1.34f;
      }
      PlaySe3D(23, at);
      break;
    case 4:
    case 6:
      SpawnParticle(14, 17, &at);
      PlaySe3D(reaction == 4 ? 25 : 27, at);
      break;
    case 7:
      SpawnParticle(91, 57, &at);
      PlaySe3D(34, at);
      break;
    case 8:
      scaled(SpawnParticle(13, 14, &at), 3, angle, 1.4f);
      SpawnParticle(8, 16, &at);
      PlaySe3D(63, at);
      break;
    case 10: {
      const VtgVector up{at.x, at.y - 3, at.z, at.w};
      SpawnParticle(14, 58, &up);
      scaled(SpawnParticle(14, 59, &up), 45, 0, 0);
      break;
    }
    case 11:
      for (int i = 0; i < 12; ++i)
        if (CTParticle* p = SpawnParticle(26, 1, &at)) p->m_vColor = {0.3f, 0, 0.2f, p->m_vColor.w};
      break;
    default:
      break;
  }
}

bool CTLargeEnemy::ApplyActPalette(const char* textureName, const char* actName) {
  CMEnemyWorld* w = World();
  CMPackage* chain = w ? w->PackageChain() : nullptr;
  const uint32_t size = CMPackage::FindSize(chain, actName);
  const auto* data = static_cast<const uint8_t*>(CMPackage::FindData(chain, actName));
  uint32_t colours[256];
  if (!ActPaletteEntries(data, size, colours)) {
    EnemyLog("colour table %s: %s", actName, data ? "shorter than 256 colours" : "missing");
    return false;
  }
  CMTextureMng* registry = CMTextureMng::Get();
  const VtgTextureEntry* entry = registry && textureName ? registry->Find(textureName) : nullptr;
  if (!entry || !CMPictureList::GetClut(entry)) {
    EnemyLog("colour table %s: texture %s not registered", actName, textureName);
    return false;
  }
  for (uint32_t i = 0; i < 256; ++i) CMPictureList::SetClutEntry(entry, i, colours[i]);
  return true;
}

void CTLargeEnemy::CreateHpGauge() {
  // The gauge is given pointers to this enemy's position, alpha and status, which is why the
  // destructor switches it off.
  CTParticle* p = SpawnFollowingParticleWithAlpha(97, 0, &position, &position, &alpha);
  if (p) p->m_pOwner = status;
  m_pHpGauge = ParticleRef(p);
}

// Places the camera at its goal with no easing. UpdateBossCamera eases from the points stored
// here, so this has to run first.
void CTLargeEnemy::InitBossCamera() {
  CMEnemyWorld* w = World();
  CTObj* player = w ? w->PlayerObject() : nullptr;
  if (!player) return;
  m_vCamFocusA = *player->GetPosition();
  m_vCamFocusB = position;
  const VtgVector a{m_vCamFocusA.x, m_vCamFocusA.y - m_fCamPlayerLift, m_vCamFocusA.z, 0};
  const VtgVector b{m_vCamFocusB.x, m_vCamFocusB.y - m_fCamEnemyLift, m_vCamFocusB.z, 0};
  const VtgVector n = Normalised(Sub(b, a));
  m_vCamEye = {a.x - n.x * m_fCamDistance, a.y - n.y * m_fCamDistance, a.z - n.z * m_fCamDistance, 0};
  // Larger y is lower. An eye at -2 with the player at 0 has an excess of -2 + 5 = 3 and is raised
  // to -5.
  const float excess = std::fmax(m_vCamEye.y - (player->GetPosition()->y - 5.0f), 0.0f);
  m_vCamEye.y -= excess;
  w->SetBossCameraWord(0);
}

void CTLargeEnemy::UpdateBossCamera() {
  CMEnemyWorld* w = World();
  CTObj* player = w ? w->PlayerObject() : nullptr;
  if (!player) return;
  const VtgVector& pp = *player->GetPosition();
  const float dist = Length(Sub(m_vCamFocusB, m_vCamFocusA));
  // Slows the easing when the two focus points are close: at distance 0 the factor is about 0.44,
  // and from 50 on it is 1.
  const float k = dist < 50.0f ? 1.0f / ((50.1f - dist) * 0.025f + 1.0f) : 1.0f;
  auto ease = [](VtgVector& x, const VtgVector& to, float t) {
    x = {x.x + (to.x - x.x) * t, x.y + (to.y - x.y) * t, x.z + (to.z - x.z) * t, x.w};
  };
  ease(m_vCamFocusA, pp, k * 0.4f);
  ease(m_vCamFocusB, position, k * 0.16f);
  const VtgVector a{m_vCamFocusA.x, m_vCamFocusA.y - m_fCamPlayerLift, m_vCamFocusA.z, 0};
  const VtgVector b{m_vCamFocusB.x, m_vCamFocusB.y - m_fCamEnemyLift, m_vCamFocusB.z, 0};
  const VtgVector n = Normalised(Sub(b, a));
  const VtgVector e{a.x - n.x * m_fCamDistance, a.y - n.y * m_fCamDistance, a.z - n.z * m_fCamDistance, 0};
  ease(m_vCamEye, e, k * 0.2f);
  const float excess = std::fmax(m_vCamEye.y - (pp.y - 5.0f), 0.0f);
  m_vCamEye.y -= excess * 0.5f;
  m_vCamLook = b;
  VtgVector dir = Normalised(Sub(b, m_vCamEye));
  // The orbit works on a copy, so it is not eased into m_vCamEye and does not build up.
  VtgVector eye = m_vCamEye;
  if (m_fCamOrbit != 0) {
    // Turn about (-dir.z, dir.y, dir.x) by the orbit angle (Rodrigues).
    const VtgVector axis = Normalised({-dir.z, dir.y, dir.x, 0});
    const float c = std::cos(m_fCamOrbit), s = std::sin(m_fCamOrbit);
    const float dot = axis.x * dir.x + axis.y * dir.y + axis.z * dir.z;
    const VtgVector cr{axis.y * dir.z - axis.z * dir.y, axis.z * dir.x - axis.x * dir.z,
                       axis.x * dir.y - axis.y * dir.x, 0};
    // The pivot lies a fifth of the way from the eye to the look point. The eye is put back along
    // the turned direction by its old distance, so an angle near 0 gives nearly the old eye.
    const VtgVector q{b.x * 0.2f + m_vCamEye.x * 0.8f, b.y * 0.2f + m_vCamEye.y * 0.8f, b.z * 0.2f + m_vCamEye.z * 0.8f,
                      0};
    const float r = Length(Sub(m_vCamEye, q));
    dir = {dir.x * c + cr.x * s + axis.x * dot * (1 - c), dir.y * c + cr.y * s + axis.y * dot * (1 - c),
           dir.z * c + cr.z * s + axis.z * dot * (1 - c), 0};
    eye = {q.x - dir.x * r, q.y - dir.y * r, q.z - dir.z * r, 0};
  }
  w->SetBossCamera(eye, dir);
}

void CTLargeEnemy::GetRootMotionVelocity(VtgVector* out) {
  // The root rotation is the identity until a kind turns its root.
  m_bRootRotDirty = 0;
  // Travel since the last call, turned by the yaw and halved: a difference of 2 in x at yaw 0
  // gives 1. As the root is stored at the end, travel from frames without a call is added to the
  // next one.
  const float dx = m_vRootPrev.x - m_vRoot.x, dz = m_vRootPrev.z - m_vRoot.z;
  const float c = std::cos(-rotation.y), s = std::sin(-rotation.y);
  *out = {(dx * c - dz * s) * 0.5f, 0, (dx * s + dz * c) * 0.5f, 0};
  m_vRootPrev = m_vRoot;
}

// Moves in stages: the step itself, pushes from other spheres, a sweep along the path, then a push
// out of what is still touched. Without hits or a sphere only the first applies. The position is
// at the feet, the sphere centre one radius above.
void CTLargeEnemy::MoveBy(const VtgVector& v) {
  const VtgVector old = position;
  position = {position.x + v.x, position.y + v.y, position.z + v.z, position.w};
  CMActorHits* hits = GetActorHits();
  if (!hits || !m_pHitObj) return;
  if (!m_bNoPush) {
    struct Push {
      float x = 0, z = 0;
    } push;
    hits->QuerySpheres(
        m_pHitObj, 0xF4FF7FFF,
        [](CTActorSphere* other, void* arg) {
          auto* p = static_cast<Push*>(arg);
          if (other->pushed) p->x += other->push[0], p->z += other->push[1];
        },
        &push);
    position.x += push.x;
    position.z += push.z;
  }
  VtgVector delta = Sub(position, old);
  if (delta.x != 0 || delta.y != 0 || delta.z != 0) {
    const VtgVector n = Normalised(delta);
    // The sweep is longer by one radius so that the surface of the sphere stops, not its centre.
    // Step 2, radius 10 and t 0.5 give a sweep of 12 and a pull back of 6: the centre ends 10 from
    // the contact.
    const VtgVector d{n.x * m_fRadius + delta.x, n.y * m_fRadius + delta.y, n.z * m_fRadius + delta.z, 0};
    const VtgVector start{old.x, old.y - m_fRadius, old.z, 0};
    float t = 1.0f;
    if (hits->SweepSphere(m_pHitObj, 0xF4FF7BFF, start, d, &t)) {
      position = {position.x - d.x * (1 - t), position.y - d.y * (1 - t), position.z - d.z * (1 - t), position.w};
      delta = Sub(position, old);
    }
  }
  VtgVector p{position.x, position.y - m_fRadius, position.z, 0};
  CTActorContact c;
  if (!hits->SphereQuery(m_pHitObj, 0, 0xF4FF7FFF, p, m_fRadius, &c)) return;
  const VtgVector before = position;
  const VtgVector n{c.normal[0], c.normal[1], c.normal[2], 0};
  // Places the sphere just clear of the surface; without the 0.001 the second query could report
  // the same contact. A small sideways share of the step is then added along the surface.
  p = {c.point[0] + n.x * (m_fRadius + 0.001f), c.point[1] + n.y * (m_fRadius + 0.001f),
       c.point[2] + n.z * (m_fRadius + 0.001f), 0};
  const float along = (delta.x * -n.z + delta.y * n.y + delta.z * n.x) * 0.04f;
  p.x += -n.z * along;
  p.z += n.x * along;
  position = {p.x, p.y + m_fRadius, p.z, position.w};
  // If the corrected place touches something as well, the correction is dropped and the position
  // after the sweep is kept.
  if (hits->SphereQuery(m_pHitObj, 0, 0xF4FF7FFF, p, m_fRadius, &c)) position = before;
}

// The power argument goes to the status as a whole number, fraction cut off; the record's own
// power field, which ProcessHit reads as a heading, is 0. Returns null without hits or a sphere,
// otherwise the result of the attack call.
void* CTLargeEnemy::AttackSphere(const VtgVector& centre, uint32_t hitType, float power, float radius, void*) {
  CMActorHits* hits = GetActorHits();
  if (!hits || !m_pHitObj) return nullptr;
  hits->ChangeFlags(m_pHitObj, 0x02000004, 0);
  if (status) status->SetAttack(7, int32_t(power), 0, 0);
  CTActorAttack attack{};
  std::memcpy(attack.start, &centre, sizeof attack.start);
  attack.vector[3] = radius;
  attack.power = 0;
  attack.kind = hitType;
  attack.extraByte = 2;
  return hits->AttackSphereRecord(m_pHitObj, 0x100C8B | (m_bWideHitMask ? 0x78 : 0), attack);
}

}  // namespace enemies
