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

// Box tests, inline for the tree walk: rel = the primitive's origin minus the
// box centre (w = radius), e the half extents.
inline int SphereBox(const VtgVector &rel, const VtgVector &e)
{
    float q[3] = {std::fabs(rel.x) - e.x, std::fabs(rel.y) - e.y, std::fabs(rel.z) - e.z};
    int outside = 0;
    float sum = 0.0f, single = 0.0f;
    for (float v : q)
        if (v > 0.0f) outside++, sum += v * v, single = v;
    if (outside == 0) return 1;
    if (outside == 1) return single <= rel.w;
    return sum <= rel.w * rel.w;
}

// The three cross-product axes of the separating-axis test.
inline int CrossAxes(const VtgVector &m, const VtgVector &h, const VtgVector &e)
{
    VtgVector c = Cross(h, m);
    float hx = std::fabs(h.x), hy = std::fabs(h.y), hz = std::fabs(h.z);
    if (std::fabs(c.x) > e.y * hz + e.z * hy) return 0;
    if (std::fabs(c.y) > e.z * hx + e.x * hz) return 0;
    if (std::fabs(c.z) > e.x * hy + e.y * hx) return 0;
    return 1;
}

// 0 when the origin is outside some slab (by more than grow) and not moving toward it.
inline bool Leaving(const VtgVector &rel, const VtgVector &d, const VtgVector &e, float grow)
{
    return (std::fabs(rel.x) - e.x > grow && rel.x * d.x >= 0.0f) ||
           (std::fabs(rel.y) - e.y > grow && rel.y * d.y >= 0.0f) ||
           (std::fabs(rel.z) - e.z > grow && rel.z * d.z >= 0.0f);
}

inline int RayBox(const VtgVector &rel, const VtgVector &d, const VtgVector &e)
{
    return Leaving(rel, d, e, 0.0f) ? 0 : CrossAxes(rel, d, e);
}

// Applies the ray (bit 0) or segment rules to a line result.
int RangeRules(int result, float tIn, float tOut, bool segment);

}  // namespace vtgcollide
