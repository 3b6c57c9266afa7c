// The particle benchmarks' frame: a drawing context on the system's work
// area with a fresh texture registry, the usual camera, and a view from the
// origin along +z.
#pragma once

#include <cstdint>

#include "graphics/CMTexRegistry.h"
#include "particles/CMParticleMngImp.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgMath.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgSystem.h"

namespace benchparticles {

inline const VtgCameraDesc kCamera{5.0f,   65536.0f, -2.256f, 2.256f, -1.36f, 1.36f, 65535.0f,
                                   1.0f,   0.0f,     479.0f,  0.0f,   271.0f, 1808.0f, 1912.0f};

// `ctx` (512 bytes of guest memory the caller keeps) on the work area, the
// texture registry on it.
inline void StartContext(VtgContext* ctx) {
  VtgGe__ResetState();
  VtgContext__Init(ctx, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
  CMTextureMng::Create(ctx);
}

// From the origin along +z, y up.
inline VtgMatrix ViewAlongZ() {
  const VtgVector eye{0, 0, 0, 1}, dir{0, 0, 1, 0}, up{0, 1, 0, 0};
  VtgMatrix view;
  VtgMath__MtxLookDir(&view, &eye, &dir, &up);
  return view;
}

// One frame's 3D pass of the particles; the words it wrote.
inline uint32_t DrawWords(VtgContext* ctx, const VtgMatrix& view, CMParticleMngImp* mng) {
  VtgContext__BeginFrame(ctx);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  VtgPacket__SetCamera(packet, VtgCamera__Create(ctx, &kCamera, &view));
  const uint32_t before = ctx->writePointer;
  mng->Draw3D(packet, 0);
  const uint32_t words = (ctx->writePointer - before) / 4;
  VtgContext__EndFrame(ctx);
  return words;
}

}  // namespace benchparticles
