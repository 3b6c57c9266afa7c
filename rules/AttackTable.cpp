// The attack tables. Technique 1 and basic attack 169 carry their designed
// strikes; every other index holds the placeholder of its family until the
// motion designers' values arrive: a technique cuts once with the blade
// (code 2, phases 0.2 to 0.31) and raises a slash streak as it opens, a basic
// attack strikes once with the right hand (code 0, phases 0.28 to 0.4).
// The moon-disc techniques (indices 120..149) throw their disc from the
// blade instead (code 17).
#include "rules/AttackTable.h"

#include <array>

namespace {

constexpr int16_t kKeySword = 31;
constexpr int16_t kKeyRightHand = 24;

// Every record combos and cancels at the same phases; its one window differs.
constexpr AttackRecord OneWindow(HitWindow window) {
  AttackRecord r{};
  r.comboTime = 0.5f;
  r.cancelTime = 0.6f;
  r.windows[0] = window;
  return r;
}

constexpr AttackRecord Technique() { return OneWindow({kKeySword, 0, 2, 0, 0.2f, 0.31f}); }
constexpr AttackRecord Basic() { return OneWindow({kKeyRightHand, 1, 0, 0, 0.28f, 0.4f}); }

constexpr std::array<AttackRecord, kAttackIndexCount> BuildAttacks() {
  std::array<AttackRecord, kAttackIndexCount> t{};
  for (int32_t i = 0; i < kAttackIndexCount; ++i) t[i] = i < kBasicAttackFirst ? Technique() : Basic();
  for (int32_t i = 120; i < 150; ++i) t[i].windows[0].code = 17;
  return t;
}

using EventSet = std::array<MotionEvent, kMotionEventCount>;

constexpr std::array<EventSet, kAttackIndexCount> BuildEvents() {
  std::array<EventSet, kAttackIndexCount> t{};
  for (int32_t i = 0; i < kBasicAttackFirst; ++i) t[i][0] = {0.2f, 1, 0, 0};
  return t;
}

constexpr std::array<AttackRecord, kAttackIndexCount> kAttacks = BuildAttacks();
constexpr std::array<EventSet, kAttackIndexCount> kEvents = BuildEvents();

}  // namespace

const AttackRecord* GetAttackRecord(int32_t index) {
  return index >= 0 && index < kAttackIndexCount ? &kAttacks[index] : nullptr;
}

const MotionEvent* GetMotionEvents(int32_t index) {
  return index >= 0 && index < kAttackIndexCount ? kEvents[index].data() : nullptr;
}

int32_t GetHitPowerPercent(int32_t technique, int32_t h) {
  const AttackRecord* r = GetAttackRecord(technique - 1);
  if (!r || h < 0 || h >= kHitWindowCount) return 0;
  return r->windows[h].power;
}
