// Immediate primitives: through-mode shapes in screen pixels, 3D strips from
// vertex arrays with strip breaks, the built-in patch and the wire shapes.
#include "vtg/VtgPrim.h"

#include <cmath>
#include <cstring>

#include "vtg/VtgCamera.h"
#include "vtg/VtgClip.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

// Stand in for the two vector-unit registers that hold the screen mapping.
VtgVector gScale{1, 1, 1, 1};
// Both values are read when a vertex is written, so a change affects only primitives emitted
// afterwards. The 3D arrays do not use them.
VtgVector gOffset{0, 0, 0, 0};

// Vertex types for the four screen layouts. They must agree with the bytes the Put functions
// write: 6 for kPlain, 10 for kTex, 12 for kColor and 16 for kTexColor.
constexpr uint32_t kPlain = 0x800100, kTex = 0x800102, kColor = 0x80011C, kTexColor = 0x80011E;

// Truncates toward zero, so 10.7 becomes 10 and -0.5 becomes 0. Going through 32 bits first means
// a value such as 40000 wraps in the last step instead of being an invalid float conversion.
int16_t Screen(float v, float s, float o) { return int16_t(int32_t(v * s + o)); }

// Writes 6 bytes after applying the screen mapping; w of the vector is ignored.
uint8_t* PutPosition(uint8_t* out, const VtgVector* p) {
    const int16_t xyz[3] = {Screen(p->x, gScale.x, gOffset.x), Screen(p->y, gScale.y, gOffset.y),
                            Screen(p->z, gScale.z, gOffset.z)};
    std::memcpy(out, xyz, 6);
    return out + 6;
}

uint8_t* PutUv(uint8_t* out, const VtgVector* uv) {
    // Texture coordinates are cut to whole numbers and, unlike positions, take no scale or offset.
    const int16_t t[2] = {int16_t(int32_t(uv->x)), int16_t(int32_t(uv->y))};
    std::memcpy(out, t, 4);
    return out + 4;
}

uint8_t* PutColor(uint8_t* out, const VtgColor* c) {
    const uint32_t packed = VtgMath__ColorToRgba8888(c);
    std::memcpy(out, &packed, 4);
    return out + 4;
}

// The colour goes out in two words because a command has room for 24 bits: the first takes the
// lower three bytes, the second the alpha from the top byte.
uint32_t* FlatColor(uint32_t* w, const VtgColor* c) {
    const uint32_t packed = VtgMath__ColorToRgba8888(c);
    *w++ = VtgGe__Cmd(0x55, packed);
    *w++ = VtgGe__Cmd(0x58, packed >> 24);
    return w;
}

// One through-mode primitive: count vertices inline, the put callback writes
// vertex i; a flat colour when given, texturing, then the draw.
template <class Put>
uint32_t* ScreenPrim(uint32_t* w, uint32_t prim, uint32_t vtype, uint32_t count, const VtgColor* flat,
                     uint32_t textured, Put put) {
    const uint32_t size = VtgVertex__GetFloatLayout(vtype, nullptr, nullptr);
    // The vertices sit inside the command list, two words past w, in the space VtgGe__SkipData
    // makes the GE pass over. The address has to be taken before w moves on.
    auto* data = reinterpret_cast<uint8_t*>(w + 2);
    w = VtgGe__SkipData(w, count * size);
    for (uint32_t i = 0; i < count; ++i) put(data + i * size, i);
    // With no flat colour nothing is written, so the colour comes from the vertices or from the
    // material already set.
    if (flat) w = FlatColor(w, flat);
    *w++ = 0x1E000000 | textured;
    return VtgGe__DrawPrim(w, prim, vtype, count, 0, guest::ToGuest(data));
}

uint32_t* TextureScaleOffset(uint32_t* w) {
    *w++ = 0x483F8000, *w++ = 0x493F8000, *w++ = 0x4A000000, *w++ = 0x4B000000;
    return w;
}

// For draws without vertex colours, so that a material left by an earlier draw does not tint them.
uint32_t* WhiteMaterial(uint32_t* w) {
    *w++ = 0x55FFFFFF, *w++ = 0x580000FF, *w++ = 0x56FFFFFF, *w++ = 0x57FFFFFF;
    return w;
}

// The flags must stay in step with VtgPrim__WriteVertexArrays, which stores the same optional
// fields; a mismatch would make the GE step through the data at the wrong size.
uint32_t ArrayType(const VtgVector* normals, const VtgColor* colors, const VtgVector* uvs) {
    return 0x180 | (colors ? 0x1C : 0) | (normals ? 0x60 : 0) | (uvs ? 0x03 : 0);
}

// Each strip writes its own vertices and draw words.
uint32_t* Strips(uint32_t* w, uint32_t prim, uint32_t count, const VtgVector* positions, const VtgVector* normals,
                 const VtgColor* colors, const VtgVector* uvs, const uint8_t* breaks, uint8_t clipping,
                 const VtgMatrix* clip) {
    const uint32_t vtype = ArrayType(normals, colors, uvs);
    // A line strip needs at least two vertices and a triangle strip three. The callback advances w
    // itself, so the strips follow one another in the list.
    VtgPrim__ForEachStrip(count, breaks, prim == 2 ? 2 : 3, [&](uint32_t first, uint32_t n) {
        guest::GuestAddr va = 0;
        w = VtgPrim__WriteVertexArrays(w, &va, first, n, positions, normals, colors, uvs);
        // Clipping needs both the flag and a matrix; with either one absent the strip is drawn
        // directly.
        w = clipping && clip ? VtgDraw__Prim(w, clip, prim, vtype, n, 0, va)
                             : VtgGe__DrawPrim(w, prim, vtype, n, 0, va);
    });
    return w;
}

// A missing colour counts as opaque white.
uint32_t Packed(const VtgColor* c) { return c ? VtgMath__ColorToRgba8888(c) : 0xFFFFFFFF; }

}  // namespace

// The value is copied, so the caller's vector need not live on. It must not be null.
void VtgPrim__SetScreenScale(const VtgVector* scale) { gScale = *scale; }
void VtgPrim__SetScreenOffset(const VtgVector* offset) { gOffset = *offset; }
// Returns to a mapping where vertex units are screen pixels.
void VtgPrim__ResetScreenMapping() {
    gScale = VtgVector{1, 1, 1, 1};
    gOffset = VtgVector{0, 0, 0, 0};
}

uint8_t* VtgPrim__PutVertex(uint8_t* out, const VtgVector* p) { return PutPosition(out, p); }

uint8_t* VtgPrim__PutTexVertex(uint8_t* out, const VtgVector* uv, const VtgVector* p) {
    // Texture coordinates come before the position, 10 bytes in all.
    return PutPosition(PutUv(out, uv), p);
}

uint8_t* VtgPrim__PutColorVertex(uint8_t* out, const VtgColor* c, const VtgVector* p) {
    out = PutPosition(PutColor(out, c), p);
    // Two zero bytes round the 10 bytes up to 12, which keeps the colour of the next vertex on a
    // 4-byte boundary.
    out[0] = out[1] = 0;
    return out + 2;
}

uint8_t* VtgPrim__PutTexColorVertex(uint8_t* out, const VtgVector* uv, const VtgColor* c, const VtgVector* p) {
    out = PutPosition(PutColor(PutUv(out, uv), c), p);
    // The fields add up to 14 bytes; two zero bytes bring the vertex to 16, the size the GE steps
    // by for this type.
    out[0] = out[1] = 0;
    return out + 2;
}

namespace {
// A rectangle (its two corners) and a line (its two ends) are one vertex pair
// under two primitive kinds.
uint32_t* TwoPoints(uint32_t* w, uint32_t prim, const VtgVector* a, const VtgVector* b, const VtgColor* c) {
    const VtgVector* p[2] = {a, b};
    // Both points share the flat colour c, and the texturing argument is 0, so a texture enabled
    // earlier is switched off for this draw.
    return ScreenPrim(w, prim, kPlain, 2, c, 0, [&](uint8_t* o, uint32_t i) { VtgPrim__PutVertex(o, p[i]); });
}

uint32_t* TwoTexturedPoints(uint32_t* w, uint32_t prim, const VtgVector* a, const VtgVector* b, const VtgVector* uva,
                            const VtgVector* uvb, const VtgColor* c) {
    const VtgVector* p[2] = {a, b};
    const VtgVector* t[2] = {uva, uvb};
    return ScreenPrim(w, prim, kTex, 2, c, 1, [&](uint8_t* o, uint32_t i) { VtgPrim__PutTexVertex(o, t[i], p[i]); });
}
}  // namespace

uint32_t* VtgPrim__DrawRect(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgColor* c) {
    // Primitive 6 takes two opposite corners; b is exclusive, so a = 0, 0 and b = 10, 10 fill 10 x
    // 10 pixels.
    return TwoPoints(w, 6, a, b, c);
}

uint32_t* VtgPrim__DrawTexturedRect(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgVector* uva,
                                    const VtgVector* uvb, const VtgColor* c) {
    return TwoTexturedPoints(w, 6, a, b, uva, uvb, c);
}

// Takes three separate corners, whereas the textured and shaded variants take arrays of three.
uint32_t* VtgPrim__DrawTriangle(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgVector* d,
                                const VtgColor* c) {
    const VtgVector* p[3] = {a, b, d};
    return ScreenPrim(w, 3, kPlain, 3, c, 0, [&](uint8_t* o, uint32_t i) { VtgPrim__PutVertex(o, p[i]); });
}

uint32_t* VtgPrim__DrawTexturedTriangle(uint32_t* w, const VtgVector* p, const VtgVector* uv, const VtgColor* c) {
    return ScreenPrim(w, 3, kTex, 3, c, 1, [&](uint8_t* o, uint32_t i) { VtgPrim__PutTexVertex(o, &uv[i], &p[i]); });
}

uint32_t* VtgPrim__DrawGouraudTriangle(uint32_t* w, const VtgVector* p, const VtgColor* c) {
    // No flat colour is passed because each corner brings its own, blended across the triangle.
    return ScreenPrim(w, 3, kColor, 3, nullptr, 0,
                      [&](uint8_t* o, uint32_t i) { VtgPrim__PutColorVertex(o, &c[i], &p[i]); });
}

uint32_t* VtgPrim__DrawGouraudTexturedTriangle(uint32_t* w, const VtgVector* p, const VtgVector* uv,
                                               const VtgColor* c) {
    return ScreenPrim(w, 3, kTexColor, 3, nullptr, 1,
                      [&](uint8_t* o, uint32_t i) { VtgPrim__PutTexColorVertex(o, &uv[i], &c[i], &p[i]); });
}

uint32_t* VtgPrim__DrawLine(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgColor* c) {
    return TwoPoints(w, 1, a, b, c);
}

uint32_t* VtgPrim__DrawTexturedLine(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgVector* uva,
                                    const VtgVector* uvb, const VtgColor* c) {
    return TwoTexturedPoints(w, 1, a, b, uva, uvb, c);
}

// Each end has its own colour, and the GE blends from ca to cb along the line.
uint32_t* VtgPrim__DrawGouraudLine(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgColor* ca,
                                   const VtgColor* cb) {
    const VtgVector* p[2] = {a, b};
    const VtgColor* c[2] = {ca, cb};
    return ScreenPrim(w, 1, kColor, 2, nullptr, 0,
                      [&](uint8_t* o, uint32_t i) { VtgPrim__PutColorVertex(o, c[i], p[i]); });
}

uint32_t* VtgPrim__DrawGouraudTexturedLine(uint32_t* w, const VtgVector* a, const VtgVector* b, const VtgVector* uva,
                                           const VtgVector* uvb, const VtgColor* ca, const VtgColor* cb) {
    const VtgVector* p[2] = {a, b};
    const VtgVector* t[2] = {uva, uvb};
    const VtgColor* c[2] = {ca, cb};
    return ScreenPrim(w, 1, kTexColor, 2, nullptr, 1,
                      [&](uint8_t* o, uint32_t i) { VtgPrim__PutTexColorVertex(o, t[i], c[i], p[i]); });
}

uint32_t* VtgPrim__DrawPoint(uint32_t* w, const VtgVector* p, const VtgColor* c) {
    // There is a single vertex, so the callback leaves out the index.
    return ScreenPrim(w, 0, kPlain, 1, c, 0, [&](uint8_t* o, uint32_t) { VtgPrim__PutVertex(o, p); });
}

uint32_t* VtgPrim__DrawTexturedPoint(uint32_t* w, const VtgVector* p, const VtgVector* uv, const VtgColor* c) {
    return ScreenPrim(w, 0, kTex, 1, c, 1, [&](uint8_t* o, uint32_t) { VtgPrim__PutTexVertex(o, uv, p); });
}

// Draws a rectangle between two mode words; the second ends what the first starts, so nothing else
// should be emitted between them. The corners pass through the screen mapping like any others, so
// they cover 480 x 272 only while the scale is 1 and the offset 0.
uint32_t* VtgPrim__ClearDepth(uint32_t* w) {
    // Sprites leave out their far corner, so the far corner is one past the screen.
    const VtgVector a{0, 0, 0, 1}, b{480, 272, 0, 1};
    const VtgColor black{0, 0, 0, 1};
    *w++ = 0xD3000401;
    w = VtgPrim__DrawRect(w, &a, &b, &black);
    *w++ = 0xD3000700;
    return w;
}

// Sets up the state for 3D drawing: camera first, then fog if the packet has one, then texturing,
// vertex type and the billboard code's own state.
uint32_t* VtgPrim__Begin3D(uint32_t* w, VtgPacket* packet, uint8_t texturing) {
    w = VtgCamera__EmitState(w, packet);
    if (packet->fog) w = VtgFog__Emit(w, packet);
    *w++ = 0x17000000;
    *w++ = 0x1E000000 | (texturing ? 1 : 0);
    // Without texturing the base address is set to the plain quad, whose three floats per corner
    // fit the 0x180 type written next. The textured type adds two floats for the texture
    // coordinates.
    if (texturing)
        w = TextureScaleOffset(w);
    else
        *w++ = VtgGe__BaseWord(VtgPrim__GetQuad(0));
    *w++ = texturing ? 0x12000183 : 0x12000180;
    *w++ = 0x1D000000;
    // Must be given the same flag as the vertex type above, so that later billboards match it.
    VtgBillboard__Reset(texturing);
    return w;
}

// Nothing needs undoing after VtgPrim__Begin3D, so the list comes back unchanged.
uint32_t* VtgPrim__End3D(uint32_t* w) { return w; }

// A null matrix leaves the current world matrix in force; it does not select the identity.
uint32_t* VtgPrim__SetWorldMatrix(uint32_t* w, const VtgMatrix* m) { return m ? VtgGe__LoadMatrix(w, 2, m) : w; }

// Copies a slice of the separate arrays into the command list as interleaved vertices and returns
// the position after them. The order within a vertex is texture coordinates, colour, normal,
// position, and the three optional parts are left out when their array is null.
uint32_t* VtgPrim__WriteVertexArrays(uint32_t* w, guest::GuestAddr* outVertices, uint32_t first, uint32_t count,
                                     const VtgVector* positions, const VtgVector* normals, const VtgColor* colors,
                                     const VtgVector* uvs) {
    // A full vertex is 8 + 4 + 12 + 12 = 36 bytes; position and texture coordinates alone are 20.
    const uint32_t size = (uvs ? 8 : 0) + (colors ? 4 : 0) + (normals ? 12 : 0) + 12;
    auto* f = reinterpret_cast<float*>(w + 2);
    if (outVertices) *outVertices = guest::ToGuest(f);
    uint32_t* after = VtgGe__SkipData(w, count * size);
    // The index runs over the callers' whole arrays, so a strip beginning at vertex 10 reads from
    // element 10 while its output starts at the front.
    for (uint32_t i = first; i < first + count; ++i) {
        if (uvs) *f++ = uvs[i].x, *f++ = uvs[i].y;
        if (colors) {
            const uint32_t c = VtgMath__ColorToRgba8888(&colors[i]);
            // The packed colour is stored bit for bit in a float's place; an assignment would
            // convert its value.
            std::memcpy(f++, &c, 4);
        }
        if (normals) *f++ = normals[i].x, *f++ = normals[i].y, *f++ = normals[i].z;
        *f++ = positions[i].x, *f++ = positions[i].y, *f++ = positions[i].z;
    }
    return after;
}

// Lighting is switched on only when normals are given and texturing only when texture coordinates
// are, so both states follow the arrays that are passed.
uint32_t* VtgPrim__DrawStripArraysLit(uint32_t* w, uint32_t count, const VtgVector* positions,
                                      const VtgVector* normals, const VtgColor* colors, const VtgVector* uvs,
                                      const uint8_t* breaks, uint8_t clipping, const VtgMatrix* clip) {
    *w++ = 0x17000000 | (normals ? 1 : 0);
    *w++ = 0x1E000000 | (uvs ? 1 : 0);
    *w++ = 0x1D000000;
    if (uvs) w = TextureScaleOffset(w);
    return Strips(w, 4, count, positions, normals, colors, uvs, breaks, clipping, clip);
}

// Colours come before normals here, the reverse of VtgPrim__DrawStripArraysLit. Lighting stays off
// even with normals, which serve only to find the texture coordinates.
uint32_t* VtgPrim__DrawStripArrays(uint32_t* w, uint32_t count, const VtgVector* positions, const VtgColor* colors,
                                   const VtgVector* normals, const uint8_t* breaks, uint8_t clipping,
                                   const VtgMatrix* clip) {
    *w++ = 0x17000000;
    if (normals) {
        // The texture comes from the normals (sphere-map style projection).
        w = VtgGe__LoadMatrix(w, 3, VtgMath__GetIdentityMatrix());
        // The identity texture matrix loaded above passes the projected normals through without
        // rotation.
        w = VtgGe__SetTextureMapMode(w, 1, 0, 0);
        w = VtgGe__SetTextureProjMode(w, 3);
        *w++ = 0x1E000001;
        w = TextureScaleOffset(w);
    } else {
        *w++ = 0x1E000000;
    }
    *w++ = 0x1D000000;
    w = Strips(w, 4, count, positions, normals, colors, nullptr, breaks, clipping, clip);
    // Puts the mapping mode back, or later draws with ordinary texture coordinates would still be
    // projected.
    if (normals) w = VtgGe__SetTextureMapMode(w, 0, 0, 0);
    return w;
}

uint32_t* VtgPrim__DrawLineStripArrays(uint32_t* w, uint32_t count, const VtgVector* positions,
                                       const VtgVector* normals, const VtgColor* colors, const VtgVector* uvs,
                                       const uint8_t* breaks) {
    *w++ = 0x17000000 | (normals ? 1 : 0);
    *w++ = 0x1E000000 | (uvs ? 1 : 0);
    *w++ = 0x1D000000;
    if (uvs) w = TextureScaleOffset(w);
    // Primitive 2 is the line strip. The flag and matrix passed here keep clipping off.
    return Strips(w, 2, count, positions, normals, colors, uvs, breaks, 0, nullptr);
}

// The arrays arrive as normals, colours, positions and are passed on in another order, so take
// care when adding an argument. A null world matrix means identity.
uint32_t* VtgPrim__DrawStrip3D(uint32_t* w, const VtgMatrix* world, uint32_t count, const VtgVector* normals,
                               const VtgColor* colors, const VtgVector* positions, const uint8_t* breaks) {
    if (!colors) w = WhiteMaterial(w);
    w = VtgPrim__SetWorldMatrix(w, world ? world : VtgMath__GetIdentityMatrix());
    return VtgPrim__DrawStripArrays(w, count, positions, colors, normals, breaks, 0, nullptr);
}

// Passes no colour array, so the vertices carry none and the material colour set here applies to
// the whole strip; a null colour gives white.
uint32_t* VtgPrim__DrawStrip3DFlat(uint32_t* w, const VtgMatrix* world, uint32_t count, const VtgVector* normals,
                                   const VtgColor* color, const VtgVector* positions, const uint8_t* breaks) {
    w = VtgGe__SetMaterialColor(w, Packed(color));
    w = VtgPrim__SetWorldMatrix(w, world ? world : VtgMath__GetIdentityMatrix());
    return VtgPrim__DrawStripArrays(w, count, positions, nullptr, normals, breaks, 0, nullptr);
}

// The unnamed second argument is ignored. Missing colours are replaced by a white material, and
// missing texture coordinates turn texturing off.
uint32_t* VtgPrim__DrawLineStrip3DColors(uint32_t* w, uint32_t, const VtgMatrix* world, uint32_t count,
                                         const VtgVector* uvs, const VtgColor* colors, const VtgVector* positions,
                                         const uint8_t* breaks) {
    w = VtgPrim__SetWorldMatrix(w, world ? world : VtgMath__GetIdentityMatrix());
    if (!colors) w = WhiteMaterial(w);
    return VtgPrim__DrawLineStripArrays(w, count, positions, nullptr, colors, uvs, breaks);
}

// One colour for the whole strip, white when null. The wire shapes below are drawn through this.
uint32_t* VtgPrim__DrawLineStrip3D(uint32_t* w, uint32_t, const VtgMatrix* world, uint32_t count,
                                   const VtgColor* color, const VtgVector* positions, const uint8_t* breaks) {
    w = VtgPrim__SetWorldMatrix(w, world ? world : VtgMath__GetIdentityMatrix());
    w = VtgGe__SetMaterialColor(w, Packed(color));
    return VtgPrim__DrawLineStripArrays(w, count, positions, nullptr, nullptr, nullptr, breaks);
}

// Passes straight through to VtgGe__DrawPrim and sets no texturing, lighting or matrix, so the
// caller must have done so.
uint32_t* VtgPrim__EmitVertexDraw(uint32_t* w, uint32_t primitive, uint32_t vtype, uint32_t count,
                                  guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr) {
    return VtgGe__DrawPrim(w, primitive, vtype, count, indexAddr, vertexAddr);
}

uint32_t* VtgPrim__DrawSpline(uint32_t* w, uint32_t vtype, uint32_t uCount, uint32_t vCount, uint32_t uEdges,
                              uint32_t vEdges, guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr) {
    return VtgGe__DrawSpline(w, vtype, uCount, vCount, uEdges, vEdges, indexAddr, vertexAddr);
}

uint32_t* VtgPrim__LoadMatrix(uint32_t* w, uint32_t kind, const VtgMatrix* m) { return VtgGe__LoadMatrix(w, kind, m); }

namespace {

// The library's constant geometry, in guest memory so the GE can read it.
struct Constants {
    float quad[4][3];
    // Two texture coordinates and then the position, the order VtgPrim__WriteVertexArrays uses.
    float texQuad[4][5];
    float patch[28][3];   // 4 x 7 control points of a small dome
    uint8_t patchIndex[28];
};

Constants* GetConstants() {
    // Built on the first call and kept for the life of the program, so the addresses handed out
    // stay valid and the memory is reserved once.
    static Constants* c = [] {
        auto* k = static_cast<Constants*>(guest::ReserveRam(sizeof(Constants), 16, "3D library constants"));
        // The corners run left to right and then up, an order that can be drawn as a triangle
        // strip of four.
        const float corner[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            k->quad[i][0] = corner[i][0], k->quad[i][1] = corner[i][1], k->quad[i][2] = 0;
            const float t[5] = {uv[i][0], uv[i][1], corner[i][0], corner[i][1], 0};
            std::memcpy(k->texQuad[i], t, sizeof t);
        }
        for (int v = 0; v < 7; ++v)
            for (int u = 0; u < 4; ++u) {
                float* p = k->patch[v * 4 + u];
                // Spreads the grid over -0.5 to 0.5 in x and z: u = 3 gives x = 0.5, and v = 3
                // gives z = 0.
                p[0] = float(u) / 3.0f - 0.5f, p[2] = float(v) / 6.0f - 0.5f;
                // Only the ten inner control points are raised; the 18 on the border stay at
                // height 0, so the dome's rim is flat.
                p[1] = (u == 1 || u == 2) && v > 0 && v < 6 ? 0.5f : 0.0f;
                // The indices just count from 0 to 27, matching the order in which the points are
                // stored.
                k->patchIndex[v * 4 + u] = uint8_t(v * 4 + u);
            }
        return k;
    }();
    return c;
}

}  // namespace

guest::GuestAddr VtgPrim__GetQuad(uint32_t textured) {
    Constants* k = GetConstants();
    // The two arrays differ in type, so both are cast to a common pointer before the choice.
    return guest::ToGuest(textured ? static_cast<void*>(k->texQuad) : static_cast<void*>(k->quad));
}

uint32_t* VtgPrim__DrawBuiltinPatch(uint32_t* w, const VtgVector* position, const VtgColor* c) {
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    // The patch is only moved, not turned or scaled, so it is always one unit wide and deep. The w
    // of position is replaced by 1.
    m.col[3] = VtgVector{position->x, position->y, position->z, 1.0f};
    w = VtgGe__LoadMatrix(w, 2, &m);
    w = VtgGe__SetMaterialColor(w, Packed(c));
    *w++ = 0x1E000001;
    *w++ = 0x17000001;
    const Constants* k = GetConstants();
    // The GE takes the points and indices from these two addresses; the final draw word carries
    // the grid's counts, 4 and 7, in its low bytes and must change with the array.
    const guest::GuestAddr v = guest::ToGuest(k->patch), i = guest::ToGuest(k->patchIndex);
    *w++ = 0x12000980;
    *w++ = VtgGe__BaseWord(v);
    *w++ = VtgGe__Cmd(0x02, i);
    *w++ = VtgGe__Cmd(0x01, v);
    *w++ = 0x05000704;
    return w;
}

// Draws three circles of eight segments around the centre, one per coordinate plane and each in
// its own colour. The packet argument is not used.
uint32_t* VtgPrim__DrawWireSphere(uint32_t* w, VtgPacket*, const VtgMatrix* world, const VtgVector* centre,
                                  float radius) {
    static const VtgColor kColors[3] = {{1, 0.25f, 0.25f, 1}, {0.25f, 1, 0.25f, 1}, {0.25f, 0.25f, 1, 1}};
    for (int plane = 0; plane < 3; ++plane) {
        VtgVector pts[10];
        // The strip starts at the centre, so each circle also shows one spoke from there to its
        // first point.
        pts[0] = VtgVector{centre->x, centre->y, centre->z, 1};
        // Steps of 45 degrees; the ninth point, k = 8, returns to the first and closes the circle.
        for (int k = 0; k < 9; ++k) {
            const float a = float(k) * 0.785398163f;
            const float s = std::sin(a) * radius, c = std::cos(a) * radius;
            VtgVector p = pts[0];
            // Plane 0 is x-z, 1 is x-y and 2 is y-z. With radius 2 in plane 0, k = 0 lies 2 along
            // x and k = 2 lies 2 along z.
            if (plane == 0) p.x += c, p.z += s;
            if (plane == 1) p.x += s, p.y += c;
            if (plane == 2) p.y += s, p.z += c;
            pts[k + 1] = p;
        }
        w = VtgPrim__DrawLineStrip3D(w, 0, world, 10, &kColors[plane], pts, nullptr);
    }
    return w;
}

namespace {

uint32_t* WireCorners(uint32_t* w, const VtgMatrix* world, const VtgVector* centre, const VtgVector* half,
                      const VtgColor* c) {
    // The bits of a corner number choose the sides: 1 for +x, 2 for +y, 4 for +z, so corner 5 is
    // +x, -y, +z. The single strip runs along all twelve edges; the steps 4 to 2, 6 to 3 and 7 to
    // 1 cross a face to reach the next edge.
    static const uint8_t kOrder[16] = {0, 1, 3, 2, 0, 4, 5, 7, 6, 4, 2, 6, 3, 7, 1, 5};
    VtgVector pts[16];
    for (int i = 0; i < 16; ++i) {
        const uint32_t k = kOrder[i];
        pts[i] = VtgVector{centre->x + ((k & 1) ? half->x : -half->x), centre->y + ((k & 2) ? half->y : -half->y),
                           centre->z + ((k & 4) ? half->z : -half->z), 1};
    }
    return VtgPrim__DrawLineStrip3D(w, 0, world, 16, c, pts, nullptr);
}

}  // namespace

// The size is given as half extents, so half = 1, 2, 3 makes a box of 2 x 4 x 6. The null matrix
// becomes the identity further down, which places centre directly in world space.
uint32_t* VtgPrim__DrawWireBox(uint32_t* w, const VtgVector* centre, const VtgVector* half, const VtgColor* c) {
    return WireCorners(w, nullptr, centre, half, c);
}

uint32_t* VtgPrim__DrawWireCube(uint32_t* w, const VtgMatrix* world, const VtgColor* c) {
    // The cube reaches from -1 to 1 on each axis, a side of 2, before the world matrix is applied.
    const VtgVector zero{0, 0, 0, 1}, one{1, 1, 1, 0};
    return WireCorners(w, world, &zero, &one, c);
}
