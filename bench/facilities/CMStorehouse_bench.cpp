// The storehouse's cost: one AddItem into a level-4 storehouse of 49 used
// slots (the fill walk and the sort), aim 5 us; the restore of one
// possessions block, aim 20 us.
#include <benchmark/benchmark.h>

#include <vector>

#include "facilities/CMStorehouse.h"
#include "rules/CTPossessions.h"

namespace {

void Fill49(CMStorehouse& s) {
  s.Clear();
  for (int32_t i = 0; i < 4; ++i) s.Upgrade();
  for (int32_t k = 0; k < 49; ++k) s.AddItem(30 + k % 45, 1);
}

void BM_AddItemInto49Slots(benchmark::State& state) {
  CMStorehouse s;
  Fill49(s);
  for (auto _ : state) {
    s.AddItem(1, 1);  // goes into the one empty slot and sorts to the front
    state.PauseTiming();
    s.RemoveItem(0, 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.GetItemId(0));
  }
}
BENCHMARK(BM_AddItemInto49Slots);

void BM_RestoreOneBlock(benchmark::State& state) {
  std::vector<uint8_t> block(kPossessionsSize, 0);
  block[possessions::kStoreLevel] = 4;
  block[possessions::kStoredMoney] = 0x40, block[possessions::kStoredMoney + 1] = 0x42, block[possessions::kStoredMoney + 2] = 0x0F;
  for (int32_t e = 0; e < kStoreEntries; ++e) {
    block[possessions::kStore + 4 * e] = static_cast<uint8_t>(75 - e);
    block[possessions::kStore + 4 * e + 2] = 1;
  }
  CMStorehouse s;
  for (auto _ : state) {
    RestoreStorehouse(s, block.data(), block.size(), nullptr);
    benchmark::DoNotOptimize(s.GetMoney());
  }
}
BENCHMARK(BM_RestoreOneBlock);

}  // namespace

BENCHMARK_MAIN();
