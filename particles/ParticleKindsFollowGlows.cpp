/*
 * Steps glows tied to a followed point, and lets a glow remember another particle so that its loss
 * can be noticed. Each kind spends its first call, phase 0, on set-up and returns; later calls
 * move it and change its alpha. The pillar, streak and wobbling glows note the followed point in
 * m_vOffset at set-up and finish a step with DeltaFollow, while the homing spark and the flicker
 * work out their own position. Width, height and speed counters ride in spare vector fields.
 */
#include <cstring>

#include "math/DrawHelpers.h"
#include "particles/ParticleKindsAmbient.h"
#include "particles/ParticleKindsAmbientShared.h"

using namespace ambient;

namespace {

// The hue angle the homing sparks share.
float g_hue = 0.0f;

// Behind the binding mark in the work area.
constexpr size_t kBindingAt = 16;

}  // namespace

namespace ambient {

// A null source leaves the mark at 0, so the glow then counts as unbound.
void BindToParticle(CTParticleBase& glow, CTParticleBase* source) {
  const ParticleRef ref(source);
  glow.m_aWork[0] = source ? 1 : 0;
  std::memcpy(glow.m_aWork + kBindingAt, &ref, sizeof ref);
}

// An unbound glow answers true, so callers may end a glow on false without asking whether it was
// bound.
bool BoundParticleLives(const CTParticleBase& glow) {
  if (glow.m_aWork[0] != 1) return true;
  ParticleRef ref;
  // Copied out as bytes because the work area is raw storage, not a ParticleRef object.
  std::memcpy(&ref, glow.m_aWork + kBindingAt, sizeof ref);
  return ref.Get() != nullptr;
}

void ClearBinding(CTParticleBase& glow) { glow.m_aWork[0] = 0; }

}  // namespace ambient

void ResetAmbientKindStatics() { g_hue = 0.0f; }

void etpa_homingspark(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x0820042A;
    SetScale(p, 3.0f);
    g_hue = WrapAngle(g_hue + 0.1f);
    float rgb[3];
    // The hue argument swings between 170 and 290 as the shared angle turns, so successive sparks
    // differ slightly.
    HsvToRgb(rgb, std::sin(g_hue) * 60.0f + 230.0f, 0.6f, 1.3f);
    p.m_vColor = {rgb[0], rgb[1], rgb[2], 0.0f};
    p.m_nCount2 = 0;
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase == 1) {
    p.m_vColor.w += 0.4f;
    if (p.m_vColor.w >= 1.0f) p.m_vColor.w = 1.0f, p.m_nPhase = 2;
  }
  // Stopping at 255 keeps the age test below true once it has reached 31.
  if (p.m_nCount2 < 255) ++p.m_nCount2;
  // With nothing to follow the distance is 0, so the first step adds 0.4 alpha, takes 0.46 and
  // ends the spark.
  const VtgVector f = p.m_pFollow ? *p.m_pFollow : p.m_vPosition;
  const float dx = f.x - p.m_vPosition.x, dy = f.y - p.m_vPosition.y, dz = f.z - p.m_vPosition.z;
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < 4.0f || p.m_nCount2 >= 31) {
    p.m_vColor.w -= 0.46f;
    if (p.m_vColor.w < 0.0f) return End(p);
  }
  // Covers a fifth of the gap per step: 10 becomes 8, then 6.4, 5.12, 4.1 and 3.3, where the fade
  // starts.
  p.m_vPosition.x += dx * 0.2f, p.m_vPosition.y += dy * 0.2f, p.m_vPosition.z += dz * 0.2f;
}

void etpa_lightpillar(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x0800042A;
    struct Look {
      float r, g, b, width, hold;
    };
    const Look look = p.m_nTexSet == 61                      ? Look{1.0f, 0.0f, 0.7f, 60.0f, 28.0f}
                      : p.m_nTexSet == 34                    ? Look{0.0f, 0.7f, 1.0f, 30.0f, 28.0f}
                      : p.m_nTexSet == 62 || p.m_nTexSet == 63 ? Look{0.0f, 0.7f, 1.0f, 30.0f, 14.0f}
                                                             : Look{1.0f, 0.0f, 0.7f, 60.0f, 14.0f};
    p.m_vColor = {look.r, look.g, look.b, 0.0f};
    p.m_vScale.x = look.width;
    // The hold length is parked here; with 28, phase 2 begins once v.w passes 68 and phase 3 once
    // it passes 94.
    p.m_vRotation.w = look.hold;
    p.m_vScale.y = 7.5f, p.m_vScale.z = 0.0f;
    StepInFront(p, 3.0f);
    p.m_vRotation.x = 0.0f;
    v.y = -0.3f;
    v.w = 0.0f;
    if (p.m_pFollow) p.m_vOffset = *p.m_pFollow;
    p.m_nPhase = 1;
    return;
  }
  const float hold = p.m_vRotation.w;
  switch (p.m_nPhase) {
    case 1:
      v.w += 1.0f;
      p.m_vPosition.y += v.y;
      if (p.m_vColor.w < 1.0f) p.m_vColor.w += 0.02f;
      if (v.w > hold + 40.0f) p.m_nPhase = 2;
      break;
    case 2:
      v.w += 1.0f;
      p.m_vPosition.y += v.y;
      // Brakes the climb from -0.3 to just above 0, smaller y being higher; phase 3 then speeds it
      // upward again.
      if (v.y < 0.03f) v.y += 0.02f;
      if (v.w > hold + 66.0f) p.m_nPhase = 3;
      break;
    case 3:
      p.m_vColor.w -= 0.06f;
      p.m_vPosition.y += v.y;
      v.y -= 0.1f;
      if (Spent(p.m_vColor.w)) return End(p);
      break;
    default:
      return;
  }
  DeltaFollow(p);
}

void etpa_risingstreak(CTParticleBase& p) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x0800002A;
    SetScale(p, 1.0f);
    p.m_vColor = {1.0f, 1.0f, 1.0f, 0.0f};
    p.m_vRotation.x = 0.0f;
    v.x = v.y = v.w = 0.0f;
    if (p.m_pFollow) p.m_vOffset = *p.m_pFollow;
    const float a = RandomAngle();
    // Starts somewhere on a circle of radius 7 around the spawn position.
    p.m_vPosition.x += 7.0f * std::cos(a), p.m_vPosition.z += 7.0f * std::sin(a);
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1 && p.m_nPhase != 2) return;
  const bool rising = p.m_nPhase == 1;
  if (!rising) p.m_vColor.w -= 0.05f;
  p.m_vPosition.y += v.y;
  v.y -= 0.02f;
  if (rising) v.w += 1.0f;
  // The growth itself grows by 0.1 a step, so ten steps lengthen the streak from 1 to 5.5.
  p.m_vScale.y += v.x;
  v.x += 0.1f;
  if (rising) {
    if (p.m_vColor.w < 1.0f) p.m_vColor.w += 0.02f;
    if (v.w > 40.0f) p.m_nPhase = 2;
  } else if (Spent(p.m_vColor.w)) {
    return End(p);
  }
  DeltaFollow(p);
}

namespace {

struct Wobble {
  float size, angleStep, ampStep, alphaStep, alphaTop, fade;
  int32_t lastAge;
};

// Kinds 29 and 63: a glow in front of its point whose width and height
// wobble against each other with a dying amplitude.
void WobbleStart(CTParticleBase& p, float size, float raise) {
  SetScale(p, size);
  p.m_vColor.w = 0.0f;
  StepInFront(p, 3.0f);
  p.m_vPosition.y -= raise;
  p.m_vRotation.x = 0.0f;
  // The starting amplitude; ampStep wears it down, so 0.2 stills the wobble in about 20 steps.
  p.m_vVelocity.x = 4.0f;
  p.m_vVelocity.w = 0.0f;
  p.m_nCount = 0;
  if (p.m_pFollow) p.m_vOffset = *p.m_pFollow;
  p.m_nPhase = 1;
}

// False when it ended.
bool WobbleStep(CTParticleBase& p, const Wobble& w) {
  VtgVector& v = p.m_vVelocity;
  if (p.m_nPhase == 1) {
    v.w = WrapAngle(v.w + w.angleStep);
    if (v.x > 0.0f) v.x -= w.ampStep;
    // Width gains what height loses, so their sum stays at twice the size.
    p.m_vScale.x = w.size + std::sin(v.w) * v.x;
    p.m_vScale.y = w.size - std::sin(v.w) * v.x;
    if (p.m_vColor.w < w.alphaTop) p.m_vColor.w += w.alphaStep;
    // Tested before the increment: a lastAge of 51 gives 52 steps in phase 1.
    if (p.m_nCount++ >= w.lastAge) p.m_nPhase = 2;
    return true;
  }
  if (p.m_nPhase == 2) return !FadeOut(p, w.fade);
  return true;
}

void AnimatedSet(CTParticleBase& p) {
  // From count 13 the sets 31, 32 and 33 take turns, changing when the count reaches a multiple of
  // 4.
  if (p.m_nCount >= 13) p.m_nTexSet = uint16_t(31 + (p.m_nCount / 4) % 3);
}

}  // namespace

void etpa_wobbleglow(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x0A;
    SetRgb(p, 0.5f, 0.7f, 0.9f);
    return WobbleStart(p, 8.0f, 5.0f);
  }
  if (WobbleStep(p, {8.0f, 0.1f, 0.2f, 0.1f, 1.0f, 0.06f, 51})) DeltaFollow(p);
}

void etpa_flicker(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x20042A;
    p.m_vColor = {1.5f, 0.4f, 0.4f, 0.0f};
    SetScale(p, 2.0f);
    p.m_nPhase = 1;
    return;
  }
  if (p.m_nPhase != 1) return;
  // Decays from 1.5 to 1.2 to 0.96 until a random relight; this step has no ending of its own.
  p.m_vColor.w *= 0.8f;
  if (GetRandom(100) < 30) p.m_vColor.w = 1.5f;
  if (p.m_pFollow) p.m_vPosition = TowardEye(*p.m_pFollow, 1.0f);
}

void etpa_animglow(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x40A;
    SetRgb(p, 0.8f, 0.7f, 0.6f);
    return WobbleStart(p, 4.0f, 4.0f);
  }
  if (p.m_nPhase == 2) {
    // WobbleStep counts in phase 1 alone, so the fade has to count here to keep the texture
    // cycling.
    ++p.m_nCount;
    AnimatedSet(p);
  }
  // Read before the step, which may switch to phase 2; otherwise the changeover step would skip
  // its texture choice.
  const bool inPhase1 = p.m_nPhase == 1;
  if (!WobbleStep(p, {4.0f, 0.2f, 0.4f, 0.2f, 1.3f, 0.14f, 46})) return;
  if (inPhase1) AnimatedSet(p);
  DeltaFollow(p);
}
