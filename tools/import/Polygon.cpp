#include "tools/import/Polygon.h"

#include <cmath>

namespace importer {
namespace {

struct P {
  double u, v;
};

double Cross(const P& a, const P& b, const P& c) { return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u); }

bool Same(const P& a, const P& b) { return a.u == b.u && a.v == b.v; }

}  // namespace

std::vector<uint32_t> CutPolygon(const std::vector<P3>& corners, uint64_t* budget) {
  const uint32_t n = uint32_t(corners.size());
  std::vector<uint32_t> out;
  if (n < 3) return out;
  // Newell's normal: the axis it leans on most is dropped, and its sign says
  // which way round the polygon goes in the two that are left.
  double normal[3] = {0, 0, 0};
  for (uint32_t i = 0; i < n; i++) {
    const P3& a = corners[i];
    const P3& b = corners[(i + 1) % n];
    normal[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
    normal[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
    normal[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
  }
  int drop = 0;
  for (int k = 1; k < 3; k++)
    if (std::fabs(normal[k]) > std::fabs(normal[drop])) drop = k;
  const double sign = normal[drop] < 0 ? -1.0 : 1.0;
  std::vector<P> at(n);
  for (uint32_t i = 0; i < n; i++)
    at[i] = {double(corners[i][size_t(drop + 1) % 3]), double(corners[i][size_t(drop + 2) % 3])};
  auto turn = [&](uint32_t a, uint32_t b, uint32_t c) { return sign * Cross(at[a], at[b], at[c]); };

  std::vector<uint32_t> prev(n), next(n);
  for (uint32_t i = 0; i < n; i++) prev[i] = (i + n - 1) % n, next[i] = (i + 1) % n;
  // Only a corner that does not turn the polygon's way can lie inside an ear.
  std::vector<bool> reflex(n);
  std::vector<uint32_t> reflexes;
  for (uint32_t i = 0; i < n; i++)
    if ((reflex[i] = turn(prev[i], i, next[i]) <= 0)) reflexes.push_back(i);
  std::vector<bool> gone(n, false);
  auto ear = [&](uint32_t b) {
    const uint32_t a = prev[b], c = next[b];
    if (turn(a, b, c) <= 0) return false;
    for (uint32_t r : reflexes) {
      if (*budget) --*budget;
      if (gone[r] || !reflex[r] || r == a || r == b || r == c) continue;
      const P& p = at[r];
      if (Same(p, at[a]) || Same(p, at[b]) || Same(p, at[c])) continue;
      if (sign * Cross(at[a], at[b], p) >= 0 && sign * Cross(at[b], at[c], p) >= 0 &&
          sign * Cross(at[c], at[a], p) >= 0)
        return false;
    }
    return true;
  };
  auto clip = [&](uint32_t b) {
    const uint32_t a = prev[b], c = next[b];
    out.insert(out.end(), {a, b, c});
    gone[b] = true;
    next[a] = c, prev[c] = a;
    for (uint32_t k : {a, c})
      if (reflex[k] && turn(prev[k], k, next[k]) > 0) reflex[k] = false;
  };

  uint32_t left = normal[drop] == 0 ? 3 : n, at0 = 0;  // a polygon with no area: a fan
  while (left > 3 && *budget) {
    // After a whole round without an ear the polygon crosses itself: the
    // corner reached is cut anyway.
    for (uint32_t tries = 0; tries < left && *budget && !ear(at0); tries++) at0 = next[at0];
    if (!*budget) break;
    const uint32_t b = at0;
    at0 = next[b];
    clip(b);
    left--;
  }
  // What is left (three corners, or more once the budget ran out) as a fan.
  for (uint32_t b = next[at0]; next[b] != at0; b = next[b]) out.insert(out.end(), {at0, b, next[b]});
  return out;
}

}  // namespace importer
