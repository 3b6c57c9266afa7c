/*
 * Asks the particle manager for a sprite and logs the caller's name when none comes back, so every
 * caller has to be ready for null.
 */
#include "effects/skills/SkillSprites.h"

#include "effects/EffectLog.h"
#include "particles/CMParticleMngImp.h"
#include "particles/CTSpriteParticle.h"

namespace skills {

CTSpriteParticle* NewSprite(int32_t width, int32_t height, int32_t texSet, uint8_t spriteKind, const char* who) {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  CTSpriteParticle* s = mng ? mng->CreateSprite(width, height, texSet, spriteKind, 0) : nullptr;
  if (!s) EffectLog("%s: no sprite", who);
  return s;
}

}  // namespace skills
