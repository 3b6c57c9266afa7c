/*
 * Draws an overlay model in its host's pose, light and fade, and draws nothing once the host is
 * gone or removeWord is set.
 */
#include "field/CTTutProp.h"

#include <cmath>

#include "field/COFieldProcImp.h"
#include "field/WorldHost.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/CTMotionPlayer.h"
#include "vtg/VtgModelDraw.h"

namespace field {

CTTutProp::CTTutProp(VtgModelFile* m) : CTObj(m) {
  motion = new CTMotionPlayer;
  if (m) motion->SetupNumbered(m, GetWorldHost()->ResidentChain(), "kke", 1);
  removeWord = 0;
  SetMaterialByte45(7);
}

int32_t CTTutProp::Update() {
  if (GetFieldGlobals().textureReload) BindRegistryTextures(model);
  return int32_t(removeWord);
}

void CTTutProp::DrawOpaque(VtgPacket* packet) {
  CTTutHost* h = host.Get();
  if (removeWord || !h) return;
  const float m = h->GetFadeGlow();
  alpha = std::fmin(m * 1.4f, 1.0f);
  // Alpha is full from a glow of about 0.71; above 1.01 the rising threshold dissolves the model.
  // A glow of 1.5 gives alpha 1 and threshold 0.5.
  SetAlphaTestThreshold(std::fmax(m - 1.0f, 0.01f));
  if (model) h->Pose(motion, model);
  brightness = h->GetBrightness();
  BindLight(packet, nullptr);
  if (model) VtgModel__Draw(packet, model, motion ? motion->worldMatrices : nullptr, h->GetWorldMatrix(), nullptr);
}

}  // namespace field
