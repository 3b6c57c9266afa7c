// Small helpers the skill effects share for the sprites they own.
#pragma once

#include <cstdint>

class CTSpriteParticle;

namespace skills {

// A sprite from the particle manager; null (and logged under `who`) without
// a manager or a free slot.
CTSpriteParticle* NewSprite(int32_t width, int32_t height, int32_t texSet, uint8_t spriteKind, const char* who);

}  // namespace skills
