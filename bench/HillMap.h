// The benchmarks' 20,000-triangle map: a 100 x 100 grid of gentle hills as
// one ground collision file in the game heap.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/CMHeapMng.h"
#include "tools/writers/VtgCollisionWriter.h"
#include "vtg/VtgCollision.h"

namespace benchmap {

constexpr float kSpacing = 4.0f;
constexpr int kGrid = 100;  // 100 x 100 quads, two triangles each

inline float Height(int x, int z) { return 3.0f * std::sin(float(x) * 0.3f) + 2.0f * std::cos(float(z) * 0.2f); }

inline VtgCollision* MakeHillMap() {
  writers::CollisionMeshDesc m;
  for (int z = 0; z <= kGrid; z++)
    for (int x = 0; x <= kGrid; x++) m.vertices.push_back({float(x) * kSpacing, Height(x, z), float(z) * kSpacing});
  for (int z = 0; z < kGrid; z++)
    for (int x = 0; x < kGrid; x++) {
      const uint16_t a = uint16_t(z * (kGrid + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + kGrid + 1),
                     e = uint16_t(c + 1);
      m.triangles.push_back({a, c, b, 0});  // solid below: the file's normal points +y
      m.triangles.push_back({b, c, e, 0});
    }
  writers::CollisionFileDesc d;
  d.names = {"TH_GROUND"};
  d.groups = {{"ground", 1, {m}}};
  const std::vector<uint8_t> bytes = writers::WriteCollisionMesh(d);
  auto* p = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(bytes.size()), 16, 1));
  std::memcpy(p, bytes.data(), bytes.size());
  auto* c = reinterpret_cast<VtgCollision*>(p);
  return VtgCollision__Relocate(c, uint32_t(bytes.size())) == 0 ? c : nullptr;
}

}  // namespace benchmap
