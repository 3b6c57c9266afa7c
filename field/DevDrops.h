// The development drops (--drop TABLE@X,Y,Z): each field made after they are
// set has a placed object at the point that calls DropItems(TABLE, 0) on its
// first step, as a broken object does, and then goes. The development
// gimmicks (--gimmick ID@X,Y,Z) likewise ask the field's gimmick maker for
// gimmick ID there on the first step, as an event script does.
#pragma once

#include <cstdint>

#include "field/ObjList.h"
#include "vtg/VtgMath.h"

class COFieldProcImp;

namespace field {

// Parses "X,Y,Z" (finite coordinates, nothing after); false, with at
// untouched, when malformed.
bool ParseDevPoint(const char* text, VtgVector* at);

struct DevDrop {
  int32_t table = 0;
  VtgVector at{0.0f, 0.0f, 0.0f, 1.0f};
};

// Parses "TABLE@X,Y,Z" (TABLE 1..65535, finite coordinates); false when malformed.
bool ParseDevDrop(const char* text, DevDrop* out);
void AddDevDrop(const DevDrop& drop);
void ClearDevDrops();
// Appends one drop object per development drop to the list.
void PlaceDevDrops(ObjList* list);

struct DevGimmick {
  int32_t id = 0;
  VtgVector at{0.0f, 0.0f, 0.0f, 1.0f};
};

// Parses "ID@X,Y,Z" (ID 0..65535, finite coordinates); false when malformed.
bool ParseDevGimmick(const char* text, DevGimmick* out);
void AddDevGimmick(const DevGimmick& gimmick);
void ClearDevGimmicks();
// Appends one object per development gimmick to the field's object list.
void PlaceDevGimmicks(COFieldProcImp* field);

}  // namespace field
