// What the turtle's body and its states share: its flags, spheres,
// flipper and footfall tables, and the small motion and player helpers.
#pragma once

#include <cstdint>

#include "actors/CTPlayer.h"
#include "enemies/bosses/CTBossGnb.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMEnemyWorld.h"
#include "vtg/VtgMotion.h"

namespace enemies::gnb {

using G = CTBossGnb;

inline constexpr int32_t kFightFlag = 387;
inline constexpr int32_t kDefeatFlagNo = 467;
inline constexpr int32_t kFlipperStatusType = 93;

struct SphereDef {
  const char* node;
  float radius;
};
inline const SphereDef kSphereDefs[G::kSpheres] = {
    {"mt_Bone03_smplf3", 9}, {"ht_Bone03_smplf3", 9},   {"ma_Bone03_smplf3", 9},    {"ha_Bone03_smplf3", 9},
    {"kubi_Bone08_smplf3", 9}, {"sippo_Bone07_smplf3", 7}, {"all_move", 25}, {"kubi_Bone01_smplf3", 8},
};
inline const char* const kFlipperPrefix[G::kFlippers] = {"mt", "ht", "ma", "ha"};
inline const char* const kFlipperTrackSuffix[4] = {"Bone01", "Bone02", "Bone03", "Bone_hire"};

// Footfalls: the phase each of the six is due at; the foot by step counter mod 4.
inline const float kFootfallPhase[6] = {0.1f, 0.26f, 0.43f, 0.6f, 0.76f, 0.9f};
inline const int kFootOrder[4] = {0, 3, 1, 2};

inline VtgVector Lerp(const VtgVector& a, float ta, const VtgVector& b, float tb) {
  return {a.x * ta + b.x * tb, a.y * ta + b.y * tb, a.z * ta + b.z * tb, 0};
}

inline actors::CTPlayer* Player() {
  CMEnemyWorld* w = GetEnemyWorld();
  return w ? dynamic_cast<actors::CTPlayer*>(w->PlayerObject()) : nullptr;
}

inline void SetBattleBytes(uint8_t on) {
  if (actors::CTPlayer* p = Player()) p->inBattle = p->keepSwordOut = on;
}

inline bool TrackOk(const CTMotionPlayer* m, int8_t t) {
  return t >= 0 && m && m->poses && m->boneMap && uint32_t(t) < m->boneMap[0];
}

inline void BlendOnce(CTMotionPlayer& m, uint32_t motion, float speed, float rate) {
  m.PlayBlend(motion, speed, rate);
  m.SetLoop(0);
}

}  // namespace enemies::gnb
