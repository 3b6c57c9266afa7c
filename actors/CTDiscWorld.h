// What the actors ask of the field for the slash discs their blades throw,
// and what the menu model asks of it besides: an object list of its own for
// the discs it keeps, the field's screen matrix its particles project with,
// the field's pictures and the registry's dead records. The field binds its
// own; unbound, no disc is made and the rest does nothing.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CMPictureList;
struct VtgPacket;

namespace actors {

class CTValObj;

// A disc thrown from the blade: its kind and scale, the window it watches
// for the release, the blade's frame and the technique's element.
struct CTDiscThrow {
  int32_t kind = 10;
  VtgVector scale{0.1f, 0.1f, 0.2f, 0.0f};
  int32_t window = 0;
  VtgMatrix base{};
  int32_t element = 0;
  // The thrower keeps the disc itself instead of the field's overlay list.
  bool keep = false;
};

class CTDiscWorld {
 public:
  virtual ~CTDiscWorld() = default;
  // The disc, owned by the thrower when kept, else by the field; null when
  // none was made.
  virtual void* ThrowMoonDisc(CTValObj& owner, const CTDiscThrow& t) = 0;
  // An object list owned by the caller (null: none), the field's kind.
  virtual void* NewObjectList() = 0;
  // Every object of the list goes, then the list.
  virtual void DeleteObjectList(void* list) = 0;
  // A kept disc joins the list, unlit, with its wave children sent there too.
  virtual void AdoptDisc(void* list, void* disc) = 0;
  // Every object of the list steps; those that end or ask to be removed go,
  // the others draw opaque into the packet.
  virtual void StepObjects(void* list, VtgPacket* packet) = 0;
  // The number of objects in the list.
  virtual int32_t CountObjects(void* list) = 0;
  virtual void SetScreenMatrix(const VtgMatrix& m) = 0;
  virtual const CMPictureList* PictureChain() = 0;
  // The hit registry's records that stopped taking part are freed now.
  virtual void FreeDeadRecords() = 0;
};

CTDiscWorld& GetDiscWorld();        // the unbound answers while none is bound
void SetDiscWorld(CTDiscWorld* w);  // null unbinds

}  // namespace actors
