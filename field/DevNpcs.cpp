#include "field/DevNpcs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "field/COFieldProcImp.h"
#include "field/CTObj.h"

namespace field {

namespace {

std::vector<DevNpc>& Npcs() {
  static std::vector<DevNpc> npcs;
  return npcs;
}

// Asks for the character, on the ground under its point, on the first step, when player 1 stands in the
// field as it does for a script, and then goes.
class CTNpcSpot final : public CTObj {
 public:
  CTNpcSpot(COFieldProcImp* field, uint32_t idWord, const VtgVector& at)
      : CTObj(nullptr), field_(field), idWord_(idWord) {
    position = at;
  }
  int32_t Update() override {
    VtgVector at = position;
    field_->StandOnGround(&at);
    field_->LoadNpcs(idWord_, &at, 0.0f);
    return 1;
  }
  void DrawOpaque(VtgPacket*) override {}
  void DrawTranslucent(VtgPacket*) override {}

 private:
  COFieldProcImp* field_;
  uint32_t idWord_;
};

bool ParseCoordinate(const std::string& text, size_t* at, char stop, float* out) {
  const char* start = text.c_str() + *at;
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(start, &end);
  if (end == start || errno != 0 || *end != stop || !std::isfinite(v)) return false;
  *out = v;
  *at = size_t(end - text.c_str()) + (stop ? 1 : 0);
  return true;
}

bool ParseOne(const std::string& text, DevNpc* out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long id = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '@' || id > 0xFFFFFFFFull) return false;
  size_t at = size_t(end - text.c_str()) + 1;
  DevNpc n;
  n.idWord = uint32_t(id);
  if (!ParseCoordinate(text, &at, ',', &n.at.x) || !ParseCoordinate(text, &at, ',', &n.at.y) ||
      !ParseCoordinate(text, &at, '\0', &n.at.z))
    return false;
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
    if (!ParseOne(all.substr(start, semi == std::string::npos ? std::string::npos : semi - start), &n)) return false;
    parsed.push_back(n);
    if (semi == std::string::npos) break;
    start = semi + 1;
  }
  out->insert(out->end(), parsed.begin(), parsed.end());
  return true;
}

void AddDevNpc(const DevNpc& npc) { Npcs().push_back(npc); }
void ClearDevNpcs() { Npcs().clear(); }

void PlaceDevNpcs(COFieldProcImp* field) {
  for (const DevNpc& n : Npcs()) field->GetObjectList()->Append(new CTNpcSpot(field, n.idWord, n.at));
}

}  // namespace field
