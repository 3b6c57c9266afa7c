// A camera for stage tests: identity matrices and a viewport that maps world
// x, y to pixels and world z to depth, so expected values come straight from
// the vertex data. Plus a fixture that begins and runs one list and draws
// flat sprites into it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "GeTestKit.h"

namespace getest {

// Pixel = (x, y), depth = z; near plane at z = -1.
inline void PixelCamera(ListWriter& w) {
  const float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  w.Matrix43(kWorldSelect, I), w.Matrix43(kViewSelect, I), w.Proj(I);
  w.Float(kViewportSx, 1), w.Float(kViewportSy, 1), w.Float(kViewportSz, 1);
  w.Float(kViewportPx, 2048), w.Float(kViewportPy, 2048), w.Float(kViewportPz, 0);
  w.Cmd(kOffsetX, 2048 << 4), w.Cmd(kOffsetY, 2048 << 4);
  w.Cmd(kDepthMin, 0), w.Cmd(kDepthMax, 65535);
}

// Points the texture at `texels` (8888 unless `format` says otherwise) as level `l`.
inline void TextureLevel(ListWriter& w, int l, const void* texels, int log2w, int log2h, uint32_t stride) {
  uint32_t ta = guest::ToGuest(texels);
  w.Cmd(static_cast<uint8_t>(kTbp0 + l), ta);
  w.Cmd(static_cast<uint8_t>(kTbw0 + l), (ta >> 8 & 0x0F0000) | stride);
  w.Cmd(static_cast<uint8_t>(kTsize0 + l), static_cast<uint32_t>(log2w | log2h << 8));
}

class GeStageTest : public ::testing::Test {
 protected:
  ListWriter Begin(uint8_t psm = 3) {
    ListWriter w(mem.Alloc<uint32_t>(8192));
    Targets(w, psm);
    return w;
  }
  void Run(ListWriter& w) {
    w.End();
    ASSERT_EQ(engine.Run(w.Start()).end, RunEnd::kEnd);
  }
  // Screen-space sprite (through mode), shaded from c0 at the first corner to c1.
  void Rect(ListWriter& w, int x0, int y0, int x1, int y1, uint32_t c0, uint32_t c1, int z = 0) {
    auto* v = mem.Alloc<ColorVertex>(2 * sizeof(ColorVertex));
    v[0] = {c0, static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(z), 0};
    v[1] = {c1, static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(z), 0};
    w.Draw(6, 0x80011C, 2, v);
  }
  void Rect(ListWriter& w, int x0, int y0, int x1, int y1, uint32_t c, int z = 0) { Rect(w, x0, y0, x1, y1, c, c, z); }
  template <class V>
  V* Verts(std::initializer_list<V> vs) {
    auto* p = mem.Alloc<V>(sizeof(V) * vs.size());
    std::copy(vs.begin(), vs.end(), p);
    return p;
  }
  Guest mem;
  Engine engine;
};

struct TexColorVertex {  // 0x80011E: 16-bit UV, 8888 colour, 16-bit through position
  uint16_t u, v;
  uint32_t color;
  int16_t x, y, z, pad;
};
struct NormalVertex {  // 0x1E0: float normal, float position
  float nx, ny, nz, x, y, z;
};

}  // namespace getest
