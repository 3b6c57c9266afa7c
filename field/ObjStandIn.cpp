// STAND-IN (field): the recording bare model.
#include "field/ObjStandIn.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Play takes any non-null motion; nothing reads it here.
struct PlaceholderMotion {
  uint32_t unused;
} g_placeholder;
}  // namespace

CTObjStandIn::CTObjStandIn(const char* name, uint32_t motions)
    : prefix_(*name ? std::string(name) + "." : std::string()) {
  VtgMath__MtxIdentity(&world);
  // The buffers have to exist before the matrix and the motion slots below are written.
  motion.AllocBuffers(nullptr, motions);
  VtgMath__MtxIdentity(&motion.worldMatrices[0]);
  for (uint32_t i = 0; i < motions; ++i) {
    motion.motions[i] = reinterpret_cast<VtgMotion*>(&g_placeholder);
    motion.lengths[i] = 30.0f;
  }
}

void CTObjStandIn::Log(const char* format, ...) {
  // Without a log the call is dropped, but the setters have already stored their values.
  if (!log) return;
  char line[200];
  va_list args;
  va_start(args, format);
  // Text beyond 199 characters is cut off.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // The finished line goes in as an argument, so a percent sign in it is not read as a format
  // again.
  log->Add("%s%s", prefix_.c_str(), line);
}

void CTObjStandIn::SetAlpha(float a) {
  alpha = a;
  Log("SetAlpha(%g)", a);
}

void CTObjStandIn::SetScale(float x, float y, float z) {
  scale = {x, y, z, 0.0f};
  Log("SetScale(%g,%g,%g)", x, y, z);
}

void CTObjStandIn::SetRefreshMark(uint8_t mark) {
  refreshMark = mark;
  Log("SetRefreshMark(%d)", mark);
}

// Only logged, as HideNode is: no visibility is kept.
void CTObjStandIn::ShowNode(const char* name) { Log("ShowNode(%s)", name); }
void CTObjStandIn::HideNode(const char* name) { Log("HideNode(%s)", name); }
