/*
 * Moves a chain of points behind an anchor that the caller owns and moves. Init takes one heap
 * block for positions, velocities and previous positions and must run before Update, which does
 * nothing without it; Free gives the block back. As a trail, Update only shifts the positions
 * along. As a rope it adds the velocities, shortens stretched segments from the anchor outward,
 * pushes points out of the capsules, and then derives the next velocities partly from how far each
 * point really moved, so the corrections feed into the following step.
 */
#include "math/CTPointChain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/CMHeapMng.h"
#include "vtg/VtgCollide.h"

namespace {

void* Alloc(uint32_t size) {
  void* p = GetHeapMng()->Alloc(size ? size : 16, 16, 0);
  if (!p) {
    std::fprintf(stderr, "point chain: the game heap is exhausted\n");
    std::abort();
  }
  return p;
}

}  // namespace

void CTPointChain::Init(VtgVector* anchor, int32_t n, float segmentLength) {
  allocated = 1;
  root = anchor;
  count = n > 0 ? n : 0;
  length = segmentLength;
  // Three runs share one block, so Free releases only positions: with count 10, velocities start
  // at 10 and previous at 20.
  positions = static_cast<VtgVector*>(Alloc(uint32_t(count) * 3u * sizeof(VtgVector)));
  velocities = positions + count;
  previous = velocities + count;
  lengths = nullptr;
  gravity = 0.05f;
  ownsLengths = 0;
  radius = 0.0f;
  capsuleCount = 0;
  mode = 0;
  pinRoot = 1;
  damping = 0.73f;
  for (int32_t i = 0; i < count; i++) {
    velocities[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    positions[i] = *anchor;
    // The small steps in y keep neighbours apart; Update skips a segment of zero length because it
    // has no direction.
    positions[i].y += 0.001f * float(i);
    previous[i] = positions[i];
  }
}

void CTPointChain::Update() {
  if (!allocated || !positions) return;
  const int32_t n = count;
  if (mode == 1) {
    // Runs from the tail so each point takes the old place of its neighbour; the other way round,
    // one value would spread down the chain.
    for (int32_t i = n - 1; i >= 1; i--) positions[i] = positions[i - 1];
    if (n > 0) positions[0] = *root;
    return;
  }
  for (int32_t i = 0; i < n; i++) {
    positions[i].x += velocities[i].x;
    positions[i].y += velocities[i].y;
    positions[i].z += velocities[i].z;
  }
  if (pinRoot && n > 0) positions[0] = *root;

  float rest = length;
  for (int32_t i = 0; i + 1 < n; i++) {
    VtgVector& a = positions[i];
    VtgVector& b = positions[i + 1];
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(dist > 0.0f)) continue;
    if (ownsLengths && lengths) rest = lengths[i];
    if (!(dist > rest)) continue;
    const float nx = dx / dist, ny = dy / dist, nz = dz / dist;
    b.x = a.x + nx * rest;
    b.y = a.y + ny * rest;
    b.z = a.z + nz * rest;
    // The pull slows the inner point of the segment.
    const float pull = (dist - rest) * 0.1f;
    velocities[i].x -= nx * pull;
    velocities[i].y -= ny * pull;
    velocities[i].z -= nz * pull;
  }

  if (radius != 0.0f && capsules) {
    for (int32_t k = 0; k < capsuleCount; k++) {
      CTChainCapsule& c = capsules[k];
      c.start.w = radius;
      for (int32_t i = 0; i + 1 < n; i++) {
        VtgVector& b = positions[i + 1];
        const VtgVector seg{b.x - positions[i].x, b.y - positions[i].y, b.z - positions[i].z, 0.0f};
        if (!VtgCollide__CapsuleSegment(&c.start, &c.axis, &positions[i], &seg)) continue;
        float t = 0.0f;
        VtgCollide__PointSegmentDistSq(&b, &c.start, &c.axis, &t);
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float qx = c.start.x + c.axis.x * t, qy = c.start.y + c.axis.y * t, qz = c.start.z + c.axis.z * t;
        const float ox = b.x - qx, oy = b.y - qy, oz = b.z - qz;
        const float len = std::sqrt(ox * ox + oy * oy + oz * oz);
        // A point on the axis has no way out to push along.
        if (!(len > 0.0f)) continue;
        // Ends just outside the surface: radius 0.2 and len 0.1 give s = 2.01 and a distance of
        // 0.201.
        const float s = (radius + 0.001f) / len;
        b.x = qx + ox * s;
        b.y = qy + oy * s;
        b.z = qz + oz * s;
      }
    }
  }

  for (int32_t i = 0; i < n; i++) {
    VtgVector& p = positions[i];
    VtgVector& v = velocities[i];
    // A free point keeps 1.1 x damping of its velocity, 0.803 at 0.73, so damping has to stay
    // below about 0.909 or speeds grow.
    const float vx = ((p.x - previous[i].x) * 0.1f + v.x) * damping;
    const float vy = ((p.y - previous[i].y) * 0.1f + v.y) * damping;
    const float vz = ((p.z - previous[i].z) * 0.1f + v.z) * damping;
    previous[i] = p;
    v.x = vx;
    v.y = vy + gravity;
    v.z = vz;
  }
}

void CTPointChain::Free() {
  if (allocated) {
    GetHeapMng()->Free(positions);
    positions = velocities = previous = nullptr;
    // Cleared, so an Update or a second Free after this one does nothing.
    allocated = 0;
  }
  if (ownsLengths && lengths) {
    GetHeapMng()->Free(lengths);
    lengths = nullptr;
  }
}
