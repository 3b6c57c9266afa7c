// The event scene set's construction, tear-down and per-step update.
#include "flow/CMEventSceneSet.h"

// Builds, steps and tears down the objects of a scene, owning the zones but only borrowing the
// field's wall and fence flag words. Construction fills each zone slot with a plain CTEventZone;
// the destructor deletes the zones and clears bit 0 of the records still held, so those words must
// outlive the set.
CMEventSceneSet::CMEventSceneSet() {
  for (int i = 0; i < kCameras; ++i) cameras[i].SetIndex(static_cast<uint32_t>(i));
  for (auto& zone : zones) zone = new CTEventZone;
}

CMEventSceneSet::~CMEventSceneSet() {
  for (auto& zone : zones) {
    delete zone;
    zone = nullptr;
  }
  for (uint32_t* flags : fences)
    if (flags) *flags &= ~1u;
  for (uint32_t* flags : walls)
    if (flags) *flags &= ~1u;
}

void CMEventSceneSet::Update() {
  for (auto& camera : cameras) camera.Update();
  for (auto& character : characters) character.Update();
  for (auto& effect : effects) effect.Update();
  // The proxy's own update runs its task and deletes it once finished.
  if (player.GetTask()) player.Update();
}

void CMEventSceneSet::Shrink() {
  for (auto& actor : actors) actor.ShrinkModel();
}

void CMEventSceneSet::CancelMotionBlends() {
  for (auto& character : characters) character.CancelEventMotionBlend();
  for (auto& actor : actors) actor.CancelEventMotionBlend();
}

void CMEventSceneSet::UnbindDeadActor(const CTValObj* actor) {
  for (auto& a : actors)
    if (a.GetActor() == actor && a.IsDeathWatched()) a.SetActor(nullptr);
}

bool CMEventSceneSet::ReplaceZone(int32_t i, CTEventZone* zone) {
  if (i < 0 || i >= kZones || !zone) return false;
  // Passing back the zone already in the slot must not delete it. On false the caller still owns
  // zone.
  if (zones[i] != zone) delete zones[i];
  zones[i] = zone;
  return true;
}
