// The gimmick maker over a field without map packs: which object each id
// makes, the nearness rule, the tilted stand, and the stones and seals the
// map table places at its part's nodes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "NodeModel.h"
#include "SyntheticRoom.h"
#include "core/CMHeapMng.h"
#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "field/CTBreakObj.h"
#include "field/CTItemChest.h"
#include "field/MainMap.h"
#include "graphics/CMPackage.h"
#include "rules/CMSaveBlock.h"
#include "tests/common/WorldHostStandIn.h"
#include "tests/field/BareField.h"
#include "tools/writers/PackageWriter.h"

namespace {

using field::CTBg;
using field::CTBreakObj;

// Drives the field's gimmick maker two ways: by id through LoadGimmicks, and by map number through
// RunLaterMapGimmicks, which reads nodes from the parts in MainMapParts. The tests judge the
// result by the object returned, by how far the object list's count rose and by the model names
// asked for, which the static lookup log collects. The fixture's field gathers objects for as long
// as it lives, so counts are compared with one taken just before the call. Event flags, the versus
// bit, the map parts and the package chain are state shared with the field, and the tests set them
// before the call that reads them.
class Gimmicks : public BareField {
 protected:
  // Makes gimmick id with the lookup log attached and returns the model names in the order they
  // were asked for; the object itself, null if none was made, comes back through made.
  std::vector<std::string> Lookups(int32_t id, field::CTObj** made) {
    std::vector<COFieldProcImp::MapLookup> log;
    COFieldProcImp::SetLookupLog(&log);
    const VtgVector at{100.0f, 2.0f, 3.0f, 1.0f};
    *made = field_->LoadGimmicks(id, &at, 0.5f);
    // The log is a local vector, so it is detached before returning; a later lookup would
    // otherwise write into a dead vector.
    COFieldProcImp::SetLookupLog(nullptr);
    std::vector<std::string> names;
    for (const auto& l : log) names.push_back(l.name);
    return names;
  }
};

// kNone means that LoadGimmicks returns null, which still allows an object to be listed, as for
// 708, 709 and 765.
enum Made { kNone, kBreakable, kChest };

TEST_F(Gimmicks, EachIdMakesItsObject) {
  struct Case {
    int32_t id;
    Made made;
    uint32_t listed;  // objects added to the list
    const char* firstFragment;
    const char* lastFragment;
    size_t fragments;   // fragment models looked up for the table
    const char* model;  // looked up after them
    uint8_t hitKind;    // without collision files: a sphere of kind 4
  };
  // The order of the rows matters, as a fragment table is looked up once and then kept: 687 comes
  // after 663 and 664 after 689, so both ask for their whole model alone. Moved ahead of their
  // partners they would look up the fragments themselves.
  const Case cases[] = {
      {659, kBreakable, 1, "ha_oobin_a.vtr", "ha_oobin_h.vtr", 8, "ha_oobin_x.vtr", 4},
      {663, kBreakable, 1, "ha_kibako_a.vtr", "ha_kibako_k.vtr", 11, "ha_kibako_x.vtr", 4},
      {687, kBreakable, 1, nullptr, nullptr, 0, "ha_kibako_x.vtr", 4},  // 663's table, made already
      {689, kBreakable, 1, "ha_goukaba_a.vtr", "ha_goukaba_g.vtr", 7, "ha_goukaba_x.vtr", 4},
      {664, kBreakable, 1, nullptr, nullptr, 0, "ha_goukaba_x.vtr", 4},
      {671, kBreakable, 1, "ha_sk2table_a.vtr", "ha_sk2table_h.vtr", 8, "ha_sk2table_x.vtr", 11},
      {674, kBreakable, 1, "ha_sm4table_a.vtr", "ha_sm4table_h.vtr", 8, "ha_sm4table_x.vtr", 11},
      {675, kBreakable, 1, "ha_somaisu_a.vtr", "ha_somaisu_f.vtr", 6, "ha_somaisu_x.vtr", 4},
      {685, kBreakable, 1, "nw_sekiz_01.vtr", "nw_sekiz_07.vtr", 7, "nw_sekiz.vtr", 4},
      {697, kBreakable, 1, "ha_kabex1_00.vtr", "ha_kabex1_39.vtr", 40, "ha_kabex1_x.vtr", 4},
      {701, kBreakable, 1, "ha_kabex5_00.vtr", "ha_kabex5_35.vtr", 36, "ha_kabex5_x.vtr", 4},
      {702, kBreakable, 1, "ha_polue_a.vtr", "ha_polue_i.vtr", 9, "ha_polue_x.vtr", 4},
      {707, kChest, 1, nullptr, nullptr, 0, nullptr, 0},
      {708, kNone, 1, nullptr, nullptr, 0, nullptr, 0},
      {709, kNone, 1, nullptr, nullptr, 0, nullptr, 0},
      {765, kNone, 1, nullptr, nullptr, 0, nullptr, 0},  // the placeholder, listed once
      {766, kNone, 0, nullptr, nullptr, 0, nullptr, 0},
      {703, kNone, 0, nullptr, nullptr, 0, nullptr, 0},
      {688, kNone, 0, nullptr, nullptr, 0, nullptr, 0},
      {690, kNone, 0, nullptr, nullptr, 0, nullptr, 0},
      {696, kNone, 0, nullptr, nullptr, 0, nullptr, 0},
      {658, kNone, 0, nullptr, nullptr, 0, nullptr, 0},
      {770, kNone, 0, nullptr, nullptr, 0, nullptr, 0},
      {-5, kNone, 0, nullptr, nullptr, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const uint32_t before = field_->GetObjectList()->count;
    field::CTObj* made = nullptr;
    const std::vector<std::string> names = Lookups(c.id, &made);
    // Checked before the null rows leave the loop, since an id may return nothing and still add
    // one object.
    EXPECT_EQ(field_->GetObjectList()->count, before + c.listed);
    if (c.made == kNone) {
      EXPECT_EQ(made, nullptr);
      continue;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->position.x, 100.0f);
    EXPECT_EQ(made->position.z, 3.0f);
    EXPECT_FLOAT_EQ(made->rotation.y, 0.5f);
    // End() is the node past the last object, so its prev holds the newest entry.
    EXPECT_EQ(field_->GetObjectList()->End()->prev.get()->value.get(), made) << "listed last";
    if (c.made == kChest) {
      EXPECT_NE(dynamic_cast<field::CTItemChest*>(made), nullptr);
      continue;
    }
    auto* b = dynamic_cast<CTBreakObj*>(made);
    ASSERT_NE(b, nullptr);
    // Sharing a table does not change the kind: 687 uses the table of 663 but stays 687.
    EXPECT_EQ(b->kind, c.id) << "the id asked for, aliases included";
    EXPECT_EQ(b->owner, field_);
    EXPECT_FLOAT_EQ(b->scale.x, 1.0f);
    EXPECT_EQ(b->ignoredByte, 0);
    EXPECT_FALSE(b->rotationIsQuat);
    ASSERT_NE(b->hit.Get(), nullptr);
    EXPECT_EQ(b->hit.Get()->kind, c.hitKind);
    ASSERT_NE(b->placements, nullptr);
    // The fragments come first and the whole model last: 659 gives 8 + 1 = 9 names, an alias with
    // its table already made gives 0 + 1 = 1.
    ASSERT_EQ(names.size(), c.fragments + 1);
    EXPECT_EQ(names.back(), c.model);
    // Rows without fragments must not get here, as fragments - 1 would wrap around from 0 and
    // index far outside names.
    if (c.firstFragment) {
      ASSERT_FALSE(names.empty());
      EXPECT_EQ(names.front(), c.firstFragment);
      EXPECT_EQ(names[c.fragments - 1], c.lastFragment);
    }
  }
}

TEST_F(Gimmicks, AliasesShareTheirTableAndTheBottleHasTheGivenOne) {
  const VtgVector at{100.0f, 0.0f, 0.0f, 1.0f};
  auto* box = static_cast<CTBreakObj*>(field_->LoadGimmicks(663, &at, 0.0f));
  auto* alias = static_cast<CTBreakObj*>(field_->LoadGimmicks(687, &at, 0.0f));
  ASSERT_TRUE(box && alias);
  // Compares the pointers: both objects use one and the same table, not two equal copies.
  EXPECT_EQ(box->placements, alias->placements);
  EXPECT_EQ(box->kind, 663);
  EXPECT_EQ(alias->kind, 687);
  // Fragments without models still get a box to tumble.
  EXPECT_GT(box->placements[10].half.x, 0.0f);
  // Index 10 is the last of the eleven fragments, a to k.
  EXPECT_EQ(box->placements[10].local.w, 1.0f);

  std::vector<COFieldProcImp::MapLookup> log;
  COFieldProcImp::SetLookupLog(&log);
  auto* bottle = static_cast<CTBreakObj*>(field_->LoadGimmicks(660, &at, 0.0f));
  COFieldProcImp::SetLookupLog(nullptr);
  // The single lookup is the bottle's whole model, so the numbers below cannot have come from
  // fragment models.
  ASSERT_EQ(log.size(), 1u) << "no fragment model asked for its table";
  EXPECT_EQ(log[0].name, "ha_sakebin_x.vtr");
  ASSERT_NE(bottle, nullptr);
  const field::FragmentPlacement& second = bottle->placements[1];
  EXPECT_FLOAT_EQ(second.local.x, -0.1755f);
  EXPECT_FLOAT_EQ(second.local.y, -1.4855f);
  EXPECT_FLOAT_EQ(second.half.y, 1.2072f);
  EXPECT_FLOAT_EQ(bottle->placements[2].half.z, 0.6712f);
  EXPECT_EQ(bottle->placements[2].offset.x, 0.0f);
}

TEST_F(Gimmicks, BreakablesNearPlayerOneAreSkippedOutsideVersus) {
  struct Case {
    int32_t id;
    float distance;
    bool versus;
    bool made;
  };
  // The limit itself is far enough: 19.9 is skipped and 20.0 is made. The rule holds for 660 and
  // 686 here, while the chest 707 and the ids 697, 701 and 702 are made however near the player
  // is.
  const Case cases[] = {
      {660, 19.9f, false, false}, {660, 20.0f, false, true}, {660, 19.9f, true, true}, {686, 0.0f, false, false},
      {707, 5.0f, false, true},   {697, 0.0f, false, true},  {702, 1.0f, false, true}, {701, 0.0f, false, true},
  };
  // No axis is zero, so distances measured from the origin instead of from the player would come
  // out differently.
  player_ = {10.0f, 5.0f, -3.0f, 1.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at " << c.distance << (c.versus ? " versus" : ""));
    // Bit 5 is the versus bit. It is set or cleared anew for each row, so that a versus row does
    // not carry over into the next one.
    uint32_t* flags = holder_.GetFlags();
    *flags = c.versus ? *flags | 1u << 5 : *flags & ~(1u << 5);
    // Along a diagonal, so that all three axes count.
    const float d = c.distance / std::sqrt(3.0f);
    // A distance of 20 puts about 11.55 on each axis. A rule that left one axis out would measure
    // about 16.33 and wrongly skip that row.
    const VtgVector at{player_.x + d, player_.y + d, player_.z + d, 1.0f};
    const uint32_t before = field_->GetObjectList()->count;
    field::CTObj* made = field_->LoadGimmicks(c.id, &at, 0.0f);
    EXPECT_EQ(made != nullptr, c.made);
    EXPECT_EQ(field_->GetObjectList()->count, before + (c.made ? 1u : 0u));
  }
  // Nobody to be near: made.
  host_.positions[0] = nullptr;
  *holder_.GetFlags() &= ~(1u << 5);
  // The versus bit was cleared just above, so it is the missing position that lets 660 be made
  // here, not versus play.
  const VtgVector at{0.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_NE(field_->LoadGimmicks(660, &at, 0.0f), nullptr);
}

TEST_F(Gimmicks, TheTiltedStandTurnsByAQuaternion) {
  // A quarter turn makes s1 and c1 both about 0.7071, so neither rotation can hide behind a zero
  // term.
  const float yaw = 1.5707964f;
  const VtgVector at{100.0f, 0.0f, 0.0f, 1.0f};
  auto* stand = static_cast<CTBreakObj*>(field_->LoadGimmicks(669, &at, yaw));
  ASSERT_NE(stand, nullptr);
  EXPECT_TRUE(stand->rotationIsQuat);
  // The yaw about y after the tilt of 0.2 about x.
  const float s1 = std::sin(yaw / 2), c1 = std::cos(yaw / 2), s2 = std::sin(0.1f), c2 = std::cos(0.1f);
  // The product of the yaw (0, s1, 0, c1) and the tilt (s2, 0, 0, c2), which comes to about
  // (0.0706, 0.7036, -0.0706, 0.7036).
  EXPECT_NEAR(stand->rotation.x, c1 * s2, 1e-5f);
  EXPECT_NEAR(stand->rotation.y, s1 * c2, 1e-5f);
  // The sign of z tells the order of the two turns; multiplied the other way round it would be
  // positive.
  EXPECT_NEAR(stand->rotation.z, -s1 * s2, 1e-5f);
  EXPECT_NEAR(stand->rotation.w, c1 * c2, 1e-5f);
  EXPECT_EQ(stand->kind, 669);
}

// The map table's stones and seals stand at nodes of the map's parts.
TEST_F(Gimmicks, TheMapTablePlacesStonesAndSealsAtTheirNodes) {
  struct Case {
    int32_t map;
    int32_t blockFlag;  // set: none made
    std::vector<int32_t> kinds;
  };
  // Map 46 takes five stones of one kind, map 21 five seals of different kinds and map 79 a single
  // seal. The rows with a flag show that one set event flag holds back all of a map's gimmicks.
  const Case cases[] = {
      {46, 0, {702, 702, 702, 702, 702}},
      {46, 375, {}},
      {21, 0, {697, 698, 699, 700, 701}},
      {79, 0, {701}},
      {79, 373, {}},
  };
  const std::vector<std::string> names = {"mon_01",     "mon_02",     "mon_03",     "mon_04",     "mon_05",
                                          "mon_Dummy1", "mon_Dummy2", "mon_Dummy3", "mon_Dummy4", "mon_Dummy5"};
  std::vector<std::array<float, 3>> at;
  // The x of a node is its place in the list plus one, so a stone's x tells which node it was put
  // at: mon_03 gives 3, mon_Dummy5 gives 10.
  for (size_t i = 0; i < names.size(); ++i) at.push_back({float(i + 1), 2.0f, 3.0f});
  NodeModel nodes(names, 0, at);
  // Player 1 at a stone: the map's gimmicks are made all the same.
  player_ = {1.0f, 2.0f, 3.0f, 1.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "map " << c.map << " flag " << c.blockFlag);
    // Set before the map's gimmicks are run, since that is when the flag counts, and cleared at
    // the end of the row so that the next one starts without it.
    if (c.blockFlag) SetEventFlag(c.blockFlag);
    std::vector<CTBg*> parts;
    for (int i = 0; i < 5; ++i) parts.push_back(nodes.MakeBg()), parts.back()->Update();
    // All five slots are filled again for each row, because the parts of the row before have been
    // deleted.
    for (int i = 0; i < 5; ++i) field::MainMapParts[i] = parts[size_t(i)];
    const uint32_t before = field_->GetObjectList()->count;
    field_->mapNo = c.map;
    field_->RunLaterMapGimmicks();
    std::vector<int32_t> kinds;
    // Walks the list in its own order, so comparing kinds also checks the order in which the
    // gimmicks were made.
    for (ObjList::Node* n = field_->GetObjectList()->First(); n != field_->GetObjectList()->End(); n = n->next.get())
      if (auto* b = dynamic_cast<CTBreakObj*>(n->value.get())) kinds.push_back(b->kind);
    // Catches objects of other classes too, which the walk above passes over.
    EXPECT_EQ(field_->GetObjectList()->count, before + c.kinds.size());
    EXPECT_EQ(kinds, c.kinds);
    for (ObjList::Node* n = field_->GetObjectList()->First(); n != field_->GetObjectList()->End(); n = n->next.get())
      if (auto* b = dynamic_cast<CTBreakObj*>(n->value.get())) {
        EXPECT_EQ(b->rotation.y, 0.0f);
      }
    if (c.map == 46)
      for (int i = 0; i < 5; ++i) {
        // On map 46 the stones are also entered in the gimmick slots of part 0, in node order;
        // with flag 375 set the slots stay null.
        EXPECT_EQ(parts[0]->gimmickSlots[i] != nullptr, !c.blockFlag) << i;
        if (parts[0]->gimmickSlots[i]) {
          EXPECT_EQ(parts[0]->gimmickSlots[i]->position.x, float(i + 1)) << i;
        }
      }
    // The made gimmicks go with a fresh field; the parts are ours.
    delete field_;
    // The next row needs an empty list, as kinds is gathered from the whole list and not just from
    // what was added.
    field_ = field::CreateField(0, &holder_);
    for (CTBg* p : parts) delete p;
    if (c.blockFlag) ClearEventFlag(c.blockFlag);
  }
}

// A seal made by the map table answers its collision file's names (the wall
// and the ground), not the ground of every triangle as a struck object does.
TEST_F(Gimmicks, TheMapTableRebuildsItsSealsAttributes) {
  const std::vector<uint8_t> hit = writers::WriteCollisionMesh(room::MakeRoom({"TH_WALL", "TH_GROUND"}).desc);
  // The collision file carries the name of seal 701's model, ha_kabex5_x, with the collision
  // ending.
  const std::vector<uint8_t> b = writers::WritePackage({{kPackageCollision, "ha_kabex5_x.vtc", hit, {}}});
  // The chain is laid over these bytes, so they must outlive it: the inner block ends the chain
  // before they are freed.
  auto* p = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(b.size()), 16, 1));
  std::memcpy(p, b.data(), b.size());
  {
    CMPackage chain(p, uint32_t(b.size()), nullptr, 1);
    host_.chain = &chain;
    NodeModel nodes({"mon_Dummy5"}, 0, {{4.0f, 5.0f, 6.0f}});
    CTBg* part = nodes.MakeBg();
    part->Update();
    // The seal of map 79 is looked for in part 1, at the node mon_Dummy5.
    field::MainMapParts[1] = part;
    field_->mapNo = 79;
    field_->RunLaterMapGimmicks();
    auto* seal = dynamic_cast<CTBreakObj*>(field_->GetObjectList()->End()->prev.get()->value.get());
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->kind, 701);
    // The node stands at (4, 5, 6), and its y of 5 comes out as the world's z.
    EXPECT_EQ(seal->position.z, 5.0f) << "model axes to world axes";
    CTHitObj* record = seal->hit.Get();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->collision.get(), nullptr) << "the seal's own collision";
    // One bit for each attribute the file names: 1 << 6 for the wall and 1 << 0 for the ground
    // give 0x41.
    EXPECT_EQ(record->attributeMask, 1u << kAttrWall | 1u << kAttrGround);
    // The tables hold indices into the file's list of names, where TH_WALL comes first and
    // TH_GROUND second.
    EXPECT_EQ(record->nameOfAttribute[kAttrWall], 0);
    EXPECT_EQ(record->nameOfAttribute[kAttrGround], 1);
    // A seal made by a script keeps the tables of a struck object.
    const VtgVector at{1.0f, 2.0f, 3.0f, 1.0f};
    auto* scripted = static_cast<CTBreakObj*>(field_->LoadGimmicks(701, &at, 0.0f));
    ASSERT_NE(scripted, nullptr);
    // Bit 0 alone, the ground, although the same file names a wall as well.
    EXPECT_EQ(scripted->hit.Get()->attributeMask, 1u);
    // The field goes first, while the part and the package chain its objects were made from still
    // exist.
    delete field_;
    field_ = nullptr;
    delete part;
    // chain is a local of this block, so the host must let go of it before the block ends.
    host_.chain = nullptr;
  }
  GetHeapMng()->Free(p);
}

}  // namespace
