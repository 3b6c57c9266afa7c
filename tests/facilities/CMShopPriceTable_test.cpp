// The price table: its regional rule, the quoted rows and the id range.
#include "facilities/CMShopPriceTable.h"

#include <gtest/gtest.h>

namespace {

// Checks the price table through GetRecord: how the region prices follow from the first column, a
// few fixed rows, ids beyond both ends, and the column a region reads. The tests share this one
// const table and change nothing in it, so they can run in any order.
const CMShopPriceTable kTable;

// Integer rounding with halves going up: 45 at 15 tenths is (675 + 5) / 10 = 68, where plain
// division would give 67.
int32_t HalfUp(int32_t base, int32_t tenths) { return (base * tenths + 5) / 10; }

TEST(ShopPriceTable, RegionsFollowTheTablesOwnRule) {
  for (int32_t id = 1; id <= 60; ++id) {
    const ShopPriceRecord r = kTable.GetRecord(id);
    SCOPED_TRACE(id);
    EXPECT_EQ(r.price[1], HalfUp(r.price[0], 12));
    EXPECT_EQ(r.price[2], HalfUp(r.price[0], 15));
    EXPECT_EQ(r.price[3], HalfUp(r.price[0], 14));
  }
  // These ids cost the same in every region column. Ids 61 and 75 are in neither loop.
  for (int32_t id = 62; id <= 74; ++id) {
    const ShopPriceRecord r = kTable.GetRecord(id);
    SCOPED_TRACE(id);
    EXPECT_EQ(r.price[1], r.price[0]);
    EXPECT_EQ(r.price[2], r.price[0]);
    EXPECT_EQ(r.price[3], r.price[0]);
  }
  for (int32_t id = 0; id <= 75; ++id) EXPECT_EQ(kTable.GetRecord(id).reserved, 0) << id;
}

TEST(ShopPriceTable, QuotedRows) {
  const ShopPriceRecord none = kTable.GetRecord(0);
  EXPECT_EQ(none.unsellable, 1);
  for (uint16_t p : none.price) EXPECT_EQ(p, 0);
  for (uint8_t t : none.towns) EXPECT_EQ(t, 0);
  for (int32_t id = 62; id <= 67; ++id) EXPECT_EQ(kTable.GetRecord(id).unsellable & 0xFF, 1) << id;

  struct Row {
    int32_t id;
    uint8_t towns[kShopTowns];
  } rows[] = {{4, {0, 0, 0, 1, 0, 0}}, {5, {}}, {16, {}}, {23, {0, 0, 1, 1, 1, 0}}, {74, {1, 0, 0, 1, 1, 0}}};
  for (const Row& row : rows) {
    const ShopPriceRecord r = kTable.GetRecord(row.id);
    // Only zero against nonzero is compared, so a town's entry may hold any nonzero value.
    for (int32_t t = 0; t < kShopTowns; ++t) EXPECT_EQ(r.towns[t] != 0, row.towns[t] != 0) << row.id << " town " << t;
  }
  const ShopPriceRecord r59 = kTable.GetRecord(59);
  EXPECT_EQ(r59.price[0], 15000);
  EXPECT_EQ(r59.price[2], 22500);
}

TEST(ShopPriceTable, OutOfRangeIdsReadTheEmptyRecord) {
  for (int32_t id : {-1, 76, 1000, INT32_MIN}) {
    const ShopPriceRecord r = kTable.GetRecord(id);
    EXPECT_EQ(r.unsellable, 1) << id;
    EXPECT_EQ(r.price[0], 0) << id;
  }
}

TEST(ShopPriceTable, RegionsFourAndFiveReadTheLastColumn) {
  // Each pair is a region and its column. Regions outside the range are clamped: -1 reads column 0
  // and 99 reads column 3.
  const int32_t cases[][2] = {{0, 0}, {1, 1}, {3, 3}, {4, 3}, {5, 3}, {-1, 0}, {99, 3}};
  for (const auto& c : cases) EXPECT_EQ(ShopPriceColumn(c[0]), c[1]) << c[0];
}

}  // namespace
