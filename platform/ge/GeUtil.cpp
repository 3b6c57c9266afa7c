// The graphics-utility layer (see GeUtil.h): list building, buffers, state
// and draws. The matrix stack is in GeUtil_matrix.cpp.
#include "platform/ge/GeUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/GuestMemory.h"
#include "platform/ge/GeDump.h"

namespace {

using namespace ge;

// Encodes graphics calls as 32-bit command words, the opcode in the top byte and the argument in
// the low 24 bits. The functions share one static context, whose write pointer GeuStart sets, Emit
// advances and GeuFinish clears. Between lists, words go directly to the engine, so state calls
// work without an open list, but GeuGetMemory and therefore GeuClear need one. A direct list is
// run inside GeuFinish; other kinds end in a return and are meant to be reached through
// GeuCallList.
struct UtilContext {
  Engine engine;
  uint32_t* start = nullptr;  // host pointer of the open list (guest memory)
  uint32_t* cur = nullptr;
  GeuListKind kind = kGeuDirect;
  uint32_t drawOffset = 0, drawWidth = 512;
  uint8_t psm = kGeuPsm8888;
  uint32_t dispOffset = 0x88000, dispWidth = 512, dispW = kScreenWidth, dispH = kScreenHeight;
  bool displayOn = false;
  uint32_t clearColor = 0, clearDepth = 0, clearStencil = 0;
  uint32_t vtype = 0;  // the last vertex type written
  std::string dumpPath;
};

// Built on first use; access takes no lock.
UtilContext& Ctx() {
  static UtilContext c;
  return c;
}

// Into the open list, or straight into the engine between lists.
void Emit(uint32_t word) {
  UtilContext& c = Ctx();
  if (c.cur)
    *c.cur++ = word;
  else
    c.engine.Apply(word);
}

// Masking keeps a wide argument out of the opcode byte. The vertex type is remembered here so that
// GeuDrawArray can decode a layout when it is called with vtype 0.
void Cmd(uint8_t op, uint32_t arg) {
  if (op == kVtype) Ctx().vtype = arg & 0xFFFFFF;
  Emit(static_cast<uint32_t>(op) << 24 | (arg & 0xFFFFFF));
}
void Float(uint8_t op, float f) { Cmd(op, FloatArg(f)); }

uint32_t Addr(const void* p) { return guest::ToGuest(p) & 0x0FFFFFFF; }

// Address bits 24 to 27 travel in bits 16 to 19 of BASE, which must go first. For 0x09123456, BASE
// gets 0x090000 and op gets 0x123456.
void BaseAndAddr(uint8_t op, uint32_t a) {
  Cmd(kBase, (a >> 8) & 0x0F0000);
  Cmd(op, a);
}

// A draw's index and vertex addresses, each under the BASE of its own 16 MB
// window: the engine takes the upper bits from BASE as each address arrives.
void DrawAddresses(const void* indices, uint32_t va) {
  // Indices at 0x09000010 with vertices at 0x08F00000 need two BASE words; in a shared window one
  // serves both. Either way BASE is left at the vertices' window.
  const uint32_t ia = indices ? Addr(indices) : 0;
  const bool ownWindow = indices && ((ia ^ va) & 0x0F000000) != 0;
  if (ownWindow) BaseAndAddr(kIaddr, ia);
  Cmd(kBase, (va >> 8) & 0x0F0000);
  if (indices && !ownWindow) Cmd(kIaddr, ia);
  Cmd(kVaddr, va);
}

void RunList(uint32_t entry) {
  UtilContext& c = Ctx();
  if (c.dumpPath.empty()) {
    c.engine.Run(entry);
    return;
  }
  FrameDump dump;
  RunAndCapture(c.engine, entry, dump);
  std::string err;
  if (!WriteDump(c.dumpPath, dump, &err)) std::fprintf(stderr, "ge: frame dump: %s\n", err.c_str());
  // A request covers one list: the path is cleared even when the write failed, so later lists run
  // without capture.
  c.dumpPath.clear();
}

// Rounds down and stays within 0 to 15: 480 gives 8, and 0 or a negative value gives 0.
int Log2(int v) {
  int l = 0;
  while (l < 15 && (1 << (l + 1)) <= v) ++l;
  return l;
}

}  // namespace

// Buffer offsets, clear values and a pending dump request keep their earlier values.
void GeuInit() {
  UtilContext& c = Ctx();
  c.engine.Reset();
  c.start = c.cur = nullptr;
  c.displayOn = false;
}

// An open list is dropped without an end command and is not run.
void GeuTerm() { Ctx().start = Ctx().cur = nullptr; }
ge::Engine& GeuGetEngine() { return Ctx().engine; }

// The list must lie in guest memory, aligned for words, with room for the commands and for data
// embedded by GeuGetMemory, as the write pointer has no limit to check against.
void GeuStart(GeuListKind kind, void* list) {
  UtilContext& c = Ctx();
  c.kind = kind;
  c.start = c.cur = static_cast<uint32_t*>(list);
}

// Returns the list's size in bytes, counting the closing commands and embedded data, or 0 when no
// list is open.
uint32_t GeuFinish() {
  UtilContext& c = Ctx();
  if (!c.cur) return 0;
  if (c.kind == kGeuDirect) {
    Cmd(kFinish, 0);
    Cmd(kEnd, 0);
  } else {
    Cmd(kRet, 0);
  }
  uint32_t bytes = static_cast<uint32_t>(c.cur - c.start) * 4;
  uint32_t* start = c.start;
  // The list is closed before it runs, so the context no longer points into it while the engine
  // reads it.
  c.start = c.cur = nullptr;
  if (c.kind == kGeuDirect) RunList(guest::ToGuest(start));
  return bytes;
}

// There is nothing to wait for, as GeuFinish returns after its RunList call has.
int GeuSync() { return 0; }

// Reserves data inside the open list, with a jump so the engine skips it. The two words at cur are
// BASE and JUMP, the data follows, and the size rounds up to whole words: 10 bytes take 3, so the
// list resumes at cur + 5. The data is not cleared.
void* GeuGetMemory(uint32_t bytes) {
  UtilContext& c = Ctx();
  if (!c.cur) return nullptr;
  uint32_t* data = c.cur + 2;
  uint32_t* next = data + (bytes + 3) / 4;
  uint32_t a = Addr(next);
  BaseAndAddr(kJump, a);
  // The two jump words left cur at the start of the data; move it past.
  c.cur = next;
  return data;
}

void GeuCallList(const void* list) { BaseAndAddr(kCall, Addr(list)); }
void GeuSendCommand(uint8_t cmd, uint32_t arg) { Cmd(cmd, arg); }
void GeuSendFloat(uint8_t cmd, float value) { Float(cmd, value); }

void GeuDrawBuffer(GeuPixelFormat psm, uint32_t vramOffset, uint32_t width) {
  UtilContext& c = Ctx();
  c.psm = psm, c.drawOffset = vramOffset, c.drawWidth = width;
  Cmd(kPsm, psm);
  Cmd(kFbp, vramOffset);
  Cmd(kFbw, width);
}

// Sends no command: the display buffer lives in the context, for GeuSwapBuffers and
// GeuGetDisplayFrame.
void GeuDispBuffer(uint32_t width, uint32_t height, uint32_t vramOffset, uint32_t bufferWidth) {
  UtilContext& c = Ctx();
  c.dispW = width, c.dispH = height, c.dispOffset = vramOffset, c.dispWidth = bufferWidth;
}

void GeuDepthBuffer(uint32_t vramOffset, uint32_t width) {
  Cmd(kZbp, vramOffset);
  Cmd(kZbw, width);
}

// Exchanges offsets and widths, then aims drawing at the former display buffer. With drawing at 0
// and display at 0x88000, it returns 0x88000. The display side changes at once, while the draw
// side waits in the list if one is open.
uint32_t GeuSwapBuffers() {
  UtilContext& c = Ctx();
  std::swap(c.drawOffset, c.dispOffset);
  std::swap(c.drawWidth, c.dispWidth);
  Cmd(kFbp, c.drawOffset);
  Cmd(kFbw, c.drawWidth);
  return c.drawOffset;
}

uint32_t GeuDrawBufferOffset() { return Ctx().drawOffset; }
uint32_t GeuDisplayBufferOffset() { return Ctx().dispOffset; }
void GeuDisplay(bool on) { Ctx().displayOn = on; }

bool GeuGetDisplayFrame(ge::Image& out) {
  UtilContext& c = Ctx();
  // The frame is read in the pixel format last given to GeuDrawBuffer, as the display keeps none
  // of its own.
  return ReadFrame(c.dispOffset, c.dispWidth, c.psm, c.dispW, c.dispH, true, out);
}

// The registers hold sixteenths of a pixel, so 1808 is sent as 28928.
void GeuOffset(uint32_t x, uint32_t y) {
  Cmd(kOffsetX, (x & 0xFFF) << 4);
  Cmd(kOffsetY, (y & 0xFFF) << 4);
}

// The negative y scale turns clip space's upward y into the screen's downward rows; a height of
// 272 gives -136.
void GeuViewport(int cx, int cy, int w, int h) {
  Float(kViewportSx, static_cast<float>(w / 2));
  Float(kViewportSy, static_cast<float>(-h / 2));
  Float(kViewportPx, static_cast<float>(cx));
  Float(kViewportPy, static_cast<float>(cy));
}

// Depth is reversed: nearZ is the larger value and becomes the maximum. For 65535 and 0, mid is
// 32767, the scale -32768 and the range 0 to 65535.
void GeuDepthRange(int nearZ, int farZ) {
  int mid = (nearZ + farZ) / 2;
  Float(kViewportSz, static_cast<float>(mid - nearZ));
  Float(kViewportPz, static_cast<float>(mid));
  Cmd(kDepthMin, static_cast<uint32_t>(farZ) & 0xFFFF);
  Cmd(kDepthMax, static_cast<uint32_t>(nearZ) & 0xFFFF);
}

// x1 and y1 are exclusive but the register is inclusive, so a right edge of 480 is sent as 479.
void GeuScissor(int x0, int y0, int x1, int y1) {
  Cmd(kScissor0, (x0 & 0x3FF) | (y0 & 0x3FF) << 10);
  Cmd(kScissor1, ((x1 - 1) & 0x3FF) | ((y1 - 1) & 0x3FF) << 10);
}

void GeuSetState(GeuState state, bool on) {
  // Indexed by GeuState, so the order must match that enum; 0 marks a state without a command.
  static const uint8_t kOps[] = {kAlphaTestOn, kDepthTestOn, 0, kStencilTestOn, kBlendOn, kCullOn,
                                 kDitherOn, kFogOn, kClipOn, kTextureOn, kLightingOn, kLight0On,
                                 kLight0On + 1, kLight0On + 2, kLight0On + 3, kColorTestOn, kLogicOpOn};
  // The scissor is always applied; its enable has no command.
  if (state < sizeof kOps && kOps[state]) Cmd(kOps[state], on ? 1 : 0);
}
void GeuEnable(GeuState state) { GeuSetState(state, true); }
void GeuDisable(GeuState state) { GeuSetState(state, false); }

void GeuBlendFunc(int op, int src, int dst, uint32_t fixA, uint32_t fixB) {
  Cmd(kBlendMode, (src & 15) | (dst & 15) << 4 | (op & 7) << 8);
  Cmd(kBlendFixA, fixA);
  Cmd(kBlendFixB, fixB);
}
void GeuDepthFunc(int func) { Cmd(kDepthFunc, func & 7); }
void GeuDepthMask(bool noWrites) { Cmd(kDepthMask, noWrites ? 1 : 0); }
void GeuAlphaFunc(int func, int ref, int mask) { Cmd(kAlphaTest, (func & 7) | (ref & 255) << 8 | (mask & 255) << 16); }
void GeuStencilFunc(int func, int ref, int mask) {
  Cmd(kStencilTest, (func & 7) | (ref & 255) << 8 | (mask & 255) << 16);
}
void GeuStencilOp(int fail, int zfail, int pass) { Cmd(kStencilOp, (fail & 7) | (zfail & 7) << 8 | (pass & 7) << 16); }
// An argument holds 24 bits, so the alpha byte needs a command of its own.
void GeuPixelMask(uint32_t mask) {
  Cmd(kPixelMaskRgb, mask & 0xFFFFFF);
  Cmd(kPixelMaskA, mask >> 24);
}
void GeuFrontFace(GeuWinding order) { Cmd(kFrontFace, order); }
void GeuShadeModel(GeuShade mode) { Cmd(kShade, mode); }

void GeuColor(uint32_t abgr) {
  Cmd(kMatAmbient, abgr);
  Cmd(kMatAlpha, abgr >> 24);
  Cmd(kMatDiffuse, abgr);
  Cmd(kMatSpecular, abgr);
}
void GeuAmbientColor(uint32_t abgr) {
  Cmd(kAmbientColor, abgr);
  Cmd(kAmbientAlpha, abgr >> 24);
}

void GeuTexMode(int psm, int maxLevel, int multiClut, int swizzle) {
  Cmd(kTexMode, (swizzle & 1) | (multiClut & 1) << 8 | (maxLevel & 7) << 16);
  Cmd(kTexFormat, psm & 7);
}

void GeuTexImage(int level, int width, int height, int stride, const void* data) {
  uint32_t a = Addr(data);
  Cmd(static_cast<uint8_t>(kTbp0 + (level & 7)), a);
  // The width register also carries address bits 24 to 27, above the 16-bit stride.
  Cmd(static_cast<uint8_t>(kTbw0 + (level & 7)), ((a >> 8) & 0x0F0000) | (stride & 0xFFFF));
  // Sizes are sent as exponents, so a width that is not a power of two rounds down: 480 becomes
  // 256.
  Cmd(static_cast<uint8_t>(kTsize0 + (level & 7)), Log2(width) | Log2(height) << 8);
  Cmd(kTexFlush, 0);
}

void GeuTexFunc(int func, int useAlpha) { Cmd(kTexFunc, (func & 7) | (useAlpha & 1) << 8); }
void GeuTexFilter(int minify, int magnify) { Cmd(kTexFilter, (minify & 7) | (magnify & 1) << 8); }
void GeuTexWrap(int u, int v) { Cmd(kTexWrap, (u & 1) | (v & 1) << 8); }
void GeuTexLevelMode(int mode, float bias) {
  // The bias is in sixteenths, limited to a signed byte: 1.5 becomes 24, and -0.5 becomes -8, sent
  // as 248.
  int b = static_cast<int>(bias * 16.0f);
  b = b < -128 ? -128 : (b > 127 ? 127 : b);
  Cmd(kTexLevel, (mode & 3) | (b & 255) << 16);
}
void GeuTexSlope(float slope) { Float(kTexSlope, slope); }
void GeuTexScale(float u, float v) {
  Float(kTexScaleU, u);
  Float(kTexScaleV, v);
}
void GeuTexOffset(float u, float v) {
  Float(kTexOffU, u);
  Float(kTexOffV, v);
}
void GeuTexEnvColor(uint32_t rgb) { Cmd(kTexEnv, rgb); }
void GeuTexFlush() { Cmd(kTexFlush, 0); }
void GeuClutMode(int format, int shift, int mask, int start) {
  Cmd(kClutMode, (format & 3) | (shift & 31) << 2 | (mask & 255) << 8 | (start & 31) << 16);
}
void GeuClutLoad(int blocks, const void* clut) {
  uint32_t a = Addr(clut);
  Cmd(kCbp, a);
  Cmd(kCbph, (a >> 8) & 0x0F0000);
  Cmd(kClutLoad, blocks & 0x3F);
}

// These three values are just stored; GeuClear reads them when it is called.
void GeuClearColor(uint32_t abgr) { Ctx().clearColor = abgr; }
void GeuClearDepth(uint32_t depth) { Ctx().clearDepth = depth; }
void GeuClearStencil(uint32_t stencil) { Ctx().clearStencil = stencil; }

// Clears by drawing a two-corner rectangle in through mode, its vertices embedded in the list.
// Without an open list it does nothing.
void GeuClear(uint32_t bits) {
  UtilContext& c = Ctx();
  struct ClearVertex {
    uint32_t color;
    int16_t x, y;
    uint16_t z, pad;
  };
  static_assert(sizeof(ClearVertex) == 12);
  auto* v = static_cast<ClearVertex*>(GeuGetMemory(2 * sizeof(ClearVertex)));
  if (!v) return;
  // Stencil shares the alpha byte, so a stencil clear replaces the clear colour's alpha.
  uint32_t alpha = (bits & kGeuClearStencil) ? c.clearStencil & 255 : c.clearColor >> 24;
  uint32_t color = (c.clearColor & 0xFFFFFF) | alpha << 24;
  auto z = static_cast<uint16_t>(c.clearDepth);
  v[0] = {color, 0, 0, z, 0};
  v[1] = {color, static_cast<int16_t>(c.dispW), static_cast<int16_t>(c.dispH), z, 0};
  Cmd(kClearMode, 1 | (bits & 7) << 8);
  // 0x80011C matches ClearVertex: 8888 colour, then 16-bit positions, 12 bytes in all. It stays
  // the current vertex type, so a later draw with vtype 0 would use it.
  GeuDrawArray(6, 0x80011C, 2, nullptr, v);
  Cmd(kClearMode, 0);
}

void GeuDrawArray(int prim, uint32_t vtype, int count, const void* indices, const void* vertices) {
  constexpr int kMaxCount = 0xFFFF;  // a draw command holds 16 bits of count
  prim &= 7;
  bool strip = prim == kLineStrip || prim == kTriangleStrip;
  bool indexed = DecodeLayout(vtype ? vtype : Ctx().vtype).idxFmt != 0;
  // A fan shares its first vertex with every triangle, so no split keeps it;
  // a strip's parts restart at its overlap, which needs the index address.
  if (count < 0 || (count > kMaxCount && (prim == kTriangleFan || (strip && indexed && !indices)))) {
    std::fprintf(stderr, "geu: draw of %d vertices (primitive %d) not drawn: a draw holds 0 to 65535\n", count, prim);
    return;
  }
  if (vtype) Cmd(kVtype, vtype);
  uint32_t va = Addr(vertices);
  DrawAddresses(indices, va);
  if (count <= kMaxCount) {
    Cmd(kPrim, static_cast<uint32_t>(count) | static_cast<uint32_t>(prim) << 16);
    return;
  }
  // Longer draws are split. Lists take whole primitives per part (65532
  // is a multiple of 1, 2 and 3); a line strip repeats one vertex; a triangle
  // strip repeats two and starts each part at an even vertex, so windings
  // keep alternating as in one draw.
  int size = kMaxCount - kMaxCount % 6, step = size;
  if (prim == kLineStrip) size = kMaxCount, step = size - 1;
  if (prim == kTriangleStrip) size = kMaxCount - 1, step = size - 2;
  // Each part moves the vertex (or index) address past what it read, so
  // parts of a list follow on; a strip's part starts back at its overlap.
  VertexLayout l = DecodeLayout(Ctx().vtype);
  uint32_t isz = l.idxFmt == 1 ? 1 : 2;
  // A triangle strip of 70000 vertices goes out as 65534 from vertex 0 and 4468 from vertex 65532:
  // 65532 + 4466 triangles, the 69998 of a single strip.
  for (int at = 0; at < count; at += step) {
    int n = std::min(size, count - at);
    if (at > 0 && step != size) {
      if (l.idxFmt == 0)
        BaseAndAddr(kVaddr, va + static_cast<uint32_t>(at) * l.stride);
      else
        BaseAndAddr(kIaddr, Addr(indices) + static_cast<uint32_t>(at) * isz);
    }
    Cmd(kPrim, static_cast<uint32_t>(n) | static_cast<uint32_t>(prim) << 16);
    // Without this, a strip whose last part ends exactly at count would send another part holding
    // just the overlap.
    if (at + n >= count) break;
  }
}

// Unlike GeuDrawArray, this writes vtype even when it is 0.
void GeuDrawBezier(uint32_t vtype, int uCount, int vCount, const void* indices, const void* vertices) {
  Cmd(kVtype, vtype);
  uint32_t va = Addr(vertices);
  DrawAddresses(indices, va);
  Cmd(kBezier, (uCount & 255) | (vCount & 255) << 8);
}

void GeuDrawSpline(uint32_t vtype, int uCount, int vCount, int uEdge, int vEdge, const void* indices,
                   const void* vertices) {
  Cmd(kVtype, vtype);
  uint32_t va = Addr(vertices);
  DrawAddresses(indices, va);
  Cmd(kSpline, (uCount & 255) | (vCount & 255) << 8 | (uEdge & 3) << 16 | (vEdge & 3) << 18);
}

void GeuPatchDivide(int s, int t) { Cmd(kPatchDiv, (s & 255) | (t & 0x7F) << 8); }
// Patches number their primitives differently: 4 becomes 0, 2 becomes 1 and anything else 2.
void GeuPatchPrim(int prim) { Cmd(kPatchPrim, prim == 4 ? 0 : (prim == 2 ? 1 : 2)); }

// Each matrix comes in as a column-major 4x4, but all except the projection are sent as 4x3,
// leaving out the bottom row. Selecting entry 0 first makes the data words fill the matrix from
// its start; each data opcode is its select opcode plus one.
void GeuSetMatrix(GeuMatrixKind kind, const float* m) {
  static const uint8_t kSelect[4] = {kProjSelect, kViewSelect, kWorldSelect, kTexSelect};
  Cmd(kSelect[kind & 3], 0);
  auto data = static_cast<uint8_t>(kSelect[kind & 3] + 1);
  if (kind == kGeuProjection) {
    for (int i = 0; i < 16; ++i) Float(data, m[i]);
    return;
  }
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 3; ++row) Float(data, m[col * 4 + row]);
}

void GeuBoneMatrix(int index, const float* m) {
  // A bone takes 12 floats, so bone 3 starts at entry 36.
  Cmd(kBoneSelect, static_cast<uint32_t>(index & 7) * 12);
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 3; ++row) Float(kBoneData, m[col * 4 + row]);
}

// Takes effect at the next direct list GeuFinish runs; an empty path cancels a pending request.
void GeuRequestDump(const std::string& path) { Ctx().dumpPath = path; }
