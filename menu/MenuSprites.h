// Small helpers the menu pages share over their sprites, sounds and the
// language's layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "iface/CMParticleMng.h"
#include "iface/CMSoundMng.h"
#include "iface/CMSprite2D.h"
#include "ui/UiLanguage.h"

namespace menusprites {

// Languages 0, 2 and 3 take the wide-glyph layout.
inline bool WideGlyphs() {
  const int lang = UiLanguage();
  return lang == 0 || lang == 2 || lang == 3;
}

// Created hidden, as every page sprite starts.
inline CMSprite2D* Rect(float w, float h, float depth, float r, float g, float b, float a) {
  CMSprite2D* s = CreateScreenRectSprite(0, 0, w, h, depth, 0);
  if (s) s->r = r, s->g = g, s->b = b, s->a = a, s->flags &= ~kSpriteVisible;
  return s;
}

// A grey rectangle, hidden.
inline CMSprite2D* Rect(float w, float h, float depth, float c, float a) { return Rect(w, h, depth, c, c, c, a); }

// A whole picture of w x h pixels, drawn at its size.
inline CMSprite2D* Picture(int32_t textureSet, float depth, uint16_t w, uint16_t h) {
  CMSprite2D* s = CreateScreenSprite(textureSet, depth);
  if (!s) return nullptr;
  s->flags = (s->flags | kSpritePixelExact) & ~kSpriteVisible;
  s->width = w, s->height = h;
  s->uv = {0, 0, static_cast<uint16_t>(w - 1), static_cast<uint16_t>(h - 1)};
  return s;
}

// The uv rectangle of the named picture, drawn w x h pixels.
inline CMSprite2D* UvPicture(const char* name, const CMSpriteUv& uv, int32_t w, int32_t h, float depth) {
  CMSprite2D* s = CreateScreenSprite(FindScreenSpriteTexture(name), depth);
  if (!s) return nullptr;
  s->flags = (s->flags | kSpritePixelExact | kSpriteUvRect) & ~kSpriteVisible;
  s->uv = uv;
  s->width = static_cast<uint16_t>(w), s->height = static_cast<uint16_t>(h);
  return s;
}

inline void Place(CMSprite2D* s, float x, float y) {
  if (s) s->x = x, s->y = y;
}

inline void Show(CMSprite2D* s, bool on, int32_t layer) {
  if (!s) return;
  s->layer = static_cast<uint8_t>(layer);
  if (on)
    s->flags |= kSpriteVisible;
  else
    s->flags &= ~kSpriteVisible;
}

inline void SetVisible(CMSprite2D* s, bool on) {
  if (!s) return;
  if (on)
    s->flags |= kSpriteVisible;
  else
    s->flags &= ~kSpriteVisible;
}

inline void Free(CMSprite2D*& s) {
  if (s) s->flags &= ~kSpriteAlive;
  s = nullptr;
}

// A panel's sprites freed together, as its destructor frees them.
template <size_t N>
inline void FreeAll(CMSprite2D* (&sprites)[N]) {
  for (CMSprite2D*& s : sprites) Free(s);
}

// Every sprite of a panel faded to alpha a.
template <size_t N>
inline void SetAlpha(CMSprite2D* const (&sprites)[N], float a) {
  for (CMSprite2D* s : sprites)
    if (s) s->a = a;
}

// The cursor's pulse: (p + 16) / 32 with p the counter mod 64 folded above 31.
inline float Pulse(int32_t counter) {
  int32_t p = counter % 64;
  if (p < 0) p += 64;
  if (p >= 32) p = 64 - p;
  return static_cast<float>(p + 16) / 32.0f;
}

// A cursor bar's alpha: half the panel's a, pulsing with the counter.
inline float BarAlpha(float a, int32_t counter) { return a * 0.5f * Pulse(counter); }

}  // namespace menusprites
