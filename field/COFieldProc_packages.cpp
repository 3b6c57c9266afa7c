// The field's package slots, light setters and screen projection.
#include <cmath>
#include <cstdio>

#include "field/COFieldProcImp.h"
#include "graphics/CMPackage.h"

bool COFieldProcImp::AttachPackage(CMPackage* package, CMPictureList* pictures) {
  (void)pictures;  // the slot keeps the package; its pictures stay with their chain
  if (!package) return false;
  for (int i = 0; i < kPackageSlots; ++i) {
    if (packageSlots[i]) continue;
    packageSlots[i] = package;
    packageDelays[i] = 0;
    lastAttached = package;
    return true;
  }
  std::fprintf(stderr, "field: all %d package slots are taken\n", kPackageSlots);
  return false;
}

void COFieldProcImp::DetachPackage(CMPackage* package, int32_t delay) {
  if (!package) return;
  for (int i = 0; i < kPackageSlots; ++i) {
    if (packageSlots[i] != package) continue;
    if (delay > 0) {
      packageDelays[i] = static_cast<uint8_t>(delay > 255 ? 255 : delay);
      return;
    }
    packageSlots[i] = nullptr;
    packageDelays[i] = 0;
    if (lastAttached == package) lastAttached = nullptr;
    delete package;
    return;
  }
}

void COFieldProcImp::ReplacePackage(CMPackage* package) {
  if (lastAttached) DetachPackage(lastAttached, 0);
  AttachPackage(package, nullptr);
}

void COFieldProcImp::TickPackageDelays() {
  for (int i = 0; i < kPackageSlots; ++i) {
    if (!packageDelays[i] || --packageDelays[i]) continue;
    CMPackage* package = packageSlots[i];
    packageSlots[i] = nullptr;
    if (lastAttached == package) lastAttached = nullptr;
    delete package;
  }
}

bool COFieldProcImp::SelectFieldLight(int32_t i) {
  if (i < 0 || i > 2) return false;
  fieldLightDesc.dirs = &fieldLights[i];
  fieldLightDesc.dirCount = 1;
  activeLightDesc = &fieldLightDesc;
  return true;
}

bool COFieldProcImp::SetFieldLightDirection(int32_t i, const VtgVector& v) {
  if (i < 0 || i > 2) return false;
  fieldLights[i].direction = v;
  return true;
}

bool COFieldProcImp::SetFieldLightColour(int32_t i, const VtgColor& colour) {
  if (i < 0 || i > 2) return false;
  fieldLights[i].color = colour;
  return true;
}

void COFieldProcImp::SetFieldAmbient(const VtgColor& colour) { fieldLightDesc.ambient = colour; }

bool COFieldProcImp::SelectLateLight(int32_t i) {
  if (i < 0 || i > 1) return false;
  lateLightDesc.dirs = &lateLights[i];
  lateLightDesc.dirCount = 1;
  return true;
}

bool COFieldProcImp::SetLateLightDirection(int32_t i, const VtgVector& v) {
  if (i < 0 || i > 1) return false;
  lateLights[i].direction = v;
  return true;
}

bool COFieldProcImp::SetLateLightColour(int32_t i, const VtgColor& colour) {
  if (i < 0 || i > 1) return false;
  lateLights[i].color = colour;
  return true;
}

void COFieldProcImp::SetLateAmbient(const VtgColor& colour) { lateLightDesc.ambient = colour; }

bool COFieldProcImp::IsFieldLightActive() const {
  return activeLightDesc == &fieldLightDesc && fieldLightDesc.dirs.get() == &fieldLights[0];
}

void COFieldProcImp::WorldToScreen(const VtgVector& world, int32_t* x, int32_t* y) const {
  // screenMatrix maps to the centred screen; the divide by w keeps points off
  // the view axis where the frustum puts them.
  const VtgMatrix& m = screenMatrix;
  const float px = m.at(0, 0) * world.x + m.at(0, 1) * world.y + m.at(0, 2) * world.z + m.at(0, 3);
  const float py = m.at(1, 0) * world.x + m.at(1, 1) * world.y + m.at(1, 2) * world.z + m.at(1, 3);
  const float pw = m.at(3, 0) * world.x + m.at(3, 1) * world.y + m.at(3, 2) * world.z + m.at(3, 3);
  const float inv = std::fabs(pw) > 1e-6f ? 1.0f / pw : 1.0f;
  *x = static_cast<int32_t>(px * inv);
  *y = static_cast<int32_t>(py * inv);
}
