// Package bytes copied into guest memory (the game heap), where a disc read
// leaves them, and the package over the copy. Hold again for other bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/CMPackage.h"
#include "tests/vtg/VtgFileFixture.h"

namespace testutil {

struct GuestPackage {
  void Hold(const std::vector<uint8_t>& bytes) {
    copy = std::make_unique<GuestCopy>(bytes);
    package = std::make_unique<CMPackage>(copy->p, copy->size, nullptr, 1);
  }
  std::unique_ptr<GuestCopy> copy;
  std::unique_ptr<CMPackage> package;
};

}  // namespace testutil
