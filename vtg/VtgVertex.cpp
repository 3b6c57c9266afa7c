// Vertex decoding: GE vertex layouts and the conversion of any plain vertex
// format into the floats of the software clipping path.
#include <algorithm>
#include <cstring>

#include "vtg/VtgClip.h"

namespace {

// Derives the byte layout of a GE vertex from its vtype word and turns the parts into floats.
// VtgVertex__GetLayout comes first; the decoders need its result together with the same vtype.
// With one output array, position lands at float 0, normal at 4, texture coordinates at 8 and
// colour at 12. A part that vtype leaves out keeps what the output held, so defaults must be set
// beforehand.
constexpr uint32_t kCompSize[4] = {0, 1, 2, 4};

uint32_t ColorSize(uint32_t format) { return format == 7 ? 4 : (format >= 4 ? 2 : 0); }

uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

}  // namespace

void VtgVertex__GetLayout(uint32_t vtype, VtgVertexLayout* out) {
    const uint32_t tex = vtype & 3, col = vtype >> 2 & 7, nrm = vtype >> 5 & 3, pos = vtype >> 7 & 3;
    const uint32_t wgt = vtype >> 9 & 3;
    uint32_t at = 0, largest = 1;
    auto place = [&](uint32_t comp, uint32_t count) -> uint8_t {
        // A missing part also gets offset 0, so presence must be read from vtype, not from the
        // offset.
        if (comp == 0) return 0;
        at = AlignUp(at, comp);
        const uint32_t start = at;
        at += comp * count;
        largest = std::max(largest, comp);
        return static_cast<uint8_t>(start);
    };
    *out = VtgVertexLayout{};
    // The calls follow the GE's order in memory: weights, texture, colour, normal, position. For
    // 8-bit texture coordinates, 8888 colour and float position the offsets are 0, 4 and 8, and
    // the size is 20.
    out->weightOffset = place(kCompSize[wgt], (vtype >> 14 & 7) + 1);
    out->texOffset = place(kCompSize[tex], 2);
    out->colorOffset = place(ColorSize(col), 1);
    out->normalOffset = place(kCompSize[nrm], 3);
    out->positionOffset = place(kCompSize[pos], 3);
    out->largest = static_cast<uint8_t>(largest);
    // Padding to the largest component keeps the next vertex aligned: 8888 colour with 16-bit
    // position takes 10 bytes and becomes 12.
    out->oneSize = static_cast<uint16_t>(AlignUp(at, largest));
    // Bits 18-20 hold the number of morph copies less one, stored one after another.
    out->size = out->oneSize * ((vtype >> 18 & 7) + 1);
    // Position is always float, present colours become 8888, and weights and morph copies are
    // dropped.
    out->floatType = 0x180 | (nrm ? 0x60 : 0) | (ColorSize(col) ? 0x1C : 0) | (tex ? 0x03 : 0);
}

uint32_t VtgVertex__GetFloatLayout(uint32_t vtype, uint32_t* floatType, uint32_t* largest) {
    VtgVertexLayout l;
    VtgVertex__GetLayout(vtype, &l);
    if (floatType) *floatType = l.floatType;
    if (largest) *largest = l.largest;
    // This is the stride of the source vertex, morph copies included, not of the float format.
    return l.size;
}

const uint8_t* VtgVertex__DecodeVector(float* out, const uint8_t* p, uint32_t count, uint32_t format,
                                       uint32_t isUnsigned) {
    for (uint32_t i = 0; i < count; ++i) {
        switch (format) {
            // Signed bytes run from -1 to just below 1, unsigned ones from 0 to just below 2.
            case 1: out[i] = (isUnsigned ? float(p[i]) : float(int8_t(p[i]))) * (1.0f / 128.0f); break;
            case 2: {
                uint16_t u;
                std::memcpy(&u, p + 2 * i, 2);
                out[i] = (isUnsigned ? float(u) : float(int16_t(u))) * (1.0f / 32768.0f);
                break;
            }
            case 3: std::memcpy(out + i, p + 4 * i, 4); break;
            // Format 0 reads and writes nothing and returns p unchanged.
            default: return p;
        }
    }
    return p + count * kCompSize[format & 3];
}

void VtgVertex__DecodeColor565(float* out, uint16_t c, float alpha) {
    out[0] = float(c & 31) * (1.0f / 31.0f);
    out[1] = float(c >> 5 & 63) * (1.0f / 63.0f);
    out[2] = float(c >> 11 & 31) * (1.0f / 31.0f);
    out[3] = alpha;
}

void VtgVertex__DecodeColor5551(float* out, uint16_t c, float alpha) {
    out[0] = float(c & 31) * (1.0f / 31.0f);
    out[1] = float(c >> 5 & 31) * (1.0f / 31.0f);
    out[2] = float(c >> 10 & 31) * (1.0f / 31.0f);
    // The top bit selects between the given alpha and 0.
    out[3] = (c & 0x8000) ? alpha : 0.0f;
}

void VtgVertex__DecodeColor4444(float* out, uint16_t c) {
    for (int i = 0; i < 4; ++i) out[i] = float(c >> (4 * i) & 15) * (1.0f / 15.0f);
}

const uint8_t* VtgVertex__DecodeColor(float* out, const uint8_t* p, uint32_t format) {
    uint16_t c;
    switch (format) {
        case 4: std::memcpy(&c, p, 2); VtgVertex__DecodeColor565(out, c, 1.0f); return p + 2;
        case 5: std::memcpy(&c, p, 2); VtgVertex__DecodeColor5551(out, c, 1.0f); return p + 2;
        case 6: std::memcpy(&c, p, 2); VtgVertex__DecodeColor4444(out, c); return p + 2;
        case 7:
            for (int i = 0; i < 4; ++i) out[i] = float(p[i]) * (1.0f / 255.0f);
            return p + 4;
        default: return p;
    }
}

void VtgVertex__Decode(float* out, const uint8_t* vertex, const VtgVertexLayout* layout, uint32_t vtype) {
    // Texture coordinates are read as unsigned, normals as signed. Position is left to
    // VtgVertex__DecodePosition.
    VtgVertex__DecodeVector(out + 8, vertex + layout->texOffset, 2, vtype & 3, 1);
    VtgVertex__DecodeColor(out + 12, vertex + layout->colorOffset, vtype >> 2 & 7);
    VtgVertex__DecodeVector(out + 4, vertex + layout->normalOffset, 3, vtype >> 5 & 3, 0);
}

void VtgVertex__DecodePosition(float* out, const uint8_t* vertex, const VtgVertexLayout* layout, uint32_t vtype) {
    VtgVertex__DecodeVector(out, vertex + layout->positionOffset, 3, vtype >> 7 & 3, 0);
}
