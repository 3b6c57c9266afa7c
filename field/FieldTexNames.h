// The three texture-name tables the field hands to the particle manager.
#pragma once

#include <cstdint>

struct FieldTexName {
  const char* name;
  uint32_t group;
};

extern const FieldTexName kFieldParticleTexNames[89];
extern const FieldTexName kFieldEffectTexNames[263];
extern const FieldTexName kFieldHudTexNames[117];
