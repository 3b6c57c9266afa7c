/*
 * Turns the text form of effect scripts into records, and records into the binary file image.
 * ParseEffectScriptText reads a line's arguments as doubles, remembering which were written as
 * floats, and applies them to the last entry of the output vector, so a record line has to come
 * first. Header lines go through SetEffectHeaderField, which checks ranges before it narrows a
 * value. WriteEffectScript then lays out the count, the index and the records.
 */
#include "tools/writers/EffectScriptWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>

#include "core/ByteOrder.h"
#include "tools/writers/ByteAppend.h"

namespace writers {
namespace {

// An 'e' marks a float only without an 'x': "1e3" is the float 1000, "0x1e3" the integer 483.
// Integers also travel as double, which holds every 32-bit value exactly. Trailing characters make
// the number bad.
bool ParseNumber(const std::string& s, double* v, bool* isFloat) {
  char* end = nullptr;
  *isFloat = s.find('.') != std::string::npos || (s.find('e') != std::string::npos && s.find('x') == std::string::npos);
  if (*isFloat)
    *v = std::strtod(s.c_str(), &end);
  else
    *v = double(std::strtoll(s.c_str(), &end, 0));
  return !s.empty() && end && *end == 0;
}

}  // namespace

std::string Show(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Tested before each narrowing to float, as converting a double outside float's range is
// undefined. Infinities and NaN fail too.
bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max()); }

// When it returns false, why is set only for a value that does not fit; an unknown name or wrong
// count leaves it alone, and the parser picks its message by that.
bool SetEffectHeaderField(EmitterHeaderFields* h, const std::string& name, const std::vector<double>& v,
                          std::string* why) {
  auto one = [&](auto* field) {
    using T = std::remove_reference_t<decltype(*field)>;
    if (v.size() != 1) return false;
    // The field's own type picks the rule: an integer field takes whole numbers from 0 to its
    // maximum, so 2.5 fails against its floor of 2.
    const bool fits = std::is_integral_v<T> ? v[0] >= 0 && v[0] <= double(std::numeric_limits<T>::max()) &&
                                                  v[0] == std::floor(v[0])
                                            : FitsFloat(v[0]);
    if (!fits) {
      if (why) *why = "'" + name + "' does not hold " + Show(v[0]);
      return false;
    }
    *field = static_cast<T>(v[0]);
    return true;
  };
  auto many = [&](float* field, size_t n) {
    if (v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (!FitsFloat(v[i])) {
        if (why) *why = "'" + name + "' does not hold " + Show(v[i]);
        return false;
      }
      field[i] = float(v[i]);
    }
    return true;
  };
  if (name == "flags") return one(&h->flags);
  if (name == "rate") return one(&h->rate);
  if (name == "interval") return one(&h->interval);
  if (name == "scale") return one(&h->scale);
  if (name == "rise") return one(&h->rise);
  if (name == "velocity_factor") return one(&h->velocityFactor);
  if (name == "radius") return one(&h->radius);
  if (name == "spread") return one(&h->spread);
  if (name == "extent") return many(h->extent, 3);
  if (name == "emitter_lifetime") return one(&h->emitterLifetime);
  if (name == "particle_lifetime") return one(&h->particleLifetime);
  if (name == "texture_set") return one(&h->textureSet);
  if (name == "position") return many(h->position, 4);
  if (name == "direction") return many(h->direction, 4);
  return false;
}

// The count is cut to 16 bits, so callers must keep to kMaxEffectScriptRecords as the parser does.
// Offsets count from the start of the file: with two records the index ends at 14, where the first
// record begins.
std::vector<uint8_t> WriteEffectScript(const std::vector<EffectScriptEntry>& entries) {
  std::vector<uint8_t> out;
  AppendLe16(out, uint32_t(entries.size()));
  out.resize(2 + 6 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    // Valid only until the insert below, which may reallocate out, so the index row is filled in
    // first.
    uint8_t* index = out.data() + 2 + 6 * i;
    const uint32_t offset = uint32_t(out.size());
    WriteLe16(index, entries[i].kind);
    WriteLe32(index + 2, offset);
    const std::vector<uint8_t> record = entries[i].record.Bytes();
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

// Appends to *out, and records read before an error stay there. error must not be null.
bool ParseEffectScriptText(const std::string& text, std::vector<EffectScriptEntry>* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  uint32_t keys = 0;  // of the record being read
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    std::vector<std::string> args;
    for (std::string a; words >> a;) args.push_back(a);
    std::vector<double> values;
    std::vector<bool> floats;
    for (const std::string& a : args) {
      double v;
      bool isFloat;
      if (!ParseNumber(a, &v, &isFloat)) return fail("bad number '" + a + "'");
      values.push_back(v);
      floats.push_back(isFloat);
    }
    if (word == "record") {
      // A kind written as "1.0" is refused although it is whole, because floats[0] is set by the
      // '.'.
      if (values.size() != 1 || floats[0] || values[0] < 0 || values[0] > 65535) return fail("record takes one kind");
      if (out->size() >= kMaxEffectScriptRecords)
        return fail("more than " + std::to_string(kMaxEffectScriptRecords) + " records, all the index can count");
      keys = 0;
      out->emplace_back();
      out->back().kind = uint16_t(values[0]);
      continue;
    }
    if (out->empty()) return fail("'" + word + "' before the first record");
    EffectScriptEntry& e = out->back();
    if (word == "key") {
      if (values.empty() || floats[0] || values[0] < 0 || values[0] > 65535) return fail("key takes a tag");
      // Nine values are the tag and eight data words.
      if (values.size() > 9) return fail("a key holds at most eight data words");
      if (++keys > kMaxEffectScriptKeys)
        return fail("more than " + std::to_string(kMaxEffectScriptKeys) + " keys in one record, all it can count");
      const uint16_t tag = uint16_t(values[0]);
      if (!EmitterTagHasData(tag) && values.size() > 1) return fail("tag " + args[0] + " takes no data");
      EmitterKeyData data;
      for (size_t i = 1; i < values.size(); ++i) {
        // Byte offset of the word: value 1 goes to 0, value 8 to 28.
        const int at = int(4 * (i - 1));
        // Integers may be written signed or unsigned, from -2^31 to 2^32 - 1.
        if (floats[i] ? !FitsFloat(values[i]) : values[i] < INT32_MIN || values[i] > UINT32_MAX)
          return fail("'" + args[i] + "' does not fit a data word");
        if (floats[i]) {
          data.F32(at, float(values[i]));
        } else {
          // Goes through int64_t because converting a negative double straight to unsigned is
          // undefined; -1 becomes 0xFFFFFFFF. The low half is stored first: 0x10002 gives 2, then
          // 1.
          const uint32_t w = uint32_t(int64_t(values[i]));
          data.U16(at, uint16_t(w)).U16(at + 2, uint16_t(w >> 16));
        }
      }
      e.record.Key(tag, data);
      continue;
    }
    std::string why;
    // Any other word is taken as a header field. Whether a number was written as a float is not
    // looked at here, so "2" and "2.0" are the same.
    if (!SetEffectHeaderField(&e.record.header, word, values, &why))
      return fail(why.empty() ? "unknown field or wrong value count: '" + word + "'" : why);
  }
  return true;
}

}  // namespace writers
