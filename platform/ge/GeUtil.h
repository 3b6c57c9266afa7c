// The graphics-utility layer: the small library the display manager, the
// render helpers, the debug text and the particle system call to build
// display lists (list start and finish, buffers, enables, blend, depth,
// texture, viewport, scissor, draws, patches, clear, swap) plus a matrix
// stack. Every call writes command words our interpreter reads; a direct
// list runs synchronously when it is finished, so GeuSync returns at once.
// Lists and data must live in guest memory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ge/GeImage.h"
#include "platform/ge/GeInterpreter.h"

enum GeuListKind : uint8_t { kGeuDirect = 0, kGeuCall = 1 };

enum GeuState : uint8_t {
  kGeuAlphaTest, kGeuDepthTest, kGeuScissorTest, kGeuStencilTest, kGeuBlend, kGeuCullFace, kGeuDither,
  kGeuFog, kGeuClipPlanes, kGeuTexture2D, kGeuLighting, kGeuLight0, kGeuLight1, kGeuLight2, kGeuLight3,
  kGeuColorTest, kGeuColorLogicOp,
};

enum GeuPixelFormat : uint8_t { kGeuPsm5650 = 0, kGeuPsm5551 = 1, kGeuPsm4444 = 2, kGeuPsm8888 = 3 };
enum GeuWinding : uint8_t { kGeuCw = 0, kGeuCcw = 1 };
enum GeuShade : uint8_t { kGeuFlat = 0, kGeuSmooth = 1 };
enum GeuClearBits : uint8_t { kGeuClearColor = 1, kGeuClearStencil = 2, kGeuClearDepth = 4 };
enum GeuMatrixKind : uint8_t { kGeuProjection = 0, kGeuView = 1, kGeuModel = 2, kGeuTexture = 3 };

// Library start and shut-down. Init resets the engine to power-on state.
void GeuInit();
void GeuTerm();
ge::Engine& GeuGetEngine();

// Opens a list in `list` (guest memory). A direct list runs at GeuFinish; a
// call list only closes with RET, for GeuCallList or a 3D-library CALL.
void GeuStart(GeuListKind kind, void* list);
// Closes the open list; returns its size in bytes.
uint32_t GeuFinish();
// Lists run at GeuFinish, so there is nothing to wait for; returns 0.
int GeuSync();
// Reserves `bytes` of inline data in the open list (the list jumps over it).
void* GeuGetMemory(uint32_t bytes);
void GeuCallList(const void* list);
// Appends one raw command word to the open list.
void GeuSendCommand(uint8_t cmd, uint32_t arg);
void GeuSendFloat(uint8_t cmd, float value);

// Buffers: offsets are VRAM-relative, widths in pixels.
void GeuDrawBuffer(GeuPixelFormat psm, uint32_t vramOffset, uint32_t width);
void GeuDispBuffer(uint32_t width, uint32_t height, uint32_t vramOffset, uint32_t bufferWidth);
void GeuDepthBuffer(uint32_t vramOffset, uint32_t width);
// Swaps the draw and display buffers; returns the new draw buffer's offset.
uint32_t GeuSwapBuffers();
uint32_t GeuDrawBufferOffset();
uint32_t GeuDisplayBufferOffset();
void GeuDisplay(bool on);
// The 480x272 picture on display as RGBA, for the present call and screenshots.
bool GeuGetDisplayFrame(ge::Image& out);

void GeuOffset(uint32_t x, uint32_t y);
void GeuViewport(int centreX, int centreY, int width, int height);
void GeuDepthRange(int nearZ, int farZ);
// End corner exclusive: (0, 0, 480, 272) is the whole screen.
void GeuScissor(int x0, int y0, int x1, int y1);
void GeuEnable(GeuState state);
void GeuDisable(GeuState state);
void GeuSetState(GeuState state, bool on);

void GeuBlendFunc(int op, int src, int dst, uint32_t fixA, uint32_t fixB);
void GeuDepthFunc(int func);
// true: depth writes off (the hardware mask sense).
void GeuDepthMask(bool noWrites);
void GeuAlphaFunc(int func, int ref, int mask);
void GeuStencilFunc(int func, int ref, int mask);
void GeuStencilOp(int fail, int zfail, int pass);
// 1 bits are not written (ABGR).
void GeuPixelMask(uint32_t mask);
void GeuFrontFace(GeuWinding order);
void GeuShadeModel(GeuShade mode);
// Material ambient, diffuse and specular colour and alpha (ABGR).
void GeuColor(uint32_t abgr);
void GeuAmbientColor(uint32_t abgr);

void GeuTexMode(int psm, int maxLevel, int multiClut, int swizzle);
void GeuTexImage(int level, int width, int height, int stride, const void* data);
void GeuTexFunc(int func, int useAlpha);
void GeuTexFilter(int minify, int magnify);
void GeuTexWrap(int u, int v);
void GeuTexLevelMode(int mode, float bias);
void GeuTexSlope(float slope);
void GeuTexScale(float u, float v);
void GeuTexOffset(float u, float v);
void GeuTexEnvColor(uint32_t rgb);
void GeuTexFlush();
void GeuClutMode(int format, int shift, int mask, int start);
void GeuClutLoad(int blocks, const void* clut);

void GeuClearColor(uint32_t abgr);
void GeuClearDepth(uint32_t depth);
void GeuClearStencil(uint32_t stencil);
// Draws a full-screen clear of the selected buffers (GeuClearBits).
void GeuClear(uint32_t bits);

// A draw of more than 65,535 vertices is split into several; a fan that
// long (or an indexed strip without its indices) is refused with one line
// on stderr, as is a negative count.
void GeuDrawArray(int prim, uint32_t vtype, int count, const void* indices, const void* vertices);
void GeuDrawBezier(uint32_t vtype, int uCount, int vCount, const void* indices, const void* vertices);
void GeuDrawSpline(uint32_t vtype, int uCount, int vCount, int uEdge, int vEdge, const void* indices,
                   const void* vertices);
void GeuPatchDivide(int s, int t);
void GeuPatchPrim(int prim);

// Loads a 4x4 column-major matrix (the 4x3 kinds drop the fourth row).
void GeuSetMatrix(GeuMatrixKind kind, const float* m);
void GeuBoneMatrix(int index, const float* m);

// Frame dumps: the next direct list finished is captured to `path`.
void GeuRequestDump(const std::string& path);

// Matrix stacks (8 deep per kind). Operations act on the current kind and
// multiply on the right; GeuMatrixUpdate writes changed matrices to the list.
void GeuMatrixMode(GeuMatrixKind kind);
void GeuLoadIdentity();
void GeuLoadMatrix(const float* m);
void GeuMultMatrix(const float* m);
void GeuTranslate(float x, float y, float z);
void GeuScale(float x, float y, float z);
void GeuRotateX(float radians);
void GeuRotateY(float radians);
void GeuRotateZ(float radians);
void GeuPerspective(float fovyDegrees, float aspect, float nearZ, float farZ);
void GeuOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);
bool GeuPushMatrix();
bool GeuPopMatrix();
const float* GeuGetMatrix();
void GeuMatrixUpdate();
