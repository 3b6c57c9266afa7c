// The nearest hit of a ray through a collision file, with the name of the
// attribute of the triangle it hits: what the sample maps' tests ask of
// their floors and walls.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "vtg/VtgCollide.h"
#include "vtg/VtgMath.h"

namespace vtgtest {

struct Nearest {
  float t = INFINITY;  // along the ray's direction
  std::string name;
};

inline int KeepNearest(VtgCollisionQuery* q, uint32_t, const VtgCollisionTriangle*, const VtgVector*,
                       const VtgVector*, const VtgVector* b) {
  auto* n = static_cast<Nearest*>(q->user);
  if (b->w < n->t) {
    uint32_t attribute;
    std::memcpy(&attribute, q->currentShape->data + kVtgShapeAttribute, 4);
    n->t = b->w;
    n->name = VtgCollision__GetName(q->collision, attribute);
  }
  return 1;
}

inline Nearest Ray(const VtgCollision* c, VtgVector o, VtgVector d) {
  Nearest n;
  VtgCollisionQuery q;
  q.collision = c;
  q.hit = KeepNearest;
  q.user = &n;
  q.testAll = 1;
  const VtgVector shape[2] = {o, d};
  VtgCollide__QueryRay(&q, shape, VtgMath__GetIdentityMatrix());
  return n;
}

}  // namespace vtgtest
