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

// STAND-IN (seal-effects)
CTEffect* NewEffectTest(int32_t kind, const VtgMatrix*, const void*) {
  LogEffectClassStandIn("CTEffectTest", kind);
  return nullptr;
}

// STAND-IN (scenery-effects)
CTEffect* NewEffectSea(int32_t kind, const VtgMatrix*, const void*) {
  LogEffectClassStandIn("CTEffectSea", kind);
  return nullptr;
}

// STAND-IN (seal-effects)
CTEffect* NewEffectBankouKekkai(int32_t kind, const VtgMatrix*, const void*) {
  LogEffectClassStandIn("CTEffectBankouKekkai", kind);
  return nullptr;
}

// STAND-IN (scenery-effects)
CTEffect* NewEffectRaiun(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectRaiun", kind);
  return nullptr;
}

// STAND-IN (seal-effects)
CTEffect* NewEffectHakke(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectHakke", kind);
  return nullptr;
}

// STAND-IN (seal-effects)
CTEffect* NewEffectHakkeMini(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectHakkeMini", kind);
  return nullptr;
}

// STAND-IN (seal-effects)
CTEffect* NewEffectKekkai(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectKekkai", kind);
  return nullptr;
}

// STAND-IN (seal-effects)
CTEffect* NewEffectEnergyWall(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectEnergyWall", kind);
  return nullptr;
}

// STAND-IN (seal-effects)
CTEffect* NewEffectSecretMonument(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectSecretMonument", kind);
  return nullptr;
}

// STAND-IN (seal-effects)
CTEffect* NewEffectBanSuzakuFireApp(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectBanSuzakuFireApp", kind);
  return nullptr;
}
