// Random pads over the item screens (groups 3 and 4, reopened whenever they
// close) from random pouches: units only go through use and discard, every
// slot's mark sits on an entry holding a matching item, and no entry passes
// its stack limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "ItemMenuFixture.h"
#include "core/CMPadMng.h"

namespace {

using menutest::ItemMenuTest;
using menutest::MenuStatusStandIn;

// A pouch as the game keeps one: one sword of the current level or special
// weapons, the weapon's entry marked, up to two accessories worn (the same
// item twice among them), some consumables in quick slots.
void RandomPouch(MenuStatusStandIn& s, std::mt19937& rng) {
  static constexpr int kItems[] = {1, 2, 3, 5, 12, 14, 20, 25, 29, 33, 40, 40, 45, 59, 60, 68, 70, 70, 75};
  s = {};
  s.weaponForm = rng() % 2 ? 0 : 7 + static_cast<int>(rng() % 8);
  s.Put(0, 61 + s.weaponForm, 1, 1);
  for (int e = 1; e < 30; ++e) {
    if (rng() % 10 < 3) continue;
    const int item = kItems[rng() % (sizeof(kItems) / sizeof(kItems[0]))];
    const int limit = s.GetItemStackLimit(item);
    s.Put(e, item, 1 + static_cast<int>(rng() % static_cast<uint32_t>(limit)));
  }
  // Two copies of one accessory, worn in both slots every other pouch.
  s.Put(28, 40, 1), s.Put(29, 40, 1);
  for (int slot = 0, e = rng() % 2 ? 28 : 1; slot < 2 && e < 30; ++e)
    if (s.pouch[e].item >= 30 && s.pouch[e].item <= 60 && (e >= 28 || rng() % 2)) {
      s.SetAccessory(slot, s.pouch[e].item);
      s.pouch[e].mark = slot + 1;
      ++slot;
    }
  for (int slot = 0, e = 1; slot < 6 && e < 30; ++e)
    if (s.pouch[e].item >= 1 && s.pouch[e].item <= 29 && rng() % 3 == 0) s.SetQuickSlot(slot++, e);
  s.quickChanged = false;
}

std::map<int, int> Units(MenuStatusStandIn& s) {
  std::map<int, int> units;
  for (int e = 0; e < 30; ++e)
    if (s.GetPouchItem(e) > 0) units[s.GetPouchItem(e)] += s.GetPouchCount(e);
  return units;
}

// The first broken rule, empty when all hold.
std::string Broken(MenuStatusStandIn& s) {
  std::ostringstream out;
  for (int e = 0; e < 30; ++e) {
    const int item = s.GetPouchItem(e), count = s.GetPouchCount(e), mark = s.GetPouchQuickMark(e);
    if (count < 0 || count > s.GetItemStackLimit(item) || (item > 0) != (count > 0))
      out << "entry " << e << " holds " << count << " of item " << item << "; ";
    if (mark == 0) continue;
    if (item >= 1 && item <= 29 && (mark > 6 || s.GetQuickSlotEntry(mark - 1) != e + 1))
      out << "entry " << e << " of item " << item << " has quick mark " << mark << " without its slot; ";
    if (item >= 30 && item <= 60 && (mark > 2 || s.GetAccessory(mark - 1) != item))
      out << "entry " << e << " of accessory " << item << " has mark " << mark << " of another; ";
    if (item >= 61 && item <= 75 && (mark != 1 || 61 + s.GetWeaponForm() != item))
      out << "entry " << e << " of weapon " << item << " is marked but not held; ";
    if (item <= 0) out << "empty entry " << e << " keeps mark " << mark << "; ";
  }
  for (int k = 0; k < 6; ++k) {
    const int entry = s.GetQuickSlotEntry(k);
    if (entry &&
        (s.GetPouchItem(entry - 1) < 1 || s.GetPouchItem(entry - 1) > 29 || s.GetPouchQuickMark(entry - 1) != k + 1))
      out << "quick slot " << k << " points at entry " << entry - 1 << "; ";
  }
  for (int k = 0; k < 2; ++k) {
    const int worn = s.GetAccessory(k);
    bool found = worn == 0;
    for (int e = 0; e < 30 && !found; ++e) found = s.GetPouchItem(e) == worn && s.GetPouchQuickMark(e) == k + 1;
    if (!found) out << "accessory slot " << k << " wears " << worn << " without a marked entry; ";
  }
  bool held = false;
  for (int e = 0; e < 30 && !held; ++e)
    held = s.GetPouchItem(e) == 61 + s.GetWeaponForm() && s.GetPouchQuickMark(e) == 1;
  if (!held) out << "the weapon " << 61 + s.GetWeaponForm() << " has no marked entry; ";
  return out.str();
}

class ItemScreenProperty : public ItemMenuTest {};

TEST_F(ItemScreenProperty, UnitsMarksAndLimitsHoldUnderRandomPads) {
  // Cancel seldom, so that the groups stay open long enough to get deep.
  auto button = [](std::mt19937& rng) -> uint16_t {
    static constexpr uint16_t kMoves[] = {kPadUp, kPadDown, kPadLeft, kPadRight};
    const uint32_t r = rng() % 100;
    return r < 4 ? kPadCancel : r < 8 ? kPadTriangle : r < 40 ? kPadConfirm : r < 90 ? kMoves[r % 4] : 0;
  };
  int uses = 0, discards = 0, opened = 0;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    RandomPouch(status, rng);
    ASSERT_EQ(Broken(status), "");
    for (int frame = 0; frame < 3000; ++frame) {
      if (CMMenuMng::GetCurrentGroup() == 0 && CMMenuMng::GetRequestedGroup() == 0) {
        CMMenuMng::RequestGroup(rng() % 2 ? 3 : 4);
        ++opened;
      }
      const std::map<int, int> before = Units(status);
      const bool answering = CMMenuMng::GetMode() == 16 && Command() && Command()->result >= 0;
      const int cursorItem = Pouch() ? status.GetPouchItem(Pouch()->cursor) : 0;
      const int cursorCount = Pouch() ? status.GetPouchCount(Pouch()->cursor) : 0;
      const size_t used = status.used.size();
      Frames(1, {button(rng)});

      std::map<int, int> after = Units(status), lost;
      for (auto [item, n] : before)
        if (after[item] != n) lost[item] = n - after[item];
      for (auto [item, n] : after)
        if (!before.count(item) && n) lost[item] = -n;
      if (!lost.empty()) {
        ASSERT_TRUE(answering) << "units changed outside the command dialog at frame " << frame;
        ASSERT_EQ(lost.size(), 1u) << "frame " << frame;
        ASSERT_EQ(lost.begin()->first, cursorItem) << "frame " << frame;
        if (status.used.size() == used + 1) {
          EXPECT_EQ(lost.begin()->second, 1) << "a use at frame " << frame;
          ++uses;
        } else {
          EXPECT_EQ(lost.begin()->second, cursorCount) << "a discard at frame " << frame;
          ++discards;
        }
      }
      const std::string broken = Broken(status);
      ASSERT_EQ(broken, "") << "frame " << frame;
    }
    CMMenuMng::Close();
  }
  // The walk reached what it checks.
  EXPECT_GT(opened, 8);
  EXPECT_GT(uses + discards, 0);
}

}  // namespace
