// vosktool rules: prints the rules' tables and a new game's player status as
// text, one record a line, so the game data can be reviewed and compared.
#include <cstdio>
#include <string>

#include "rules/CTCharStatus.h"
#include "rules/GameData.h"
#include "rules/ItemTables.h"
#include "rules/TechniqueTable.h"
#include "tools/Command.h"

namespace {

const char kHelp[] =
    "usage: vosktool rules dump [techniques|chains|items|drops|types]\n"
    "       vosktool rules new-player\n"
    "dump prints the tables (all of them without a name), one record a line as\n"
    "'TABLE N key=value ...'. new-player prints the status a new game starts\n"
    "with as key=value lines.\n";

void DumpTechniques() {
  const TechniqueRecord* t = TechniqueRecords();
  for (int32_t i = 0; i < kTechniqueCount; ++i)
    std::printf("technique %d element=%d power=%d rank=%d flag=%d\n", t[i].id, t[i].element, t[i].power, t[i].rank,
                t[i].flag);
}

void DumpChains() {
  AttachChainTable();
  for (int32_t c = 0; c < kChainCategories; ++c)
    for (int32_t i = 0; i < GetChainCountOf(c); ++i)
      std::printf("chain %d category=%d index=%d length=%d\n", GetChainIndex(c, i), c, i, GetChainLength(c, i));
  DetachChainTable();
}

void DumpItems() {
  for (int32_t item = 1; item <= kItemCount; ++item)
    std::printf("item %d stack=%d use=%d model=%s bonus=%d/%d/%d\n", item, GetItemStackLimit(item),
                GetItemUseKindOf(item), GetItemModelName(item), GetAccessoryStatBonus(item, 0),
                GetAccessoryStatBonus(item, 1), GetAccessoryStatBonus(item, 2));
}

void DumpDrops() {
  for (int32_t n = 1; n < kDropRecordCount; ++n) {
    const uint8_t* r = GetDropRecord(n);
    std::string rewards;
    for (int32_t c = 1; c <= kDropCandidates; ++c) {
      if (!r[c]) continue;
      if (!rewards.empty()) rewards += ',';
      rewards += std::to_string(c <= 60 ? c : c + 8) + ":" + std::to_string(r[c]);
    }
    std::printf("drop %d rolls=%d money=%d money_chance=%d iron=%d iron_chance=%d rewards=%s\n", n, r[0],
                GetDropMoneyAmount(n), r[286], GetDropIronAmount(n), r[287], rewards.c_str());
  }
}

void DumpTypes() {
  for (int32_t i = 0; i < kCharTypeCount; ++i) {
    const CharTypeRecord& r = GetCharTypeRecord(i);
    std::string specials;
    for (int32_t k = 0; k < 12; ++k) specials += (k ? "," : "") + std::to_string(r.chainSlots[k]);
    std::printf("type %d hp=%d level=%d stats=%d/%d/%d element=%d form=%d accessories=%d/%d first=%d slots=%s\n", i + 1,
                r.maxHp, r.level, r.stats[0], r.stats[1], r.stats[2], r.element, r.weaponForm, r.accessory[0],
                r.accessory[1], GetEnemyFirstRecord(i + 1), specials.c_str());
  }
  for (int32_t i = 0; i < kEnemyLevelCount; ++i) {
    const EnemyLevelRecord& r = GetEnemyLevelRecord(i);
    std::printf("enemy %d hp=%d level=%d stats=%d/%d/%d set=%d exp=%d\n", i, r.maxHp, r.level, r.stats[0], r.stats[1],
                r.stats[2], r.chainSet, r.expReward);
  }
  for (int32_t s = 1; s <= kChainSetCount; ++s) {
    const uint8_t* set = GetChainSet(s);
    std::printf("chainset %d chains=%d,%d,%d,%d,%d\n", s, set[0], set[1], set[2], set[3], set[4]);
  }
  for (int32_t c = 1; c <= kEnemyChainCount; ++c) {
    const uint8_t* t = GetEnemyChainData(c);
    std::string steps;
    for (int32_t k = 0; k < 10; ++k) steps += (k ? "," : "") + std::to_string(t[k]);
    std::printf("enemychain %d techniques=%s\n", c, steps.c_str());
  }
}

void NewPlayer() {
  CTCharStatus p(kPlayerTypeId, 0);
  std::printf("hp=%d\nmax_hp=%d\nstats=%d/%d/%d\nlevel=%d\nelement=%d\nmoney=%d\n", p.GetHp(), p.maxHp, p.GetStat(0, 3),
              p.GetStat(1, 3), p.GetStat(2, 3), p.level, p.GetElement(), p.GetMoney());
  for (int32_t e = 0; e < kPouchEntries; ++e)
    if (p.GetPouchItem(e))
      std::printf("item.%d=%d:%d:%d\n", e, p.GetPouchItem(e), p.GetPouchCount(e), p.GetPouchQuickMark(e));
  for (int32_t q = 0; q < 6; ++q)
    if (p.quickSlots[q]) std::printf("quick.%d=%d\n", q, p.quickSlots[q] - 1);
  std::printf("chain_slot.0=%d:%d\n", p.chainSlots[0] - 1, p.chainSlots[1]);
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::WantsHelp(args)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "new-player") {
    NewPlayer();
    return 0;
  }
  if (args.empty() || args[0] != "dump" || args.size() > 2) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  const std::string table = args.size() == 2 ? args[1] : "";
  struct Table {
    const char* name;
    void (*dump)();
  } tables[] = {{"techniques", DumpTechniques},
                {"chains", DumpChains},
                {"items", DumpItems},
                {"drops", DumpDrops},
                {"types", DumpTypes}};
  bool found = false;
  for (const Table& t : tables)
    if (table.empty() || table == t.name) t.dump(), found = true;
  if (!found) {
    std::fprintf(stderr, "vosktool rules: no table '%s' (techniques, chains, items, drops, types)\n", table.c_str());
    return 2;
  }
  return 0;
}

}  // namespace

VOSKTOOL_COMMAND("rules", "print the rules' tables and a new player's status", Run);
