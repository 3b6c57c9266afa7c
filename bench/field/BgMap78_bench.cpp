// Map 78's move step: the wheel and its fourteen bobbing parts on a
// 300-node background (goal at most 0.2 ms).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "field/CTBg.h"
#include "rules/CMSaveBlock.h"
#include "tests/field/NodeModel.h"

namespace {

void BM_Map78MoveStep(benchmark::State& state) {
  CreateSaveBlock();
  SetEventFlag(378);  // the wheel keeps turning
  std::vector<std::string> names = {"mon_01", "door"};
  for (char c = 'A'; c <= 'N'; ++c) names.push_back(std::string("mon_") + c);
  NodeModel nodes(names, 300 - 1 - int(names.size()));
  field::CTBg* bg = nodes.MakeBg();
  bg->handlerSwitch = 1;
  bg->handlerMap = 78;
  bg->Update();
  for (auto _ : state) benchmark::DoNotOptimize(bg->Update());
  state.counters["nodes"] = double(VtgModelFile__GetNodeCount(nodes.model));
  delete bg;
  FreeSaveBlock();
}
BENCHMARK(BM_Map78MoveStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
