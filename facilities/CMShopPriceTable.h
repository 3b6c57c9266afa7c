// The one constant price table of the pouch items: whether the player may
// sell an item, its buying price in the four price regions and the towns
// whose goods shops offer it.
#pragma once

#include <cstdint>

inline constexpr int32_t kPriceRegions = 4;
inline constexpr int32_t kShopTowns = 6;

struct ShopPriceRecord {
  uint16_t unsellable;  // only the low byte counts
  uint16_t price[kPriceRegions];
  uint16_t reserved;
  uint8_t towns[kShopTowns];  // non-zero: that town's goods shop offers it
};

// The price column of a region. Towns run 0..5 but the table has four
// columns: regions 4 and 5 read the last one, so no read leaves a record.
int32_t ShopPriceColumn(int32_t region);

class CMShopPriceTable {
 public:
  virtual ~CMShopPriceTable() = default;
  // The record of an item id 0..75; any other id gets id 0's empty record.
  virtual ShopPriceRecord GetRecord(int32_t id) const;
};
