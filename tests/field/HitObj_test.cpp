// Collision records: attribute mapping, the release flags, the per-step
// removal and the references the destructors clear.
#include "field/CTHitObj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SyntheticRoom.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"

namespace {

using room::Registry;
using room::RoomFile;

// Swaps only the attribute names of the synthetic room; the tests depend on their order, since a
// name's index in the file is what the tables store.
writers::CollisionFileDesc Named(std::vector<std::string> names) { return room::MakeRoom(std::move(names)).desc; }

TEST(HitObj, MapAttributesFillsBothTables) {
  struct {
    std::vector<std::string> names;
    // Bit n stands for attribute n, so names matching attributes 0 and 6 give 1 + 0x40 = 0x41. The
    // second case shows the fallback: with no exact match (case and length both count) the mask is
    // still 1 with a single slot, yet no name index is recorded for ground.
    uint32_t mask;
    int32_t slots;
    std::vector<std::pair<int, int>> nameOfAttribute;  // attribute, name index
  } const cases[] = {
      {{"TH_WALL", "TH_GROUND", "x", "y", "z"}, 0x41, 11, {{6, 0}, {0, 1}, {1, -1}}},
      {{"th_ground", "TH_WALLS", "TH_GROUN", "", "z"}, 0x1, 1, {{0, -1}, {6, -1}}},
      {{"a", "b", "c", "d", "TH_INFINITY"}, 0x400, 11, {{10, 4}, {0, -1}}},
  };
  for (const auto& c : cases) {
    RoomFile f(Named(c.names));
    ASSERT_TRUE(f.ok());
    CTHitObj r;
    r.SetModel(nullptr, 14, f.file(), 2.0f, nullptr, nullptr);
    EXPECT_EQ(r.attributeMask, c.mask) << c.names[0];
    EXPECT_EQ(r.slotCount, c.slots) << c.names[0];
    EXPECT_EQ(r.flags, 0x401u);
    // The record keeps the reciprocal of the scale it was given: 1 / 2.0.
    EXPECT_EQ(r.invScale, 0.5f);
    for (auto [attribute, name] : c.nameOfAttribute) EXPECT_EQ(r.nameOfAttribute[attribute], name) << attribute;
    for (size_t i = 0; i < c.names.size(); i++) {
      // The two tables must be inverses of each other; a negative entry marks a name that matched
      // no attribute and has nothing to check.
      if (r.attributeOfName[i] >= 0) {
        EXPECT_EQ(r.nameOfAttribute[r.attributeOfName[i]], int32_t(i));
      }
    }
  }
  // A record with a hit callback answers ground for every triangle.
  RoomFile f(Named({"TH_WALL", "TH_GROUND", "TH_SHADOW", "TH_WATER", "TH_MAPCHANGE"}));
  CTHitObj r;
  r.SetModel(nullptr, 10, f.file(), 1.0f, nullptr, [](CTHitObj*, void*) {});
  // The callback overrides the names: TH_WALL is in the file, yet attribute 6 stays unmapped and
  // only the ground bit is set.
  EXPECT_EQ(r.attributeMask, 1u);
  EXPECT_EQ(r.slotCount, 11);
  EXPECT_EQ(r.nameOfAttribute[6], -1);
}

TEST(HitObj, NamesPastTheTablesWriteNothingOutsideThem) {
  std::vector<std::string> names = {"a", "b", "c", "d",       "e",       "f",         "g",
                                    "h", "i", "j", "TH_ROCK", "TH_WALL", "TH_GROUND", "TH_BRIDGE"};
  RoomFile f(Named(names));
  ASSERT_TRUE(f.ok());
  ASSERT_EQ(VtgCollision__GetNameCount(f.file()), 14u);
  CTHitObj r;
  r.SetModel(nullptr, 14, f.file(), 1.0f, nullptr, nullptr);
  // The snapshot is taken after SetModel, so mapping the same file again must leave every byte
  // outside the two tables as it was. The checks below rely on nameOfAttribute lying before
  // attributeOfName in the record.
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&r), reinterpret_cast<uint8_t*>(&r) + sizeof r);
  r.MapAttributes();
  const auto* bytes = reinterpret_cast<uint8_t*>(&r);
  const size_t tables = size_t(reinterpret_cast<uint8_t*>(r.nameOfAttribute) - bytes);
  const size_t tablesEnd = size_t(reinterpret_cast<uint8_t*>(r.attributeOfName + kAttrCount) - bytes);
  EXPECT_EQ(std::memcmp(before.data(), bytes, tables), 0);
  EXPECT_EQ(std::memcmp(before.data() + tablesEnd, bytes + tablesEnd, sizeof r - tablesEnd), 0);
  // TH_ROCK at index 10 is the last name that counts. TH_WALL and TH_GROUND at 11 and 12 are left
  // out, so neither gets a bit.
  EXPECT_EQ(r.attributeMask, 1u << kAttrRock);
  EXPECT_EQ(r.nameOfAttribute[kAttrRock], 10);
  EXPECT_EQ(r.nameOfAttribute[kAttrWall], -1);
  EXPECT_EQ(r.attributeOfName[10], kAttrRock);
}

TEST(HitObj, ReleaseFlagsAndClearedRecordsGoAtTheNextRemoveDead) {
  CreateSaveBlock();  // the event flags live there
  Registry reg;
  room::OwnerMatrix m;
  CTHitObj* event = reg.AddSphere(m.m, 7, 2.0f);
  event->releaseFlag = 357;
  CTHitObj* defeat = reg.AddSphere(m.m, 7, 2.0f);
  // A negative release flag refers to a defeat flag by its magnitude, a positive one to an event
  // flag. So -5 waits for defeat flag 5, and setting flag 4 below must not release the record.
  defeat->releaseFlag = -5;
  CTHitObj* cleared = reg.AddSphere(m.m, 7, 2.0f);
  HitRef refEvent(event), refDefeat(defeat), refCleared(cleared);

  CTHitObj::RemoveDead();
  EXPECT_EQ(reg.list.count, 3u);
  cleared->flags &= ~kHitActive;
  // Ignored by queries before the removal.
  EXPECT_EQ(CTHitObj::FindNearby(reg.self, nullptr, 1u << 7, 10.0f), event);
  const VtgVector* at = nullptr;
  CTHitObj* found = CTHitObj::FindNearby(reg.self, &at, 1u << 7, 10.0f);
  EXPECT_NE(found, cleared);
  // The query hands back a pointer to the owner's translation column rather than a copy of it.
  EXPECT_EQ(at, &m.m->col[3]);
  // Clearing the active bit only hides the record; references to it hold until RemoveDead destroys
  // it.
  EXPECT_TRUE(refCleared);
  CTHitObj::RemoveDead();
  EXPECT_EQ(reg.list.count, 2u);
  EXPECT_FALSE(refCleared);

  SetEventFlag(357);
  SetDefeatFlag(4, true);
  CTHitObj::RemoveDead();
  EXPECT_FALSE(refEvent);
  EXPECT_TRUE(refDefeat);
  SetDefeatFlag(5, true);
  CTHitObj::RemoveDead();
  EXPECT_FALSE(refDefeat);
  EXPECT_EQ(reg.list.count, 0u);
  // The event flag has to be cleared while the save block still exists, and the defeat flags are
  // reset so later tests don't inherit them.
  ClearEventFlag(357);
  FreeSaveBlock();
  SetDefeatFlag(4, false);
  SetDefeatFlag(5, false);
}

VtgVector gCleared;
// The hook captures nothing, so it reports through these globals.
int gClearCalls = 0;

TEST(HitObj, TheDestructorAsksTheFieldToClearTargetsAndReferences) {
  Registry reg;
  SetClearTargetsHook([](const VtgVector* p) {
    gCleared = *p;
    gClearCalls++;
  });
  room::OwnerMatrix m(1, 2, 3);
  CTHitObj* r = reg.AddSphere(m.m, 4, 1.0f);
  // The references are copied, scoped, assigned and reset before the record dies, so its
  // destructor must clear exactly those still attached, a and b, and must not touch the one that
  // has gone out of scope.
  HitRef a(r), b;
  b = a;
  { HitRef scoped(r); }
  HitRef moved;
  moved = r;
  moved = nullptr;
  EXPECT_FALSE(moved);
  // With no flags left the record is inactive and RemoveDead deletes it; r dangles from then on.
  r->flags = 0;
  CTHitObj::RemoveDead();
  EXPECT_EQ(gClearCalls, 1);
  EXPECT_EQ(gCleared.y, 2.0f);
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_EQ(b.Get(), nullptr);
  SetClearTargetsHook(nullptr);
}

TEST(HitObj, QueriesSeeTheRegistryAsItIsAtEachQuery) {
  // The records a query walks are kept between queries: an append, an erase
  // and another registry must each show at the next query.
  Registry reg;
  room::OwnerMatrix m(1, 0, 0), n(2, 0, 0);
  const uint32_t mask = 1u << 7;
  EXPECT_EQ(CTHitObj::FindNearby(reg.self, nullptr, mask, 10.0f), nullptr);
  CTHitObj* a = reg.AddSphere(m.m, 7, 2.0f);
  EXPECT_EQ(CTHitObj::FindNearby(reg.self, nullptr, mask, 10.0f), a);
  // Erase unlinks the record without deleting it, which is why a can be added again below and b
  // has to be deleted by hand.
  reg.list.Erase(reg.list.First());
  EXPECT_EQ(CTHitObj::FindNearby(reg.self, nullptr, mask, 10.0f), nullptr);
  HitObjList other;
  auto* b = new CTHitObj;
  b->SetSphere(n.m, 7, nullptr, 2.0f, nullptr);
  other.Append(b);
  CTHitObj::InitRegistry(reg.self, &other);
  EXPECT_EQ(CTHitObj::FindNearby(reg.self, nullptr, mask, 10.0f), b);
  CTHitObj::InitRegistry(reg.self, &reg.list);
  EXPECT_EQ(CTHitObj::FindNearby(reg.self, nullptr, mask, 10.0f), nullptr);
  reg.Add(a);
  EXPECT_EQ(CTHitObj::FindNearby(reg.self, nullptr, mask, 10.0f), a);
  other.Erase(other.First());
  delete b;
}

TEST(HitObj, ConstructorsSetTheirShapes) {
  CTHitObj field;
  HitObjList list;
  CTHitObj::InitRegistry(&field, &list);
  EXPECT_EQ(CTHitObj::Registry(), &list);
  EXPECT_EQ(field.flags, kHitActive);
  EXPECT_EQ(field.kind, 0);
  EXPECT_EQ(field.radius, 0.0f);
  CTHitObj plane;
  const VtgVector p{0, 0, 30, 1}, n{0, 0, -4, 0};
  plane.SetPlane(&p, &n, 12);
  EXPECT_EQ(plane.flags, 0x401u);
  EXPECT_EQ(plane.kind, 15);
  // The normal is stored at unit length: (0, 0, -4) becomes (0, 0, -1).
  EXPECT_EQ(plane.vector.z, -1.0f);
  EXPECT_EQ(plane.releaseFlag, 12);
  // The registry still points at the local list, so it is detached before that list goes.
  CTHitObj::InitRegistry(nullptr, nullptr);
}

}  // namespace
