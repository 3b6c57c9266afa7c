// Small steps the ambient kinds share.
#pragma once

#include <cmath>

#include "core/Random.h"
#include "math/MathUtil.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTParticle.h"
#include "particles/ParticleKindBasics.h"
#include "vtg/VtgMath.h"

namespace ambient {

using kindstep::Culled;
using kindstep::DeltaFollow;
using kindstep::End;
using kindstep::kPi;
using kindstep::Move;
using kindstep::Rand;
using kindstep::RandomAngle;

// A quarter turn about x: lays an oriented quad flat.
inline constexpr VtgQuat kFlat{0.707107f, 0.0f, 0.0f, 0.707107f};

// A fade whose exact steps reach 0 ends on that frame: the float steps
// leave a few units in the last place behind.
inline bool Spent(float alpha) { return alpha <= 1e-5f; }
// Above a threshold that the exact steps only reach.
inline bool Above(float value, float threshold) { return value > threshold + 1e-5f; }

// Ends the particle once its alpha is spent.
inline bool FadeOut(CTParticleBase& p, float step) {
  p.m_vColor.w -= step;
  if (!Spent(p.m_vColor.w)) return false;
  End(p);
  return true;
}

// The fade-in phases hand over to the next phase: one while the alpha is
// below top, steps first; the other, once a step has brought it to full.
inline void FadeInBelow(CTParticleBase& p, float top, float step) {
  if (p.m_vColor.w < top)
    p.m_vColor.w += step;
  else
    ++p.m_nPhase;
}
inline void FadeInToFull(CTParticleBase& p, float step) {
  p.m_vColor.w += step;
  if (p.m_vColor.w >= 1.0f) ++p.m_nPhase;
}
// Phase 1 fades in to full and phase 2 follows; the kind steps in both,
// and in no other phase.
inline bool FadeInToFullAndStep(CTParticleBase& p, float step) {
  if (p.m_nPhase == 1) {
    FadeInToFull(p, step);
    return true;
  }
  return p.m_nPhase == 2;
}

inline void SetScale(CTParticleBase& p, float s) { p.m_vScale.x = p.m_vScale.y = p.m_vScale.z = s; }
inline void SetRgb(CTParticleBase& p, float r, float g, float b) {
  p.m_vColor.x = r, p.m_vColor.y = g, p.m_vColor.z = b;
}
inline void Spread(CTParticleBase& p, float s) { p.m_vScale.x += s, p.m_vScale.y += s; }
inline void SpreadEvenly(CTParticleBase& p, float s) {
  p.m_vScale.x += s;
  p.m_vScale.y = p.m_vScale.x;
}
inline void Move4(CTParticleBase& p) {
  Move(p);
  p.m_vPosition.w += p.m_vVelocity.w;
}
inline void Scale3(VtgVector& v, float f) { v.x *= f, v.y *= f, v.z *= f; }
inline void SetRotation(CTParticleBase& p, const VtgQuat& q) { p.m_vRotation = {q.x, q.y, q.z, q.w}; }
inline VtgQuat Rotation(const CTParticleBase& p) {
  return {p.m_vRotation.x, p.m_vRotation.y, p.m_vRotation.z, p.m_vRotation.w};
}

inline VtgVector Normalised(VtgVector v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length > 0.0f) v.x /= length, v.y /= length, v.z /= length;
  return v;
}

// The camera eye and view direction the manager was made with; the origin
// and +z without one.
inline VtgVector Eye() {
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const VtgVector* eye = mng ? mng->GetEyePosition() : nullptr;
  return eye ? *eye : VtgVector{0.0f, 0.0f, 0.0f, 1.0f};
}
inline VtgVector ViewDirection() {
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const VtgVector* d = mng ? mng->GetViewDirection() : nullptr;
  return d ? *d : VtgVector{0.0f, 0.0f, 1.0f, 0.0f};
}
// From the point k units along unit(eye - point).
inline VtgVector TowardEye(const VtgVector& at, float k) {
  const VtgVector e = Eye();
  const VtgVector d = Normalised({e.x - at.x, e.y - at.y, e.z - at.z, 0.0f});
  return {at.x + d.x * k, at.y + d.y * k, at.z + d.z * k, at.w};
}
// Moves the position k toward the camera along the view direction.
inline void TowardCamera(CTParticleBase& p, float k) {
  const VtgVector d = ViewDirection();
  p.m_vPosition.x -= d.x * k, p.m_vPosition.y -= d.y * k, p.m_vPosition.z -= d.z * k;
}

// The orientation that lays a quad in the surface of that normal.
inline VtgQuat LieOn(const VtgVector& unitNormal, float roll) {
  VtgQuat along, q;
  MakeQuatFromUnitDirection(&along, &unitNormal, roll);
  VtgQuat__Mul(&q, &along, &kFlat);
  return q;
}

}  // namespace ambient

namespace ambient {

// The tumbling leaf's start, which the burning feather shares.
void SetUpLeaf(CTParticleBase& p);
// The leaf's drift after its move, which the feather shares too: slowing
// sideways, falling up to its limit and swaying on two phases.
void Drift(CTParticleBase& p);
// The own-basis matrix kept in the work area.
VtgMatrix GetBasis(const CTParticleBase& p);
void SetBasis(CTParticleBase& p, const VtgMatrix& m);

}  // namespace ambient

namespace ambient {

// A glow that follows another particle's point or alpha keeps that
// particle's reference in its work area, so that it ends with the particle
// however the particle ends, even when its slot is handed out again.
void BindToParticle(CTParticleBase& glow, CTParticleBase* source);
// False once the bound particle has ended; true when none is bound.
bool BoundParticleLives(const CTParticleBase& glow);
void ClearBinding(CTParticleBase& glow);

// The wind-blown puffs: phase 0 sets them up and hands over to phase 1,
// which fades in by step up to top before phase 2 goes on; while either
// runs they drift downwind in x and z. False in any other phase, where the
// puff stays put.
inline void StartWindPuff(CTParticleBase& p, uint32_t flags, const VtgVector& color, float scale, float damping) {
  p.m_nFlags |= flags;
  p.m_vColor = color;
  SetScale(p, scale);
  p.m_vRotation.w = damping;
  p.m_nPhase = 1;
}
inline bool DriftWindPuff(CTParticleBase& p, float step, float top) {
  if (p.m_nPhase == 1) FadeInBelow(p, top, step);
  if (p.m_nPhase != 1 && p.m_nPhase != 2) return false;
  p.m_vPosition.x += Rand(0.2f) + 0.2f;
  p.m_vPosition.z += Rand(0.2f) + 0.2f;
  return true;
}

// The start of the small bursts thrown out of a hit: a bright speck of a
// random size and spin flung mostly upward, picking up speed from 0.8.
inline void StartBurstSpeck(CTParticleBase& p, uint32_t flags) {
  p.m_nFlags |= flags;
  p.m_vColor = {1.0f, 1.0f, 1.0f, Rand(0.5f) + 0.9f};
  SetScale(p, Rand(4.0f) + 0.2f);
  p.m_vVelocity = {Rand(2.0f) - 1.0f, Rand(2.0f) - 2.0f, Rand(2.0f) - 1.0f, 0.8f};
  p.m_vRotation.x = RandomAngle();
  p.m_nPhase = 1;
}
// Phase 0 starts it; in phase 1 its drag eases off (the velocity keeps a
// share that grows to all of it) and the kind's own step follows (true).
inline bool StepBurstSpeck(CTParticleBase& p, uint32_t flags) {
  if (p.m_nPhase == 0) {
    StartBurstSpeck(p, flags);
    return false;
  }
  if (p.m_nPhase != 1) return false;
  VtgVector& v = p.m_vVelocity;
  if (v.w < 1.0f) v.w += 0.01f;
  Scale3(v, v.w);
  return true;
}

// A horizontal step of k toward the camera eye.
inline void StepInFront(CTParticleBase& p, float k) {
  const VtgVector e = Eye();
  const VtgVector d = Normalised({e.x - p.m_vPosition.x, 0.001f, e.z - p.m_vPosition.z, 0.0f});
  p.m_vPosition.x += d.x * k, p.m_vPosition.y += d.y * k, p.m_vPosition.z += d.z * k;
}

}  // namespace ambient
