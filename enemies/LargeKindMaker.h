// How the factory builds a large kind or boss: over the model it loaded,
// the field's package chain, no pictures of its own, and the kind's motions.
#pragma once

#include <cstdint>

#include "enemies/EnemyFactory.h"
#include "enemies/KindCommon.h"
#include "iface/CMEnemyWorld.h"

struct VtgModelFile;

namespace enemies {

template <class Kind>
Kind* NewLargeKind(const EnemyMakeArgs& a) {
  CMEnemyWorld* w = GetEnemyWorld();
  return new Kind(static_cast<VtgModelFile*>(a.model), w ? w->PackageChain() : nullptr, nullptr,
                  a.info->motionPrefix, uint32_t(a.info->motionCount));
}

// Built so and set up as every large kind is.
template <class Kind>
CTObj* MakeLargeKind(const EnemyMakeArgs& a) {
  Kind* e = NewLargeKind<Kind>(a);
  SetUpLargeEnemy(*e, a);
  return e;
}

}  // namespace enemies
