// A known random state put in for a test, and the one before it put back
// when the holder goes: a fixture's member goes after its TearDown.
#pragma once

#include "core/Random.h"

namespace testutil {

class KnownRandom {
 public:
  KnownRandom() = default;
  KnownRandom(const KnownRandom&) = delete;
  KnownRandom& operator=(const KnownRandom&) = delete;
  ~KnownRandom() {
    if (held_) RestoreRandomState(before_);
  }
  // The game's own seed.
  void Seed() {
    Keep();
    SeedRandom();
  }
  void Put(const RandomState& state) {
    Keep();
    RestoreRandomState(state);
  }

 private:
  // Only the first change keeps what was there.
  void Keep() {
    if (!held_) before_ = SaveRandomState(), held_ = true;
  }
  RandomState before_{};
  bool held_ = false;
};

}  // namespace testutil
