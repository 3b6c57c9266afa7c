// The 2D draw of the particle manager's sprites: one layer's textured and
// untextured rectangles as immediate screen-space primitives.
#pragma once

#include <cstdint>

#include "iface/CMSprite2D.h"

struct VtgPacket;

// The registry slot of a texture set's picture, or -1 when it has none (its
// sprites are skipped).
using CMSpriteSlotOf = int32_t (*)(uint16_t textureSet, const void* user);

// The most pictures one layer draw binds; sprites of further pictures are
// skipped and counted.
inline constexpr int32_t kSpriteLayerPictures = 16;

// Draws the sprites of layer that are alive and visible, larger depth first
// and in list order between equal depths; returns the sprites drawn.
// Triangle-mode sprites are not drawn.
int32_t DrawSpriteLayer(VtgPacket* packet, const CMSprite2D* const* sprites, int32_t count, int32_t layer,
                        CMSpriteSlotOf slotOf, const void* user);
// Sprites skipped since start for want of a picture binding.
uint32_t GetSpriteLayerSkips();
