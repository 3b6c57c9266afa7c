// An actor in one of the field's object lists: the lists hold placed
// objects, the actors live above them. The entry owns its actor, updates
// and draws it, and answers the object calls with it.
#pragma once

#include "field/CTObj.h"
#include "field/ObjList.h"

namespace actors {
class CTValObj;
}

namespace field {

class CTActorEntry final : public CTObj {
 public:
  // Takes the actor over; its status answers the field's kind queries.
  explicit CTActorEntry(actors::CTValObj* actor);
  ~CTActorEntry() override;

  int32_t Update() override;
  void DrawOpaque(VtgPacket* packet) override;
  void DrawTranslucent(VtgPacket* packet) override;

  VtgVector* GetPosition() override;
  void SetAlpha(float a) override;
  void SetScale(float x, float y, float z) override;
  void SetRefreshMark(uint8_t mark) override;
  VtgMatrix* GetWorldMatrix() override;
  CTMotionPlayer* GetMotionPlayer() override;
  void ShowNode(const char* name) override;
  void HideNode(const char* name) override;

  actors::CTValObj* const actor;
};

// The entry of the actor in the list; null when it is in none.
ObjList::Node* FindActorEntry(ObjList* list, const actors::CTValObj* actor);

}  // namespace field
