// A chain of points hanging from an anchor: hair, tails, ribbons and trails.
// A trail hands each point the previous place of the one before it; a rope
// integrates, holds its segment lengths, leaves collision capsules and damps.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

// Start of the axis (w the radius, which Update overwrites with the chain's),
// and the axis from start to end.
struct CTChainCapsule {
  VtgVector start;
  VtgVector axis;
};

struct CTPointChain {
  VtgVector* root = nullptr;  // the anchor, moved by the user
  VtgVector* positions = nullptr;
  VtgVector* velocities = nullptr;
  VtgVector* previous = nullptr;
  float* lengths = nullptr;  // per segment, used when ownsLengths is set
  float length = 0.0f;
  int32_t count = 0;
  float gravity = 0.0f;
  uint8_t allocated = 0;
  CTChainCapsule* capsules = nullptr;
  float radius = 0.0f;  // 0: no collision
  int32_t capsuleCount = 0;
  uint8_t ownsLengths = 0;
  uint8_t pinRoot = 0;
  float damping = 0.0f;
  int32_t mode = 0;  // 1 trail, otherwise rope

  void Init(VtgVector* anchor, int32_t n, float segmentLength);
  void Update();
  void Free();
};
