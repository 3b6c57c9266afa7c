// Motion evaluation for a crowd: 30 actors, 60 tracks each, both channels of a
// cross-fade evaluated with the game's mode (the goal is under 1 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tools/writers/VtgMotionWriter.h"
#include "vtg/VtgMotionEval.h"

namespace {

// 60 tracks of 40 keys with tangents, as a relocated file in guest memory.
VtgMotion *MakeMotion(float phase)
{
    writers::EvalMotionDesc d;
    d.length = 40;
    for (int t = 0; t < 60; t++) {
        writers::MotionTrackDesc track{"bone" + std::to_string(t), {}};
        for (int k = 0; k < 40; k++) {
            writers::MotionKey key;
            key.time = float(k);
            float a = 0.1f * k + phase + t;
            key.t = {std::sin(a), std::cos(a), 0.5f, 1};
            key.r = {0, std::sin(a / 2), 0, std::cos(a / 2)};
            key.at = {0.1f, 0, 0, 0};
            key.bt = {0, 0.1f, 0, 0};
            key.ar = key.br = key.r;
            track.keys.push_back(key);
        }
        d.tracks.push_back(track);
    }
    std::vector<uint8_t> bytes = writers::WriteEvalMotion(d);
    auto *p = new uint8_t[bytes.size()];   // guest memory: operator new uses the game heap
    std::memcpy(p, bytes.data(), bytes.size());
    auto *m = reinterpret_cast<VtgMotion *>(p);
    return VtgMotion__Relocate(m, uint32_t(bytes.size())) == 0 ? m : nullptr;
}

void BM_CrossFadeCrowd(benchmark::State &state)
{
    static VtgMotion *a = MakeMotion(0), *b = MakeMotion(1.5f);
    if (!a || !b) {
        state.SkipWithError("motion refused");
        return;
    }
    std::vector<VtgPose> poses(30 * 60);
    float time = 0;
    for (auto _ : state) {
        for (int actor = 0; actor < 30; actor++) {
            VtgPose *p = &poses[size_t(actor) * 60];
            float t = std::fmod(time + actor * 1.3f, 40.0f);
            VtgMotion__ApplyToNodes(a, p, kVtgMotionModeGame, t);
            VtgMotion__ApplyToNodesBlended(b, p, kVtgMotionModeGame, 39.0f - t, 0.4f);
        }
        time += 0.5f;
        benchmark::DoNotOptimize(poses.data());
    }
}
BENCHMARK(BM_CrossFadeCrowd)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
