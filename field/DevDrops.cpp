#include "field/DevDrops.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "field/CTObj.h"
#include "field/WorldHost.h"

namespace field {

namespace {

std::vector<DevDrop>& Drops() {
  static std::vector<DevDrop> drops;
  return drops;
}

// A modelless object standing where the drops come from.
class CTDropSpot final : public CTObj {
 public:
  CTDropSpot(int32_t table, const VtgVector& at) : CTObj(nullptr), table_(table), id_(NextWorldObjectId()) {
    position = at;
  }
  int32_t Update() override {
    TraceWorldObject(id_, "drop", position, state);
    DropItems(table_, 0);
    return 1;
  }
  void DrawOpaque(VtgPacket*) override {}
  void DrawTranslucent(VtgPacket*) override {}

 private:
  int32_t table_;
  uint32_t id_;
};

bool ParseFloat(const char* text, char stop, float* out, const char** rest) {
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  if (end == text || errno != 0 || *end != stop || !std::isfinite(v)) return false;
  *out = v;
  *rest = end + (stop ? 1 : 0);
  return true;
}

}  // namespace

bool ParseDevDrop(const char* text, DevDrop* out) {
  if (!text || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long table = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '@' || table < 1 || table > 65535) return false;
  DevDrop d;
  d.table = int32_t(table);
  const char* p = end + 1;
  if (!ParseFloat(p, ',', &d.at.x, &p) || !ParseFloat(p, ',', &d.at.y, &p) || !ParseFloat(p, '\0', &d.at.z, &p))
    return false;
  d.at.w = 1.0f;
  *out = d;
  return true;
}

void AddDevDrop(const DevDrop& drop) { Drops().push_back(drop); }
void ClearDevDrops() { Drops().clear(); }

void PlaceDevDrops(ObjList* list) {
  for (const DevDrop& d : Drops()) list->Append(new CTDropSpot(d.table, d.at));
}

}  // namespace field
