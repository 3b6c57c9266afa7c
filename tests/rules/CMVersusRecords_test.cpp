// The versus profile and the trade offers: slots per side, names from the
// peer cut to their field, the time setting, and the peer's chains.
#include "rules/CMVersusRecords.h"

#include <gtest/gtest.h>

#include <string>

#include "SaveDouble.h"
#include "rules/TechniqueTable.h"

namespace {

using VersusRecordsTest = SaveTest;

// Reads the name back by the field's own rule: a zero ends it unless the unit before is 4 or 5,
// since a zero there is that code's argument. The bound of 16 stops the loop if no terminator is
// found.
std::u16string ProfileName() {
  const uint16_t* n = GetVersusProfileName();
  std::u16string s;
  for (int i = 0; i < 16; ++i) {
    if (n[i] == 0 && (s.empty() || (s.back() != 4 && s.back() != 5))) break;
    s.push_back(n[i]);
  }
  return s;
}

TEST_F(VersusRecordsTest, ThreeOffersASideAndRemovalMovesTheRestUp) {
  EXPECT_FALSE(AddTradeOffer(0, 3)) << "no record";
  CreateTradeOffers();
  EXPECT_TRUE(AddTradeOffer(0, 3));
  EXPECT_TRUE(AddTradeOffer(0, 4));
  EXPECT_TRUE(AddTradeOffer(0, 5));
  EXPECT_FALSE(AddTradeOffer(0, 6));
  EXPECT_TRUE(AddTradeOffer(7, 9)) << "any other side is side 1";
  // Side 1 begins at byte 5, right behind the three bytes of side 0 at 2 to 4.
  EXPECT_EQ(GetTradeOffers()[5], 9);
  // Slots hold 3, 4, 5 here and 4, 5, 0 afterwards, so slot 2 is empty when it is removed next,
  // and slot 3 is past the side's end. Both are refused.
  EXPECT_TRUE(RemoveTradeOffer(0, 0));
  EXPECT_EQ(GetTradeOffer(0, 0), 4);
  EXPECT_EQ(GetTradeOffer(0, 1), 5);
  EXPECT_EQ(GetTradeOffer(0, 2), 0);
  EXPECT_FALSE(RemoveTradeOffer(0, 2));
  EXPECT_FALSE(RemoveTradeOffer(0, 3));
  EXPECT_EQ(GetTradeOffers()[2], 4) << "side 0 in bytes 2..4";
}

TEST_F(VersusRecordsTest, NamesKeepCodesWithTheirArgumentAndStopAtFifteenUnits) {
  const uint16_t a[] = {'A', 0};
  EXPECT_FALSE(SetVersusProfileName(a)) << "no profile";
  CreateVersusProfile();
  EXPECT_EQ(GetVersusProfileValue(), 99);
  // Twenty letters are cut to 15. With 14 letters and a code, the argument would need the 16th
  // unit, so the code is dropped as well. A code that ends the name without an argument is dropped
  // too.
  struct Case {
    std::u16string name, stored;
  } cases[] = {
      {std::u16string(u"Ab\x0004\x0003z", 5), std::u16string(u"Ab\x0004\x0003z", 5)},
      {u"ABCDEFGHIJKLMNOPQRST", u"ABCDEFGHIJKLMNO"},
      {std::u16string(u"ABCDEFGHIJKLMN\x0004\x0001", 16), u"ABCDEFGHIJKLMN"},
      {std::u16string(u"Xy\x0005", 3), u"Xy"},
  };
  for (const Case& c : cases) {
    std::u16string z = c.name;
    z.push_back(0);
    ASSERT_TRUE(SetVersusProfileName(reinterpret_cast<const uint16_t*>(z.c_str())));
    EXPECT_EQ(ProfileName(), c.stored);
    // Bytes 30 and 31 are the last of the 16 units and must stay zero even after the 20-letter
    // name.
    EXPECT_EQ(GetVersusProfile()[30] | GetVersusProfile()[31], 0) << "the terminator stays in the field";
  }
  EXPECT_FALSE(SetVersusProfileName(reinterpret_cast<const uint16_t*>(u"")));
  FreeVersusProfile();
  EXPECT_EQ(GetVersusProfileValue(), -1);
}

TEST_F(VersusRecordsTest, TheTimeSettingGivesTheLimitAndAPeersLargeValueNone) {
  CreateVersusProfile();
  const int32_t limits[] = {9000, 5400, 1800, -1, -1, -1};
  // Settings 0 to 2 select a limit. From 3 up, including 255 from a peer, the answer is -1 for no
  // limit, so the byte must never be used as an index unchecked.
  const uint8_t settings[] = {0, 1, 2, 3, 4, 255};
  for (int i = 0; i < 6; ++i) {
    GetVersusProfile()[versusprofile::kTimeSetting] = settings[i];
    EXPECT_EQ(GetVersusTimeLimit(), limits[i]);
  }
}

TEST_F(VersusRecordsTest, APeersChainNumberPastTheTableLeavesTheSlot) {
  AttachChainTable();
  CTCharStatus p(kPlayerTypeId, 0);
  CreateVersusProfile();
  // A chain slot takes two bytes, so both are compared: a half-written slot would name a different
  // chain.
  const uint8_t before0 = p.chainSlots[0], before1 = p.chainSlots[1];
  for (int32_t global : {55, 200, 255, -1}) {
    p.SetChainSlot(0, global);
    EXPECT_EQ(p.chainSlots[0], before0) << global;
    EXPECT_EQ(p.chainSlots[1], before1) << global;
  }
  DetachChainTable();
}

}  // namespace
