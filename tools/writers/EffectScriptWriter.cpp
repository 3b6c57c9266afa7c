#include "tools/writers/EffectScriptWriter.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace writers {
namespace {

bool DataLess(uint16_t tag) {
  return tag == 0x40 || tag == 0x47 || tag == 0x51 || tag == 0x53 || tag == 0x54 || tag == 0x55 || tag == 0x56;
}

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v));
  out->push_back(uint8_t(v >> 8));
}

void Put32At(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

void PutFloatAt(uint8_t* p, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32At(p, v);
}

struct Field {
  const char* name;
  uint32_t offset;
  uint32_t count;
  char type;  // 'u' u32, 's' u16, 'f' f32
};

const Field kFields[] = {
    {"flags", 0, 1, 'u'},     {"rate", 4, 1, 'f'},     {"interval", 8, 1, 'f'},
    {"scale", 12, 1, 'f'},    {"rise", 16, 1, 'f'},    {"velocity_factor", 20, 1, 'f'},
    {"radius", 24, 1, 'f'},   {"spread", 28, 1, 'f'},  {"extent", 32, 3, 'f'},
    {"emitter_lifetime", 48, 1, 'u'}, {"particle_lifetime", 52, 1, 'u'}, {"texture_set", 56, 1, 's'},
    {"position", 64, 4, 'f'}, {"direction", 80, 4, 'f'},
};

bool ParseNumber(const std::string& s, double* v, bool* isFloat) {
  char* end = nullptr;
  *isFloat = s.find('.') != std::string::npos || s.find('e') != std::string::npos;
  if (*isFloat) {
    *v = std::strtod(s.c_str(), &end);
  } else {
    long long n = std::strtoll(s.c_str(), &end, 0);
    *v = double(n);
  }
  return end && *end == 0 && !s.empty();
}

}  // namespace

bool SetEffectHeaderField(EffectScriptEntry* entry, const std::string& name, const std::vector<double>& values) {
  for (const Field& f : kFields) {
    if (name != f.name) continue;
    if (values.size() != f.count) return false;
    for (uint32_t i = 0; i < f.count; ++i) {
      uint8_t* p = entry->header + f.offset + 4 * i;
      if (f.type == 'f') {
        PutFloatAt(p, float(values[i]));
      } else if (f.type == 'u') {
        Put32At(p, uint32_t(int64_t(values[i])));
      } else {
        p[0] = uint8_t(int64_t(values[i])), p[1] = uint8_t(int64_t(values[i]) >> 8);
      }
    }
    return true;
  }
  return false;
}

std::vector<uint8_t> WriteEffectScript(const std::vector<EffectScriptEntry>& entries) {
  std::vector<uint8_t> out;
  Put16(&out, uint32_t(entries.size()));
  out.resize(2 + 6 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const EffectScriptEntry& e = entries[i];
    uint8_t* index = out.data() + 2 + 6 * i;
    index[0] = uint8_t(e.kind), index[1] = uint8_t(e.kind >> 8);
    Put32At(index + 2, uint32_t(out.size()));
    out.insert(out.end(), e.header, e.header + 96);
    Put16(&out, uint32_t(e.keys.size()));
    for (const EffectScriptKey& k : e.keys) {
      Put16(&out, k.tag);
      if (!DataLess(k.tag)) out.insert(out.end(), k.data, k.data + 32);
    }
  }
  return out;
}

bool ParseEffectScriptText(const std::string& text, std::vector<EffectScriptEntry>* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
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
    bool anyFloat = false;
    std::vector<bool> floats;
    for (const std::string& a : args) {
      double v;
      bool isFloat;
      if (!ParseNumber(a, &v, &isFloat)) return fail("bad number '" + a + "'");
      values.push_back(v);
      floats.push_back(isFloat);
      anyFloat |= isFloat;
    }
    if (word == "record") {
      if (values.size() != 1 || anyFloat || values[0] < 0 || values[0] > 65535) return fail("record takes one kind");
      out->emplace_back();
      out->back().kind = uint16_t(values[0]);
      continue;
    }
    if (out->empty()) return fail("'" + word + "' before the first record");
    EffectScriptEntry& e = out->back();
    if (word == "key") {
      if (values.empty() || floats[0] || values[0] < 0 || values[0] > 65535) return fail("key takes a tag");
      if (values.size() > 9) return fail("a key holds at most eight data words");
      EffectScriptKey k;
      k.tag = uint16_t(values[0]);
      if (DataLess(k.tag) && values.size() > 1) return fail("tag " + args[0] + " takes no data");
      for (size_t i = 1; i < values.size(); ++i) {
        if (floats[i])
          PutFloatAt(k.data + 4 * (i - 1), float(values[i]));
        else
          Put32At(k.data + 4 * (i - 1), uint32_t(int64_t(values[i])));
      }
      e.keys.push_back(k);
      continue;
    }
    if (!SetEffectHeaderField(&e, word, values)) return fail("unknown field or wrong value count: '" + word + "'");
  }
  return true;
}

}  // namespace writers
