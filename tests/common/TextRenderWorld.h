// What the text and window tests start once a disc with messages and fonts
// is set: the loose-file manager, a render context, the texture manager, the
// pad and the text resources of the host's language.
#pragma once

#include "core/CMFileMng.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "graphics/CMTexRegistry.h"
#include "platform/GuestMemory.h"
#include "ui/CMTextResource.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgSystem.h"

namespace testutil {

inline VtgContext* StartTextRenderWorld(const char* what) {
  CreateFileMng(kFileModeHostLoose);
  auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, what));
  VtgGe__ResetState();
  VtgContext__Init(ctx, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
  CMTextureMng::Create(ctx);
  CreatePadMng();
  CMSystemConfig::SetHostLanguage(-1);
  CMTextResource::Create();
  return ctx;
}

}  // namespace testutil
