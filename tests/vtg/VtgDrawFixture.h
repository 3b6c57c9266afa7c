// Model trees for the drawing tests, built directly in their pointer form in
// guest memory (boxes, vertex data, bones, node attributes and layer records
// that the file writers do not produce), plus a frame under the usual camera
// rendered through the graphics engine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ge/GeTestKit.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"
#include "vtg/VtgSystem.h"

namespace drawtest {

using getest::Guest;

inline VtgMatrix BoxMatrix(float cx, float cy, float cz, float hx, float hy, float hz) {
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    m.at(0, 0) = hx, m.at(1, 1) = hy, m.at(2, 2) = hz;
    m.col[3] = VtgVector{cx, cy, cz, 1};
    return m;
}

class Tree {
public:
    explicit Tree(Guest& mem) : mem_(mem) {}

    template <class T>
    T* Rec(const T& value) {
        T* p = mem_.Alloc<T>(sizeof(T));
        *p = value;
        return p;
    }
    uint8_t* Bytes(uint32_t n) {
        auto* p = mem_.Alloc<uint8_t>(n);
        std::memset(p, 0, n);
        return p;
    }
    VtgChunk Node(uint32_t type, const void* data, std::vector<VtgChunk> kids = {}) {
        VtgChunk c{};
        c.info = VtgChunk__MakeInfo(type, uint32_t(kids.size()));
        if (data) c.data = Ptr32<uint8_t>(guest::ToGuest(data));
        if (!kids.empty()) {
            VtgChunk* array = mem_.Alloc<VtgChunk>(kids.size() * sizeof(VtgChunk));
            std::memcpy(static_cast<void*>(array), kids.data(), kids.size() * sizeof(VtgChunk));
            c.children = array;
        }
        return c;
    }
    VtgChunk List(std::vector<VtgChunk> kids = {}) { return Node(0, nullptr, std::move(kids)); }
    VtgChunk Box(const VtgMatrix& m) { return Node(5, Rec(m)); }

    // A layer: texture slot (-1 none), blend preset, lighting mode, culling,
    // and a material colour unless hasColor is false.
    VtgChunk Layer(int32_t slot, uint32_t preset, uint8_t lighting, uint8_t cull, const VtgColor* color) {
        uint8_t* r = Bytes(56);
        std::memcpy(r + kVtgLayerTextureIndex, &slot, 4);
        std::memcpy(r + kVtgLayerBlendPreset, &preset, 4);
        r[47] = 8;  // depth test: greater or equal
        r[48] = cull;
        r[50] = lighting;
        r[54] = 1;
        std::vector<VtgChunk> params;
        if (color) params.push_back(Node(87, Rec(VtgVector{color->r, color->g, color->b, color->a})));
        return Node(38, r, {List(std::move(params)), Node(41, nullptr), List(), List()});
    }
    VtgChunk Material(uint8_t sortMode, std::vector<VtgChunk> layers) {
        uint8_t* r = Bytes(16);
        r[10] = sortMode;
        r[11] = 1;
        return Node(37, r, {List(std::move(layers))});
    }
    VtgChunk Item(uint32_t vtype, uint32_t count, const void* vertices, uint8_t prim = 4,
                  const void* indices = nullptr) {
        VtgDrawItem d{};
        d.vertexType = vtype;
        d.vertexCount = count;
        d.vertices = Ptr32<uint8_t>(guest::ToGuest(vertices));
        d.hasVertices = 1;
        if (indices) d.indices = Ptr32<uint8_t>(guest::ToGuest(indices)), d.hasIndices = 1;
        d.primitive = prim;
        return Node(80, Rec(d));
    }
    // A strip with one variant per item list.
    VtgChunk Strip(const VtgMatrix& box, std::vector<std::vector<VtgChunk>> variants) {
        auto* table = Bytes(uint32_t(4 * (variants.size() + 1)));
        uint8_t* r = Bytes(4);
        VtgWr32(r, guest::ToGuest(table));
        std::vector<VtgChunk> vs;
        for (auto& v : variants) vs.push_back(Node(79, nullptr, {List(std::move(v))}));
        return Node(85, r, {List(std::move(vs)), Box(box)});
    }
    VtgChunk Primitive(int16_t material, std::vector<int8_t> layerMap, const VtgMatrix& box,
                       std::vector<VtgChunk> strips) {
        uint8_t* r = Bytes(16);
        auto* map = Bytes(uint32_t(layerMap.size() + 1));
        std::memcpy(map, layerMap.data(), layerMap.size());
        VtgWr32(r + 8, guest::ToGuest(map));
        std::memcpy(r + 12, &material, 2);
        return Node(77, r, {List(), List(std::move(strips)), Box(box)});
    }
    VtgChunk RigidMesh(const VtgMatrix& box, std::vector<std::vector<VtgChunk>> groups, uint8_t flags = 0) {
        std::vector<VtgChunk> gs;
        for (auto& g : groups) {
            uint8_t* gr = Bytes(8);
            gr[0] = flags;
            gs.push_back(Node(2, gr, {List(std::move(g))}));
        }
        const VtgChunk rigid = Node(3, Bytes(4), {Box(box), List(std::move(gs))});
        return Node(45, Bytes(8), {Node(49, nullptr), rigid});
    }
    struct BoneGroup {
        std::vector<uint16_t> bones;
        uint8_t flags;
        std::vector<VtgChunk> primitives;
    };
    VtgChunk SkinnedMesh(const std::vector<VtgMatrix>& inverseBind, std::vector<BoneGroup> groups,
                         const std::vector<VtgMatrix>& boneBoxes) {
        uint8_t* r = Bytes(4);
        VtgWr32(r, guest::ToGuest(mem_.Copy(inverseBind.data(), inverseBind.size())));
        std::vector<VtgChunk> gs, boxes;
        for (auto& g : groups) {
            uint8_t* gr = Bytes(8);
            VtgWr32(gr, guest::ToGuest(mem_.Copy(g.bones.data(), g.bones.size())));
            gr[4] = uint8_t(g.bones.size());
            gr[5] = g.flags;
            gs.push_back(Node(51, gr, {List(std::move(g.primitives))}));
        }
        for (const VtgMatrix& b : boneBoxes) boxes.push_back(Box(b));
        const VtgChunk skinned = Node(49, r, {List(std::move(gs)), List(std::move(boxes))});
        return Node(45, Bytes(8), {skinned, Node(3, nullptr)});
    }
    // Morph targets with static weights only.
    VtgChunk MeshRef(int16_t mesh, const std::vector<uint16_t>& boneToNode = {}, const std::vector<float>& morph = {}) {
        uint8_t* r = Bytes(12);
        if (!boneToNode.empty()) VtgWr32(r, guest::ToGuest(mem_.Copy(boneToNode.data(), boneToNode.size())));
        std::memcpy(r + 4, &mesh, 2);
        r[8] = 1;
        std::vector<VtgChunk> targets;
        for (float w : morph) targets.push_back(Node(87, Rec(w)));
        return Node(89, r, {List(std::move(targets))});
    }
    VtgChunk SceneNode(std::vector<VtgChunk> refs, VtgNodeAttributes* attributes = nullptr) {
        return Node(42, Bytes(4), {Node(6, attributes), List(std::move(refs))});
    }
    VtgNodeAttributes* Attributes() {
        VtgNodeAttributes a{};
        a.visible = 1;
        return Rec(a);
    }
    // The file; rest world matrices one per node; every strip compiled.
    VtgModelFile* Model(std::vector<VtgChunk> materials, std::vector<VtgChunk> meshes, std::vector<VtgChunk> nodes,
                        const std::vector<VtgMatrix>& rest, const VtgMatrix& box) {
        VtgModelHeader h{};
        h.restWorld = mem_.Copy(rest.data(), rest.size());
        h.restLocal = h.restWorld;
        auto* file = mem_.Alloc<VtgModelFile>(sizeof(VtgModelFile));
        std::memset(static_cast<void*>(file), 0, sizeof *file);
        std::memcpy(file->tag, "VTG_BIN", 8);
        file->version = kVtgModelVersion;
        file->state = 1;
        file->root = Node(kVtgRootType, Rec(h),
                          {List(std::move(materials)), List(), List(std::move(meshes)), List(std::move(nodes)), Box(box)});
        Compile(file->root);
        return file;
    }

private:
    void Compile(VtgChunk& c) {
        if (VtgChunk__GetType(&c) == 77) {
            uint32_t* buf = mem_.Alloc<uint32_t>(4096 * 4);
            VtgModel__CompileStrips(&c, buf, buf + 4096);
            return;
        }
        for (uint32_t i = 0; i < VtgChunk__GetCount(&c); ++i) Compile(c.children.get()[i]);
    }
    Guest& mem_;
};

// Binds the texture table of the test's pictures to the frames' context. A
// fixture whose tests register pictures sets it (the particles' and the
// effects' bind their registry's table) and calls it again for each picture
// it adds, so each frame draws them and no test has to remember it; null
// binds nothing.
using FrameTextureBinder = void (*)(VtgContext* ctx);
inline FrameTextureBinder& FrameTextures() {
    static FrameTextureBinder bind = nullptr;
    return bind;
}

// The one render context every frame uses.
inline VtgContext* FrameContext() {
    static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "draw test context"));
    return ctx;
}

// Runs a frame's lists through the engine with its errors reaching the test:
// a texture outside guest memory (a picture the frame cannot see) fails it.
inline void RunReported(ge::Engine& engine, std::initializer_list<uint32_t> lists) {
    std::string first;
    engine.SetLog([&first](const std::string& m) {
        std::fprintf(stderr, "ge: %s\n", m.c_str());
        if (first.empty()) first = m;
    });
    for (uint32_t list : lists) engine.Run(list);
    EXPECT_EQ(engine.ErrorCount(ge::GeError::kBadTexture), 0u) << "the engine reported: " << first;
}

inline const VtgCameraDesc kUsualCamera{5.0f,   65536.0f, -2.256f, 2.256f, -1.36f, 1.36f, 65535.0f,
                                        1.0f,   0.0f,     479.0f,  0.0f,   271.0f, 1808.0f, 1912.0f};

// One frame of the render context under the usual camera looking along +z
// (y down), with one white directional light from the upper left.
struct Frame {
    explicit Frame(Guest& m) : mem(m) {
        ctx = FrameContext();
        VtgGe__ResetState();
        VtgContext__Init(ctx, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
        VtgContext__BeginFrame(ctx);
        const VtgVector eye{0, 0, 0, 1}, dir{0, 0, 1, 0}, up{0, 1, 0, 0};
        VtgMath__MtxLookDir(&view, &eye, &dir, &up);
        camera = VtgCamera__Create(ctx, &kUsualCamera, &view);
        auto* light = mem.Alloc<VtgDirLight>(sizeof(VtgDirLight));
        *light = VtgDirLight{{-0.4f, -0.6f, -1.0f, 0}, {1, 1, 1, 1}};
        VtgLightDesc desc;
        VtgLight__InitDesc(&desc);
        desc.ambient = VtgColor{0.25f, 0.25f, 0.25f, 1};
        desc.dirCount = 1;
        desc.dirs = light;
        lights = VtgLight__CreateSet(ctx, &desc);
        packet = NewPacket();
        BindTextures();
    }
    // The pictures registered so far, as the frame's texture table.
    void BindTextures() {
        if (FrameTextures()) FrameTextures()(ctx);
    }
    VtgPacket* NewPacket() {
        VtgPacket* p = VtgPacket__Create(ctx, 0.0f);
        VtgPacket__SetCamera(p, camera);
        VtgPacket__SetLights(p, lights);
        return p;
    }
    // Ends the frame and runs its list through the engine; returns the picture.
    ge::Image Render(uint32_t clear = 0xFF302020) {
        BindTextures();
        VtgContext__EndFrame(ctx);
        for (uint32_t y = 0; y < 272; ++y)
            for (uint32_t x = 0; x < 512; ++x) std::memcpy(guest::VramBase() + (y * 512 + x) * 4, &clear, 4);
        std::memset(guest::VramBase() + 0x110000, 0, 512 * 272 * 2);
        getest::ListWriter w(mem.Alloc<uint32_t>(256));
        getest::Targets(w);
        w.Cmd(ge::kOffsetX, 1808 << 4), w.Cmd(ge::kOffsetY, 1912 << 4);  // as the display manager sets it
        w.Cmd(ge::kEnd);
        ge::Engine engine;
        RunReported(engine, {w.Start(), VtgContext__GetFrameList(ctx)});
        ge::Image img;
        ge::ReadFrame(0, 512, 3, 480, 272, true, img);
        return img;
    }
    // The pixel a world point lands on under the usual camera (the projection
    // gives -1..1 across the screen, y already down); false behind the eye.
    bool WorldToPixel(const VtgVector& world, float* x, float* y) const {
        VtgMatrix pv;
        VtgMath__MtxMul(&pv, VtgCamera__GetProjMatrix(camera), &view);
        const VtgVector at{world.x, world.y, world.z, 1.0f};
        VtgVector p;
        VtgMath__MtxApplyVec4(&p, &pv, &at);
        if (p.w <= 0.0f) return false;
        const float hw = 0.5f * (kUsualCamera.scrX1 - kUsualCamera.scrX0 + 1.0f);
        const float hh = 0.5f * (kUsualCamera.scrY1 - kUsualCamera.scrY0 + 1.0f);
        *x = hw + hw * p.x / p.w;
        *y = hh + hh * p.y / p.w;
        return true;
    }
    Guest& mem;
    VtgContext* ctx;
    VtgMatrix view;
    VtgCamera* camera;
    VtgLightSet* lights;
    VtgPacket* packet;
};

// Mean and maximum of each channel (r, g, b, a) over the pixels x0 <= x < x1,
// y0 <= y < y1 of the last rendered frame, clipped to the screen.
struct RegionProbe {
    float mean[4] = {0, 0, 0, 0};
    uint8_t max[4] = {0, 0, 0, 0};
    uint32_t pixels = 0;
};

inline RegionProbe ProbeRegion(int x0, int y0, int x1, int y1) {
    RegionProbe r;
    double sum[4] = {0, 0, 0, 0};
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < 272; ++y)
        for (int x = x0 < 0 ? 0 : x0; x < x1 && x < 480; ++x) {
            const uint32_t c = getest::Pixel(x, y);
            for (int k = 0; k < 4; ++k) {
                const uint8_t v = uint8_t(c >> (8 * k));
                sum[k] += v;
                if (v > r.max[k]) r.max[k] = v;
            }
            ++r.pixels;
        }
    for (int k = 0; k < 4 && r.pixels; ++k) r.mean[k] = float(sum[k] / r.pixels);
    return r;
}

// The pixels of a rendered frame that are not Render's clear colour.
inline uint32_t DrawnPixels(const ge::Image& img) {
    uint32_t n = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4)
        n += img.rgba[i] != 0x20 || img.rgba[i + 1] != 0x20 || img.rgba[i + 2] != 0x30;
    return n;
}

// The pixels whose colour (alpha aside) differs between two frames.
inline uint32_t DifferingPixels(const ge::Image& a, const ge::Image& b) {
    uint32_t n = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) n += std::memcmp(&a.rgba[i], &b.rgba[i], 3) != 0;
    return n;
}

}  // namespace drawtest
