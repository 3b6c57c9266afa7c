// The beast's states: the idle turn, stagger, death, its two scenes, the
// dash, and its attacks.
#include <cmath>
#include <cstring>

#include "actors/CTParticleSpawn.h"
#include "core/Random.h"
#include "effects/seals/CTEffectBankouKekkai.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/CTBossBankou.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMActorHits.h"
#include "iface/CMEffectMng.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "math/DrawHelpers.h"
#include "math/MathUtil.h"
#include "particles/ParticleSpawn.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgEachLayer.h"
#include "vtg/VtgModel.h"

namespace enemies {

namespace {

// Event flag that releases the opening scene; until it is set, StateOpeningScene returns at once.
constexpr int32_t kStartFlag = 395;

CMEnemyWorld* World() { return GetEnemyWorld(); }

VtgVector TowardCamera(const VtgVector& p, float n) {
  const VtgVector* d = World() ? World()->CameraDirection() : nullptr;
  if (!d) return p;
  return {p.x - n * d->x, p.y - n * d->y, p.z - n * d->z, p.w};
}
// A missing status counts as dead, so callers need no null test of their own.
bool Alive(const CTCharStatus* s) { return s && s->IsAlive() && s->GetHp() > 0; }

// The element scene's colours: as the element table's, but the second
// element is drawn black with alpha blending.
VtgVector SceneColour(int32_t e) { return e == 2 ? VtgVector{0, 0, 0, 0} : CTBossBankou::ElementColour(e); }

// Byte 45 (the alpha test) and the alpha of every layer of every material;
// the change counter tells the renderer each material changed.
void SetMaterialLayers(VtgModelFile* model, uint8_t alphaTest, float alpha) {
  // The layer is raw bytes, hence the copy with memcpy: the float is written without assuming that
  // its address is aligned.
  VtgModel__WriteEachLayer(model, [=](uint8_t* l) {
    l[kVtgLayerAlphaTest] = alphaTest;
    std::memcpy(l + kVtgLayerAlpha, &alpha, sizeof alpha);
  });
}

}  // namespace

void CTBossBankou::StandardTurn() { TurnTowardTarget(*this, 0.1f, 0.1f); }

// Picks a turning motion from the side the target is on, and goes back to motion 7 when the turn
// has played out.
uint32_t CTBossBankou::StateFaceTarget() {
  const float d = AngleError(*this);
  const int32_t m = CurrentMotion(*this);
  // 0.6 radians is about 34 degrees. A smaller error starts no new turn, but one already playing
  // runs to its end. The test on m keeps the same motion from being restarted each frame.
  if (AbsError(d) > 0.6) {
    const uint32_t turn = d < 0 ? 10 : 9;
    if (m != int32_t(turn)) Blend(*this, turn, 1.0f, 0.05f, true);
  } else if (m != 7 && MotionEnded(*this)) {
    Blend(*this, 7, 1.0f, 0.05f);
  }
  // Read again, because a blend above may have changed the motion. The body is turned only under a
  // turning motion, so it does not slide round while the feet stand still.
  const int32_t now = CurrentMotion(*this);
  if (now == 9 || now == 10) StandardTurn();
  return 0;
}

uint32_t CTBossBankou::StateStagger() {
  // The push dies away by a fifth per frame; after ten frames about a tenth of it is left.
  m_fMoveSpeed *= 0.8f;
  // Held at zero so that the wait for the next choice starts after the stagger.
  m_cSense.m_nTimer = 0;
  const bool dead = !Alive(status);
  if (dead) m_nHitGuard = 20;
  if (m_bBreakSparks && motion && motion->nodeCount)
    for (int32_t i = 0; i < 16; ++i) {
      VtgMatrix m;
      NodeWorldMatrix(*this, int32_t(GetRandom(motion->nodeCount)), &m);
      const VtgVector at{m.col[3].x, m.col[3].y, m.col[3].z, 1};
      if (CTParticle* p = SpawnParticle(70, 2, &at)) {
        const VtgVector c = ElementColour(m_nAttackElement);
        p->m_vColor = {c.x, c.y, c.z, 1.3f};
        p->m_vVelocity.y -= 0.3f;
      }
    }
  if (MotionEnded(*this)) {
    m_bBreakSparks = 0;
    // With everything broken the attack element becomes kMortal, dead or not. Death needs both
    // conditions: a beast without hit points but with something unbroken goes back to facing its
    // target.
    if (m_nBrokenMask == kAllBroken) m_nAttackElement = kMortal;
    if (m_nBrokenMask == kAllBroken && dead) {
      Blend(*this, 5, 1.0f, 0.1f, true);
      state = kDeath;
      // StateDeath uses m_nStep for its one-time work and m_nTick for a sound at 200, so both must
      // start from zero.
      m_nStep = 0;
      GatedSe(187, 1, position);
      m_nTick = 0;
      GetBankouStage().SetAmbient(0.1f);
      GetBankouStage().ScaleLights(0);
    } else {
      Blend(*this, 7, 1.0f, 0.1f);
      m_cSense.m_nInterval = RandomWaitLimit();
      state = kFaceTarget;
    }
  }
  // Runs on the frame that leaves the state too, so the last bit of the push is still applied.
  MoveAlong(*this, WrapAngle(m_fHitYaw), m_fMoveSpeed);
  return 0;
}

// Plays the fall, sheds sparks from half way, and from phase 0.7 fades the body out before handing
// over to kDead.
uint32_t CTBossBankou::StateDeath() {
  m_nHitGuard = 20;
  const float phase = Phase(*this);
  if (phase > 0.5f && motion && motion->nodeCount)
    for (int32_t i = 0; i < 16; ++i) {
      VtgMatrix m;
      NodeWorldMatrix(*this, int32_t(GetRandom(motion->nodeCount)), &m);
      const VtgVector at{m.col[3].x, m.col[3].y, m.col[3].z, 1};
      if (CTParticle* p = SpawnParticle(70, 2, &at)) {
        p->m_vVelocity.y -= 0.3f;
        p->m_nFlags &= ~uint32_t(PF_DOUBLECOLOR);
        p->m_vColor = {1, 1, 1, 1};
        p->m_vScale = {3, 3, 3, p->m_vScale.w};
        ++p->m_nPhase;
      }
    }
  if (m_nTick == 200) GatedSe(196, 2, position);
  if (phase <= 0.7f) return 0;
  BankouStage& st = GetBankouStage();
  // One-time start of the fade. This frame returns 2 where the others return 0, and the alpha
  // starts to fall on the next.
  if (m_nStep == 0) {
    m_nStep = 1;
    // Alpha-tested from here, so the fade leaves no faint outline behind.
    SetMaterialLayers(model, 7, 0.01f);
    st.ShowArena(false);
    st.ScaleLights(0);
    return 2;
  }
  // From full alpha the fade takes about 200 frames.
  if (alpha > 0) alpha -= 0.005f;
  if (alpha <= 0) {
    DropEnemyItems(*this);
    TestAndSetDefeatFlag(467);
    st.SetBattleByte(0, 0);
    st.SetBattleByte(1, 0);
    // Leaving the state here is what keeps the drop and the defeat flag to a single time.
    state = kDead;
    if (CMActorHits* hits = GetActorHits())
      for (void* p : m_apPart)
        if (p) hits->ChangeFlags(p, 16, 0);
    // The effect is stopped while its pointer is still held; clearing the barrier first would lose
    // it.
    if (Barrier())
      if (CMEffectMng* mng = CMEffectMng::Get()) mng->StopEffect(Barrier());
    SetBarrier(nullptr);
  }
  // The lights come back as the body goes: an alpha of 0.25 gives lights at 0.75.
  st.ScaleLights(1.0f - alpha);
  return 0;
}

// The last state, with no way out of its own. It sets the camera word again on each frame.
uint32_t CTBossBankou::StateDead() {
  if (CMEnemyWorld* w = World()) w->SetBossCameraWord(1);
  m_bCameraActive = 0;
  return 0;
}

// The scene's phase; the low growl every 32 frames while it rises.
float CTBossBankou::SceneRoar() {
  const float phase = Phase(*this);
  if (m_nStep >= 1 && m_nStep <= 4 && phase < 0.4f && m_nTick8 % 32 == 0) GatedSe(148, 0, position);
  return phase;
}

// The filter pass is forced on behind the scene; the roar's sound is yet to play.
void CTBossBankou::SceneBegin() {
  BankouStage& st = GetBankouStage();
  st.ForceFilterPass();
  st.SetFilterSortKey(-1.39f);
  m_bRoarSound = 0;
  m_nStep = 1;
}

// As the roar passes 0.1 the light comes up full and the scene's clock
// starts again; true on that frame.
bool CTBossBankou::SceneRoarRises(float phase) {
  if (m_nStep != 2 || !(phase > 0.1f)) return false;
  GetBankouStage().SetAmbient(1.0f);
  m_nTick = 0;
  m_nStep = 3;
  return true;
}

// The screen filter comes in and the scene's motion starts.
void CTBossBankou::SceneFilterIn() {
  BankouStage& st = GetBankouStage();
  st.ForceFilterPass();
  st.SetScreenFilter(120.0f, 0.05f, 4);
  Blend(*this, 36, 0.9f, 0.05f, true);
  m_nStep = 2;
}

// The flare, the filter's fall, the charge spirals at the mouth and the
// scene motion's end, shared by both scenes.
void CTBossBankou::SceneCommon(bool opening) {
  // Called on each frame of steps 2 to 4. What happens once is guarded by m_bRoarSound or by the
  // step, the rest is recomputed from the phase.
  BankouStage& st = GetBankouStage();
  const float phase = Phase(*this);
  // A smooth rise and fall: 0 at the start, 1 at half the motion and 0 again at the end. The
  // camera's lift and distance and the flare's alpha use it, so they swell and settle together.
  const float w = 0.5f - 0.5f * std::cos(2 * kKindPi * phase);
  m_fCamEnemyLift = 22.0f + 64.0f * w;
  m_fCamDistance = 85.0f + (opening ? 32.0f : 30.0f) * w;
  const VtgVector flareAt = TowardCamera(m_vMouthSmooth, 15.0f);
  if (CTParticle* f = SpawnParticle(8, 78, &flareAt)) {
    float rgb[3];
    HsvToRgb(rgb, GetRandomFloat(360.0f), 0.6f, 1.3f);
    f->m_vColor = {rgb[0], rgb[1], rgb[2], 1.2f * w};
    f->m_vScale = {40, 40, 40, f->m_vScale.w};
  }
  if (!opening) {
    // The pulse climbs for about 100 frames, then shrinks by a tenth per frame. The filter
    // parameter follows it from 138 to 162 and back, and SceneStep's first value of 138 matches a
    // pulse of zero.
    if (m_nPulseStep == 0) {
      m_fScenePulse += 0.01f;
      if (m_fScenePulse >= 1.0f) m_fScenePulse = 1.0f, m_nPulseStep = 1;
    } else {
      m_fScenePulse *= 0.9f;
    }
    st.SetFilterParameter(138.0f + 24.0f * m_fScenePulse);
  }
  // The later part of the roar (left to us): once, as it passes 0.7.
  if (phase > 0.7f && !m_bRoarSound) {
    m_bRoarSound = 1;
    GatedSe(184, 2, position);
  }
  if (phase > 0.7f) st.SetFilterTarget(0);
  if (phase < 0.5f) {
    // Odd frames make two spirals, even frames one. Of a pair the first gets the extra flag, and
    // in the opening the second is black.
    const int32_t copies = (m_nFrame & 1) ? 2 : 1;
    for (int32_t i = 0; i < copies; ++i)
      if (CTParticle* s = SpawnParticle(99, 0, &m_vMouthSmooth)) {
        s->m_pOwner = &m_mHead;
        if (!opening) {
          s->m_vColor = SceneColour(m_nAttackElement);
          // Element 2 goes without this flag, in keeping with the black that SceneColour gives it.
          if (m_nAttackElement != 2) s->m_nFlags |= 0x20;
        } else if (i == 1) {
          s->m_vColor = {0, 0, 0, 0};
        }
        if (copies == 2 && i == 0) s->m_nFlags |= 0x400000;
      }
  } else if (phase > 0.9f && m_nStep == 3) {
    if (opening) {
      st.ShowArena(true);
      st.ScaleLights(1.0f);
      st.SetAmbient(0.1f);
      if (CTParticleBase* g = m_pArenaGlow.Get()) g->m_nFlags = 0;
      m_pArenaGlow = ParticleRef();
      st.PlayPlayerMotion("s00_sin_kabau_en.vtm", 8, 0.1f);
    }
    m_nStep = 4;
  }
  // From step 4 this reaches 5, which takes SceneStep to its default branch, where only the filter
  // is waited for.
  if (KeepIdleMotion(*this, 7, 0.03f)) ++m_nStep;
}

// A frame of either roar scene: the opening's also fades the lights out and
// plays the player's scene motions. True once the scene has ended and its
// filter has nearly faded.
bool CTBossBankou::SceneStep(bool opening) {
  BankouStage& st = GetBankouStage();
  const float phase = SceneRoar();
  // Steps 0 and 1 last one frame each, 2 to 4 run with the roar, and anything higher waits for the
  // filter to fall below 2.
  switch (m_nStep) {
    case 0:
      SceneBegin();
      if (opening)
        m_fLightFade = 1.0f;
      else
        st.SetFilterParameter(138.0f);
      return false;
    case 1:
      SceneFilterIn();
      return false;
    case 2:
    case 3:
    case 4:
      // SceneRoarRises must stand first in the condition: it changes the light, clock and step,
      // which the element scene needs as well.
      if (SceneRoarRises(phase) && opening) st.PlayPlayerMotion("s00_sin_kabau_st.vtm", 8, 0.02f);
      if (opening && m_nStep <= 3) {
        if (st.PlayerMotionEnded()) st.PlayPlayerMotion("s00_sin_kabau_loop.vtm", 7, 0.1f);
        st.ScaleLights(m_fLightFade);
        // From 1.0 the lights are out after 13 frames, and the floor at zero keeps the scale from
        // going negative.
        m_fLightFade = std::fmax(m_fLightFade - 0.08f, 0.0f);
      }
      SceneCommon(opening);
      return false;
    default:
      return st.FilterLevel() < 2;
  }
}

uint32_t CTBossBankou::StateOpeningScene() {
  if (!IsEventFlagSet(kStartFlag)) return 0;
  BankouStage& st = GetBankouStage();
  st.SetSecondInputLock(1);
  st.SetBattleByte(1, 1);
  m_cSense.m_bAlerted = 1;
  // TargetAngle runs from the beast to the target. The added half turn reverses it, so that the
  // player looks back at the beast.
  st.FacePlayerTo(WrapAngle(-kKindHalfPi - TargetAngle(*this) + kKindPi));
  st.LockInput(1);
  m_bCameraActive = 1;
  // The locks and the camera are already on during these 30 frames; the scene itself starts after
  // them.
  if (m_nSceneWait < 30) {
    ++m_nSceneWait;
    return 0;
  }
  // True on one frame, since the state changes here. The locks taken above must be released in
  // this block, as nothing later in the state machine shown here does it.
  if (SceneStep(true)) {
    st.SetSecondInputLock(0);
    st.LockInput(0);
    state = kFaceTarget;
    st.SetFilterSortKey(-0.9f);
    st.SetPlayerIdle();
    for (int32_t p = 0; p < 5; ++p) SetPart(p, 6);
    m_nBarrierTimer = 300;
  }
  StandardTurn();
  return 0;
}

uint32_t CTBossBankou::StateElementScene() {
  BankouStage& st = GetBankouStage();
  // Read once, so that locking and release in this frame agree. With a dead player the input is
  // left alone at both ends.
  const bool playerAlive = st.PlayerAlive();
  if (playerAlive) {
    st.LockInput(1);
    st.FacePlayerTo(WrapAngle(-kKindHalfPi - TargetAngle(*this) + kKindPi));
  }
  m_bCameraActive = 1;
  st.HoldWeapon();
  if (SceneStep(false)) {
    if (playerAlive) {
      st.SetSecondInputLock(0);
      st.LockInput(0);
      st.SetPlayerIdle();
    }
    state = kFaceTarget;
    st.SetFilterSortKey(-0.9f);
    // The element is applied after the scene, so the scene's colours come from m_nAttackElement
    // before the change.
    SetElement(m_nAttackElement);
    m_bInvincible = 1;
  }
  StandardTurn();
  return 0;
}

uint32_t CTBossBankou::StateDashStart() {
  NextOnMotionEnd(*this, kDash, 28, 0.1f);
  StandardTurn();
  return 0;
}

uint32_t CTBossBankou::StateDash() {
  // The dash lasts at most 121 frames, counted in m_nStep, which must be zero on entry.
  if (++m_nStep >= 121) {
    Blend(*this, 29, 1.0f, 0.1f, true);
    state = kDashEnd;
  }
  // From rest the top speed of 1.5 is reached in 38 frames.
  m_fMoveSpeed = std::fmin(m_fMoveSpeed + 0.04f, 1.5f);
  // The direction is worked out anew each frame, so a dash at the target bends after it; otherwise
  // the beast makes for home.
  MoveAlong(*this, m_bRunToTarget ? TargetAngle(*this) : GetHomeAngle(), m_fMoveSpeed);
  StandardTurn();
  return 0;
}

uint32_t CTBossBankou::StateDashEnd() {
  NextOnMotionEnd(*this, kFaceTarget, 7, 0.03f);
  // Slows at the rate at which StateDash speeds up, now moving the way the body faces instead of
  // toward a goal.
  m_fMoveSpeed = std::fmax(m_fMoveSpeed - 0.04f, 0.0f);
  MoveForward(*this, m_fMoveSpeed);
  StandardTurn();
  return 0;
}

}  // namespace enemies
