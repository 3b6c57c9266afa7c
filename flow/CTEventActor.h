// The scene objects that stand for characters: CTEventActor (the scene set's
// 128 scene objects) over a field actor or a bare model, CTEventPlayer (the
// player proxy) and CTEventCharacter (the character slots). They own nothing
// they wrap and do nothing while nothing is bound.
#pragma once

#include <cstdint>

#include "flow/CTEventObject.h"

class CTValObj;
class CTObj;

// What the event's voice face hands the speaker each step.
struct CTEventVoiceFace {
  uint8_t changed = 0;
  uint8_t talking = 0;
  int32_t mouthFrame = 0;
  int32_t mouthShape = 0;
};

inline constexpr int32_t kNoEventId = 255;
inline constexpr int32_t kNoSoundGroup = 808;
// A path stops growing here: its count and capacity are 16-bit.
inline constexpr uint16_t kMaxPathPoints = 65520;

class CTEventActor : public CTEventObject {
 public:
  CTEventActor() = default;
  ~CTEventActor() override;  // frees the path

  void Reset() override;  // unbinds the actor; the task stays
  const VtgVector* GetPosition() override;
  void SetPosition(const VtgVector& v) override;
  float GetYaw() override { return yaw_; }
  void SetYaw(float angle) override;
  uint32_t IsIdle() override;

  void BindActor(int32_t id, CTValObj* actor);
  void BindModel(int32_t id, CTObj* model);
  void Release();
  void ShrinkModel();
  CTValObj* GetActor() const { return actor_; }
  CTObj* GetModel() const { return model_; }
  int32_t GetId() const { return id_; }
  bool IsDeathWatched() const { return deathWatch_ != 0; }
  void SetActor(CTValObj* actor) { actor_ = actor; }
  // The id or its second form (id + 23); 29 also takes 21, 44, 67 and 31
  // also 22, 45, 68.
  bool MatchesId(int32_t k) const;

  void SetVisible(bool on);
  void SetTalking(bool on);
  void SetMouthFrame(int32_t n);
  void UpdateLipSync(const CTEventVoiceFace& face);
  void ShowNodeGinBamboo(bool on);
  void ShowNodeBodyMegane(bool on);
  void SetFaceFrame(int32_t n);
  void SetEyeFrame(int32_t n);
  void SetPartVariantA(int8_t n);
  void SetPartVariantB(int8_t n);
  // n < 0 removes the sword; else flag goes to the sword object it holds.
  void EquipSword(int32_t n, uint8_t flag);
  void EquipSecondSword(int32_t n, uint8_t flag);
  // As above, but nothing for n < 0.
  void EquipSwordChecked(int32_t n, uint8_t flag);
  void EquipSecondSwordChecked(int32_t n, uint8_t flag);
  void SpawnSwordProp();
  void ClearSwordPropFlag();
  void ThrowItem();
  // The actor turns toward a copy of *v; a null point (an anchor of an
  // object without actor) does nothing.
  void LookAt(const VtgVector* v);
  void ClearLookAt();
  // The actor's parameter position, for others to look at; null without actor.
  VtgVector* GetActorAnchor() const;
  float GetActorYaw() const;
  void SetCollisionFlag(bool on);
  void PlayAction(int32_t n);
  // 1, or 8 without actor.
  int32_t PlayMotionByName(const char* name, bool loop, bool keep);
  void SetMotionSpeed(float s) { motionSpeed_ = s; }
  void StartAction6(float v);
  void SetPathParams(bool loop, bool run);
  void AddPathPoint(float x, float y, float z);
  void WalkTo(const VtgVector& v, bool run);
  void SetAltMotionFlag(int32_t v);
  void SetFollowFlag(int32_t v);
  void ForceIdle();
  void SetIdle();
  void MakeMortal();
  void SetMode(int32_t m);
  void LoadSoundGroups();
  void UnloadSoundGroups();
  void CancelEventMotionBlend();

  // For the scene set and tests.
  int32_t GetMode() const { return mode_; }
  const int32_t* GetSoundGroups() const { return soundGroups_; }
  uint16_t GetPathCount() const { return pathCount_; }
  uint16_t GetPathCapacity() const { return pathCapacity_; }
  const VtgVector* GetPath() const { return path_; }
  uint8_t GetMotionFlag() const { return motionFlag_; }

 protected:
  void SetNodeShown(const char* node, bool on);

  uint8_t pathLoop_ = 0;
  uint8_t pathRun_ = 0;
  uint8_t motionFlag_ = 0;   // 1 after PlayMotionByName, 0 after PlayAction
  uint8_t deathWatch_ = 0;   // the scene set unbinds the actor when it dies
  int32_t id_ = kNoEventId;
  int32_t soundGroups_[3] = {kNoSoundGroup, kNoSoundGroup, kNoSoundGroup};
  int32_t mode_ = 0;
  float motionSpeed_ = 0.1f;
  float yaw_ = 0.0f;
  CTValObj* actor_ = nullptr;
  CTObj* model_ = nullptr;
  VtgVector lookTarget_{0.0f, 0.0f, 0.0f, 0.0f};
  VtgVector walkDestination_{0.0f, 0.0f, 0.0f, 1.0f};
  uint16_t pathCount_ = 0;
  uint16_t pathCapacity_ = 0;
  VtgVector* path_ = nullptr;  // owned, pathCapacity_ points
};

// The player proxy. Its overrides and the player operations address the
// field's current player itself, so they follow a new player at once; the
// operations it inherits go through the actor pointer that RebindPlayer
// refreshes.
class CTEventPlayer : public CTEventActor {
 public:
  CTEventPlayer();

  const VtgVector* GetPosition() override;
  void SetPosition(const VtgVector& v) override;
  // Moves the player; the proxy's own position stays.
  void Translate(const VtgVector& d) override;
  void SetYaw(float angle) override;
  uint32_t IsIdle() override;

  void RebindPlayer();
  void SetPlayerIdle();
  void WalkPlayerTo(const VtgVector& v, bool run);
  void SetPlayerEventFlag(bool on);
  // Every step, from the event manager.
  void SyncPosition();
  const VtgVector& GetPositionCopy() const { return positionCopy_; }

 private:
  VtgVector playerDestination_{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector positionCopy_{0.0f, 0.0f, 0.0f, 1.0f};
};

// A character slot: it pushes its position into the actor every step.
class CTEventCharacter : public CTEventActor {
 public:
  uint32_t Update() override;
};
