// The 2D sprite draw.
#include "graphics/CMSpriteDraw.h"

#include <algorithm>
#include <cmath>

#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

constexpr uint32_t kGeDepthTestOff = 0x23000000;
constexpr uint32_t kGeAlphaTestOff = 0x22000000;
constexpr uint32_t kGeFilterNearest = 0xC6000000;
constexpr uint32_t kGeFilterBilinear = 0xC6000101;
constexpr uint32_t kBlendAlpha = 16;
constexpr int32_t kMaxSprites = 1024;

uint32_t g_skips = 0;

// Turns the point about the origin by an angle in radians, then scales it, so the caller chooses
// the pivot by what it measures x and y from. With angle 0 and scale 2, (10, 0) becomes (20, 0).
VtgVector Turned(float x, float y, float angle, float scale) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {(x * c - y * s) * scale, (x * s + y * c) * scale, 0.0f, 0.0f};
}

// The depth is taken from the position alone, not summed: a turned corner carries none of its own.
VtgVector Moved(const VtgVector& v, const VtgVector& by) { return {v.x + by.x, v.y + by.y, by.z, 0.0f}; }

bool Drawn(const CMSprite2D* s, int32_t layer) {
  constexpr uint32_t kLive = kSpriteAlive | kSpriteVisible;
  return s && (s->flags & kLive) == kLive && s->layer == layer;
}

// A texture set of 0xFFFF counts as no picture, even when the untextured flag is clear. ShapeOf
// then adds that flag, so the shape draw takes the same branch as the layer draw.
bool Textured(const CMSprite2D* s) { return !(s->flags & kSpriteUntextured) && s->textureSet != 0xFFFF; }

CMSpriteShape ShapeOf(const CMSprite2D& s, bool textured) {
  CMSpriteShape shape;
  // The depth only orders the layer; with the depth test off the vertices
  // need none.
  shape.x = s.x, shape.y = s.y, shape.depth = 0.0f;
  shape.width = s.width, shape.height = s.height;
  shape.rotation = s.rotation, shape.scale = s.scale;
  shape.colour = {s.r, s.g, s.b, s.a};
  shape.flags = s.flags;
  if (!textured) shape.flags |= kSpriteUntextured;
  if (s.flags & kSpriteTriangle) {
    const uint16_t p[6] = {s.uv.left, s.uv.top, s.uv.right, s.uv.bottom, s.width, s.height};
    std::copy(p, p + 6, shape.points);
  } else {
    // An attached rectangle wins over the sprite's own. Triangles never look at it, because their
    // points are packed into uv, width and height.
    const CMSpriteUv& uv = s.uvRect ? *s.uvRect : s.uv;
    const uint16_t p[4] = {uv.left, uv.top, uv.right, uv.bottom};
    std::copy(p, p + 4, shape.points);
  }
  return shape;
}

}  // namespace

// The untextured test has to come first, because the other two flags change meaning with it:
// kSpriteUvRect asks for an outline here and for a texel rectangle further down. The returned
// pointer is the new end of the command list, and the caller must go on writing from there.
uint32_t* DrawSpriteShape(uint32_t* w, const CMSpriteShape& s) {
  if (!w) return w;
  const uint32_t flags = s.flags;
  *w++ = (flags & kSpritePixelExact) ? kGeFilterNearest : kGeFilterBilinear;
  VtgColor colour = s.colour;
  const float wd = s.width, ht = s.height;
  const VtgVector at{s.x, s.y, s.depth, 0.0f};
  const float angle = s.rotation, scale = s.scale;
  const uint16_t* q = s.points;

  if (flags & kSpriteUntextured) {
    colour.r *= 0.5f, colour.g *= 0.5f, colour.b *= 0.5f;
    if (flags & kSpriteTriangle) {
      const float cx[4] = {0.0f, wd, wd, 0.0f}, cy[4] = {0.0f, 0.0f, ht, ht};
      VtgVector c[3];
      for (int32_t k = 0; k < 3; ++k) {
        // The mask keeps the index inside the four corners: 5 becomes 1.
        const int32_t j = q[k] & 3;
        // Untextured shapes turn about their top-left corner, unlike textured rectangles, which
        // turn about the centre.
        c[k] = Moved(Turned(cx[j], cy[j], angle, scale), at);
      }
      return VtgPrim__DrawTriangle(w, &c[0], &c[1], &c[2], &colour);
    }
    if (flags & kSpriteUvRect) {
      // An outline: four lines round the turned, scaled rectangle.
      const float cx[4] = {0.0f, wd, wd + 1.0f, 0.0f}, cy[4] = {0.0f, 0.0f, ht + 1.0f, ht};
      VtgVector c[4];
      for (int32_t k = 0; k < 4; ++k) c[k] = Moved(Turned(cx[k], cy[k], angle, scale), at);
      for (int32_t k = 0; k < 4; ++k) w = VtgPrim__DrawLine(w, &c[k], &c[(k + 1) & 3], &colour);
      return w;
    }
    // A filled rectangle uses neither rotation nor scale.
    const VtgVector b{at.x + wd, at.y + ht, at.z, 0.0f};
    return VtgPrim__DrawRect(w, &at, &b, &colour);
  }

  if (flags & kSpriteTriangle) {
    const float x0 = q[0], y0 = q[1], x1 = q[2], y1 = q[3], x2 = q[4], y2 = q[5];
    // Corners are offsets from the first texel point, so a texel covers one pixel and the first
    // point lands at the sprite's position. Points (10, 20), (42, 20), (42, 52) give (0, 0), (32,
    // 0), (32, 32). Rotation is not applied.
    VtgVector v[3] = {{0.0f, 0.0f, 0.0f, 0.0f}, {x1 - x0, y1 - y0, 0.0f, 0.0f}, {x2 - x0, y2 - y0, 0.0f, 0.0f}};
    VtgVector uv[3] = {{x0 + 1.0f, y0 + 1.0f, 0.0f, 0.0f},
                       {x1 + 1.0f, y1 + 1.0f, 0.0f, 0.0f},
                       {x2 + 1.0f, y2 + 1.0f, 0.0f, 0.0f}};
    // The scale sweeps the third corner from the second toward its own place.
    if (scale != 1.0f) {
      v[2] = {v[1].x + (v[2].x - v[1].x) * scale, v[1].y + (v[2].y - v[1].y) * scale, 0.0f, 0.0f};
      // The texel point moves by the same fraction as the corner, so the picture is cut off rather
      // than squeezed. At scale 0 the second and third corners coincide and the triangle has no
      // area.
      uv[2] = {uv[1].x + (uv[2].x - uv[1].x) * scale, uv[1].y + (uv[2].y - uv[1].y) * scale, 0.0f, 0.0f};
    }
    for (VtgVector& c : v) c = {c.x + at.x + 0.5f, c.y + at.y + 0.5f, at.z, 0.0f};
    return VtgPrim__DrawTexturedTriangle(w, v, uv, &colour);
  }

  VtgVector uv[4];
  if (flags & kSpriteUvRect) {
    // The right and bottom texels are inclusive, hence the added 1: 0 to 31 spans 32 texels.
    const float x0 = q[0], y0 = q[1], x1 = q[2] + 1.0f, y1 = q[3] + 1.0f;
    uv[0] = {x0, y0, 0, 0}, uv[1] = {x1, y0, 0, 0}, uv[2] = {x1, y1, 0, 0}, uv[3] = {x0, y1, 0, 0};
  } else {
    uv[0] = {0, 0, 0, 0}, uv[1] = {wd, 0, 0, 0}, uv[2] = {wd, ht, 0, 0}, uv[3] = {0, ht, 0, 0};
  }
  // The position is the top-left corner; turning and scaling act about the centre.
  const float hw = std::floor(wd * 0.5f), hh = std::floor(ht * 0.5f);
  // Floor on one side and ceil on the other keep odd sizes whole. Width 5 gives hw 2, left -1 and
  // right 4, still 5 wide; at x 10 the centre is 12 and the unturned edges are 11 and 16.
  const float left = -hw + 1.0f, right = std::ceil(wd * 0.5f) + 1.0f;
  const float top = -hh + 1.0f, bottom = std::ceil(ht * 0.5f) + 1.0f;
  // The centre is cut to whole pixels, so a fractional position does not shift the texels between
  // pixels.
  const VtgVector centre{std::trunc(at.x + hw), std::trunc(at.y + hh), at.z, 0.0f};
  const float cx[4] = {left, right, right, left}, cy[4] = {top, top, bottom, bottom};
  VtgVector c[4];
  for (int32_t k = 0; k < 4; ++k) c[k] = Moved(Turned(cx[k], cy[k], angle, scale), centre);
  // Two opposite corners describe only an upright rectangle. A turned one is split into two
  // triangles that share the diagonal from corner 0 to corner 2.
  if (angle == 0.0f) return VtgPrim__DrawTexturedRect(w, &c[0], &c[2], &uv[0], &uv[2], &colour);
  const VtgVector t0[3] = {c[0], c[1], c[2]}, u0[3] = {uv[0], uv[1], uv[2]};
  const VtgVector t1[3] = {c[0], c[2], c[3]}, u1[3] = {uv[0], uv[2], uv[3]};
  w = VtgPrim__DrawTexturedTriangle(w, t0, u0, &colour);
  return VtgPrim__DrawTexturedTriangle(w, t1, u1, &colour);
}

// Works in three passes: collect and sort the layer's sprites, gather their pictures into one
// state block, then write a packet segment for each sprite. Live sprites beyond kMaxSprites are
// left out without being counted as skips.
int32_t DrawSpriteLayer(VtgPacket* packet, const CMSprite2D* const* sprites, int32_t count, int32_t layer,
                        CMSpriteSlotOf slotOf, const void* user) {
  if (!packet || !sprites || count <= 0) return 0;
  const CMSprite2D* order[kMaxSprites];
  int32_t n = 0;
  for (int32_t i = 0; i < count && n < kMaxSprites; ++i)
    if (Drawn(sprites[i], layer)) order[n++] = sprites[i];
  // With the depth test off, a later sprite covers an earlier one, so this order alone decides
  // what ends up on top.
  std::stable_sort(order, order + n, [](const CMSprite2D* p, const CMSprite2D* q) { return p->depth > q->depth; });

  // One state block binds every picture the layer uses; a sprite names its
  // picture by its place in the block.
  uint32_t slots[kSpriteLayerPictures];
  int32_t place[kMaxSprites];
  uint32_t used = 0;
  for (int32_t i = 0; i < n; ++i) {
    place[i] = -1;
    if (!Textured(order[i])) continue;
    // Without a lookup function every textured sprite is skipped; untextured ones still draw.
    const int32_t slot = slotOf ? slotOf(order[i]->textureSet, user) : -1;
    if (slot < 0) continue;
    uint32_t k = 0;
    while (k < used && slots[k] != static_cast<uint32_t>(slot)) ++k;
    // Each slot is listed once: slots 7, 3, 7 give the block {7, 3} and places 0, 1, 0. When the
    // block is full a new slot leaves k equal to used, so the place stays -1.
    if (k == used && used < kSpriteLayerPictures) slots[used++] = static_cast<uint32_t>(slot);
    if (k < used) place[i] = static_cast<int32_t>(k);
  }
  VtgStateBlock* block = nullptr;
  // A layer with no pictures sets no state. The null block is never used then, since each textured
  // sprite has place -1 and is skipped below.
  if (used > 0) {
    const VtgStateDesc desc = {2.0f, slots, used, 0, 0, 0};
    block = VtgPacket__GetStateBlock(packet, &desc);
    VtgPacket__SetState(packet, block);
  }

  int32_t drawn = 0;
  for (int32_t i = 0; i < n; ++i) {
    const CMSprite2D& s = *order[i];
    const bool textured = Textured(&s);
    if (textured && place[i] < 0) {
      ++g_skips;
      continue;
    }
    auto* w = guest::FromGuest<uint32_t>(VtgPacket__BeginPostSegment(packet));
    // Without room for another segment the layer ends early, and the result counts only the
    // sprites already closed.
    if (!w) return drawn;
    *w++ = kGeDepthTestOff;
    w = VtgRenderState__EmitBlendPreset(w, kBlendAlpha);
    *w++ = kGeAlphaTestOff;
    if (textured) w = VtgStateBlock__EmitTexture(w, block, static_cast<uint32_t>(place[i]));
    w = DrawSpriteShape(w, ShapeOf(s, textured));
    // The segment must be closed at the pointer the last writer returned, or its final words would
    // fall outside it.
    VtgPacket__EndPostSegment(packet, VtgGe__Addr(w));
    ++drawn;
  }
  return drawn;
}

uint32_t GetSpriteLayerSkips() { return g_skips; }
