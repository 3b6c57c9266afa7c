// One frame of the render queue from begin to end: 200 packets, 2,000 segments
// and 64 state blocks (the goal is under 2 ms). 200 packets alone take 832,000
// bytes, more than the game's 0xB5000-byte slice, so the frame runs in a larger
// work area of its own.
#include <benchmark/benchmark.h>

#include "platform/GuestMemory.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgRenderQueue.h"

namespace {

void BM_Frame(benchmark::State& state) {
    constexpr uint32_t kArea = 2 * 0x200000;
    static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "bench render context"));
    static void* area = guest::ReserveRam(kArea, 128, "bench frame memory");
    if (!ctx || !area) {
        state.SkipWithError("no room in guest RAM");
        return;
    }
    VtgContext__Init(ctx, area, kArea, 2);
    const uint32_t packets = 200, segments = 2000, blocks = 64;
    for (auto _ : state) {
        VtgContext__BeginFrame(ctx);
        VtgPacket* p[200];
        for (uint32_t i = 0; i < packets; ++i) p[i] = VtgPacket__Create(ctx, static_cast<float>((i * 37) % 11));
        VtgStateBlock* b[64];
        for (uint32_t i = 0; i < blocks; ++i) {
            const VtgStateDesc d{static_cast<float>(i % 8), nullptr, 0, 1, 1, 0};
            b[i] = VtgPacket__GetStateBlock(p[i % packets], &d);
        }
        for (uint32_t i = 0; i < segments; ++i) {
            VtgPacket* pk = p[i % blocks];
            VtgPacket__SetState(pk, b[i % blocks]);
            const guest::GuestAddr s = VtgPacket__BeginSortedSegmentInline(pk, static_cast<float>(i % 97));
            uint32_t* w = guest::FromGuest<uint32_t>(s, 4);
            w[0] = 0x54000000 | i;
            w[1] = 0x04030003;
            VtgPacket__EndSortedSegmentInline(pk, s + 8);
        }
        benchmark::DoNotOptimize(VtgContext__EndFrame(ctx));
    }
    state.SetItemsProcessed(state.iterations() * segments);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
