// What the thrown sword does to what it strikes: it sticks in a seal, the
// boss of kind 91 and an actor that takes it, bounces off a target that
// refuses it, and flies on past anything else; a stuck sword whose boss goes
// ends and frees the thrower; the player keeps its stuck sword's point.
#include "field/SwordStrike.h"

#include <gtest/gtest.h>

#include <string>

#include "WorldFixture.h"
#include "actors/CTValObj.h"
#include "enemies/CTLargeEnemy.h"
#include "field/CTActorHitsImp.h"
#include "field/CTEnemySlot.h"
#include "field/CTHitObj.h"
#include "iface/CMActorHits.h"
#include "rules/CTCharStatus.h"
#include "field/CTMoonDisc.h"
#include "field/CTPlayerWorldImp.h"
#include "field/CTSwordProp.h"

namespace {

using field::CTMoonDisc;
using field::CTSwordProp;
using field::SwordStrike;

// Throws real CTMoonDisc swords at hand-built targets in the test room and reads the outcome from
// what is left: the disc's drift, the CTSwordProp in the list, the particles and the thrower's
// recorded calls. The fixture installs FindBoss as the sword's boss lookup, and FindBoss answers
// from g_boss, so a test must set both g_boss and the struck record's owner before a boss counts.
// One test runs a table of targets, two follow a stuck sword until it ends, and the last calls
// SortSwordStrike directly on large enemies held by the field's slots.
class Boss final : public field::CTSwordBoss {
 public:
  const VtgMatrix* GetWorldMatrix() override { return &world; }
  const VtgMatrix* GetNodeMatrix(int32_t) override { return nullptr; }
  float GetYaw() override { return 0.0f; }
  uint32_t GetRecordFlags() override { return 0; }
  void ClearRecordFlag(uint32_t) override {}
  int32_t GetStatusKind() override { return kind; }
  uint32_t GetLargeEnemyFlags() override { return largeFlags; }
  // Slot 13 alone gets a usable answer, so a prop whose bone is 5 shows that the sword asked for
  // that slot.
  int8_t QuerySlot(int32_t slot) override { return slot == 13 ? 5 : -1; }

  VtgMatrix world{};
  int32_t kind = field::kSwordBossKind;
  uint32_t largeFlags = 0;
};

Boss* g_boss = nullptr;
// Compares addresses without dereferencing the owner, so it can be asked about an actor or no
// owner at all; both give null unless they are the current boss.
field::CTSwordBoss* FindBoss(void* owner) { return owner == g_boss ? g_boss : nullptr; }

enum class Target { kBare, kSeal, kBoss, kActor };

struct Case {
  const char* name;
  Target target;
  uint32_t largeFlags;   // the boss's
  uint32_t actorFlags;   // the actor's record
  uint32_t recordFlags;  // added to the struck record
  // Not used for a seal, which makes its own record.
  uint8_t recordKind;
  // Matters just for kBoss rows, as g_boss stays null in the others.
  int32_t bossKind;
  SwordStrike expected;
};

// The two bits live in different places: kTakes goes into the actor's own flags, kRefuses into the
// flags of the struck record.
constexpr uint32_t kTakes = field::kRecordSwordStuck, kRefuses = field::kHitRefusesSword;
constexpr int32_t k91 = field::kSwordBossKind;

// Neighbouring rows differ in one input to show which one decides. The actor with kTakes sticks at
// record kind 3, bounces once the record refuses, and is flown past at kind 5. The boss refuses
// through 0x800 in its large flags instead, and kind 90 or a record of kind 10 makes it nothing to
// the sword.
const Case kCases[] = {
    {"a record of no object", Target::kBare, 0, 0, 0, 4, k91, SwordStrike::kFliesOn},
    {"a seal", Target::kSeal, 0, 0, 0, 4, k91, SwordStrike::kSticks},
    {"a seal whose record refuses", Target::kSeal, 0, 0, kRefuses, 4, k91, SwordStrike::kBounces},
    {"the boss", Target::kBoss, 0, 0, 0, 4, k91, SwordStrike::kSticks},
    {"the boss while its large record refuses", Target::kBoss, 0x800, 0, 0, 4, k91, SwordStrike::kBounces},
    {"a large enemy of another kind", Target::kBoss, 0, 0, 0, 4, 90, SwordStrike::kFliesOn},
    {"an actor that takes the sword", Target::kActor, 0, kTakes, 0, 3, k91, SwordStrike::kSticks},
    {"an actor that does not take it", Target::kActor, 0, 0, 0, 3, k91, SwordStrike::kBounces},
    {"an actor whose record refuses", Target::kActor, 0, kTakes, kRefuses, 3, k91, SwordStrike::kBounces},
    {"an actor's record of kind 5", Target::kActor, 0, kTakes, 0, 5, k91, SwordStrike::kFliesOn},
    {"the boss's record of kind 10", Target::kBoss, 0, 0, 0, 10, k91, SwordStrike::kFliesOn},
};

class SwordStrikeTest : public world::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    field::SetSwordBossLookup(&FindBoss);
    thrower.record = registry.AddSphere(hand.m, 0, 1.0f);
  }
  void TearDown() override {
    // The base deletes the listed objects first, while the lookup is still installed. g_boss is
    // shared by the whole file, so it is reset here for the next test.
    WorldTest::TearDown();
    field::SetSwordBossLookup(nullptr);
    g_boss = nullptr;
  }
  // A sword thrown along +x from 10 before the point; steps until it struck.
  CTMoonDisc* Throw(const VtgVector& at) {
    // The disc covers 2 a step, so from 10 before the point it reaches the centre in 5 steps; the
    // limit of 10 leaves room and stops a miss from looping on. A spare of 999 or more marks the
    // strike, also for a sword that flies on. The list owns the returned disc.
    auto* d = new CTMoonDisc(nullptr);
    d->kind = 1;
    d->rotation.y = 0.7f;
    d->SetOwner(&thrower);
    d->position = {at.x - 10.0f, at.y, at.z, 1.0f};
    d->drift = {2.0f, 0.0f, 0.0f, 0.0f};
    list.Append(d);
    for (int s = 0; s < 10 && d->spare < 999.0f; ++s) Step();
    EXPECT_GE(d->spare, 999.0f);
    return d;
  }
  // The case's objects and record go; the thrower forgets.
  void Clear(CTHitObj* record) {
    // Without its active bit the record is swept by RemoveDead, so the next row's sword, thrown at
    // the same spot, cannot strike it.
    if (record) record->flags &= ~kHitActive;
    DeleteObjects();
    CTHitObj::RemoveDead();
    g_boss = nullptr;
    // Emptied after the objects are deleted, so that nothing they report on their way out is read
    // as part of the next row. The pointers would otherwise lead into the deleted prop.
    thrower.calls.clear();
    thrower.stuckTarget = nullptr;
    thrower.stuckProp = nullptr;
    thrower.stuckPoint = nullptr;
  }
  // The list also holds discs and seals, so the prop is picked out by its dynamic type; null means
  // that no sword was left behind.
  CTSwordProp* Prop() {
    for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
      if (auto* p = dynamic_cast<CTSwordProp*>(n->value.get())) return p;
    return nullptr;
  }

  world::TestOwner thrower;
  // Far outside the room, whose floor starts at x -50, and 60 from where the swords start, so the
  // thrower's own sphere is clear of the flight.
  room::OwnerMatrix hand{-80.0f, -5.0f, -10.0f};
};

TEST_F(SwordStrikeTest, TheStruckTargetDecidesWhatTheSwordDoes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Restarted for each row so that the kind 14 check below sees this row's particles alone.
    particles.Stop(), particles.Start();
    const VtgVector spot{-10.0f, -5.0f, -10.0f, 1.0f};
    room::OwnerMatrix at(spot.x, spot.y, spot.z);
    Boss boss;
    VtgMath__MtxIdentity(&boss.world);
    boss.world.col[3] = spot;
    boss.kind = c.bossKind;
    boss.largeFlags = c.largeFlags;
    actors::CTValObj* actor = nullptr;
    field::CTBreakObj* seal = nullptr;
    CTHitObj* record = nullptr;
    if (c.target == Target::kSeal) {
      seal = new field::CTBreakObj(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 1.0f);
      seal->kind = 697;
      seal->position = {spot.x, spot.y + 30.0f, spot.z + 48.0f, 1.0f};  // its sphere stands at the spot
      list.Append(seal);
      // The seal has its hit record only once it has been updated, so it needs one step before the
      // throw.
      Step();
      ASSERT_TRUE(seal->sealHit);
      record = seal->sealHit.Get();
    } else {
      record = registry.AddSphere(at.m, c.recordKind, 3.0f);
    }
    // Added with an OR to keep the flags the record already has, among them the active bit.
    record->flags |= c.recordFlags;
    if (c.target == Target::kBoss) {
      g_boss = &boss;
      record->ownerObject = &boss;
    } else if (c.target == Target::kActor) {
      // Never put in a list, so the test deletes it itself at the end of the row.
      actor = new actors::CTValObj(nullptr, nullptr, nullptr, 0);
      actor->position = spot;
      actor->rec.flags = c.actorFlags;
      record->ownerObject = actor;
    }
    // A seal stands away from the sphere that is struck: with the spot at y -5 and z -10 its own
    // position is y 25 and z 38, and the bounce is measured from there.
    const VtgVector home = seal ? seal->position : spot;  // where the target stands
    log.Clear();
    CTMoonDisc* d = Throw(spot);
    const VtgVector struckAt = d->position;
    CTSwordProp* prop = Prop();
    const bool stuck = thrower.calls.find("stuck ") != std::string::npos;
    switch (c.expected) {
      case SwordStrike::kFliesOn:
        EXPECT_EQ(prop, nullptr);
        EXPECT_FALSE(stuck);
        // The speed of 2 becomes -0.02 when turned back and then 0.08, positive again, so the disc
        // goes on along its flight.
        EXPECT_EQ(d->drift.x, 2.0f * 0.01f * 4.0f);  // turned back, then on at four times that
        break;
      case SwordStrike::kSticks:
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->state, CTSwordProp::kPlaced);
        EXPECT_EQ(prop->rotation.y, 0.7f);  // the flight's yaw
        EXPECT_TRUE(stuck);
        EXPECT_EQ(thrower.stuckTarget, record);
        EXPECT_EQ(thrower.stuckProp, prop);
        // The thrower gets the address of the prop's anchor, not a copy, so the pointer is good
        // only as long as the prop lives.
        EXPECT_EQ(thrower.stuckPoint, &prop->anchor);
        EXPECT_EQ(d->drift.x, -2.0f * 0.01f);
        break;
      case SwordStrike::kBounces:
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->state, CTSwordProp::kFalling);
        EXPECT_FALSE(stuck);
        // 12 above the target, rising at 1.2 and thrown back along the
        // flight at 0.2 a step (the list may have run it once more).
        EXPECT_GT(prop->position.y, home.y - 12.0f - 2.5f);
        // With y down, one step puts the prop 12 + 1.2 = 13.2 above the target and two steps 14.4,
        // both between the limits of 13.1 and 14.5. In x the same steps give 0.2 and 0.4.
        EXPECT_LT(prop->position.y, home.y - 12.0f - 1.1f);
        EXPECT_LT(prop->position.x, home.x - 0.19f);
        EXPECT_GT(prop->position.x, home.x - 0.41f);
        // The flight has no z part, so being thrown back along it must not move the prop in z.
        EXPECT_EQ(prop->position.z, home.z);
        break;
    }
    if (c.expected != SwordStrike::kFliesOn) {
      EXPECT_NE(d->slot, 0);
    }
    const bool sealParticle = !particles.OfKind(14).empty();
    // Checked in both directions: a seal that takes the sword must give the particle, and a
    // refusing seal or another target must not.
    EXPECT_EQ(sealParticle, seal && c.expected == SwordStrike::kSticks);
    if (seal && c.expected == SwordStrike::kSticks) {
      EXPECT_TRUE(prop->hasAttachMatrix);
      EXPECT_EQ(prop->anchor.y, seal->sealMatrix->col[3].y);
      bool above = false;
      // One match among the particles is enough; y - 5 is 5 above the struck point, as y points
      // down.
      for (const CTParticle* p : particles.OfKind(14))
        above |= p->m_nTexSet == 17 && p->m_vPosition.y == struckAt.y - 5.0f && p->m_vPosition.x == struckAt.x;
      EXPECT_TRUE(above);
    }
    if (c.target == Target::kBoss && c.expected == SwordStrike::kSticks) {
      EXPECT_EQ(prop->attachTarget.Get(), &boss);
      EXPECT_EQ(prop->bone, 5);  // the slot-13 query
    }
    if (actor && c.expected == SwordStrike::kSticks) {
      // Actors name no spine node yet: the sword stands where it struck.
      EXPECT_FALSE(prop->attachTarget);
      EXPECT_EQ(prop->anchor.x, struckAt.x);
    }
    // The record goes before its owner: it points to the actor deleted next or to the boss that
    // ends with this pass of the loop, and g_boss must not outlive that boss either.
    Clear(record);
    delete actor;
  }
}

TEST_F(SwordStrikeTest, ASwordStuckInABossThatGoesEndsAndFreesTheThrower) {
  const VtgVector spot{-10.0f, -5.0f, -10.0f, 1.0f};
  room::OwnerMatrix at(spot.x, spot.y, spot.z);
  // On the heap, so that it can go in the middle of the test.
  auto* boss = new Boss;
  VtgMath__MtxIdentity(&boss->world);
  boss->world.col[3] = spot;
  g_boss = boss;
  CTHitObj* record = registry.AddSphere(at.m, 4, 3.0f);
  record->ownerObject = boss;
  Throw(spot);
  CTSwordProp* prop = Prop();
  ASSERT_NE(prop, nullptr);
  // While the boss is there the same prop must stay and the thrower must not be freed; otherwise
  // the ending below would prove nothing.
  for (int s = 0; s < 5; ++s) Step();
  ASSERT_EQ(Prop(), prop);
  EXPECT_EQ(thrower.calls.find("unstuck"), std::string::npos);
  // Both ways to the boss are cut before it is deleted, so the next step finds no boss instead of
  // a dangling pointer.
  record->ownerObject = nullptr;
  g_boss = nullptr;
  delete boss;
  for (int s = 0; s < 30 && Prop(); ++s) Step();
  EXPECT_EQ(Prop(), nullptr);
  EXPECT_NE(thrower.calls.find("unstuck"), std::string::npos);
}

TEST_F(SwordStrikeTest, ThePlayerKeepsItsStuckSwordsPointUntilTheSwordEnds) {
  auto* player = new actors::CTValObj(nullptr, nullptr, nullptr, 0);
  player->rec.state = 113;
  player->hitSphere = thrower.record;
  const VtgVector handAt{-80.0f, -5.0f, -10.0f, 1.0f};
  actors::CTAuraDiscs a;
  a.target = &handAt;
  ASSERT_TRUE(field::GetFieldPlayerWorld()->CreateAuras(*player, a));  // binds the player as a disc owner
  // The auras are the first objects in the list, and their disc owner stands for the player; the
  // sword below needs it to report to the player and not to the fixture's thrower.
  field::CTDiscOwner* owner = static_cast<CTMoonDisc*>(list.First()->value.get())->discOwner.Get();
  ASSERT_NE(owner, nullptr);
  auto* seal = new field::CTBreakObj(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 1.0f);
  seal->kind = 697;
  seal->position = {-10.0f, 25.0f, 38.0f, 1.0f};
  list.Append(seal);
  Step();
  ASSERT_TRUE(seal->sealHit);
  EXPECT_EQ(field::PlayerStuckSwordPoint(0), nullptr);
  // Built by hand because Throw would make the fixture's thrower the owner; the start and speed
  // match a throw at x -10.
  auto* d = new CTMoonDisc(nullptr);
  d->kind = 1;
  d->SetOwner(owner);
  d->position = {-20.0f, -5.0f, -10.0f, 1.0f};
  d->drift = {2.0f, 0.0f, 0.0f, 0.0f};
  list.Append(d);
  for (int s = 0; s < 10 && !Prop(); ++s) Step();
  CTSwordProp* prop = Prop();
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(field::PlayerStuckSwordPoint(0), &prop->anchor);
  EXPECT_EQ(field::PlayerStuckSwordPoint(1), nullptr);
  // The seal goes (as when it shatters): the sword keeps the copied matrix.
  const float anchorY = prop->anchor.y;
  // The list would keep a dangling pointer if the seal were only deleted. The loop stops at once
  // because the erased node can no longer be followed.
  for (ObjList::Node* n = list.First(); n != list.End(); n = n->next.get())
    if (n->value.get() == seal) {
      list.Erase(n);
      break;
    }
  delete seal;
  Step();
  ASSERT_EQ(Prop(), prop);
  EXPECT_EQ(prop->anchor.y, anchorY);
  for (int s = 0; s < 200 && Prop(); ++s) Step();
  EXPECT_EQ(Prop(), nullptr);
  // The player must drop the point along with the sword, since it is the address of a member of
  // the prop.
  EXPECT_EQ(field::PlayerStuckSwordPoint(0), nullptr);
  delete player;
}

// A large enemy held by the field's slot, with its own body record.
class SlotKind final : public enemies::CTLargeEnemy {
 public:
  explicit SlotKind(int32_t kind) : CTLargeEnemy(nullptr, nullptr, nullptr, nullptr, 0) {
    status = new CTCharStatus(kind, 0);
  }
  // The record is a local of the test's loop, so it is detached before the base destructor runs.
  ~SlotKind() override { m_pHitObj = nullptr; }  // the test's record
  void Think() override {}
  void OnHit() override {}
  // A value of its own, so that a 7 from the slot's QuerySlot shows the question reached this
  // enemy.
  int32_t GetExtraIndex() override { return 7; }
};

// Without a lookup of the test's own the sword asks the field's enemy slots:
// the boss of kind 91 takes it, unless its body record refuses with 0x800,
// and a large enemy whose slot is gone is nothing to it.
TEST(SwordStrikeSlots, TheFieldsLargeEnemiesAnswerTheSword) {
  // This test has no fixture, so it installs the field's hit answers itself and takes them out
  // again at the end.
  SetActorHits(GetFieldActorHits());
  struct Row {
    int32_t kind;
    uint32_t bodyFlags;
    SwordStrike expected;
  } rows[] = {{field::kSwordBossKind, 1, SwordStrike::kSticks},
              {field::kSwordBossKind, 1 | field::kBossRefusesSword, SwordStrike::kBounces},
              {90, 1, SwordStrike::kFliesOn}};
  for (const Row& row : rows) {
    auto* enemy = new SlotKind(row.kind);
    enemy->world.col[3] = {3, 4, 5, 1};
    CTHitObj body;
    body.kind = 4;
    body.flags = row.bodyFlags;
    body.ownerObject = enemy;
    enemy->m_pHitObj = &body;
    auto* slot = new field::CTEnemySlot(enemy);
    const field::StruckTarget t = field::SortSwordStrike(&body);
    EXPECT_EQ(t.outcome, row.expected) << row.kind << " " << row.bodyFlags;
    if (row.expected != SwordStrike::kFliesOn) {
      ASSERT_EQ(t.boss, &slot->swordTarget);
      EXPECT_FLOAT_EQ(t.position.z, 5.0f) << "where the boss stands";
      EXPECT_EQ(t.boss->QuerySlot(13), 7) << "the boss's own node";
    }
    delete slot;
    // The body still names the enemy as its owner, so the changed outcome shows that the pointer
    // alone is not enough without a slot.
    EXPECT_EQ(field::SortSwordStrike(&body).outcome, SwordStrike::kFliesOn) << "its slot is gone";
  }
  SetActorHits(nullptr);
}

}  // namespace
