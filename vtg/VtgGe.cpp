// The 3D library's GE command emitters. None of them validates its arguments
// beyond keeping every argument inside its own command's 24-bit field.
#include "vtg/VtgGe.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// One instance serves whatever list is being written. It remembers values that must be sent again
// with another setting because they share a command word, and the addresses of bounding-box slots
// that are still open.
VtgGeState gState;

// The argument packs x in bits 0-9 and y in bits 10-19, as the enabled case of
// VtgGe__EnableScissor does: 271 << 10 | 479 = 0x43DDF.
constexpr uint32_t kFullScreenEnd = 0xD5043DDF;  // 479, 271

// Rounds down: 256 gives 8, and so does 300. Zero is caught first, because countl_zero(0) is 32
// and 31 - 32 would wrap.
uint32_t Log2(uint32_t v) { return v == 0 ? 0 : 31 - static_cast<uint32_t>(std::countl_zero(v)); }

// BASE and the address words of a draw. The index array may live in another
// 16 MB window than the vertices (VRAM against RAM); IADDR then gets its own
// BASE, since the GE latches the upper address bits when each address arrives.
uint32_t* EmitAddresses(uint32_t* w, guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr) {
    // Compares address bits 24-27. Indices at 0x04100000 and vertices at 0x08A00000 differ there,
    // so each needs a BASE; the uncached bit 0x40000000 does not count as a difference. Index
    // address 0 means there is no index array.
    const bool ownWindow = indexAddr != 0 && ((indexAddr ^ vertexAddr) & 0x0F000000) != 0;
    if (ownWindow) {
        *w++ = VtgGe__BaseWord(indexAddr);
        *w++ = VtgGe__Cmd(0x02, indexAddr);
    }
    *w++ = VtgGe__BaseWord(vertexAddr);
    // In a shared window the vertices' BASE also serves the indices, so IADDR must follow it. In
    // both cases that BASE is the last one written before VADDR.
    if (indexAddr != 0 && !ownWindow) *w++ = VtgGe__Cmd(0x02, indexAddr);
    *w++ = VtgGe__Cmd(0x01, vertexAddr);
    return w;
}

uint32_t* EmitEnable(uint32_t* w, uint32_t cmd, uint32_t on) {
    *w++ = VtgGe__Cmd(cmd, on);
    return w;
}

// Columns 0..3, rows 0..2: a figure loads one per bone, so each column's
// words are made four lanes at a time (the fourth is not written).
uint32_t* EmitMatrix12(uint32_t* w, uint32_t dataCmd, const VtgMatrix* m) {
    // The GCC/Clang vector extension shifts and ORs four words at once; the memcpy calls keep this
    // independent of the alignment of the column and of w.
    typedef uint32_t U4 __attribute__((vector_size(16)));
    const U4 cmd = U4{dataCmd, dataCmd, dataCmd, dataCmd} << 24;
    for (int c = 0; c < 4; ++c) {
        U4 bits;
        std::memcpy(&bits, &m->col[c], 16);
        // The shift binds before the OR. Each float loses its low 8 mantissa bits and the command
        // fills the freed top byte: 1.0f is 0x3F800000, which becomes 0x3F8000, and with command
        // 0x3B the word is 0x3B3F8000.
        const U4 words = cmd | bits >> 8;
        // Copies three of the four lanes. A full 16-byte store would write one word past the
        // twelve that belong to the matrix after the last column.
        std::memcpy(w, &words, 12);
        w += 3;
    }
    return w;
}

}  // namespace

// Hands out the live state, not a copy, so a change made through the pointer shows in the next
// emitter that reads it.
VtgGeState* VtgGe__GetState() { return &gState; }

// Writes no GE command: what earlier lists set in the hardware stays until an emitter sends it
// again. Bounding boxes still open are forgotten, so call this between lists and not inside a
// Begin/End pair.
void VtgGe__ResetState() { gState = VtgGeState{}; }

// Defined for every float, where a plain cast is undefined outside the target's range. Negative
// values wrap as two's complement, so -1.0f gives 0xFFFFFFFF; values below -2^31 give 0x80000000.
uint32_t VtgGe__FloatToU32(float f) {
    // NaN must be tested first: it fails each comparison below and would otherwise end up as
    // 0x80000000.
    if (std::isnan(f)) return 0;
    if (f >= 4294967296.0f) return 0xFFFFFFFF;
    // Brings the upper half into signed range, then puts the top bit back: 3000000000 - 2147483648
    // = 852516352 (0x32D05E00), and with the top bit it is 0xB2D05E00, which is 3000000000 again.
    if (f >= 2147483648.0f) return static_cast<uint32_t>(static_cast<int32_t>(f - 2147483648.0f)) | 0x80000000u;
    if (f >= -2147483648.0f) return static_cast<uint32_t>(static_cast<int32_t>(f));
    return 0x80000000u;
}

// A colour word has room for 24 bits, so alpha, the top byte of abgr, travels in a command of its
// own.
uint32_t* VtgGe__SetMaterialColor(uint32_t* w, uint32_t abgr) {
    *w++ = VtgGe__Cmd(0x55, abgr);
    *w++ = VtgGe__Cmd(0x58, abgr >> 24);
    *w++ = VtgGe__Cmd(0x56, abgr);
    *w++ = VtgGe__Cmd(0x57, abgr);
    return w;
}

// Mask 7 writes the same four words in the same order as VtgGe__SetMaterialColor, and mask 0
// writes none. The length varies, so callers must go on from the returned pointer.
uint32_t* VtgGe__SetMaterialColorMasked(uint32_t* w, uint32_t mask, uint32_t abgr) {
    if (mask & 1) {
        *w++ = VtgGe__Cmd(0x55, abgr);
        *w++ = VtgGe__Cmd(0x58, abgr >> 24);
    }
    if (mask & 2) *w++ = VtgGe__Cmd(0x56, abgr);
    if (mask & 4) *w++ = VtgGe__Cmd(0x57, abgr);
    return w;
}

// Format 3, shift 0, mask 255 and start 0 pack to 0xFF03, giving the word 0xC500FF03. The masks
// keep an oversized field from spilling into its neighbour.
uint32_t* VtgGe__SetClutMode(uint32_t* w, uint32_t format, uint32_t shift, uint32_t mask, uint32_t start) {
    *w++ = VtgGe__Cmd(0xC5, (format & 3) | (shift & 31) << 2 | (mask & 255) << 8 | (start & 31) << 16);
    return w;
}

// The address is split: for 0x08A12340 the first word carries 0xA12340 and the second has 0x08 in
// bits 16-23. The load command comes last because it starts the transfer from the address set
// before it.
uint32_t* VtgGe__LoadClut(uint32_t* w, uint32_t blocks, guest::GuestAddr address) {
    *w++ = VtgGe__Cmd(0xB0, address);
    *w++ = VtgGe__Cmd(0xB1, address >> 8);
    *w++ = VtgGe__Cmd(0xC4, blocks);
    return w;
}

uint32_t* VtgGe__SetAlphaTest(uint32_t* w, uint32_t function, uint32_t reference, uint32_t mask) {
    *w++ = VtgGe__Cmd(0xDB, (function & 0xFF) | (reference & 0xFF) << 8 | (mask & 0xFF) << 16);
    return w;
}

uint32_t* VtgGe__SetAmbientLight(uint32_t* w, uint32_t abgr) {
    *w++ = VtgGe__Cmd(0x5C, abgr);
    *w++ = VtgGe__Cmd(0x5D, abgr >> 24);
    return w;
}

uint32_t* VtgGe__EnableLighting(uint32_t* w, uint32_t on) { return EmitEnable(w, 0x17, on); }
uint32_t* VtgGe__EnableFog(uint32_t* w, uint32_t on) { return EmitEnable(w, 0x1F, on); }
uint32_t* VtgGe__EnableDither(uint32_t* w, uint32_t on) { return EmitEnable(w, 0x20, on); }
uint32_t* VtgGe__EnableBlend(uint32_t* w, uint32_t on) { return EmitEnable(w, 0x21, on); }
uint32_t* VtgGe__EnableAlphaTest(uint32_t* w, uint32_t on) { return EmitEnable(w, 0x22, on); }
uint32_t* VtgGe__EnableDepthTest(uint32_t* w, uint32_t on) { return EmitEnable(w, 0x23, on); }
uint32_t* VtgGe__EnableStencilTest(uint32_t* w, uint32_t on) { return EmitEnable(w, 0x24, on); }
uint32_t* VtgGe__EnableTexture(uint32_t* w, uint32_t on) { return EmitEnable(w, 0x1E, on); }

// The light number wraps at four, which keeps the command within 0x18-0x1B.
uint32_t* VtgGe__EnableLight(uint32_t* w, uint32_t light, uint32_t on) {
    return EmitEnable(w, 0x18 + (light & 3), on);
}

// Sends the rectangle last stored by VtgGe__SetScissorRect, so that call has to come first. A
// rectangle changed while scissoring is on takes effect only when this is called again.
uint32_t* VtgGe__EnableScissor(uint32_t* w, uint32_t on) {
    gState.scissorEnabled = static_cast<uint8_t>(on);
    if (gState.scissorEnabled) {
        *w++ = VtgGe__Cmd(0xD4, (gState.scissorX0 & 0x3FF) | (gState.scissorY0 & 0x3FF) << 10);
        *w++ = VtgGe__Cmd(0xD5, (gState.scissorX1 & 0x3FF) | (gState.scissorY1 & 0x3FF) << 10);
    } else {
        // Off means the whole screen; the stored rectangle stays for the next "on".
        *w++ = 0xD4000000;
        *w++ = kFullScreenEnd;
    }
    return w;
}

uint32_t* VtgGe__FlushTexture(uint32_t* w) {
    *w++ = 0xCB000000;
    return w;
}

// The closing flush drops cached texels, which were fetched under the previous mode and format.
uint32_t* VtgGe__SetTextureMode(uint32_t* w, uint32_t pixelFormat, uint32_t maxLevel, uint32_t multiClut,
                                uint32_t swizzled) {
    *w++ = VtgGe__Cmd(0xC2, (swizzled & 0xFF) | (multiClut & 1) << 8 | (maxLevel & 7) << 16);
    *w++ = VtgGe__Cmd(0xC3, pixelFormat);
    *w++ = 0xCB000000;
    return w;
}

uint32_t* VtgGe__SetTextureFilter(uint32_t* w, uint32_t minify, uint32_t magnify) {
    *w++ = VtgGe__Cmd(0xC6, (minify & 0xFF) | (magnify & 1) << 8);
    return w;
}

uint32_t* VtgGe__SetTextureFunction(uint32_t* w, uint32_t function, uint32_t useAlpha, uint32_t doubleColor) {
    *w++ = VtgGe__Cmd(0xC9, (function & 0xFF) | (useAlpha & 1) << 8 | (doubleColor & 1) << 16);
    return w;
}

uint32_t* VtgGe__SetTextureWrap(uint32_t* w, uint32_t u, uint32_t v) {
    *w++ = VtgGe__Cmd(0xC7, (u & 0xFF) | (v & 1) << 8);
    return w;
}

uint32_t* VtgGe__SetTextureEnvColor(uint32_t* w, uint32_t rgb) {
    *w++ = VtgGe__Cmd(0xCA, rgb);
    return w;
}

// Address bits 24-27 share a word with the stride: 0x44110000 with stride 512 gives 0x040200
// there, the uncached bit being masked off. The size goes out as logarithms, so 256 x 128 becomes
// 0x0708, and dimensions should be powers of two.
uint32_t* VtgGe__SetTexture(uint32_t* w, uint32_t level, uint32_t width, uint32_t height, uint32_t stride,
                            guest::GuestAddr address) {
    // The level is added to the command number, so level 8 would otherwise turn 0xA0 into 0xA8, a
    // different command.
    level &= 7;
    *w++ = VtgGe__Cmd(0xA0 + level, address);
    *w++ = VtgGe__Cmd(0xA8 + level, (((address & 0x0FFFFFFF) >> 8) & 0xFF0000) | (stride & 0xFFFF));
    *w++ = VtgGe__Cmd(0xB8 + level, Log2(width) | Log2(height) << 8);
    *w++ = 0xCB000000;
    return w;
}

// Map mode and projection mode share command 0xC0. Each setter stores its own value and sends the
// other's remembered one along, or setting one would overwrite the other.
uint32_t* VtgGe__SetTextureMapMode(uint32_t* w, uint32_t mode, uint32_t lightU, uint32_t lightV) {
    gState.texMapMode = mode;
    *w++ = VtgGe__Cmd(0xC0, (mode & 0xFF) | (gState.texProjMode & 3) << 8);
    *w++ = VtgGe__Cmd(0xC1, (lightU & 0xFF) | (lightV & 3) << 8);
    return w;
}

uint32_t* VtgGe__SetTextureProjMode(uint32_t* w, uint32_t projMode) {
    gState.texProjMode = projMode;
    *w++ = VtgGe__Cmd(0xC0, (gState.texMapMode & 0xFF) | (projMode & 3) << 8);
    return w;
}

uint32_t* VtgGe__SetTextureOffset(uint32_t* w, float u, float v) {
    *w++ = VtgGe__CmdF(0x4A, u);
    *w++ = VtgGe__CmdF(0x4B, v);
    return w;
}

uint32_t* VtgGe__SetTextureScale(uint32_t* w, float u, float v) {
    *w++ = VtgGe__CmdF(0x48, u);
    *w++ = VtgGe__CmdF(0x49, v);
    return w;
}

// Each kind first resets the GE's matrix write position to 0, then sends the elements. Kind 0
// takes 17 words, kinds 1 to 3 take 13, and an unknown kind writes nothing.
uint32_t* VtgGe__LoadMatrix(uint32_t* w, uint32_t kind, const VtgMatrix* m) {
    switch (kind) {
        // This kind is a full 4x4 matrix, so all four lanes of each column are stored, unlike in
        // EmitMatrix12.
        case 0: {
            *w++ = 0x3E000000;
            typedef uint32_t U4 __attribute__((vector_size(16)));
            const U4 cmd = U4{0x3F, 0x3F, 0x3F, 0x3F} << 24;
            for (int c = 0; c < 4; ++c, w += 4) {
                U4 bits;
                std::memcpy(&bits, &m->col[c], 16);
                const U4 words = cmd | bits >> 8;
                std::memcpy(w, &words, 16);
            }
            return w;
        }
        case 1: *w++ = 0x3C000000; return EmitMatrix12(w, 0x3D, m);
        case 2: *w++ = 0x3A000000; return EmitMatrix12(w, 0x3B, m);
        case 3: *w++ = 0x40000000; return EmitMatrix12(w, 0x41, m);
        default: return w;
    }
}

// The position counts matrix elements, twelve to a bone: bone 3 starts at 36.
uint32_t* VtgGe__SelectBone(uint32_t* w, uint32_t index) {
    *w++ = VtgGe__Cmd(0x2A, index * 12);
    return w;
}

// Writes at the GE's current bone position, which moves on with each element. After one
// VtgGe__SelectBone, consecutive bones can follow without selecting again.
uint32_t* VtgGe__LoadBoneData(uint32_t* w, const VtgMatrix* m) { return EmitMatrix12(w, 0x2B, m); }

uint32_t* VtgGe__LoadBone(uint32_t* w, uint32_t index, const VtgMatrix* m) {
    return VtgGe__LoadBoneData(VtgGe__SelectBone(w, index), m);
}

// Vertex type 0 leaves the type from an earlier draw in effect. The primitive word goes last
// because it starts the draw with the addresses then latched; count must fit in 16 bits.
uint32_t* VtgGe__DrawPrim(uint32_t* w, uint32_t primitive, uint32_t vertexType, uint32_t count,
                          guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr) {
    if (vertexType != 0) *w++ = VtgGe__Cmd(0x12, vertexType);
    w = EmitAddresses(w, indexAddr, vertexAddr);
    *w++ = VtgGe__Cmd(0x04, (count & 0xFFFF) | (primitive & 7) << 16);
    return w;
}

// The vertex type is written even when it is 0, unlike in VtgGe__DrawPrim.
uint32_t* VtgGe__DrawBezier(uint32_t* w, uint32_t vertexType, uint32_t uCount, uint32_t vCount,
                            guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr) {
    *w++ = VtgGe__Cmd(0x12, vertexType);
    w = EmitAddresses(w, indexAddr, vertexAddr);
    *w++ = VtgGe__Cmd(0x05, (uCount & 0xFF) | (vCount & 255) << 8);
    return w;
}

uint32_t* VtgGe__DrawSpline(uint32_t* w, uint32_t vertexType, uint32_t uCount, uint32_t vCount, uint32_t uEdges,
                            uint32_t vEdges, guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr) {
    *w++ = VtgGe__Cmd(0x12, vertexType);
    w = EmitAddresses(w, indexAddr, vertexAddr);
    *w++ = VtgGe__Cmd(0x06, (uCount & 0xFF) | (vCount & 255) << 8 | (uEdges & 3) << 16 | (vEdges & 3) << 18);
    return w;
}

uint32_t* VtgGe__SetPatchDivision(uint32_t* w, uint32_t s, uint32_t t) {
    *w++ = VtgGe__Cmd(0x36, (s & 0xFF) | (t & 0x7F) << 8);
    return w;
}

// Translates a draw primitive number into the patch command's own numbering: 4 becomes 0, 2
// becomes 1 and everything else 2.
uint32_t* VtgGe__SetPatchPrim(uint32_t* w, uint32_t primitive) {
    *w++ = VtgGe__Cmd(0x37, primitive == 4 ? 0 : primitive == 2 ? 1 : 2);
    return w;
}

uint32_t* VtgGe__SetLightMode(uint32_t* w, uint32_t mode) {
    *w++ = VtgGe__Cmd(0x5E, mode);
    return w;
}

// Position takes three commands per light and the type word one: light 2 uses 0x69-0x6B and 0x61.
// Only a components value of exactly 6 sets bit 0.
uint32_t* VtgGe__SetLight(uint32_t* w, uint32_t light, uint32_t type, uint32_t components,
                          const VtgVector* position) {
    const uint32_t n = light & 3;
    *w++ = VtgGe__CmdF(0x63 + 3 * n, position->x);
    *w++ = VtgGe__CmdF(0x64 + 3 * n, position->y);
    *w++ = VtgGe__CmdF(0x65 + 3 * n, position->z);
    *w++ = VtgGe__Cmd(0x5F + n, (components == 6 ? 1u : 0u) | (type & 3) << 8);
    return w;
}

// Exponent and cutoff step by one command per light, direction by three: light 1 uses 0x88, 0x8C
// and 0x72-0x74.
uint32_t* VtgGe__SetSpotlight(uint32_t* w, uint32_t light, const VtgVector* direction, float exponent,
                              float cutoff) {
    const uint32_t n = light & 3;
    *w++ = VtgGe__CmdF(0x87 + n, exponent);
    *w++ = VtgGe__CmdF(0x8B + n, cutoff);
    *w++ = VtgGe__CmdF(0x6F + 3 * n, direction->x);
    *w++ = VtgGe__CmdF(0x70 + 3 * n, direction->y);
    *w++ = VtgGe__CmdF(0x71 + 3 * n, direction->z);
    return w;
}

// Components other than 1 and 2 fall to the third command. Lights are three commands apart, so
// component 2 of light 2 is 0x90 + 6 = 0x96.
uint32_t* VtgGe__SetLightColor(uint32_t* w, uint32_t light, uint32_t component, uint32_t rgb) {
    const uint32_t c = component == 1 ? 0x8F : component == 2 ? 0x90 : 0x91;
    *w++ = VtgGe__Cmd(c + 3 * (light & 3), rgb);
    return w;
}

// Near 65535 and far 0 give mid 32767, a scale of -32768 and a centre of 32767 plus the stored
// offset. The offset moves the centre word but not the two limit words.
uint32_t* VtgGe__SetDepthRange(uint32_t* w, int32_t nearZ, int32_t farZ) {
    gState.depthNear = nearZ;
    gState.depthFar = farZ;
    // Summed in 64 bits, since two large int32 values could overflow.
    const int64_t mid = (static_cast<int64_t>(nearZ) + farZ) / 2;
    *w++ = VtgGe__CmdF(0x44, static_cast<float>(mid - nearZ));
    *w++ = VtgGe__CmdF(0x47, static_cast<float>(mid + gState.depthOffset));
    *w++ = VtgGe__Cmd(0xD6, static_cast<uint32_t>(farZ) & 0xFFFF);
    *w++ = VtgGe__Cmd(0xD7, static_cast<uint32_t>(nearZ) & 0xFFFF);
    return w;
}

// The offset has no command of its own here; it is part of the centre word, so the whole range is
// sent again. Set the range first, or the state's initial one is sent.
uint32_t* VtgGe__SetDepthOffset(uint32_t* w, int32_t offset) {
    gState.depthOffset = offset;
    return VtgGe__SetDepthRange(w, gState.depthNear, gState.depthFar);
}

// The GE takes 12.4 fixed point, hence the shift: 1808 (0x710) is sent as 0x7100.
uint32_t* VtgGe__SetScreenOffset(uint32_t* w, uint32_t x, uint32_t y) {
    *w++ = VtgGe__Cmd(0x4C, (x & 0xFFF) << 4);
    *w++ = VtgGe__Cmd(0x4D, (y & 0xFFF) << 4);
    return w;
}

// Half the height is negated because clip-space y points up and screen y down: 480 x 272 gives 240
// and -136. The halving is done in integers, so an odd size loses its half pixel.
uint32_t* VtgGe__SetViewport(uint32_t* w, int32_t centreX, int32_t centreY, int32_t width, int32_t height) {
    *w++ = VtgGe__CmdF(0x42, static_cast<float>(width / 2));
    *w++ = VtgGe__CmdF(0x43, static_cast<float>(-height / 2));
    *w++ = VtgGe__CmdF(0x45, static_cast<float>(centreX));
    *w++ = VtgGe__CmdF(0x46, static_cast<float>(centreY));
    return w;
}

// Emits nothing and returns w unchanged; VtgGe__EnableScissor sends the values. The end is
// inclusive: 0, 0, 480, 272 stores 479 and 271.
uint32_t* VtgGe__SetScissorRect(uint32_t* w, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    gState.scissorX0 = x;
    gState.scissorY0 = y;
    gState.scissorX1 = x + width - 1;
    gState.scissorY1 = y + height - 1;
    return w;
}

uint32_t* VtgGe__SetBlend(uint32_t* w, uint32_t operation, uint32_t srcFactor, uint32_t dstFactor, uint32_t fixedA,
                          uint32_t fixedB) {
    *w++ = VtgGe__Cmd(0xDF, (srcFactor & 15) | (dstFactor & 15) << 4 | (operation & 7) << 8);
    *w++ = VtgGe__Cmd(0xE0, fixedA);
    *w++ = VtgGe__Cmd(0xE1, fixedB);
    return w;
}

uint32_t* VtgGe__SetSpecularPower(uint32_t* w, float power) {
    *w++ = VtgGe__CmdF(0x5B, power);
    return w;
}

// Near is not sent itself, only the reciprocal of the range: 10 and 110 send 110 and 0.01, so (110
// - d) * 0.01 is 1 at near and 0 at far. The two distances must differ.
uint32_t* VtgGe__SetFog(uint32_t* w, uint32_t rgb, float nearDist, float farDist) {
    *w++ = VtgGe__Cmd(0xCF, rgb);
    *w++ = VtgGe__CmdF(0xCD, farDist);
    *w++ = VtgGe__CmdF(0xCE, 1.0f / (farDist - nearDist));
    return w;
}

uint32_t* VtgGe__SetPixelMask(uint32_t* w, uint32_t abgr) {
    *w++ = VtgGe__Cmd(0xE8, abgr);
    *w++ = VtgGe__Cmd(0xE9, abgr >> 24);
    return w;
}

uint32_t* VtgGe__SetStencilOp(uint32_t* w, uint32_t fail, uint32_t depthFail, uint32_t pass) {
    *w++ = VtgGe__Cmd(0xDD, (fail & 0xFF) | (depthFail & 7) << 8 | (pass & 7) << 16);
    return w;
}

uint32_t* VtgGe__Ret(uint32_t* w) {
    *w++ = 0x0B000000;
    return w;
}

uint32_t* VtgGe__End(uint32_t* w) {
    *w++ = 0x0C000000;
    return w;
}

// The GE expects an END directly after a SIGNAL, so the two words must stay together.
uint32_t* VtgGe__Signal(uint32_t* w, uint32_t signal, uint32_t argument) {
    *w++ = VtgGe__Cmd(0x0E, (argument & 0xFFFF) | (signal & 255) << 16);
    *w++ = 0x0C000000;
    return w;
}

uint32_t* VtgGe__Call(uint32_t* w, guest::GuestAddr address) {
    *w++ = VtgGe__BaseWord(address);
    *w++ = VtgGe__Cmd(0x0A, address);
    return w;
}

uint32_t* VtgGe__Jump(uint32_t* w, guest::GuestAddr address) {
    *w++ = VtgGe__BaseWord(address);
    *w++ = VtgGe__Cmd(0x08, address);
    return w;
}

// Reserves two words for the jump plus the data rounded up to whole words: size 5 gives (5 + 11) /
// 4 = 4 words, size 0 gives 2. The caller fills in the data itself, starting at the old w + 2.
uint32_t* VtgGe__SkipData(uint32_t* w, uint32_t size) {
    uint32_t* target = w + ((size + 11) & ~3u) / 4;
    VtgGe__Jump(w, VtgGe__Addr(target));
    return target;
}

// Pairs with VtgGe__EndBoundingBox: the commands written between the two are skipped when the box
// lies outside the view. Pairs may nest. The list memory must stay in place until the end call,
// which writes into it.
uint32_t* VtgGe__BeginBoundingBox(uint32_t* w, uint32_t vertexType, uint32_t count, guest::GuestAddr indexAddr,
                                  guest::GuestAddr vertexAddr) {
    if (vertexType != 0) *w++ = VtgGe__Cmd(0x12, vertexType);
    // The BASE must fit the vertices even without an index array, or VADDR
    // would land in the 16 MB window of address 0.
    w = EmitAddresses(w, indexAddr, vertexAddr);
    *w++ = VtgGe__Cmd(0x07, count);
    *w = 0;  // NOP until EndBoundingBox writes the BJUMP
    // Slots form a stack, so the end call closes the innermost open box.
    if (gState.boxDepth < 32) gState.boxSlots[gState.boxDepth++] = w;
    return w + 1;
}

// Adds no word of its own: it turns the reserved slot into a jump to w, the first word after the
// guarded commands. With no box open it does nothing.
uint32_t* VtgGe__EndBoundingBox(uint32_t* w) {
    if (gState.boxDepth == 0) return w;
    uint32_t* slot = gState.boxSlots[--gState.boxDepth];
    *slot = VtgGe__Cmd(0x09, VtgGe__Addr(w));
    return w;
}
