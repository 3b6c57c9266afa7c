// vosktool rules: prints the rules' tables and a new game's player status as
// text, one record a line, so the game data can be reviewed and compared.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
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
    "       vosktool rules damage --kind basic|technique|burst --form F --attack A\n"
    "                             --defence D [--hp H] [--element E --target-element T]\n"
    "                             [--technique N]\n"
    "       vosktool rules affinity A B\n"
    "dump prints the tables (all of them without a name), one record a line as\n"
    "'TABLE N key=value ...'. new-player prints the status a new game starts\n"
    "with as key=value lines.\n"
    "damage settles one blow of the player (weapon form F, attack stat A) on a\n"
    "target with defence stat D and H HP (100 by default) and prints\n"
    "'damage=D hp_taken=N': the rule's value to two decimals and the HP the\n"
    "target lost. basic is the plain swing; technique is technique N (by default\n"
    "the first of element E, else 1); burst is the element burst of element E\n"
    "(0 by default). Without an element (5) a side takes no affinity.\n"
    "affinity prints 'factor=F', the element factor of attack element A against\n"
    "target element B (1.0 when either is outside 0..4).\n";

void DumpTechniques() {
  const TechniqueRecord* t = TechniqueRecords();
  for (int32_t i = 0; i < kTechniqueCount; ++i)
    std::printf("technique %d element=%d power=%d rank=%d flag=%d\n", t[i].id, t[i].element, t[i].power, t[i].rank,
                t[i].flag);
}

// The chain lookups run between attach and detach, so a new lookup or an early return must keep
// that pairing.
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

// Record 0 is passed over. Byte 0 of a record is the roll count and bytes 1..kDropCandidates are
// the candidates' chances, so the candidate number doubles as the byte index.
void DumpDrops() {
  for (int32_t n = 1; n < kDropRecordCount; ++n) {
    const uint8_t* r = GetDropRecord(n);
    std::string rewards;
    for (int32_t c = 1; c <= kDropCandidates; ++c) {
      if (!r[c]) continue;
      if (!rewards.empty()) rewards += ',';
      // Printed reward numbers have a gap of 8 after 60: candidate 60 prints as 60 and candidate
      // 61 as 69. The figure after the colon is the chance byte.
      rewards += std::to_string(c <= 60 ? c : c + 8) + ":" + std::to_string(r[c]);
    }
    std::printf("drop %d rolls=%d money=%d money_chance=%d iron=%d iron_chance=%d rewards=%s\n", n, r[0],
                GetDropMoneyAmount(n), r[286], GetDropIronAmount(n), r[287], rewards.c_str());
  }
}

// Prints four kinds of record with different numbering. Character types are fetched by an index
// from 0 but printed as i + 1, which is also what GetEnemyFirstRecord takes; enemy levels print
// their index from 0; chain sets and enemy chains are fetched and printed from 1.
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

// Builds a fresh status of the player's type and prints what the constructor put there, so the
// output follows the game's own start values. Empty pouch entries and quick slots, stored as 0,
// are left out.
void NewPlayer() {
  CTCharStatus p(kPlayerTypeId, 0);
  std::printf("hp=%d\nmax_hp=%d\nstats=%d/%d/%d\nlevel=%d\nelement=%d\nmoney=%d\n", p.GetHp(), p.maxHp, p.GetStat(0, 3),
              p.GetStat(1, 3), p.GetStat(2, 3), p.level, p.GetElement(), p.GetMoney());
  for (int32_t e = 0; e < kPouchEntries; ++e)
    if (p.GetPouchItem(e))
      std::printf("item.%d=%d:%d:%d\n", e, p.GetPouchItem(e), p.GetPouchCount(e), p.GetPouchQuickMark(e));
  // Quick slots are stored one higher than the number they stand for, which frees 0 to mean empty:
  // a stored 3 prints as 2.
  for (int32_t q = 0; q < 6; ++q)
    if (p.quickSlots[q]) std::printf("quick.%d=%d\n", q, p.quickSlots[q] - 1);
  std::printf("chain_slot.0=%d:%d\n", p.chainSlots[0] - 1, p.chainSlots[1]);
}

// A whole number or, with allowFraction, a decimal; false for anything else.
bool ParseNumber(const std::string& text, double* out, bool allowFraction) {
  // strtod on an empty string would stop at its terminator and pass as 0, so it is refused first.
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Text left over after the number, as in 12x, fails, and so do infinities and NaN. The
  // whole-number test is on the value, not the spelling: 1e2 passes as 100 and 2.5 does not.
  if (*end != 0 || !std::isfinite(v) || (!allowFraction && v != std::floor(v))) return false;
  *out = v;
  return true;
}

int BadArgs(const char* why) {
  std::fprintf(stderr, "vosktool rules: %s\n", why);
  return vosktool::UsageError(kHelp);
}

// Sets up two ordinary status objects, overwrites the fields named on the command line and has the
// target take the blow through the game's own TakeDamage, so no damage formula is repeated here. A
// wrong option, number or kind returns through BadArgs before the result line is printed.
int Damage(const std::vector<std::string>& args) {
  std::map<std::string, std::string> opt;
  // Options come in pairs after the subcommand name, hence the start at 1 and the step of 2. A
  // name without a value is reported as a bad option; for a repeated name the last value wins.
  for (size_t i = 1; i < args.size(); i += 2) {
    static const char* const kNames[] = {"--kind", "--form",    "--attack",         "--defence",
                                         "--hp",   "--element", "--target-element", "--technique"};
    bool known = false;
    for (const char* n : kNames) known |= args[i] == n;
    if (!known || i + 1 >= args.size()) return BadArgs(("bad option '" + args[i] + "'").c_str());
    opt[args[i]] = args[i + 1];
  }
  // Accepted range and default of each numeric option, value being the default until the option is
  // read. The results are fetched below by position, so the order of the rows matters. Element 5
  // stands for none, and technique 0, outside its own range, marks one not given.
  struct Range {
    const char* name;
    double lo, hi, value;
    bool required;
  } ranges[] = {{"--form", 0, 15, 0, true},       {"--attack", 0, 200, 0, true}, {"--defence", 0, 200, 0, true},
                {"--hp", 0, 65535, 100, false},   {"--element", 0, 5, 5, false}, {"--target-element", 0, 5, 5, false},
                {"--technique", 1, 169, 0, false}};
  for (Range& r : ranges) {
    const auto it = opt.find(r.name);
    if (it == opt.end()) {
      if (r.required) return BadArgs((std::string(r.name) + " is missing").c_str());
      continue;
    }
    if (!ParseNumber(it->second, &r.value, r.name == std::string("--hp")) || r.value < r.lo || r.value > r.hi)
      return BadArgs((std::string(r.name) + " is out of range").c_str());
  }
  const int32_t form = static_cast<int32_t>(ranges[0].value);
  const int32_t attackStat = static_cast<int32_t>(ranges[1].value);
  const int32_t defence = static_cast<int32_t>(ranges[2].value);
  const float hp = static_cast<float>(ranges[3].value);
  const int32_t element = static_cast<int32_t>(ranges[4].value);
  const int32_t targetElement = static_cast<int32_t>(ranges[5].value);
  int32_t technique = static_cast<int32_t>(ranges[6].value);
  const std::string kind = opt.count("--kind") ? opt["--kind"] : "";

  CTCharStatus attacker(kPlayerTypeId, 0);
  CTCharStatus target(2, 0);
  // The weapon form sits in the high four bits and the low four keep what the constructor set:
  // form 3 with low bits 1 gives 0x31.
  attacker.weapon = static_cast<uint8_t>((attacker.weapon & 15) | form << 4);
  attacker.stats[1] = {static_cast<uint8_t>(attackStat), 0};
  attacker.accessory[0] = attacker.accessory[1] = 0;
  attacker.element = static_cast<uint8_t>(element);
  target.stats[2] = {static_cast<uint8_t>(defence), 0};
  target.accessory[0] = target.accessory[1] = 0;
  target.element = static_cast<uint8_t>(targetElement);
  // hp may be fractional but maxHp is whole, so it rounds up to keep hp from exceeding it: 99.5 HP
  // gets a maximum of 100.
  target.maxHp = static_cast<uint16_t>(std::ceil(hp));
  target.hp = hp;
  if (kind == "basic") {
    attacker.SetAttack(4, 0, 0, 0);
  } else if (kind == "technique") {
    // Without --technique the search takes the lowest number whose element matches; with element 5
    // the first test succeeds at once and gives technique 1. SetAttack is handed the number less
    // one.
    for (int32_t t = 1; technique == 0 && t <= kTechniqueCount; ++t)
      if (element == 5 || GetTechniqueElement(t) == element) technique = t;
    attacker.SetAttack(1, technique - 1, 0, 0);
  } else if (kind == "burst") {
    static const int32_t kIndexOfElement[5] = {24, 28, 25, 27, 26};
    attacker.SetAttack(5, kIndexOfElement[element == 5 ? 0 : element], 0, 0);
  } else {
    return BadArgs("--kind is basic, technique or burst");
  }
  // TakeDamage returns the HP lost and leaves the rule's value in lastDamage, so it has to run
  // before the print.
  const int32_t taken = target.TakeDamage(&attacker);
  std::printf("damage=%.2f hp_taken=%d\n", static_cast<double>(target.lastDamage), taken);
  return 0;
}

int Affinity(const std::vector<std::string>& args) {
  double a = 0, b = 0;
  if (args.size() != 3 || !ParseNumber(args[1], &a, false) || !ParseNumber(args[2], &b, false))
    return BadArgs("affinity takes two elements");
  // An element outside 0..4 is not an error: it gives 1.0 without a call to ElementAffinity, so
  // affinity 5 2 prints factor=1.0.
  const bool skip = a < 0 || a > 4 || b < 0 || b > 4;
  const float f = skip ? 1.0f : ElementAffinity(static_cast<int32_t>(a), static_cast<int32_t>(b));
  std::printf("factor=%.1f\n", static_cast<double>(f));
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (!args.empty() && args[0] == "damage") return Damage(args);
  if (!args.empty() && args[0] == "affinity") return Affinity(args);
  if (args.size() == 1 && args[0] == "new-player") {
    NewPlayer();
    return 0;
  }
  if (args.empty() || args[0] != "dump" || args.size() > 2) return vosktool::UsageError(kHelp);
  const std::string table = args.size() == 2 ? args[1] : "";
  // The order of the rows is the order of a dump without a table name. Such a dump leaves table
  // empty, which matches each row; a name that matches none leaves found false and exits with 2.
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

VOSKTOOL_COMMAND("rules", "print the rules' tables, a new player's status and one blow's damage", Run);
