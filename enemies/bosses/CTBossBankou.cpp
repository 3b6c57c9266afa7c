/*
 * Runs a boss whose attacks, hit handling and barrier cycle are driven by one shared set of
 * members. Think gates everything on a start flag, steps the barrier phases, and then chooses an
 * attack only if the boss is still facing its target. Blows come in through ProcessHit, which also
 * polls three extra hit spheres and feeds them through the base class's handler. UpdateExtras does
 * the per-frame upkeep: leash, ground, mouth point, ribbons, floor scroll and camera. Positions
 * use a y axis that grows downward, so raising something means subtracting from y. The constructor
 * lends out pointers to the object's own members and registers a global callback, and the
 * destructor must withdraw them all.
 */
#include "enemies/bosses/CTBossBankou.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/CTParticleSpawn.h"
#include "core/CMHeapMng.h"
#include "core/Random.h"
#include "effects/CMEffectMngImp.h"
#include "effects/seals/CTEffectBankouKekkai.h"
#include "enemies/EnemyFactory.h"
#include "enemies/bosses/BossKinds.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"

namespace enemies {

namespace {

CTBossBankou* g_bankou = nullptr;
BankouStage* g_stage = nullptr;

constexpr int32_t kStartFlag = 395;

// Indexed by the state number, so the order must match the State enum exactly; a state added to
// one must be added at the same place in the other.
const CTLargeEnemy::StateHandler kStates[CTBossBankou::kStateCount] = {
    KindState(&CTBossBankou::StateInit),          KindState(&CTBossBankou::StateFaceTarget),
    KindState(&CTBossBankou::StateStagger),       KindState(&CTBossBankou::StateDeath),
    KindState(&CTBossBankou::StateDead),          KindState(&CTBossBankou::StateOpeningScene),
    KindState(&CTBossBankou::StateElementScene),  KindState(&CTBossBankou::StateDashStart),
    KindState(&CTBossBankou::StateDash),          KindState(&CTBossBankou::StateDashEnd),
    KindState(&CTBossBankou::StateElementAttack), KindState(&CTBossBankou::StateBite),
    KindState(&CTBossBankou::StateRoar),
};

// One row per element. The part column is a permutation, not the identity: element 0 uses part 3
// and element 1 uses part 0. Row 5 is the mortal form, which has no part.
struct ElementRow {
  int32_t part;
  uint32_t motion;
  VtgVector colour;
};
const ElementRow kElementRows[6] = {
    {3, 34, {0.2f, 1.0f, 1.0f, 0}}, {0, 42, {1.0f, 1.0f, 0.0f, 0}}, {2, 12, {0.0f, 1.0f, 0.0f, 0}},
    {4, 35, {1.2f, 0.1f, 0.0f, 0}}, {1, 11, {1.0f, 1.0f, 1.0f, 0}}, {-1, 41, {1.0f, 1.0f, 1.0f, 0}},
};
// Indexed by barrier part, not by element: element 0 maps to part 3 and so to "ken_16.vtr".
const char* const kPartSwords[5] = {"ken_14.vtr", "ken_17.vtr", "ken_18.vtr", "ken_16.vtr", "ken_15.vtr"};
// Flinch motions by strength class and hit side.
const uint32_t kFlinch[3][4] = {{19, 24, 17, 22}, {19, 24, 16, 21}, {18, 23, 26, 20}};

CMActorHits* Hits() { return GetActorHits(); }
CMEnemyWorld* World() { return GetEnemyWorld(); }
int32_t MapNumber() { return World() ? World()->MapNumber() : 0; }

VtgVector Raised(VtgVector v, float h) {
  v.y -= h;
  return v;
}
// With w = 1 the matrix translation applies and the input is a point; with w = 0 it is only a
// direction.
VtgVector ApplyMatrix(const VtgMatrix& m, float x, float y, float z, float w) {
  const VtgVector in{x, y, z, w};
  VtgVector out;
  VtgMath__MtxApplyVec4(&out, &m, &in);
  return out;
}
void Colour(CTParticle* p, const VtgVector& c) {
  if (p) p->m_vColor = c;
}


CTObj* MakeBankou(const EnemyMakeArgs& a) {
  CMEnemyWorld* w = World();
  // The position's w carries the starting yaw, which the constructor reads and then drops.
  auto* boss = new CTBossBankou(static_cast<VtgModelFile*>(a.model), w ? w->PackageChain() : nullptr, nullptr,
                                a.position);
  SetUpLargeEnemy(*boss, a);
  return boss;
}

}  // namespace

void BindBankouStage(BankouStage* stage) { g_stage = stage; }
// Falls back to the field's stage whenever none is bound, so callers can use the reference without
// a null check.
BankouStage& GetBankouStage() { return g_stage ? *g_stage : FieldBankouStage(); }
CTBossBankou* GetLiveBankou() { return g_bankou; }
void RegisterBankou() { RegisterEnemyKind(0x60, MakeBankou); }

int32_t CTBossBankou::PartOfElement(int32_t e) { return e >= 0 && e <= 5 ? kElementRows[e].part : -1; }
// Anything outside 0..5 falls back to row 5, so the table is never read out of bounds and a stray
// element gives motion 41.
uint32_t CTBossBankou::AttackMotion(int32_t e) { return kElementRows[e >= 0 && e <= 5 ? e : 5].motion; }
VtgVector CTBossBankou::ElementColour(int32_t e) { return kElementRows[e >= 0 && e <= 5 ? e : 5].colour; }
const char* CTBossBankou::GetPartSwordName(int32_t part) { return part >= 0 && part < 5 ? kPartSwords[part] : nullptr; }

CTBossBankou::CTBossBankou(VtgModelFile* model, CMPackage* package, CMPictureList* pictures, const VtgVector& at)
    : CTLargeEnemy(model, package, pictures, model ? "ban" : nullptr, 43) {
  g_bankou = this;
  StartKind(*this, kStates, kStateCount);
  // w is zeroed because the incoming w is a yaw, not part of the position. The result is also kept
  // as home, the centre for the leash, the dash check and the camera limit.
  position = {at.x, at.y, at.z, 0};
  m_vHome = position;
  SetYaw(*this, at.w);
  // The particle is given the addresses of position and alpha, which is why the destructor has to
  // make particles forget this object.
  if (CTParticle* shadow = SpawnFollowingParticleWithAlpha(4, 1, &position, &position, &alpha)) {
    shadow->m_vScale = {7, 7, 7, shadow->m_vScale.w};
    shadow->m_vVelocity.w = 0.6f;
    m_pShadow = ParticleRef(shadow);
  }
  m_cSense.m_fScale = 2.5f;
  m_cSense.m_nReslotOdds = 1;
  m_bNoSparks = m_bNoCull = m_bWideHitMask = 1;
  // The motion is advanced once here so that the root position read further down comes from a
  // posed frame. Both root values then start equal, leaving no jump between them.
  if (motion) {
    motion->Play(7, 1.0f);
    motion->Update();
  }
  m_aNode[0] = FindNode(*this, "Bip01");
  m_aNode[1] = FindNode(*this, "Bip01 Head");
  m_aNode[2] = FindNode(*this, "Bip01 L UpperArm");
  m_aNode[3] = FindNode(*this, "Bip01 R UpperArm");
  m_aNode[4] = FindNode(*this, "Bip01 Tail1");
  m_nLeftHand = FindNode(*this, "Bip01 L Hand");
  m_nRightHand = FindNode(*this, "Bip01 R Hand");
  m_nRootBone = int8_t(m_aNode[0]);
  m_bRootLock = 1;
  if (motion) m_vRoot = m_vRootPrev = motion->rootPosition;
  m_bInvincible = 1;
  m_fCamEnemyLift = 22.0f;
  m_fCamPlayerLift = 15.0f;
  m_fCamDistance = 100.0f;
  if (CMEnemyWorld* w = World()) w->SetBossCameraWord(1);
  GetEnemyState().pillarBoss = this;
  if (MapNumber() == kArenaMap) FindArenaLayer();
  VtgMath__MtxIdentity(&m_mHead);
  // The effects' own attacks (the falling fire) strike as this boss.
  if (auto* mng = dynamic_cast<CMEffectMngImp*>(CMEffectMng::Get()))
    mng->bossAttack = [](const VtgVector& p, float radius, int32_t hitType) -> int32_t {
      // Looks up the live boss at the time of the call instead of capturing this, so a call made
      // with no boss alive returns 0.
      CTBossBankou* b = GetLiveBankou();
      return b && b->AttackSphere(p, uint32_t(hitType), 1.0f, radius, nullptr) ? 1 : 0;
    };
}

CTBossBankou::~CTBossBankou() {
  if (CMActorHits* hits = Hits())
    for (void* p : m_apPart)
      if (p) hits->ChangeFlags(p, 0, 1);
  // Cleared only if it still names this object, since a boss constructed later would have replaced
  // it.
  if (g_bankou == this) g_bankou = nullptr;
  // The same ownership check as for the live pointer, for the shared enemy state.
  if (GetEnemyState().pillarBoss == this) GetEnemyState().pillarBoss = nullptr;
  // The floor keeps being drawn after us: it reads its own offset again.
  if (m_pArenaLayer && m_pArenaUvData) VtgLayer__SetUvOffsetData(m_pArenaLayer, m_pArenaUvData);
  // Must come after the layer has been given its own data back, because until then the layer
  // points into this buffer.
  if (m_pArenaUv) GetHeapMng()->Free(m_pArenaUv);
  if (auto* mng = dynamic_cast<CMEffectMngImp*>(CMEffectMng::Get())) mng->bossAttack = nullptr;
  // Restores the value the constructor set; UpdateExtras writes 0 while the boss camera runs.
  if (CMEnemyWorld* w = World()) w->SetBossCameraWord(1);
  for (CTPointChain& r : m_aRibbon) r.Free();
  // The effects read our points by address.
  if (CMEffectMng* mng = CMEffectMng::Get()) mng->DetachPointsIn(this, sizeof *this);
  ForgetParticleOwner(this);
  ForgetParticleOwner(&m_mHead);
}

// A floor without its material or layer is broken content: the run ends.
void CTBossBankou::FindArenaLayer() {
  // Without a floor model every arena pointer stays null, and ScrollArena then does nothing.
  VtgModelFile* floor = GetBankouStage().ArenaModel();
  if (!floor) return;  // no map background object 3 at all
  static const char kMaterial[] = "Material0001";
  m_pArenaMaterial = VtgModel__FindMaterial(&floor->root, kMaterial);
  if (!m_pArenaMaterial) {
    std::printf("Not found material \"%s\"\n", kMaterial);
    std::exit(1);
  }
  if (VtgMaterial__GetLayerCount(m_pArenaMaterial) == 0) {
    std::printf("Not found Layer %d\n", 0);
    std::exit(1);
  }
  m_pArenaLayer = VtgMaterial__GetLayer(m_pArenaMaterial, 0);
  // Saved before the first scroll replaces it, so the destructor can hand it back.
  m_pArenaUvData = VtgLayer__GetUvOffsetData(m_pArenaLayer);
  m_vArenaScroll = {};
  m_pArenaUv = static_cast<VtgVector*>(GetHeapMng()->Alloc(sizeof(VtgVector), 16, 0));
}

void CTBossBankou::ScrollArena() {
  if (!m_pArenaLayer || !m_pArenaUv) return;
  m_vArenaScroll.y += 0.01f;
  // Subtracting 1 rather than resetting to 0 keeps any overshoot, so the texture doesn't jump at
  // the wrap. At 0.01 a call one round takes about 100 calls.
  if (m_vArenaScroll.y >= 1.0f) m_vArenaScroll.y -= 1.0f;
  *m_pArenaUv = m_vArenaScroll;
  // The layer is handed the address of the heap copy, not the member, and the material is then
  // marked so the new offset is noticed.
  VtgLayer__SetUvOffsetData(m_pArenaLayer, m_pArenaUv);
  VtgMaterial__MarkChanged(m_pArenaMaterial);
}

bool BankouStage::FindSwordProp(VtgVector* at) {
  const CTBossBankou* b = GetLiveBankou();
  // Answers with the lowest-numbered part that has a prop. A missing boss ends the loop at once
  // and gives false.
  for (int32_t p = 0; b && p < 5; ++p)
    if (b->SwordProp(p)) {
      if (at) *at = b->SwordPropAt(p);
      return true;
    }
  return false;
}

void CTBossBankou::SetPart(int32_t part, int32_t s) {
  // Ignores -1, so callers may pass m_nActivePart without checking whether a part is active.
  if (part < 0 || part >= 5) return;
  m_aPartState[part] = uint8_t(s);
  if (m_pBarrier) m_pBarrier->SetPartState(part, s);
}

void CTBossBankou::SetElement(int32_t e) {
  m_nElement = int8_t(e);
  if (e == -1) {
    // State 12 marks a broken part and must survive idling, so BarrierCycle sets it before calling
    // this with -1.
    for (int32_t p = 0; p < 5; ++p)
      if (m_aPartState[p] != 12) SetPart(p, 6);
    m_bInvincible = 1;
    m_nActivePart = -1;
  } else if (e == kMortal) {
    for (int32_t p = 0; p < 5; ++p) SetPart(p, 12);
    m_bInvincible = 0;
    m_nActivePart = -1;
  } else {
    m_nActivePart = int8_t(PartOfElement(e));
  }
  if (e != -1 && status) status->ChangeElement(e, false);
  if (m_nActivePart >= 0) SetPart(m_nActivePart, 7);
}

int32_t CTBossBankou::PickUnbrokenElement() const {
  int32_t open[5], n = 0;
  // Collects the elements whose bit is clear and draws one of them. A mask of 5 (bits 0 and 2)
  // leaves {1, 3, 4}, so n is 3; with all five bits set the answer is kMortal.
  for (int32_t e = 0; e < 5; ++e)
    if (!(m_nBrokenMask & (1u << e))) open[n++] = e;
  return n ? open[GetRandom(uint32_t(n))] : kMortal;
}

float CTBossBankou::GetHomeDistance() const {
  const float dx = m_vHome.x - position.x, dy = m_vHome.y - position.y, dz = m_vHome.z - position.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Heading in radians from the boss to home on the x/z plane, measured from +x towards +z.
float CTBossBankou::GetHomeAngle() const { return std::atan2(m_vHome.z - position.z, m_vHome.x - position.x); }

// Goes by the motion being played, not by the element, so it has to run before a new motion is
// blended in. The three cases are the attack motions of elements 0, 3 and 1; the other attack
// motions need nothing here.
void CTBossBankou::CancelElementAttack() {
  switch (CurrentMotion(*this)) {
    case 34:
      m_bGlowEnd = m_bRayEnd = 1;
      break;
    case 35:
      // Both pointers are cleared even without an effect manager, so neither can be stopped a
      // second time.
      for (CTEffect** f : {&m_pLeftFire, &m_pRightFire}) {
        if (*f)
          if (CMEffectMng* mng = CMEffectMng::Get()) mng->StopEffect(*f);
        *f = nullptr;
      }
      break;
    case 42:
      if (CTParticleBase* b = m_pBeam.Get()) b->m_nFlags = 0;
      m_pBeam = ParticleRef();
      ++m_nStep;
      break;
    default:
      break;
  }
}

uint32_t CTBossBankou::StateInit() {
  position.y += 2.5f;
  if (CMActorHits* hits = Hits()) {
    // The spheres take the address of the world matrix, not a copy of it.
    m_pHitObj = hits->AddSphere(&world, 4, this, 25.0f);
    hits->ChangeFlags(m_pHitObj, 16, 0);
    static const float kRadius[5] = {25, 10, 10, 15, 15};
    for (int32_t i = 0; i < 5; ++i) {
      m_apPart[i] = hits->AddSphere(&world, 4, this, kRadius[i]);
      // Parts 3 and 4 start with flag 8. UpdateExtras clears that flag only on parts 0..2, so
      // these two keep it.
      hits->ChangeFlags(m_apPart[i], 0x1100000 | (i >= 3 ? 8u : 0u), 0);
    }
  }
  InitRibbons();
  state = kOpeningScene;
  m_bBreakSparks = 0;
  m_nStep = 0;
  m_nSceneWait = 0;
  if (MapNumber() == kArenaMap) {
    if (CMEffectMng* mng = CMEffectMng::Get())
      m_pBarrier = dynamic_cast<CTEffectBankouKekkai*>(mng->CreateEffectEx(150, &world, nullptr));
    // Has to follow the barrier's creation, so that the idle state of each part is passed on to
    // it.
    SetElement(-1);
    const VtgVector at{position.x, 17.61f, position.z + 55.0f, 1};
    if (CTParticle* glow = SpawnParticle(0, 35, &at)) {
      glow->m_nFlags |= 0x400000 | 0x10 | 0x40;
      glow->m_vScale = {160, 160, 160, glow->m_vScale.w};
      glow->m_vColor = {0.4f, 0.4f, 0.4f, 1.0f};
      glow->m_vRotation.x = kKindHalfPi;
      glow->m_vRotation.y = kKindPi;
      m_pArenaGlow = ParticleRef(glow);
    }
  }
  // Together with the 2.5 added at the top, this leaves the boss 2.5 higher than it was placed.
  position.y -= 5.0f;
  return 0;
}

// Measures from m_vCamFocusA to each part. If no part has a position the distance stays at 99999
// while m_nNearestPart keeps its old value, so callers must test the distance before trusting the
// index.
void CTBossBankou::NearestPart() {
  m_fNearestDistance = 99999.0f;
  if (!m_pBarrier) return;
  for (int32_t p = 0; p < 5; ++p) {
    const VtgVector* at = m_pBarrier->GetPartPosition(p);
    if (!at) continue;
    const float dx = at->x - m_vCamFocusA.x, dy = at->y - m_vCamFocusA.y, dz = at->z - m_vCamFocusA.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < m_fNearestDistance) m_fNearestDistance = d, m_nNearestPart = uint8_t(p);
  }
}

void CTBossBankou::Think() {
  if (!IsEventFlagSet(kStartFlag)) return;
  BankouStage& st = GetBankouStage();
  if (!st.BattleCheck()) {
    // The battle byte and the camera are set up only while BattleCheck is still false.
    InitBossCamera();
    st.SetBattleByte(0, 1);
  }
  // Counted down before the cycle runs, so a timer of 1 expires in this same call.
  if (m_nBarrierTimer) --m_nBarrierTimer;
  // Lowered on each pass and raised again by phase 1, so the prompt shows only while the player is
  // within reach of the active part.
  st.SetReachPrompt(0);
  // Off the arena there is no barrier to cycle.
  if (m_pBarrier && m_nBrokenMask != kAllBroken && st.FilterLevel() < 2) BarrierCycle();
  // The state is read after the cycle on purpose: if the cycle has just started a scene or a
  // stagger, no attack may override it.
  if (state == kFaceTarget) ChooseAttack();
}

// Phase 0 waits to start an element scene, 1 waits for the player to reach the lit part, 2 times
// the drawing of the sword, 3 is the window for breaking the element, and 4 is a short pause after
// a timeout. One timer spans phases 1 to 3.
void CTBossBankou::BarrierCycle() {
  BankouStage& st = GetBankouStage();
  // Copied up front because SetElement(-1) resets m_nActivePart while the part is still needed
  // afterwards.
  const int32_t part = m_nActivePart;
  switch (m_nBarrierPhase) {
    case 0:
      if (state == kFaceTarget && st.PlayerAlive() && m_nPillars == 0 && m_nBarrierTimer == 0) {
        // 900 calls are allowed from here, and the element scene uses up some of them.
        m_nAttackElement = uint8_t(PickUnbrokenElement());
        m_nBarrierTimer = 900;
        m_nBarrierPhase = 1;
        m_nStep = m_nSceneWait = 0;
        m_fScenePulse = 0;
        m_nPulseStep = 0;
        state = kElementScene;
        st.HoldWeapon();
      }
      break;
    case 1:
      if (m_nBarrierTimer == 0) {
        SetPart(part, 6);
        m_nBarrierPhase = 0;
        break;
      }
      NearestPart();
      // Only the lit part counts: standing beside another part gives no prompt, however close it
      // is.
      if (part >= 0 && m_nNearestPart == part && m_fNearestDistance < 30.0f) {
        st.SetReachPrompt(1);
        if (const VtgVector* at = m_pBarrier->GetPartPosition(part); at && st.ReachFor(*at)) {
          m_nBarrierPhase = 2;
          // Extends what is left rather than restarting it: reaching with 300 remaining gives 900
          // for the rest of the cycle.
          m_nBarrierTimer = uint16_t(m_nBarrierTimer + 600);
          m_nSwordTimer = 0;
          m_bInvincible = 0;
          st.TakeSword(GetPartSwordName(part));
        }
      }
      break;
    case 2:
      ++m_nSwordTimer;
      if (m_nSwordTimer == 60) {
        SetPart(part, 8);
        if (const VtgVector* at = m_pBarrier->GetPartPosition(part)) {
          // Kept in a member because the timeout effect takes its address and FindSwordProp
          // reports it.
          m_aSwordAt[part] = Raised(*at, 2.5f);
          m_apSword[part] = st.MakeSwordProp(GetPartSwordName(part), m_aSwordAt[part]);
        }
      } else if (m_nSwordTimer == 70) {
        SetPart(part, 9);
        m_nBarrierPhase = 3;
      }
      break;
    case 3:
      // Neither a break nor a timeout is handled during an attack or a stagger; both wait until
      // the boss faces its target again.
      if (state != kFaceTarget) break;
      if (status && status->GetHp() == 0) {
        // The bit must be set while m_nElement still holds the element, as SetElement(-1) below
        // overwrites it. Element 2 adds 4; all five together make 31, which is kAllBroken.
        m_nBrokenMask = uint8_t(m_nBrokenMask | (1u << m_nElement));
        m_nHitGuard = 30;
        SetPart(part, 12);
        SetElement(-1);
        m_bBreakSparks = 1;
        if (m_nBrokenMask == kAllBroken) SetElement(kMortal);
        Blend(*this, 25, 1.0f, 0.1f, true);
        state = kStagger;
        m_nStep = 0;
        m_nBarrierPhase = 0;
        m_nBarrierTimer = 0;
        GatedSe(185, 1, position);
      } else if (m_nBarrierTimer == 0) {
        m_nBarrierPhase = 4;
        // Idled first, so the timed-out part shows its state until phase 4
        // idles it (after it, the idling would end that state unseen).
        SetElement(-1);
        if (part >= 0) {
          // The colour comes from m_nAttackElement because m_nElement is already -1 by now.
          if (const VtgVector* player = TargetPosition(*this)) Colour(SpawnFollowingParticle(102, 28, &m_aSwordAt[part], player), ElementColour(m_nAttackElement));
          SetPart(part, 10);
          st.RemoveSwordProp(m_apSword[part]);
          m_apSword[part] = nullptr;
        }
        m_nSwordTimer = 0;
      }
      break;
    case 4:
      if (++m_nSwordTimer == 20) {
        SetElement(-1);
        m_nBarrierPhase = 0;
      }
      break;
    default:
      break;
  }
}

// Waits out the alert interval, then prefers a dash to an attack. Being over 250 from home always
// forces the dash; otherwise a target beyond 160 gives it even odds. A dash leaves the interval
// timer full, so the next choice needs no new wait.
void CTBossBankou::ChooseAttack() {
  const float d = TargetDistance(*this);
  ReleaseAttacker(*this);
  if (!m_cSense.m_bAlerted) return;
  if (m_cSense.m_nTimer < m_cSense.m_nInterval) ++m_cSense.m_nTimer;
  if (m_cSense.m_nTimer < m_cSense.m_nInterval) return;
  m_nTick = 0;
  bool run = false;
  if (GetHomeDistance() > 250.0f) {
    m_bRunToTarget = 0;
    run = true;
  } else if (d > 160.0f && GetRandom(100) < 50) {
    m_bRunToTarget = 1;
    run = true;
  }
  if (run) {
    Blend(*this, 27, 1.0f, 0.1f, true);
    state = kDashStart;
    m_nStep = 0;
    return;
  }
  if (!GetBankouStage().PlayerAlive()) return;
  m_cSense.m_nTimer = 0;
  m_bAttacking = 1;
  m_nStep = 0;
  m_nHitDone = 0;
  // Cycles bite, roar, element attack. A bite whose distance isn't between 60 and 100 becomes an
  // element attack, and the turn is still used up: at 120 the boss does its element attack, then a
  // roar next time.
  const uint8_t rotation = m_nAttackRotation;
  m_nAttackRotation = uint8_t((rotation + 1) % 3);
  if (rotation == 0 && d > 60.0f && d < 100.0f) {
    Blend(*this, 3, 1.0f, 0.05f, true);
    state = kBite;
  } else if (rotation == 1) {
    Blend(*this, 6, 1.0f, 0.05f, true);
    state = kRoar;
  } else {
    Blend(*this, AttackMotion(m_nAttackElement), 1.0f, 0.05f, true);
    state = kElementAttack;
    if (m_nAttackElement == 0)
      SpawnFollowingParticle(114, 52, &m_vMouth, &m_vMouth);
    else if (m_nAttackElement == 1 || m_nAttackElement == 2)
      SpawnFollowingParticle(104, 79, &m_vMouth, &m_vMouth);
  }
}

// Lets the base handler process a blow on a part as if it had struck the main sphere, then puts
// back the members that were borrowed for it.
void CTBossBankou::OnPartHit(int32_t index) {
  CMActorHits* hits = Hits();
  if (!hits || !m_pHitObj || index < 0 || index > 2) return;
  // Flag 8 goes on all three parts and their received marks (0x80) are cleared, so one swing
  // touching several parts counts once. UpdateExtras lifts flag 8 when the hit guard reaches 0.
  for (int32_t i = 0; i < 3; ++i) hits->ChangeFlags(m_apPart[i], 8, 0x80);
  // The blow is read from the part that took it: the base reads its hit
  // record, so it is pointed at that part for the one call.
  void* main = m_pHitObj;
  m_pHitObj = m_apPart[index];
  hits->ChangeFlags(m_pHitObj, 0x80, 0);
  const float yaw = m_fHitYaw;
  const uint16_t guard = m_nHitGuard;
  // The running guard is set aside for this one call; afterwards the longer of the old and new
  // guards is kept.
  m_nHitGuard = 0;
  CTLargeEnemy::ProcessHit();
  hits->ChangeFlags(m_pHitObj, 0, 0x80);
  m_pHitObj = main;
  if (m_nHitGuard < guard) m_nHitGuard = guard;
  // The new hit direction is kept only if the boss is staggering; otherwise the earlier one
  // returns.
  if (state != kStagger) m_fHitYaw = yaw;
}

// The registry's blow handler is one for every actor, so the parts are
// asked each frame for a blow received instead of handing it over.
int32_t CTBossBankou::ProcessHit() {
  int32_t taken = CTLargeEnemy::ProcessHit();
  if (CMActorHits* hits = Hits())
    for (int32_t i = 0; i < 3; ++i)
      if (m_apPart[i] && (hits->GetFlags(m_apPart[i]) & 0x80)) {
        OnPartHit(i);
        taken = 1;
        // Stopping at the first match is enough, since OnPartHit has already cleared the marks of
        // the other parts.
        break;
      }
  return taken;
}

void CTBossBankou::OnHit() {
  CMActorHits* hits = Hits();
  if (!hits || !m_pHitObj) return;
  const uint8_t kind = hits->GetAttackKind(m_pHitObj);
  // Strength class, the row of kFlinch: kinds 19 and 20 are 2, any other kind with a nonzero class
  // is 1, the rest 0. Class 2 with hit side 1 plays motion 23.
  const int32_t cls = kind == 19 || kind == 20 ? 2 : hits->GetKindClass(m_pHitObj) != 0 ? 1 : 0;
  const bool dead = status && status->GetHp() == 0;
  const bool free = state != kStagger && state != kElementScene;
  // A flinch needs an active element and no attack in progress, but zero HP overrides both. A boss
  // already staggering or in the element scene isn't restarted; it still becomes alert and shows
  // the blow.
  if (free && ((!m_bAttacking && m_nElement != -1 && !m_bNoDamage) || dead)) {
    if (state == kElementAttack) CancelElementAttack();
    Blend(*this, kFlinch[cls][m_nHitSide & 3], 1.0f, 0.1f, true);
    state = kStagger;
    m_nStep = 0;
    m_fMoveSpeed = 1.5f;
  }
  m_cSense.m_bAlerted = 1;
  const VtgVector p = BlowPoint(*this, 0.3f, 0.7f, 0, position, 1);
  BossBlowReaction(*this, BlowCode(*this), p, kind);
  if (!m_bNoDamage) GatedSe(cls != 0 ? 185 : 186, 1, position);
}

void CTBossBankou::Pillars() {
  if (m_nPillars == 0) return;
  // Counted down first, so the tests below see the new value and the call that reaches 0 still
  // updates the screen centre.
  --m_nPillars;
  if (m_nFrame % 5 == 0 && m_nPillars >= 46) {
    const float a = GetRandomFloat(2 * kKindPi) - kKindPi;
    const float r = 3.0f + GetRandomFloat(20.0f);
    const float s = 0.4f + GetRandomFloat(0.3f);
    // Adding to y puts the pillar's start below the impact point. The ring around it runs from 3
    // to 23 units.
    const VtgVector at{m_vImpact.x + std::cos(a) * r, m_vImpact.y + 39.11f, m_vImpact.z + std::sin(a) * r, 1};
    GetBankouStage().RaisePillar(at, {2 * s, 0.8f * s, 2 * s, 0});
  }
  // The shake builds by 0.04 a call down to count 31, then fades by 0.035. The 31 fading calls can
  // remove 1.085, more than the peak of about 1.04, so the last call leaves the screen centre at
  // exactly 1912.
  if (m_nPillars >= 31)
    m_fShake = m_fShake < 1.0f ? m_fShake + 0.04f : m_fShake;
  else
    m_fShake = std::fmax(m_fShake - 0.035f, 0.0f);
  // The sign flips with each count, so the picture jolts up and down by 1 to 5 units times the
  // shake.
  const float n = (1.0f + float(GetRandom(5))) * ((m_nPillars & 1) ? -1.0f : 1.0f);
  GetBankouStage().SetScreenCentreY(1912.0f + n * m_fShake);
}

void CTBossBankou::UpdateExtras() {
  TraceBoss("bankou", *this);
  if (state == kInit || state == kDead) return;
  CMActorHits* hits = Hits();
  if (m_nHitGuard == 0 && hits)
    for (int32_t i = 0; i < 3; ++i)
      if (m_apPart[i]) hits->ChangeFlags(m_apPart[i], 0, 8);
  Pillars();
  // Leash.
  const float hx = m_vHome.x - position.x, hz = m_vHome.z - position.z;
  const float hd = std::sqrt(hx * hx + hz * hz);
  // Pulls back a tenth of the excess each call instead of clamping: at 250 the excess is 20, so
  // the boss moves 2 units towards home. hd is above 230 here, so the division can't be by zero.
  if (hd > 230.0f) {
    const float k = (hd - 230.0f) * 0.1f / hd;
    position.x += hx * k;
    position.z += hz * k;
  }
  BankouStage& st = GetBankouStage();
  if (m_pBarrier && st.BattleCheck()) {
    NearestPart();
    // The distance test rules out a stale part index from a pass that found no positions.
    if (m_fNearestDistance < 99999.0f && m_aPartState[m_nNearestPart] == 6)
      SpawnParticle(103, 1, m_pBarrier->GetPartPosition(m_nNearestPart));
  }
  ++m_nFrame;
  // Ground following.
  VtgVector centre = Raised(position, 14.85f);
  CTActorContact c{};
  if (GroundSupport(*this, kKindMapMask, centre, 15.0f, &c)) {
    // On flat ground with a normal of -1 in y this gives point - 15.001 + 15, which is 0.001 above
    // the floor.
    position.y = c.point[1] + 15.001f * c.normal[1] + 15.0f;
  } else if (GroundRay(*this, kKindMapMask, centre, {0, 100.0f, 0, 0}, &c) && c.point[1] < position.y - 5.0f) {
    // Reached without sphere support. As y grows downward, this lifts a boss that has sunk more
    // than 5 below the surface; ground further down is left alone.
    position.y = c.point[1];
  }
  // The head and the mouth.
  NodeWorldMatrix(*this, m_aNode[1], &m_mHead);
  m_vMouth = ApplyMatrix(m_mHead, 20, 60, 0, 1);
  if (!m_bMouthStarted) {
    // The first pass copies the mouth point, so the smoothed one doesn't sweep in from the origin.
    // Later passes close a fifth of the gap.
    m_vMouthSmooth = m_vMouth;
    m_bMouthStarted = 1;
  } else {
    m_vMouthSmooth.x += (m_vMouth.x - m_vMouthSmooth.x) * 0.2f;
    m_vMouthSmooth.y += (m_vMouth.y - m_vMouthSmooth.y) * 0.2f;
    m_vMouthSmooth.z += (m_vMouth.z - m_vMouthSmooth.z) * 0.2f;
  }
  static const float kWave[4] = {0.032f, 0.035f, 0.049f, 0.053f};
  // Each ribbon's phase advances at its own rate, so the four don't sway in step.
  for (int32_t i = 0; i < 4; ++i) m_afWave[i] = WrapAngle(m_afWave[i] + kWave[i]);
  UpdateRibbons(MapNumber() == kArenaMap ? kArenaFloor : m_vHome.y);
  if (MapNumber() == kArenaMap) ScrollArena();
  if (IsEventFlagSet(kStartFlag) && m_bCameraActive) {
    UpdateBossCamera();
    if (CMEnemyWorld* w = World()) w->SetBossCameraWord(0);
  }
}

namespace {

constexpr int32_t kRibbonBones[4] = {8, 8, 7, 7};

VtgVector Translation(const CTLargeEnemy& e, int32_t node) {
  VtgMatrix m;
  NodeWorldMatrix(e, node, &m);
  return {m.col[3].x, m.col[3].y, m.col[3].z, 1};
}

}  // namespace

void CTBossBankou::InitRibbons() {
  if (!motion || !motion->worldMatrices || !motion->nodeCount) return;
  static const char kLetter[4] = {'A', 'B', 'C', 'D'};
  for (int32_t r = 0; r < 4; ++r) {
    bool complete = true;
    for (int32_t j = 0; j < kRibbonBones[r]; ++j) {
      char name[24];
      std::snprintf(name, sizeof name, "Bip ponny %c%d", kLetter[r], int(j + 1));
      m_aRibbonNode[r][j] = FindNode(*this, name);
      // The upper bound matters because UpdateRibbons writes straight into worldMatrices at this
      // index.
      complete = complete && m_aRibbonNode[r][j] >= 0 && uint32_t(m_aRibbonNode[r][j]) < motion->nodeCount;
    }
    if (!complete) continue;
    // One more point than bones, so that the last bone also has a segment to lie along.
    const int32_t points = kRibbonBones[r] + 1;
    m_aAnchor[r] = Translation(*this, m_aRibbonNode[r][0]);
    CTPointChain& c = m_aRibbon[r];
    c.Init(&m_aAnchor[r], points, 10.0f);
    c.lengths = static_cast<float*>(GetHeapMng()->Alloc(uint32_t(points) * sizeof(float), 16, 0));
    if (!c.lengths) continue;
    c.ownsLengths = 1;
    // The pose's own spacing, the last segment as long as the one before.
    for (int32_t k = 0; k < points - 1; ++k) {
      if (k + 1 < kRibbonBones[r]) {
        const VtgVector a = Translation(*this, m_aRibbonNode[r][k]), b = Translation(*this, m_aRibbonNode[r][k + 1]);
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        c.lengths[k] = 0.1f * std::sqrt(dx * dx + dy * dy + dz * dz);
      } else {
        c.lengths[k] = k ? c.lengths[k - 1] : 1.0f;
      }
    }
    // Set last: a ribbon that dropped out above stays off, and UpdateRibbons never touches its
    // chain.
    m_aRibbonOn[r] = 1;
  }
}

void CTBossBankou::UpdateRibbons(float floorY) {
  if (!motion || !motion->worldMatrices) return;
  VtgMatrix m0, rot;
  VtgMath__MtxIdentity(&rot);
  const VtgVector turn{0, -kKindHalfPi, 0, 0};
  VtgMath__MtxRotateZYX(&rot, &rot, &turn);
  VtgMath__MtxScale(&m0, &rot, &scale);
  VtgMatrix inverse;
  // The links are built in world space, while worldMatrices holds nodes relative to the boss, so
  // its world matrix has to be taken out again at the end.
  VtgMath__MtxInverse(&inverse, &world);
  const float yaw = Yaw(*this), h = HeadingOfYaw(yaw);
  const VtgVector back{-std::cos(h), 0, -std::sin(h), 0};
  auto drive = [&](int32_t node, float k, float x, float y, float z) {
    VtgMatrix m;
    NodeWorldMatrix(*this, node, &m);
    const VtgVector in{x, y, z, 0};
    VtgVector out;
    VtgMath__MtxApplyVec4(&out, &m, &in);
    return VtgVector{k * out.x, k * out.y, k * out.z, 0};
  };
  auto tailSide = [&](float a) { return VtgVector{-0.8f * std::cos(a), 0.2f, -0.8f * std::sin(a), 0}; };
  static const float kStep[4] = {0.125f, 0.125f, 1.0f / 7, 1.0f / 7};
  static const float kLift[4] = {0.3f, 0.3f, 0.1f, 0.1f};
  static const float kWaveStep[4] = {0.73f, 0.74f, 0.75f, 0.76f};
  for (int32_t r = 0; r < 4; ++r) {
    if (!m_aRibbonOn[r]) continue;
    CTPointChain& c = m_aRibbon[r];
    // The chain's anchor is moved to the first bone before c.Update(), so the chain starts from
    // the current pose.
    m_aAnchor[r] = Translation(*this, m_aRibbonNode[r][0]);
    c.Update();
    VtgVector side = back, d;
    if (r == 0) {
      d = drive(m_aNode[3], 5, 1, 1, 1.5f);
    } else if (r == 1) {
      d = drive(m_aNode[2], 5, 1, 1, -1.5f);
    } else {
      // The two tail ribbons spread 36 degrees to either side of the yaw.
      side = tailSide(-kKindHalfPi - (yaw + (r == 2 ? -kKindPi / 5 : kKindPi / 5)));
      d = drive(m_aNode[4], 9, 1, 0, 0);
    }
    float p = m_afWave[r];
    for (int32_t i = 0; i < c.count; ++i) {
      // Runs from 0 at the anchor to 1 at the tip, as 8 x 0.125 or 7 x 1/7. The push is all bone
      // direction at the anchor, an even mix at t = 0.5 and all side direction at the tip.
      const float t = float(i) * kStep[r];
      VtgVector& v = c.velocities[i];
      v.x += side.x * t + d.x * (1 - t);
      v.y += side.y * t + d.y * (1 - t);
      v.z += side.z * t + d.z * (1 - t);
      v.y += std::sin(p) * (t + kLift[r]) * 0.3f;
      // The phase shifts from point to point, so the sway travels along the ribbon instead of
      // moving it as one piece.
      p += kWaveStep[r];
      if (c.positions[i].y > floorY) c.positions[i].y = floorY;
    }
    for (int32_t k = 0; k + 1 < c.count && k < kRibbonBones[r]; ++k) {
      const VtgVector& a = c.positions[k];
      const VtgVector& b = c.positions[k + 1];
      VtgVector dir{a.x - b.x, a.y - b.y, a.z - b.z, 0};
      const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
      // Two points in the same place would divide by zero; dir then stays zero and takes the
      // vertical branch below.
      if (l > 0) dir = {dir.x / l, dir.y / l, dir.z / l, 0};
      VtgMatrix f, fm;
      // A link hanging straight down has no side from the vertical.
      if (dir.x * dir.x + dir.z * dir.z > 1e-8f)
        MakeMatrixFromDirection(&f, &dir);
      else
        MakeMatrixFromDirectionX(&f, &dir);
      f.col[3] = {a.x, a.y, a.z, 1};
      VtgMath__MtxMul(&fm, &f, &m0);
      VtgMath__MtxMul(&motion->worldMatrices[m_aRibbonNode[r][k]], &inverse, &fm);
    }
  }
}

void CTBossBankou::UpdateBossCamera() {
  if (state != kOpeningScene && m_pBarrier) {
    NearestPart();
    // Takes 50 calls to fade fully in or out.
    m_fPillarBlend = m_nPillars ? std::fmin(m_fPillarBlend + 0.02f, 1.0f) : std::fmax(m_fPillarBlend - 0.02f, 0.0f);
    if (m_fNearestDistance < 320.0f) {
      // 0.003125 is 1/320, so this falls from 1 at distance 0 to 0 at 80. At 40 it is 0.5, the
      // cosine eases that to 0.5, and the orbit is 0.25. Past 80 only the pillar term is left, at
      // most 0.2.
      const float near = std::fmax((320.0f - 4.0f * m_fNearestDistance) * 0.003125f, 0.0f);
      m_fCamOrbit = 0.5f * std::fmax(0.5f - 0.5f * std::cos(kKindPi * near),
                                     0.4f * (0.5f - 0.5f * std::cos(kKindPi * m_fPillarBlend)));
    } else {
      m_fCamOrbit = 0;
    }
  }
  CTLargeEnemy::UpdateBossCamera();
  // The camera never strays far from the arena's centre.
  if (VtgVector* cam = GetBankouStage().CameraPosition()) {
    const float dx = m_vHome.x - cam->x, dy = m_vHome.y - cam->y, dz = m_vHome.z - cam->z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > 290.0f) {
      const float k = (d - 290.0f) * 0.3f / d;
      cam->x += dx * k;
      cam->y += dy * k;
      cam->z += dz * k;
    }
  }
}

}  // namespace enemies
