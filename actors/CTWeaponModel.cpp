/*
 * Draws a held prop at base times hand; world keeps its last value when a draw is skipped.
 */
#include "actors/CTWeaponModel.h"

#include "vtg/VtgModelDraw.h"

namespace actors {

void CTWeaponModel::Draw(VtgPacket* packet, const VtgMatrix& base, const VtgMatrix& hand) {
  if (!model || !shown) return;
  VtgMath__MtxMul(&world, &base, &hand);
  VtgModel__Draw(packet, model, nullptr, &world, nullptr);
}

}  // namespace actors
