// The menu's status over the player's CTCharStatus.
#include "menu/CMMenuStatus.h"

#include "menu/CMHudImp.h"
#include "menu/CMMenuState.h"
#include "rules/CTCharStatus.h"

namespace {

class PlayerMenuStatus final : public CMMenuStatus {
 public:
  CTCharStatus* s = nullptr;

  int32_t GetLevel() override { return s->level; }
  int32_t GetExpToNextLevel() override { return s->GetExpToNextLevel(); }
  int32_t GetHp() override { return s->GetHp(); }
  int32_t GetMaxHp() override { return s->maxHp; }
  int32_t GetStat(int32_t i, int32_t parts) override { return s->GetStat(i, parts); }
  int32_t GetAccessoryBonus(int32_t i) override { return s->GetAccessoryBonus(i); }
  int32_t GetElement() override { return s->GetElement(); }
  bool ChangeElement(int32_t element, bool forced) override { return s->ChangeElement(element, forced); }
  int32_t GetElementLevel(int32_t e) override { return e >= 0 && e < 5 ? s->elementLevel[e] : 0; }
  int32_t GetProficiency(int32_t e) override { return e >= 0 && e < 5 ? s->proficiency[e] : 0; }
  int32_t GetSpiritGauge() override { return s->gauge; }
  int32_t GetMoney() override { return s->GetMoney(); }
  int32_t GetIron() override { return s->GetIron(); }
  int32_t GetCollectionPercent() override {
    return s->GetPossessions() ? s->GetPossessions()->GetCollectionPercent() : 0;
  }
  bool HasAbility0() override { return s->HasAbility0(); }
  bool HasAbility1() override { return s->HasAbility1(); }

  bool HasAilmentA() override { return s->HasAilmentA(); }
  bool HasAilmentB() override { return s->HasAilmentB(); }
  bool HasAilmentC() override { return s->HasAilmentC(); }
  bool HasStatDown() override { return s->HasStatDown(); }
  int32_t GetStatDownStat() override { return s->statDownStat; }
  bool HasStatBuff(int32_t i) override { return s->HasStatBuff(i); }
  // The three timers stand one after another behind the buff timers: the
  // boost of item 17 first, then the two regenerating accessories.
  bool HasBuffTimer96() override { return s->HasItem17Timer(); }
  bool HasTimer98() override { return s->HasRegenTimer(); }
  bool HasTimer100() override { return s->HasGaugeRegenTimer(); }
  bool WearsItem54() override { return s->HasWardA(); }
  bool WearsItem55() override { return s->HasWardB(); }
  bool WearsItem56() override { return s->HasWardC(); }
  bool WearsItem57() override { return s->HasWardStatDown(); }
};

CMMenuStatus* g_bound = nullptr;

const bool g_registered = [] {
  RegisterMenuReset([] { g_bound = nullptr; });
  return true;
}();

}  // namespace

CMMenuStatus* GetMenuStatus() {
  (void)g_registered;
  if (g_bound) return g_bound;
  static PlayerMenuStatus player;
  const CMHudWorld& w = HudWorld();
  player.s = w.playerStatus ? w.playerStatus() : nullptr;
  return player.s ? &player : nullptr;
}

void BindMenuStatus(CMMenuStatus* status) { g_bound = status; }
