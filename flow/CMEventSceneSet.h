// The event scene set: every object an event places, moves or watches — the
// player proxy, camera path objects, scene objects, character slots, trigger
// zones, effect holders and the field's wall records. It lives while a field
// is loaded and owns none of the field objects its members wrap.
#pragma once

#include <cstdint>

#include "flow/CTEventActor.h"
#include "flow/CTEventCamera.h"
#include "flow/CTEventEffect.h"
#include "flow/CTEventZone.h"

class CTValObj;

class CMEventSceneSet {
 public:
  static constexpr int kCameras = 4;
  static constexpr int kActors = 128;
  static constexpr int kCharacters = 8;
  static constexpr int kZones = 16;
  static constexpr int kEffects = 16;
  static constexpr int kWalls = 8;
  static constexpr int kFences = 4;

  CMEventSceneSet();
  // Switches the held wall and fence records off, so the field drops them.
  ~CMEventSceneSet();
  CMEventSceneSet(const CMEventSceneSet&) = delete;
  CMEventSceneSet& operator=(const CMEventSceneSet&) = delete;

  // Cameras, characters and effect holders, then the player proxy's task.
  void Update();
  void Shrink();
  void CancelMotionBlends();
  // Every death-watched scene object bound to actor lets it go.
  void UnbindDeadActor(const CTValObj* actor);
  // Deletes zone i and keeps the new one (not null); false for a bad index.
  bool ReplaceZone(int32_t i, CTEventZone* zone);

  CTEventPlayer player;
  CTEventCamera cameras[kCameras];
  CTEventActor actors[kActors];
  CTEventCharacter characters[kCharacters];
  CTEventZone* zones[kZones] = {};
  CTEventEffect effects[kEffects];
  // The flag words of the field's collision records (bit 0: active); null
  // when the slot holds none.
  uint32_t* walls[kWalls] = {};
  uint32_t* fences[kFences] = {};
};
