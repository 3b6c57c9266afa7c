// Texture registry and picture memory as a fresh boot has them: a registry on
// the given context, its allocation hooks, and VRAM off and empty.
#pragma once

#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMTexRegistry.h"
#include "vtg/VtgPicture.h"

struct VtgContext;

inline void FreshTextures(VtgContext* ctx) {
  CMTextureMng::Create(ctx);
  Pict__SetAllocators(CMTextureMng::RecordAllocHook, CMTextureMng::RecordFreeHook);
  CMGimMemMngPsp::SetVramMode(0);
  CMGimMemMngPsp::SetUseVram(false);
  CMGimMemMngPsp::Reset();
}
