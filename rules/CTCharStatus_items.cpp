// Item and meal effects, accessory bonuses and the status's drop rolls.
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"

namespace {

constexpr uint32_t kItemBuffFrames = 900;
constexpr uint32_t kMealBuffFrames = 18000;
constexpr int32_t kHealMarkerFrames = 15;

}  // namespace

// Effects are created through the links, and only while the actor they attach to exists.
void CTCharStatus::StartEffect(int32_t kind) const {
  const CTStatusLinks& l = GetStatusLinks();
  if (l.actorExists(IsPlayer())) l.createEffectAtNode(IsPlayer(), kind);
}

// Only the player and the versus second fighter show item effects, each
// item id at most once a frame.
void CTCharStatus::ShowItemEffect(int32_t item, int32_t kind) {
  // The upper bound of 63 keeps the shift below within the 64 bits of effectsShown.
  if (Type() != 1 || item < 1 || item > 63) return;
  const uint64_t bit = uint64_t{1} << item;
  if (effectsShown & bit) return;
  effectsShown |= bit;
  StartEffect(kind);
}

// Buffs do not add up: a new one replaces the amount and restarts the timer, even when it is
// weaker than the one running.
void CTCharStatus::SetBuff(int32_t stat, int32_t amount, uint32_t frames) {
  stats[stat].buff = static_cast<uint8_t>(amount);
  buffTimer[stat] = frames;
}

// Each case applies its effect and picks the visual kind to go with it. With show at 0 the effect
// applies without the visual, which combined items and accessories use.
void CTCharStatus::ApplyItemEffect(int32_t item, int32_t show) {
  static constexpr int32_t kHeal[3] = {20, 100, 300};
  int32_t kind = 0;
  switch (item) {
    case 1:
    case 2:
    case 3:
      Heal(kHeal[item - 1]);
      SetHealMarker(kHealMarkerFrames);
      kind = item + 5;
      break;
    case 4:
      Heal(maxHp);
      SetHealMarker(kHealMarkerFrames);
      kind = 9;
      break;
    case 5:
      // A revival does nothing to a living character and then shows no effect either.
      if (IsAlive()) return;
      flags |= kStatusAlive;
      CureAilmentA(100);
      CureAilmentB(100);
      CureAilmentC(100);
      CureStatDown(100);
      hp = maxHp;
      kind = 21;
      break;
    case 6:
    case 7:
    case 8:
      // Items 6, 7 and 8 ask for 100, 200 and 300 points; AddGauge cuts that to what the element's
      // level allows.
      AddGauge(100 * (item - 5));
      kind = item + 4;
      break;
    case 9:
    case 10:
    case 11:
      // A combined item is a heal and a gauge item in one: 9 applies 1 and 6, 10 applies 2 and 7,
      // 11 applies 3 and 8. Both parts run silently so that only the combined effect shows.
      ApplyItemEffect(item - 8, 0);
      ApplyItemEffect(item - 3, 0);
      kind = item + 4;
      break;
    case 12:
      CureAilmentA(100);
      kind = 17;
      break;
    case 13:
      CureAilmentB(100);
      kind = 16;
      break;
    case 14:
      CureAilmentC(100);
      kind = 18;
      break;
    case 15:
      CureAilmentA(100);
      CureAilmentB(100);
      CureAilmentC(100);
      kind = 20;
      break;
    case 16:
      CureStatDown(100);
      kind = 19;
      break;
    case 17:
      item17Timer = 450;
      kind = 23;
      break;
    case 18:
    case 19:
    case 20:
      // Items 18 to 20 raise stats 0 to 2.
      SetBuff(item - 18, 50, kItemBuffFrames);
      kind = item + 12;
      break;
    case 59:
      // 59 and 60 are accessories. CheckRegenAccessories comes here to start their timers when
      // they are worn and the timer is at 0.
      regenTimer = 90;
      return;
    case 60:
      gaugeRegenTimer = 30;
      return;
    default:
      return;
  }
  if (show) ShowItemEffect(item, kind);
}

void CTCharStatus::ApplyMealEffect(int32_t meal) {
  if (meal < 1 || meal > 28) return;
  static constexpr int32_t kAmount[4] = {5, 10, 15, 20};
  // The four grades heal like items 1 to 4: 20, 100, 300 or up to the maximum.
  auto heal = [this](int32_t k) { Heal(k == 0 ? 20 : k == 1 ? 100 : k == 2 ? 300 : maxHp); };
  if (meal <= 4 || (meal >= 22 && meal <= 25)) {
    const int32_t k = meal <= 4 ? meal - 1 : meal - 22;
    SetBuff(2, kAmount[k], kMealBuffFrames);
    heal(k);
    return;
  }
  if ((meal >= 8 && meal <= 11) || (meal >= 15 && meal <= 18)) {
    const int32_t k = meal <= 11 ? meal - 8 : meal - 15;
    SetBuff(1, kAmount[k], kMealBuffFrames);
    heal(k);
    return;
  }
  // What remains are the last three meals of each group of seven, such as 5, 6, 7 and 12, 13, 14.
  // The remainder picks the ailment: 5 and 12 both give 0, 6 and 13 give 1.
  switch ((meal - 5) % 7) {
    case 0:
      CureAilmentA(100);
      SetBuff(0, 10, kMealBuffFrames);
      break;
    case 1:
      CureAilmentB(100);
      SetBuff(0, 5, kMealBuffFrames);
      break;
    case 2:
      CureAilmentC(100);
      SetBuff(0, 10, kMealBuffFrames);
      break;
    default:
      break;
  }
}

int32_t CTCharStatus::GetAccessoryBonus(int32_t stat) const {
  return GetAccessoryStatBonus(accessory[0], stat) + GetAccessoryStatBonus(accessory[1], stat);
}

int32_t CTCharStatus::RollDrops(DropPair* out, int32_t capacity) const { return RollEnemyDrops(Type(), out, capacity); }
// The leading :: reaches the free function; the bare name would find this member, which takes no
// argument.
int32_t CTCharStatus::RollMoneyDrop() const { return ::RollMoneyDrop(Type()); }
int32_t CTCharStatus::RollIronDrop() const { return ::RollIronDrop(Type()); }
