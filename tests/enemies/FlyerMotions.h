// The flyers' motions for a pack: each moves the root a little over its
// length (60 frames per unit at speed 1).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "vtg/VtgMotionEval.h"

namespace enemies_test {

inline std::vector<uint8_t> FlyerMotion(float length) {
  writers::EvalMotionDesc d;
  d.flags = kVtgMotionNoControls;
  d.length = length;
  writers::MotionKey a, b;
  a.time = 0, b.time = length;
  b.t = {0, 0, 0.1f, 1};
  d.tracks = {{"root", {a, b}}};
  return writers::WriteEvalMotion(d);
}

// bas000 and bal000 over the first length, tob000 to tob014 over the second.
inline void AddFlyerMotions(std::vector<writers::PackageEntry>* entries, float basBal, float tob) {
  char name[24];
  for (const char* code : {"bas", "bal"}) {
    std::snprintf(name, sizeof name, "%s000.vtm", code);
    entries->push_back({writers::kPackMotion, name, FlyerMotion(basBal), {}});
  }
  for (int i = 0; i < 15; ++i) {
    std::snprintf(name, sizeof name, "tob%03d.vtm", i);
    entries->push_back({writers::kPackMotion, name, FlyerMotion(tob), {}});
  }
}

}  // namespace enemies_test
