#include "field/DevDrops.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "field/COFieldProcImp.h"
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

std::vector<DevGimmick>& Gimmicks() {
  static std::vector<DevGimmick> gimmicks;
  return gimmicks;
}

// A modelless object that has the gimmick made on the first step, when
// player 1 stands in the field as it does for a script, and then goes.
class CTGimmickSpot final : public CTObj {
 public:
  CTGimmickSpot(COFieldProcImp* field, int32_t id, const VtgVector& at) : CTObj(nullptr), field_(field), id_(id) {
    position = at;
  }
  int32_t Update() override {
    field_->LoadGimmicks(id_, &position, 0.0f);
    return 1;
  }
  void DrawOpaque(VtgPacket*) override {}
  void DrawTranslucent(VtgPacket*) override {}

 private:
  COFieldProcImp* field_;
  int32_t id_;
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

// "N@X,Y,Z" with N in lo..65535.
bool ParseAt(const char* text, unsigned long lo, int32_t* number, VtgVector* at) {
  if (!text || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long n = std::strtoul(text, &end, 10);
  if (errno != 0 || *end != '@' || n < lo || n > 65535) return false;
  if (!ParseDevPoint(end + 1, at)) return false;
  *number = int32_t(n);
  return true;
}

}  // namespace

bool ParseDevPoint(const char* text, VtgVector* at) {
  VtgVector v{0.0f, 0.0f, 0.0f, 1.0f};
  const char* p = text;
  if (!ParseFloat(p, ',', &v.x, &p) || !ParseFloat(p, ',', &v.y, &p) || !ParseFloat(p, '\0', &v.z, &p)) return false;
  *at = v;
  return true;
}

bool ParseDevDrop(const char* text, DevDrop* out) {
  DevDrop d;
  if (!ParseAt(text, 1, &d.table, &d.at)) return false;
  *out = d;
  return true;
}

bool ParseDevGimmick(const char* text, DevGimmick* out) {
  DevGimmick g;
  if (!ParseAt(text, 0, &g.id, &g.at)) return false;
  *out = g;
  return true;
}

void AddDevGimmick(const DevGimmick& gimmick) { Gimmicks().push_back(gimmick); }
void ClearDevGimmicks() { Gimmicks().clear(); }

void PlaceDevGimmicks(COFieldProcImp* field) {
  for (const DevGimmick& g : Gimmicks()) field->GetObjectList()->Append(new CTGimmickSpot(field, g.id, g.at));
}

void AddDevDrop(const DevDrop& drop) { Drops().push_back(drop); }
void ClearDevDrops() { Drops().clear(); }

void PlaceDevDrops(ObjList* list) {
  for (const DevDrop& d : Drops()) list->Append(new CTDropSpot(d.table, d.at));
}

}  // namespace field
