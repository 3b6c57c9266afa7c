// The quadratic of the inverse bilinear map, in single precision.
#include "core/InverseBilinear.h"

#include <cmath>

namespace {
// Locates a point between two polylines by solving, cell by cell, for the t at which the line
// joining both edges passes through it. The strip solver takes the first cell that yields an
// accepted t, so the order of the points decides between overlapping cells.
float Cross(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }
}  // namespace

float SolveEdgeParameter(float px, float py, float x0, float y0, float x1, float y1, float x2, float y2,
                         float x3, float y3) {
  float ex = x1 - x0, ey = y1 - y0;
  float fx = x3 - x2, fy = y3 - y2;
  float ux = x2 - x0, uy = y2 - y0;
  float wx = px - x0, wy = py - y0;
  float k2 = Cross(ex, ey, fx, fy);
  float k1 = Cross(fx - ex, fy - ey, wx, wy) - Cross(ux, uy, ex, ey);
  float k0 = Cross(ux, uy, wx, wy);
  float t;
  // Parallel edges leave a linear equation: in a unit square, the point (0.25, 0.5) gives k1 = 1,
  // k0 = -0.25 and t = 0.25.
  if (k2 == 0.0f) {
    t = k1 == 0.0f ? 1.0f : -k0 / k1;
  } else {
    float root = std::sqrt(k1 * k1 - 4.0f * k2 * k0);
    t = (root - k1) * 0.5f / k2;
    if (!(t >= 0.0f && t <= 1.0f)) t = (-k1 - root) * 0.5f / k2;
  }
  if (t < 0.0f || t > 1.0f) return -1.0f;
  return t;  // NaN passes through and fails the caller's range tests
}

void SolveInverseBilinear(float px, float py, int count, const float* x1s, const float* y1s, const float* x0s,
                          const float* y0s, float* dx, float* dy) {
  *dx = 0.0f;
  *dy = 0.0f;
  for (int i = 0; i + 1 < count; ++i) {
    float t = SolveEdgeParameter(px, py, x0s[i], y0s[i], x0s[i + 1], y0s[i + 1], x1s[i], y1s[i], x1s[i + 1],
                                 y1s[i + 1]);
    // Both -1 and NaN fail this test, so the search moves on.
    if (t >= 0.0f) {
      *dx = px - (x1s[i] + (x1s[i + 1] - x1s[i]) * t);
      *dy = py - (y1s[i] + (y1s[i + 1] - y1s[i]) * t);
      return;
    }
  }
}
