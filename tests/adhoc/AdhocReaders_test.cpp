// What a peer sends is read into the candidate, the group names and the
// versus profile; nothing is read past what arrived.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "adhoc/CMAdhoc.h"
#include "rules/CMVersusRecords.h"

namespace {

// Stops at the first zero unit or after 16, so a full profile without a terminator is not overrun,
// and a profile with no name gives an empty string.
std::u16string ProfileName() {
  const uint16_t* n = GetVersusProfileName();
  std::u16string s;
  for (int i = 0; i < 16 && n[i]; ++i) s.push_back(static_cast<char16_t>(n[i]));
  return s;
}

// Only the low byte of each unit is written, so the text must stay below 0x100. A unit needs both
// its bytes inside `size`: with 33, sixteen units fit and byte 32 is left for the caller to set as
// the level.
std::vector<uint8_t> Utf16(const std::u16string& s, size_t size) {
  std::vector<uint8_t> b(size, 0);
  for (size_t i = 0; i < s.size() && 2 * i + 1 < size; ++i) b[2 * i] = static_cast<uint8_t>(s[i]);
  return b;
}

class Readers : public ::testing::Test {
 protected:
  void SetUp() override { CreateVersusProfile(); }
  void TearDown() override { FreeVersusProfile(); }
};

TEST_F(Readers, HelloNamesTheCandidateAndTheProfile) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    std::u16string text;     // the candidate's hello as units
    std::u16string profile;  // empty: untouched
  } cases[] = {
      {"empty", {}, u"Unknown Player", u""},
      {"a name and a level", [] { auto b = Utf16(u"Rin", 33); b[32] = 9; return b; }(), u"Rin", u"Rin"},
      // Sixteen units with no terminator: the profile gets fifteen.
      {"no terminator", Utf16(u"ABCDEFGHIJKLMNOP", 32), u"ABCDEFGHIJKLMNOP", u"ABCDEFGHIJKLMNO"},
      {"one odd byte", {'Q'}, u"Q", u""},
      {"all 129 bytes without a zero", std::vector<uint8_t>(129, 'x'), u"Unknown Player", u""},
  };
  for (const Case& c : cases) {
    // Renews the profile the fixture made, so a name left by the case before cannot pass for one
    // read from this data.
    FreeVersusProfile();
    CreateVersusProfile();
    adhoc::Candidate cand;
    adhoc::ReadHello(&cand, c.data.data(), static_cast<int>(c.data.size()));
    std::u16string text;
    // Two bytes make a unit, low byte first, up to the first zero unit or the end of the hello.
    // The lone 'Q' (0x51) has to be followed by a zero byte to come out as 0x0051.
    for (size_t i = 0; i + 1 < cand.hello.size() && (cand.hello[i] || cand.hello[i + 1]); i += 2)
      text.push_back(static_cast<char16_t>(cand.hello[i] | cand.hello[i + 1] << 8));
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_EQ(ProfileName(), c.profile) << c.what;
  }
}

TEST_F(Readers, RequestAndAcceptLengths) {
  std::array<char, 8> group{};
  // 41 zero bytes: eight for the group name, 32 for the player name and the last for the value.
  std::vector<uint8_t> req = Utf16(u"", 41);
  std::memcpy(req.data(), "VMABCDEF", 8);
  const std::vector<uint8_t> name = Utf16(u"Kai", 32);
  std::memcpy(req.data() + 8, name.data(), 32);
  req[40] = 5;
  // The buffer holds a whole request either way; the length alone makes this one fail, and the
  // group must stay as it was.
  EXPECT_FALSE(adhoc::ReadRequest(req.data(), 40, &group)) << "40 bytes are not a request";
  EXPECT_EQ(group[0], 0);
  ASSERT_TRUE(adhoc::ReadRequest(req.data(), 41, &group));
  EXPECT_EQ(std::string(group.data(), 8), "VMABCDEF");
  EXPECT_EQ(ProfileName(), u"Kai");
  EXPECT_EQ(GetVersusProfileValue(), 5);

  struct Case {
    int length;
    std::string group;
  } accepts[] = {{0, std::string("Unknown\0", 8)}, {3, std::string("VMA\0\0\0\0\0", 8)}, {8, "VMABCDEF"},
                 {9, std::string("Unknown\0", 8)}};
  const uint8_t data[9] = {'V', 'M', 'A', 'B', 'C', 'D', 'E', 'F', 'G'};
  for (const Case& c : accepts) {
    // The filler shows which bytes ReadAccept writes: with length 3 it has to put zeros over the
    // five after "VMA", or a 'z' would remain.
    group.fill('z');
    adhoc::ReadAccept(data, c.length, &group);
    EXPECT_EQ(std::string(group.data(), 8), c.group) << c.length;
  }
}

TEST(AdhocPacket, HeaderLengthMustMatchTheDatagram) {
  // The first word, low byte first, is 12: the eight header bytes and the four of payload, which
  // is the whole datagram.
  const uint8_t p[12] = {12, 0, 0, 0, 7, 0, 0, 0, 'a', 'b', 'c', 'd'};
  uint8_t out[4] = {};
  EXPECT_EQ(adhoc::ReadPacket(p, 12, out, 4), 4);
  EXPECT_EQ(out[3], 'd');
  EXPECT_EQ(adhoc::ReadPacket(p, 12, out, 2), 2) << "cut to the destination";
  // Eleven bytes arrived where the header says 12; the seven below do not even fill a header.
  EXPECT_EQ(adhoc::ReadPacket(p, 11, out, 4), -1);
  EXPECT_EQ(adhoc::ReadPacket(p, 7, out, 4), -1);
}

// The first pair differs in byte 0 alone and counts as equal. In the second, byte 1 decides (2
// over 1) although the later bytes are smaller.
TEST(AdhocPacket, CompareMacLooksAtTheLastFiveBytes) {
  EXPECT_EQ(adhoc::CompareMac({9, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}), 0);
  EXPECT_EQ(adhoc::CompareMac({0, 2, 0, 0, 0, 0}, {0, 1, 9, 9, 9, 9}), 1);
  EXPECT_EQ(adhoc::CompareMac({0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 6}), -1);
}

}  // namespace
