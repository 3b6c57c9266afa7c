// The plain effect of most kinds: one emitter built from the kind's record
// in the effect script database.
#pragma once

#include <cstdint>

#include "iface/CMEffectMng.h"

class CTScriptEffect : public CTEffect {
 public:
  // No record for the kind: an effect without emitter, which shows nothing
  // until it is stopped. pos is followed by address when the record's flags
  // ask for it.
  CTScriptEffect(int32_t kind, const VtgVector* pos, const void* attachNode);
};

// The rate growth of the auras (kinds 2 and 3) per change of the player's
// action step.
inline constexpr float kAuraRateStep[2] = {0.05f, 0.01f};

// Kinds whose emitters keep running while the world is held still.
inline bool RunsWhilePaused(int32_t kind) { return kind >= 156 && kind <= 220; }

// What the effect base does with an emitter; the script effect and the
// manager bind it, so every effect given an emitter has it.
void BindEffectBodyOfEffects();
