// The 2D sprite draw.
#include "graphics/CMSpriteDraw.h"

#include <algorithm>

#include "platform/GuestMemory.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

constexpr uint32_t kGeDepthTestOff = 0x23000000;
constexpr uint32_t kGeAlphaTestOff = 0x22000000;
constexpr uint32_t kBlendAlpha = 16;
constexpr int32_t kMaxSprites = 1024;

uint32_t g_skips = 0;

bool Drawn(const CMSprite2D* s, int32_t layer) {
  constexpr uint32_t kLive = kSpriteAlive | kSpriteVisible;
  return s && (s->flags & kLive) == kLive && s->layer == layer && !(s->flags & kSpriteTriangle);
}

bool Textured(const CMSprite2D* s) { return !(s->flags & kSpriteUntextured) && s->textureSet != 0xFFFF; }

}  // namespace

int32_t DrawSpriteLayer(VtgPacket* packet, const CMSprite2D* const* sprites, int32_t count, int32_t layer,
                        CMSpriteSlotOf slotOf, const void* user) {
  if (!packet || !sprites || count <= 0) return 0;
  const CMSprite2D* order[kMaxSprites];
  int32_t n = 0;
  for (int32_t i = 0; i < count && n < kMaxSprites; ++i)
    if (Drawn(sprites[i], layer)) order[n++] = sprites[i];
  std::stable_sort(order, order + n, [](const CMSprite2D* p, const CMSprite2D* q) { return p->depth > q->depth; });

  // One state block binds every picture the layer uses; a sprite names its
  // picture by its place in the block.
  uint32_t slots[kSpriteLayerPictures];
  int32_t place[kMaxSprites];
  uint32_t used = 0;
  for (int32_t i = 0; i < n; ++i) {
    place[i] = -1;
    if (!Textured(order[i])) continue;
    const int32_t slot = slotOf ? slotOf(order[i]->textureSet, user) : -1;
    if (slot < 0) continue;
    uint32_t k = 0;
    while (k < used && slots[k] != static_cast<uint32_t>(slot)) ++k;
    if (k == used && used < kSpriteLayerPictures) slots[used++] = static_cast<uint32_t>(slot);
    if (k < used) place[i] = static_cast<int32_t>(k);
  }
  VtgStateBlock* block = nullptr;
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
    if (!w) return drawn;
    *w++ = kGeDepthTestOff;
    w = VtgRenderState__EmitBlendPreset(w, kBlendAlpha);
    *w++ = kGeAlphaTestOff;
    const VtgVector a = {s.x, s.y, 0.0f, 0.0f};
    const VtgVector b = {s.x + s.width, s.y + s.height, 0.0f, 0.0f};
    // Untextured rectangles are drawn at half their colour: a white fill is grey.
    const float k = textured ? 1.0f : 0.5f;
    const VtgColor c = {s.r * k, s.g * k, s.b * k, s.a};
    if (textured) {
      w = VtgStateBlock__EmitTexture(w, block, static_cast<uint32_t>(place[i]));
      const CMSpriteUv& uv = (s.flags & kSpriteUvRect) && s.uvRect ? *s.uvRect : s.uv;
      const VtgVector uva = {float(uv.left), float(uv.top), 0.0f, 0.0f};
      const VtgVector uvb = {float(uv.right) + 1.0f, float(uv.bottom) + 1.0f, 0.0f, 0.0f};
      w = VtgPrim__DrawTexturedRect(w, &a, &b, &uva, &uvb, &c);
    } else {
      w = VtgPrim__DrawRect(w, &a, &b, &c);
    }
    VtgPacket__EndPostSegment(packet, VtgGe__Addr(w));
    ++drawn;
  }
  return drawn;
}

uint32_t GetSpriteLayerSkips() { return g_skips; }
