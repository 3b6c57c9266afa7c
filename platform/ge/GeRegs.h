// The graphics engine's register file: the last argument of every command plus
// the matrix, bone and palette memories that data commands fill.
#pragma once

#include <cstdint>

namespace ge {

// Command numbers. Those the 3D library emits keep their hardware numbers;
// FBP/FBW/ZBP/ZBW/PSM/SHADE/FINISH are our own choice, shared by the
// graphics-utility writer and this reader.
enum Op : uint8_t {
  kNop = 0x00, kVaddr = 0x01, kIaddr = 0x02, kPrim = 0x04, kBezier = 0x05, kSpline = 0x06,
  kBbox = 0x07, kJump = 0x08, kBjump = 0x09, kCall = 0x0A, kRet = 0x0B, kEnd = 0x0C,
  kSignal = 0x0E, kFinish = 0x0F, kBase = 0x10, kVtype = 0x12, kOffsetAddr = 0x13,
  kLightingOn = 0x17, kLight0On = 0x18, kClipOn = 0x1C, kCullOn = 0x1D, kTextureOn = 0x1E,
  kFogOn = 0x1F, kDitherOn = 0x20, kBlendOn = 0x21, kAlphaTestOn = 0x22, kDepthTestOn = 0x23,
  kStencilTestOn = 0x24, kColorTestOn = 0x27, kLogicOpOn = 0x28,
  kBoneSelect = 0x2A, kBoneData = 0x2B, kMorph0 = 0x2C, kPatchDiv = 0x36, kPatchPrim = 0x37,
  kWorldSelect = 0x3A, kWorldData = 0x3B, kViewSelect = 0x3C, kViewData = 0x3D,
  kProjSelect = 0x3E, kProjData = 0x3F, kTexSelect = 0x40, kTexData = 0x41,
  kViewportSx = 0x42, kViewportSy = 0x43, kViewportSz = 0x44,
  kViewportPx = 0x45, kViewportPy = 0x46, kViewportPz = 0x47,
  kTexScaleU = 0x48, kTexScaleV = 0x49, kTexOffU = 0x4A, kTexOffV = 0x4B,
  kOffsetX = 0x4C, kOffsetY = 0x4D, kShade = 0x50, kMatSource = 0x53,
  kMatEmissive = 0x54, kMatAmbient = 0x55, kMatDiffuse = 0x56, kMatSpecular = 0x57, kMatAlpha = 0x58,
  kSpecPower = 0x5B, kAmbientColor = 0x5C, kAmbientAlpha = 0x5D, kLightModel = 0x5E,
  kLight0Type = 0x5F, kLight0Pos = 0x63, kLight0Dir = 0x6F, kLight0Att = 0x7B,
  kLight0SpotExp = 0x87, kLight0SpotCut = 0x8B, kLight0Color = 0x8F, kFrontFace = 0x9B,
  kFbp = 0x9C, kFbw = 0x9D, kZbp = 0x9E, kZbw = 0x9F,
  kTbp0 = 0xA0, kTbw0 = 0xA8, kCbp = 0xB0, kCbph = 0xB1, kTsize0 = 0xB8,
  kTexMapMode = 0xC0, kEnvLights = 0xC1, kTexMode = 0xC2, kTexFormat = 0xC3, kClutLoad = 0xC4,
  kClutMode = 0xC5, kTexFilter = 0xC6, kTexWrap = 0xC7, kTexLevel = 0xC8, kTexFunc = 0xC9,
  kTexEnv = 0xCA, kTexFlush = 0xCB, kFogEnd = 0xCD, kFogScale = 0xCE, kFogColor = 0xCF,
  kTexSlope = 0xD0, kPsm = 0xD2, kClearMode = 0xD3, kScissor0 = 0xD4, kScissor1 = 0xD5,
  kDepthMin = 0xD6, kDepthMax = 0xD7, kColorTest = 0xD8, kColorRef = 0xD9, kColorMask = 0xDA,
  kAlphaTest = 0xDB, kStencilTest = 0xDC, kStencilOp = 0xDD, kDepthFunc = 0xDE,
  kBlendMode = 0xDF, kBlendFixA = 0xE0, kBlendFixB = 0xE1, kDither0 = 0xE2, kLogicOp = 0xE6, kDepthMask = 0xE7,
  kPixelMaskRgb = 0xE8, kPixelMaskA = 0xE9,
};

// A float argument is the top 24 bits of an IEEE single.
inline float ArgFloat(uint32_t arg) {
  union {
    uint32_t u;
    float f;
  } v{arg << 8};
  return v.f;
}
inline uint32_t FloatArg(float f) {
  union {
    float f;
    uint32_t u;
  } v{f};
  return v.u >> 8;
}

// Plain data only: a frame dump stores this record as it stands, so it holds
// no pointers and its layout is versioned by the dump format.
struct Regs {
  uint32_t cmd[256];          // last 24-bit argument seen per command
  float world[12];            // 4x3, column-major: four columns of (x, y, z)
  float view[12];
  float tex[12];
  float proj[16];             // 4x4, column-major
  float bone[8][12];
  float morph[8];
  uint32_t worldIdx, viewIdx, texIdx, projIdx, boneIdx;  // auto-incrementing element selects
  uint32_t base;              // address bits 24-27 from BASE, already shifted
  uint32_t vaddr, iaddr;      // full guest addresses
  uint8_t clut[1024];         // palette memory, filled by CLUT load only
};
static_assert(sizeof(Regs) == 2704, "Regs layout is part of the dump format");

// Hardware state a list finds at power-on: identity matrices, everything else zero.
void ResetRegs(Regs& r);

}  // namespace ge
