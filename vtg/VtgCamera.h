// Cameras: the per-frame record of projection, screen and culling matrices built
// from a camera description and a view matrix, with box and sphere tests.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

struct VtgContext;
struct VtgPacket;

// 14 floats given by the caller. The window is the view window at the near
// distance in view space; the rectangle is in pixels, both ends included; the
// offset places the drawing area in the GE's 4096 x 4096 space.
struct VtgCameraDesc {
    float nearDist, farDist;
    float winX0, winX1, winY0, winY1;
    float depthNear, depthFar;        // screen depth at the near and far distance
    float scrX0, scrX1, scrY0, scrY1;
    float offsetX, offsetY;
};
static_assert(sizeof(VtgCameraDesc) == 56);

// Frame memory, 16-byte aligned. Matrices in the library's column layout.
struct VtgCamera {
    VtgMatrix cullScreenFromWorld;  // cullScreen x cullProjView
    VtgMatrix cullProjView;
    VtgMatrix cullScreen;
    VtgMatrix view;
    VtgMatrix cullProj;
    VtgMatrix guardProj;
    VtgMatrix guardProjView;
    VtgMatrix guardScreen;
    VtgMatrix proj;
    VtgMatrix projView;
    VtgMatrix screen;          // the viewport's scale and translation
    VtgMatrix sidePlanes;      // rows: unit side-plane normals x view, positive inside
    VtgMatrix guardSidePlanes;
    VtgMatrix depth;           // rows: z - near, far - z, normalised depth, 1
    VtgMatrix invView;
    VtgVector back;            // minus the unit view direction
    VtgMatrix geView;          // what the GE draws with: geProj x geView = proj x view
    VtgMatrix geProj;
    uint16_t rect[4];          // viewport x, y, width, height
    float depthNear, depthFar;
};
static_assert(sizeof(VtgCamera) == 1120);

VtgCamera* VtgCamera__Create(VtgContext* ctx, const VtgCameraDesc* desc, const VtgMatrix* view);
VtgCamera* VtgCamera__CreateOrtho(VtgContext* ctx, const VtgCameraDesc* desc, const VtgMatrix* view);
const VtgMatrix* VtgCamera__GetViewMatrix(const VtgCamera* cam);
const VtgMatrix* VtgCamera__GetProjMatrix(const VtgCamera* cam);
const VtgMatrix* VtgCamera__GetScreenMatrix(const VtgCamera* cam);
const VtgMatrix* VtgCamera__GetInverseViewMatrix(const VtgCamera* cam);
// 0 outside the view, 1 inside the guard frustum, 2 crossing it. The box matrix
// maps the cube -1..1 onto the box in world space.
uint32_t VtgCamera__TestBox(const VtgCamera* cam, const VtgMatrix* box);
// The box enclosing a skinned part's bone boxes: bone i's box is boxes[i] under
// nodes[boneToNode[i]]. Bones naming a node at or past nodeCount are skipped;
// 0 when no bone is left.
uint32_t VtgCamera__TestBoneBoxes(const VtgCamera* cam, const uint16_t* boneToNode, uint32_t boneCount,
                                  const VtgMatrix* boxes, const VtgMatrix* base, const VtgMatrix* nodes,
                                  uint32_t nodeCount);
uint32_t VtgCamera__TestSphere(const VtgCamera* cam, const VtgVector* centre, float* depthOut, float radius);
// (z - near) / (far - near) of the point in view space.
float VtgCamera__GetDepth(const VtgCamera* cam, const VtgVector* point);
// View and projection, viewport, depth bounds and scissor of the packet's camera.
uint32_t* VtgCamera__EmitState(uint32_t* w, VtgPacket* packet);

// Builders, exposed for the tests and other cameras.
float VtgCamera__Lerp(float a, float b, float t);
void VtgCamera__RemapPair(float* outA, float* outB, float p, float x0, float x1, float q, float from, float to);
void VtgCamera__BuildBoxMatrix(const VtgVector* a, const VtgVector* b, const VtgVector* lo, const VtgVector* hi,
                               VtgMatrix* out);
void VtgCamera__BuildFrustumMatrices(const VtgVector* a, const VtgVector* b, const VtgVector* lo,
                                     const VtgVector* hi, const VtgVector* e, const VtgVector* f, VtgMatrix* proj,
                                     VtgMatrix* screen);
void VtgCamera__BuildOrthoMatrices(const VtgVector* a, const VtgVector* b, const VtgVector* lo,
                                   const VtgVector* hi, const VtgVector* e, const VtgVector* f, VtgMatrix* proj,
                                   VtgMatrix* screen);
void VtgCamera__BuildSidePlanes(VtgMatrix* out, const VtgMatrix* view, const VtgVector* p0, const VtgVector* p1,
                                const VtgVector* p2, const VtgVector* p3);
void VtgCamera__FixScreenRanges(VtgCameraDesc* desc);
void VtgCamera__FixWindowRanges(VtgCameraDesc* desc);
