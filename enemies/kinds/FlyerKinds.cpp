// The factory's makers of the flyers.
#include "enemies/LargeKindMaker.h"
#include "enemies/kinds/CTEnemyBal.h"
#include "enemies/kinds/CTEnemyBas.h"
#include "enemies/kinds/CTEnemyTob.h"
#include "enemies/kinds/FlyerCommon.h"
#include "iface/CMEnemyWorld.h"

namespace enemies {

namespace {

template <class Kind>
CTObj* MakeFlyer(const EnemyMakeArgs& a) {
  auto* e = NewLargeKind<Kind>(a);
  SetUpFlyer(*e, a);
  // The kind number survives here as the sub-kind: 1 for 0x4F, 0 for the other three kinds.
  e->m_nSubKind = uint8_t(a.params.Kind() == 0x4f ? 1 : 0);
  return e;
}

}  // namespace

// Kinds 0x4E and 0x4F get the same maker, which therefore has to tell them apart by the kind in
// its arguments.
void RegisterFlyerKinds() {
  RegisterEnemyKind(0x4c, MakeFlyer<CTEnemyBal>);
  RegisterEnemyKind(0x4d, MakeFlyer<CTEnemyBas>);
  RegisterEnemyKind(0x4e, MakeFlyer<CTEnemyTob>);
  RegisterEnemyKind(0x4f, MakeFlyer<CTEnemyTob>);
}

}  // namespace enemies
