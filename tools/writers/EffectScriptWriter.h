// The effect script database's writer ("tesselar/EffectScript.dat"): the
// index of kinds and record offsets, then per record the 96-byte emitter
// header, the key count and the keys. Also the text form vosktool effect
// script build reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/EmitterWriter.h"

namespace writers {

struct EffectScriptEntry {
  uint16_t kind = 0;
  EmitterWriter record;
};

// Header fields by name: "flags", "rate", "interval", "scale", "rise",
// "velocity_factor", "radius", "spread", "extent" (3 values),
// "emitter_lifetime", "particle_lifetime", "texture_set", "position" and
// "direction" (4 values). False for an unknown name or a wrong number of
// values.
bool SetEffectHeaderField(EmitterHeaderFields* header, const std::string& name, const std::vector<double>& values);

// The whole file image; records follow the index in entry order.
std::vector<uint8_t> WriteEffectScript(const std::vector<EffectScriptEntry>& entries);

// Text lines ('#' starts a comment):
//   record KIND            starts a record
//   NAME V...              a header field (above)
//   key TAG [V1 .. V8]     a key: up to eight 32-bit data words, each an
//                          integer (0x.. or decimal) or, with a '.', a float
// False with a message naming the line.
bool ParseEffectScriptText(const std::string& text, std::vector<EffectScriptEntry>* out, std::string* error);

}  // namespace writers
