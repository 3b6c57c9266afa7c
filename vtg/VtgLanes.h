// Four-float lanes for the hot matrix and box code. Each lane does exactly
// the single-precision operation the scalar code does (contraction is off),
// so a sum written lane-wise in the scalar order gives the scalar's bits.
#pragma once

#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "vtg/VtgMath.h"

namespace vtglanes {

typedef float V4 __attribute__((vector_size(16)));
typedef int I4 __attribute__((vector_size(16)));

inline V4 Load(const VtgVector &v)
{
    V4 r;
    std::memcpy(&r, &v, 16);
    return r;
}
inline void Store(VtgVector *out, V4 v) { std::memcpy(out, &v, 16); }
inline V4 Splat(float f) { return V4{f, f, f, f}; }

// m x (x, y, z, w): the columns summed left to right, as the scalar form.
inline V4 Apply(const V4 c[4], float x, float y, float z, float w)
{
    return c[0] * Splat(x) + c[1] * Splat(y) + c[2] * Splat(z) + c[3] * Splat(w);
}

// m x p for a loaded p, lanes broadcast in registers.
inline V4 Apply(const V4 c[4], V4 p)
{
    return c[0] * __builtin_shufflevector(p, p, 0, 0, 0, 0) + c[1] * __builtin_shufflevector(p, p, 1, 1, 1, 1) +
           c[2] * __builtin_shufflevector(p, p, 2, 2, 2, 2) + c[3] * __builtin_shufflevector(p, p, 3, 3, 3, 3);
}

inline V4 Abs(V4 v) { return (V4)((I4)v & (I4){0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}); }

inline void LoadColumns(V4 c[4], const VtgMatrix &m)
{
    c[0] = Load(m.col[0]);
    c[1] = Load(m.col[1]);
    c[2] = Load(m.col[2]);
    c[3] = Load(m.col[3]);
}

// a t + b (1 - t) in every lane: the library's vector lerp.
inline V4 Lerp(V4 a, V4 b, float t)
{
    const float u = 1.0f - t;
    return a * Splat(t) + b * Splat(u);
}

// The min and max of the scalar code's std::min(lo, v) and std::max(hi, v):
// a NaN or an equal value keeps the old bound.
inline V4 Select(I4 take, V4 a, V4 b) { return (V4)((take & (I4)a) | (~take & (I4)b)); }
#if defined(__SSE__)
// minps and maxps give their second operand unless the first is strictly
// beyond it: the same rule.
inline V4 Min(V4 lo, V4 v) { return (V4)_mm_min_ps((__m128)v, (__m128)lo); }
inline V4 Max(V4 hi, V4 v) { return (V4)_mm_max_ps((__m128)v, (__m128)hi); }
#else
inline V4 Min(V4 lo, V4 v) { return Select(v < lo, v, lo); }
inline V4 Max(V4 hi, V4 v) { return Select(hi < v, v, hi); }
#endif

}  // namespace vtglanes
