// A table of contents with no disc behind it: a test or a fuzz target
// assigns its bytes, and loading or rebasing does nothing.
#pragma once

#include <cstdint>

#include "core/CMArchive.h"

class BareArchiveToc : public CMArchiveToc {
 public:
  BareArchiveToc() : CMArchiveToc(nullptr) {}
  uint32_t Load(bool) override { return 0; }
  uint32_t Rebase() override { return 0; }
};
