// Every input of the field's fuzz targets starts from a fresh game: the power
// state and the field's globals as at boot, and a new save block.
#pragma once

#include "core/PowerState.h"
#include "field/COFieldProcImp.h"
#include "rules/CMSaveBlock.h"

namespace fuzzfield {

inline void StartFreshGame() {
  g_powerState.Reset();
  GetFieldGlobals() = FieldGlobals{};
  CreateSaveBlock();
}

// And after the input: the save block freed, the field's globals as at boot.
inline void EndFreshGame() {
  FreeSaveBlock();
  GetFieldGlobals() = FieldGlobals{};
}

}  // namespace fuzzfield
