// 20 characters with hair spawning in one frame: each is made, its two hair
// chains switched on and settled with 64 steps, and it takes its first
// update (goal: the frame within 16.7 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "actors/CTFace.h"
#include "actors/CTValObj.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace {

// A spine with two strands of four bones hanging from the head.
struct HairModel {
  HairModel() : copy(Write()), model(copy.As<VtgModelFile>()) { VtgModelFile__Relocate(model, copy.size); }
  static std::vector<uint8_t> Write() {
    writers::ModelDesc d;
    d.nodes.push_back({"root", -1, writers::Identity(), {}, false});
    d.nodes.push_back({"Bip01", 0, writers::Translation(0, -95, 0), {}, false});
    d.nodes.push_back({"Bip01 Spine", 1, writers::Translation(0, -6, 0), {}, false});
    d.nodes.push_back({"Bip01 Head", 2, writers::Translation(0, -50, 0), {}, false});
    for (const char side : {'A', 'B'}) {
      int16_t parent = 3;
      for (int j = 1; j <= 4; ++j) {
        const std::string name = std::string("Bip ponny_") + side + char('0' + j);
        d.nodes.push_back({name, parent, writers::Translation(side == 'A' ? 2.0f : -2.0f, 8, 6), {}, false});
        parent = int16_t(d.nodes.size() - 1);
      }
    }
    return writers::WriteModel(d);
  }
  GuestCopy copy;
  VtgModelFile* model;
};

class Figure final : public actors::CTValObj {
 public:
  explicit Figure(VtgModelFile* m) : actors::CTValObj(m, nullptr, "none", 0) {}
};

void BM_TwentyWithHairSpawnInOneFrame(benchmark::State& state) {
  const HairModel hair;
  for (auto _ : state) {
    std::vector<std::unique_ptr<Figure>> figures;
    for (int i = 0; i < 20; ++i) {
      figures.emplace_back(new Figure(hair.model));
      Figure& f = *figures.back();
      f.position = {float(i) * 12.0f, 0.0f, 0.0f, 1.0f};
      f.SetScale(0.1f, 0.1f, 0.1f);
      f.InitHairChains(0);
      for (int s = 0; s < 64; ++s) f.StepHair();
      f.Update();
    }
    benchmark::DoNotOptimize(figures.back()->hairChains);
  }
}
BENCHMARK(BM_TwentyWithHairSpawnInOneFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
