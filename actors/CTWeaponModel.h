// The sword in the hand: a prop model drawn under the hand node.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

struct VtgModelFile;
struct VtgPacket;

namespace actors {

class CTWeaponModel {
 public:
  // hand: the node matrix in the holder's model space; base: the holder's world.
  void Draw(VtgPacket* packet, const VtgMatrix& base, const VtgMatrix& hand);

  VtgModelFile* model = nullptr;
  int32_t row = -1;   // of the blade table
  uint8_t flags = 0;  // the event objects' byte
  uint8_t shown = 1;
  VtgMatrix world{};  // where it was drawn last
};

}  // namespace actors
