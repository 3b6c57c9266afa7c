// Shared by the engine tests: a bump area of guest RAM, a list writer, the
// standard camera of the 3D library and pixel probes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/GuestMemory.h"
#include "platform/ge/GeImage.h"
#include "platform/ge/GeInterpreter.h"
#include "platform/ge/GeRegs.h"

namespace getest {

using namespace ge;

inline uint8_t* Arena() {
  static auto* base = static_cast<uint8_t*>(guest::ReserveRam(8u << 20, 128, "ge tests"));
  return base;
}

// Bump allocator over the arena; Reset clears it and VRAM.
class Guest {
 public:
  Guest() { Reset(); }
  void Reset() {
    used_ = 0;
    std::memset(Arena(), 0, 8u << 20);
    std::memset(guest::VramBase(), 0, guest::kVramSize);
  }
  template <class T = uint8_t>
  T* Alloc(size_t bytes) {
    used_ = (used_ + 15) & ~size_t{15};
    T* p = reinterpret_cast<T*>(Arena() + used_);
    used_ += bytes;
    return p;
  }
  template <class T>
  T* Copy(const T* data, size_t count) {
    T* p = Alloc<T>(sizeof(T) * count);
    std::memcpy(p, data, sizeof(T) * count);
    return p;
  }

 private:
  size_t used_ = 0;
};

class ListWriter {
 public:
  explicit ListWriter(uint32_t* at) : start_(at), cur_(at) {}
  uint32_t Start() const { return guest::ToGuest(start_); }
  uint32_t Here() const { return guest::ToGuest(cur_); }
  void Word(uint32_t w) { *cur_++ = w; }
  void Cmd(uint8_t op, uint32_t arg = 0) { Word(static_cast<uint32_t>(op) << 24 | (arg & 0xFFFFFF)); }
  void Float(uint8_t op, float f) { Cmd(op, FloatArg(f)); }
  void Base(uint32_t a) { Cmd(kBase, (a & 0x0FFFFFFF) >> 8); }
  void Jump(uint32_t a) { Base(a), Cmd(kJump, a); }
  void Call(uint32_t a) { Base(a), Cmd(kCall, a); }
  void Ret() { Cmd(kRet); }
  void End() { Cmd(kFinish), Cmd(kEnd); }
  void Draw(uint8_t prim, uint32_t vtype, uint32_t count, const void* verts, const void* idx = nullptr) {
    uint32_t va = guest::ToGuest(verts);
    Cmd(kVtype, vtype);
    Base(va);
    if (idx) Cmd(kIaddr, guest::ToGuest(idx));
    Cmd(kVaddr, va);
    Cmd(kPrim, count | static_cast<uint32_t>(prim) << 16);
  }
  // 4x4 column-major matrix into a 4x3 register (select, 12 data words).
  void Matrix43(uint8_t select, const float* m) {
    Cmd(select, 0);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 3; ++r) Float(static_cast<uint8_t>(select + 1), m[c * 4 + r]);
  }
  void Proj(const float* m) {
    Cmd(kProjSelect, 0);
    for (int i = 0; i < 16; ++i) Float(kProjData, m[i]);
  }

 private:
  uint32_t* start_;
  uint32_t* cur_;
};

// Colour buffer 0 (8888, 512 wide), depth at 0x110000, full scissor, the
// frame defaults blending and tests leave off.
inline void Targets(ListWriter& w, uint8_t psm = 3, uint32_t fb = 0, uint32_t width = 512) {
  w.Cmd(kPsm, psm), w.Cmd(kFbp, fb), w.Cmd(kFbw, width);
  w.Cmd(kZbp, 0x110000), w.Cmd(kZbw, 512);
  w.Cmd(kScissor0, 0), w.Cmd(kScissor1, 479 | 271 << 10);
  w.Cmd(kShade, 1);
}

// The library's usual camera: near 5, far 65536, window 2.256 x 1.36,
// depths 65535..1, screen 0..479 x 0..271, offset 1808/1912; view = identity,
// written as GE view K and GE projection P x K, so view space has x right,
// y down and z forward as the camera builder expects.
inline void StandardCamera(ListWriter& w) {
  const float n = 5.0f, f = 65536.0f, ax = -2.256f, bx = 2.256f, ay = -1.36f, by = 1.36f;
  const float lox = -479.0f / 481.0f, hix = 479.0f / 481.0f, loy = -271.0f / 273.0f, hiy = 271.0f / 273.0f;
  float P[16] = {};
  P[0] = n * (lox - hix) / (ax - bx);
  P[8] = (ax * hix - bx * lox) / (ax - bx);
  P[5] = n * (loy - hiy) / (ay - by);
  P[9] = (ay * hiy - by * loy) / (ay - by);
  P[10] = (n * -1.0f - f * 1.0f) / (n - f);
  P[14] = n * f * 2.0f / (n - f);
  P[11] = 1.0f;
  // P x K: negate columns 1 and 2.
  for (int r = 0; r < 4; ++r) P[4 + r] = -P[4 + r], P[8 + r] = -P[8 + r];
  float K[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
  float I[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  w.Matrix43(kViewSelect, K);
  w.Matrix43(kWorldSelect, I);
  w.Proj(P);
  float ez = 65535.0f - 65534.0f / 4096.0f, fz = 1.0f + 65534.0f / 4096.0f;
  float sx = (2287.0f - 1808.0f) / (hix - lox), sy = (2183.0f - 1912.0f) / (hiy - loy), sz = (fz - ez) / 2.0f;
  w.Float(kViewportSx, sx), w.Float(kViewportSy, sy), w.Float(kViewportSz, sz);
  w.Float(kViewportPx, 1808.0f - lox * sx), w.Float(kViewportPy, 1912.0f - loy * sy), w.Float(kViewportPz, ez + sz);
  w.Cmd(kOffsetX, 1808 << 4), w.Cmd(kOffsetY, 1912 << 4);
  w.Cmd(kDepthMin, 1), w.Cmd(kDepthMax, 65535);
}

inline uint32_t Pixel(int x, int y, uint32_t fb = 0, uint32_t stride = 512) {
  uint32_t c;
  std::memcpy(&c, guest::VramBase() + fb + (static_cast<size_t>(y) * stride + x) * 4, 4);
  return c;
}

inline uint16_t Depth(int x, int y) {
  uint16_t z;
  std::memcpy(&z, guest::VramBase() + 0x110000 + (static_cast<size_t>(y) * 512 + x) * 2, 2);
  return z;
}

inline int Channel(uint32_t c, int i) { return static_cast<int>((c >> (8 * i)) & 255); }

struct ColorVertex {  // 0x80011C: 8888 colour, 16-bit through position
  uint32_t color;
  int16_t x, y, z, pad;
};
struct TexVertex {  // 0x800102
  int16_t u, v, x, y, z;
};
struct FloatColorVertex {  // 0x19C: 8888 colour, float position
  uint32_t color;
  float x, y, z;
};

}  // namespace getest
