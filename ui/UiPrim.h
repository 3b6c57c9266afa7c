// Screen-space primitives the toolkit draws with: through-mode rectangles and
// triangles with their vertices inline behind a jump. They write the same
// words as the 3D library's immediate primitives and give way to them once
// those exist.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

// Corners and points are (x, y, z, w) pixels, truncated; uvs (u, v, 1, 0) texels.
uint32_t* UiPrim__DrawRect(uint32_t* w, const VtgVector* c1, const VtgVector* c2, const VtgColor* color);
uint32_t* UiPrim__DrawTexturedRect(uint32_t* w, const VtgVector* c1, const VtgVector* c2, const VtgVector* uv1,
                                   const VtgVector* uv2, const VtgColor* color);
uint32_t* UiPrim__DrawTexturedTriangle(uint32_t* w, const VtgVector* p1, const VtgVector* p2, const VtgVector* p3,
                                       const VtgVector* uv1, const VtgVector* uv2, const VtgVector* uv3,
                                       const VtgColor* color);

struct VtgPacket;

// A segment drawn after the packet's sorted segments, as a write pointer
// (null without a packet: nothing is drawn).
uint32_t* UiPrim__BeginPost(VtgPacket* packet);
void UiPrim__EndPost(VtgPacket* packet, uint32_t* end);
