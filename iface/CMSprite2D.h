// The 2D sprite record of the particle manager as the menus, the HUD and the
// facilities set it: frames, bars, icons and cursors are sprites drawn by
// layer, larger depth first.
#pragma once

#include <cstdint>

enum CMSpriteFlag : uint32_t {
  kSpriteAlive = 0x0001,  // cleared to release: the next manager update reclaims it
  kSpriteVisible = 0x0002,
  kSpritePixelExact = 0x0800,
  kSpriteUvRect = 0x1000,    // draws uvRect (or the own uv when it is null)
  kSpriteTriangle = 0x2000,  // three points in uv, the third moved by scale along the second edge
  kSpriteUntextured = 0x8000,
};

// Inclusive pixel edges of the sprite's picture.
struct CMSpriteUv {
  uint16_t left, top, right, bottom;
};

struct CMSprite2D {
  float x = 0.0f, y = 0.0f;  // top-left corner, screen pixels
  float depth = 0.0f;
  float scale = 1.0f;  // triangle mode: the fill fraction
  float rotation = 0.0f;
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;  // above 1 brightens
  uint32_t flags = 0;
  uint16_t width = 0, height = 0;
  uint16_t textureSet = 0xFFFF;  // 0xFFFF untextured
  CMSpriteUv uv = {};
  const CMSpriteUv* uvRect = nullptr;  // not owned
  uint8_t layer = 0;
};
