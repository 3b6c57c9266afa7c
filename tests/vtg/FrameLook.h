// The usual camera of a test frame moved: from eye along dir, y down.
#pragma once

#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgMath.h"

namespace drawtest {

inline void LookFrom(Frame& frame, const VtgVector& eye, const VtgVector& dir) {
  const VtgVector up{0, 1, 0, 0};
  VtgMatrix view;
  VtgMath__MtxLookDir(&view, &eye, &dir, &up);
  VtgPacket__SetCamera(frame.packet, VtgCamera__Create(frame.ctx, &kUsualCamera, &view));
}

}  // namespace drawtest
