// The bank manifest reader. Every value is checked against the field it
// fills, so a bank the writer lays out holds exactly what the lines say.
#include "tools/writers/WfzManifest.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace writers {
namespace {

struct Reader {
  Reader(const std::string& d, const WfzManifestLoader& l, WfzBank* b) : dir(d), load(l), bank(b) {}
  const std::string& dir;
  const WfzManifestLoader& load;
  WfzBank* bank;
  int line = 0;
  std::string error;
  std::map<std::string, int> names;      // every name in the bank, with its line
  std::map<std::string, uint32_t> waves;  // wave and noise names
  std::map<std::string, size_t> sets;     // region-set names, by first appearance

  bool Fail(const std::string& msg) {
    error = "line " + std::to_string(line) + ": " + msg;
    return false;
  }

  bool Int(const std::string& tok, int64_t lo, int64_t hi, const char* what, int64_t* out) {
    errno = 0;
    char* end = nullptr;
    const int base = tok.size() > 2 && tok[0] == '0' && (tok[1] == 'x' || tok[1] == 'X') ? 16 : 10;
    const long long v = std::strtoll(tok.c_str(), &end, base);
    if (tok.empty() || !end || *end != '\0' || errno == ERANGE || v < lo || v > hi)
      return Fail(std::string(what) + " '" + tok + "' is not a number in " + std::to_string(lo) + ".." +
                  std::to_string(hi));
    *out = v;
    return true;
  }

  bool NewName(const std::string& name) {
    if (name.size() > 255) return Fail("name longer than 255 bytes");
    auto it = names.find(name);
    if (it != names.end()) return Fail("name '" + name + "' is already used on line " + std::to_string(it->second));
    names[name] = line;
    return true;
  }

  // Tokens after the keyword, consumed front to back.
  struct Args {
    const std::vector<std::string>& t;
    size_t at = 1;
    bool More() const { return at < t.size(); }
    const std::string& Next() { return t[at++]; }
    size_t Left() const { return t.size() - at; }
  };

  bool Wave(const std::vector<std::string>& t) {
    if (t.size() < 3) return Fail("wave needs a name and a WAV file");
    const std::string& name = t[1];
    if (!NewName(name)) return false;
    Args a{t, 3};
    int64_t loopStart = -1, loopEnd = -1, gl = 4096, gr = 4096;
    std::set<std::string> seen;
    while (a.More()) {
      const std::string key = a.Next();
      if (!seen.insert(key).second) return Fail("'" + key + "' is given twice");
      if (key == "loop") {
        if (a.Left() < 2) return Fail("loop needs a start and an end sample");
        if (!Int(a.Next(), 0, INT32_MAX, "loop start", &loopStart) ||
            !Int(a.Next(), 1, INT32_MAX, "loop end", &loopEnd))
          return false;
        if (loopEnd <= loopStart) return Fail("loop end must come after its start");
      } else if (key == "gain") {
        if (a.Left() < 2) return Fail("gain needs a left and a right value");
        if (!Int(a.Next(), -32768, 32767, "left gain", &gl) || !Int(a.Next(), -32768, 32767, "right gain", &gr))
          return false;
      } else {
        return Fail("unknown wave option '" + key + "'");
      }
    }
    const std::string path = dir.empty() || t[2].front() == '/' ? t[2] : dir + "/" + t[2];
    std::vector<uint8_t> data;
    std::string err;
    if (!load(path, &data, &err)) return Fail("cannot read '" + t[2] + "': " + err);
    WfzBankWave w;
    if (!WaveFromWav(data, name, loopStart, loopEnd, &w, &err)) return Fail(t[2] + ": " + err);
    w.leftGain = static_cast<int16_t>(gl);
    w.rightGain = static_cast<int16_t>(gr);
    return AddWave(std::move(w));
  }

  bool AddWave(WfzBankWave w) {
    if (bank->waves.size() >= 0xFFF) return Fail("more than 4095 waves");
    waves[w.name] = static_cast<uint32_t>(bank->waves.size());
    bank->waves.push_back(std::move(w));
    return true;
  }

  bool Noise(const std::vector<std::string>& t) {
    if (t.size() != 3) return Fail("noise needs a name and a clock, nothing else");
    int64_t clock;
    if (!NewName(t[1]) || !Int(t[2], 0, 65535, "noise clock", &clock)) return false;
    return AddWave(NoiseWave(t[1], static_cast<uint32_t>(clock)));
  }

  bool Expect(Args& a, const char* key, size_t values) {
    if (!a.More() || a.Next() != key || a.Left() < values)
      return Fail(std::string("region needs '") + key + "' with " + std::to_string(values) + " value(s) here");
    return true;
  }

  bool Region(const std::vector<std::string>& t) {
    if (t.size() < 3) return Fail("region needs a set, a name, keys, root and wave");
    Args a{t, 3};
    WfzBankRegion r;
    r.wet = 4096;
    r.bendDown = r.bendUp = 12;
    int64_t lo, hi, root, v, w;
    if (!Expect(a, "keys", 2) || !Int(a.Next(), 0, 127, "lowest key", &lo) || !Int(a.Next(), 0, 127, "highest key", &hi))
      return false;
    if (hi < lo) return Fail("highest key below the lowest");
    if (!Expect(a, "root", 1) || !Int(a.Next(), 0, 127, "root key", &root) || !Expect(a, "wave", 1)) return false;
    const std::string& waveName = a.Next();
    auto wave = waves.find(waveName);
    if (wave == waves.end()) return Fail("no wave or noise named '" + waveName + "' on an earlier line");
    r.lowKey = static_cast<int8_t>(lo);
    r.highKey = static_cast<int8_t>(hi);
    r.rootKey = static_cast<uint8_t>(root);
    r.wave = wave->second;
    std::set<std::string> seen;
    while (a.More()) {
      const std::string key = a.Next();
      if (!seen.insert(key).second) return Fail("'" + key + "' is given twice");
      auto one = [&](const char* what, int64_t lo2, int64_t hi2, int64_t* out) {
        if (!a.More()) return Fail(std::string(what) + " needs a value");
        return Int(a.Next(), lo2, hi2, what, out);
      };
      if (key == "priority") {
        if (!one("priority", -128, 127, &v)) return false;
        r.priority = static_cast<int8_t>(v);
      } else if (key == "class") {
        if (!one("class", 0, 127, &v)) return false;
        r.exclusive = static_cast<int8_t>(v);
      } else if (key == "level") {
        if (!one("level", -32768, 32767, &v)) return false;
        r.level = static_cast<int16_t>(v);
      } else if (key == "pan") {
        if (!one("pan", -32768, 32767, &v)) return false;
        r.pan = static_cast<int16_t>(v);
      } else if (key == "dry") {
        if (!one("dry", -32768, 32767, &v)) return false;
        r.dry = static_cast<int16_t>(v);
      } else if (key == "wet") {
        if (!one("wet", -32768, 32767, &v)) return false;
        r.wet = static_cast<int16_t>(v);
      } else if (key == "envelope") {
        if (a.Left() < 2) return Fail("envelope needs two words");
        if (!Int(a.Next(), 0, UINT32_MAX, "envelope word 1", &v) || !Int(a.Next(), 0, UINT32_MAX, "envelope word 2", &w))
          return false;
        r.envelope1 = static_cast<uint32_t>(v);
        r.envelope2 = static_cast<uint32_t>(w);
      } else if (key == "curve" || key == "panlaw") {
        if (!a.More() || a.Next() != "linear") return Fail(key + " takes only 'linear'");
        (key == "curve" ? r.levelCurve : r.panLaw) = 2;
      } else if (key == "bend") {
        if (a.Left() < 2) return Fail("bend needs a down and an up range");
        if (!Int(a.Next(), 0, 48, "bend down", &v) || !Int(a.Next(), 0, 48, "bend up", &w)) return false;
        r.bendDown = static_cast<uint8_t>(v);
        r.bendUp = static_cast<uint8_t>(w);
      } else {
        return Fail("unknown region option '" + key + "'");
      }
    }
    auto set = sets.find(t[1]);
    if (set == sets.end()) {
      if (bank->regionSets.size() >= 0xFFF) return Fail("more than 4095 region sets");
      set = sets.emplace(t[1], bank->regionSets.size()).first;
      bank->regionSets.emplace_back();
    }
    std::vector<WfzBankRegion>& regions = bank->regionSets[set->second];
    if (t[2] != "-") {
      if (!NewName(t[2])) return false;
      r.name = t[2];
      // The name leads to the lowest key that no earlier named region takes.
      bool free = false;
      for (int64_t k = lo; k <= hi && !free; ++k) {
        free = true;
        for (const WfzBankRegion& e : regions)
          if (!e.name.empty() && e.lowKey <= k && k <= e.highKey) free = false;
      }
      if (!free) return Fail("every key of region '" + t[2] + "' is taken by earlier named regions; name it '-'");
    }
    regions.push_back(r);
    return true;
  }

  bool Line(const std::string& raw) {
    std::string s = raw;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    std::vector<std::string> t;
    std::istringstream in(s);
    for (std::string tok; in >> tok;) {
      if (tok[0] == '#') break;
      t.push_back(tok);
    }
    if (t.empty()) return true;
    if (t[0] == "wave") return Wave(t);
    if (t[0] == "noise") return Noise(t);
    if (t[0] == "region") return Region(t);
    if (t[0] == "seq") return Fail("sequences are not supported yet");
    return Fail("unknown line '" + t[0] + "' (wave, noise or region)");
  }
};

}  // namespace

bool ReadWfzManifest(const std::string& text, const std::string& dir, const WfzManifestLoader& load, WfzBank* bank,
                     std::string* error) {
  WfzBank out;
  Reader r(dir, load, &out);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    ++r.line;
    if (!r.Line(text.substr(start, end == std::string::npos ? std::string::npos : end - start))) {
      *error = r.error;
      return false;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (out.waves.empty()) {
    *error = "no wave or noise line: nothing to build";
    return false;
  }
  *bank = std::move(out);
  return true;
}

}  // namespace writers
