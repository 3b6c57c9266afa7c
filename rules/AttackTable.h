// The technique attack table and the motion event table: per attack index
// (technique n at n - 1, the basic attacks at 169..188) when the motion
// strikes, with what, and which sounds and effects it raises. Constant
// program data, read by the actors' attack windows and by the damage rules
// (the hit's power).
#pragma once

#include <cstdint>

inline constexpr int32_t kAttackIndexCount = 189;
inline constexpr int32_t kBasicAttackFirst = 169;
inline constexpr int32_t kHitWindowCount = 8;
inline constexpr int32_t kMotionEventCount = 8;

struct HitWindow {
  int16_t boneKey;  // 31 the sword node
  int16_t limb;     // 0 a blade strike, else a sphere around the bone
  uint16_t code;    // bits 0..2 direction, bits 3 and up category
  uint16_t power;   // percent, 0 meaning 100
  float start;
  float end;  // 0 marks an empty window
};
static_assert(sizeof(HitWindow) == 16);

struct AttackRecord {
  float comboTime;
  float cancelTime;
  uint32_t word;
  HitWindow windows[kHitWindowCount];
};
static_assert(sizeof(AttackRecord) == 140);

struct MotionEvent {
  float time;  // 0 marks an empty event
  int16_t kind;
  int16_t sound;
  int32_t word;
};
static_assert(sizeof(MotionEvent) == 12);

// Null outside 0..188.
const AttackRecord* GetAttackRecord(int32_t index);
const MotionEvent* GetMotionEvents(int32_t index);  // eight events
// The power percent of hit h (0..7) of technique n (1..169); 0 means 100 and
// is also the answer outside the table.
int32_t GetHitPowerPercent(int32_t technique, int32_t h);
