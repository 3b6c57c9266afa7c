// Guest memory: address round trips, the uncached alias and range checks.
#include "platform/GuestMemory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GuestMemory, RoundTripsAcrossRamAndVram) {
  const uint32_t ram = guest::RamSize();
  for (uint32_t off : {0u, 4u, 0x1000u, ram / 2, ram - 4}) {
    uint8_t* p = guest::RamBase() + off;
    guest::GuestAddr a = guest::ToGuest(p);
    EXPECT_EQ(a, guest::kRamBase + off);
    EXPECT_EQ(guest::FromGuest<uint8_t>(a), p);
  }
  for (uint32_t off : {0u, guest::kVramSize - 4}) {
    uint8_t* p = guest::VramBase() + off;
    EXPECT_EQ(guest::ToGuest(p), guest::kVramBase + off);
    EXPECT_EQ(guest::FromGuest<uint8_t>(guest::kVramBase + off), p);
  }
}

// A range is valid up to the end of RAM or VRAM (the uncached alias as RAM)
// and no further: an invalid one converts to null.
TEST(GuestMemory, RangesAreValidUpToEachAreasEndAndNoFurther) {
  const uint32_t ram = guest::RamSize();
  struct Case {
    guest::GuestAddr addr;
    uint32_t size;
    bool valid;
  } cases[] = {
      {guest::kRamBase, ram, true},          // the whole of RAM
      {guest::kRamBase + ram - 4, 4, true},  // its last word
      {guest::kRamBase + ram, 0, true},      // nothing, at its end
      {(guest::kRamBase + ram - 4) | guest::kUncachedBit, 4, true},
      {guest::kVramBase + guest::kVramSize - 4, 4, true},
      {guest::kVramBase, guest::kVramSize, true},
      {0x00000010, 4, false},                             // below VRAM
      {guest::kVramBase + guest::kVramSize, 1, false},      // just past VRAM
      {guest::kVramBase + guest::kVramSize - 2, 4, false},  // straddles the VRAM end
      {guest::kRamBase - 4, 4, false},
      {guest::kRamBase + ram, 1, false},
      {guest::kRamBase + ram - 4, 8, false},
      {0xFFFFFFF0, 32, false},                    // wraps
      {guest::kRamBase + 16, 0xFFFFFFF8, false},  // a size that wraps the end past zero
      {(guest::kRamBase + ram - 4) | guest::kUncachedBit, 8, false},  // the alias straddles the RAM end
      {guest::kRamBase - 4, 8, false},                                 // straddles the RAM start
  };
  for (const Case& c : cases) {
    EXPECT_EQ(guest::IsValid(c.addr, c.size), c.valid) << std::hex << c.addr;
    uint8_t* const at = c.valid ? guest::VramBase() - guest::kVramBase + (c.addr & ~guest::kUncachedBit) : nullptr;
    EXPECT_EQ(guest::FromGuestRaw(c.addr, c.size), at) << std::hex << c.addr;
  }
  EXPECT_EQ(guest::ToGuest(guest::RamBase() + ram), guest::kRamBase + ram);
  int onStack = 0;
  EXPECT_FALSE(guest::Contains(&onStack));
  EXPECT_EQ(guest::FromGuest<int>(0), nullptr);
}

TEST(GuestMemory, UncachedAliasReadsTheSameWord) {
  auto* word = guest::FromGuest<uint32_t>(guest::kRamBase + 0x100);
  ASSERT_NE(word, nullptr);
  *word = 0xC0FFEE11u;
  auto* alias = guest::FromGuest<uint32_t>((guest::kRamBase + 0x100) | guest::kUncachedBit);
  EXPECT_EQ(alias, word);
  EXPECT_EQ(*alias, 0xC0FFEE11u);
}

TEST(GuestMemory, Ptr32IsFourBytesAndConvertsThroughTheHelper) {
  struct Record {
    uint32_t tag;
    Ptr32<uint32_t> next;
  };
  static_assert(sizeof(Record) == 8);
  auto* rec = static_cast<Record*>(guest::ReserveRam(sizeof(Record) + 4, 4, "test record"));
  ASSERT_NE(rec, nullptr);
  auto* target = reinterpret_cast<uint32_t*>(rec + 1);
  *target = 77;
  rec->next = target;
  EXPECT_EQ(rec->next.addr, guest::ToGuest(target));
  EXPECT_EQ(*rec->next, 77u);
  Ptr32<uint32_t> null;
  EXPECT_FALSE(null);
  EXPECT_EQ(null.get(), nullptr);
}

}  // namespace

namespace {

TEST(GuestMemory, AreasFromTheTopStayClearOfTheBottom) {
  const uint32_t before = guest::UnreservedRam();
  auto* low = static_cast<uint8_t*>(guest::ReserveRam(0x1000, 16, "low test area"));
  auto* high = static_cast<uint8_t*>(guest::ReserveRamHigh(0x1000, 64, "high test area"));
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  EXPECT_LT(low + 0x1000, high);
  EXPECT_EQ(guest::ToGuest(high) % 64, 0u);
  EXPECT_LE(guest::ToGuest(high) + 0x1000, guest::kRamBase + guest::RamSize());
  EXPECT_LE(guest::UnreservedRam(), before - 0x2000);
  EXPECT_TRUE(guest::OverlapsReserved(guest::ToGuest(high) + 0xFFF, 4));
  EXPECT_TRUE(guest::OverlapsReserved(guest::ToGuest(low), 1));
  EXPECT_FALSE(guest::OverlapsReserved(guest::kVramBase, 0x100));
  // Nothing carves the last free byte below the high areas.
  EXPECT_FALSE(guest::OverlapsReserved(guest::ToGuest(high) - 0x10, 0x10));
  EXPECT_EQ(guest::ReserveRamHigh(guest::UnreservedRam() + 1, 16, "too big"), nullptr);
}

}  // namespace
