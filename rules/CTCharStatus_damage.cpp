// Attacks and damage: the attacker's attack description, the eight damage
// rules, element affinity, the combo table and the defence growth. Single
// precision throughout, in the order the designers' sheets give, since the
// whole-HP results at the boundaries depend on it.
#include "rules/AttackTable.h"
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"
#include "rules/TechniqueTable.h"

namespace {

// Percentage of full HP that a single blow must reach to be flagged as heavy; one value shared by
// all characters.
int32_t g_heavyPercent = 10;

constexpr int32_t kBurstElement[5] = {0, 2, 4, 3, 1};  // burst index 24..28

int32_t Trunc(float v) { return static_cast<int32_t>(v); }

// The player's weapon form goes through the power table; anyone else's form is
// its power.
float WeaponFactor(const CTCharStatus* attacker) {
  // The factor grows by one for every 14 points of power, so a power of 7 gives 1.5.
  const int32_t form = attacker->GetWeaponForm();
  const int32_t power = attacker->IsPlayer() ? GetAttackTableByte(form) : form;
  return static_cast<float>(power) / 14.0f + 1.0f;
}

float AtLeastOne(float v) { return v < 1.0f ? 1.0f : v; }

}  // namespace

float ElementAffinity(int32_t attackElement, int32_t targetElement) {
  // The elements form a ring of five, and adding 5 before the second remainder keeps the distance
  // from going negative. Attack 4 on target 0 gives distance 1 and doubles; attack 0 on target 4
  // gives 4 and halves. Callers pass over element 5 themselves, as the ring would fold it onto 0.
  const int32_t d = ((targetElement - attackElement) % 5 + 5) % 5;
  return d == 1 ? 2.0f : d == 4 ? 0.5f : 1.0f;
}

// Values outside 0 to 4 are unrelated, which lets BuildComboTable use 5 for "no school yet". The
// relation is directional: from 0 to 3 gives 1, but from 3 to 0 gives 0.
int32_t SchoolRelation(int32_t a, int32_t b) {
  if (a < 0 || a > 4 || b < 0 || b > 4) return 0;
  if (b == (a + 1) % 5) return -1;
  if (b == (a + 3) % 5) return 1;
  return 0;
}

int32_t GetHeavyHitPercent() { return g_heavyPercent; }
void SetHeavyHitPercent(int32_t percent) { g_heavyPercent = percent; }

// Stores what TakeDamage later reads from the attacker. Kind 0 clears only the kind byte and
// leaves the active technique alone, and a technique with a step outside 0 to 9 is ignored, so the
// former attack stays.
void CTCharStatus::SetAttack(int32_t kind, int32_t id, int32_t step, int32_t hit) {
  if (kind == 0) {
    attack[0] = 0;
    return;
  }
  if (kind == 1) {
    if (step < 0 || step > 9) return;
    flags |= kStatusTechniqueSet;
    attack[2] = static_cast<uint8_t>(step);
    attack[3] = static_cast<uint8_t>(hit);
    hitArg = static_cast<uint8_t>(hit);
    attack[0] = 1;
    attack[1] = static_cast<uint8_t>(id);
    // Ids arrive counted from 0, but techniques are kept from 1 so that 0 can mean none.
    const uint8_t technique = static_cast<uint8_t>(id + 1);
    if (id >= kTechniqueCount || id < 0) {
      activeTechnique = technique;
      return;
    }
    if (currentTechnique == technique && activeTechnique != 0) {
      activeTechnique = technique;
      return;
    }
    // The table is built only when no technique is active yet, so it stays fixed while a chain
    // runs. Without an actor the list is null and every combo entry is zero.
    if (activeTechnique == 0 && (IsPlayer() || Type() == 1)) {
      const CTStatusLinks& l = GetStatusLinks();
      BuildComboTable(l.actorExists(IsPlayer()) ? l.actorChainList(IsPlayer()) : nullptr);
    }
    // For the player, NextChainTechnique then overwrites this with the chain's next step, or 0 at
    // its end. For others it returns at once and this value stands.
    currentTechnique = technique;
    NextChainTechnique();
    comboFrames = 0;
    activeTechnique = technique;
    return;
  }
  // A charged cast straight after an element burst doubles the burst.
  if (kind == 3 && attack[0] == 5) kind = 6;
  attack[0] = static_cast<uint8_t>(kind);
  attack[1] = static_cast<uint8_t>(id);
  attack[2] = static_cast<uint8_t>(step);
  attack[3] = static_cast<uint8_t>(hit);
}

int32_t CTCharStatus::TakeDamage(CTCharStatus* attacker) {
  if (!attacker) return 0;
  const float before = hp;
  // Cleared up front, because basic and finishing blows never pass through MarkAffinity and would
  // otherwise keep the marks of the previous hit.
  flags &= ~(kStatusHitWeak | kStatusHitStrong | kStatusHitHeavy);
  lastDamage = 0;
  int32_t damage = 0;
  const uint8_t* a = attacker->attack;
  switch (a[0]) {
    case 1:
      damage = DamageTechnique(a[1] + 1, a[2], a[3], attacker);
      break;
    case 2:
    case 3:
      damage = DamageMagic(attacker, a[0] == 3);
      break;
    case 4:
      damage = DamageBasic(attacker, a[1]);
      break;
    case 5:
    case 6:
      damage = DamageElemental(a[1], a[0] == 6);
      break;
    case 7:
      damage = DamageSpecial(a[1], attacker);
      break;
    case 8:
      damage = DamageFinish(attacker);
      break;
    default:
      break;
  }
  // Compares the full computed damage, not the HP that was left, so an overkill can count as
  // heavy. At 250 HP and 10 percent the threshold is 25.
  if (static_cast<float>(damage) >= static_cast<float>(maxHp * g_heavyPercent) * 0.01f) flags |= kStatusHitHeavy;
  // What the bar lost, in whole HP; a blow that empties a fraction of a point
  // still counts as one.
  if (damage != 0 && IsAlive() && before > 0) {
    // Both ends are cut to whole HP before subtracting. From 10.5 HP, a blow of 2.7 leaves 7.8 and
    // reports 10 - 7 = 3, one more than the damage alone would give.
    const int32_t taken = Trunc(before) - Trunc(hp);
    return hp == 0 && taken == 0 ? 1 : taken;
  }
  return damage;
}

float CTCharStatus::MarkAffinity(int32_t attackElement, bool skip) {
  flags &= ~(kStatusHitWeak | kStatusHitStrong);
  if (skip) return 1.0f;
  const float f = ElementAffinity(attackElement, element);
  // Exact comparison works since ElementAffinity returns only 0.5, 1 and 2, which floats hold
  // exactly.
  if (f == 0.5f) flags |= kStatusHitWeak;
  if (f == 2.0f) flags |= kStatusHitStrong;
  return f;
}

// True means a player's hit does nothing. Type 96 with an element below 5, and type 702, yield
// only to the strong element; types 91 to 95 only to weapon forms below 7.
bool CTCharStatus::ImmuneToPlayer(const CTCharStatus* attacker, float f) const {
  const int32_t t = Type();
  if (t == 96 && element < 5) return f != 2.0f;
  if (t >= 91 && t <= 95) return attacker->GetWeaponForm() >= 7;
  if (t == 702) return f != 2.0f;
  return false;
}

void CTCharStatus::GiveDefeatRewards(const CTCharStatus* target, int32_t stat, int32_t points) {
  AddExp(target->GetExpReward());
  AddGrowth(stat, points);
  CountDefeat();
}

void CTCharStatus::ApplyDamage(float damage) {
  // Stops at zero and grants no rewards, so kills by elemental and special attacks bring no
  // experience or growth.
  if (hp == 0) return;
  if (damage >= hp)
    hp = 0;
  else
    hp -= damage;
}

int32_t CTCharStatus::DamageBasic(CTCharStatus* attacker, int32_t sub) {
  if (!attacker) return 0;
  int32_t power = 0;
  float damage = 0;
  switch (sub) {
    case 0:
      power = 30;
      break;
    case 1:
      power = 10;
      break;
    case 5:
      // Code 12 is a 10 percent chance of ailment B; code 11 below is the same for A.
      ApplyAilment(12);
      damage = 2;
      break;
    case 6:
      ApplyAilment(11);
      damage = 2;
      break;
    case 2:
      damage = 2;
      break;
    case 3:
      damage = 8;
      break;
    case 4:
      damage = 32;
      break;
    default:
      break;
  }
  if (power != 0) {
    const float a = static_cast<float>(attacker->GetStat(1, 3));
    const float def = static_cast<float>(GetStat(2, 3));
    // Power 30, factor 1.5, attack 100 and defence 50 give 45 * 60 / 200 = 13.5. Here the fraction
    // is kept only in lastDamage and 13 comes off the HP; the other rules subtract the fraction
    // too.
    damage = AtLeastOne(static_cast<float>(power) * WeaponFactor(attacker) * (a - 0.8f * def) / 200.0f);
    if (attacker->IsPlayer()) {
      const int32_t t = Type();
      // Immunity comes after the floor of one, since the floor would turn the zero back into 1.
      if (t == 702 || (t >= 91 && t <= 95 && attacker->GetWeaponForm() >= 7)) damage = 0;
    }
    lastDamage = damage;
    damage = static_cast<float>(Trunc(damage));
  } else {
    if (Type() == 702) damage = 0;
    lastDamage = damage;
  }
  const int32_t d = Trunc(damage);
  if (damage < hp) {
    hp -= damage;
    if (IsPlayer()) AddDefenceGrowth(d, false);
  } else if (hp > 0) {
    hp = 0;
    // Type 96 pays out only while its element is 5; defeats in its other elements give nothing.
    if (attacker->IsPlayer() && !(Type() == 96 && element != 5)) attacker->GiveDefeatRewards(this, 1, 1);
  }
  return d;
}

int32_t CTCharStatus::DamageTechnique(int32_t techNo, int32_t step, int32_t hit, CTCharStatus* attacker) {
  const int32_t percent = GetHitPowerPercent(techNo, hit);
  // A percentage of 0 means the hit has no entry of its own and strikes at full power.
  const float h = percent ? static_cast<float>(percent) * 0.01f : 1.0f;
  if (!attacker || techNo < 1 || techNo > kTechniqueCount) return 0;
  const float p = static_cast<float>(GetTechniquePower(techNo));
  const float w = WeaponFactor(attacker);
  float base =
      p * h * w * (static_cast<float>(attacker->GetStat(1, 3)) - 0.8f * static_cast<float>(GetStat(2, 3))) / 200.0f;
  if (step >= 0 && step < 10) {
    const Combo& c = attacker->combo[step];
    // The combo bonus repeats the base formula but counts defence at 0.4 instead of 0.8, so it
    // pierces better. A run of 2 with 1 change weighs 2.25.
    const float combo = static_cast<float>(c.run) + 0.25f * static_cast<float>(c.changes);
    if (combo != 0)
      base += p * h * w * combo *
              (static_cast<float>(attacker->GetStat(1, 3)) - 0.4f * static_cast<float>(GetStat(2, 3))) / 200.0f;
  }
  const float f = MarkAffinity(GetTechniqueElement(techNo), element == 5 || attacker->element == 5);
  base *= f;
  float damage = AtLeastOne(base);
  if (attacker->IsPlayer() && ImmuneToPlayer(attacker, f)) damage = 0;
  lastDamage = damage;
  if (hp != 0) {
    if (damage >= hp) {
      hp = 0;
      if (attacker->IsPlayer()) {
        if (!(Type() == 96 && element != 5)) {
          // A strong hit on step 4 that is also the chain's last earns 3 + 2 + 2 = 7 points.
          const int32_t points = (f > 1.0f ? 3 : 1) + (step + 1) / 2 + (attacker->flags & kStatusLastStep ? 2 : 0);
          attacker->GiveDefeatRewards(this, 1, points);
        }
        if (attacker->specialChain >= 0 && attacker->specialChain <= 4 && attacker->chains &&
            attacker->chains->AdvanceSpecial(attacker->specialChain, 1) == 1)
          attacker->flags |= kStatusSpecialAdvanced;
      }
    } else {
      hp -= damage;
    }
  }
  if (IsPlayer()) {
    AddDefenceGrowth(Trunc(damage), f > 1.0f);
    // Step 3 is the fourth blow, counted from 0. Code 6 has no tens, so ailment C and the
    // stat-down are certain unless warded.
    if (attacker->Type() >= 72 && attacker->Type() <= 74 && step == 3) ApplyAilment(6);
  }
  return Trunc(damage);
}

int32_t CTCharStatus::DamageMagic(CTCharStatus* attacker, bool charged) {
  if (!attacker) return 0;
  const int32_t levels = attacker->GetChargeLevel();
  const int32_t m = attacker->GetStat(0, 3) - GetStat(2, 3);
  const int32_t e = attacker->element;
  const int32_t pr = e < 5 ? attacker->proficiency[e] : 0;
  // Proficiency is split into three bands, one per charge level. At 150 they are 100, 51 and 0, so
  // with two levels and a stat margin of 20 the sum is 30 + 17.75 = 47.75.
  const int32_t t[3] = {pr < 100 ? pr : 100, pr > 200 ? 100 : pr < 100 ? 0 : pr - 99, pr < 200 ? 0 : pr - 200};
  float damage = 0;
  for (int32_t i = 0; i < levels && i < 3; ++i) damage += 25.0f * static_cast<float>(t[i] + m) * 0.01f;
  const float f = MarkAffinity(e, element == 5 || e == 5);
  damage = AtLeastOne(damage * f);
  // The flat 3 per level is added after affinity and the floor, so a weak element does not shrink
  // it, but the charged bonus below does enlarge it: 47.75 becomes 53.75, then 80.625.
  damage += 3.0f * static_cast<float>(levels);
  if (charged) damage *= 1.5f;
  if (Trunc(damage) > 0 && attacker->IsPlayer() && ImmuneToPlayer(attacker, f)) damage = 0;
  lastDamage = damage;
  if (hp != 0) {
    if (damage >= hp) {
      hp = 0;
      if (attacker->IsPlayer()) {
        if (!(Type() == 96 && element != 5)) attacker->GiveDefeatRewards(this, 0, f > 1.0f ? 3 : 2);
        if (attacker->flags & kStatusChargeReleased && e < 5) {
          // The flag is used up here, so one released charge raises proficiency at most once, and
          // only by a kill.
          attacker->flags &= ~kStatusChargeReleased;
          const int32_t next = attacker->proficiency[e] + 2;
          attacker->proficiency[e] = static_cast<uint16_t>(next > 300 ? 300 : next);
          const int32_t prof = attacker->proficiency[e];
          const uint8_t level = static_cast<uint8_t>(prof < 100 ? 1 : prof < 200 ? 2 : 3);
          if (level != attacker->elementLevel[e]) {
            attacker->elementLevel[e] = level;
            // The element is stored plus one in a three-bit field, cleared first so that old bits
            // don't mix in; 0 stays free for no change.
            attacker->flags = (attacker->flags & ~(7u << kStatusElementShift)) | static_cast<uint32_t>(e + 1)
                                                                                     << kStatusElementShift;
          }
        }
      }
    } else {
      hp -= damage;
    }
  }
  if (Trunc(damage) > 0 && IsPlayer()) AddDefenceGrowth(Trunc(damage), f > 1.0f);
  return Trunc(damage);
}

int32_t CTCharStatus::DamageElemental(int32_t index, bool doubled) {
  if (index < 24 || index > 28) return 0;
  const int32_t burst = kBurstElement[index - 24];
  const float x = 50.0f - static_cast<float>(GetStat(2, 3)) * 0.5f;
  // With defence 20, x is 40 and the result is 40 - 30.9375 + 3.125 = 12.1875. A strong element
  // makes it 24.375, and doubling after the floor 48.75.
  float damage = x - x * 0.5f * 99.0f * 0.015625f + 50.0f * 0.0625f;
  const float f = MarkAffinity(burst, element == 5);
  damage *= f;
  damage = AtLeastOne(damage);
  if (doubled) damage = damage + damage;
  if (((Type() == 96 && element < 5) || Type() == 702) && f != 2.0f) damage = 0;
  lastDamage = damage;
  ApplyDamage(damage);
  return Trunc(damage);
}

int32_t CTCharStatus::DamageSpecial(int32_t slot, CTCharStatus* attacker) {
  if (!attacker || slot < 0 || slot > 5) return 0;
  // Here the attacker's slot bytes are read as plain power and ailment code, not as category and
  // index.
  float p = attacker->chainSlots[2 * slot];
  const int32_t code = attacker->chainSlots[2 * slot + 1];
  const int32_t type = attacker->Type();
  if (type == 96) {
    p *= 5.0f;
  } else {
    ApplyAilment(code);
    // These types deal the stored power as it is: defence, affinity and the floor of one play no
    // part.
    if (type >= 98 && type <= 100) {
      lastDamage = p;
      ApplyDamage(p);
      if (IsPlayer()) AddDefenceGrowth(Trunc(p), false);
      return Trunc(p);
    }
  }
  const float a = static_cast<float>(attacker->GetStat(1, 3));
  // Power 20, form 4, attack 80 and defence 40 give 24 * 80 / 32 - 5 = 55.
  float damage =
      (p + static_cast<float>(attacker->GetWeaponForm())) * a * 0.03125f - static_cast<float>(GetStat(2, 3)) * 0.125f;
  const float f = MarkAffinity(attacker->element, element == 5 || attacker->element == 5);
  damage = AtLeastOne(damage * f);
  lastDamage = damage;
  ApplyDamage(damage);
  if (IsPlayer()) AddDefenceGrowth(Trunc(damage), f > 1.0f);
  return Trunc(damage);
}

// Takes whatever HP is left. A player attacker gets the experience only, without growth or a
// counted defeat.
int32_t CTCharStatus::DamageFinish(CTCharStatus* attacker) {
  if (hp <= 0) return 0;
  const int32_t damage = Trunc(hp);
  lastDamage = hp;
  hp = 0;
  if (attacker && attacker->IsPlayer()) attacker->AddExp(GetExpReward());
  return damage;
}

void CTCharStatus::AddDefenceGrowth(int32_t damage, bool strong) {
  if (damage <= 0) return;
  const int32_t old = flags & kStatusDefenceToggle ? 1 : 0;
  flags ^= kStatusDefenceToggle;
  // The toggle adds one point on every second damaging hit. Damage 30 gives 7 * 2 = 14, or 15 when
  // the toggle was set, plus 1 if strong.
  AddGrowth(2, damage / 4 * 2 + old + (strong ? 1 : 0));
}

void CTCharStatus::BuildComboTable(const int32_t* chainList) {
  for (Combo& c : combo) c = {0, 0, 5, 0};
  // Starting from school 5 makes the first technique match nothing, so a run counts repeats and
  // not techniques.
  int32_t prev = 5, run = 0, changes = 0;
  for (int32_t k = 0; k < 10; ++k) {
    const int32_t t = chainList ? chainList[k] + 1 : 0;
    if (t > kTechniqueCount) break;
    if (t >= 1) {
      const int32_t s = GetTechniqueElement(t);
      combo[k].school = static_cast<uint8_t>(s);
      if (s == prev) {
        ++run;
        changes = 0;
      } else if (SchoolRelation(prev, s) == 1) {
        ++changes;
        // The finished run is credited to the technique that changes school, before it is reset.
        // Schools 0, 0, 0, 3 give the fourth step run 2 and changes 1; plain repeats show only in
        // runNow and earn no bonus.
        combo[k].run = static_cast<uint8_t>(run);
        combo[k].changes = static_cast<uint8_t>(changes);
        run = 0;
      } else {
        run = 0;
        changes = 0;
      }
      prev = s;
    } else {
      // An empty step breaks the run but keeps the previous school, so the next technique is still
      // compared with the one before the gap.
      run = 0;
      changes = 0;
    }
    combo[k].runNow = static_cast<uint8_t>(run);
  }
}
