// The spawn table read in place from a map pack: the selection rule, the
// record count bound, the phase-pack mask and the nested power lock.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CMHeapMng.h"
#include "core/PowerState.h"
#include "enemies/CTSpawnPoint.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/SpawnTable.h"
#include "graphics/CMPackage.h"
#include "platform/Power.h"
#include "tests/field/FreshFieldTest.h"
#include "tools/writers/PackageWriter.h"

namespace {

using enemies::CTSpawnPoint;

// The field's spawn points in list order.
std::vector<CTSpawnPoint*> Points(COFieldProcImp* f) {
  std::vector<CTSpawnPoint*> out;
  const enemies::SpawnPointList* list = f->GetSpawnList();
  // The list is a ring closed by its sentinel, so an empty one ends at once and gives an empty
  // vector.
  for (auto* n = list->sentinel->next; n != list->sentinel; n = n->next) out.push_back(n->point);
  return out;
}

// One record laid out by hand: x at 0x00, radius 0x0C, yaw 0x10, phase byte
// 0x17, flags 0x18, kind 0x20.
std::vector<uint8_t> Record(float x, uint8_t phaseByte, uint8_t flags, uint8_t kind) {
  // The bytes not set below stay zero. Floats are copied in with memcpy because a byte vector
  // can't be written through a float pointer.
  std::vector<uint8_t> r(48, 0);
  std::memcpy(&r[0x00], &x, 4);
  const float radius = 30.0f, yaw = 1.5f;
  std::memcpy(&r[0x0C], &radius, 4);
  std::memcpy(&r[0x10], &yaw, 4);
  r[0x17] = phaseByte;
  r[0x18] = flags;
  r[0x20] = kind;
  return r;
}

// A 16-byte header, then 48 bytes a record: three records make 160 bytes.
std::vector<uint8_t> Table(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> t(16, 0xEE);  // header, not read
  for (const auto& r : records) t.insert(t.end(), r.begin(), r.end());
  return t;
}

TEST(SpawnTable, RecordCountIsBoundedByTheSize) {
  EXPECT_EQ(field::SpawnRecordCount(0), 0);
  // Shorter than the header. The subtraction must not wrap round to a huge count.
  EXPECT_EQ(field::SpawnRecordCount(15), 0);
  // One byte short of a whole record, so it does not count.
  EXPECT_EQ(field::SpawnRecordCount(16 + 47), 0);
  EXPECT_EQ(field::SpawnRecordCount(16 + 48 * 3), 3);
  // 16 + 48 * 128 = 6160 is the full table; the ten further records below are ignored.
  EXPECT_EQ(field::SpawnRecordCount(6160), 128);
  EXPECT_EQ(field::SpawnRecordCount(6160 + 48 * 10), 128);
}

TEST(SpawnTable, PhasePackMask) {
  EXPECT_EQ(field::PhasePackMask(0), 15);
  // Each bit is a phase: 11 is binary 1011, so map 4 has packs for phases 0, 1 and 3 but not 2.
  // The nested lock test below relies on this.
  EXPECT_EQ(field::PhasePackMask(4), 11);
  EXPECT_EQ(field::PhasePackMask(13), 3);
  EXPECT_EQ(field::PhasePackMask(57), 1);
  EXPECT_EQ(field::PhasePackMask(81), 1) << "map 57's byte";
  EXPECT_EQ(field::PhasePackMap(81), 57);
  EXPECT_EQ(field::PhasePackMask(10), 0);
  // Numbers outside the table, above or below, give an empty mask and no read out of range.
  EXPECT_EQ(field::PhasePackMask(200), 0);
  EXPECT_EQ(field::PhasePackMask(-1), 0);
}

// The blob under the map pack belongs to this fixture. Spawn records are read in place, so it must
// outlive the field and is freed only after it.
class SpawnField : public FreshFieldTest {
 protected:
  void Release() override {
    if (blob_) GetHeapMng()->Free(blob_);
  }
  // A field of the map with the table attached as its map pack.
  COFieldProcImp* Make(uint16_t map, const char* name, const std::vector<uint8_t>& table) {
    MakeField(10);  // no phase pack while building
    // The entry name has to match the map number set below, such as est010.bin for map 10, or the
    // table is not found.
    const std::vector<uint8_t> b = writers::WritePackage({{0, name, table, {}}});
    blob_ = static_cast<uint8_t*>(GetHeapMng()->Alloc(uint32_t(b.size()), 16, 1));
    std::memcpy(blob_, b.data(), b.size());
    EXPECT_TRUE(field_->AttachPackage(new CMPackage(blob_, uint32_t(b.size()), nullptr, 1), nullptr));
    // Changed only after building, so the phase packs of this map come into play at LoadEnemySet
    // and not before.
    field_->mapNo = map;
    return field_;
  }
  uint8_t* blob_ = nullptr;
};

TEST_F(SpawnField, PhaseRecordsAndChestsBecomePointsInOrder) {
  const std::vector<uint8_t> table = Table({
      Record(1, 1, 0x80 | 0x40, 30),  // phase 1, the once bit cleared
      Record(2, 1, 0x00, 30),         // bit 7 clear: never used
      Record(3, 5, 0x80, 31),         // phase byte 5 is phase 1
      Record(4, 2, 0x80, 0xFE),       // a chest in every phase
      Record(5, 2, 0x80, 32),         // another phase
  });
  COFieldProcImp* f = Make(10, "est010.bin", table);
  f->LoadEnemySet(1);
  const std::vector<CTSpawnPoint*> made = Points(f);
  // Phase 1 takes the records at x 1, 3 and 4. The second lacks bit 7 and the fifth belongs to
  // phase 2.
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0]->m_vPosition.x, 1.0f);
  EXPECT_EQ(made[1]->m_vPosition.x, 3.0f);
  EXPECT_EQ(made[2]->m_vPosition.x, 4.0f);
  EXPECT_EQ(made[2]->m_pParams.Kind(), 0xFE);
  EXPECT_EQ(made[0]->m_fTriggerRadius, 30.0f);
  // The yaw travels in the w of the position.
  EXPECT_EQ(made[0]->m_vPosition.w, 1.5f);
  EXPECT_EQ(made[0]->m_nSerial, 1u);
  EXPECT_EQ(made[2]->m_nSerial, 3u);
  EXPECT_EQ(made[0]->m_pRecord[0x18], 0x80) << "the once bit cleared in place";
  // A second load adds to the list and keeps the three points already there, so the chest now
  // appears twice.
  f->LoadEnemySet(3);
  ASSERT_EQ(Points(f).size(), 4u) << "only the chest";
  EXPECT_EQ(Points(f)[3]->m_pParams.Kind(), 0xFE);
  EXPECT_EQ(Points(f)[3]->m_nSerial, 4u) << "the serial goes on program-wide";
}

TEST_F(SpawnField, AShortTableGivesFewerRecordsAndNoReadPastIt) {
  std::vector<uint8_t> table = Table({Record(1, 0, 0x80, 30), Record(2, 0, 0x80, 30)});
  // 16 + 96 - 1 = 111 bytes, and (111 - 16) / 48 rounds down to 1.
  table.resize(table.size() - 1);  // the second record cut short
  Make(10, "est010.bin", table)->LoadEnemySet(0);
  ASSERT_EQ(Points(field_).size(), 1u);
}

TEST_F(SpawnField, PhasePacksLoadUnderANestedLockAndPointsStillCome) {
  struct Case {
    uint16_t map;
    const char* table;
    int32_t phase;
    bool pack;
  };
  // Map 81 has a pack for phase 0. Map 4 is tried once in the phase it has no pack for and once in
  // one it has.
  const Case cases[] = {{81, "est081.bin", 0, true}, {4, "est004.bin", 2, false}, {4, "est004.bin", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    COFieldProcImp* f = Make(c.map, c.table, Table({Record(1, uint8_t(c.phase), 0x80, 30)}));
    // Compared with the depth on entry, not with zero, since a lock may already be held around the
    // load.
    const int depth = power::LockDepth();
    int32_t before = 0;
    // Counts filled slots, so it does not matter which one a phase pack takes. The map pack
    // attached in Make is in both counts.
    for (int i = 0; i < COFieldProcImp::kPackageSlots; ++i) before += f->GetPackageSlot(i) != nullptr;
    f->LoadEnemySet(c.phase);
    int32_t after = 0;
    for (int i = 0; i < COFieldProcImp::kPackageSlots; ++i) after += f->GetPackageSlot(i) != nullptr;
    EXPECT_EQ(power::LockDepth(), depth) << "the lock balances";
    EXPECT_EQ(after > before, c.pack);
    EXPECT_EQ(Points(f).size(), 1u) << "the points come with or without a pack";
    // The field goes first because its points and map pack still refer to the blob. Both pointers
    // are cleared so the fixture's own teardown does not free them again.
    delete field_;
    field_ = nullptr;
    GetHeapMng()->Free(blob_);
    blob_ = nullptr;
  }
}

}  // namespace
