// The 3D library's GE command emitters: each writes one command word or a short
// fixed sequence at a write address and returns the address after the last word.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/GuestMemory.h"
#include "vtg/VtgMath.h"

// Memory the emitters keep between calls. One static record, game thread only.
struct VtgGeState {
    uint8_t scissorEnabled;
    uint32_t scissorX0, scissorY0, scissorX1, scissorY1;  // inclusive, pixels
    int32_t depthOffset;
    int32_t depthNear, depthFar;
    uint32_t boxDepth;        // open bounding-box tests
    uint32_t texMapMode;
    uint32_t texProjMode;
    uint32_t* boxSlots[32];   // per open test, the word that receives its BJUMP
};

VtgGeState* VtgGe__GetState();
// Back to the zeroed start state (scissor off, no offset, no open boxes).
void VtgGe__ResetState();

// Word helpers shared by every module that writes GE words.
inline uint32_t VtgGe__Cmd(uint32_t cmd, uint32_t arg) { return cmd << 24 | (arg & 0xFFFFFF); }
// The float's upper 24 bits. Inline: every list of states and vertices is
// made of these.
inline uint32_t VtgGe__FloatArg(float f) { return std::bit_cast<uint32_t>(f) >> 8; }
inline uint32_t VtgGe__CmdF(uint32_t cmd, float f) { return cmd << 24 | VtgGe__FloatArg(f); }
// BASE word for an address: (address & 0x0FFFFFFF) >> 8.
inline uint32_t VtgGe__BaseWord(guest::GuestAddr a) { return 0x10000000 | ((a & 0x0FFFFFFF) >> 8); }
// Float to unsigned as the console converts: 2^31 and above keep their top bit,
// negatives wrap, NaN gives 0, the ends saturate.
uint32_t VtgGe__FloatToU32(float f);
// Guest address of a write position (cached view).
inline guest::GuestAddr VtgGe__Addr(const uint32_t* w) { return guest::ToGuest(w); }

uint32_t* VtgGe__SetMaterialColor(uint32_t* w, uint32_t abgr);
uint32_t* VtgGe__SetMaterialColorMasked(uint32_t* w, uint32_t mask, uint32_t abgr);
uint32_t* VtgGe__SetClutMode(uint32_t* w, uint32_t format, uint32_t shift, uint32_t mask, uint32_t start);
uint32_t* VtgGe__LoadClut(uint32_t* w, uint32_t blocks, guest::GuestAddr address);
uint32_t* VtgGe__SetAlphaTest(uint32_t* w, uint32_t function, uint32_t reference, uint32_t mask);
uint32_t* VtgGe__SetAmbientLight(uint32_t* w, uint32_t abgr);
uint32_t* VtgGe__EnableLighting(uint32_t* w, uint32_t on);
uint32_t* VtgGe__EnableFog(uint32_t* w, uint32_t on);
uint32_t* VtgGe__EnableDither(uint32_t* w, uint32_t on);
uint32_t* VtgGe__EnableBlend(uint32_t* w, uint32_t on);
uint32_t* VtgGe__EnableAlphaTest(uint32_t* w, uint32_t on);
uint32_t* VtgGe__EnableDepthTest(uint32_t* w, uint32_t on);
uint32_t* VtgGe__EnableStencilTest(uint32_t* w, uint32_t on);
uint32_t* VtgGe__EnableTexture(uint32_t* w, uint32_t on);
uint32_t* VtgGe__EnableLight(uint32_t* w, uint32_t light, uint32_t on);
uint32_t* VtgGe__EnableScissor(uint32_t* w, uint32_t on);
uint32_t* VtgGe__FlushTexture(uint32_t* w);
uint32_t* VtgGe__SetTextureMode(uint32_t* w, uint32_t pixelFormat, uint32_t maxLevel, uint32_t multiClut,
                                uint32_t swizzled);
uint32_t* VtgGe__SetTextureFilter(uint32_t* w, uint32_t minify, uint32_t magnify);
uint32_t* VtgGe__SetTextureFunction(uint32_t* w, uint32_t function, uint32_t useAlpha, uint32_t doubleColor);
uint32_t* VtgGe__SetTextureWrap(uint32_t* w, uint32_t u, uint32_t v);
uint32_t* VtgGe__SetTextureEnvColor(uint32_t* w, uint32_t rgb);
// Width and height are powers of two.
uint32_t* VtgGe__SetTexture(uint32_t* w, uint32_t level, uint32_t width, uint32_t height, uint32_t stride,
                            guest::GuestAddr address);
uint32_t* VtgGe__SetTextureMapMode(uint32_t* w, uint32_t mode, uint32_t lightU, uint32_t lightV);
uint32_t* VtgGe__SetTextureProjMode(uint32_t* w, uint32_t projMode);
uint32_t* VtgGe__SetTextureOffset(uint32_t* w, float u, float v);
uint32_t* VtgGe__SetTextureScale(uint32_t* w, float u, float v);
// kind 0 projection (16 words), 1 view, 2 world, 3 texture (12 words, bottom row dropped).
uint32_t* VtgGe__LoadMatrix(uint32_t* w, uint32_t kind, const VtgMatrix* m);
uint32_t* VtgGe__SelectBone(uint32_t* w, uint32_t index);
uint32_t* VtgGe__LoadBoneData(uint32_t* w, const VtgMatrix* m);
uint32_t* VtgGe__LoadBone(uint32_t* w, uint32_t index, const VtgMatrix* m);
uint32_t* VtgGe__DrawPrim(uint32_t* w, uint32_t primitive, uint32_t vertexType, uint32_t count,
                          guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr);
uint32_t* VtgGe__DrawBezier(uint32_t* w, uint32_t vertexType, uint32_t uCount, uint32_t vCount,
                            guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr);
uint32_t* VtgGe__DrawSpline(uint32_t* w, uint32_t vertexType, uint32_t uCount, uint32_t vCount, uint32_t uEdges,
                            uint32_t vEdges, guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr);
uint32_t* VtgGe__SetPatchDivision(uint32_t* w, uint32_t s, uint32_t t);
uint32_t* VtgGe__SetPatchPrim(uint32_t* w, uint32_t primitive);
uint32_t* VtgGe__SetLightMode(uint32_t* w, uint32_t mode);
// type 0 directional, 1 point, 2 spot; components 6 = diffuse and specular.
uint32_t* VtgGe__SetLight(uint32_t* w, uint32_t light, uint32_t type, uint32_t components, const VtgVector* position);
uint32_t* VtgGe__SetSpotlight(uint32_t* w, uint32_t light, const VtgVector* direction, float exponent, float cutoff);
// component 1 ambient, 2 diffuse, other specular.
uint32_t* VtgGe__SetLightColor(uint32_t* w, uint32_t light, uint32_t component, uint32_t rgb);
uint32_t* VtgGe__SetDepthRange(uint32_t* w, int32_t nearZ, int32_t farZ);
uint32_t* VtgGe__SetDepthOffset(uint32_t* w, int32_t offset);
uint32_t* VtgGe__SetScreenOffset(uint32_t* w, uint32_t x, uint32_t y);  // whole pixels
uint32_t* VtgGe__SetViewport(uint32_t* w, int32_t centreX, int32_t centreY, int32_t width, int32_t height);
// Stores the rectangle for EnableScissor; writes nothing.
uint32_t* VtgGe__SetScissorRect(uint32_t* w, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint32_t* VtgGe__SetBlend(uint32_t* w, uint32_t operation, uint32_t srcFactor, uint32_t dstFactor, uint32_t fixedA,
                          uint32_t fixedB);
uint32_t* VtgGe__SetSpecularPower(uint32_t* w, float power);
uint32_t* VtgGe__SetFog(uint32_t* w, uint32_t rgb, float nearDist, float farDist);
uint32_t* VtgGe__SetPixelMask(uint32_t* w, uint32_t abgr);
uint32_t* VtgGe__SetStencilOp(uint32_t* w, uint32_t fail, uint32_t depthFail, uint32_t pass);
uint32_t* VtgGe__Ret(uint32_t* w);
uint32_t* VtgGe__End(uint32_t* w);
uint32_t* VtgGe__Signal(uint32_t* w, uint32_t signal, uint32_t argument);
uint32_t* VtgGe__Call(uint32_t* w, guest::GuestAddr address);
uint32_t* VtgGe__Jump(uint32_t* w, guest::GuestAddr address);
// Jumps over `size` bytes of inline data placed right behind the two jump
// words; returns the word after the data.
uint32_t* VtgGe__SkipData(uint32_t* w, uint32_t size);
uint32_t* VtgGe__BeginBoundingBox(uint32_t* w, uint32_t vertexType, uint32_t count, guest::GuestAddr indexAddr,
                                  guest::GuestAddr vertexAddr);
uint32_t* VtgGe__EndBoundingBox(uint32_t* w);
