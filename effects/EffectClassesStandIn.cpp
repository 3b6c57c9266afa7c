// STAND-IN (effects): the effect classes of the later effect issues. Each
// factory makes nothing and logs its kind once; the issue that builds the
// class replaces its factory here.
#include <bitset>

#include "effects/EffectClasses.h"
#include "effects/EffectLog.h"

// Repeats are judged by kind alone, not by name: two classes logged under one kind would give one
// line, while one class serving several kinds gives a line for each.
void LogEffectClassStandIn(const char* name, int32_t kind) {
  // Static, so the marks last for the whole run and a kind asked for every frame does not flood
  // the log. The size covers kinds 0 to 408.
  static std::bitset<409> logged;
  // The range tests must stand before the lookup, because the bitset's index operator does no
  // checking. Kind 408 is still looked up; -1 and 409 return silently.
  if (kind < 0 || kind >= 409 || logged[size_t(kind)]) return;
  logged[size_t(kind)] = true;
  EffectLog("effect class %s (kind %d) not built", name, kind);
}

// STAND-IN (seal-effects)
CTEffect* NewEffectTest(int32_t kind, const VtgMatrix*, const void*) {
  // Kind 0 is a valid index and uses the first bit, so it is logged like the others.
  LogEffectClassStandIn("CTEffectTest", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectTume(int32_t kind, const VtgMatrix*, const void*) {
  LogEffectClassStandIn("CTEffectTume", kind);
  // Null tells the caller that there is no effect to list, update or delete; it comes back on
  // every call, while the message appears only on the first for that kind.
  return nullptr;
}

// STAND-IN (seal-effects)
CTEffect* NewEffectBankouKekkai(int32_t kind, const VtgMatrix*, const void*) {
  LogEffectClassStandIn("CTEffectBankouKekkai", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectBeam(int32_t kind, const VtgVector*, const void*) {
  // Serves kinds 94, 108, 111 and 122, so up to four lines can carry this class name, told apart
  // by the number.
  LogEffectClassStandIn("CTEffectBeam", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectNoroiEx(int32_t kind, const VtgVector*, const void*) {
  // The position is neither read nor stored, here and in the other factories of this file, so a
  // null or short-lived one does no harm.
  LogEffectClassStandIn("CTEffectNoroiEx", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectGeroBomb(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectGeroBomb", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectInazumaBall(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectInazumaBall", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectMultiLocus(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectMultiLocus", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectWaterBomb(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectWaterBomb", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectThunderBurst(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectThunderBurst", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectStrikeGround(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectStrikeGround", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectStraightBeam(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectStraightBeam", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectBeamDest(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectBeamDest", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectGenbuKage(int32_t kind, const VtgVector*, const void*) {
  // The name is only text for the log and is not checked against any class, so it has to be kept
  // in step by hand if the class is named differently.
  LogEffectClassStandIn("CTEffectGenbuKage", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectMoon2d(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectMoon2d", kind);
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

// STAND-IN (skill-effects)
CTEffect* NewEffectBend(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectBend", kind);
  return nullptr;
}

// STAND-IN (skill-effects)
CTEffect* NewEffectTestMavi(int32_t kind, const VtgVector*, const void*) {
  LogEffectClassStandIn("CTEffectTestMavi", kind);
  return nullptr;
}

// STAND-IN (seal-effects)
CTEffect* NewEffectBanSuzakuFireApp(int32_t kind, const VtgVector*, const void*) {
  // Kind 387 lies inside the 409 bits. The limit is written twice in the log function, as the
  // set's size and in the range test, and both must change together.
  LogEffectClassStandIn("CTEffectBanSuzakuFireApp", kind);
  return nullptr;
}
