// The facility benchmarks' timed frame: the pad, the screen's update (widgets
// and the event dispatch), then its draw into a packet.
#pragma once

#include <benchmark/benchmark.h>

#include "core/CMPadMng.h"
#include "tests/menu/MenuWorld.h"
#include "vtg/VtgRenderQueue.h"

namespace benchshop {

template <class Screen>
void TimeFrames(benchmark::State& state, Screen& screen) {
  VtgContext* ctx = menutest::TheWorld().ctx;
  for (auto _ : state) {
    VtgContext__BeginFrame(ctx);
    VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
    GetPadMng()->Update();
    benchmark::DoNotOptimize(screen.UpdateShop());
    screen.Draw(packet);
    VtgContext__EndFrame(ctx);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace benchshop
