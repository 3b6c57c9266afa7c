// What event scripts set on the field beside its objects: light set A (the
// field's lights), light set B (the late objects' lights), the characters'
// weapon packs and the walls of a scene.
#include "field/COFieldProcImp.h"
#include "field/CTHitObj.h"
#include "flow/CMEventMng.h"
#include "flow/CMEventSceneSet.h"
#include "flow/CMEventScript.h"

namespace {

VtgColor AsColour(const VtgVector& v) { return {v.x, v.y, v.z, v.w}; }

}  // namespace

// A record of a set is a light: its first vector is the direction, its
// second the colour; the set's active colour is its ambient.
void COFieldProcImp::SelectLightA(int32_t i) { SelectFieldLight(i); }
void COFieldProcImp::SetLightColorA(int32_t i, const VtgVector& v) { SetFieldLightDirection(i, v); }
void COFieldProcImp::SetLightColor2A(int32_t i, const VtgVector& c) { SetFieldLightColour(i, AsColour(c)); }
void COFieldProcImp::SetActiveLightColorA(const VtgVector& c) { SetFieldAmbient(AsColour(c)); }
void COFieldProcImp::SelectLightB(int32_t i) { SelectLateLight(i); }
void COFieldProcImp::SetLightColorB(int32_t i, const VtgVector& v) { SetLateLightDirection(i, v); }
void COFieldProcImp::SetLightColor2B(int32_t i, const VtgVector& c) { SetLateLightColour(i, AsColour(c)); }
void COFieldProcImp::SetActiveLightColorB(const VtgVector& c) { SetLateAmbient(AsColour(c)); }

// The number is the weapon pack table's id word; one outside it loads nothing.
void COFieldProcImp::LoadCharacterPack(int32_t character) {
  if (character >= 0) LoadWeaponPack(uint32_t(character));
}

// A wall plane of its own in the hit list; the scene set keeps its flag
// word and clears bit 0 to have the field drop it.
uint32_t* COFieldProcImp::CreateWall(const VtgVector& point, const VtgVector& normal, int32_t kind) {
  auto* r = new CTHitObj;
  r->SetPlane(&point, &normal, kind);
  hitList.Append(r);
  return &r->flags;
}

void COFieldProcImp::ForgetEventWalls() {
  CMEventMng* events = GetEventMng();
  CMEventScript* script = events ? events->GetScript() : nullptr;
  CMEventSceneSet* set = script ? script->GetSceneSet() : nullptr;
  if (!set) return;
  auto forget = [this](uint32_t*& slot) {
    if (!slot) return;
    for (HitObjList::Node* n = hitList.First(); n != hitList.End(); n = n->next.get())
      if (n->value.get() && &n->value.get()->flags == slot) {
        slot = nullptr;
        return;
      }
  };
  for (uint32_t*& slot : set->walls) forget(slot);
  for (uint32_t*& slot : set->fences) forget(slot);
}
