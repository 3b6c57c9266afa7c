// STAND-IN (enemies): the farm animal of the enemy subsystem, until it
// lands: it stands at home playing its first motion.
#pragma once

#include "actors/CTValObj.h"
#include "rules/CTCharStatus.h"

namespace field {

class CTAnimalStandIn final : public actors::CTValObj {
 public:
  CTAnimalStandIn(VtgModelFile* model, CMPackage* chain, const char* prefix, uint32_t count)
      : actors::CTValObj(model, chain, prefix, count) {
    status = new ::CTCharStatus(2, 0);
    motion.Play(0, 1.0f);
  }
  ~CTAnimalStandIn() override {
    delete status;
    status = nullptr;
  }
};

}  // namespace field
