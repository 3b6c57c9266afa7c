/*
 * Lets an actor sit in a list of field objects by forwarding updates, drawing and object queries
 * to it. The entry borrows the actor's status pointer and refreshes it on each update.
 * FindActorEntry goes the other way, from an actor to its list node.
 */
#include "field/CTActorEntry.h"

#include "actors/CTValObj.h"
#include "field/ObjList.h"

namespace field {

CTActorEntry::CTActorEntry(actors::CTValObj* a) : CTObj(nullptr), actor(a) { status = a->status; }

CTActorEntry::~CTActorEntry() {
  // Cleared before the base destructor runs, because the pointer is only borrowed.
  status = nullptr;  // the actor's own
  delete actor;
}

int32_t CTActorEntry::Update() {
  // Read before the actor updates, so a status it swaps during that update arrives here on the
  // next call.
  status = actor->status;
  return actor->Update();
}
void CTActorEntry::DrawOpaque(VtgPacket* packet) { actor->DrawOpaque(packet); }
void CTActorEntry::DrawTranslucent(VtgPacket* packet) { actor->DrawTranslucent(packet); }
VtgVector* CTActorEntry::GetPosition() { return actor->GetPosition(); }
void CTActorEntry::SetAlpha(float a) { actor->SetAlpha(a); }
void CTActorEntry::SetScale(float x, float y, float z) { actor->SetScale(x, y, z); }
void CTActorEntry::SetRefreshMark(uint8_t mark) { actor->SetRefreshMark(mark); }
VtgMatrix* CTActorEntry::GetWorldMatrix() { return actor->GetWorldMatrix(); }
CTMotionPlayer* CTActorEntry::GetMotionPlayer() { return actor->GetMotionPlayer(); }
void CTActorEntry::ShowNode(const char* name) { actor->ShowNode(name); }
void CTActorEntry::HideNode(const char* name) { actor->HideNode(name); }

ObjList::Node* FindActorEntry(ObjList* list, const actors::CTValObj* a) {
  for (ObjList::Node* n = list->First(); n != list->End(); n = n->next.get())
    if (auto* e = dynamic_cast<CTActorEntry*>(n->value.get()); e && e->actor == a) return n;
  return nullptr;
}

}  // namespace field
