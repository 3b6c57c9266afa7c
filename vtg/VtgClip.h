// Vertex decoding and the software clipping path: geometry that may cross the
// view volume is drawn by the GE where it can be and cut into inline fans where not.
#pragma once

#include <cstdint>

#include "platform/GuestMemory.h"
#include "vtg/VtgMath.h"

// Where each attribute of a GE vertex type sits. Every attribute is aligned to
// its own component size (weights first), as the GE reads them; the vertex
// size is rounded up to the largest component size and a morphing vertex is
// that many consecutive copies.
struct VtgVertexLayout {
    uint8_t weightOffset, texOffset, colorOffset, normalOffset, positionOffset;
    uint8_t largest;       // A: the largest component size
    uint16_t oneSize;      // one copy
    uint32_t size;         // the stride: oneSize x morph count
    uint32_t floatType;    // float vertex type of the clipped output
};

// The working vertex of the software path.
struct alignas(16) VtgClipVertex {
    float position[4];     // own coordinates, w = 1
    float normal[4];
    float uv[4];
    float color[4];        // 0..1
    float clip[4];         // clip-space x, y, z, w
};
static_assert(sizeof(VtgClipVertex) == 80);

void VtgVertex__GetLayout(uint32_t vtype, VtgVertexLayout* out);
// Vertex size in bytes; the float vertex type and A when asked for.
uint32_t VtgVertex__GetFloatLayout(uint32_t vtype, uint32_t* floatType, uint32_t* largest);
// Texture coordinates into out[8..9], colour into out[12..15], normal into
// out[4..6]; absent attributes leave their floats as they were.
void VtgVertex__Decode(float* out, const uint8_t* vertex, const VtgVertexLayout* layout, uint32_t vtype);
// The position in any format (8- and 16-bit scaled as the GE scales them).
void VtgVertex__DecodePosition(float* out, const uint8_t* vertex, const VtgVertexLayout* layout, uint32_t vtype);
const uint8_t* VtgVertex__DecodeVector(float* out, const uint8_t* p, uint32_t count, uint32_t format,
                                       uint32_t isUnsigned);
const uint8_t* VtgVertex__DecodeColor(float* out, const uint8_t* p, uint32_t format);
void VtgVertex__DecodeColor565(float* out, uint16_t c, float alpha);
void VtgVertex__DecodeColor5551(float* out, uint16_t c, float alpha);
void VtgVertex__DecodeColor4444(float* out, uint16_t c);

uint32_t VtgClip__Outcode(const float* clip);
uint32_t VtgClip__TransformVertex(VtgClipVertex* out, const VtgMatrix* clip, const uint8_t* vertex,
                                  const VtgVertexLayout* layout, uint32_t vtype);
// out = a x t + b x (1 - t), all twenty floats.
void VtgClip__LerpVertex(VtgClipVertex* out, const VtgClipVertex* a, const VtgClipVertex* b, float t);
// Cuts the triangle v[0..2] (v[0], v[2], v[1] when reverse) against the six
// planes and writes the rest as an inline fan; w unchanged when nothing is left.
uint32_t* VtgClip__ClipTriangle(uint32_t* w, const VtgClipVertex* v, uint32_t floatType, uint32_t reverse);
// Triangle lists (3) and strips (4) through the software path.
uint32_t* VtgClip__DrawTriangles(uint32_t* w, const VtgMatrix* clip, uint32_t primitive, uint32_t vtype,
                                 uint32_t count, guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr);

// The draw call for geometry that may cross the view: the clip matrix maps the
// vertices' own coordinates to the clip space the GE will draw them in.
uint32_t* VtgDraw__Prim(uint32_t* w, const VtgMatrix* clip, uint32_t primitive, uint32_t vtype, uint32_t count,
                        guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr);
