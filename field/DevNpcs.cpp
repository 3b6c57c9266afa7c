/*
 * Parses a list of characters separated by semicolons, keeps them, and places a spot object for
 * each that loads its character when run. Entries stay listed after placing, so later fields get
 * them too.
 */
#include "field/DevNpcs.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "field/COFieldProcImp.h"
#include "field/DevSpot.h"
#include "field/DevDrops.h"

namespace field {

namespace {

bool ParseOne(const std::string& text, DevNpc* out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 takes hexadecimal and octal as well: "0x10" is 16 and "010" is 8. The wide type lets
  // the test below refuse ids over 32 bits.
  const unsigned long long id = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '@' || id > 0xFFFFFFFFull) return false;
  DevNpc n;
  n.idWord = uint32_t(id);
  if (!ParseDevPoint(end + 1, &n.at)) return false;
  *out = n;
  return true;
}

}  // namespace

bool ParseDevNpcs(const char* text, std::vector<DevNpc>* out) {
  if (!text) return false;
  const std::string all = text;
  std::vector<DevNpc> parsed;
  size_t start = 0;
  while (true) {
    const size_t semi = all.find(';', start);
    DevNpc n;
    // One bad entry refuses the whole text and leaves out unchanged. An empty piece is bad, so a
    // trailing semicolon fails.
    if (!ParseOne(all.substr(start, semi == std::string::npos ? std::string::npos : semi - start), &n)) return false;
    parsed.push_back(n);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  out->insert(out->end(), parsed.begin(), parsed.end());
  return true;
}

void AddDevNpc(const DevNpc& npc) { DevEntries<DevNpc>().push_back(npc); }
void ClearDevNpcs() { DevEntries<DevNpc>().clear(); }

// The character is asked for, on the ground under its point, on the first
// step, when player 1 stands in the field as it does for a script.
void PlaceDevNpcs(COFieldProcImp* field) {
  for (const DevNpc& n : DevEntries<DevNpc>())
    field->GetObjectList()->Append(new CTDevSpot(n.at, [field, idWord = n.idWord](CTObj& spot) {
      // A copy is moved to the ground, so the spot keeps its own position.
      VtgVector at = spot.position;
      field->StandOnGround(&at);
      field->LoadNpcs(idWord, &at, 0.0f);
    }));
}

}  // namespace field
