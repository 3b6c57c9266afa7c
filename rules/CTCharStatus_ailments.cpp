// Ailment codes, inflicting and curing, and the wards that prevent them.
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"

namespace {

// The three timers are loaded whole when an ailment lands and are not added to what is left, so a
// repeat only restarts the count.
constexpr uint16_t kTimerA = 7200;
constexpr uint16_t kTimerB = 300;
constexpr uint16_t kTimerC = 3600;

// A roll is drawn whether or not the ward holds, so a ward never shifts the
// random sequence.
bool Roll(int32_t chance) { return static_cast<int32_t>(StatusRandom(100)) < chance; }

// 1 when the roll came out and the ailment's timer is cleared.
int32_t Cure(int32_t chance, uint16_t& timer) {
  // The result reports the roll, not the ailment: a winning roll returns 1 even if the timer was
  // already zero.
  if (!Roll(chance)) return 0;
  timer = 0;
  return 1;
}

}  // namespace

// The ones digit picks the ailment and the tens give the chance in percent, with no tens meaning
// certain. Code 12 tries ailment B at 10, while code 6 tries C and the stat-down at 100. Codes
// ending in 0, 7, 8 or 9 do nothing.
void CTCharStatus::ApplyAilment(int32_t code) {
  const int32_t kind = code % 10;
  int32_t chance = code - kind;
  if (chance == 0) chance = 100;
  switch (kind) {
    case 1:
      InflictAilmentA(chance);
      break;
    case 2:
      InflictAilmentB(chance);
      break;
    case 3:
      InflictAilmentC(chance);
      break;
    case 4:
      InflictStatDown(chance);
      break;
    case 5:
      // Each call rolls for itself, so one hit may land one, two, all or none of the three.
      InflictAilmentA(chance);
      InflictAilmentB(chance);
      InflictAilmentC(chance);
      break;
    case 6:
      InflictAilmentC(chance);
      InflictStatDown(chance);
      break;
    default:
      break;
  }
}

void CTCharStatus::InflictAilmentA(int32_t chance) {
  // Roll has to stay on the left of the test, as the short circuit would otherwise skip the draw
  // for a warded character.
  if (!Roll(chance) || HasWardA()) return;
  ailmentA = kTimerA;
  if (IsPlayer()) StartEffect(27);
}

void CTCharStatus::InflictAilmentB(int32_t chance) {
  if (!Roll(chance) || HasWardB()) return;
  ailmentB = kTimerB;
  if (IsPlayer() && GetStatusLinks().hudGetMode(2) == 1) StartEffect(26);
}

void CTCharStatus::InflictAilmentC(int32_t chance) {
  if (!Roll(chance) || HasWardC()) return;
  ailmentC = kTimerC;
  if (IsPlayer()) StartEffect(28);
}

void CTCharStatus::InflictStatDown(int32_t chance) {
  if (!Roll(chance) || HasWardStatDown()) return;
  statDownStat = static_cast<uint8_t>(StatusRandom(3));
  statDownAmount = static_cast<int8_t>(10 + StatusRandom(40));
  if (IsPlayer()) StartEffect(29);
}

int32_t CTCharStatus::CureAilmentA(int32_t chance) { return Cure(chance, ailmentA); }
int32_t CTCharStatus::CureAilmentB(int32_t chance) { return Cure(chance, ailmentB); }
int32_t CTCharStatus::CureAilmentC(int32_t chance) { return Cure(chance, ailmentC); }

// Stat and amount form a pair and are cleared together.
int32_t CTCharStatus::CureStatDown(int32_t chance) {
  if (!Roll(chance)) return 0;
  statDownStat = 0;
  statDownAmount = 0;
  return 1;
}
