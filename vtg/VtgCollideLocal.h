// Small inline vector helpers shared by the collision files (x, y, z only
// unless said), and unaligned reads of file vectors.
#pragma once

#include <cmath>
#include <cstring>

#include "vtg/VtgCollide.h"

namespace vtgcollide {

inline VtgVector Sub(const VtgVector &a, const VtgVector &b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline VtgVector Add(const VtgVector &a, const VtgVector &b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline VtgVector Scale(const VtgVector &a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
inline VtgVector Mul(const VtgVector &a, const VtgVector &b) { return {a.x * b.x, a.y * b.y, a.z * b.z, 0.0f}; }
inline float Dot(const VtgVector &a, const VtgVector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VtgVector Cross(const VtgVector &a, const VtgVector &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
inline VtgVector With(const VtgVector &v, float w) { return {v.x, v.y, v.z, w}; }
// Point o + t d.
inline VtgVector At(const VtgVector &o, const VtgVector &d, float t) { return {o.x + d.x * t, o.y + d.y * t, o.z + d.z * t, 0.0f}; }

// File vectors may sit at any 4-byte boundary.
inline VtgVector Load(const void *p)
{
    VtgVector v;
    std::memcpy(&v, p, 16);
    return v;
}
inline VtgVector Vertex(const VtgVector *vertices, uint16_t i)
{
    return Load(reinterpret_cast<const uint8_t *>(vertices) + i * 16u);
}

// Applies the ray (bit 0) or segment rules to a line result.
int RangeRules(int result, float tIn, float tOut, bool segment);

}  // namespace vtgcollide
