// The small steps every particle kind's update leans on: random spreads, the
// end of a particle, a typed slot of its work area, its trail's step, its
// move and its sound.
#pragma once

#include <cstdint>

#include "core/Random.h"
#include "iface/CMSoundMng.h"
#include "math/CTPointChain.h"
#include "particles/CTParticle.h"

namespace kindstep {

inline constexpr float kPi = 3.14159265f;

inline float Rand(float x) { return GetRandomFloat(x); }
inline float RandomAngle() { return Rand(2.0f * kPi) - kPi; }
inline void End(CTParticleBase& p) { p.m_nFlags = 0; }
inline bool Culled(const CTParticleBase& p) { return (p.m_nFlags & PF_CULLED) != 0; }

template <typename T>
T* Work(CTParticleBase& p, int32_t offset) {
  return reinterpret_cast<T*>(p.m_aWork + offset);
}

inline void UpdateChain(CTParticleBase& p) {
  if (p.m_pTrail) p.m_pTrail->Update();
}

// Delta-follow: the position moves by the followed point's change since
// the last update, kept in m_vOffset.
inline void DeltaFollow(CTParticleBase& p) {
  if (!p.m_pFollow) return;
  const VtgVector& f = *p.m_pFollow;
  p.m_vPosition.x += f.x - p.m_vOffset.x, p.m_vPosition.y += f.y - p.m_vOffset.y;
  p.m_vPosition.z += f.z - p.m_vOffset.z;
  p.m_vOffset = f;
}

inline void Move(CTParticleBase& p) {
  p.m_vPosition.x += p.m_vVelocity.x, p.m_vPosition.y += p.m_vVelocity.y, p.m_vPosition.z += p.m_vVelocity.z;
}

// Ends the particle once its alpha is down to 0 (the ambient kinds allow for
// what their float steps leave behind instead).
inline bool FadeOut(CTParticleBase& p, float step) {
  p.m_vColor.w -= step;
  if (p.m_vColor.w > 0.0f) return false;
  End(p);
  return true;
}

// The lobbed shots (the fireball, the spit bomb) leave as a white ball of 8
// with a little lift; the kind's flags on top.
inline void StartLobbedBall(CTParticleBase& p, uint32_t flags) {
  p.m_nFlags |= flags;
  p.m_vVelocity.y = -0.3f;
  p.m_vColor = {1.0f, 1.0f, 1.0f, 1.0f};
  p.m_vScale = {8.0f, 8.0f, 8.0f, p.m_vScale.w};
  p.m_nPhase = 1;
}

inline void Se3D(int32_t id, const VtgVector& at) {
  if (CMSoundMng* s = GetSoundMng()) s->PlaySe3D(id, 0, at.x, at.y, at.z);
}

}  // namespace kindstep
