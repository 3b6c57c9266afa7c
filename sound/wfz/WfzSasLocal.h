// Between the synthesiser's voice and reverb files only.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/wfz/WfzSas.h"

// Four damped combs and two all-passes a side, scaled by the room size of
// the type; the delay parameter sets a pre-delay, the feedback the combs'
// gain.
struct WfzSasCore::Reverb {
  static constexpr int kCombs = 4;
  static constexpr int kAllPasses = 2;
  static constexpr uint32_t kLineSize = 4096;  // a power of two above every line

  struct Line {
    std::vector<int32_t> data = std::vector<int32_t>(kLineSize);
    uint32_t length = 1, pos = 0;
    int32_t damped = 0;
  };

  int type = 0;
  int32_t delay = 0, feedback = 0;
  Line comb[2][kCombs];
  Line allPass[2][kAllPasses];
  Line pre[2];

  void Configure(int newType, int32_t newDelay, int32_t newFeedback);
  // In place: in[] holds the effect sends of n frames, out[] gets the wet sound.
  void Process(const int32_t* in, int32_t* out, int n);
};
