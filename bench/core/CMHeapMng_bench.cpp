// Cost of one allocation and its release on the game heap's arena as the free
// list grows, and a random replacement workload beside glibc's malloc.
#include "core/CMHeapMng.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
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

// One 64-byte block taken from one end of a fragmented arena and released.
template <void* (CMHeapArena::*Alloc)(uint32_t, uint32_t)>
void TimeAllocFree(benchmark::State& state) {
  Fragmented heap(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    void* p = (heap.arena.*Alloc)(64, 16);
    benchmark::DoNotOptimize(p);
    heap.arena.Free(p);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["free_blocks"] = heap.arena.GetFreeBlockCount();
}

// Low end: no hole fits, so first fit walks them all to the large block.
void BM_LowAllocFree(benchmark::State& state) { TimeAllocFree<&CMHeapArena::AllocLow>(state); }

// High end: found at once at the top, but the release walks the list.
void BM_HighAllocFree(benchmark::State& state) { TimeAllocFree<&CMHeapArena::AllocHigh>(state); }

// operator new and delete on the game heap itself, lock included.
void BM_OperatorNewDelete(benchmark::State& state) {
  for (auto _ : state) {
    auto* p = new char[64];
    benchmark::DoNotOptimize(p);
    delete[] p;
  }
  state.SetItemsProcessed(state.iterations());
}

// The random workload: `slots` live blocks of 16..4096 bytes, each step
// releasing a random one and taking a new one in its place, from either end.
// Its tables live in static storage: the game heap is what is measured.
constexpr uint32_t kSteps = 1000000;
constexpr uint32_t kMaxSlots = 8192;
struct Step {
  uint32_t slot, size;
  bool low;
};
Step gSteps[kSteps];
uint32_t gFill[kMaxSlots];
void* gLive[kMaxSlots];

uint32_t MakeWorkload(uint32_t slots) {
  std::mt19937 rng(slots);
  for (uint32_t i = 0; i < slots; ++i) gFill[i] = static_cast<uint32_t>(16 + rng() % 4081);
  for (Step& s : gSteps) s = {static_cast<uint32_t>(rng() % slots), static_cast<uint32_t>(16 + rng() % 4081), rng() % 2 == 0};
  return slots;
}

alignas(64) uint8_t gLarge[64 << 20];

void BM_RandomWorkload(benchmark::State& state) {
  const uint32_t slots = MakeWorkload(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    CMHeapArena arena(gLarge, sizeof gLarge);
    for (uint32_t i = 0; i < slots; ++i) gLive[i] = arena.AllocHigh(gFill[i], 16);
    uint32_t failed = 0;
    for (const Step& s : gSteps) {
      arena.Free(gLive[s.slot]);
      void* p = s.low ? arena.AllocLow(s.size, 16) : arena.AllocHigh(s.size, 16);
      benchmark::DoNotOptimize(p);
      failed += p == nullptr;
      gLive[s.slot] = p;
    }
    state.counters["free_blocks"] = arena.GetFreeBlockCount();
    state.counters["failed"] = failed;
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}

// The same steps on the host's malloc, for scale.
void BM_RandomWorkloadGlibc(benchmark::State& state) {
  const uint32_t slots = MakeWorkload(static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    for (uint32_t i = 0; i < slots; ++i) gLive[i] = std::malloc(gFill[i]);
    for (const Step& s : gSteps) {
      std::free(gLive[s.slot]);
      void* p = std::malloc(s.size);
      benchmark::DoNotOptimize(p);
      gLive[s.slot] = p;
    }
    for (uint32_t i = 0; i < slots; ++i) std::free(gLive[i]);
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
}

BENCHMARK(BM_LowAllocFree)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_HighAllocFree)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_OperatorNewDelete);
BENCHMARK(BM_RandomWorkload)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomWorkloadGlibc)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
