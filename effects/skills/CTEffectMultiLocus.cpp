/*
 * Moves five ribbon trails between random targets round a circling centre; the point given to the
 * constructor is not used. Each Update places the centre, interpolates every ribbon's head between
 * its two targets, turns the step it made into two edge points and feeds them to the trail. An end
 * request starts a countdown, during which the ribbons keep moving.
 */
#include "effects/skills/CTEffectMultiLocus.h"

#include <cmath>
#include <numbers>

#include "core/Random.h"
#include "effects/EffectClasses.h"
#include "particles/CMParticleMngImp.h"

CTEffectMultiLocus::CTEffectMultiLocus(const VtgVector*) { Init(); }

void CTEffectMultiLocus::Init() {
  frame = 0;
  for (int32_t i = 0; i < kRibbons; ++i) {
    // Setup inverts the colours it is given: fresh ones for every ribbon.
    VtgVector a{0.3f, 0.3f, 1.0f, 1.0f}, b{0.3f, 0.3f, 1.0f, 0.6f};
    // The lengths passed are 16, 8, 5, 4 and 3.
    ribbons[i].trail.Setup(16 / (i + 1), &a, &b);
    // Called twice because each call moves target into previousTarget: after the second, both ends
    // of the first hop are random.
    NewTarget(i);
    NewTarget(i);
  }
  SetCentre(0, 0, 0);
  endCountdown = -1;
}

void CTEffectMultiLocus::NewTarget(int32_t i) {
  Ribbon& r = ribbons[i];
  r.previousTarget = r.target;
  const float x = 0.7f * GetRandomFloat(1);
  const float y = 0.7f * GetRandomFloat(1);
  const float z = 0.7f * GetRandomFloat(1);
  r.target = {x, y, z, 0};
  r.step = 0;
  // Two to four frames per hop, so the division by period in Update is never by zero.
  r.period = int32_t(GetRandom(3)) + 2;
}

int32_t CTEffectMultiLocus::OnHook6() {
  endCountdown = 16;
  return 0;
}

int32_t CTEffectMultiLocus::Update() {
  frame += 1;
  const float a = float((frame * 10) % 360) * 2.0f * std::numbers::pi_v<float> / 360.0f;
  // Ten degrees a frame makes a full turn in 36 frames; on frame 9 the centre is at x 25, z 0. A
  // centre set from outside is overwritten here.
  SetCentre(25.0f * std::sin(a), 0, 25.0f * std::cos(a));
  if (endCountdown > 0) endCountdown -= 1;
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  const VtgVector forward{0, 0, 1, 0};
  const VtgVector* view = mng && mng->GetUserParam1() ? mng->GetUserParam1() : &forward;
  for (int32_t i = 0; i < kRibbons; ++i) {
    Ribbon& r = ribbons[i];
    r.step += 1;
    // At the end of a hop t restarts at 0 with the old target as previousTarget, so the head
    // arrives exactly there and does not jump.
    if (r.step >= r.period) NewTarget(i);
    const float t = float(r.step) / float(r.period);
    const VtgVector now{r.target.x * t + r.previousTarget.x * (1 - t) + centre.x,
                        r.target.y * t + r.previousTarget.y * (1 - t) + centre.y,
                        r.target.z * t + r.previousTarget.z * (1 - t) + centre.z, 0};
    // Before the first frame the ribbon has been nowhere: it starts where
    // it is, not at a made-up point.
    r.previousPosition = placed ? r.position : now;
    r.position = now;
    const VtgVector d{now.x - r.previousPosition.x, now.y - r.previousPosition.y, now.z - r.previousPosition.z, 0};
    VtgVector side;
    VtgMath__Vec3Cross(&side, &d, view);
    if (VtgMath__Vec3Length(&side) > 0.0f) {
      VtgMath__Vec3Normalize(&side, &side);
      // The half width grows from 0.25 for the first ribbon to 0.45 for the fifth.
      VtgMath__Vec3Scale(&side, &side, (float(i) / 10.0f + 0.5f) * 0.5f);
    } else {
      side = {0, 0, 0, 0};
    }
    r.trail.SetHeadA(now.x + side.x, now.y + side.y, now.z + side.z);
    r.trail.SetHeadB(now.x - side.x, now.y - side.y, now.z - side.z);
    r.trail.Update();
  }
  placed = 1;
  return IsEnd() ? 1 : 0;
}

CTEffect* NewEffectMultiLocus(int32_t, const VtgVector* pos, const void*) { return new CTEffectMultiLocus(pos); }
