// STAND-IN (rules): the player's status as the menu pages call it, kept in
// plain fields a test sets, with the rules the pages rely on and nothing
// more. Bind it with BindMenuStatus; the game uses the player's CTCharStatus.
#pragma once

#include <algorithm>
#include <cstdint>

#include "menu/CMMenuStatus.h"

namespace menutest {

class MenuStatusStandIn final : public CMMenuStatus {
 public:
  int32_t GetLevel() override { return level; }
  int32_t GetExpToNextLevel() override { return expToNext; }
  // At least 1 while any HP is left.
  int32_t GetHp() override { return hp > 0.0f && hp < 1.0f ? 1 : static_cast<int32_t>(hp); }
  int32_t GetMaxHp() override { return maxHp; }
  int32_t GetStat(int32_t i, int32_t parts) override {
    if (i < 0 || i > 2) return 0;
    int32_t v = ((parts & 1) ? base[i] : 0) + ((parts & 2) ? buff[i] + accessoryBonus[i] : 0);
    v = std::min(v, 200);
    if ((parts & 3) == 3 && statDown != 0 && statDownStat == i) v = std::max(v - statDown, 1);
    return v;
  }
  int32_t GetAccessoryBonus(int32_t i) override { return i >= 0 && i < 3 ? accessoryBonus[i] : 0; }
  int32_t GetElement() override { return element; }
  bool ChangeElement(int32_t e, bool forced) override {
    if (e < 0 || e > 4 || e == element) return false;
    if (!forced && elementLevel[e] == 0) return false;
    element = e;
    return true;
  }
  int32_t GetElementLevel(int32_t e) override { return e >= 0 && e < 5 ? elementLevel[e] : 0; }
  int32_t GetProficiency(int32_t e) override { return e >= 0 && e < 5 ? proficiency[e] : 0; }
  int32_t GetSpiritGauge() override { return gauge; }
  int32_t GetMoney() override { return money; }
  int32_t GetIron() override { return iron; }
  int32_t GetCollectionPercent() override { return collectionPercent; }
  bool HasAbility0() override { return abilities & 1; }
  bool HasAbility1() override { return abilities & 2; }

  bool HasAilmentA() override { return ailmentA; }
  bool HasAilmentB() override { return ailmentB; }
  bool HasAilmentC() override { return ailmentC; }
  bool HasStatDown() override { return statDown != 0; }
  int32_t GetStatDownStat() override { return statDownStat; }
  bool HasStatBuff(int32_t i) override { return i >= 0 && i < 3 && buffRunning[i]; }
  bool HasBuffTimer96() override { return timer96; }
  bool HasTimer98() override { return timer98; }
  bool HasTimer100() override { return timer100; }
  bool WearsItem54() override { return Wears(54); }
  bool WearsItem55() override { return Wears(55); }
  bool WearsItem56() override { return Wears(56); }
  bool WearsItem57() override { return Wears(57); }

  bool Wears(int32_t item) const { return accessory[0] == item || accessory[1] == item; }

  int32_t level = 1, expToNext = 0;
  float hp = 100.0f;
  int32_t maxHp = 100;
  int32_t base[3] = {50, 50, 50};
  int32_t buff[3] = {};
  int32_t accessoryBonus[3] = {};
  bool buffRunning[3] = {};
  int32_t statDownStat = 0, statDown = 0;
  int32_t element = 0;
  int32_t elementLevel[5] = {1, 1, 1, 1, 1};
  int32_t proficiency[5] = {};
  int32_t gauge = 0;
  int32_t money = 0, iron = 0, collectionPercent = 0;
  uint8_t abilities = 0;
  bool ailmentA = false, ailmentB = false, ailmentC = false;
  bool timer96 = false, timer98 = false, timer100 = false;
  int32_t accessory[2] = {};
};

}  // namespace menutest
