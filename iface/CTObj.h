// A placed object of the field as the event scene objects drive it: a bare
// model, and the base of every actor. The field implements it.
#pragma once

#include <cstdint>

struct VtgVector;
struct VtgMatrix;
class CTMotionPlayer;

class CTObj {
 public:
  virtual ~CTObj() = default;
  // Four floats, read and written in place.
  virtual VtgVector* GetPosition() = 0;
  virtual void SetAlpha(float alpha) = 0;  // 1.0 shows, 0.0 hides
  virtual void SetScale(float x, float y, float z) = 0;
  // Set to 1 after the scale changed, so the world matrix is rebuilt.
  virtual void SetRefreshMark(uint8_t mark) = 0;
  virtual VtgMatrix* GetWorldMatrix() = 0;
  virtual CTMotionPlayer* GetMotionPlayer() = 0;
  // Nothing when the model has no node of that name.
  virtual void ShowNode(const char* name) = 0;
  virtual void HideNode(const char* name) = 0;
};
