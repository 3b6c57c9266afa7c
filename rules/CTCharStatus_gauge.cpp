// The spirit gauge: its ease-out charge curve, the release into charge
// levels, element proficiency and levels, and the element switch.
#include <cmath>

#include "graphics/CMGimMemMngPsp.h"
#include "rules/CTCharStatus.h"

namespace {

// Frames to fill each 100-point step, by the level being charged, and the
// curve factors 1 / T^2, set when the program starts.
constexpr int32_t kCurveTime[3] = {30, 60, 84};
const float kCurveFactor[3] = {1.0f / 900.0f, 1.0f / 3600.0f, 1.0f / 7056.0f};
constexpr float kElementHpMax[6] = {1200, 1200, 1200, 1200, 1200, 1500};

}  // namespace

// The start tick of step l, with 3 as the end of the last step: 0, 30, 90 and 174 for l of 0 to 3.
int32_t CTCharStatus::CurveTimesBelow(int32_t l) const {
  int32_t sum = 0;
  for (int32_t i = 0; i < l && i < 3; ++i) sum += kCurveTime[i];
  return sum;
}

// More than a query: in weapon form 7 or above, or without scratch memory, it also empties the
// gauge and its ticks. ChargeGaugeTick and AddGauge both pass through it before they change
// anything.
bool CTCharStatus::IsGaugeEnabled() {
  if (CMGimMemMngPsp::HasScratch() && GetWeaponForm() < 7) return true;
  gauge = 0;
  gaugeTicks = 0;
  return false;
}

// True when the gauge enters another 100-point step on this tick. The step is read before
// IsGaugeEnabled, so a gauge of 100 or more that gets emptied there also reports a change. Element
// 5 has no level and so does not charge.
bool CTCharStatus::ChargeGaugeTick() {
  const int32_t l = gauge / 100;
  const int32_t elementLvl = element < 5 ? elementLevel[element] : 0;
  if (!IsGaugeEnabled() || l >= elementLvl || l >= 3) return gauge / 100 != l;
  ++gaugeTicks;
  int32_t t = gaugeTicks - CurveTimesBelow(l);
  // Past the end of the step the difference would turn negative and its square would bend the
  // curve down again.
  if (t > kCurveTime[l]) t = kCurveTime[l];
  const float left = static_cast<float>(kCurveTime[l] - t);
  // Ease-out: the missing part shrinks with the square of the ticks left. In the first step, 15 of
  // 30 ticks leave a quarter missing, about 75 points; with no ticks left it is exactly 100.
  gauge = static_cast<uint16_t>(100 * l + static_cast<int32_t>(100.0f - kCurveFactor[l] * 100.0f * (left * left)));
  return gauge / 100 != l;
}

int32_t CTCharStatus::AddGauge(int32_t n) {
  if (!IsGaugeEnabled()) return gauge;
  // The element's level caps the gauge at 100 points a level, so a level 2 element stops at 200.
  const int32_t cap = 100 * (element < 5 ? elementLevel[element] : 0);
  int32_t g = gauge + n;
  if (g > cap) g = cap;
  if (g < 0) g = 0;
  gauge = static_cast<uint16_t>(g);
  const int32_t l = g / 100;
  if (l >= 3) {
    // No fourth step exists: a full gauge sits at the end of the third.
    gaugeTicks = static_cast<uint16_t>(CurveTimesBelow(3));
    return gauge;
  }
  const int32_t r = g - 100 * l;
  // Inverts the curve of ChargeGaugeTick so that charging goes on from the new value. At 75 points
  // in the first step, 25 are missing, which is about 15 ticks before the end.
  const int32_t back = static_cast<int32_t>(std::sqrt(static_cast<float>(100 - r) / kCurveFactor[l] / 100.0f));
  gaugeTicks = static_cast<uint16_t>(CurveTimesBelow(l) + kCurveTime[l] - back);
  return gauge;
}

bool CTCharStatus::IsGaugeFull() const {
  const int32_t lvl = element < 5 ? elementLevel[element] : 0;
  if (gauge < 100) return false;
  return (lvl == 1 && gauge >= 100) || (lvl == 2 && gauge >= 200) || (lvl == 3 && gauge >= 300);
}

// Tells the level for the current gauge without spending it, held down to the element's level.
// ReleaseCharge goes by the gauge alone.
int32_t CTCharStatus::GetChargeLevel() const {
  if (GetWeaponForm() >= 7 || gauge < 100) return 0;
  const int32_t lvl = element < 5 ? elementLevel[element] : 0;
  if (lvl == 3 && gauge >= 300) return 3;
  if (lvl >= 2 && gauge >= 200) return 2;
  return lvl >= 1 ? 1 : 0;
}

int32_t CTCharStatus::ReleaseCharge() {
  chargeLevel = 0;
  if (gauge >= 300) {
    chargeLevel = 3;
    gauge = 0;
  } else if (gauge >= 200) {
    chargeLevel = 2;
    gauge = static_cast<uint16_t>(gauge - 200);
  } else if (gauge >= 100) {
    chargeLevel = 1;
    gauge = static_cast<uint16_t>(gauge - 100);
  }
  // At most 99 points remain, so the ticks restart within the first step: 250 releases level 2,
  // keeps 50 and sets 15 ticks.
  gaugeTicks = static_cast<uint16_t>(gauge * 30 / 100);
  if (chargeLevel && element < 5) {
    flags |= kStatusChargeReleased;
    uint16_t& p = proficiency[element];
    // Each range of proficiency needs a stronger release to grow: any level below 100, level 2
    // from 100, level 3 from 200. It stops at 300.
    if (p < 100 || (p < 200 && chargeLevel >= 2) || (p >= 200 && chargeLevel == 3))
      if (p < 300) ++p;
    const uint8_t lvl = static_cast<uint8_t>(p < 100 ? 1 : p < 200 ? 2 : 3);
    if (lvl != elementLevel[element]) {
      elementLevel[element] = lvl;
      // Records which element changed level in a three-bit field, as element + 1 so that 0 can
      // mean none.
      flags = (flags & ~(7u << kStatusElementShift)) | static_cast<uint32_t>(element + 1) << kStatusElementShift;
    }
  }
  return chargeLevel;
}

void CTCharStatus::SetCharge(int32_t l) {
  chargeLevel = static_cast<uint8_t>(l);
  gauge = 0;
}

bool CTCharStatus::ChangeElement(int32_t e, bool force) {
  if (e == element || e < 0 || e > 5) return false;
  if (IsPlayer() && !force) {
    const int32_t to = e < 5 ? elementLevel[e] : 0;
    const int32_t from = element < 5 ? elementLevel[element] : 0;
    if (to == 0) return false;
    // A weaker element cannot hold the old charge: going from level 3 with 250 points to level 1
    // leaves 100 points and 30 ticks.
    if (to < from && to * 100 <= gauge) {
      gauge = static_cast<uint16_t>(to * 100);
      gaugeTicks = static_cast<uint16_t>(CurveTimesBelow(to));
    }
  }
  if (Type() == 96) {
    // Type 96 keeps separate hit points for each element. The current ones must be put away under
    // the old element before hp and element are overwritten.
    SetElementHp(element, hp);
    hp = GetElementHp(e);
    maxHp = static_cast<uint16_t>(kElementHpMax[e]);
    flags |= kStatusAlive;
  }
  element = static_cast<uint8_t>(e);
  return true;
}

bool CTCharStatus::LearnElement(int32_t e) {
  if (e < 0 || e >= 5 || elementLevel[e] != 0) return false;
  elementLevel[e] = 1;
  return true;
}
