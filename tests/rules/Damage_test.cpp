// The damage rules: one blow at a time between two status objects, with the
// figures worked out by hand from the designers' formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "StatusLinksDouble.h"
#include "rules/AttackTable.h"
#include "rules/CTCharStatus.h"
#include "rules/TechniqueTable.h"

namespace {

int32_t g_chain[10];

class DamageTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    for (int32_t& id : g_chain) id = -1;
    CTStatusLinks l = GetStatusLinks();
    l.actorChainList = [](bool) -> const int32_t* { return g_chain; };
    BindStatusLinks(l);
  }
  // A plain fighter: no accessories, the given attack and defence stats.
  static void Fighter(CTCharStatus& s, int32_t attack, int32_t defence, int32_t element, float hp) {
    s.accessory[0] = s.accessory[1] = 0;
    s.stats[1] = {static_cast<uint8_t>(attack), 0};
    s.stats[2] = {static_cast<uint8_t>(defence), 0};
    s.element = static_cast<uint8_t>(element);
    s.maxHp = 1000;
    s.hp = hp;
  }
  static void Form(CTCharStatus& s, int32_t form) { s.weapon = static_cast<uint8_t>((s.weapon & 15) | form << 4); }
};

TEST(ElementRules, AffinityAndSchoolRelation) {
  struct Case {
    int32_t a, b;
    float factor;
    int32_t relation;
  } cases[] = {{0, 1, 2.0f, -1}, {1, 0, 0.5f, 0}, {0, 2, 1.0f, 0}, {1, 1, 1.0f, 0}, {4, 0, 2.0f, -1}, {0, 4, 0.5f, 0},
               {0, 3, 1.0f, 1},  {2, 0, 1.0f, 1}, {3, 1, 1.0f, 1}, {5, 1, 2.0f, 0}, {-1, 2, 1.0f, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ElementAffinity(c.a, c.b), c.factor) << c.a << " against " << c.b;
    EXPECT_EQ(SchoolRelation(c.a, c.b), c.relation) << c.a << " to " << c.b;
  }
}

// The attack description the attacker carries, including the burst followed
// by a charged cast.
TEST_F(DamageTest, SetAttackKinds) {
  CTCharStatus a(2, 0);
  a.SetAttack(5, 24, 0, 0);
  a.SetAttack(3, 0, 0, 0);
  EXPECT_EQ(a.attack[0], 6);
  a.SetAttack(2, 0, 0, 0);
  a.SetAttack(3, 0, 0, 0);
  EXPECT_EQ(a.attack[0], 3);
  a.SetAttack(0, 7, 7, 7);
  EXPECT_EQ(a.attack[0], 0);
  EXPECT_EQ(a.attack[1], 0);  // kind 0 touches nothing else
  a.SetAttack(1, 4, 10, 2);   // step out of range: ignored
  EXPECT_EQ(a.attack[0], 0);
  a.SetAttack(1, 4, 2, 1);
  EXPECT_EQ(a.attack[0], 1);
  EXPECT_EQ(a.attack[1], 4);
  EXPECT_EQ(a.attack[2], 2);
  EXPECT_EQ(a.attack[3], 1);
  EXPECT_EQ(a.activeTechnique, 5);
  EXPECT_TRUE(a.flags & kStatusTechniqueSet);
  a.SetAttack(1, 175, 0, 0);  // a basic attack's index only marks itself active
  EXPECT_EQ(a.activeTechnique, 176);
}

// Ids 1 and 2 are of element 0, 91 of element 3 (three ahead: favourable).
TEST_F(DamageTest, ComboTableOfAChainWithAFavourableChange) {
  CTCharStatus p(kPlayerTypeId, 0);
  const int32_t chain[10] = {0, 1, 90, 30, 31, 0, -1, 200, 1, 1};
  p.BuildComboTable(chain);
  struct Want {
    int32_t run, changes, school, runNow;
  } want[10] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 3, 0}, {0, 0, 2, 0}, {0, 0, 2, 1},
                {1, 1, 0, 0}, {0, 0, 5, 0}, {0, 0, 5, 0}, {0, 0, 5, 0}, {0, 0, 5, 0}};
  for (int32_t k = 0; k < 10; ++k) {
    const CTCharStatus::Combo& c = p.combo[k];
    EXPECT_EQ(c.run, want[k].run) << k;
    EXPECT_EQ(c.changes, want[k].changes) << k;
    EXPECT_EQ(c.school, want[k].school) << k;
    EXPECT_EQ(c.runNow, want[k].runNow) << k;
  }
  // The player's first technique rebuilds the table from its object's list.
  for (int32_t k = 0; k < 10; ++k) g_chain[k] = chain[k];
  CTCharStatus q(kPlayerTypeId, 0);
  q.SetAttack(1, 0, 0, 0);
  EXPECT_EQ(q.combo[2].run, 1);
  EXPECT_EQ(q.combo[2].changes, 1);

  // The favourable step deals the combo's extra share: (run 1 + 0.25) x the
  // second formula on top of the plain one.
  CTCharStatus t1(2, 0), t2(2, 0);
  Fighter(p, 50, 0, 5, 0);
  Fighter(t1, 0, 10, 5, 500);
  Fighter(t2, 0, 10, 5, 500);
  Form(p, 0);
  t1.DamageTechnique(91, 2, 0, &p);
  t2.DamageTechnique(91, 1, 0, &p);
  const float w = 1.0f / 14.0f + 1.0f, power = static_cast<float>(GetTechniquePower(91));
  EXPECT_FLOAT_EQ(t2.lastDamage, power * w * 42.0f / 200.0f);
  EXPECT_FLOAT_EQ(t1.lastDamage, power * w * 42.0f / 200.0f + power * w * 1.25f * 46.0f / 200.0f);
}

TEST_F(DamageTest, BasicAttackOfThePlayer) {
  CTCharStatus p(kPlayerTypeId, 0);
  CTCharStatus t(2, 0);
  Fighter(p, 28, 0, 0, 100);
  Fighter(t, 0, 10, 5, 100);
  Form(p, 0);
  p.SetAttack(4, 0, 0, 0);
  EXPECT_EQ(t.TakeDamage(&p), 3);
  EXPECT_NEAR(t.lastDamage, 3.2142857f, 1e-5f);
  EXPECT_FLOAT_EQ(t.hp, 97.0f);
  EXPECT_EQ(t.TakeDamage(nullptr), 0);
}

// The heavy mark at the heavy-hit percentage (10) of max HP; the hit marks of
// a previous blow go with the next one.
TEST_F(DamageTest, HeavyMark) {
  CTCharStatus p(kPlayerTypeId, 0);
  Form(p, 0);
  p.SetAttack(4, 3, 0, 0);  // fixed 8
  struct Case {
    uint16_t maxHp;
    bool heavy;
  } cases[] = {{80, true}, {81, false}, {79, true}};
  for (const Case& c : cases) {
    CTCharStatus t(2, 0);
    t.maxHp = c.maxHp;
    t.hp = 50;
    t.flags |= kStatusHitStrong;
    EXPECT_EQ(t.TakeDamage(&p), 8);
    EXPECT_EQ(t.WasHitHeavy(), c.heavy) << c.maxHp;
    EXPECT_EQ(t.GetHitMark(), 0);
  }
}

// The HP the bar loses, not the rule's value: 10.0 - 3.5 leaves 6.5 and counts
// 4; a fraction emptied counts 1. A non-player technique (power 20, weapon
// factor 1) with attack A against defence 0 deals A / 10.
TEST_F(DamageTest, WholeHpTaken) {
  struct Case {
    int32_t attack;
    float hp;
    int32_t taken;
    float left;
  } cases[] = {{35, 10.0f, 4, 6.5f}, {10, 0.5f, 1, 0.0f}, {10, 1.0f, 1, 0.0f}, {35, 0.0f, 3, 0.0f}};
  for (const Case& c : cases) {
    CTCharStatus a(2, 0), t(2, 0);
    Fighter(a, c.attack, 0, 5, 100);
    Fighter(t, 0, 0, 5, c.hp);
    Form(a, 0);
    a.SetAttack(1, 0, 0, 0);
    EXPECT_EQ(t.TakeDamage(&a), c.taken) << c.hp;
    EXPECT_FLOAT_EQ(t.hp, c.left);
  }
}

// A defeat by a strong technique at step 3 on the chain's last step:
// 3 + (3 + 1) / 2 + 2 = 7 points of attack growth, a counted defeat.
TEST_F(DamageTest, DefeatRewardsOfATechnique) {
  struct Case {
    int32_t targetElement, step;
    bool lastStep;
    int32_t growth;
  } cases[] = {{1, 3, true, 7}, {1, 3, false, 5}, {2, 0, false, 1}, {4, 4, true, 5}};
  for (const Case& c : cases) {
    CTCharStatus p(kPlayerTypeId, 0), t(2, 0);
    Fighter(p, 40, 0, 0, 100);
    Fighter(t, 0, 0, c.targetElement, 1);
    p.flags = c.lastStep ? p.flags | kStatusLastStep : p.flags & ~kStatusLastStep;
    const uint32_t defeats = GetDefeatCounter();
    t.DamageTechnique(1, c.step, 0, &p);
    EXPECT_EQ(p.growth[1], c.growth) << c.targetElement << "/" << c.step;
    EXPECT_EQ(GetDefeatCounter(), defeats + 1);
    EXPECT_EQ(t.GetHitMark(), c.targetElement == 1 ? 2 : c.targetElement == 4 ? 1 : 0);
  }
}

// X = 50 - defence / 2; X - X x 0.5 x 99 / 64 + 3.125, exact in single
// precision for these defences.
TEST_F(DamageTest, ElementBursts) {
  struct Case {
    int32_t index, defence, element;
    bool doubled;
    float value;
  } cases[] = {
      {24, 10, 5, false, 13.3203125f}, {24, 0, 5, false, 14.453125f},   {24, 10, 5, true, 26.640625f},
      {24, 10, 1, false, 26.640625f},  {28, 10, 1, false, 13.3203125f}, {25, 10, 1, false, 6.66015625f},
      {23, 10, 5, false, 0.0f},        {29, 10, 5, false, 0.0f},
  };
  for (const Case& c : cases) {
    CTCharStatus t(2, 0);
    Fighter(t, 0, c.defence, c.element, 500);
    const int32_t d = t.DamageElemental(c.index, c.doubled);
    EXPECT_EQ(t.lastDamage, c.value) << c.index << "/" << c.defence;
    EXPECT_EQ(d, static_cast<int32_t>(c.value));
  }
  // A charged cast after a burst settles as the doubled burst.
  CTCharStatus a(2, 0), t(2, 0);
  Fighter(t, 0, 10, 5, 500);
  a.SetAttack(5, 24, 0, 0);
  a.SetAttack(3, 24, 0, 0);
  // 26.64 of 500 leaves 473.36: the bar lost 27 whole points.
  EXPECT_EQ(t.TakeDamage(&a), 27);
  EXPECT_EQ(t.lastDamage, 26.640625f);
}

// Types 91..95 take nothing from the player's special weapons by any rule
// but the bursts; type 702 and an elemental type 96 only at affinity 2.0.
TEST_F(DamageTest, Immunities) {
  struct Case {
    int32_t type, targetElement, form, kind, sub;
    bool hurt;
  } cases[] = {
      {91, 5, 7, 4, 0, false},  {95, 5, 14, 4, 0, false}, {93, 5, 6, 4, 0, true},    {91, 5, 7, 1, 0, false},
      {94, 5, 9, 2, 0, false},  {92, 5, 7, 5, 24, true},  {95, 5, 14, 6, 24, true},  {702, 1, 0, 1, 0, true},
      {702, 0, 0, 1, 0, false}, {702, 1, 0, 5, 24, true}, {702, 2, 0, 5, 24, false}, {702, 5, 0, 4, 3, false},
      {96, 1, 0, 1, 0, true},   {96, 2, 0, 1, 0, false},  {96, 5, 0, 1, 0, true},    {96, 3, 0, 5, 24, false},
  };
  for (const Case& c : cases) {
    CTCharStatus p(kPlayerTypeId, 0), t(c.type, 0);
    Fighter(p, 60, 0, 0, 100);
    Fighter(t, 0, 0, c.targetElement, 500);
    Form(p, c.form);
    p.SetAttack(c.kind, c.kind == 1 ? 0 : c.sub, 0, 0);
    EXPECT_EQ(t.TakeDamage(&p) > 0, c.hurt) << "type " << c.type << " form " << c.form << " kind " << c.kind;
  }
}

TEST_F(DamageTest, SpecialFinishAndDefenceGrowth) {
  // A fixed special of types 98..100: its power byte, no formula.
  CTCharStatus e(98, 0), p(kPlayerTypeId, 0);
  e.chainSlots[2] = 9, e.chainSlots[3] = 0;
  Fighter(p, 0, 0, 0, 100);
  e.SetAttack(7, 1, 0, 0);
  EXPECT_EQ(p.TakeDamage(&e), 9);
  EXPECT_FLOAT_EQ(p.hp, 91.0f);
  // 9 / 4 x 2 = 4, the toggle bit was clear.
  EXPECT_EQ(p.growth[2], 4);
  // Then the toggle bit adds its old value, a strong hit one more.
  p.AddDefenceGrowth(9, true);
  EXPECT_EQ(p.growth[2], 4 + 4 + 1 + 1);
  p.AddDefenceGrowth(0, true);
  EXPECT_EQ(p.growth[2], 10);
  p.AddDefenceGrowth(1, false);
  EXPECT_EQ(p.growth[2], 10);
  p.AddDefenceGrowth(1, false);
  EXPECT_EQ(p.growth[2], 11);

  // The formula of the other types: (P + form) x A / 32 - defence / 8.
  CTCharStatus g(2, 0), v(2, 0);
  Fighter(g, 64, 0, 5, 100);
  Form(g, 2);
  g.chainSlots[0] = 8, g.chainSlots[1] = 0;
  Fighter(v, 0, 16, 5, 100);
  g.SetAttack(7, 0, 0, 0);
  EXPECT_EQ(v.TakeDamage(&g), 18);

  // A finishing blow takes what is left, without a defeat count.
  CTCharStatus f(2, 0);
  f.hp = 7.5f;
  const uint32_t defeats = GetDefeatCounter();
  p.SetAttack(8, 0, 0, 0);
  EXPECT_EQ(f.TakeDamage(&p), 7);
  EXPECT_EQ(f.hp, 0.0f);
  EXPECT_EQ(f.TakeDamage(&p), 0);
  EXPECT_EQ(GetDefeatCounter(), defeats);
}

// The designed strikes and the placeholders' shape: every window closes after
// it opens inside the motion, every event is in the motion.
TEST(AttackTable, DesignedStrikesAndShape) {
  // A sword's swing and a limb's strike: their first windows.
  const struct {
    int32_t record;
    int32_t boneKey;
    bool limb;
    int32_t code;
    float start, end;
  } designed[] = {{0, 31, false, 2, 0.2f, 0.31f}, {169, 24, true, 0, 0.28f, 0.4f}};
  for (const auto& d : designed) {
    SCOPED_TRACE(d.record);
    const AttackRecord* r = GetAttackRecord(d.record);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->windows[0].boneKey, d.boneKey);
    EXPECT_EQ(r->windows[0].limb != 0, d.limb);
    EXPECT_EQ(r->windows[0].code, d.code);
    EXPECT_EQ(r->windows[0].start, d.start);
    EXPECT_EQ(r->windows[0].end, d.end);
  }
  EXPECT_EQ(GetAttackRecord(-1), nullptr);
  EXPECT_EQ(GetAttackRecord(189), nullptr);
  EXPECT_EQ(GetMotionEvents(189), nullptr);
  EXPECT_EQ(GetHitPowerPercent(1, 255), 0);
  const int32_t keys[] = {31, 13, 15, 21, 22, 17, 19, 23, 24, 8, 10};
  for (int32_t i = 0; i < kAttackIndexCount; ++i) {
    const AttackRecord* r = GetAttackRecord(i);
    EXPECT_GE(r->cancelTime, 0.0f);
    EXPECT_LE(r->cancelTime, 1.0f);
    EXPECT_LE(r->comboTime, 1.0f);
    for (const HitWindow& w : r->windows) {
      if (w.end == 0) continue;
      EXPECT_LT(w.start, w.end) << i;
      EXPECT_LE(w.end, 1.0f) << i;
      EXPECT_NE(std::find(std::begin(keys), std::end(keys), w.boneKey), std::end(keys)) << i;
    }
    for (int32_t j = 0; j < kMotionEventCount; ++j) {
      const MotionEvent& e = GetMotionEvents(i)[j];
      EXPECT_GE(e.time, 0.0f);
      EXPECT_LE(e.time, 1.0f);
    }
  }
}

}  // namespace
