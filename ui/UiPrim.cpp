// Through-mode rectangles and triangles for the UI.
#include "ui/UiPrim.h"

#include <cstring>

#include "vtg/VtgGe.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr uint32_t kPlainVertex = 0x800100;     // s16 x, y, z
constexpr uint32_t kTexturedVertex = 0x800102;  // s16 u, v, x, y, z
constexpr uint32_t kPrimTriangles = 3;
constexpr uint32_t kPrimSprites = 6;

int16_t Trunc16(float f) {
  if (!(f > -32768.0f)) return -32768;
  if (f > 32767.0f) return 32767;
  return static_cast<int16_t>(f);
}

void Put(uint8_t*& p, float f) {
  const int16_t v = Trunc16(f);
  std::memcpy(p, &v, 2);
  p += 2;
}

uint32_t* Colour(uint32_t* w, const VtgColor* color) {
  VtgColor c = *color;
  auto clamp = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
  c = {clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a)};
  const uint32_t abgr = VtgMath__ColorToRgba8888(&c);
  *w++ = VtgGe__Cmd(0x55, abgr);
  *w++ = VtgGe__Cmd(0x58, abgr >> 24);
  return w;
}

// Vertices inline, then colour, texture switch and the draw.
uint32_t* Draw(uint32_t* w, uint32_t prim, uint32_t vtype, uint32_t count, const VtgVector* const* pos,
               const VtgVector* const* uv, const VtgColor* color) {
  const uint32_t stride = uv ? 10 : 6;
  uint32_t* data = w + 2;
  w = VtgGe__SkipData(w, stride * count);
  auto* p = reinterpret_cast<uint8_t*>(data);
  for (uint32_t i = 0; i < count; ++i) {
    if (uv) {
      Put(p, uv[i]->x);
      Put(p, uv[i]->y);
    }
    Put(p, pos[i]->x);
    Put(p, pos[i]->y);
    Put(p, pos[i]->z);
  }
  w = Colour(w, color);
  *w++ = uv ? 0x1E000001 : 0x1E000000;
  return VtgGe__DrawPrim(w, prim, vtype, count, 0, VtgGe__Addr(data));
}

}  // namespace

uint32_t* UiPrim__DrawRect(uint32_t* w, const VtgVector* c1, const VtgVector* c2, const VtgColor* color) {
  const VtgVector* pos[2] = {c1, c2};
  return Draw(w, kPrimSprites, kPlainVertex, 2, pos, nullptr, color);
}

uint32_t* UiPrim__DrawTexturedRect(uint32_t* w, const VtgVector* c1, const VtgVector* c2, const VtgVector* uv1,
                                   const VtgVector* uv2, const VtgColor* color) {
  const VtgVector* pos[2] = {c1, c2};
  const VtgVector* uv[2] = {uv1, uv2};
  return Draw(w, kPrimSprites, kTexturedVertex, 2, pos, uv, color);
}

uint32_t* UiPrim__DrawTexturedTriangle(uint32_t* w, const VtgVector* p1, const VtgVector* p2, const VtgVector* p3,
                                       const VtgVector* uv1, const VtgVector* uv2, const VtgVector* uv3,
                                       const VtgColor* color) {
  const VtgVector* pos[3] = {p1, p2, p3};
  const VtgVector* uv[3] = {uv1, uv2, uv3};
  return Draw(w, kPrimTriangles, kTexturedVertex, 3, pos, uv, color);
}

uint32_t* UiPrim__BeginPost(VtgPacket* packet) {
  return packet ? guest::FromGuest<uint32_t>(VtgPacket__BeginPostSegment(packet)) : nullptr;
}

void UiPrim__EndPost(VtgPacket* packet, uint32_t* end) { VtgPacket__EndPostSegment(packet, VtgGe__Addr(end)); }
