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

// The six switches of the service menu's entries: switch k offers town k.
class CMShop3Options {
 public:
  CMShop3Options() { Clear(); }
  void Clear() {
    for (uint8_t& s : switches_) s = 0;
  }
  void SetSwitch0(uint8_t on) { switches_[0] = on; }
  void SetSwitch1(uint8_t on) { switches_[1] = on; }
  void SetSwitch2(uint8_t on) { switches_[2] = on; }
  void SetSwitch3(uint8_t on) { switches_[3] = on; }
  void SetSwitch4(uint8_t on) { switches_[4] = on; }
  void SetSwitch5(uint8_t on) { switches_[5] = on; }
  uint8_t GetSwitch0() const { return switches_[0]; }
  uint8_t GetSwitch1() const { return switches_[1]; }
  uint8_t GetSwitch2() const { return switches_[2]; }
  uint8_t GetSwitch3() const { return switches_[3]; }
  uint8_t GetSwitch4() const { return switches_[4]; }
  uint8_t GetSwitch5() const { return switches_[5]; }
  // By town number, for the callers that walk the towns; a number outside
  // 0..5 names no switch (set: ignored, get: off).
  void SetSwitch(int32_t town, uint8_t on) {
    if (town >= 0 && town < 6) switches_[town] = on;
  }
  uint8_t GetSwitch(int32_t town) const { return town >= 0 && town < 6 ? switches_[town] : 0; }

 private:
  uint8_t switches_[6];
};

// Facility types: 0 and 1 the goods shop's two goods sets, 2 to 4 and 6 the
// other shops and the storehouse, 5 the service menu (with its options). The
// screens work on the field player's status; region 0..5. Null for another
// type.
using CMFacilityFactory = CMFacilityScreen* (*)(int32_t type, int32_t region, const CMShop3Options* options);
// Unbound (null), every facility closes on its first update.
void BindFacilityFactory(CMFacilityFactory factory);
CMFacilityScreen* NewFacilityScreen(int32_t type, int32_t region, const CMShop3Options* options);
