// The element beast's arena collision, as the field keeps it: the record the
// stage adds last, held while the beast lives and released by its defeat.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "field/COFieldProcImp.h"
#include "iface/DefeatFlags.h"

// records: the field's hit records before the arena was shown.
inline void ExpectArenaHeldUntilTheBeastsDefeat(COFieldProcImp* field, uint32_t records) {
  ASSERT_EQ(field->GetHitList()->count, records + 1);
  CTHitObj* arena = field->GetHitList()->End()->prev.get()->value.get();
  EXPECT_EQ(arena->kind, 14);
  EXPECT_EQ(arena->releaseFlag, -467);
  CTHitObj::RemoveDead();
  EXPECT_EQ(field->GetHitList()->count, records + 1) << "kept while the beast lives";
  SetDefeatFlag(467, true);
  CTHitObj::RemoveDead();
  EXPECT_EQ(field->GetHitList()->count, records) << "released with its defeat";
  SetDefeatFlag(467, false);
}
