// The town storehouse, where the player keeps money, iron and up to 50 items.
// One instance at most; the character status looks into it before it gives a
// bonus item the player already owns.
#pragma once

#include <cstdint>

class CMStorehouse {
 public:
  static bool Exists();
  static CMStorehouse* Get();  // null when none exists

  // The item id of entry i (0..49), 0 when empty or outside.
  int32_t GetItemId(int32_t i) const;
};
