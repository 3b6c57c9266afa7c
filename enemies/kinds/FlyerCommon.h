// What the flyers (bas, bal, tob) share beside the kinds' conventions: the
// field's hold point and frame counter, the goal they steer for, the ground
// under their shadow, their drops, and their makers in the factory.
#pragma once

#include <cstdint>

#include "enemies/CTLargeEnemy.h"
#include "enemies/EnemyFactory.h"

namespace enemies {

// While the field's hold byte is set (the burning lure), its point.
const VtgVector* FlyerHoldPoint();
uint32_t FlyerFrameCounter();
int32_t FlyerMapNumber();
// The hold point while it is held; else the held attack slot's point or,
// without a slot, the target's position (the own position without one).
VtgVector FlyerGoal(const CTLargeEnemy& e);
// The shadow's y, which lies on the ground under the flyer; false while
// there is no shadow.
bool ShadowGround(const CTLargeEnemy& e, float* y);
// A flyer made before the player was placed senses the player once there is one.
void FlyerFindTarget(CTLargeEnemy& e);
// The sense's decision for the frame; 0 while time runs slowed or without a
// target. `release` first gives back the attacker slot it held.
int32_t FlyerDecision(CTLargeEnemy& e, bool release);
// The body sphere in the field's hit list with flag 0x200 (no pushing), and
// the pulsing ground shadow.
void FlyerBodyAndShadow(CTLargeEnemy& e, float radius, bool noPush);

// The bat kinds' (bas, bal) common start: their status and state table, a
// first decision due at once, counted among the field's enemies, and the
// first pose of motion 0.
void FlyerStart(CTLargeEnemy& e, const CTLargeEnemy::StateHandler* states, uint32_t count);
// The distance on the ground plane.
float FlyerGroundDistance(const VtgVector& a, const VtgVector& b);
// A frame of hovering about g: a random drift of the heading within 16 of
// it, else a slow turn of it toward g; the wing beat's sound, the move along
// the heading, and the body's turn to the hold point or the target.
void FlyerHover(CTLargeEnemy& e, const VtgVector& g);
// A frame of the approach to g: the wing beat quickens with the speed and
// sounds every 16 frames; slowing within reach of g (or off the home side)
// down to 0.4, where it hovers again unless held; else turning to it and
// speeding up to top, or slowing while it moves away. The body turns as it
// does hovering.
void FlyerApproach(CTLargeEnemy& e, const VtgVector& g, bool held, float top);
// The wing beat's sound, every 16 frames.
void FlyerWingSound(const CTLargeEnemy& e, int32_t id);
// The swoop's start: state 4 from its first step, the attacker limit no
// longer holding it back, the next decision 15 to 30 frames on.
void FlyerStartSwoop(CTLargeEnemy& e);
// The swoop's first step: rising while it slows; on its `frames`th frame it
// turns on the target with its cry and dives (step 1).
void FlyerSwoopRise(CTLargeEnemy& e, float& climb, float& timer, float frames);
// The swoop's last step: gliding out, slowed by `drag` a frame, back to
// hovering once nearly still.
void FlyerSwoopGlide(CTLargeEnemy& e, float& climb, float drag);
// After a blow the flyer's climb, which began upward, turns into a fall onto
// the ground under its shadow; true on each frame it lies there.
bool FlyerFallAfterHit(CTLargeEnemy& e, float& climb);
// A defeated flyer's end: its reaction, the cry and the drops. False while
// it lives.
bool FlyerDefeated(CTLargeEnemy& e);

// The enemies trace's line of a flyer for the frame:
// "flyer kind=0x4D state=1 pos=10.00,-20.00,30.00".
void TraceFlyer(const CTLargeEnemy& e);

// The makers of kinds 0x4C, 0x4D, 0x4E and 0x4F.
void RegisterFlyerKinds();
// A new large kind's set-up, then the player as its target and the
// attacker limit of its spawn record.
void SetUpFlyer(CTLargeEnemy& e, const EnemyMakeArgs& a);

}  // namespace enemies
