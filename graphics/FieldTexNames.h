// The three texture-name tables the field hands to the particle manager; the
// effect viewer takes the first two.
#pragma once

#include <cstdint>

struct CMTexNameEntry;

struct FieldTexName {
  const char* name;
  uint32_t group;
};

extern const FieldTexName kFieldParticleTexNames[89];
extern const FieldTexName kFieldEffectTexNames[263];
extern const FieldTexName kFieldHudTexNames[117];

// A table copied into the game heap once per call, closed by the end marker:
// the name list's names are guest addresses. Null when the heap is full.
const CMTexNameEntry* GuestTexNames(const FieldTexName* table, int32_t n);
