// Software clipping: triangle lists and strips are classified against the clip
// volume; inside triangles are drawn from the caller's data, crossing ones are
// cut plane by plane and written inline as fans.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vtg/VtgClip.h"
#include "vtg/VtgGe.h"

namespace {

// A triangle gains at most one vertex per plane (nine), plus the closing copy.
constexpr uint32_t kMaxPolygon = 9;

// The caller's vertex data of one call, checked once.
struct Source {
    const uint8_t* vertices = nullptr;
    const uint8_t* indices = nullptr;
    uint32_t indexSize = 0;   // 0, 1 or 2
    VtgVertexLayout layout;
    uint32_t vtype = 0;
    const VtgMatrix* clip = nullptr;

    // Turns the n-th position of the draw into a vertex number; without indices they are the same.
    // The 16-bit case copies bytes so that the index data need not be aligned in host memory.
    uint32_t Entry(uint32_t n) const {
        if (indexSize == 1) return indices[n];
        if (indexSize == 2) {
            uint16_t v;
            std::memcpy(&v, indices + 2 * n, 2);
            return v;
        }
        return n;
    }
    const uint8_t* Vertex(uint32_t n) const { return vertices + size_t(Entry(n)) * layout.size; }
};

// Resolves both guest ranges up front so that Vertex can use plain pointers afterwards. Bits 11
// and 12 of the vertex type give the index size, and 3 is refused. For indexed data the vertex
// range follows from the largest index: indices 4, 9 and 7 require 10 vertices, although only
// three are drawn.
bool OpenSource(Source* s, const VtgMatrix* clip, uint32_t vtype, uint32_t count, guest::GuestAddr indexAddr,
                guest::GuestAddr vertexAddr) {
    VtgVertex__GetLayout(vtype, &s->layout);
    s->vtype = vtype;
    s->clip = clip;
    s->indexSize = vtype >> 11 & 3;
    if (s->indexSize == 3) return false;
    uint32_t vertexCount = count;
    if (s->indexSize) {
        s->indices = static_cast<const uint8_t*>(guest::FromGuestRaw(indexAddr, count * s->indexSize));
        if (!s->indices) return false;
        vertexCount = 0;
        for (uint32_t i = 0; i < count; ++i) vertexCount = std::max(vertexCount, s->Entry(i) + 1);
    }
    s->vertices = static_cast<const uint8_t*>(guest::FromGuestRaw(vertexAddr, vertexCount * s->layout.size));
    return s->vertices != nullptr;
}

// Must agree with what WriteFan writes for the same type. Texture coordinates, colour and
// position, for example, take 8 + 4 + 12 = 24 bytes.
uint32_t FloatVertexBytes(uint32_t floatType) {
    return ((floatType & 3) ? 8 : 0) + ((floatType & 0x1C) ? 4 : 0) + ((floatType & 0x60) ? 12 : 0) + 12;
}

uint32_t PackChannel(float x) { return uint32_t(std::floor(std::clamp(x, 0.0f, 1.0f) * 255.0f)); }

// Signed distance to the plane of outcode bit p: negative outside.
float PlaneDistance(const float* c, uint32_t p) {
    // Planes 0 to 2 are the upper x, y and z limits, where the result is above zero outside;
    // planes 3 to 5 are the lower limits, where it is below zero outside. The caller uses only the
    // magnitude of a ratio of two distances to the same plane, so the sign convention does not
    // affect it.
    const float q = c[p % 3];
    return p >= 3 ? q + c[3] : q - c[3];
}

// Vertices are written into the display list itself, at w + 2, inside the space that
// VtgGe__SkipData reserves; the draw command then goes after them and points back at the data.
uint32_t* WriteFan(uint32_t* w, const VtgClipVertex* poly, uint32_t n, uint32_t floatType) {
    const uint32_t bytes = FloatVertexBytes(floatType);
    uint32_t* data = w + 2;
    uint32_t* after = VtgGe__SkipData(w, n * bytes);
    float* f = reinterpret_cast<float*>(data);
    for (uint32_t i = 0; i < n; ++i) {
        const VtgClipVertex& v = poly[i];
        if (floatType & 3) *f++ = v.uv[0], *f++ = v.uv[1];
        if (floatType & 0x1C) {
            const uint32_t c = PackChannel(v.color[0]) | PackChannel(v.color[1]) << 8 |
                               PackChannel(v.color[2]) << 16 | PackChannel(v.color[3]) << 24;
            // The packed colour is copied as raw bits; assigning it to the float would convert its
            // numeric value.
            std::memcpy(f++, &c, 4);
        }
        if (floatType & 0x60) *f++ = v.normal[0], *f++ = v.normal[1], *f++ = v.normal[2];
        *f++ = v.position[0], *f++ = v.position[1], *f++ = v.position[2];
    }
    return VtgGe__DrawPrim(after, 5, floatType, n, 0, VtgGe__Addr(data));
}

// Draws a run r..e of a non-indexed strip from the caller's data; a run that
// starts on an odd triangle gets that triangle alone with its winding restored.
uint32_t* FlushRun(uint32_t* w, const Source& s, guest::GuestAddr vertexAddr, uint32_t r, uint32_t e) {
    // Both r and e are inclusive vertex numbers, so fewer than three vertices draw nothing. For r
    // = 3 and e = 7, vertices 3, 5, 4 are copied inline as one triangle, then vertices 4 to 7 are
    // drawn as a strip starting on an even triangle. Had e been 5, only two vertices would remain
    // and the second draw is skipped.
    if (e < r + 2) return w;
    uint32_t n = e - r + 1;
    const uint32_t size = s.layout.size;
    if (r & 1) {
        uint8_t* copy = reinterpret_cast<uint8_t*>(w + 2);
        w = VtgGe__SkipData(w, 3 * size);
        std::memcpy(copy, s.Vertex(r), size);
        std::memcpy(copy + size, s.Vertex(r + 2), size);
        std::memcpy(copy + 2 * size, s.Vertex(r + 1), size);
        w = VtgGe__DrawPrim(w, 4, s.vtype, 3, 0, guest::ToGuest(copy));
        ++r, --n;
    }
    if (n >= 3) w = VtgGe__DrawPrim(w, 4, s.vtype, n, 0, vertexAddr + r * size);
    return w;
}

// Holds the last three vertices of a strip, vertex i in slot i % 3, so each new vertex replaces
// the oldest. For i = 3 the slots hold vertices 3, 1, 2, a rotation of 1, 2, 3; rotation keeps the
// winding, so only the parity of i decides whether to reverse.
struct Slots {
    VtgClipVertex v[3];
    uint32_t code[3];
    const uint8_t* src[3];

    // Handles the position only and keeps the source pointer; the other attributes are read by
    // Decode, which is called just for triangles that get cut.
    void Load(const Source& s, uint32_t k, uint32_t n) {
        src[k] = s.Vertex(n);
        code[k] = VtgClip__TransformVertex(&v[k], s.clip, src[k], &s.layout, s.vtype);
    }
    void Decode(const Source& s) {
        for (int k = 0; k < 3; ++k) VtgVertex__Decode(&v[k].position[0], src[k], &s.layout, s.vtype);
    }
    // Nonzero when all three vertices lie beyond one common plane, so no part of the triangle can
    // be visible. Or() being 0 means that no vertex is beyond a plane.
    uint32_t And() const { return code[0] & code[1] & code[2]; }
    uint32_t Or() const { return code[0] | code[1] | code[2]; }
};

}  // namespace

// Bits 0 to 2 flag x, y, z above |w| and bits 3 to 5 flag them below -|w|. For (3, 0, -5, 2) bits
// 0 and 5 are set, giving 0x21. The comparisons are strict, so a point exactly on a plane counts
// as inside.
uint32_t VtgClip__Outcode(const float* c) {
    const float a = std::fabs(c[3]);
    return uint32_t(c[0] > a) | uint32_t(c[1] > a) << 1 | uint32_t(c[2] > a) << 2 | uint32_t(c[0] < -a) << 3 |
           uint32_t(c[1] < -a) << 4 | uint32_t(c[2] < -a) << 5;
}

uint32_t VtgClip__TransformVertex(VtgClipVertex* out, const VtgMatrix* clip, const uint8_t* vertex,
                                  const VtgVertexLayout* layout, uint32_t vtype) {
    float p[3];
    VtgVertex__DecodePosition(p, vertex, layout, vtype);
    out->position[0] = p[0], out->position[1] = p[1], out->position[2] = p[2], out->position[3] = 1.0f;
    const float* m = clip->data();
    // The matrix is stored by columns with the translation in elements 12 to 14, which are added
    // unscaled because the input w is 1.
    for (int i = 0; i < 4; ++i) out->clip[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i];
    return VtgClip__Outcode(out->clip);
}

// Treats the vertex as one run of 20 floats from position to clip, so the struct must stay five
// consecutive float[4] arrays. Interpolating clip along with the rest spares a new matrix
// transform for each cut point.
void VtgClip__LerpVertex(VtgClipVertex* out, const VtgClipVertex* a, const VtgClipVertex* b, float t) {
    const float* fa = &a->position[0];
    const float* fb = &b->position[0];
    float* o = &out->position[0];
    for (int i = 0; i < 20; ++i) o[i] = fa[i] * t + fb[i] * (1.0f - t);
}

// Cuts the polygon by one plane at a time, reading from one buffer and writing to the other, then
// swapping them. Outcodes travel with the vertices, and their union tells which later planes still
// need a pass.
uint32_t* VtgClip__ClipTriangle(uint32_t* w, const VtgClipVertex* v, uint32_t floatType, uint32_t reverse) {
    VtgClipVertex buf[2][kMaxPolygon + 1];
    uint32_t codes[2][kMaxPolygon + 1];
    VtgClipVertex* in = buf[0];
    uint32_t* inCode = codes[0];
    in[0] = v[0];
    in[1] = reverse ? v[2] : v[1];
    in[2] = reverse ? v[1] : v[2];
    uint32_t n = 3, all = 0;
    for (uint32_t i = 0; i < n; ++i) all |= inCode[i] = VtgClip__Outcode(in[i].clip);
    int which = 0;
    for (int p = 5; p >= 0; --p) {
        const uint32_t bit = 1u << p;
        if (!(all & bit)) continue;  // every vertex inside: the pass changes nothing
        // The first vertex is repeated at the end so that the closing edge can be read as in[e]
        // and in[e + 1] like the others; this is what the extra array element is for.
        in[n] = in[0], inCode[n] = inCode[0];
        VtgClipVertex* out = buf[which ^ 1];
        uint32_t* outCode = codes[which ^ 1];
        uint32_t m = 0;
        all = 0;
        auto emit = [&](const VtgClipVertex& x, uint32_t code) {
            // Rounding could in principle add a vertex a convex cut would not.
            if (m == kMaxPolygon) return;
            out[m] = x, outCode[m] = code, all |= code, ++m;
        };
        for (uint32_t e = 0; e < n; ++e) {
            const VtgClipVertex& prev = in[e];
            const VtgClipVertex& next = in[e + 1];
            const bool prevOut = inCode[e] & bit, nextOut = inCode[e + 1] & bit;
            if (!prevOut) emit(prev, inCode[e]);
            if (prevOut != nextOut) {
                const float dp = PlaneDistance(prev.clip, uint32_t(p));
                const float dn = PlaneDistance(next.clip, uint32_t(p));
                VtgClipVertex x;
                // The factor weights the first argument, next. With distances 1 for prev and -3
                // for next it is |1 / -4| = 0.25, and 0.25 * -3 + 0.75 * 1 = 0 puts the new vertex
                // on the plane.
                VtgClip__LerpVertex(&x, &next, &prev, std::fabs(dp / (dn - dp)));
                // The new vertex lies on plane p, but rounding may leave it slightly beyond;
                // clearing the bit makes it count as inside.
                emit(x, VtgClip__Outcode(x.clip) & ~bit);
            }
        }
        if (m == 0) return w;
        which ^= 1;
        in = out, inCode = outCode, n = m;
    }
    return WriteFan(w, in, n, floatType);
}

// Any primitive other than 3 is handled as a strip. With fewer than three vertices, or when the
// source ranges cannot be resolved, w is returned unchanged.
uint32_t* VtgClip__DrawTriangles(uint32_t* w, const VtgMatrix* clip, uint32_t primitive, uint32_t vtype,
                                 uint32_t count, guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr) {
    Source s;
    if (count < 3 || !OpenSource(&s, clip, vtype, count, indexAddr, vertexAddr)) return w;
    const uint32_t floatType = s.layout.floatType;
    Slots sl;
    if (primitive == 3) {
        // The division drops an incomplete last triangle: a count of 8 draws two.
        for (uint32_t t = 0; t < count / 3; ++t) {
            for (uint32_t k = 0; k < 3; ++k) sl.Load(s, k, 3 * t + k);
            if (sl.And()) continue;
            if (sl.Or()) {
                sl.Decode(s);
                w = VtgClip__ClipTriangle(w, sl.v, floatType, 0);
            } else if (s.indexSize) {
                w = VtgGe__DrawPrim(w, 3, vtype, 3, indexAddr + 3 * t * s.indexSize, vertexAddr);
            } else {
                w = VtgGe__DrawPrim(w, 3, vtype, 3, 0, vertexAddr + 3 * t * s.layout.size);
            }
        }
        return w;
    }
    // Indexed strips are not gathered into runs; each triangle that is kept is drawn or cut on its
    // own.
    if (s.indexSize) {
        for (uint32_t i = 0; i < count; ++i) {
            sl.Load(s, i % 3, i);
            // The first two vertices only fill their slots. The test on i has to come first,
            // because And() reads all three codes and the third is not set before i = 2.
            if (i < 2 || sl.And()) continue;
            if (sl.Or()) {
                sl.Decode(s);
                w = VtgClip__ClipTriangle(w, sl.v, floatType, i & 1);
            } else if (i & 1) {
                // An odd triangle drawn alone would lose the strip's winding
                // flip: draw it from its indices written inline, last two swapped.
                uint8_t* copy = reinterpret_cast<uint8_t*>(w + 2);
                const uint32_t is = s.indexSize;
                w = VtgGe__SkipData(w, 3 * is);
                std::memcpy(copy, s.indices + (i - 2) * is, is);
                std::memcpy(copy + is, s.indices + i * is, is);
                std::memcpy(copy + 2 * is, s.indices + (i - 1) * is, is);
                w = VtgGe__DrawPrim(w, 4, vtype, 3, guest::ToGuest(copy), vertexAddr);
            } else {
                w = VtgGe__DrawPrim(w, 4, vtype, 3, indexAddr + (i - 2) * s.indexSize, vertexAddr);
            }
        }
        return w;
    }
    // r is the first vertex of the run not yet drawn. With 6 vertices and only the triangle ending
    // at vertex 3 crossing, vertices 0 to 2 are flushed, triangle 1, 2, 3 is cut, and the run
    // restarts at 2, so the last flush draws 2 to 5.
    uint32_t r = 0;
    sl.Load(s, 0, 0);
    sl.Load(s, 1, 1);
    for (uint32_t i = 2; i < count; ++i) {
        sl.Load(s, i % 3, i);
        if (sl.Or() == 0 || sl.And() != 0) continue;  // a wholly outside triangle stays in the run
        w = FlushRun(w, s, vertexAddr, r, i - 1);
        sl.Decode(s);
        w = VtgClip__ClipTriangle(w, sl.v, floatType, i & 1);
        r = i - 1;
    }
    // Draws what follows the last cut. If the final triangle was the one cut, r is count - 2 and
    // FlushRun adds nothing.
    return FlushRun(w, s, vertexAddr, r, count - 1);
}
