// The usual camera of a test frame moved: from an eye along a direction,
// y down. The frame's view and camera follow, for its later packets.
#pragma once

#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgMath.h"

namespace drawtest {

inline void LookFrom(Frame& frame, const VtgVector& eye, const VtgVector& dir) {
  const VtgVector up{0, 1, 0, 0};
  VtgMath__MtxLookDir(&frame.view, &eye, &dir, &up);
  frame.camera = VtgCamera__Create(frame.ctx, &kUsualCamera, &frame.view);
  VtgPacket__SetCamera(frame.packet, frame.camera);
}

}  // namespace drawtest
