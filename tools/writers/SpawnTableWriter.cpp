/*
 * Turns spawn tables from text into their binary form in two independent steps. Reading splits the
 * text into lines and words, and looks each key up in one table that holds its accepted range and
 * its setter. Writing lays each record out at fixed offsets and copies the records into a table of
 * fixed size. The steps share only the record struct, so a caller can also fill records directly,
 * in which case no range check is applied.
 */
#include "tools/writers/SpawnTableWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/ByteOrder.h"

namespace writers {

std::vector<uint8_t> WriteSpawnRecord(const SpawnPlacementRecord& r) {
  // The zero fill also supplies byte 0x1B, which no field below writes.
  std::vector<uint8_t> out(48, 0);
  uint8_t* p = out.data();
  WriteLeFloat(p + 0x00, r.x);
  WriteLeFloat(p + 0x04, r.y);
  WriteLeFloat(p + 0x08, r.z);
  WriteLeFloat(p + 0x0C, r.radius);
  WriteLeFloat(p + 0x10, r.yaw);
  WriteLe16(p + 0x14, uint16_t(r.lifetime));
  p[0x16] = r.spawnLimit;
  p[0x17] = r.phase;
  p[0x18] = r.flags;
  p[0x19] = r.respawnDelay;
  p[0x1A] = r.liveLimit;
  WriteLe16(p + 0x1C, r.defeatFlag);
  WriteLe16(p + 0x1E, r.onceWord);
  p[0x20] = r.kind;
  p[0x21] = r.parameterNibble;
  WriteLe16(p + 0x22, r.parameterWord);
  WriteLeFloat(p + 0x24, r.yawOffset);
  WriteLe16(p + 0x28, r.secondWord);
  WriteLe16(p + 0x2A, r.rangeWord);
  WriteLe16(p + 0x2C, r.gateFlag);
  p[0x2E] = r.variant;
  p[0x2F] = r.levelByte;
  return out;
}

// Record i starts at 16 + 48 * i, so record 2 is at 112. The header stays zero, and records after
// the first 128 are dropped without an error.
std::vector<uint8_t> WriteSpawnTable(const std::vector<SpawnPlacementRecord>& records) {
  std::vector<uint8_t> out(16 + 48 * 128, 0);
  for (size_t i = 0; i < records.size() && i < 128; ++i) {
    const std::vector<uint8_t> r = WriteSpawnRecord(records[i]);
    std::memcpy(out.data() + 16 + 48 * i, r.data(), 48);
  }
  return out;
}

namespace {

// Accepts the text only if all of it is one number within lo..hi, both ends included; out is left
// alone on failure.
bool Number(const std::string& text, double lo, double hi, double* out) {
  // strtod would stop at once on empty text with end at the terminator, and "x=" would pass as 0.
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const double v = hex ? double(std::strtoll(text.c_str(), &end, 16)) : std::strtod(text.c_str(), &end);
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (errno != 0 || *end != '\0' || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}

// The range test comes before the setter, so the narrowing casts stay in range. Fractions given to
// integer fields are cut: "limit=2.9" stores 2, while "limit=255.5" is refused.
bool SetField(SpawnPlacementRecord& r, const std::string& key, const std::string& value) {
  struct Field {
    const char* key;
    double lo, hi;
    void (*set)(SpawnPlacementRecord&, double);
  };
  // Well inside float's range, so the cast from double cannot give infinity.
  constexpr double kF = 1e30;
  static const Field kFields[] = {
      {"x", -kF, kF, [](SpawnPlacementRecord& r, double v) { r.x = float(v); }},
      {"y", -kF, kF, [](SpawnPlacementRecord& r, double v) { r.y = float(v); }},
      {"z", -kF, kF, [](SpawnPlacementRecord& r, double v) { r.z = float(v); }},
      {"radius", -kF, kF, [](SpawnPlacementRecord& r, double v) { r.radius = float(v); }},
      {"yaw", -kF, kF, [](SpawnPlacementRecord& r, double v) { r.yaw = float(v); }},
      {"lifetime", -32768, 32767, [](SpawnPlacementRecord& r, double v) { r.lifetime = int16_t(v); }},
      {"limit", 0, 255, [](SpawnPlacementRecord& r, double v) { r.spawnLimit = uint8_t(v); }},
      {"phase", 0, 255, [](SpawnPlacementRecord& r, double v) { r.phase = uint8_t(v); }},
      {"flags", 0, 255, [](SpawnPlacementRecord& r, double v) { r.flags = uint8_t(v); }},
      {"delay", 0, 255, [](SpawnPlacementRecord& r, double v) { r.respawnDelay = uint8_t(v); }},
      {"live", 0, 255, [](SpawnPlacementRecord& r, double v) { r.liveLimit = uint8_t(v); }},
      {"defeat", 0, 65535, [](SpawnPlacementRecord& r, double v) { r.defeatFlag = uint16_t(v); }},
      {"once", 0, 65535, [](SpawnPlacementRecord& r, double v) { r.onceWord = uint16_t(v); }},
      {"kind", 0, 255, [](SpawnPlacementRecord& r, double v) { r.kind = uint8_t(v); }},
      {"nibble", 0, 15, [](SpawnPlacementRecord& r, double v) { r.parameterNibble = uint8_t(v); }},
      {"word", 0, 65535, [](SpawnPlacementRecord& r, double v) { r.parameterWord = uint16_t(v); }},
      {"offset", -kF, kF, [](SpawnPlacementRecord& r, double v) { r.yawOffset = float(v); }},
      {"second", 0, 65535, [](SpawnPlacementRecord& r, double v) { r.secondWord = uint16_t(v); }},
      {"range", 0, 65535, [](SpawnPlacementRecord& r, double v) { r.rangeWord = uint16_t(v); }},
      {"gate", 0, 65535, [](SpawnPlacementRecord& r, double v) { r.gateFlag = uint16_t(v); }},
      {"variant", 0, 255, [](SpawnPlacementRecord& r, double v) { r.variant = uint8_t(v); }},
      {"level", 0, 255, [](SpawnPlacementRecord& r, double v) { r.levelByte = uint8_t(v); }},
  };
  for (const Field& f : kFields) {
    if (key != f.key) continue;
    double v = 0;
    if (!Number(value, f.lo, f.hi, &v)) return false;
    f.set(r, v);
    return true;
  }
  return false;
}

}  // namespace

// On failure records keeps the lines read before the bad one; on success error is not touched.
bool ReadSpawnTableText(const std::string& text, std::vector<SpawnPlacementRecord>* records, std::string* error) {
  records->clear();
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    SpawnPlacementRecord r;
    bool any = false;
    while (words >> word) {
      const size_t eq = word.find('=');
      // Words split at blanks, so "x = 5" fails on its first word. A key given twice on a line
      // keeps the later value.
      if (eq == std::string::npos || !SetField(r, word.substr(0, eq), word.substr(eq + 1))) {
        *error = "line " + std::to_string(number) + ": bad \"" + word + "\"";
        return false;
      }
      any = true;
    }
    // Blank and comment-only lines add no record but still count in the line number.
    if (!any) continue;
    // Tested only once a line has proved to hold a record, so blank lines may follow the 128th.
    if (records->size() == 128) {
      *error = "line " + std::to_string(number) + ": more than 128 records";
      return false;
    }
    records->push_back(r);
  }
  return true;
}

}  // namespace writers
