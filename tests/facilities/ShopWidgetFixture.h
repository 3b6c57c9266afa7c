// The facility widgets' tests run in the menu's world: its message file
// (every message reads "g.i"), window manager, recording sprite manager,
// sound fake and scripted pad.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CMPadMng.h"
#include "iface/CMFacilityScreen.h"
#include "tests/menu/MenuFixture.h"

namespace shoptest {

// The destination switches written as six digits, town 0 first ("100101").
inline CMShop3Options Towns(const char* digits) {
  CMShop3Options o;
  for (int32_t k = 0; k < 6 && digits[k]; ++k) o.SetSwitch(k, uint8_t(digits[k] - '0'));
  return o;
}

class ShopWidgetTest : public menutest::MenuTest {
 protected:
  // One frame with these buttons held: the pad, then the widget's update.
  template <class W>
  static void Frame(W& w, uint16_t held = 0) {
    Pad(held);
    w.Update();
  }
  // A press: one frame held, one released.
  template <class W>
  static void Tap(W& w, uint16_t button) {
    Frame(w, button);
    Frame(w, 0);
  }
  static std::vector<int32_t> TakeSounds() {
    std::vector<int32_t> out = Sound()->seIds;
    Sound()->seIds.clear();
    return out;
  }
};

}  // namespace shoptest
