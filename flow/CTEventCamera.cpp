// Camera path objects and their eyes.
#include "flow/CTEventCamera.h"

#include "iface/CMCameraMng.h"

namespace {

// Drives one fixed camera of the manager through two objects, one for the look-at point and one
// for the eye. The camera is looked up on each call; when there is one, the getters first copy its
// current point into position_, otherwise they return what was last stored. Moves run as tasks
// stepped by Update, the eye's before the look-at point's.
CTCamera* FixedCamera(uint32_t k) {
  CMCameraMng* mng = CMCameraMng::Get();
  return mng ? mng->GetFixedCamera(int32_t(k)) : nullptr;
}

}  // namespace

const VtgVector* CTEventCameraEye::GetPosition() {
  if (CTCamera* camera = FixedCamera(index_)) position_ = *camera->GetEye();
  return &position_;
}

void CTEventCameraEye::SetPosition(const VtgVector& v) {
  DeleteTask();
  if (CTCamera* camera = FixedCamera(index_)) camera->SetEye(v);
  position_ = v;
}

void CTEventCameraEye::Translate(const VtgVector& d) {
  if (CTCamera* camera = FixedCamera(index_)) camera->MoveEye(d);
  CTEventObject::Translate(d);
}

uint32_t CTEventCameraEye::Update() {
  if (follow_) {
    if (CTCamera* camera = FixedCamera(index_)) {
      VtgVector eye;
      VtgMath__Vec4Add(&eye, follow_->GetPosition(), &followOffset_);
      // Writes to the camera directly, because SetPosition would delete the task that the base
      // Update runs next.
      camera->SetEye(eye);
    }
  }
  return CTEventObject::Update();
}

void CTEventCamera::Reset() {
  DeleteTask();
  eye_.Reset();
}

const VtgVector* CTEventCamera::GetPosition() {
  if (CTCamera* camera = FixedCamera(index_)) position_ = *camera->GetLookAt();
  return &position_;
}

void CTEventCamera::SetPosition(const VtgVector& v) {
  DeleteTask();
  position_ = v;
  if (CTCamera* camera = FixedCamera(index_)) camera->SetLookAt(v);
}

void CTEventCamera::Translate(const VtgVector& d) {
  if (CTCamera* camera = FixedCamera(index_)) camera->MoveLookAt(d);
}

uint32_t CTEventCamera::Update() {
  eye_.Update();
  return CTEventObject::Update();
}

void CTEventCamera::SetIndex(uint32_t k) {
  index_ = k;
  eye_.SetIndex(k);
}

// The eye stays where the camera is: the offset becomes the camera's position.
void CTEventCamera::StopEyeFollow() { eye_.Follow(nullptr, position_); }

void CTEventCamera::SetEyePosition(const VtgVector& v) {
  // Following must end first, or the next Update would put the eye back beside the followed
  // object.
  StopEyeFollow();
  eye_.SetPosition(v);
}

void CTEventCamera::MoveEyeTo(const VtgVector& target, int32_t frames) {
  StopEyeFollow();
  eye_.MoveTo(target, frames);
}

void CTEventCamera::MoveEyeAround(const VtgVector& centre, const VtgVector& target, bool longWay, int32_t frames) {
  StopEyeFollow();
  eye_.MoveAround(centre, target, longWay, frames);
}

void CTEventCamera::Dolly(float distance, int32_t frames) {
  // Lets an unfinished look-at move snap to its target before the start point is read.
  DeleteTask();
  VtgVector eye = *eye_.GetPosition();
  VtgVector look = *GetPosition();
  VtgVector d;
  VtgMath__Vec4Sub(&d, &eye, &look);
  // Coinciding points give no direction to normalise; x, y and z of d stay zero and neither point
  // travels.
  if (VtgMath__Vec3Length(&d) != 0.0f) {
    float w = d.w;
    VtgMath__Vec3Normalize(&d, &d);
    d.w = w;
  }
  // With the eye at z 10 and the look-at point at z 4, d is +1 along z; distance 3 gives targets
  // 13 and 7, still 6 apart.
  VtgMath__Vec4Scale(&d, &d, distance);
  VtgVector lookTarget, eyeTarget;
  VtgMath__Vec4Add(&lookTarget, &look, &d);
  VtgMath__Vec4Add(&eyeTarget, &eye, &d);
  SetTask(new CMMoveEased(this, lookTarget, frames));
  eye_.SetTask(new CMMoveLinear(&eye_, eyeTarget, frames));
}
