// Test helpers for the 3D library's files: a copy of writer output in guest
// memory, and the sample model the model tests share.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/CMHeapMng.h"
#include "tools/writers/VtgWriter.h"

// Writer output copied into guest memory, from the game heap (under the
// sanitizers operator new is not the game's).
struct GuestCopy {
    explicit GuestCopy(const std::vector<uint8_t> &bytes)
        : size(uint32_t(bytes.size())), p(static_cast<uint8_t *>(GetHeapMng()->Alloc(size ? size : 1, 16, 1)))
    {
        std::memcpy(p, bytes.data(), bytes.size());
    }
    ~GuestCopy() { GetHeapMng()->Free(p); }
    GuestCopy(const GuestCopy &) = delete;
    GuestCopy &operator=(const GuestCopy &) = delete;
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(p, p + size); }
    template <class T>
    T *As() const { return reinterpret_cast<T *>(p); }

    uint32_t size;
    uint8_t *p;
};

// 2 materials of 2 layers, 1 rigid mesh with 2 strips, 3 chained nodes.
inline writers::ModelDesc SampleModel()
{
    using namespace writers;
    ModelDesc d;
    d.materials = {{"mat_a", {{"tex0", 2, false}, {"tex1", 16, true}}}, {"mat_b", {{"", 2, false}, {"tex1", 2, false}}}};
    DrawItemDesc a{0x11, 3, 3, false, true};
    DrawItemDesc b{0x11, 4, 4, false, true};
    DrawItemDesc c{0x12, 6, 3, true, true};
    DrawItemDesc none{0x11, 3, 3, false, false};
    PrimitiveDesc prim{0, {StripDesc{{{a}, {b, c}}}, StripDesc{{{none}}}}};
    d.meshes = {{"body", {GroupDesc{prim}}, {}}};
    d.nodes = {{"n0", -1, Translation(1, 0, 0), {}},
               {"n1", 0, Translation(0, 2, 0), {{"body", 0}}},
               {"n2", 1, Translation(0, 0, 3), {}}};
    d.textureNames = {"tex0", "tex1"};
    d.centre[0] = 1, d.centre[1] = 2, d.centre[2] = 3;
    d.radius = 4;
    d.headerCount = 7;
    return d;
}
