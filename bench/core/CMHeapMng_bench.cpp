// Cost of one allocation and its release on the game heap's arena as the free
// list grows: every pair walks the list, so time per pair is linear in it.
#include "core/CMHeapMng.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

alignas(64) uint8_t gBuffer[4 << 20];

// An arena whose free list holds `holes` 28-byte blocks below one large block.
struct Fragmented {
  CMHeapArena arena{gBuffer, sizeof gBuffer};
  explicit Fragmented(int holes) {
    std::vector<void*> blocks(2 * holes);
    for (void*& p : blocks) p = arena.AllocLow(16, 4);
    for (int i = 0; i < 2 * holes; i += 2) arena.Free(blocks[i]);
  }
};

// Low end: no hole fits, so first fit walks them all to the large block.
void BM_LowAllocFree(benchmark::State& state) {
  Fragmented heap(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    void* p = heap.arena.AllocLow(64, 16);
    benchmark::DoNotOptimize(p);
    heap.arena.Free(p);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["free_blocks"] = heap.arena.GetFreeBlockCount();
}

// High end: found at once at the top, but the release walks the list.
void BM_HighAllocFree(benchmark::State& state) {
  Fragmented heap(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    void* p = heap.arena.AllocHigh(64, 16);
    benchmark::DoNotOptimize(p);
    heap.arena.Free(p);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["free_blocks"] = heap.arena.GetFreeBlockCount();
}

// operator new and delete on the game heap itself, lock included.
void BM_OperatorNewDelete(benchmark::State& state) {
  for (auto _ : state) {
    auto* p = new char[64];
    benchmark::DoNotOptimize(p);
    delete[] p;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LowAllocFree)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_HighAllocFree)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_OperatorNewDelete);

}  // namespace

BENCHMARK_MAIN();
