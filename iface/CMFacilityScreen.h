// A town facility's screen as the event script opens, runs and draws it. The
// facilities subsystem implements them and binds its factory; event commands
// open and own them.
#pragma once

#include <cstdint>

struct VtgPacket;

class CMFacilityScreen {
 public:
  virtual ~CMFacilityScreen() = default;
  virtual void Draw(VtgPacket* packet) = 0;
  virtual void Open() = 0;
  // 2 once the screen has closed.
  virtual int32_t Update() = 0;
  // The destination service's chosen town 0..5; anything else (6, or -1
  // for the other facilities) is none.
  virtual int32_t GetChosenEntry() = 0;
};

// The six switches of the service menu's entries.
struct CMShop3Options {
  uint8_t entries[6] = {};
};

// Facility types: 0 and 1 the goods shop's two goods sets, 2 to 4 and 6 the
// other shops and the storehouse, 5 the service menu (with its options). The
// screens work on the field player's status; region 0..5. Null for another
// type.
using CMFacilityFactory = CMFacilityScreen* (*)(int32_t type, int32_t region, const CMShop3Options* options);
// Unbound (null), every facility closes on its first update.
void BindFacilityFactory(CMFacilityFactory factory);
CMFacilityScreen* NewFacilityScreen(int32_t type, int32_t region, const CMShop3Options* options);
