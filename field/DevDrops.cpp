/*
 * Parses points, drops and gimmicks from text, keeps the accepted entries in one list per type,
 * and places a spot object for each entry when a field asks. The work itself sits in the function
 * handed to the spot, which runs later with the spot as its argument. Placing does not empty the
 * lists, so the next field gets the same entries until they are cleared.
 */
#include "field/DevDrops.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "field/COFieldProcImp.h"
#include "field/DevSpot.h"
#include "field/WorldHost.h"

namespace field {

namespace {

bool ParseFloat(const char* text, char stop, float* out, const char** rest) {
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  // strtof also accepts "inf" and "nan", hence the finite test; the stop character rejects
  // trailing text.
  if (end == text || errno != 0 || *end != stop || !std::isfinite(v)) return false;
  *out = v;
  *rest = end + (stop ? 1 : 0);
  return true;
}

// "N@X,Y,Z" with N in lo..65535.
bool ParseAt(const char* text, unsigned long lo, int32_t* number, VtgVector* at) {
  // strtoul would skip spaces and take a sign, so the first character must be a digit.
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
  // Parsed into a local, so a bad third number leaves the caller's point untouched.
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

void AddDevGimmick(const DevGimmick& gimmick) { DevEntries<DevGimmick>().push_back(gimmick); }
void ClearDevGimmicks() { DevEntries<DevGimmick>().clear(); }

// The gimmick is made on the first step, when player 1 stands in the field as
// it does for a script.
void PlaceDevGimmicks(COFieldProcImp* field) {
  for (const DevGimmick& g : DevEntries<DevGimmick>())
    field->GetObjectList()->Append(
        new CTDevSpot(g.at, [field, id = g.id](CTObj& spot) { field->LoadGimmicks(id, &spot.position, 0.0f); }));
}

void AddDevDrop(const DevDrop& drop) { DevEntries<DevDrop>().push_back(drop); }
void ClearDevDrops() { DevEntries<DevDrop>().clear(); }

void PlaceDevDrops(ObjList* list) {
  // The table and a fresh trace id are captured by value, so clearing the list later does not
  // affect spots already placed.
  for (const DevDrop& d : DevEntries<DevDrop>())
    list->Append(new CTDevSpot(d.at, [table = d.table, id = NextWorldObjectId()](CTObj& spot) {
      TraceWorldObject(id, "drop", spot.position, spot.state);
      spot.DropItems(table, 0);
    }));
}

}  // namespace field
