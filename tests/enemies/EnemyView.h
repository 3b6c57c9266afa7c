// The camera of the enemies' picture tests: from an eye along a direction,
// y down, under the usual lens.
#pragma once

#include "tests/vtg/VtgDrawFixture.h"

namespace enemies_test {

inline void LookFrom(drawtest::Frame& frame, const VtgVector& eye, const VtgVector& dir) {
  const VtgVector up{0, 1, 0, 0};
  VtgMath__MtxLookDir(&frame.view, &eye, &dir, &up);
  frame.camera = VtgCamera__Create(frame.ctx, &drawtest::kUsualCamera, &frame.view);
  VtgPacket__SetCamera(frame.packet, frame.camera);
}

}  // namespace enemies_test
