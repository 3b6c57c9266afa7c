// Collision files from triangle meshes: a median-split box tree whose child
// boxes are quantised against their parent's (already quantised) box, so the
// boxes the queries derive always hold their triangles.
#include "tools/writers/VtgCollisionWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/writers/ImageBuilder.h"

namespace writers {
namespace {

using V3 = std::array<float, 3>;

// An axis-aligned box as a centre and half extents, the form in which the shape record stores its
// root box.
struct Box {
    V3 centre, ext;
};

// Holds the state for one shape's tree. Node appends leaf triangles to triBytes as it recurses,
// and the caller copies them into the triangles blob after the root call returns, so each shape
// needs its own Builder.
struct Builder {
    ImageBuilder &img;
    const CollisionMeshDesc &mesh;
    int triangles;      // blob of the shape's triangle records, in tree order
    std::vector<uint8_t> triBytes;

    // Needs at least one triangle: with none, lo and hi stay infinite and no usable centre comes
    // out.
    Box Bounds(const std::vector<uint32_t> &tris) const
    {
        V3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
        for (uint32_t t : tris)
            for (int k = 0; k < 3; k++)
                for (int a = 0; a < 3; a++) {
                    float v = mesh.vertices[mesh.triangles[t][size_t(k)]][size_t(a)];
                    lo[size_t(a)] = std::min(lo[size_t(a)], v), hi[size_t(a)] = std::max(hi[size_t(a)], v);
                }
        Box b;
        for (size_t a = 0; a < 3; a++) b.centre[a] = (lo[a] + hi[a]) / 2, b.ext[a] = (hi[a] - lo[a]) / 2;
        return b;
    }

    // The quantised bytes of a child box inside parent, and the box they give.
    Box Quantise(const Box &parent, const Box &want, uint8_t out[6]) const
    {
        Box got;
        for (size_t a = 0; a < 3; a++) {
            float pe = parent.ext[a];
            // The centre is stored in steps of 1/127 of the parent's half extent. With parent
            // centre 0 and extent 10, a wanted centre of 2.5 gives 31.75, rounded to 32, which
            // stands for about 2.52.
            float off = pe > 0 ? std::round((want.centre[a] - parent.centre[a]) / pe * 127.0f) : 0.0f;
            off = std::clamp(off, -127.0f, 127.0f);
            got.centre[a] = parent.centre[a] + pe * (off / 127.0f);
            // Rounding moved the centre, so the half extent grows by the same distance to still
            // reach the far side of the wanted box.
            float need = want.ext[a] + std::fabs(want.centre[a] - got.centre[a]);
            // Rounds up and adds one step against float error. Continuing the example with a
            // wanted extent of 2.5, need is about 2.52, v becomes 34 and the extent about 2.68.
            // While pe is positive v is at least 1, so a flat part still leaves its children an
            // extent to divide by.
            float v = pe > 0 ? std::ceil(need / pe * 127.0f * 1.0001f) + 1.0f : 0.0f;
            v = std::clamp(v, 0.0f, 255.0f);
            got.ext[a] = pe * (v / 127.0f);
            // The offset is a signed byte, so -32 is stored as 0xE0; the extent below is unsigned
            // and can reach 255/127, about twice the parent's.
            out[a] = uint8_t(int8_t(off));
            out[3 + a] = uint8_t(v);
        }
        return got;
    }

    // Writes node contents (count and children) at (blob, at) for tris in box.
    void Node(int blob, uint32_t at, std::vector<uint32_t> tris, const Box &box)
    {
        // The top bit of the count marks a leaf and the low bits hold its number of triangles; 3
        // triangles give 0x8003.
        if (tris.size() <= mesh.leafSize) {
            Put16(img.Bytes(blob), at, uint16_t(0x8000 | tris.size()));
            if (tris.empty()) return;
            // The leaf points at its first triangle by byte position in the shared blob, so this
            // has to run before its triangles are appended. Each takes 8 bytes: a leaf that
            // follows 5 triangles starts at 40.
            img.Fix(blob, at + 8, triangles, -1, int32_t(triBytes.size()));
            for (uint32_t t : tris)
                for (uint16_t v : mesh.triangles[t]) triBytes.push_back(uint8_t(v)), triBytes.push_back(uint8_t(v >> 8));
            return;
        }
        Box b = Bounds(tris);
        size_t axis = size_t(std::max_element(b.ext.begin(), b.ext.end()) - b.ext.begin());
        auto centroid = [&](uint32_t t) {
            float s = 0;
            // The sum of the three corners orders triangles just as their mean would, so the
            // division is left out.
            for (int k = 0; k < 3; k++) s += mesh.vertices[mesh.triangles[t][size_t(k)]][axis];
            return s;
        };
        std::sort(tris.begin(), tris.end(), [&](uint32_t x, uint32_t y) { return centroid(x) < centroid(y); });
        // Splitting by count rather than by position keeps both parts non-empty for two or more
        // triangles, even when all centroids coincide.
        size_t half = tris.size() / 2;
        std::vector<uint32_t> parts[2] = {{tris.begin(), tris.begin() + long(half)}, {tris.begin() + long(half), tris.end()}};
        // Both children share one array of 12-byte nodes: the count at 0, the six box bytes at 2
        // and an offset at 8.
        int array = img.Add(std::vector<uint8_t>(24, 0), 4);
        Put16(img.Bytes(blob), at, 2);
        img.Fix(blob, at + 8, array, -1);
        for (uint32_t i = 0; i < 2; i++) {
            uint8_t q[6];
            // The child is quantised against the box as it reads back, not the exact bounds, and
            // the result is passed down. Using exact bounds here would let rounding errors add up
            // with depth.
            Box child = Quantise(box, Bounds(parts[i]), q);
            std::memcpy(img.Bytes(array).data() + i * 12 + 2, q, 6);
            Node(array, i * 12, parts[i], child);
        }
    }
};

void PutVec(std::vector<uint8_t> &b, uint32_t at, const V3 &v, float w)
{
    for (uint32_t i = 0; i < 3; i++) PutF(b, at + i * 4, v[i]);
    PutF(b, at + 12, w);
}

}  // namespace

std::vector<uint8_t> WriteCollisionMesh(const CollisionFileDesc &desc)
{
    ImageBuilder img;
    std::vector<uint8_t> head(32, 0);
    std::memcpy(head.data(), "VTG_VTC", 8);
    head[16] = 1;
    head[17] = desc.attributeStride;
    head[18] = desc.twoSided;
    // Appended straight after the 32 header bytes, which puts the attribute table at offset 32.
    head.insert(head.end(), desc.attributeValues.begin(), desc.attributeValues.end());
    int h = img.Add(head, 16);
    Put16(img.Bytes(h), 20, uint16_t(desc.groups.size()));
    Put16(img.Bytes(h), 22, uint16_t(desc.names.size()));
    if (!desc.groups.empty()) {
        int groups = img.Add(std::vector<uint8_t>(desc.groups.size() * 12, 0), 4);
        img.Fix(h, 24, groups, -1);
        for (size_t i = 0; i < desc.groups.size(); i++) {
            const CollisionGroupDesc &g = desc.groups[i];
            uint32_t at = uint32_t(i * 12);
            img.Fix(groups, at, img.AddString(g.name), -1);
            Put16(img.Bytes(groups), at + 4, uint16_t(g.shapes.size()));
            Put16(img.Bytes(groups), at + 6, g.collidable);
            if (g.shapes.empty()) continue;
            int shapes = img.Add(std::vector<uint8_t>(g.shapes.size() * 48, 0), 16);
            img.Fix(groups, at + 8, shapes, -1);
            for (size_t j = 0; j < g.shapes.size(); j++) {
                const CollisionMeshDesc &m = g.shapes[j];
                uint32_t s = uint32_t(j * 48);
                std::vector<uint8_t> verts(m.vertices.size() * 16, 0);
                for (size_t v = 0; v < m.vertices.size(); v++) PutVec(verts, uint32_t(v * 16), m.vertices[v], 1.0f);
                img.Fix(shapes, s + 44, img.Add(verts, 16), -1);
                if (!m.attributeRecords.empty()) {
                    std::vector<uint8_t> rec(m.attributeRecords.size() * 8);
                    std::memcpy(rec.data(), m.attributeRecords.data(), rec.size());
                    img.Fix(shapes, s + 36, img.Add(rec, 4), -1);
                }
                std::vector<uint32_t> all(m.triangles.size());
                for (uint32_t t = 0; t < all.size(); t++) all[t] = t;
                // The root's six box bytes stay zero, because its box is stored as floats in the
                // shape record.
                int root = img.Add(std::vector<uint8_t>(12, 0), 4);
                // Added empty so that leaves can refer to it while the tree is built; its bytes
                // are filled in after Node returns.
                int tris = img.Add({}, 4);
                Builder b{img, m, tris, {}};
                Box box = all.empty() ? Box{{0, 0, 0}, {1, 1, 1}} : b.Bounds(all);
                for (float &e : box.ext) e = e * 1.001f + 0.001f;   // flat meshes still get a box to quantise in
                PutVec(img.Bytes(shapes), s + 0, box.centre, 0.0f);
                PutVec(img.Bytes(shapes), s + 16, box.ext, 0.0f);
                Put32(img.Bytes(shapes), s + 32, m.attribute);
                img.Fix(shapes, s + 40, root, -1);
                b.Node(root, 0, all, box);
                img.Bytes(tris) = b.triBytes;
            }
        }
    }
    if (!desc.names.empty()) {
        int list = img.Add(std::vector<uint8_t>(desc.names.size() * 4, 0), 4);
        img.Fix(h, 28, list, -1);
        for (size_t i = 0; i < desc.names.size(); i++) img.Fix(list, uint32_t(i * 4), img.AddString(desc.names[i]), -1);
    }
    return img.Build();
}

}  // namespace writers
