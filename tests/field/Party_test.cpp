// The party loader and the companion's placement over a field without a
// disc: story characters by their whole id word, allies of an enemy kind,
// the deathless rule and where the companion stands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTPartyChar.h"
#include "core/PowerState.h"
#include "enemies/EnemyFactory.h"
#include "field/EnemyWorldImp.h"
#include "iface/CMEnemyWorld.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorSlot.h"
#include "field/PartyLoader.h"
#include "graphics/CMPackage.h"
#include "math/MathUtil.h"
#include "rules/CTCharStatus.h"
#include "tests/field/FreshFieldTest.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgModel.h"

namespace {

// Fixture for fields built without a disc. Make comes first, since Pack, Model and the tests work
// on the field it leaves in field_; Pack then swaps in a package written in memory, so a test
// decides exactly which models the loader can find.
class Party : public FreshFieldTest {
 protected:
  // The tests give SetLookupLog the address of a vector on their own stack, so the pointer has to
  // be taken back before it outlives the test.
  void Release() override {
    package_.reset();
    COFieldProcImp::SetLookupLog(nullptr);
  }
  // Map 10 by default: no phase pack and no gimmicks.
  COFieldProcImp* Make(uint32_t flags = 0, uint16_t map = 10) {
    *holder_.GetFlags() |= flags;
    // The flags are OR-ed into the holder before the field is made, so the field sees them while
    // it is being built. Bits set by an earlier call stay set; a test that makes several fields
    // must reset the word itself.
    return MakeField(map);
  }
  // The field's package chain holds these models.
  void Pack(std::vector<writers::PackageEntry> entries) {
    bytes_ = writers::WritePackage(entries);
    // The package is built from a pointer into bytes_, which is why the buffer is a member and not
    // a local of this method.
    package_ = std::make_unique<CMPackage>(bytes_.data(), uint32_t(bytes_.size()), nullptr, 1);
    // This replaces the head of the field's package chain, so field_ must already exist.
    field_->packageChain = package_.get();
  }
  // Returns the address of the model inside the package. Tests compare it with an actor's model
  // pointer to tell which entry the loader picked.
  VtgModelFile* Model(const char* name) {
    return static_cast<VtgModelFile*>(CMPackage::FindData(package_.get(), name));
  }
  // Declared before package_ so that it is destroyed after it: members go in reverse order.
  std::vector<uint8_t> bytes_;
  std::unique_ptr<CMPackage> package_;
};

// A root node and two materials of two layers each.
std::vector<uint8_t> TwoMaterialModel() {
  writers::ModelDesc d;
  // Two materials of two layers make four layers, which is where the vectors of four values in the
  // layer test come from.
  d.materials = {{"skin", {writers::LayerDesc{}, writers::LayerDesc{}}},
                 {"cloth", {writers::LayerDesc{}, writers::LayerDesc{}}}};
  d.nodes.push_back({"root", -1, writers::Identity(), {}, false});
  return writers::WriteModel(d);
}

// Byte 55 of every layer of the model's materials.
std::vector<int> Byte55(VtgModelFile* model) {
  // The values come out material by material, layer by layer, so the result has one entry for each
  // layer and an untouched layer shows up at its own index.
  std::vector<int> out;
  for (uint32_t i = 0; i < VtgChunk__GetListCount(&model->root, 0); i++) {
    const VtgChunk* m = VtgChunk__GetListItem(&model->root, 0, i);
    for (uint32_t j = 0; j < VtgMaterial__GetLayerCount(m); j++)
      out.push_back(VtgChunk__GetData(VtgMaterial__GetLayer(m, j))[55]);
  }
  return out;
}

// Keeps the order of the lookups, repeats included, because the tests check the sequence and not
// just the set of names.
std::vector<std::string> Names(const std::vector<COFieldProcImp::MapLookup>& log) {
  std::vector<std::string> out;
  for (const auto& l : log) out.push_back(l.name);
  return out;
}

TEST(PartyRules, DeathlessAndTheCompanionByFlags) {
  // Character 8 loses the rule in mode 1, while 14 still has it in mode 1 and loses it in mode 2,
  // as 15 does. Character 10 in mode 2 shows that the mode alone does not take it away, and 9 is
  // without it even in mode 0.
  struct Deathless {
    int32_t id;
    uint8_t mode;
    bool deathless;
  } deathless[] = {{2, 0, true}, {9, 0, false}, {8, 0, true}, {8, 1, false}, {14, 1, true},
                   {14, 2, false}, {15, 2, false}, {15, 0, true}, {10, 2, true}};
  for (const Deathless& d : deathless)
    EXPECT_EQ(field::CompanionDeathless(d.id, d.mode), d.deathless) << d.id << " mode " << int(d.mode);
  struct Flags {
    uint32_t flags;
    int32_t map, id;
  } flags[] = {{1, 0, 2},      {1, 26, 0},     {3, 26, 10}, {2, 0, 10}, {0x10, 0, 13},
               {0x18, 0, 13},  {8, 0, 4},      {0x100, 0, 9}, {0x1F, 0, 2}, {0x80, 0, 0}, {0x21, 26, 0}};
  // Several bits may be set, and the rows fix which one wins. 0x1F gives 2, so bit 0 goes before
  // the others; 0x18 gives 13, so bit 4 goes before bit 3. On map 26 bit 0 is passed over: flags 1
  // give nobody and flags 3 fall through to bit 1, character 10.
  for (const Flags& f : flags)
    EXPECT_EQ(field::CompanionForFlags(f.flags, f.map), f.id) << std::hex << f.flags << std::dec << " map " << f.map;
}

// The whole word finds the other look's record; its pack is id 9's.
TEST_F(Party, TheWholeIdWordFindsTheOtherLookAndLoadsTheCharactersPack) {
  Make();
  std::vector<COFieldProcImp::MapLookup> log;
  // Set after Make, so the log holds only what the loader itself looks up.
  COFieldProcImp::SetLookupLog(&log);
  const VtgVector at{5, 0, 5, 1};
  // The word is 0x40000000 with 9 in its low bits. The high bit selects the look, while the status
  // and the search by kind below see plain 9.
  CTObj* made = field_->LoadPartyMembers(0x40000009, &at, 0, 0.5f);
  ASSERT_NE(made, nullptr);
  // With no package to find it in, the model is asked for, then the character's pack, then the
  // model again, and only then the placeholder. The repeated name is part of the expected order.
  EXPECT_EQ(Names(log), (std::vector<std::string>{"dde_00.vtr", "mapdata/char/den_ken.lzs", "dde_00.vtr",
                                                  "karikari_00.vtr"}));
  auto* c = static_cast<actors::CTPartyChar*>(made);
  EXPECT_EQ(c->status->Type(), 9);
  EXPECT_FALSE(c->status->flags & kStatusDeathless) << "character 9 can fall";
  EXPECT_EQ(c->chainLength, 5);
  // An actor loaded by a direct call starts with thinking off; the companion the field places for
  // itself has it on.
  EXPECT_EQ(c->thinkOff, 1);
  EXPECT_FLOAT_EQ(c->position.x, 5.0f);
  EXPECT_FLOAT_EQ(c->yaw, 0.5f);
  EXPECT_EQ(c->scale.x, 0.1f);
  EXPECT_TRUE(c->rec.flags & actors::AF_NO_CULL);
  EXPECT_EQ(c->footParticlesOn, 1) << "its hand bones were looked for";
  // The object list holds a slot that wraps the actor, so the search returns the slot and the
  // actor is reached through it.
  auto* slot = dynamic_cast<field::CTActorSlot*>(field_->FindObjectByKind(9));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->actor, c);
  // The slot hands out the address of the actor's own position, not a copy, so whoever keeps the
  // pointer follows the actor as it moves.
  EXPECT_EQ(slot->GetPosition(), &c->position);

  // Emptied so that indices 0 and 1 below belong to the second load, which also shows that a null
  // position is accepted.
  log.clear();
  field_->LoadPartyMembers(0x20000001, nullptr, 0, 0.0f);
  EXPECT_EQ(Names(log)[0], "sin_02.vtr");
  EXPECT_EQ(Names(log)[1], "mapdata/char/sin_2p.lzs");
}

// Every layer of a party member's model takes 1 in byte 55; the placeholder
// that stands in for a missing one does too, other models keep theirs.
TEST_F(Party, PartyMembersMarkEveryLayerOfTheirMaterials) {
  Make();
  Pack({{writers::kPackModel, "sui_00.vtr", TwoMaterialModel(), {}},
        {writers::kPackModel, "karikari_00.vtr", TwoMaterialModel(), {}},
        {writers::kPackModel, "ozi_00.vtr", TwoMaterialModel(), {}}});
  const std::vector<int> none(4, 0), all(4, 1);
  // The written models start with 0 in byte 55, so each 1 found later was put there by a load.
  ASSERT_EQ(Byte55(Model("sui_00.vtr")), none);
  auto* c = static_cast<actors::CTPartyChar*>(field_->LoadPartyMembers(2, nullptr, 0, 0.0f));
  ASSERT_NE(c, nullptr);
  // The actor points at the package's own model, so the marks are written into the shared data and
  // can be read back through Model.
  EXPECT_EQ(c->model, Model("sui_00.vtr"));
  EXPECT_EQ(Byte55(Model("sui_00.vtr")), all);
  // A load that finds its own model must leave the placeholder alone; it is marked only by the
  // next load, which has to fall back on it.
  EXPECT_EQ(Byte55(Model("karikari_00.vtr")), none);
  auto* stand = static_cast<actors::CTPartyChar*>(field_->LoadPartyMembers(3, nullptr, 0, 0.0f));  // no "yui_00.vtr"
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->model, Model("karikari_00.vtr"));
  EXPECT_EQ(Byte55(Model("karikari_00.vtr")), all);
  // Nobody loaded this one, which rules out a loader that marks the whole package.
  EXPECT_EQ(Byte55(Model("ozi_00.vtr")), none);
}

TEST_F(Party, ModesOfCharactersEightFourteenAndFifteen) {
  Make();
  // Characters 8, 14 and 15 keep the mode they are asked for. Character 2 asked for mode 3 ends up
  // with 0 and stays deathless, so a mode given to a character without modes is dropped.
  struct Row {
    uint32_t id;
    uint8_t mode;
    uint8_t charMode;
    bool deathless;
  } rows[] = {{8, 1, 1, false}, {8, 0, 0, true}, {14, 2, 2, false}, {15, 1, 1, true}, {2, 3, 0, true}};
  for (const Row& row : rows) {
    auto* c = static_cast<actors::CTPartyChar*>(field_->LoadPartyMembers(row.id, nullptr, row.mode, 0.0f));
    ASSERT_NE(c, nullptr) << row.id;
    EXPECT_EQ(c->charMode, row.charMode) << row.id;
    EXPECT_EQ((c->status->flags & kStatusDeathless) != 0, row.deathless) << row.id << " mode " << int(row.mode);
  }
  // Character 8 in mode 1 calls the beast of element 4 only.
  auto* eight = static_cast<actors::CTPartyChar*>(field_->LoadPartyMembers(8, nullptr, 1, 0.0f));
  EXPECT_EQ(eight->elementCount, 1);
  EXPECT_EQ(eight->elements[0], 4);
}

// The common kinds have no class in these tests: a bare actor of the kind
// stands in for one, and remembers the parameters it was made from.
class BareAlly final : public actors::CTValObj {
 public:
  explicit BareAlly(int32_t kind) : actors::CTValObj(nullptr, nullptr, nullptr, 0) {
    // Allocated here because the base is given nothing but nulls; the destructor below is the
    // matching owner.
    status = new ::CTCharStatus(kind, 0);
    statusType = uint32_t(kind);
    rec.flags |= uint32_t(actors::AF_ENEMY);
  }
  ~BareAlly() override {
    delete status;
    // The base destructor runs after this one and must not find a pointer to freed memory.
    status = nullptr;
  }
};

struct AllyMade {
  uint16_t flag = 0;
  float nearRange = 0, sightRange = 0;
  // Starts true, the opposite of what the test expects, so that a false can only come from the
  // maker having run.
  bool alerted = true;
  int count = 0;
} g_allyMade;

// Registered with the enemy factory by the ally test. It copies the arguments into g_allyMade,
// since the actor itself keeps only its kind and position.
CTObj* MakeBareAlly(const enemies::EnemyMakeArgs& a) {
  auto* e = new BareAlly(a.params.Kind());
  e->position = a.position;
  g_allyMade.flag = a.params.FlagNumber();
  g_allyMade.nearRange = a.params.NearRange();
  g_allyMade.sightRange = a.params.SightRange();
  g_allyMade.alerted = a.alerted;
  ++g_allyMade.count;
  return e;
}

// Counts slots and not actors: the list wraps each actor in a slot, and objects of other types are
// skipped by the cast. A result of 2 would mean the same actor had been inserted twice.
int CountInObjectList(COFieldProcImp* field, CTObj* object) {
  int n = 0;
  for (ObjList::Node* node = field->objectList.First(); node != field->objectList.End(); node = node->next.get())
    if (auto* slot = dynamic_cast<field::CTActorSlot*>(node->value.get()); slot && slot->actor == object) ++n;
  return n;
}

// Allies come through the enemy factory at once, wherever the player is; a
// kind whose class is not built gives none.
TEST_F(Party, AlliesOfEnemyKindsTwentyTwoToSeventyOne) {
  Make();
  BindEnemyWorld(field::GetEnemyWorldImp());
  Pack({{writers::kPackModel, "kke_00_00.vtr", TwoMaterialModel(), {}}, {writers::kPackGim, "kke_ken.pac", {0}, {}}});
  const VtgVector at{10, 0, 20, 1};
  // 21 and 72 are the nearest ids on either side of the range 22 to 71; the others lie further
  // out.
  for (uint32_t id : {0u, 5u, 11u, 21u, 72u, 97u, 200u}) EXPECT_EQ(field_->LoadPartyMembers(id, &at, 0, 0), nullptr) << id;
  // 0x23 is 35, inside the range, so the null here comes from the missing class and not from the
  // range check.
  EXPECT_EQ(field_->LoadPartyMembers(0x23, &at, 0, 0), nullptr) << "no class for the kind yet";
  enemies::RegisterEnemyKind(0x23, MakeBareAlly);
  // Clears the count and puts alerted back to true just before the one call that is measured.
  g_allyMade = {};
  CTObj* made = field_->LoadPartyMembers(0x23, &at, 0, 0);
  ASSERT_NE(made, nullptr);
  auto* ally = static_cast<actors::CTValObj*>(made);
  EXPECT_EQ(g_allyMade.count, 1);
  EXPECT_EQ(g_allyMade.flag, 317) << "the ally's defeat flag";
  EXPECT_FLOAT_EQ(g_allyMade.nearRange, 5000.0f);
  EXPECT_FLOAT_EQ(g_allyMade.sightRange, 5000.0f);
  EXPECT_FALSE(g_allyMade.alerted) << "a single spawn";
  EXPECT_EQ(ally->status->Type(), 0x23);
  EXPECT_TRUE(ally->status->flags & kStatusDeathless);
  EXPECT_TRUE(ally->rec.flags & actors::AF_NO_CULL);
  EXPECT_FLOAT_EQ(ally->position.x, 10.0f);
  EXPECT_FLOAT_EQ(ally->position.z, 20.0f);
  EXPECT_EQ(ally->rec.state, 11) << "scripted action 0";
  EXPECT_EQ(CountInObjectList(field_, ally), 1) << "the factory's insert, and no second one";
  EXPECT_NE(field_->FindObjectByKind(0x23), nullptr);
  // The registration and the world binding outlive this field, so both are undone for the tests
  // that follow.
  enemies::ResetEnemyKinds();
  BindEnemyWorld(nullptr);
}

// Twenty from the player, half a radian off the line behind it, Think on.
TEST_F(Party, TheCompanionStandsBesideThePlayerOffTheLineBehind) {
  // Flag bit 0 asks for character 2, as in the table of the rules test.
  Make(1);
  CTPlayer* player = GetPlayer();
  ASSERT_NE(player, nullptr);
  actors::CTPartyChar* c = Companion();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->status->Type(), 2);
  EXPECT_EQ(c->thinkOff, 0);
  EXPECT_EQ(c->chainLength, 8);
  const VtgVector p = *player->GetPosition();
  // For an entry yaw of 0 this is -1.5708 less 3.1416, or -4.7124, the same direction as 1.5708:
  // the eye stands 20 along x. Adding 0.5 gives 2.0708, which puts the companion at about 17.55 in
  // x and -9.59 in z from the player.
  const float behind = WrapAngle(WrapAngle(-1.5707964f - field_->entryPoint[3]) - 3.14159265f);
  const float side = WrapAngle(behind + 0.5f);
  EXPECT_NEAR(c->position.x, p.x + std::sin(side) * 20.0f, 1e-3f);
  EXPECT_NEAR(c->position.z, p.z + std::cos(side) * 20.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(c->position.x - p.x, c->position.z - p.z), 20.0f, 1e-3f);
  // The eye uses the same distance without the half radian, so the companion stands beside the
  // line from the eye to the player and not on it.
  EXPECT_NEAR(field_->eye.x, p.x + std::sin(behind) * 20.0f, 1e-3f);
  EXPECT_NEAR(field_->eye.z, p.z + std::cos(behind) * 20.0f, 1e-3f);
  EXPECT_FLOAT_EQ(c->yaw, field_->entryPoint[3]);
  ASSERT_NE(actors::GetPartyLeader(), nullptr);
  // The leader record points into the field object, so it has to be gone once the field is
  // deleted, which the last check proves.
  EXPECT_EQ(actors::GetPartyLeader()->eye, &field_->eye);
  delete field_;
  // Cleared so that nothing later reaches the deleted field through the fixture.
  field_ = nullptr;
  EXPECT_EQ(actors::GetPartyLeader(), nullptr);
}

TEST_F(Party, NoCompanionInAVersusMatchOrWithoutItsFlag) {
  struct Row {
    uint32_t flags;
    uint16_t map;
    int32_t kind;  // -1: none
  } rows[] = {{0, 10, -1}, {1u | 1u << 5, 10, -1}, {1, 26, -1}, {3, 26, 10}};
  for (const Row& row : rows) {
    *holder_.GetFlags() = 1u << 7;
    // The word was just assigned, not OR-ed, so no bit is carried over from the row before. Bit 7
    // alone gives no companion, so it does not disturb the rows.
    Make(row.flags, row.map);
    actors::CTPartyChar* c = Companion();
    if (row.kind < 0) {
      EXPECT_EQ(c, nullptr) << row.flags << " map " << row.map;
    } else {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->status->Type(), row.kind);
    }
    // Each row needs a field built from its own flags, because the companion is placed while the
    // field is made.
    delete field_;
    field_ = nullptr;
  }
}

}  // namespace
