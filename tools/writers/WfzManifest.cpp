// The bank manifest reader. Every value is checked against the field it
// fills, so a bank the writer lays out holds exactly what the lines say.
#include "tools/writers/WfzManifest.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "tools/writers/MidiFile.h"

namespace writers {
namespace {

// Turns manifest text into a WfzBank, one line at a time. ReadWfzManifest passes each line to
// Line, which splits it at white space and calls the method for its first word; that method checks
// the values and adds to the bank. Regions and played sequences refer to waves by name, and the
// maps turn names into positions, so a wave must stand before whatever uses it. The first failure
// stores a message with the line number and ends the read, and the caller's bank is assigned only
// after the whole text has passed.
struct Reader {
  Reader(const std::string& d, const WfzManifestLoader& l, WfzBank* b) : dir(d), load(l), bank(b) {}
  // The directory and the loader are held by reference, so both must outlive the reader.
  const std::string& dir;
  const WfzManifestLoader& load;
  WfzBank* bank;
  int line = 0;
  std::string error;
  std::map<std::string, int> names;      // every name in the bank, with its line
  std::map<std::string, uint32_t> waves;  // wave and noise names
  // The value is the set's index in bank->regionSets, so sets are numbered in the order their
  // first region appears.
  std::map<std::string, size_t> sets;     // region-set names, by first appearance

  bool Fail(const std::string& msg) {
    error = "line " + std::to_string(line) + ": " + msg;
    return false;
  }

  // Accepts a token only if all of it is a number within lo to hi, and leaves *out alone
  // otherwise. Callers rely on that range when they narrow the value to its field.
  bool Int(const std::string& tok, int64_t lo, int64_t hi, const char* what, int64_t* out) {
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number fail.
    errno = 0;
    char* end = nullptr;
    // Only an 0x prefix selects hex, so a leading zero does not mean octal: "010" is ten. A sign
    // before 0x leaves the base at 10, and the token is refused at the x.
    const int base = tok.size() > 2 && tok[0] == '0' && (tok[1] == 'x' || tok[1] == 'X') ? 16 : 10;
    const long long v = std::strtoll(tok.c_str(), &end, base);
    if (tok.empty() || !end || *end != '\0' || errno == ERANGE || v < lo || v > hi)
      return Fail(std::string(what) + " '" + tok + "' is not a number in " + std::to_string(lo) + ".." +
                  std::to_string(hi));
    *out = v;
    return true;
  }

  // Waves, regions and sequences share one set of names, because BuildWfzBank sorts them into a
  // single table and refuses duplicates. Checking here lets the message give the line of the first
  // use.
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
    // There is no bounds check, so callers must look at More or Left first.
    const std::string& Next() { return t[at++]; }
    size_t Left() const { return t.size() - at; }
  };

  bool Wave(const std::vector<std::string>& t) {
    if (t.size() < 3) return Fail("wave needs a name and a WAV file");
    const std::string& name = t[1];
    if (!NewName(name)) return false;
    // Tokens 1 and 2 are the name and the file; options start at 3.
    Args a{t, 3};
    int64_t loopStart = -1, loopEnd = -1, gl = 4096, gr = 4096;
    std::set<std::string> seen;
    while (a.More()) {
      const std::string key = a.Next();
      // Without this check a repeated option would silently replace the earlier value.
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
    // A relative file name is taken from dir; one that starts with a slash, or an empty dir,
    // leaves the name as written.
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
    // The position is read before the push, so it is the index the wave is about to get. Waves are
    // only ever appended, so indices already stored in regions and sequences stay valid.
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

  // Consumes the keyword and then checks that enough tokens remain, so the caller may call Next
  // that many times without looking again.
  bool Expect(Args& a, const char* key, size_t values) {
    if (!a.More() || a.Next() != key || a.Left() < values)
      return Fail(std::string("region needs '") + key + "' with " + std::to_string(values) + " value(s) here");
    return true;
  }

  bool Region(const std::vector<std::string>& t) {
    if (t.size() < 3) return Fail("region needs a set, a name, keys, root and wave");
    Args a{t, 3};
    WfzBankRegion r;
    // A manifest region starts from other defaults than the struct: wet is 4096 instead of 0, and
    // both bend ranges are 12 instead of 2.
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
      // Reads the single value of an option. It fails with a message when the line ends after the
      // option's name.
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
      } else if (key == "level" || key == "pan" || key == "dry" || key == "wet") {
        // These four options fill 16-bit fields of the same range, so one branch serves them and
        // only the target differs.
        int16_t* field = key == "level" ? &r.level : key == "pan" ? &r.pan : key == "dry" ? &r.dry : &r.wet;
        if (!one(key.c_str(), -32768, 32767, &v)) return false;
        *field = static_cast<int16_t>(v);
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
    // A set comes into being with its first region; later lines with the same set name add to it,
    // and they need not be next to each other.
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
      // This is the same search BuildWfzBank makes for the name's key, done here so that the
      // failure carries a line number. With an earlier named region on 0 to 59, a region on 48 to
      // 72 passes at key 60, while one on 48 to 59 fails.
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

  bool ReadFile(const std::string& name, std::vector<uint8_t>* data) {
    const std::string path = dir.empty() || name.front() == '/' ? name : dir + "/" + name;
    std::string err;
    if (!load(path, data, &err)) return Fail("cannot read '" + name + "': " + err);
    return true;
  }

  // seq GROUP NUMBER NAME play WAVE [level L] | midi FILE | raw FILE [timebase T]
  bool Sequence(const std::vector<std::string>& t) {
    if (t.size() < 6) return Fail("seq needs a group, a number, a name, a kind and what it plays");
    int64_t group, number, v;
    // The highest group number is 4094, so the group list never grows past the 4095 that
    // BuildWfzBank accepts.
    if (!Int(t[1], 0, 4094, "group", &group) || !Int(t[2], 0, 65535, "sequence number", &number)) return false;
    WfzBankSequence q;
    if (t[3] != "-") {
      if (!NewName(t[3])) return false;
      q.name = t[3];
    }
    const std::string& kind = t[4];
    if (kind == "play") {
      auto wave = waves.find(t[5]);
      if (wave == waves.end()) return Fail("no wave or noise named '" + t[5] + "' on an earlier line");
      q.format = 0;
      q.timeBase = 1000;
      // Note 0 plays the wave, and the track ends; the sound lasts as the wave.
      q.data = {0xD4, 0x00};
      // The data holds the wave's index, not its name. The order matters: the two fixed bytes, the
      // index, the level if one is given, and the end byte last.
      const std::vector<uint8_t> index = EncodeSeqValue(wave->second);
      q.data.insert(q.data.end(), index.begin(), index.end());
      if (t.size() > 6) {
        if (t.size() != 8 || t[6] != "level") return Fail("play takes only 'level L' after its wave");
        if (!Int(t[7], -32768, 32767, "level", &v)) return false;
        const std::vector<uint8_t> level = EncodeSeqValue(v);
        q.data.insert(q.data.end(), level.begin(), level.end());
      }
      q.data.push_back(0xFF);
    } else if (kind == "midi") {
      if (t.size() != 6) return Fail("midi takes one file, nothing else");
      std::vector<uint8_t> file;
      std::string err;
      if (!ReadFile(t[5], &file)) return false;
      if (!MidiToSequence(file, &q.data, &q.timeBase, &err)) return Fail(t[5] + ": " + err);
      q.format = 1;
    } else if (kind == "raw") {
      q.format = 0;
      q.timeBase = 1000;
      if (t.size() > 6) {
        if (t.size() != 8 || t[6] != "timebase") return Fail("raw takes only 'timebase T' after its file");
        if (!Int(t[7], 1, 32767, "time base", &v)) return false;
        q.timeBase = static_cast<int16_t>(v);
      }
      if (!ReadFile(t[5], &q.data)) return false;
    } else {
      return Fail("unknown sequence kind '" + kind + "' (play, midi or raw)");
    }
    if (q.data.size() > 0x7FFFFFF0u) return Fail("sequence data larger than 2 GB");
    // Groups may come in any order. Group 2 as the first one makes three groups, with 0 and 1
    // empty until their own lines arrive.
    if (bank->groups.size() <= static_cast<size_t>(group)) bank->groups.resize(static_cast<size_t>(group) + 1);
    auto& g = bank->groups[static_cast<size_t>(group)];
    // A slot marked as a gap was only created to reach a higher number, so it may still be filled;
    // a filled one is a duplicate.
    if (g.size() > static_cast<size_t>(number) && !g[static_cast<size_t>(number)].gap)
      return Fail("sequence " + std::to_string(number) + " of group " + std::to_string(group) + " is already given");
    // Number 3 in an empty group makes four gaps, and the last is replaced just below. Those left
    // over have no sequence in the finished bank.
    if (g.size() <= static_cast<size_t>(number)) {
      WfzBankSequence gap;
      gap.gap = true;
      g.resize(static_cast<size_t>(number) + 1, gap);
    }
    g[static_cast<size_t>(number)] = std::move(q);
    return true;
  }

  bool Line(const std::string& raw) {
    std::string s = raw;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    std::vector<std::string> t;
    std::istringstream in(s);
    for (std::string tok; in >> tok;) {
      // A # starts a comment only at the beginning of a token, so "a#b" is still one name. As
      // tokens are split at white space, names and file names cannot hold blanks.
      if (tok[0] == '#') break;
      t.push_back(tok);
    }
    // Blank lines and lines with only a comment succeed, but the caller has already counted them,
    // so line numbers match the text.
    if (t.empty()) return true;
    if (t[0] == "wave") return Wave(t);
    if (t[0] == "noise") return Noise(t);
    if (t[0] == "region") return Region(t);
    if (t[0] == "seq") return Sequence(t);
    return Fail("unknown line '" + t[0] + "' (wave, noise, region or seq)");
  }
};

}  // namespace

bool ReadWfzManifest(const std::string& text, const std::string& dir, const WfzManifestLoader& load, WfzBank* bank,
                     std::string* error) {
  WfzBank out;
  Reader r(dir, load, &out);
  size_t start = 0;
  // The test includes start == text.size(), so text that ends in a newline yields one last empty
  // line, which Line accepts.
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
