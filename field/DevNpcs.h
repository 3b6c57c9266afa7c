// The development characters (--npc ID@X,Y,Z[;...]): each field made after
// they are set asks its character maker for id word ID at the point on its
// first step, as an event script does.
#pragma once

#include <cstdint>
#include <vector>

#include "vtg/VtgMath.h"

class COFieldProcImp;

namespace field {

struct DevNpc {
  uint32_t idWord = 0;
  VtgVector at{0.0f, 0.0f, 0.0f, 1.0f};
};

// Parses "ID@X,Y,Z" entries joined by ';' (ID a 32-bit word, decimal or
// 0x hex; finite coordinates); false, with out untouched, when any is malformed.
bool ParseDevNpcs(const char* text, std::vector<DevNpc>* out);
void AddDevNpc(const DevNpc& npc);
void ClearDevNpcs();
// Appends one object per development character to the field's object list.
void PlaceDevNpcs(COFieldProcImp* field);

}  // namespace field
