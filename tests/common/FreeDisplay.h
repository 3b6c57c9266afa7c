// The display manager on the free-running clock with a fresh render context,
// VRAM in its first mode: what the screen tests draw into.
#pragma once

#include "graphics/CMDisplayMng.h"
#include "graphics/CMGimMemMngPsp.h"
#include "platform/Time.h"
#include "tests/vtg/VtgTestFrame.h"

namespace testutil {

inline VtgContext* StartFreeDisplay() {
  hosttime::SetClockMode(hosttime::ClockMode::kFree);
  hosttime::SetClockDriver();
  CreateDisplayMng();
  GetDisplayMng()->Init(0.0f, 0.0f, 0.0f, 0.0f);
  VtgContext* ctx = NewTestContext();
  CMGimMemMngPsp::SetVramMode(0);
  return ctx;
}

}  // namespace testutil
