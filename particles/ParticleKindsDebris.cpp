/*
 * Steps small drifting and falling particles, one call per particle per update. Each step is a
 * small state machine on m_nPhase: the phase 0 call sets flags, colour, scale and speed, and later
 * calls move, fade and finally end the particle. All state lives in the particle, and the spare w
 * components, m_fWork and m_nCount hold whatever a kind needs, so a field's meaning changes from
 * one function to the next. Once End has run, or a helper reports the particle ended, a step
 * should touch it no further.
 */
#include <cstddef>
#include <cstring>

#include "particles/ParticleKindsAmbient.h"
#include "particles/ParticleKindsAmbientShared.h"
#include "particles/ParticleSpawn.h"
#include "particles/ParticleWorld.h"
#include "particles/ScreenGrab.h"

using namespace ambient;

namespace {

// The heat haze's screen position, as its draw reads it.
ScreenGrabAt* HazeAt(CTParticleBase& p) { return reinterpret_cast<ScreenGrabAt*>(p.m_aWork); }

// The puff steps' fade and cull check; false when the particle ended.
bool Fade(CTParticleBase& p, float step) {
  // Fading applies in phase 2 alone, so callers may run this while still fading in. The early
  // return keeps the cull test off a particle that FadeOut has already ended.
  if (p.m_nPhase == 2 && FadeOut(p, step)) return false;
  if (Culled(p)) {
    End(p);
    return false;
  }
  return true;
}

}  // namespace

// Here v.w is the base brightness, not a speed: it starts at 1.3 and loses 0.03 an update, giving
// about 44 updates of life. m_vRotation.w is the flicker factor multiplied into it. Phase 2
// differs from phase 1 only in the extra pull on y.
void etpa_flickerspark(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x08200428;
    SetScale(p, 2.0f);
    v = {Rand(0.2f) - 0.1f, Rand(0.2f) - 0.1f, Rand(0.2f) - 0.1f, 1.3f};
    p.m_vRotation.w = 1.0f;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase == 2)
    v.y -= 0.02f;
  else if (p.m_nPhase != 1)
    return;
  Move(p);
  p.m_nFlags |= PF_VISIBLE;
  // A flicker sets the factor to 1.5 before alpha is computed, and the factor then shrinks by 0.6
  // an update: 1.5, 0.9, 0.54, until the next random hit.
  if (GetRandom(3) == 0) p.m_vRotation.w = 1.5f;
  p.m_vColor.w = v.w * p.m_vRotation.w;
  v.w -= 0.03f;
  p.m_vRotation.w *= 0.6f;
  if (v.w <= 0.0f) End(p);
}

void etpa_dustpuff(CTParticleBase& p) {
  if (p.m_nPhase == 0) return StartWindPuff(p, 0x40A, {0.9f, 0.7f, 0.6f, 0.2f}, Rand(10.0f) + 8.0f, 0.85f);
  if (!DriftWindPuff(p, 0.1f, 0.5f)) return;
  // This lift goes straight into the position, so the velocity scaling below does not damp it.
  p.m_vPosition.y -= Rand(0.1f) + 0.1f;
  SpreadEvenly(p, 0.16f);
  Scale3(p.m_vVelocity, p.m_vRotation.w);
  Move(p);
  FadeOut(p, 0.02f);
}

void etpa_burningfeather(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  switch (p.m_nPhase) {
    case 0: {
      SetUpLeaf(p);
      // The w component is carried over because the later step compares the feather's y with it to
      // decide when to fade.
      p.m_vScale = {1.5f, -6.0f, 1.0f, p.m_vScale.w};
      VtgMatrix m;
      VtgMath__MtxIdentity(&m);
      VtgMath__MtxRotateX(&m, &m, Rand(0.5f) + 0.4f);
      VtgMath__MtxScale(&m, &m, &p.m_vScale);
      SetBasis(p, m);
      Scale3(v, 2.0f);
      p.m_nCount = 0;
      return;
    }
    case 1:
      // The phase advances before the spawn, so the glow is tried once only. It receives pointers
      // to this particle's position and alpha, which is why it is also bound to the particle.
      p.m_nPhase = 2;
      // With every pool empty the feather burns without its glow.
      if (CTParticle* glow = SpawnFollowingParticleWithAlpha(81, 50, &p.m_vPosition, &p.m_vPosition, &p.m_vColor.w))
        BindToParticle(*glow, &p);
      [[fallthrough]];
    case 2:
      break;
    case 3:
      return End(p);
    default:
      return;
  }
  // The stored basis is turned a little and written back, so the rotation accumulates over the
  // updates.
  VtgMatrix m = GetBasis(p);
  VtgMath__MtxRotateY(&m, &m, p.m_vRotation.y);
  SetBasis(p, m);
  Move(p);
  Drift(p);
  // The count is tested before it is raised, so a spark comes on the first update and then on
  // every eighth.
  if ((p.m_nCount++ & 7) == 0) {
    if (CTParticle* spark = SpawnParticle(70, 2, &p.m_vPosition)) spark->m_vColor = {1.0f, 0.3f, 0.0f, 1.0f};
  }
  p.m_fWork += 2.0f;
  if (p.m_fWork > 300.0f || p.m_vPosition.y > p.m_vScale.w) {
    p.m_vColor.w -= 0.1f;
    // Ending waits one more update: the feather is hidden now with its alpha below zero, and phase
    // 3 ends it on the next call.
    if (p.m_vColor.w < 0.0f) {
      p.m_nFlags &= ~uint32_t(PF_VISIBLE);
      p.m_nPhase = 3;
    }
  }
}

void etpa_heathaze(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x00800138;
    p.m_nDrawKind = 85;
    p.m_vScale.x = 5.0f;
    p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
    // A buffer left from earlier use is freed first. The new one is zeroed by the trailing
    // parentheses, so the flag word read in phase 1 has a defined value.
    delete[] p.m_pBuffer;
    p.m_pBuffer = new uint8_t[sizeof(ScreenGrabBuffer)]();
    p.m_nCount = 0;
    const VtgVector e = Eye();
    VtgVector d{e.x - p.m_vPosition.x, e.y - p.m_vPosition.y, e.z - p.m_vPosition.z, 0.0f};
    const VtgVector u = Normalised(d);
    p.m_vPosition.x += u.x * 8.0f, p.m_vPosition.y += u.y * 8.0f, p.m_vPosition.z += u.z * 8.0f;
    // Flattening the direction leaves a horizontal view vector; the small y keeps its length above
    // zero when the eye is straight above or below.
    d.y = 0.01f;
    const VtgVector n = Normalised(d);
    const float k = Rand(2.0f) - 1.0f;
    // The flat view direction turned a quarter about y, scaled by k in -1 to 1. With n = (0, 0, 1)
    // and k = 0.5 this gives (-0.5, 0, 0), a step sideways across the view.
    v = {-n.z * k, 0.0f, n.x * k, v.w};
    // The full sideways step places the haze; only afterwards is the velocity cut to a fifth for
    // the slow drift.
    Move(p);
    p.m_vPosition.y += Rand(0.4f) - 0.6f;
    Scale3(v, 0.2f);
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase == 1) {
    p.m_nPhase = 2;
    if (p.m_pBuffer) {
      // The flag word through bytes: the buffer is only byte-aligned here.
      uint32_t flags;
      std::memcpy(&flags, p.m_pBuffer + offsetof(ScreenGrabBuffer, flags), sizeof flags);
      flags |= ScreenGrabBuffer::kRebuildWeights;
      std::memcpy(p.m_pBuffer + offsetof(ScreenGrabBuffer, flags), &flags, sizeof flags);
    }
  }
  if (p.m_nPhase != 2) return;
  ScreenGrabAt* at = HazeAt(p);
  float depth = 0.0f;
  if (!GetParticleWorld()->WorldToScreen(p.m_vPosition, &at->x, &at->y, &depth)) return End(p);
  at->depth = int32_t(depth);
  // These limits are measured from the screen centre, so the test must come before the shift by
  // 240 and 136 to a corner origin.
  if (at->depth < 401 || at->x > 360 || at->x < -360 || at->y > 272 || at->y < -272) return End(p);
  at->x += 240, at->y += 136;
  // The value grows with distance: depth 1000 at scale 5 gives 6.15.
  p.m_vRotation.w = float(at->depth) * p.m_vScale.x * 0.00123f;
  p.m_nFlags |= PF_VISIBLE;
  Move(p);
  v.x *= 0.95f, v.z *= 0.95f;
  v.y -= 0.04f;
  // Alpha reaches 1 after 13 updates, holds, and falls from the 24th on.
  if (++p.m_nCount >= 24)
    FadeOut(p, 0.1f);
  else
    p.m_vColor.w = std::fmin(p.m_vColor.w + 0.08f, 1.0f);
}

// v.w and m_vScale.w are two independent angles, not a speed and a size. Their sines push x and z
// separately, which makes the wisp weave as it rises.
void etpa_smokewisp(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x2A;
    p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
    SetScale(p, Rand(3.0f) + 2.5f);
    TowardCamera(p, 3.7f);
    v.x = v.y = v.z = 0.0f;
    v.w = RandomAngle();
    p.m_vScale.w = RandomAngle();
    p.m_vRotation.x = 0.0f;
    p.m_vRotation.w = Rand(0.08f) - 0.04f;
    p.m_nPhase = 1;
    return;
  }
  // The phase is read before the fade-in helper can change it, so the update that completes the
  // fade-in does not also start the fade-out.
  const uint8_t phase = p.m_nPhase;
  if (!FadeInToFullAndStep(p, 0.04f)) return;
  Spread(p, 0.2f);
  if (v.y > -0.2f) v.y -= 0.02f;
  v.w = WrapAngle(v.w + Rand(0.1f) + 0.08f);
  p.m_vScale.w = WrapAngle(p.m_vScale.w + Rand(0.1f) + 0.08f);
  v.x += std::sin(v.w) * 0.01f;
  v.z += std::sin(p.m_vScale.w) * 0.01f;
  Move(p);
  p.m_vRotation.x = WrapAngle(p.m_vRotation.x + p.m_vRotation.w);
  if (phase == 2 && FadeOut(p, 0.03f)) return;
  if (Culled(p)) End(p);
}

// v.w is the alpha at which fading in stops, and m_vScale.w is the fade-out step. Texture set 77
// sets the target to 0.7 here; for other sets it keeps the value it already had.
void etpa_fallinggrain(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    v.x = v.y = v.z = 0.0f;
    p.m_nFlags |= 0xA;
    p.m_vScale.w = 0.05f;
    p.m_vColor.w = 0.0f;
    p.m_nPhase = 1;
    if (p.m_nTexSet == 77) {
      SetRgb(p, 0.8f, 0.8f, 0.8f);
      SetScale(p, Rand(0.6f) + 0.3f);
      v.w = 0.7f;
    } else {
      SetRgb(p, 1.0f, 0.8f, 0.6f);
      SetScale(p, Rand(1.0f) + 0.8f);
    }
    return;
  }
  if (p.m_nPhase == 1) {
    p.m_vColor.w += 0.1f;
    if (p.m_vColor.w >= v.w) p.m_nPhase = 2;
  } else if (p.m_nPhase != 2) {
    return;
  }
  v.y += 0.07f;
  Move(p);
  // Flag 0x4000 doubles the fade step: from 0.7, alpha lasts about 7 updates instead of 14.
  Fade(p, (p.m_nFlags & 0x4000) ? 0.1f : p.m_vScale.w);
}

void etpa_greenmote(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x40A;
    p.m_vColor = {0.0f, Rand(1.0f), 0.0f, 0.0f};
    SetScale(p, Rand(5.0f) + 20.0f);
    p.m_nCount = 0;
    p.m_nPhase = 1;
    return;
  }
  if (!FadeInToFullAndStep(p, 0.1f)) return;
  Move(p);
  Spread(p, 0.5f);
  if (v.y > -0.2f) v.y -= 0.01f;
  // The count stops at 255, so it cannot come round below 16 and switch the sideways drag on
  // again. That drag acts on 15 updates and leaves about a fifth of the speed.
  if (p.m_nCount < 255) ++p.m_nCount;
  if (p.m_nCount < 16) v.x *= 0.9f, v.z *= 0.9f;
  Fade(p, 0.03f);
}

void etpa_magentapuff(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x40A;
    // One random value serves both red and blue, so only the brightness varies and the hue stays.
    const float rb = Rand(1.0f);
    p.m_vColor = {rb, 0.0f, rb, 0.0f};
    SetScale(p, Rand(2.0f) + 5.0f);
    p.m_nCount = 0;
    TowardCamera(p, 5.0f);
    p.m_nPhase = 1;
    return;
  }
  if (!FadeInToFullAndStep(p, 0.2f)) return;
  Move(p);
  Spread(p, 0.2f);
  // m_vOffset is a second drift beside the velocity. It loses 3% an update against the velocity's
  // 20%, so it carries the puff long after its own speed has gone.
  p.m_vPosition.x += p.m_vOffset.x, p.m_vPosition.z += p.m_vOffset.z;
  if (v.y > -0.1f) v.y -= 0.01f;
  v.x *= 0.8f, v.z *= 0.8f;
  p.m_vOffset.x *= 0.97f, p.m_vOffset.z *= 0.97f;
  ++p.m_nCount;
  Fade(p, 0.03f);
}

void etpa_speckburst(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  // Setup and phase handling rest with StepBurstSpeck; on false there is nothing more to do this
  // update.
  if (!StepBurstSpeck(p, 0x2A)) return;
  Move(p);
  p.m_vColor.w -= 0.08f;
  SpreadEvenly(p, 0.06f);
  v.y += 0.04f;
  if (Spent(p.m_vColor.w)) End(p);
}
