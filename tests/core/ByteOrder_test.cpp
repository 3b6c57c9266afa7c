// Little-endian words read and written in place and appended, against bytes
// laid out by hand: the game's readers and the tools' writers share these,
// so a fault here would agree with itself in every round trip.
#include "core/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tools/writers/ByteAppend.h"

namespace {

TEST(ByteOrder, WordsReadLowByteFirstWithoutSignExtension) {
  const uint8_t bytes[] = {0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x92};
  EXPECT_EQ(ReadLe16(bytes), 0x1234u);
  EXPECT_EQ(ReadLe16(bytes + 2), 0xFFFEu);
  EXPECT_EQ(ReadLe32(bytes), 0xFFFE1234u);
  EXPECT_EQ(ReadLe32(bytes + 4), 0x92345678u);
  const uint8_t one[] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f
  EXPECT_EQ(ReadLeFloat(one), 1.0f);
}

TEST(ByteOrder, WritingAndAppendingGiveTheSameBytes) {
  struct Case {
    uint32_t value;
    std::vector<uint8_t> le16, le32;
  } cases[] = {
      {0x00001234u, {0x34, 0x12}, {0x34, 0x12, 0x00, 0x00}},
      {0x9234ABCDu, {0xCD, 0xAB}, {0xCD, 0xAB, 0x34, 0x92}},  // 16 bits: the low half only
      {0xFFFFFFFFu, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    uint8_t in[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    WriteLe16(in, c.value);
    EXPECT_EQ(std::vector<uint8_t>(in, in + 2), c.le16);
    EXPECT_EQ(in[2], 0xAA) << "nothing past the word";
    WriteLe32(in, c.value);
    EXPECT_EQ(std::vector<uint8_t>(in, in + 4), c.le32);
    std::vector<uint8_t> out = {0x01};
    writers::AppendLe16(out, c.value);
    writers::AppendLe32(out, c.value);
    std::vector<uint8_t> want = {0x01};
    want.insert(want.end(), c.le16.begin(), c.le16.end());
    want.insert(want.end(), c.le32.begin(), c.le32.end());
    EXPECT_EQ(out, want);
  }
  const std::vector<uint8_t> minusTwo = {0x00, 0x00, 0x00, 0xC0};  // -2.0f
  uint8_t in[4];
  WriteLeFloat(in, -2.0f);
  EXPECT_EQ(std::vector<uint8_t>(in, in + 4), minusTwo);
  std::vector<uint8_t> out;
  writers::AppendLeFloat(out, -2.0f);
  EXPECT_EQ(out, minusTwo);
}

}  // namespace
