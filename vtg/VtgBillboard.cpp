// Billboards: unit quads turned to face the camera, as particles draw them.
// Repeated quads of one size only rewrite the world matrix's translation.
#include <cstdio>
#include <cstdlib>

#include "vtg/VtgCamera.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

namespace {

struct BillboardState {
    uint8_t texturing = 0;
    guest::GuestAddr quad = 0;      // textured quad chosen by SetUvRect
    float scale = 0.0f;             // w of the last full matrix; 0 = none
    uint32_t color = 0;
    bool colorValid = false;
    VtgVector basis[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};
BillboardState gBoard;

// Draw sends only VADDR and relies on the BASE written for its quad. That holds
// while the quad shares its 16 MB window with the display list around it,
// where every other primitive's data lives.
void CheckWindow(guest::GuestAddr quad, const uint32_t* w) {
    if (((quad ^ VtgGe__Addr(w)) & 0x0F000000) == 0) return;
    std::fprintf(stderr, "VtgBillboard: quad 0x%08X outside the display list's 16 MB window (0x%08X)\n", quad,
                 VtgGe__Addr(w));
    std::abort();
}

}  // namespace

void VtgBillboard__Reset(uint8_t texturing) {
    gBoard.texturing = texturing;
    if (texturing) gBoard.quad = 0;
    gBoard.scale = 0.0f;
    gBoard.colorValid = false;
}

uint32_t* VtgBillboard__SetBasis(uint32_t* w, const VtgVector* rows) {
    for (int i = 0; i < 3; ++i) gBoard.basis[i] = VtgVector{rows[i].x, rows[i].y, rows[i].z, 0.0f};
    gBoard.scale = 0.0f;
    return w;
}

uint32_t* VtgBillboard__Begin(uint32_t* w, VtgPacket* packet) {
    return VtgBillboard__BeginScaled(w, packet, 1.0f, 1.0f);
}

uint32_t* VtgBillboard__BeginScaled(uint32_t* w, VtgPacket* packet, float width, float height) {
    const VtgCamera* cam = VtgPacket__GetCamera(packet);
    if (!cam) return w;
    const VtgMatrix* inv = VtgCamera__GetInverseViewMatrix(cam);
    VtgVector rows[3] = {inv->col[0], inv->col[1], inv->col[2]};
    VtgMath__Vec3Scale(&rows[0], &rows[0], width);
    VtgMath__Vec3Scale(&rows[1], &rows[1], height);
    return VtgBillboard__SetBasis(w, rows);
}

uint32_t* VtgBillboard__SetUvRect(uint32_t* w, const VtgVector* r) {
    if (r->x == 0.0f && r->y == 0.0f && r->z == 1.0f && r->w == 1.0f) {
        gBoard.quad = VtgPrim__GetQuad(1);
    } else {
        auto* f = reinterpret_cast<float*>(w + 2);
        gBoard.quad = guest::ToGuest(f);
        w = VtgGe__SkipData(w, 4 * 20);
        const float uv[4][2] = {{r->x, r->y}, {r->z, r->y}, {r->x, r->w}, {r->z, r->w}};
        const float xy[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
        for (int i = 0; i < 4; ++i) *f++ = uv[i][0], *f++ = uv[i][1], *f++ = xy[i][0], *f++ = xy[i][1], *f++ = 0.0f;
    }
    *w++ = VtgGe__BaseWord(gBoard.quad);
    return w;
}

uint32_t* VtgBillboard__Draw(uint32_t* w, const VtgVector* p, const VtgColor* c) {
    guest::GuestAddr quad = gBoard.texturing ? gBoard.quad : VtgPrim__GetQuad(0);
    if (!quad) {
        // Textured drawing without SetUvRect since Begin3D: the whole texture.
        const VtgVector whole{0, 0, 1, 1};
        w = VtgBillboard__SetUvRect(w, &whole);
        quad = gBoard.quad;
    }
    CheckWindow(quad, w);
    const float inv = 1.0f / p->w;
    if (p->w == gBoard.scale) {
        *w++ = 0x3A000009;
        *w++ = VtgGe__CmdF(0x3B, p->x * inv);
        *w++ = VtgGe__CmdF(0x3B, p->y * inv);
        *w++ = VtgGe__CmdF(0x3B, p->z * inv);
    } else {
        VtgMatrix m;
        const float s = p->w == 1.0f ? 1.0f : inv;
        for (int i = 0; i < 3; ++i) VtgMath__Vec4Scale(&m.col[i], &gBoard.basis[i], s);
        m.col[3] = VtgVector{p->x * s, p->y * s, p->z * s, 1.0f};
        w = VtgGe__LoadMatrix(w, 2, &m);
        gBoard.scale = p->w;
    }
    const uint32_t color = c ? VtgMath__ColorToRgba8888(c) : 0xFFFFFFFF;
    if (!gBoard.colorValid || color != gBoard.color) {
        *w++ = VtgGe__Cmd(0x55, color);
        *w++ = VtgGe__Cmd(0x58, color >> 24);
        gBoard.color = color;
        gBoard.colorValid = true;
    }
    *w++ = VtgGe__Cmd(0x01, quad);
    *w++ = 0x04040004;
    return w;
}
