#include "field/CTCamera.h"

#include <cmath>

void CTCameraImp::MoveEye(const VtgVector& d) { VtgMath__Vec4Add(&eye, &eye, &d); }

void CTCameraImp::MoveLookAt(const VtgVector& d) { VtgMath__Vec4Add(&lookAt, &lookAt, &d); }

const VtgVector* CTCameraImp::GetDirection() {
  const float x = lookAt.x - eye.x, y = lookAt.y - eye.y, z = lookAt.z - eye.z;
  const float len = std::sqrt(x * x + y * y + z * z);
  // With the eye on the look-at point a zero direction would make the view
  // matrix NaN: the camera keeps looking where it looked.
  if (len != 0.0f) direction = {x / len, y / len, z / len, lookAt.w - eye.w};
  return &direction;
}
