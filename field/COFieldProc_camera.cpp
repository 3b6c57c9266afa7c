// The field's view each frame: the camera manager's camera or the direct
// camera behind the player, the sound listener with it, and the screen shake.
#include <cmath>

#include "actors/CTPlayer.h"
#include "field/CMCameraMngImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTFieldServices.h"

// Each frame the eye and direction come from the camera manager's active camera or from the direct
// camera, as followCameraManager selects. They are then handed to the services, which update the
// view and listener, and the resulting direction and matrix are copied back for drawing. The
// screen shake works apart from this, on the projection.
void COFieldProcImp::UpdateCameraAndListener() {
  CMCameraMng* mng = CMCameraMng::Get();
  if (!mng) return;
  if (!(flags & kFlagVersus)) {
    mng->SetFightFlag(0);
    CTPlayer* player = GetPlayer();
    mng->Update(player ? *player->GetPosition() : VtgVector{0, 0, 0, 1.0f});
  }
  if (followCameraManager == 1) {
    if (CTCamera* camera = mng->GetActiveCamera()) {
      eye = *camera->GetEye();
      viewDirection = *camera->GetDirection();
    }
    mng->UpdateSoundListener();
  }
  if (!services) return;
  CTPlayer* player = GetPlayer();
  if (followCameraManager == 0) {
    if (!holdDirectCamera && player) {
      services->StepDirectCamera(*player->GetPosition(), 0.16f);
      eye = services->eye;
      viewDirection = services->viewDirection;
    }
    // A hold lasts for one call only, so it must be requested again each frame.
    holdDirectCamera = 0;
    if (player) {
      const VtgVector* at = player->GetPosition();
      SendListener({at->x, at->y, at->z, services->listenerYaw});
    }
  }
  // The view the main draw pass sees the world through, and the listener's direction.
  services->eye = eye;
  services->viewDirection = viewDirection;
  services->upVector = upVector;
  services->UpdateViewAndListener();
  viewDirection = services->viewDirection;
  viewMatrix = services->viewMatrix;
}

// Without an active camera the target is the point one direction vector ahead of the eye.
VtgVector COFieldProcImp::GetCameraTarget() const {
  CMCameraMng* mng = CMCameraMng::Get();
  CTCamera* camera = mng ? mng->GetActiveCamera() : nullptr;
  return camera ? *camera->GetLookAt()
                : VtgVector{eye.x + viewDirection.x, eye.y + viewDirection.y, eye.z + viewDirection.z, 1.0f};
}

const VtgCameraDesc* COFieldProcImp::UpdateScreenShake() {
  if (shakeAmplitude != 0.0f) {
    constexpr float kPi = 3.14159265f, kTwoPi = 6.2831853f;
    shakePhase += shakeStep;
    // One wrap suffices while the step stays below a full turn.
    if (shakePhase > kPi) shakePhase -= kTwoPi;
    if (shakePhase <= -kPi) shakePhase += kTwoPi;
    projection.offsetY = std::sin(shakePhase) * shakeAmplitude + 1912.0f;
    // An amplitude of 3 fades out in about 50 calls.
    shakeAmplitude -= 0.06f;
    if (shakeAmplitude < 0.0f) shakeAmplitude = 0.0f;
  }
  return &projection;
}
