// Camera path objects: each drives one of the camera manager's four fixed
// cameras, the object itself its look-at point and the embedded eye object
// its eye. Nothing happens to a camera while no camera manager exists.
#pragma once

#include <cstdint>

#include "flow/CTEventObject.h"

class CTEventCameraEye : public CTEventObject {
 public:
  const VtgVector* GetPosition() override;
  void SetPosition(const VtgVector& v) override;
  void Translate(const VtgVector& d) override;
  // Follows its object first (the object's position plus the offset).
  uint32_t Update() override;

  void SetIndex(uint32_t k) { index_ = k; }
  void Follow(CTEventObject* object, const VtgVector& offset) {
    follow_ = object;
    followOffset_ = offset;
  }
  CTEventObject* GetFollowObject() const { return follow_; }
  const VtgVector& GetFollowOffset() const { return followOffset_; }

 private:
  uint32_t index_ = 0;
  CTEventObject* follow_ = nullptr;  // not owned
  VtgVector followOffset_{0.0f, 0.0f, 0.0f, 1.0f};
};

class CTEventCamera : public CTEventObject {
 public:
  void Reset() override;  // its own task and the eye's
  const VtgVector* GetPosition() override;
  void SetPosition(const VtgVector& v) override;
  // Moves the camera's look-at point; the position catches up at the next
  // GetPosition.
  void Translate(const VtgVector& d) override;
  uint32_t Update() override;  // the eye first

  void SetIndex(uint32_t k);
  uint32_t GetIndex() const { return index_; }
  CTEventCameraEye& Eye() { return eye_; }
  // These three stop the eye following first.
  const VtgVector* GetEyePosition() { return eye_.GetPosition(); }
  void SetEyePosition(const VtgVector& v);
  void MoveEyeTo(const VtgVector& target, int32_t frames);
  void MoveEyeAround(const VtgVector& centre, const VtgVector& target, bool longWay, int32_t frames);
  // Does not stop an earlier follow first: it replaces it.
  void FollowWithEye(CTEventObject* object, const VtgVector& offset) { eye_.Follow(object, offset); }
  // Both points travel distance along the line of sight over frames steps,
  // away from the look-at point for a positive distance.
  void Dolly(float distance, int32_t frames);

 private:
  void StopEyeFollow();

  uint32_t index_ = 0;
  CTEventCameraEye eye_;
};
