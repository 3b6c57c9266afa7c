// Where the particle draws write: the display list behind the manager's
// cursor word, which each draw moves on past what it wrote.
#pragma once

#include <cstdint>

#include "particles/CMParticleMngImp.h"

// The cursor word; null without a manager or while no list is open.
inline uint32_t* ParticleDrawCursor() {
  CMParticleMngImp* mng = CMParticleMngImp::Instance();
  uint32_t* cursor = mng ? mng->GetDisplayListCursor() : nullptr;
  return cursor && *cursor ? cursor : nullptr;
}
