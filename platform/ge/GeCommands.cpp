// The command table (one row per opcode: name, argument kind, the stage
// states it invalidates, its handler) and the disassembler built on it.
#include <array>
#include <cstdio>
#include <cstring>

#include "platform/ge/GeInterpreter.h"

namespace ge {

// Puts every register at zero, then sets the matrices to identity, since an all-zero matrix would
// collapse each vertex it transforms. Clearing the whole struct also fixes any padding bytes,
// which matters because WriteDump() stores Regs as raw bytes. Regs must stay plain data for the
// memset to be valid.
void ResetRegs(Regs& r) {
  std::memset(&r, 0, sizeof r);
  // A 4x3 matrix is twelve floats in groups of three, so the diagonal falls at 0, 4 and 8 and the
  // last group, the translation, stays zero. The projection is 4x4, so its diagonal steps by five
  // instead: 0, 5, 10, 15.
  auto identity43 = [](float* m) { m[0] = m[4] = m[8] = 1.0f; };
  identity43(r.world), identity43(r.view), identity43(r.tex);
  r.proj[0] = r.proj[5] = r.proj[10] = r.proj[15] = 1.0f;
  for (auto& b : r.bone) identity43(b);
}

// Fills the table in three passes: the single rows, then the numbered families, then the flags.
// The flags must come last, because each earlier pass assigns a whole CommandInfo and would put an
// entry's flags back to their default.
struct CommandTableBuilder {
  // One listed command. The opcode travels with the row, so rows can stand in any order; if two
  // rows named the same opcode, the later one would silently win.
  struct Row {
    uint8_t op;
    const char* name;
    ArgKind arg;
    uint32_t dirty;
    Handler handler;
  };

  static std::array<CommandInfo, 256> Build() {
    // Short names for the dirty bits, so that a row can combine stages. A missing bit leaves a
    // stage working from a state built before the register changed; a needless one only costs a
    // rebuild.
    constexpr uint32_t T = kDirtyTransform, C = kDirtyClip, B = kDirtyBin, S = kDirtySample, P = kDirtyPixel;
    // What the lighting reads: its switches, the material, the lights and the
    // view (the eye), beside the rest of the transform.
    constexpr uint32_t L = kDirtyTransform | kDirtyLight;
    // Used by VTYPE alone, which invalidates every stage at once.
    constexpr uint32_t ALL = kDirtyAll;
    using A = ArgKind;
    using E = Engine;
    // A null handler means the command has no action of its own here: its argument is read later
    // from the register file, as BuildClipState() does with r.cmd[kViewportSx + i], and the dirty
    // mask tells which states depend on it. Matrix SELECT rows have a mask of 0 because the DATA
    // rows that follow them carry the invalidation. CLUT_ADDR likewise has 0 and leaves it to
    // CLUT_LOAD. When a stage starts to read another register, add its bit to that register's row.
    const Row rows[] = {
        {kNop, "NOP", A::kNone, 0, nullptr},
        {kVaddr, "VADDR", A::kAddr, 0, &E::CmdVaddr},
        {kIaddr, "IADDR", A::kAddr, 0, &E::CmdIaddr},
        {kPrim, "PRIM", A::kInt, 0, &E::CmdPrim},
        {kBezier, "BEZIER", A::kInt, 0, &E::CmdBezier},
        {kSpline, "SPLINE", A::kInt, 0, &E::CmdSpline},
        {kBbox, "BBOX", A::kInt, 0, &E::CmdBbox},
        {kJump, "JUMP", A::kAddr, 0, &E::CmdJump},
        {kBjump, "BJUMP", A::kAddr, 0, &E::CmdBjump},
        {kCall, "CALL", A::kAddr, 0, &E::CmdCall},
        {kRet, "RET", A::kNone, 0, &E::CmdRet},
        {kEnd, "END", A::kNone, 0, &E::CmdEnd},
        {kSignal, "SIGNAL", A::kInt, 0, &E::CmdSignal},
        {kFinish, "FINISH", A::kNone, 0, &E::CmdFinish},
        {kBase, "BASE", A::kInt, 0, &E::CmdBase},
        {kVtype, "VTYPE", A::kInt, ALL, nullptr},
        {kLightingOn, "LIGHTING_ON", A::kInt, L | P, nullptr},
        {kLight0On + 0, "LIGHT0_ON", A::kInt, L, nullptr},
        {kLight0On + 1, "LIGHT1_ON", A::kInt, L, nullptr},
        {kLight0On + 2, "LIGHT2_ON", A::kInt, L, nullptr},
        {kLight0On + 3, "LIGHT3_ON", A::kInt, L, nullptr},
        {kClipOn, "CLIP_ON", A::kInt, 0, nullptr},
        {kCullOn, "CULL_ON", A::kInt, B, nullptr},
        {kTextureOn, "TEXTURE_ON", A::kInt, S | P, nullptr},
        {kFogOn, "FOG_ON", A::kInt, T | P, nullptr},
        {kDitherOn, "DITHER_ON", A::kInt, P, nullptr},
        {kBlendOn, "BLEND_ON", A::kInt, P, nullptr},
        {kAlphaTestOn, "ALPHA_TEST_ON", A::kInt, P, nullptr},
        {kDepthTestOn, "DEPTH_TEST_ON", A::kInt, P, nullptr},
        {kStencilTestOn, "STENCIL_TEST_ON", A::kInt, P, nullptr},
        {kColorTestOn, "COLOR_TEST_ON", A::kInt, P, nullptr},
        {kLogicOpOn, "LOGIC_OP_ON", A::kInt, P, nullptr},
        {kBoneSelect, "BONE_SELECT", A::kInt, 0, &E::CmdBoneSelect},
        {kBoneData, "BONE_DATA", A::kFloat, kDirtyBones, &E::CmdBoneData},
        {kPatchDiv, "PATCH_DIVISION", A::kInt, 0, nullptr},
        {kPatchPrim, "PATCH_PRIM", A::kInt, 0, nullptr},
        {kWorldSelect, "WORLD_SELECT", A::kInt, 0, &E::CmdWorldSelect},
        {kWorldData, "WORLD_DATA", A::kFloat, T, &E::CmdWorldData},
        {kViewSelect, "VIEW_SELECT", A::kInt, 0, &E::CmdViewSelect},
        {kViewData, "VIEW_DATA", A::kFloat, L, &E::CmdViewData},
        {kProjSelect, "PROJ_SELECT", A::kInt, 0, &E::CmdProjSelect},
        {kProjData, "PROJ_DATA", A::kFloat, T, &E::CmdProjData},
        {kTexSelect, "TEXMTX_SELECT", A::kInt, 0, &E::CmdTexSelect},
        {kTexData, "TEXMTX_DATA", A::kFloat, T, &E::CmdTexData},
        {kViewportSx, "VIEWPORT_SX", A::kFloat, C, nullptr},
        {kViewportSy, "VIEWPORT_SY", A::kFloat, C, nullptr},
        {kViewportSz, "VIEWPORT_SZ", A::kFloat, C, nullptr},
        {kViewportPx, "VIEWPORT_PX", A::kFloat, C, nullptr},
        {kViewportPy, "VIEWPORT_PY", A::kFloat, C, nullptr},
        {kViewportPz, "VIEWPORT_PZ", A::kFloat, C, nullptr},
        {kTexScaleU, "TEX_SCALE_U", A::kFloat, T, nullptr},
        {kTexScaleV, "TEX_SCALE_V", A::kFloat, T, nullptr},
        {kTexOffU, "TEX_OFFSET_U", A::kFloat, T, nullptr},
        {kTexOffV, "TEX_OFFSET_V", A::kFloat, T, nullptr},
        {kOffsetX, "OFFSET_X", A::kInt, C, nullptr},
        {kOffsetY, "OFFSET_Y", A::kInt, C, nullptr},
        {kShade, "SHADE", A::kInt, B | P, nullptr},
        {kMatSource, "MATERIAL_SOURCE", A::kInt, L, nullptr},
        {kMatEmissive, "MATERIAL_EMISSIVE", A::kColor, L, nullptr},
        {kMatAmbient, "MATERIAL_AMBIENT", A::kColor, L, nullptr},
        {kMatDiffuse, "MATERIAL_DIFFUSE", A::kColor, L, nullptr},
        {kMatSpecular, "MATERIAL_SPECULAR", A::kColor, L, nullptr},
        {kMatAlpha, "MATERIAL_ALPHA", A::kInt, L, nullptr},
        {kSpecPower, "SPECULAR_POWER", A::kFloat, L, nullptr},
        {kAmbientColor, "AMBIENT_COLOR", A::kColor, L, nullptr},
        {kAmbientAlpha, "AMBIENT_ALPHA", A::kInt, L, nullptr},
        {kLightModel, "LIGHT_MODEL", A::kInt, L | P, nullptr},
        {kFrontFace, "FRONT_FACE", A::kInt, B, nullptr},
        {kFbp, "FRAME_BUFFER", A::kAddr, P, nullptr},
        {kFbw, "FRAME_WIDTH", A::kInt, P, nullptr},
        {kZbp, "DEPTH_BUFFER", A::kAddr, P, nullptr},
        {kZbw, "DEPTH_WIDTH", A::kInt, P, nullptr},
        {kCbp, "CLUT_ADDR", A::kAddr, 0, nullptr},
        {kCbph, "CLUT_ADDR_HIGH", A::kInt, 0, nullptr},
        {kTexMapMode, "TEX_MAP_MODE", A::kInt, T, nullptr},
        {kEnvLights, "ENV_MAP_LIGHTS", A::kInt, T, nullptr},
        {kTexMode, "TEX_MODE", A::kInt, S, nullptr},
        {kTexFormat, "TEX_FORMAT", A::kInt, S, nullptr},
        {kClutLoad, "CLUT_LOAD", A::kInt, S, &E::CmdClutLoad},
        {kClutMode, "CLUT_MODE", A::kInt, S, nullptr},
        {kTexFilter, "TEX_FILTER", A::kInt, S, nullptr},
        {kTexWrap, "TEX_WRAP", A::kInt, S, nullptr},
        {kTexLevel, "TEX_LEVEL", A::kInt, S, nullptr},
        {kTexFunc, "TEX_FUNC", A::kInt, S, nullptr},
        {kTexEnv, "TEX_ENV_COLOR", A::kColor, S, nullptr},
        {kTexFlush, "TEX_FLUSH", A::kNone, S, nullptr},
        {kFogEnd, "FOG_END", A::kFloat, T, nullptr},
        {kFogScale, "FOG_SCALE", A::kFloat, T, nullptr},
        {kFogColor, "FOG_COLOR", A::kColor, P, nullptr},
        {kTexSlope, "TEX_SLOPE", A::kFloat, S, nullptr},
        {kPsm, "PIXEL_FORMAT", A::kInt, P, nullptr},
        {kClearMode, "CLEAR_MODE", A::kInt, P, nullptr},
        {kScissor0, "SCISSOR_START", A::kInt, P, nullptr},
        {kScissor1, "SCISSOR_END", A::kInt, P, nullptr},
        {kDepthMin, "DEPTH_MIN", A::kInt, P, nullptr},
        {kDepthMax, "DEPTH_MAX", A::kInt, P, nullptr},
        {kColorTest, "COLOR_TEST", A::kInt, P, nullptr},
        {kColorRef, "COLOR_REF", A::kColor, P, nullptr},
        {kColorMask, "COLOR_MASK", A::kColor, P, nullptr},
        {kAlphaTest, "ALPHA_TEST", A::kInt, P, nullptr},
        {kStencilTest, "STENCIL_TEST", A::kInt, P, nullptr},
        {kStencilOp, "STENCIL_OP", A::kInt, P, nullptr},
        {kDepthFunc, "DEPTH_FUNC", A::kInt, P, nullptr},
        {kBlendMode, "BLEND_MODE", A::kInt, P, nullptr},
        {kBlendFixA, "BLEND_FIX_A", A::kColor, P, nullptr},
        {kBlendFixB, "BLEND_FIX_B", A::kColor, P, nullptr},
        {kDither0 + 0, "DITHER0", A::kInt, P, nullptr},
        {kDither0 + 1, "DITHER1", A::kInt, P, nullptr},
        {kDither0 + 2, "DITHER2", A::kInt, P, nullptr},
        {kDither0 + 3, "DITHER3", A::kInt, P, nullptr},
        {kLogicOp, "LOGIC_OP", A::kInt, P, nullptr},
        {kDepthMask, "DEPTH_MASK", A::kInt, P, nullptr},
        {kPixelMaskRgb, "PIXEL_MASK_RGB", A::kColor, P, nullptr},
        {kPixelMaskA, "PIXEL_MASK_ALPHA", A::kInt, P, nullptr},
    };
    // Value-initialised, so an opcode that no pass fills keeps a null name and a null handler.
    // Disassemble() relies on the null name to recognise unknown commands.
    std::array<CommandInfo, 256> t{};
    for (const Row& r : rows) t[r.op] = {r.name, r.arg, r.dirty, r.handler};
    // Numbered families: morph weights, lights, texture levels.
    static const char* const kMorph[8] = {"MORPH0", "MORPH1", "MORPH2", "MORPH3",
                                          "MORPH4", "MORPH5", "MORPH6", "MORPH7"};
    // All eight weights share one handler and differ only in opcode and name.
    for (int i = 0; i < 8; ++i) t[kMorph0 + i] = {kMorph[i], A::kFloat, T, &E::CmdMorph};
    // Columns per light: 0 to 2 are the single registers, 3 to 5 name a vector whose three
    // components share one name, and 6 to 8 name the three colours separately. The loop below
    // indexes by these positions, so the order must not change.
    static const char* const kLightNames[4][9] = {
        {"LIGHT0_TYPE", "LIGHT0_SPOT_EXP", "LIGHT0_SPOT_CUT", "LIGHT0_POS", "LIGHT0_DIR", "LIGHT0_ATT",
         "LIGHT0_AMBIENT", "LIGHT0_DIFFUSE", "LIGHT0_SPECULAR"},
        {"LIGHT1_TYPE", "LIGHT1_SPOT_EXP", "LIGHT1_SPOT_CUT", "LIGHT1_POS", "LIGHT1_DIR", "LIGHT1_ATT",
         "LIGHT1_AMBIENT", "LIGHT1_DIFFUSE", "LIGHT1_SPECULAR"},
        {"LIGHT2_TYPE", "LIGHT2_SPOT_EXP", "LIGHT2_SPOT_CUT", "LIGHT2_POS", "LIGHT2_DIR", "LIGHT2_ATT",
         "LIGHT2_AMBIENT", "LIGHT2_DIFFUSE", "LIGHT2_SPECULAR"},
        {"LIGHT3_TYPE", "LIGHT3_SPOT_EXP", "LIGHT3_SPOT_CUT", "LIGHT3_POS", "LIGHT3_DIR", "LIGHT3_ATT",
         "LIGHT3_AMBIENT", "LIGHT3_DIFFUSE", "LIGHT3_SPECULAR"}};
    // Type, spot exponent and spot cutoff take one opcode per light, while vectors and colours
    // take three in a row, hence the stride of 3 * n. For light 2, component 1 of the position is
    // kLight0Pos + 3 * 2 + 1, that is kLight0Pos + 7.
    for (int n = 0; n < 4; ++n) {
      const char* const* nm = kLightNames[n];
      t[kLight0Type + n] = {nm[0], A::kInt, L, nullptr};
      t[kLight0SpotExp + n] = {nm[1], A::kFloat, L, nullptr};
      t[kLight0SpotCut + n] = {nm[2], A::kFloat, L, nullptr};
      for (int i = 0; i < 3; ++i) {
        t[kLight0Pos + 3 * n + i] = {nm[3], A::kFloat, L, nullptr};
        t[kLight0Dir + 3 * n + i] = {nm[4], A::kFloat, L, nullptr};
        t[kLight0Att + 3 * n + i] = {nm[5], A::kFloat, L, nullptr};
        // Here i picks the colour, not a component: 0 ambient, 1 diffuse, 2 specular. A colour
        // fits in one argument, so each has its own name, nm[6] to nm[8].
        t[kLight0Color + 3 * n + i] = {nm[6 + i], A::kColor, L, nullptr};
      }
    }
    // The first index is the kind of register (address, width, size), the second the texture
    // level.
    static const char* const kLevel[3][8] = {
        {"TEX_ADDR0", "TEX_ADDR1", "TEX_ADDR2", "TEX_ADDR3", "TEX_ADDR4", "TEX_ADDR5", "TEX_ADDR6", "TEX_ADDR7"},
        {"TEX_WIDTH0", "TEX_WIDTH1", "TEX_WIDTH2", "TEX_WIDTH3", "TEX_WIDTH4", "TEX_WIDTH5", "TEX_WIDTH6",
         "TEX_WIDTH7"},
        {"TEX_SIZE0", "TEX_SIZE1", "TEX_SIZE2", "TEX_SIZE3", "TEX_SIZE4", "TEX_SIZE5", "TEX_SIZE6", "TEX_SIZE7"}};
    for (int l = 0; l < 8; ++l) {
      t[kTbp0 + l] = {kLevel[0][l], A::kAddr, S, nullptr};
      t[kTbw0 + l] = {kLevel[1][l], A::kInt, S, nullptr};
      // Size is the only level register that also invalidates the transform; address and width
      // concern sampling alone.
      t[kTsize0 + l] = {kLevel[2][l], A::kInt, T | S, nullptr};
    }
    // Commands that change or interrupt the flow of the list. These loops assign the flags rather
    // than OR them, so an opcode put in two groups would keep only the last one.
    for (uint8_t op : {kJump, kBjump, kCall, kRet, kEnd, kSignal, kFinish}) t[op].flags = kFlow;
    // Besides the primitives, this group takes in the bounding-box test and the palette load,
    // which produce no pixels themselves.
    for (uint8_t op : {kPrim, kBezier, kSpline, kBbox, kClutLoad}) t[op].flags = kDraw;
    t[kTexFlush].flags = kResend;
    return t;
  }
};

// The table is built on the first call, once even if threads race for it, and never changes
// afterwards, so callers may keep the reference. Any 8-bit opcode is a valid index into the 256
// entries; an unknown one yields an entry with a null name rather than an error.
const CommandInfo& Command(uint8_t op) {
  static const std::array<CommandInfo, 256> table = CommandTableBuilder::Build();
  return table[op];
}

// Splits a command word into its opcode (top 8 bits) and argument (low 24 bits) and formats the
// argument by the kind in the table. It only reads the word, so it can be used on any data without
// touching engine state.
std::string Disassemble(uint32_t word) {
  uint8_t op = static_cast<uint8_t>(word >> 24);
  uint32_t arg = word & 0xFFFFFF;
  const CommandInfo& ci = Command(op);
  char buf[96];
  // Must come before the other formats, which pass the name to %s.
  if (!ci.name) {
    std::snprintf(buf, sizeof buf, "UNKNOWN_%02X 0x%06x", op, arg);
    return buf;
  }
  // PRIM is listed as a plain integer but packs two fields: the count in the low 16 bits and the
  // type in the three bits above. Argument 0x030006 gives type 3 and count 6, printed as "PRIM
  // triangles 6".
  if (op == kPrim) {
    // Eight entries for a three-bit index, so the lookup cannot leave the array. The order must
    // match enum Prim; value 7 has no primitive.
    static const char* const kPrims[8] = {"points", "lines", "line_strip", "triangles",
                                          "tri_strip", "tri_fan", "sprites", "invalid"};
    std::snprintf(buf, sizeof buf, "PRIM %s %u", kPrims[(arg >> 16) & 7], arg & 0xFFFF);
    return buf;
  }
  switch (ci.arg) {
    // Any argument bits in the word are dropped from the text.
    case ArgKind::kNone: std::snprintf(buf, sizeof buf, "%s", ci.name); break;
    case ArgKind::kFloat: std::snprintf(buf, sizeof buf, "%s %g", ci.name, static_cast<double>(ArgFloat(arg))); break;
    case ArgKind::kAddr:
    // Addresses and colours are padded to all six digits, plain integers are not: 0xFF prints as
    // 0x0000ff here and as 0xff in the default case.
    case ArgKind::kColor: std::snprintf(buf, sizeof buf, "%s 0x%06x", ci.name, arg); break;
    default: std::snprintf(buf, sizeof buf, "%s 0x%x", ci.name, arg); break;
  }
  return buf;
}

}  // namespace ge
