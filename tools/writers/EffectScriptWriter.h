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

// What the game loads into its heap, and the text that builds it.
inline constexpr uint64_t kMaxEffectScriptBytes = uint64_t{8} << 20;
inline constexpr uint64_t kMaxEffectScriptTextBytes = uint64_t{64} << 20;
// The index's and a record's counts are 16 bits.
inline constexpr uint32_t kMaxEffectScriptRecords = 65535;
inline constexpr uint32_t kMaxEffectScriptKeys = 65535;

struct EffectScriptEntry {
  uint16_t kind = 0;
  EmitterWriter record;
};

// Header fields by name: "flags", "rate", "interval", "scale", "rise",
// "velocity_factor", "radius", "spread", "extent" (3 values),
// "emitter_lifetime", "particle_lifetime", "texture_set", "position" and
// "direction" (4 values). False for an unknown name or a wrong number of
// values.
// A value the field cannot hold (a negative or fractional count, a float past
// the single range) is refused too, with why set.
bool SetEffectHeaderField(EmitterHeaderFields* header, const std::string& name, const std::vector<double>& values,
                          std::string* why = nullptr);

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
