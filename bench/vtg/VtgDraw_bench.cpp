// Drawing benchmarks: software clipping of a 10,000-triangle strip whose every
// triangle crosses the view (goal: 1,000 triangles per ms or more), and 50
// skinned 40-node characters drawn into one packet (goal: under 3 ms).
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgClip.h"

namespace {

void BM_ClipStrip(benchmark::State& state) {
    constexpr uint32_t kTriangles = 10000, kCount = kTriangles + 2;
    static auto* verts = static_cast<float*>(guest::ReserveRam(kCount * 12, 16, "bench strip"));
    static auto* list = static_cast<uint32_t*>(guest::ReserveRam(8u << 20, 16, "bench clip list"));
    if (!verts || !list) {
        state.SkipWithError("no room in guest RAM");
        return;
    }
    // A ribbon across the view whose edges lie above and below it: every
    // triangle is cut by two planes, some by three.
    for (uint32_t i = 0; i < kCount; ++i) {
        verts[3 * i] = -1.5f + 3.0f * float(i / 2) / float(kCount / 2);
        verts[3 * i + 1] = (i & 1) ? 1.2f : -1.2f;
        verts[3 * i + 2] = 0.0f;
    }
    VtgMatrix clip;
    VtgMath__MtxIdentity(&clip);
    for (auto _ : state) {
        uint32_t* end = VtgDraw__Prim(list, &clip, 4, 0x180, kCount, 0, guest::ToGuest(verts));
        benchmark::DoNotOptimize(end);
    }
    state.counters["triangles_per_ms"] =
        benchmark::Counter(double(kTriangles) * double(state.iterations()) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClipStrip)->Unit(benchmark::kMicrosecond);

struct Vertex {  // 0x479C: two float weights, 8888 colour, float position
    float w0, w1;
    uint32_t color;
    float x, y, z;
};

// 40 nodes in a chain, one skinned mesh of 13 three-bone groups and a few
// single-bone groups, two materials (one sorted), 2 strips per primitive.
VtgModelFile* Character(drawtest::Tree& t, getest::Guest& mem) {
    using drawtest::BoxMatrix;
    std::vector<Vertex> v;
    for (int i = 0; i < 16; ++i) v.push_back({0.5f, 0.5f, 0xFFFFFFFF, float(i & 1), float(i / 2) * 0.1f, 0});
    const Vertex* data = mem.Copy(v.data(), v.size());
    const VtgMatrix box = BoxMatrix(0, 0.5f, 0, 1, 1, 1);
    auto prim = [&](int16_t material) {
        return t.Primitive(material, {0, 0}, box,
                           {t.Strip(box, {{t.Item(0x479C, 16, data)}}), t.Strip(box, {{t.Item(0x479C, 16, data)}})});
    };
    const VtgColor grey{0.7f, 0.7f, 0.7f, 1};
    std::vector<drawtest::Tree::BoneGroup> groups;
    for (uint16_t g = 0; g < 13; ++g) groups.push_back({{uint16_t(3 * g), uint16_t(3 * g + 1), uint16_t(3 * g + 2)}, 0, {prim(0)}});
    for (uint16_t g = 0; g < 3; ++g) groups.push_back({{uint16_t(39 - g)}, 8, {prim(1)}});
    std::vector<VtgMatrix> inverse(40, *VtgMath__GetIdentityMatrix()), boxes(40, box), rest;
    std::vector<uint16_t> boneToNode;
    std::vector<VtgChunk> nodes;
    for (uint16_t i = 0; i < 40; ++i) {
        boneToNode.push_back(i);
        VtgMatrix m;
        VtgMath__MtxIdentity(&m);
        m.col[3].y = 0.05f * float(i);
        rest.push_back(m);
    }
    nodes.push_back(t.SceneNode({t.MeshRef(0, boneToNode)}));
    for (int i = 1; i < 40; ++i) nodes.push_back(t.SceneNode({}));
    return t.Model({t.Material(0, {t.Layer(-1, 2, 1, 1, &grey), t.Layer(-1, 17, 1, 1, &grey)}),
                    t.Material(1, {t.Layer(-1, 2, 1, 1, &grey), t.Layer(-1, 2, 1, 1, &grey)})},
                   {t.SkinnedMesh(inverse, std::move(groups), boxes)}, std::move(nodes), rest,
                   BoxMatrix(0, 1, 0, 2, 2, 2));
}

void BM_DrawCharacters(benchmark::State& state) {
    getest::Guest mem;
    drawtest::Tree t{mem};
    VtgModelFile* model = Character(t, mem);
    drawtest::Frame frame{mem};
    std::vector<VtgMatrix> nodes(40);
    for (uint32_t i = 0; i < 40; ++i) nodes[i] = *VtgModelFile__GetRestWorldMatrix(model, i);
    for (auto _ : state) {
        state.PauseTiming();
        VtgContext__EndFrame(frame.ctx);
        VtgContext__BeginFrame(frame.ctx);
        frame.camera = VtgCamera__Create(frame.ctx, &drawtest::kUsualCamera, &frame.view);
        frame.lights = nullptr;  // the first frame's set is gone with its slice
        VtgPacket* packet = frame.NewPacket();
        state.ResumeTiming();
        for (int c = 0; c < 50; ++c) {
            VtgMatrix base;
            VtgMath__MtxIdentity(&base);
            base.col[3] = VtgVector{float(c % 10) - 4.5f, float(c / 10) - 2.0f, 20.0f, 1};
            if (VtgModel__Draw(packet, model, nodes.data(), &base, nullptr) != 0) state.SkipWithError("nothing drawn");
        }
    }
    state.counters["characters"] = 50;
}
BENCHMARK(BM_DrawCharacters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
