// The memory pools: the bump area's cursor rules and reference counting, the
// fixed pool's lists, the text buffer's limit and the record heap's arena.
#include "core/CMMemPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// ---- CMMemPool

class MemPoolTest : public ::testing::Test {
 protected:
  CMHeapMng* heap = GetHeapMng();
  CMMemPool pool;
};

TEST_F(MemPoolTest, FreshAreaIsClearAndNeverHandsOutItsStart) {
  // Leave garbage where the area is likely to land.
  auto* junk = static_cast<uint8_t*>(heap->Alloc(4096, 16, 0));
  std::memset(junk, 0xAB, 4096);
  heap->Free(junk);
  const uint32_t before = heap->GetUsedCount();

  pool.Create(4096, 16, "Gim16", false);
  EXPECT_EQ(heap->GetUsedCount(), before + 1);
  uint8_t* block = pool.GetBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(pool.GetEnd(), block + 4096);
  EXPECT_TRUE(std::all_of(block, block + 4096, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(pool.GetLiveCount(), 0);
  EXPECT_EQ(pool.Alloc(20), block + 16);
  EXPECT_EQ(pool.GetCursor(), block + 48);
  EXPECT_STREQ(pool.GetTag(), "Gim16");
}

TEST_F(MemPoolTest, RoundsToTheAlignmentAndStopsExactlyAtTheEnd) {
  pool.Create(128, 16, "Win16", true);
  uint8_t* block = pool.GetBlock();
  EXPECT_EQ(pool.Alloc(1), block + 16);
  EXPECT_EQ(pool.GetCursor(), block + 32);
  void* full = pool.Alloc(96);  // ends exactly at the end
  EXPECT_EQ(full, block + 32);
  EXPECT_EQ(pool.GetCursor(), pool.GetEnd());
  EXPECT_EQ(pool.Alloc(1), nullptr);
  EXPECT_EQ(pool.GetCursor(), pool.GetEnd());
  EXPECT_EQ(pool.GetLiveCount(), 2);

  CMMemPool tight;
  tight.Create(64, 4, "Win4", true);
  EXPECT_EQ(tight.Alloc(61), nullptr);  // one byte more than is left after the first unit
  EXPECT_EQ(tight.GetCursor(), tight.GetBlock() + 4);
  EXPECT_NE(tight.Alloc(60), nullptr);
  EXPECT_EQ(tight.GetCursor(), tight.GetEnd());
}

TEST_F(MemPoolTest, FreeRewindsOnlyInsideTheUsedPart) {
  pool.Create(1024, 16, "Win16", false);
  auto* a = static_cast<uint8_t*>(pool.Alloc(16));
  auto* b = static_cast<uint8_t*>(pool.Alloc(16));
  auto* c = static_cast<uint8_t*>(pool.Alloc(16));
  pool.Free(b);
  EXPECT_EQ(pool.GetCursor(), b);
  EXPECT_EQ(pool.Alloc(16), b);  // reuses the address
  pool.Free(c);                  // at the cursor, not below it
  EXPECT_EQ(pool.GetCursor(), b + 16);

  uint8_t outside[16];
  void* foreigns[] = {outside, pool.GetBlock() - 16, nullptr};
  for (void* foreign : foreigns) {
    pool.Free(foreign);
    EXPECT_EQ(pool.GetCursor(), b + 16);
  }
  EXPECT_EQ(pool.GetLiveCount(), 4 - 1 - 1 - 3);  // every Free counts, rewinding or not
  (void)a;
}

TEST_F(MemPoolTest, SharedCreateCountsReferencesAndChangesTheAlignment) {
  pool.Create(512, 4, "Win4", false);
  uint8_t* block = pool.GetBlock();
  const uint32_t used = heap->GetUsedCount();
  pool.Create(9999, 16, "Other", true);  // only counts and sets the alignment
  EXPECT_EQ(heap->GetUsedCount(), used);
  EXPECT_EQ(pool.GetBlock(), block);
  EXPECT_EQ(pool.GetRefCount(), 2u);
  EXPECT_EQ(pool.Alloc(1), block + 4);
  EXPECT_EQ(pool.GetCursor(), block + 20);  // 16 from now on
  EXPECT_STREQ(pool.GetTag(), "Other");
}

TEST_F(MemPoolTest, ReleaseReportsOutstandingAllocationsAtTheLastReference) {
  struct Case {
    int outstanding;
    uint32_t result;
  } cases[] = {{0, 1}, {1, 0}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outstanding);
    const uint32_t used = heap->GetUsedCount();
    CMMemPool p;
    p.Create(256, 16, "Win16", true);
    p.Create(256, 16, "Win16", true);
    void* kept[4];
    for (int i = 0; i < c.outstanding + 1; i++) kept[i] = p.Alloc(8);
    p.Free(kept[c.outstanding]);
    EXPECT_EQ(p.Release(), 1u);  // a reference remains
    EXPECT_NE(p.GetBlock(), nullptr);
    EXPECT_EQ(p.Release(), c.result);
    EXPECT_EQ(p.GetBlock(), nullptr);
    EXPECT_EQ(p.Alloc(8), nullptr);
    EXPECT_EQ(heap->GetUsedCount(), used);
    EXPECT_EQ(p.Release(), 1u);  // unmatched: nothing happens
  }
}

TEST_F(MemPoolTest, DestructorGivesTheAreaBack) {
  const uint32_t used = heap->GetUsedCount();
  {
    CMMemPool p;
    p.Create(2048, 16, "Win16", true);
    EXPECT_EQ(heap->GetUsedCount(), used + 1);
  }
  EXPECT_EQ(heap->GetUsedCount(), used);
}

TEST_F(MemPoolTest, TagAndAlignmentAreBounded) {
  testing::internal::CaptureStderr();
  pool.Create(256, 24, "LongerThanSeven", false);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("alignment 24"), std::string::npos);
  EXPECT_STREQ(pool.GetTag(), "LongerT");
  EXPECT_EQ(pool.GetAlignment(), 4u);
  EXPECT_EQ(pool.Alloc(1), pool.GetBlock() + 4);
}

TEST_F(MemPoolTest, AreaSmallerThanOneUnitHandsOutNothing) {
  pool.Create(2, 4, "tiny", true);
  EXPECT_EQ(pool.Alloc(1), nullptr);
  EXPECT_EQ(pool.GetLiveCount(), 0);
  EXPECT_EQ(pool.Release(), 1u);
}

TEST_F(MemPoolTest, LowAndHighEndAreas) {
  CMMemPool low, high;
  low.Create(256, 16, "lo", true);
  high.Create(256, 16, "hi", false);
  EXPECT_LT(low.GetBlock(), high.GetBlock());
}

// ---- CMFixedPool

TEST(FixedPool, TakesInAddressOrderAndGivesBackFirst) {
  CMHeapMng* heap = GetHeapMng();
  const uint32_t used = heap->GetUsedCount();
  CMFixedPool pool;
  pool.Create(40, 4);
  EXPECT_EQ(heap->GetUsedCount(), used + 1);
  uint8_t* e[4];
  for (auto& p : e) p = static_cast<uint8_t*>(pool.Take());
  for (int i = 1; i < 4; i++) EXPECT_EQ(e[i], e[0] + i * 48);
  EXPECT_EQ(pool.GetUsedCount(), 4u);
  EXPECT_EQ(pool.Take(), nullptr);  // empty: null, not a wild pointer
  EXPECT_EQ(pool.GetUsedCount(), 4u);

  pool.Give(e[2]);
  pool.Give(e[0]);
  pool.Give(nullptr);
  EXPECT_EQ(pool.GetUsedCount(), 2u);
  EXPECT_EQ(pool.Take(), e[0]);  // the free list is a stack
  EXPECT_EQ(pool.Take(), e[2]);
  pool.Give(e[1]);  // from the middle of the used list
  pool.Give(e[3]);
  pool.Give(e[0]);
  pool.Give(e[2]);
  EXPECT_EQ(pool.GetUsedCount(), 0u);
  for (int i = 0; i < 4; i++) EXPECT_NE(pool.Take(), nullptr);
  EXPECT_EQ(pool.Take(), nullptr);

  pool.FreeStorage();
  EXPECT_EQ(heap->GetUsedCount(), used);
  EXPECT_EQ(pool.Take(), nullptr);
}

TEST(FixedPool, RefusesElementsItDidNotHandOut) {
  CMFixedPool pool;
  pool.Create(16, 4);
  auto* a = static_cast<uint8_t*>(pool.Take());
  auto* b = static_cast<uint8_t*>(pool.Take());
  pool.Give(b);
  int local;
  void* bads[] = {b, a + 4, &local};
  for (void* bad : bads) {
    testing::internal::CaptureStderr();
    pool.Give(bad);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    EXPECT_EQ(pool.GetUsedCount(), 1u);
  }
  // The lists survived: three elements are still free, then none.
  for (int i = 0; i < 3; i++) EXPECT_NE(pool.Take(), nullptr);
  EXPECT_EQ(pool.Take(), nullptr);
}

// ---- CMStringPool

TEST(StringPool, AppendsUntilFullThenHandsBackAnEmptyString) {
  CMStringPool pool;
  EXPECT_STREQ(pool.Append("early"), "");  // no storage yet
  pool.Create(12);
  const char* a = pool.Append("tex");
  const char* b = pool.Append("model");  // 4 + 6 = 10 of 12
  EXPECT_STREQ(a, "tex");
  EXPECT_STREQ(b, "model");
  EXPECT_EQ(b, a + 4);
  const char* c = pool.Append("abc");  // would need 14
  EXPECT_STREQ(c, "");
  EXPECT_EQ(pool.GetUsed(), 10u);
  const char* d = pool.Append("z");  // exactly fills
  EXPECT_EQ(d, a + 10);
  EXPECT_EQ(pool.GetUsed(), 12u);
  EXPECT_STREQ(pool.Append(""), "");
  EXPECT_EQ(pool.GetUsed(), 12u);
  EXPECT_STREQ(a, "tex");
  pool.FreeStorage();
  EXPECT_STREQ(pool.Append("x"), "");
}

// ---- CMRecordHeap

TEST(RecordHeap, HeadersCountAgainstTheRecords) {
  CMHeapMng* heap = GetHeapMng();
  const uint32_t used = heap->GetUsedCount();
  {
    CMRecordHeap records(10);
    EXPECT_EQ(records.arena.GetTotalSize(), 1400u);
    EXPECT_EQ(records.arena.GetFreeBlockCount(), 1u);
    EXPECT_EQ(records.arena.FreeHead(), records.block);
    void* r[10];
    for (int i = 0; i < 9; i++) {
      r[i] = records.arena.AllocHigh(128, 4);  // 128 + 12 = one record
      ASSERT_NE(r[i], nullptr);
      EXPECT_EQ(static_cast<uint8_t*>(r[i]), records.block + 1400 - 128 - 140 * i);
    }
    EXPECT_EQ(records.arena.AllocHigh(128, 4), nullptr);  // the free block keeps its header
    EXPECT_EQ(records.arena.GetFreeBytes(), 140u);
    // A lone freed record cannot be taken again: the free block must keep its
    // header. Once its neighbour is free too, the top of the pair comes back.
    EXPECT_EQ(records.arena.Free(r[4]), 1u);
    EXPECT_EQ(records.arena.AllocHigh(128, 4), nullptr);
    EXPECT_EQ(records.arena.Free(r[3]), 1u);
    EXPECT_EQ(records.arena.AllocHigh(128, 4), r[3]);
    EXPECT_EQ(heap->GetUsedCount(), used + 1);
  }
  EXPECT_EQ(heap->GetUsedCount(), used);
}

}  // namespace
