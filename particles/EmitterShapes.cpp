// The nine emission shapes of the effect emitter and their point routines.
#include "particles/EmitterShapes.h"

#include <cmath>
#include <numbers>

#include "core/Random.h"
#include "math/MathUtil.h"
#include "particles/CTEffectEmitter.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

VtgVector Apply(const VtgMatrix& m, const VtgVector& p) {
  VtgVector out;
  VtgMath__MtxApplyVec4(&out, &m, &p);
  return out;
}

// Uniform in [-h, h).
float Centred(float size) { return GetRandomFloat(size) - size * 0.5f; }

// Turns the unit point on +x by a random angle over the full circle, then scales it out. Inside
// the disc, a distance below half the radius is multiplied by 1.185: with radius 10, a draw of 4
// becomes 4.74 and a draw of 6 stays 6.
VtgVector RingLocal(bool onRim, float radius) {
  VtgVector p{1.0f, 0.0f, 0.0f, 1.0f};
  RotateXZ(&p, GetRandomFloat(2.0f * kPi) - kPi);
  float s = radius;
  if (!onRim) {
    s = GetRandomFloat(radius);
    if (s < radius * 0.5f) s *= 1.185f;
  }
  return {p.x * s, p.y * s, p.z * s, p.w * s};
}

float Length3(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The block velocity aimed along the point at the header speed.
void AimOutward(CTEmitBlock* block, const VtgVector& p, float speed, bool inward) {
  // Zero speed leaves the block velocity as it was, rather than clearing it.
  if (speed == 0.0f) return;
  const float len = Length3(p);
  VtgVector v = p;
  // A point at the origin has no direction, so the division is skipped and the velocity becomes
  // that zero vector. Otherwise (3, 0, 4) at speed 10 has length 5 and gives (6, 0, 8).
  if (len != 0.0f) v = {p.x / len * speed, p.y / len * speed, p.z / len * speed, p.w / len * speed};
  if (inward) v = {-v.x, -v.y, -v.z, -v.w};
  block->m_vEmitVelocity = v;
}

}  // namespace

VtgVector RandomPointOnRing(const VtgMatrix& m, bool onRim, float radius) { return Apply(m, RingLocal(onRim, radius)); }

VtgVector RandomPointInCone(const VtgMatrix& m, bool onSurface, float radius, float height) {
  const float y = GetRandomFloat(height);
  // A flat cone has no height to scale the ring by: its apex ring is a point.
  const float r = height != 0.0f ? radius * y / height : 0.0f;
  VtgVector p = RingLocal(onSurface, r);
  p.y = y;
  return Apply(m, p);
}

VtgVector RandomPointInCylinder(const VtgMatrix& m, bool onSurface, float radius, float height) {
  const float x = GetRandomFloat(2.0f * radius) - radius;
  // Half the chord of the circle at this x: radius 5 and x = 3 leave z between -4 and 4. The fmax
  // keeps rounding near the rim from handing sqrt a negative number.
  const float k = std::sqrt(std::fmax(0.0f, radius * radius - x * x));
  const float y = -GetRandomFloat(height);
  float z;
  // On the surface z takes one end of the chord, which lies on the wall. At y = 0 the whole chord
  // is used, so a cylinder of height 0 becomes a filled disc.
  if (!onSurface || y == 0.0f) z = GetRandomFloat(2.0f * k) - k;
  else z = GetRandom(100) < 51 ? k : -k;
  return Apply(m, {x, y, z, 1.0f});
}

VtgVector RandomPointInBall(const VtgMatrix& m, bool half, bool onSurface, float radius) {
  VtgVector p = RingLocal(false, radius);
  const float k = std::sqrt(std::fmax(0.0f, radius * radius - p.x * p.x - p.z * p.z));
  if (!half) {
    if (onSurface) p.y = GetRandom(100) < 51 ? -k : k;
    else p.y = GetRandomFloat(2.0f * k) - k;
    return p;
  }
  // The surface of the half ball is its dome at -k or its flat base at y = 0.
  if (onSurface) p.y = GetRandom(100) < 51 ? -k : 0.0f;
  else p.y = -GetRandomFloat(k);
  return Apply(m, p);
}

VtgVector RandomPointInBox(const VtgMatrix& m, bool onFaces, float sx, float sy, float sz) {
  VtgVector p{Centred(sx), Centred(sy), Centred(sz), 1.0f};
  if (onFaces) {
    switch (GetRandom(3)) {
      case 0: p.x = -sx * 0.5f; break;
      case 1: p.x = sx * 0.5f; break;
      default: p.y = -sy * 0.5f; break;
    }
  }
  return Apply(m, p);
}

VtgVector RandomPointOnSegment(const VtgVector& v, const VtgMatrix& m) {
  const float t = GetRandomFloat(1.0f);
  return Apply(m, {v.x * t, v.y * t, v.z * t, v.w * t});
}

void CTEffectEmitter::SetShape(uint16_t bits) {
  static constexpr ShapeHandler kShapes[9] = {
      &CTEffectEmitter::ShapeDisc,  &CTEffectEmitter::ShapePoint, &CTEffectEmitter::ShapePoint,
      &CTEffectEmitter::ShapeCone,  &CTEffectEmitter::ShapeCylinder, &CTEffectEmitter::ShapeBall,
      &CTEffectEmitter::ShapeBox,   &CTEffectEmitter::ShapeSegment, &CTEffectEmitter::ShapePoint,
  };
  // Shape numbers come in steps of 128: 384 picks entry 3, the cone. 130 is no multiple and 1152
  // would be entry 9, past the table; both are noted and the current shape stays.
  if (bits % 128 != 0 || bits / 128 >= 9) {
    NoteLimit(EML_SHAPE);
    return;
  }
  m_pShape = kShapes[bits / 128];
}

VtgVector CTEffectEmitter::ShapeDisc() {
  const float r = m_cHeader.radius;
  if (!(r > 0.0f)) return {0.0f, 0.0f, 0.0f, 0.0f};
  return RandomPointOnRing(m_mAlign, (m_cHeader.flags & EMF_SURFACE) != 0, r);
}

VtgVector CTEffectEmitter::ShapePoint() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

VtgVector CTEffectEmitter::ShapeCone() {
  const VtgVector p =
      RandomPointInCone(m_mAlign, (m_cHeader.flags & EMF_SURFACE) != 0, m_cHeader.radius, m_cHeader.extent[2]);
  AimOutward(&m_cBlock, p, Length3(m_cHeader.direction), false);
  return p;
}

VtgVector CTEffectEmitter::ShapeCylinder() {
  return RandomPointInCylinder(m_mAlign, (m_cHeader.flags & EMF_SURFACE) != 0, m_cHeader.radius, m_cHeader.extent[2]);
}

VtgVector CTEffectEmitter::ShapeBall() {
  const float r = m_cHeader.radius;
  const uint32_t flags = m_cHeader.flags;
  VtgVector p{0.0f, 0.0f, 0.0f, 0.0f};
  // With no radius the point stays at the origin, and a non-zero speed then sets the block
  // velocity to zero.
  if (r > 0.0f) p = RandomPointInBall(m_mAlign, (flags & EMF_HALFBALL) != 0, (flags & EMF_SURFACE) != 0, r);
  AimOutward(&m_cBlock, p, Length3(m_cHeader.direction), (flags & EMF_INWARD) != 0);
  return p;
}

VtgVector CTEffectEmitter::ShapeBox() {
  return RandomPointInBox(m_mAlign, (m_cHeader.flags & EMF_SURFACE) != 0, m_cHeader.extent[0], m_cHeader.extent[1],
                          m_cHeader.extent[2]);
}

VtgVector CTEffectEmitter::ShapeSegment() {
  return RandomPointOnSegment({m_cHeader.extent[0], m_cHeader.extent[1], m_cHeader.extent[2], 1.0f}, m_mAlign);
}
