// What the development placements (drops, gimmicks, characters) share: the
// entries of each kind, kept for every field made after they are set, and the
// modelless object standing at an entry's point that does its one thing on
// its first step and then goes.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "field/CTObj.h"

namespace field {

template <class Entry>
std::vector<Entry>& DevEntries() {
  static std::vector<Entry> entries;
  return entries;
}

class CTDevSpot final : public CTObj {
 public:
  CTDevSpot(const VtgVector& at, std::function<void(CTObj&)> step) : CTObj(nullptr), step_(std::move(step)) {
    position = at;
  }
  int32_t Update() override {
    step_(*this);
    return 1;
  }
  void DrawOpaque(VtgPacket*) override {}
  void DrawTranslucent(VtgPacket*) override {}

 private:
  std::function<void(CTObj&)> step_;
};

}  // namespace field
