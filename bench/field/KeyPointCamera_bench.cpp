// One key-point camera step over 64 rails (goal at most 10 us per step).
#include <benchmark/benchmark.h>

#include <cmath>

#include "field/CTKeyPointCamera.h"

namespace {

class ClearRay final : public CTCameraRay {
 public:
  // Returns 0 and leaves the output vector untouched, so the ray test adds next to nothing to the
  // timing.
  int32_t TestCameraRay(const VtgVector&, const VtgVector&, VtgVector*) override { return 0; }
};

void BM_EvaluateSixtyFourRails(benchmark::State& state) {
  ClearRay ray;
  SetCameraRay(&ray);
  CTKeyPointCamera cam;
  for (int i = 0; i < 64; ++i) {
    // 64 steps of 0.098 rad make 6.27, just under a full turn; the radii cycle from 150 to 290.
    const float a = float(i) * 0.098f, r = 150.0f + float(i % 8) * 20.0f;
    const VtgVector from{std::cos(a) * r, -20.0f, std::sin(a) * r, 1.0f};
    const VtgVector to{std::cos(a + 0.3f) * r, -25.0f, std::sin(a + 0.3f) * r, 1.0f};
    cam.AddPoint(i % 3 == 0, i % 3, i & 1, from, to);
    cam.SetPointRadius(i, 10.0f);
  }
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.01f;
    const VtgVector p{std::cos(t) * 120.0f, 0.0f, std::sin(t) * 120.0f, 1.0f};
    // The mode flips whenever t passes a whole number, about every 100 steps, so both modes are
    // timed.
    cam.SetFightMode(int32_t(t) & 1);
    cam.Update(p);
    benchmark::DoNotOptimize(cam.eye);
  }
  // The ray is a local object, so it is unregistered before it goes out of scope.
  SetCameraRay(nullptr);
}
BENCHMARK(BM_EvaluateSixtyFourRails);

}  // namespace
BENCHMARK_MAIN();
