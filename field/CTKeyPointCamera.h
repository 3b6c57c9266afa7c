// The field's gameplay camera: its look-at point springs after a point above
// the player, and its eye sits at a set reach from that point on the side of
// the nearest usable rail of key points, moved only while the ray is clear.
#pragma once

#include <cstdint>

#include "field/CTCamera.h"

// The field's camera ray (the hit registry's model query); non-zero when
// something lies between start and start + vector.
class CTCameraRay {
 public:
  virtual ~CTCameraRay() = default;
  virtual int32_t TestCameraRay(const VtgVector& start, const VtgVector& vector, VtgVector* hit) = 0;
};
// The field publishes its ray while it exists; without one the eye stays.
void SetCameraRay(CTCameraRay* ray);
CTCameraRay* GetCameraRay();
// The field's form: CTHitObj::QuerySegment from the field's record with 0x4000.
int32_t FieldTestCameraRay(const VtgVector& start, const VtgVector& vector, VtgVector* hit);

struct CTKeyPoint {
  uint8_t heightMode = 0;
  int8_t sphereMode = 0;
  int8_t endMode = 0;
  float speed = 0.05f;
  float distance = 0.0f;
  float length = 0.0f;
  float radius = 0.0f;
  VtgVector anchor{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector from{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector to{0.0f, 0.0f, 0.0f, 1.0f};
};

class CTKeyPointCamera final : public CTCameraImp {
 public:
  CTKeyPointCamera();
  ~CTKeyPointCamera() override;
  CTKeyPointCamera(const CTKeyPointCamera&) = delete;
  CTKeyPointCamera& operator=(const CTKeyPointCamera&) = delete;

  void AddPoint(int32_t sphereMode, int32_t endMode, int32_t heightMode, const VtgVector& from, const VtgVector& to);
  // i below the count; the manager checks it.
  void SetPointSpeed(int32_t i, float speed) { points[i].speed = speed; }
  void SetPointRadius(int32_t i, float radius) { points[i].radius = radius; }
  void SetFightMode(int32_t flag) { fightMode = flag ? 1 : 0; }
  void Update(const VtgVector& position) override;

  void StepFight(VtgVector& p);
  void StepNormal(VtgVector& p);
  void Follow(const VtgVector& p);
  void Evaluate();
  // Pointers to all records by distance, nearest first.
  static void SortPoints(CTKeyPoint** list, int32_t count);

  int32_t fightMode = 0;
  int32_t currentIndex = -1;
  int32_t previousIndex = -1;
  float transition = 1.0f;
  float fightBlend = 0.0f;
  uint16_t count = 0;
  uint16_t capacity = 8;
  CTKeyPoint* points = nullptr;
  VtgVector lead{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector previousLookAt{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector followed{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector previousFollowed{0.0f, 0.0f, 0.0f, 1.0f};
  VtgQuat orientation{0.0f, 0.0f, 0.0f, 1.0f};
  // Whether the last update's ray was blocked (the trace reports it).
  bool blocked = false;
};
