// Immediate primitives: screen-space rectangles, triangles, lines and points,
// 3D strips from vertex arrays, camera-facing billboards and debug shapes. Each
// writes its vertices inline and returns the address after what it wrote.
#pragma once

#include <cstdint>

#include "platform/GuestMemory.h"
#include "vtg/VtgMath.h"

struct VtgPacket;

// Screen mapping of float points: trunc(p x scale + offset).
void VtgPrim__SetScreenScale(const VtgVector* scale);
void VtgPrim__SetScreenOffset(const VtgVector* offset);
void VtgPrim__ResetScreenMapping();  // scale 1, offset 0

// Through-mode vertex writers; each returns the byte after the vertex.
uint8_t* VtgPrim__PutVertex(uint8_t* out, const VtgVector* p);
uint8_t* VtgPrim__PutTexVertex(uint8_t* out, const VtgVector* uv, const VtgVector* p);
uint8_t* VtgPrim__PutColorVertex(uint8_t* out, const VtgColor* c, const VtgVector* p);
uint8_t* VtgPrim__PutTexColorVertex(uint8_t* out, const VtgVector* uv, const VtgColor* c, const VtgVector* p);

// Screen-space primitives; uv pairs are the x and y of a vector.
uint32_t* VtgPrim__DrawRect(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgColor* c);
uint32_t* VtgPrim__DrawTexturedRect(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgVector* uva,
                                    const VtgVector* uvb, const VtgColor* c);
uint32_t* VtgPrim__DrawTriangle(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgVector* d,
                                const VtgColor* c);
uint32_t* VtgPrim__DrawTexturedTriangle(uint32_t* w, const VtgVector* p, const VtgVector* uv, const VtgColor* c);
uint32_t* VtgPrim__DrawGouraudTriangle(uint32_t* w, const VtgVector* p, const VtgColor* c);
uint32_t* VtgPrim__DrawGouraudTexturedTriangle(uint32_t* w, const VtgVector* p, const VtgVector* uv,
                                               const VtgColor* c);
uint32_t* VtgPrim__DrawLine(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgColor* c);
uint32_t* VtgPrim__DrawTexturedLine(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgVector* uva,
                                    const VtgVector* uvb, const VtgColor* c);
uint32_t* VtgPrim__DrawGouraudLine(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgColor* ca,
                                   const VtgColor* cb);
uint32_t* VtgPrim__DrawGouraudTexturedLine(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgVector* uva,
                                           const VtgVector* uvb, const VtgColor* ca, const VtgColor* cb);
uint32_t* VtgPrim__DrawPoint(uint32_t* w, const VtgVector* p, const VtgColor* c);
uint32_t* VtgPrim__DrawTexturedPoint(uint32_t* w, const VtgVector* p, const VtgVector* uv, const VtgColor* c);
// Depth-only clear of the whole 480 x 272 screen.
uint32_t* VtgPrim__ClearDepth(uint32_t* w);

// 3D drawing. Arrays hold 16 bytes per element; absent arrays are null.
uint32_t* VtgPrim__Begin3D(uint32_t* w, VtgPacket* packet, uint8_t texturing);
uint32_t* VtgPrim__End3D(uint32_t* w);
uint32_t* VtgPrim__SetWorldMatrix(uint32_t* w, const VtgMatrix* m);
uint32_t* VtgPrim__WriteVertexArrays(uint32_t* w, guest::GuestAddr* outVertices, uint32_t first, uint32_t count,
                                     const VtgVector* positions, const VtgVector* normals, const VtgColor* colors,
                                     const VtgVector* uvs);
uint32_t* VtgPrim__DrawStripArraysLit(uint32_t* w, uint32_t count, const VtgVector* positions,
                                      const VtgVector* normals, const VtgColor* colors, const VtgVector* uvs,
                                      const uint8_t* breaks, uint8_t clipping, const VtgMatrix* clip);
uint32_t* VtgPrim__DrawStripArrays(uint32_t* w, uint32_t count, const VtgVector* positions, const VtgColor* colors,
                                   const VtgVector* normals, const uint8_t* breaks, uint8_t clipping,
                                   const VtgMatrix* clip);
uint32_t* VtgPrim__DrawLineStripArrays(uint32_t* w, uint32_t count, const VtgVector* positions,
                                       const VtgVector* normals, const VtgColor* colors, const VtgVector* uvs,
                                       const uint8_t* breaks);
uint32_t* VtgPrim__DrawStrip3D(uint32_t* w, const VtgMatrix* world, uint32_t count, const VtgVector* normals,
                               const VtgColor* colors, const VtgVector* positions, const uint8_t* breaks);
uint32_t* VtgPrim__DrawStrip3DFlat(uint32_t* w, const VtgMatrix* world, uint32_t count, const VtgVector* normals,
                                   const VtgColor* color, const VtgVector* positions, const uint8_t* breaks);
uint32_t* VtgPrim__DrawLineStrip3DColors(uint32_t* w, uint32_t unused, const VtgMatrix* world, uint32_t count,
                                         const VtgVector* uvs, const VtgColor* colors, const VtgVector* positions,
                                         const uint8_t* breaks);
uint32_t* VtgPrim__DrawLineStrip3D(uint32_t* w, uint32_t unused, const VtgMatrix* world, uint32_t count,
                                   const VtgColor* color, const VtgVector* positions, const uint8_t* breaks);
uint32_t* VtgPrim__EmitVertexDraw(uint32_t* w, uint32_t primitive, uint32_t vtype, uint32_t count,
                                  guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr);
uint32_t* VtgPrim__DrawSpline(uint32_t* w, uint32_t vtype, uint32_t uCount, uint32_t vCount, uint32_t uEdges,
                              uint32_t vEdges, guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr);
uint32_t* VtgPrim__LoadMatrix(uint32_t* w, uint32_t kind, const VtgMatrix* m);
uint32_t* VtgPrim__DrawBuiltinPatch(uint32_t* w, const VtgVector* position, const VtgColor* c);

// The strips that break flags cut a run of count vertices into: calls
// fn(first, n) for each; minimum 3 vertices (2 for line strips).
template <class Fn>
void VtgPrim__ForEachStrip(uint32_t count, const uint8_t* breaks, uint32_t minimum, Fn fn) {
    uint32_t start = 0;
    if (breaks) {
        for (uint32_t i = minimum; i < count;) {
            if (!breaks[i]) {
                ++i;
                continue;
            }
            fn(start, i - start);
            uint32_t j = i;
            while (j < count && breaks[j]) ++j;
            start = j - (minimum - 1);
            i = start + minimum;
        }
    }
    if (count >= start + minimum) fn(start, count - start);
}

// Built-in constant geometry in guest memory: the two unit quads and the patch.
guest::GuestAddr VtgPrim__GetQuad(uint32_t textured);

// Billboards: camera-facing unit quads.
uint32_t* VtgBillboard__SetBasis(uint32_t* w, const VtgVector* rows);
uint32_t* VtgBillboard__Begin(uint32_t* w, VtgPacket* packet);
uint32_t* VtgBillboard__BeginScaled(uint32_t* w, VtgPacket* packet, float width, float height);
// (left u, top v, right u, bottom v) in x, y, z, w.
uint32_t* VtgBillboard__SetUvRect(uint32_t* w, const VtgVector* rect);
// A quad at p.xyz / p.w with side 1 / p.w; colour null = white.
uint32_t* VtgBillboard__Draw(uint32_t* w, const VtgVector* p, const VtgColor* c);
// Called by Begin3D.
void VtgBillboard__Reset(uint8_t texturing);

// Debug shapes as line strips.
uint32_t* VtgPrim__DrawWireSphere(uint32_t* w, VtgPacket* packet, const VtgMatrix* world, const VtgVector* centre,
                                  float radius);
uint32_t* VtgPrim__DrawWireBox(uint32_t* w, const VtgVector* centre, const VtgVector* half, const VtgColor* c);
uint32_t* VtgPrim__DrawWireCube(uint32_t* w, const VtgMatrix* world, const VtgColor* c);

// Debug drawing into a packet's default state block.
uint32_t* VtgDebug__BeginState(uint32_t* w, VtgPacket* packet);
void VtgDebug__DrawLine3D(VtgPacket* packet, const VtgVector* a, const VtgVector* b, const VtgColor* c);
void VtgDebug__DrawWireSphere(VtgPacket* packet, const VtgMatrix* world, const VtgVector* centre, float radius);
void VtgDebug__DrawWireBox(VtgPacket* packet, const VtgVector* centre, const VtgVector* half, const VtgColor* c);
void VtgDebug__DrawWireCube(VtgPacket* packet, const VtgMatrix* world, const VtgColor* c);
