// One FragmentBox step without queries (goal at most 2 us) and 40 fragments
// with their ground and wall queries over the synthetic room in one step
// (goal at most 0.5 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "field/CTFragment.h"
#include "tests/field/SyntheticRoom.h"

namespace {

field::FragmentBox MakeBox(VtgMatrix* m, float x, float y, float z) {
  field::FragmentBox box{};
  VtgMath__MtxIdentity(m);
  m->col[3] = {x, y, z, 1.0f};
  box.SetUp(m, {1.5f, 0.5f, 1.0f, 0.0f});
  for (VtgVector& v : box.cornerVelocity) v = {0.05f, -0.3f, 0.02f, 0.0f};
  return box;
}

void BM_FragmentBoxStep(benchmark::State& state) {
  VtgMatrix m;
  field::FragmentBox box = MakeBox(&m, 0.0f, -5.0f, 0.0f);
  int32_t steps = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(box.Step());
    if (++steps == 60) {  // keep it flying and bouncing, never asleep
      state.PauseTiming();
      box = MakeBox(&m, 0.0f, -5.0f, 0.0f);
      steps = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FragmentBoxStep)->Unit(benchmark::kMicrosecond);

void BM_FortyFragmentsWithQueries(benchmark::State& state) {
  room::Room shape = room::MakeRoom();
  room::RoomFile file(shape.desc);
  room::Registry registry;
  registry.AddModel(file.file());
  std::vector<VtgMatrix> matrices(40);
  std::vector<field::FragmentBox> boxes(40);
  auto reset = [&] {
    for (int i = 0; i < 40; ++i) {
      boxes[size_t(i)] =
          MakeBox(&matrices[size_t(i)], -40.0f + float(i % 8) * 7.0f, -6.0f, -40.0f + float(i / 8) * 7.0f);
      boxes[size_t(i)].registry = CTHitObj::Registry();
    }
  };
  reset();
  int32_t steps = 0;
  for (auto _ : state) {
    for (field::FragmentBox& b : boxes) benchmark::DoNotOptimize(b.Step());
    if (++steps == 60) {
      state.PauseTiming();
      reset();
      steps = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FortyFragmentsWithQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
