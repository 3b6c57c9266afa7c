// STAND-IN (effects): the effect classes of the later effect issues. Each
// factory makes nothing and logs its kind once; the issue that builds the
// class replaces its factory here.
#include <bitset>

#include "effects/EffectClasses.h"
#include "effects/EffectLog.h"

void LogEffectClassStandIn(const char* name, int32_t kind) {
  static std::bitset<409> logged;
  if (kind < 0 || kind >= 409 || logged[size_t(kind)]) return;
  logged[size_t(kind)] = true;
  EffectLog("effect class %s (kind %d) not built", name, kind);
}

// STAND-IN (scenery-effects)
CTEffect* NewEffectSea(int32_t kind, const VtgMatrix*, const void*) {
  LogEffectClassStandIn("CTEffectSea", kind);
  return nullptr;
}

// STAND-IN (scenery-effects)
CTEffect* NewEffectRaiun(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectRaiun", kind);
  return nullptr;
}
