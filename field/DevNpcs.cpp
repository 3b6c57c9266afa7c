#include "field/DevNpcs.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "field/COFieldProcImp.h"
#include "field/CTObj.h"
#include "field/DevDrops.h"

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

bool ParseOne(const std::string& text, DevNpc* out) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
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
