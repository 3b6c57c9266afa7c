// The actors' effects at their nodes.
#include "actors/CTValObj.h"
#include "effects/CMEffectScript.h"
#include "iface/CMEffectMng.h"
#include "vtg/VtgModel.h"

namespace actors {

int32_t CTValObj::CreateEffectAtNode(int32_t kind) {
  CMEffectScript* scripts = CMEffectScript::Get();
  CMEffectMng* effects = CMEffectMng::Get();
  if (!scripts || !effects) return 0;
  const char* name = scripts->GetNode(kind);
  const int node = model && name ? VtgModelFile__FindNodeIndex(model, name) : -1;
  // Without a model, node name, matching node or matrix array the effect sits at GetPosition().
  // Otherwise it gets the address of the node's translation column, inside motion.worldMatrices.
  const VtgVector* at = node >= 0 && motion.worldMatrices ? &motion.worldMatrices[node].col[3] : GetPosition();
  return effects->CreateEffect(kind, at, nullptr) ? 1 : 0;
}

void CTValObj::DetachEffectPoints() {
  CMEffectMng* effects = CMEffectMng::Get();
  if (!effects) return;
  effects->DetachPointsIn(this, sizeof *this);
  // The matrices are reached through a pointer, so the actor's own bytes don't cover them. Call
  // this while both still exist.
  if (model && motion.worldMatrices)
    effects->DetachPointsIn(motion.worldMatrices, VtgModelFile__GetNodeCount(model) * sizeof(VtgMatrix));
}

}  // namespace actors
