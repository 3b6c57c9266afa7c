/*
 * Steps small drifting effects one update at a time: embers, glows, smoke and a leaf, along with
 * emitters that spawn other particles. m_nPhase selects the stage: phase 0 mostly sets colour,
 * size and flags, and later phases move, spread and fade the particle until it ends. Spare vector
 * components, m_aWork and m_fWork hold limits, timers and angles whose meaning differs between
 * kinds, so read a field by the function that steps it.
 */
#include <cstring>

#include "particles/ParticleKindsAmbient.h"
#include "particles/ParticleKindsAmbientShared.h"
#include "particles/ParticleSpawn.h"

using namespace ambient;

namespace ambient {

VtgMatrix GetBasis(const CTParticleBase& p) {
  VtgMatrix m;
  std::memcpy(&m, p.m_aWork, sizeof m);
  return m;
}

void SetBasis(CTParticleBase& p, const VtgMatrix& m) { std::memcpy(p.m_aWork, &m, sizeof m); }

// SetScale has to come before the matrix: MtxScale reads m_vScale, and the size is baked into the
// basis that etpa_leaf keeps turning. m_vRotation.x and y become turn steps, z the y speed limit
// in Drift, and both w components sway angles.
void SetUpLeaf(CTParticleBase& p) {
  p.m_vColor = {1.0f, 1.0f, 1.0f, 1.0f};
  SetScale(p, 1.6f);
  p.m_nFlags |= 0x100012;
  p.m_nPhase = 1;
  VtgMatrix m;
  VtgMath__MtxIdentity(&m);
  VtgMath__MtxRotateX(&m, &m, RandomAngle());
  VtgMath__MtxRotateY(&m, &m, RandomAngle());
  VtgMath__MtxScale(&m, &m, &p.m_vScale);
  SetBasis(p, m);
  p.m_vVelocity.x = Rand(1.13137f) - 0.565684f;
  p.m_vVelocity.y = Rand(0.989947f) - 0.848526f;
  p.m_vVelocity.z = Rand(1.13137f) - 0.565684f;
  p.m_vRotation.x = Rand(1.2f) - 0.6f;
  p.m_vRotation.y = Rand(1.2f) - 0.6f;
  p.m_vVelocity.w = RandomAngle();
  p.m_vRotation.w = RandomAngle();
  p.m_fWork = 0.0f;
  p.m_vRotation.z = Rand(0.2f) + 0.36f;
}

void Drift(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  v.x *= 0.94f, v.z *= 0.94f;
  // Adds 0.032 until the limit is reached, overshooting by less than one step: from -0.848 with a
  // limit of 0.36 it takes 38 updates and ends near 0.368.
  if (v.y < p.m_vRotation.z) v.y += 0.032f;
  v.w = WrapAngle(v.w + Rand(0.26f) + 0.04f);
  p.m_vRotation.w = WrapAngle(p.m_vRotation.w + Rand(0.26f) + 0.04f);
  p.m_vPosition.x += 0.4f * std::sin(v.w);
  p.m_vPosition.z += 0.4f * std::sin(p.m_vRotation.w);
}

}  // namespace ambient

namespace {

// Drift speed, vertical speed, fade step.
float* EmberWork(CTParticleBase& p) { return reinterpret_cast<float*>(p.m_aWork); }
VtgVector* TrailPoints(CTParticleBase& p) { return reinterpret_cast<VtgVector*>(p.m_aWork); }

}  // namespace

void etpa_emberpuff(CTParticleBase& p) {
  float* w = EmberWork(p);
  if (p.m_nPhase == 0) {
    p.m_nFlags |= (p.m_nTexSet == 2 || GetRandom(3) != 0) ? 0x2A : 0x0A;
    p.m_vColor = {1.6f, 1.0f, 0.4f, 0.0f};
    p.m_nPhase = 1;
    w[1] = 0.0f;
    SetScale(p, Rand(6.0f) + 2.0f);
    const float s = Rand(6.0f) - 3.0f;
    // The faster it drifts sideways, the sooner it is gone: s = 3 gives a speed of 0.6 and a fade
    // step of 0.23, s = 0 gives no drift and 0.02.
    w[2] = std::fabs(s) * 0.07f + 0.02f;
    w[0] = s * 0.2f;
    p.m_vRotation.x = RandomAngle();
    return;
  }
  if (Culled(p)) return End(p);
  // Taken before the fade-in can change it, so the update that reaches 1.5 does not also start
  // fading.
  const uint8_t phase = p.m_nPhase;
  if (phase == 1) {
    p.m_vColor.w += 0.1f;
    if (p.m_vColor.w >= 1.5f) p.m_vColor.w = 1.5f, p.m_nPhase = 2;
  }
  Spread(p, 0.2f);
  w[0] *= 0.94f;
  p.m_vPosition.x += std::cos(p.m_vRotation.y) * w[0];
  p.m_vPosition.z += std::sin(p.m_vRotation.y) * w[0];
  p.m_vRotation.x = WrapAngle(p.m_vRotation.x + w[0] * 0.5f);
  w[1] -= 0.016f;
  p.m_vPosition.y += w[1];
  p.m_vColor.x *= 0.95f, p.m_vColor.y *= 0.87f, p.m_vColor.z *= 0.95f;
  Move4(p);
  Scale3(p.m_vVelocity, 0.92f);
  if (phase == 2) FadeOut(p, w[2]);
}

// m_vVelocity holds settings here: x is the spin step, y the spread, z the rate of both fades and
// w the alpha to reach. With z at 1, alpha climbs by 0.1 an update and falls by 0.03.
void etpa_spinglow(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  switch (p.m_nPhase) {
    case 0:
      p.m_nFlags |= 0x0800002A;
      v.w = 1.0f;
      SetScale(p, 6.0f);
      p.m_nPhase = 1;
      p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
      v.z = 1.0f, v.y = 0.4f;
      p.m_vRotation.x = RandomAngle();
      v.x = Rand(0.1f) - 0.05f;
      break;
    case 1:
      p.m_vRotation.x = WrapAngle(p.m_vRotation.x + v.x);
      SpreadEvenly(p, v.y);
      if (p.m_vColor.w < v.w)
        p.m_vColor.w += v.z * 0.1f;
      else
        p.m_nPhase = 2;
      break;
    case 2:
      p.m_vRotation.x = WrapAngle(p.m_vRotation.x + v.x);
      p.m_vColor.w -= v.z * 0.03f;
      SpreadEvenly(p, v.y);
      if (Spent(p.m_vColor.w)) End(p);
      break;
    default:
      break;
  }
}

// An emitter that tries to spawn one glow per update. v.x is the number of tries, v.y the radius,
// v.z a value handed on to the glow and v.w the count so far, so it ends after 40.
void etpa_glowburst(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= PF_NOPAUSE;
    p.m_nPhase = 1;
    v = {40.0f, 20.0f, 1.0f, 0.0f};
    p.m_vScale = {6.0f, 6.0f, 6.0f, p.m_vScale.w};
    return;
  }
  if (p.m_nPhase != 1) return;
  // a turns about the y axis and b tilts away from it. Distance is drawn evenly rather than by
  // volume, so glows gather toward the centre.
  const float a = RandomAngle(), b = RandomAngle();
  const float r = Rand(v.y);
  const VtgVector at{p.m_vPosition.x + std::cos(a) * std::sin(b) * r, p.m_vPosition.y + std::cos(b) * r,
                     p.m_vPosition.z + std::sin(a) * std::sin(b) * r, p.m_vPosition.w};
  // With every pool empty the glow is skipped; the emitter still counts it.
  if (CTParticle* glow = SpawnParticle(24, p.m_nTexSet, &at)) {
    glow->m_vScale = p.m_vScale;
    glow->m_vVelocity.z = v.z;
  }
  v.w += 1.0f;
  if (!(v.x > v.w)) End(p);
}

void etpa_hitpuff(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (!StepBurstSpeck(p, 0x0A)) return;
  Move4(p);
  if (FadeOut(p, 0.04f)) return;
  SpreadEvenly(p, 0.06f);
  v.y += 0.04f;
}

void etpa_smokepuff(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_vColor = {0.7f, 0.8f, 1.0f, 1.0f};
    p.m_nFlags |= 0x42A;
    SetScale(p, 5.0f);
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  Move4(p);
  // The speed settles where (v + 0.04) * 0.95 = v, at 0.76; the alpha line below then takes about
  // 0.023 an update on top of the fixed fade.
  v.y = (v.y + 0.04f) * 0.95f;
  Spread(p, 0.7f);
  v.x *= 0.9f, v.z *= 0.9f;
  if (v.y > 0.0f) p.m_vColor.w -= v.y * 0.03f;
  FadeOut(p, 0.008f);
}

void etpa_risingember(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x42A;
    p.m_vColor = {1.8f, 1.2f, 0.8f, 0.0f};
    SetScale(p, 2.0f);
    p.m_vVelocity.y = 0.0f;
    p.m_vPosition.x += Rand(2.0f) - 1.0f;
    p.m_vPosition.y += Rand(2.0f) - 1.0f;
    p.m_vPosition.z += Rand(2.0f) - 1.0f;
    p.m_nPhase = 1;
    return;
  }
  const uint8_t phase = p.m_nPhase;
  if (phase == 1) {
    p.m_vColor.w += 0.1f;
    if (p.m_vColor.w >= 1.0f) p.m_vColor.w = 1.0f, p.m_nPhase = 2;
  }
  if (phase != 1 && phase != 2) return;
  p.m_vVelocity.y -= 0.015f;
  p.m_vPosition.y += p.m_vVelocity.y;
  if (phase == 2) FadeOut(p, 0.025f);
}

void etpa_greysmoke(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x40A;
    const float g = Rand(0.5f) + 0.5f;
    p.m_vColor = {g, g, g, 0.0f};
    p.m_fWork = Rand(0.3f) + 0.6f;
    SetScale(p, Rand(2.0f) + 5.0f);
    p.m_vScale.w = 0.3f;
    v.w = 0.96f;
    p.m_nCount = 0;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  v.x *= v.w, v.z *= v.w;
  v.y -= 0.002f;
  ++p.m_nCount;
  Move4(p);
  SpreadEvenly(p, p.m_vScale.w);
  if (p.m_nCount < 30) {
    // Alpha may pass its target for one update before it is pulled back: with a target of 0.65 it
    // reads 0.7 on the seventh update and 0.65 on the eighth.
    if (p.m_vColor.w < p.m_fWork)
      p.m_vColor.w += 0.1f;
    else
      p.m_vColor.w = p.m_fWork;
  } else {
    FadeOut(p, 0.03f);
  }
}

void etpa_windcloud(CTParticleBase& p) {
  if (p.m_nPhase == 0) return StartWindPuff(p, 0x42A, {1.0f, 1.0f, 1.0f, 0.0f}, Rand(4.0f) + 8.0f, 0.96f);
  if (!DriftWindPuff(p, 0.2f, 1.0f)) return;
  SpreadEvenly(p, 0.16f);
  Scale3(p.m_vVelocity, p.m_vRotation.w);
  Move4(p);
  FadeOut(p, 0.04f);
}

void etpa_greyingsmoke(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x40A;
    p.m_vColor = {0.6f, 0.6f, 0.6f, 1.2f};
    SetScale(p, 1.6f);
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  SpreadEvenly(p, 0.06f);
  Scale3(p.m_vVelocity, 0.7f);
  Move4(p);
  p.m_vColor.w -= 0.02f;
  // Alpha 1.2 lasts about 60 updates at 0.02 each, in which the grey climbs from 0.6 to about 1.2.
  const float lighter = p.m_vColor.x + 0.01f;
  SetRgb(p, lighter, lighter, lighter);
  if (Spent(p.m_vColor.w)) End(p);
}

void etpa_blownember(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_vColor = {0.0f, 0.4f, 1.0f, 1.4f};
    p.m_nFlags |= 0x42A;
    SetScale(p, Rand(2.0f) + 6.0f);
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  p.m_vScale.x -= 0.05f;
  p.m_vScale.y = p.m_vScale.x;
  Scale3(p.m_vVelocity, 0.75f);
  Move4(p);
  p.m_vPosition.x += 0.1f, p.m_vPosition.z += 0.1f;
  if (p.m_vColor.z > 0.0f) p.m_vColor.z -= 0.04f;
  if (p.m_vColor.x < 1.0f) p.m_vColor.x += 0.07f;
  FadeOut(p, 0.1f);
}

// Waits four updates, doubles its velocity once, then tries one puff per update at 16 points in
// the work area. The creator has to supply their x and z, as only y is written here.
void etpa_smoketrail(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nPhase = 1;
    p.m_nCount = 0;
    return;
  }
  if (p.m_nPhase == 1) {
    if (p.m_nCount++ == 3) {
      p.m_nPhase = 2;
      Scale3(p.m_vVelocity, 2.0f);
    }
    return;
  }
  if (p.m_nPhase >= 18) return End(p);
  // The phase doubles as the index: 2 gives point 0 and 17 gives point 15. The check above has to
  // come first, or phase 18 would reach past the sixteenth point.
  VtgVector& point = TrailPoints(p)[p.m_nPhase - 2];
  point.y = p.m_vPosition.y - 3.0f;
  const VtgVector& v = p.m_vVelocity;
  // With every pool empty this point gets no puff.
  if (CTParticle* puff = SpawnParticleWithVelocity(52, 1, &point, v.x, v.y, v.z, v.w)) {
    SetScale(*puff, 2.0f);
    puff->m_vColor = {0.7f, 0.6f, 0.5f, 0.3f};
    puff->m_vVelocity.w = 0.96f;
    puff->m_vScale.w = 0.15f;
  }
  ++p.m_nPhase;
}

void etpa_leaf(CTParticleBase& p) {
  if (p.m_nPhase == 0) return SetUpLeaf(p);
  if (p.m_nPhase != 1) return;
  VtgMatrix m = GetBasis(p);
  VtgMath__MtxRotateX(&m, &m, p.m_vRotation.x);
  VtgMath__MtxRotateY(&m, &m, p.m_vRotation.y);
  SetBasis(p, m);
  Move4(p);
  Drift(p);
  p.m_fWork += 2.0f;
  // At 2 an update the timer passes 100 on the 51st, where the fade begins.
  if (p.m_fWork > 100.0f) FadeOut(p, 0.1f);
}
