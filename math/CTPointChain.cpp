/*
 * Moves a chain of points that hangs from an anchor, or in mode 1 simply follows it. Init takes
 * one heap block for positions, velocities and previous positions and resets the settings, so
 * others are set after it. Update moves the points, corrects them from root to tail, then makes
 * the next speeds from the distance really covered. Free comes before another Init, which
 * overwrites the pointers.
 */
#include "math/CTPointChain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CMHeapMng.h"
#include "vtg/VtgCollide.h"

namespace {

// Size 0 still asks for 16 bytes, so an empty chain gets a block; exhaustion aborts, so callers
// need no null check.
void* Alloc(uint32_t size) {
  void* p = GetHeapMng()->Alloc(size ? size : 16, 16, 0);
  if (!p) {
    std::fprintf(stderr, "point chain: the game heap is exhausted\n");
    std::abort();
  }
  return p;
}

typedef float V4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

// Lanes of a where take is all ones, of b elsewhere.
V4 Pick(I4 take, V4 a, V4 b) { return (V4)((take & (I4)a) | (~take & (I4)b)); }

V4 Load(const VtgVector& v) {
  V4 r;
  std::memcpy(&r, &v, 16);
  return r;
}
void Store(VtgVector* out, V4 v) { std::memcpy(out, &v, 16); }

}  // namespace

void CTPointChain::Init(VtgVector* anchor, int32_t n, float segmentLength) {
  allocated = 1;
  // Kept by address and read at each Update, so the anchor must outlive the chain's use.
  root = anchor;
  count = n > 0 ? n : 0;
  length = segmentLength;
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
    // The length pass skips points at zero distance, which have no direction; this small step
    // along y, the way gravity adds, gives them one.
    positions[i].y += 0.001f * float(i);
    previous[i] = positions[i];
  }
}

void CTPointChain::Update() {
  if (!allocated || !positions) return;
  const int32_t n = count;
  if (mode == 1) {
    // From the tail down, so each point takes its neighbour's old place: A, B, C with the root at
    // R become R, A, B.
    for (int32_t i = n - 1; i >= 1; i--) positions[i] = positions[i - 1];
    if (n > 0) positions[0] = *root;
    return;
  }
  // Lane by lane the scalar steps exactly; w is never summed (a -0 there
  // would turn +0).
  const I4 xyz{-1, -1, -1, 0}, y{0, -1, 0, 0};
  VtgVector* const at = positions;
  VtgVector* const speed = velocities;
  VtgVector* const was = previous;
  for (int32_t i = 0; i < n; i++) {
    const V4 p = Load(at[i]);
    Store(&at[i], Pick(xyz, p + Load(speed[i]), p));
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
    // Slack segments stay as they are. With rest 2 and distance 3, b lands 2 from a, and a's speed
    // loses 0.1 along the segment.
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
        // With radius 0.5 and len 0.25, s is 2.004 and b ends 0.501 from the axis.
        const float s = (radius + 0.001f) / len;
        b.x = qx + ox * s;
        b.y = qy + oy * s;
        b.z = qz + oz * s;
      }
    }
  }

  const V4 tenth{0.1f, 0.1f, 0.1f, 0.1f}, damp{damping, damping, damping, damping};
  const V4 fall{gravity, gravity, gravity, gravity};
  for (int32_t i = 0; i < n; i++) {
    const V4 p = Load(at[i]), v = Load(speed[i]);
    // The difference includes the corrections above, so a tenth of them carries into the next
    // speed. Moved 0.5 at speed 0.5 with damping 0.73: (0.05 + 0.5) * 0.73 = 0.4015.
    const V4 next = ((p - Load(was[i])) * tenth + v) * damp;
    Store(&was[i], p);
    // Gravity on y alone: x and z keep their bits, w its old value.
    Store(&speed[i], Pick(xyz, Pick(y, next + fall, next), v));
  }
}

void CTPointChain::Free() {
  if (allocated) {
    GetHeapMng()->Free(positions);
    positions = velocities = previous = nullptr;
    // Cleared, so an Update or a second Free after this one does nothing.
    allocated = 0;
  }
  // Freed to the game heap, so a table marked as owned must come from there.
  if (ownsLengths && lengths) {
    GetHeapMng()->Free(lengths);
    lengths = nullptr;
  }
}
