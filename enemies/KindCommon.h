// What every large kind and boss shares: yaw and facing, the angle error
// toward the target, moves along a heading, the slow factor of slowed time,
// gated sounds, motion blends, the return to idle, the sensing operations by
// name, and the few field services a kind asks for (ground ray, ground
// support sphere, camera shake, camera eye).
#pragma once

#include <cstdint>

#include "enemies/CTLargeEnemy.h"
#include "vtg/VtgMath.h"

class CTMotionPlayer;
struct CTActorContact;

namespace enemies {

struct EnemyMakeArgs;

inline constexpr float kKindPi = 3.14159265f;
inline constexpr float kKindHalfPi = kKindPi * 0.5f;
// Map surfaces without water.
inline constexpr uint32_t kKindMapMask = 0xF4FF7FFF;

// The kinds' random numbers: generator A, or the test's script while one
// is set (null restores the generator). The script answers 0..range-1.
using KindRandomScript = uint32_t (*)(uint32_t range);
void SetKindRandomScript(KindRandomScript script);
uint32_t KindRandom(uint32_t range);
// [0, max): generator A, or the script asked with range 0 for 0..65535.
float KindRandomFloat(float max);

// The body yaw lives in rotation.y; the sense record reads it from the
// position's w, so both are written together, wrapped into (-pi, pi].
float Yaw(const CTLargeEnemy& e);
void SetYaw(CTLargeEnemy& e, float yaw);
// The horizontal direction a yaw faces: (-sin, 0, -cos).
VtgVector FacingDirection(float yaw);
// The yaw that faces the point from `from`: -pi/2 - atan2(dz, dx), wrapped.
float YawToward(const VtgVector& from, const VtgVector& to);
// The heading that moves forward for a yaw, and back.
inline float HeadingOfYaw(float yaw) { return -kKindHalfPi - yaw; }

// GetAngleDelta(yaw, yaw toward the point), wrapped.
float AngleErrorTo(const CTLargeEnemy& e, const VtgVector& point);
// Toward the sense target; 0 without one.
float AngleError(const CTLargeEnemy& e);
// |error| as the comparisons take it: in double precision.
inline double AbsError(float error) { return error < 0 ? -double(error) : double(error); }

inline float ClampAbs(float v, float limit) { return v > limit ? limit : (v < -limit ? -limit : v); }
// 0.02 while time runs slowed (the program-wide flag or the motion
// player's own), else 1.
float SlowFactor(const CTLargeEnemy& e);
// yaw += slow x clamp(rate x delta, +-limit).
void TurnByDelta(CTLargeEnemy& e, float delta, float rate, float limit);
// The same toward the sense target.
void TurnTowardTarget(CTLargeEnemy& e, float rate, float limit);

// MoveBy with (s cos h, 0, s sin h).
void MoveAlong(CTLargeEnemy& e, float heading, float speed);
void MoveForward(CTLargeEnemy& e, float speed);

// Sound n at the point, distance pair 0; the handle or -1.
int32_t KindSe(int32_t id, const VtgVector& at);
// Plays only while the field's enemy sound gate (0..3) is 0, which then
// closes for 4 frames; true when played. Without a field it always plays.
bool GatedSe(int32_t id, int32_t gate, const VtgVector& at);

// Motions: PlayBlend and friends; `once` clears the loop flag.
void Blend(CTLargeEnemy& e, uint32_t motion, float speed, float rate, bool once = false);
void BlendFrom(CTLargeEnemy& e, uint32_t motion, float speed, float rate, float phase, bool once = false);
void PlayFrom(CTLargeEnemy& e, uint32_t motion, float speed, float phase, bool once = false);
float Phase(const CTLargeEnemy& e);
bool MotionEnded(const CTLargeEnemy& e);
int32_t CurrentMotion(const CTLargeEnemy& e);  // -1 without a motion player
bool BlendDone(const CTLargeEnemy& e);

// Once another motion has ended, blends back into the state's resting one;
// true when it did.
bool KeepIdleMotion(CTLargeEnemy& e, uint32_t idleMotion, float rate);
// Once the motion has ended: the next state, blending into its motion at
// speed 1; true when it moved on.
bool NextOnMotionEnd(CTLargeEnemy& e, uint32_t next, uint32_t motion, float rate);
// Blend to the idle motion (1.0, 0.1), wait counter 0, wait limit 5..14,
// the idle state.
void IdleReturn(CTLargeEnemy& e, uint32_t idleMotion, uint32_t idleState = 1);
// (GetRandom(20) + 10) / 2.
uint16_t RandomWaitLimit();
// A frame of backing away while facing the target: the motion's pace follows
// the speed (x `pace`, at most 4); the speed grows by `step` for 17 frames,
// then falls by it until it rests at 0; the body turns toward the target by
// `step`. The caller moves it back by the speed.
enum class BackOffPhase { kSpeedingUp, kSlowing, kStopped };
BackOffPhase BackOffFrame(CTLargeEnemy& e, float& timer, float pace, float step);
// A frame of being knocked down: past a quarter of the blow's motion (1 or
// 17) it is thrown (3, from 0.2), lands lying (7), lies for `lieFrames`
// frames, gets up (5) and, most of the way up, stands in its idle (6) with
// a new wait limit. Says which of those began this frame; the caller sets
// the idle state on kStoodUp.
enum class KnockDownStep { kNone, kThrown, kLanded, kStoodUp };
KnockDownStep KnockDownFrame(CTLargeEnemy& e, float& timer, float lieFrames);

// Sensing by name. The decision first takes the player as the target when
// the enemy has none yet.
int32_t AiDecision(CTLargeEnemy& e, float range);
int32_t RangeBand(const CTLargeEnemy& e);
bool HomeSide(const CTLargeEnemy& e);
bool NeedsHome(const CTLargeEnemy& e);
bool TargetBusy(const CTLargeEnemy& e);
float TargetDistance(const CTLargeEnemy& e);   // horizontal
float TargetDistance3D(const CTLargeEnemy& e);  // 3D; a large figure without a target
float TargetAngle(const CTLargeEnemy& e);       // atan2 toward the target
const VtgVector* TargetPosition(const CTLargeEnemy& e);
// Gives an attacker slot back: the byte and the global count.
void ReleaseAttacker(CTLargeEnemy& e);

// Nodes: -1 when the model or the node is missing.
int32_t FindNode(const CTLargeEnemy& e, const char* name);
// world x node matrix; the world matrix alone for a missing node.
void NodeWorldMatrix(const CTLargeEnemy& e, int32_t node, VtgMatrix* out);
// world x node x (x, y, z, 1).
VtgVector NodePoint(const CTLargeEnemy& e, int32_t node, float x, float y, float z);

// The field: a ray from the point along the direction (the own hit record
// asking), the nearest floor contact of a sphere (contacts below the
// centre), the screen shake and the camera eye (null without a field).
bool GroundRay(const CTLargeEnemy& e, uint32_t mask, const VtgVector& start, const VtgVector& direction,
               CTActorContact* hit);
bool GroundSupport(const CTLargeEnemy& e, uint32_t mask, const VtgVector& centre, float radius,
                   CTActorContact* contact);
void CameraShake(float amplitude, float phase, float step);
const VtgVector* CameraEyePosition();

// What the factory does for every large kind once it is built: the status
// from the kind byte and the variant, the element, the scale, the position
// and yaw, the home, and the sense record from the spawn parameters. One that
// does not take the element keeps the one of its kind byte.
void SetUpLargeEnemy(CTLargeEnemy& e, const EnemyMakeArgs& args, bool takeElement = true);
// Every kind's start before the factory's set-up: the placeholder status
// (kind 77) and the kind's state table.
void StartKind(CTLargeEnemy& e, const CTLargeEnemy::StateHandler* states, uint32_t count);
// Plays the motion and poses the body at once, so the first frame drawn
// already stands in it.
void PoseInMotion(CTLargeEnemy& e, uint32_t motion);
// The track of the first motion by name; -1 without a motion, a first motion
// or the track, or past what an int8_t holds.
int8_t MotionTrack(const CTMotionPlayer* m, const char* name);
// The ground shadow that follows the body (particle 4 at 0.6 alpha), owned by
// the enemy so it goes with it.
void AttachBodyShadow(CTLargeEnemy& e, float scale);
// The four-legged beasts' (bul, sas) common start: their status and state
// table, the body shadow at 36, a sense 2.5 times as wide that reslots at every
// chance, no sparks, the wide hit mask and the quaternion pose.
void StartBeast(CTLargeEnemy& e, const CTLargeEnemy::StateHandler* states, uint32_t count);
// What the field says of the blow that struck (the own hit record): its
// attack byte, kind and class; 0 without a registry or a record.
uint8_t BlowCode(const CTLargeEnemy& e);
uint32_t BlowKind(const CTLargeEnemy& e);
int32_t BlowClass(const CTLargeEnemy& e);
// Where the field says the blow struck (w 0), or `fallback` without a registry
// or a record.
VtgVector HitPoint(const CTLargeEnemy& e, const VtgVector& fallback);
// Where the blow's reaction shows: `body` x the position raised by `lift` plus
// `hit` x the hit point (`fallback` without one), with the given w.
VtgVector BlowPoint(const CTLargeEnemy& e, float body, float hit, float lift, const VtgVector& fallback, float w);
// A boss's answer to a blow at `at`: one that did no damage shows the guard
// spark (reaction 9), but not for hit kind 26; one that did, the damage
// reaction and then the flinch (5).
void BossBlowReaction(CTLargeEnemy& e, uint8_t code, const VtgVector& at, uint32_t kind);
// One of the sparks a dying body gives off at a node: particle 70 drifting
// up, in the colour, at the scale; null when none was spawned.
CTParticle* DeathSpark(const CTLargeEnemy& e, uint32_t node, const VtgVector& colour, float scale);
// Part spheres leave the field's hit registry with their owner: flag 0x10
// cleared, then removed, but for `kept` (the base's own record, which it
// removes itself). Every slot is left empty.
void RemovePartSpheres(void** spheres, int count, const void* kept = nullptr);
// The enemy's drops as the field makes a common enemy's (the flyers', and the
// bosses' that drop no large enemy's items).
void DropEnemyItems(CTLargeEnemy& e);
// The enemy's drops from its status, made by the field (boss: the bosses'
// flag byte).
void DropLargeEnemyItems(CTLargeEnemy& e, bool boss);

}  // namespace enemies
