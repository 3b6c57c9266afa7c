// The game heap: block layouts of low and high allocation, splitting and
// merging, the failure report, refused releases, a seeded model run, and the
// global operator new on top of it.
#include "core/CMHeapMng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/GuestMemory.h"

namespace {

constexpr uint32_t kHdr = CMHeapArena::kHeader;

// The heap's own size, owned by the test rather than carved from guest RAM.
uint8_t* Buffer() {
  // All arenas share this one buffer, and each starts afresh by writing over it, so only the
  // newest is valid. The 64-byte alignment lets tests check alignments up to 64 on plain offsets.
  alignas(64) static uint8_t buffer[kDefaultHeapSize];
  return buffer;
}

// The header lies directly below the payload, so stepping back kHdr bytes (12, by the sizes
// expected below) reaches it.
const CMHeapBlock& HeaderOf(const void* payload) {
  return *reinterpret_cast<const CMHeapBlock*>(static_cast<const uint8_t*>(payload) - kHdr);
}

// An offset from the arena's start and a block size that includes the header.
struct Span {
  size_t off;
  uint32_t size;
  bool operator==(const Span&) const = default;
};

// Keeps the order in which the arena links its blocks. CheckArena depends on that to see whether
// the list ascends.
std::vector<Span> FreeList(const CMHeapArena& a, const uint8_t* base) {
  std::vector<Span> out;
  a.ForEachFreeBlock([&](const uint8_t* b, uint32_t size) { out.push_back({size_t(b - base), size}); });
  return out;
}

// Every structural promise of the arena at once; returns "" when all hold.
std::string CheckArena(const CMHeapArena& a, const uint8_t* base) {
  std::vector<Span> blocks;
  uint64_t freeSum = 0, usedSum = 0;
  uint32_t usedCount = 0;
  std::vector<Span> free = FreeList(a, base);
  for (size_t i = 0; i < free.size(); i++) {
    freeSum += free[i].size;
    blocks.push_back(free[i]);
    if (i > 0 && free[i].off <= free[i - 1].off) return "free list not ascending";
    // Equality counts as a failure too: two free blocks that touch should have been merged into
    // one.
    if (i > 0 && free[i - 1].off + free[i - 1].size >= free[i].off) return "free blocks adjacent or overlapping";
  }
  a.ForEachUsedBlock([&](const uint8_t* b, uint32_t size) {
    usedSum += size;
    usedCount++;
    blocks.push_back({size_t(b - base), size});
  });
  if (freeSum != a.GetFreeBytes()) return "free bytes disagree with the free list";
  if (usedSum != a.GetUsedBytes() || usedCount != a.GetUsedCount()) return "used counters disagree";
  if (freeSum + usedSum != a.GetTotalSize()) return "free + used != total";
  // Sorted together, free and used blocks must tile the arena: each one starts where the last
  // ended, and the final one ends at the total size.
  std::sort(blocks.begin(), blocks.end(), [](const Span& x, const Span& y) { return x.off < y.off; });
  size_t at = 0;
  for (const Span& s : blocks) {
    if (s.off != at) return "blocks overlap or leave a hole at " + std::to_string(at);
    if (s.size < kHdr || s.size % 4 != 0) return "bad block size";
    at += s.size;
  }
  if (at != a.GetTotalSize()) return "blocks do not reach the end";
  return "";
}

class HeapArenaTest : public ::testing::Test {
 protected:
  uint8_t* base = Buffer();
  // Tests that build their own arena over `base` overwrite this one and must not use it
  // afterwards.
  CMHeapArena arena{base, kDefaultHeapSize};
  size_t Off(const void* p) const { return static_cast<const uint8_t*>(p) - base; }
};

TEST_F(HeapArenaTest, StartsAsOneFreeBlock) {
  EXPECT_EQ(arena.GetTotalSize(), kDefaultHeapSize);
  EXPECT_EQ(FreeList(arena, base), (std::vector<Span>{{0, kDefaultHeapSize}}));
  const auto& h = *reinterpret_cast<const CMHeapBlock*>(base);
  EXPECT_EQ(h.prev, 0u);
  EXPECT_EQ(h.next, 0u);
  EXPECT_EQ(arena.GetFreeBytes(), kDefaultHeapSize);
  EXPECT_EQ(arena.GetUsedBytes(), 0u);
  EXPECT_EQ(arena.GetUsedCount(), 0u);
  // The largest request is smaller than the block, because the allocation needs a header out of
  // it.
  EXPECT_EQ(arena.GetMaxFreeSize(), kDefaultHeapSize - kHdr);
}

TEST_F(HeapArenaTest, FirstHighAllocationLiesAtTheTop) {
  // The payload's start is the end minus the rounded size, moved down to the alignment. For 100
  // bytes at 16, end - 100 becomes end - 112. The block is then the 12-byte header, 100 bytes and
  // 12 of slack: 124.
  struct Case {
    uint32_t size, alignment;
    uint32_t payloadBelowEnd, blockSize;
  } cases[] = {
      {96, 16, 96, 108},   // fills the top exactly
      {100, 16, 112, 124}, // slack above the payload belongs to the block
      {1, 16, 16, 28},
      {5, 4, 8, 20},
      {64, 64, 64, 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    CMHeapArena a(base, kDefaultHeapSize);
    void* p = a.AllocHigh(c.size, c.alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Off(p), kDefaultHeapSize - c.payloadBelowEnd);
    EXPECT_EQ(HeaderOf(p).size, c.blockSize);
    // A high allocation is cut from the top of the free block, so the block keeps its place and
    // only shrinks.
    EXPECT_EQ(a.FreeHead(), base);
    EXPECT_EQ(FreeList(a, base), (std::vector<Span>{{0, kDefaultHeapSize - c.blockSize}}));
    EXPECT_EQ(a.GetUsedBytes(), c.blockSize);
    EXPECT_EQ(CheckArena(a, base), "");
  }
}

TEST_F(HeapArenaTest, LowAllocationLeavesAFrontGapThatCanStandAlone) {
  // A first 4-aligned block of `lead` bytes sets the next payload's misalignment.
  struct Case {
    uint32_t lead, alignment, gap;
  } cases[] = {
      {0, 16, 24},   // misaligned by 8: a gap of 8 is below a header, so 24
      {12, 16, 12},  // misaligned by 4: the gap of 12 stands as it is
      {4, 16, 20},
      {8, 16, 0},
      {48, 64, 56},
  };
  // With a lead of 4 the second block starts at 16 and its payload would lie at 28. Four bytes
  // would align it, but a gap must hold a header, so another 16 are added: the gap is 20 and the
  // payload lies at 48.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lead);
    CMHeapArena a(base, kDefaultHeapSize);
    void* first = a.AllocLow(c.lead, 4);
    ASSERT_EQ(Off(first), kHdr);
    const size_t second = kHdr + c.lead;
    void* p = a.AllocLow(32, c.alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Off(p) % c.alignment, 0u);
    EXPECT_EQ(Off(p), second + c.gap + kHdr);
    EXPECT_EQ(HeaderOf(p).size, 44u);
    std::vector<Span> expect;
    // Without a gap no empty block may appear in the free list.
    if (c.gap) expect.push_back({second, c.gap});
    expect.push_back({second + c.gap + 44, uint32_t(kDefaultHeapSize - second - c.gap - 44)});
    EXPECT_EQ(FreeList(a, base), expect);
    EXPECT_EQ(CheckArena(a, base), "");
  }
}

TEST_F(HeapArenaTest, SplitsOnlyWhenMoreThanAHeaderIsLeft) {
  constexpr uint32_t kBlock = 128;
  struct Case {
    uint32_t size;
    uint32_t blockSize;  // what the allocation takes
  } cases[] = {
      {116, 128},  // leaves 0
      {112, 128},  // leaves 4
      {104, 128},  // leaves 12: still whole
      {100, 112},  // leaves 16: split
      {97, 112},   // rounds to 100 first
  };
  // A request for 104 needs 116 of the 128 bytes. The 12 left over are no more than a header, so
  // they stay with the block. From 16 bytes up the rest becomes a free block.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    CMHeapArena a(base, kBlock);
    void* p = a.AllocLow(c.size, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Off(p), kHdr);
    EXPECT_EQ(HeaderOf(p).size, c.blockSize);
    EXPECT_EQ(a.GetFreeBlockCount(), c.blockSize == kBlock ? 0u : 1u);
    EXPECT_EQ(a.FreeHead(), c.blockSize == kBlock ? nullptr : base + c.blockSize);
    EXPECT_EQ(CheckArena(a, base), "");
  }
}

TEST_F(HeapArenaTest, HighAllocationMayShrinkTheFreeBlockToABareHeader) {
  CMHeapArena a(base, 128);
  // The payload would start at 20 and its header at 8, inside the free block's own 12 bytes.
  EXPECT_EQ(a.AllocHigh(108, 4), nullptr);  // would eat into the free block's header
  void* p = a.AllocHigh(104, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Off(p), 24u);
  EXPECT_EQ(FreeList(a, base), (std::vector<Span>{{0, 12}}));
  // A bare header still counts as a free block but offers no payload.
  EXPECT_EQ(a.GetMaxFreeSize(), 0u);
  EXPECT_EQ(a.GetFreeBlockCount(), 1u);
  EXPECT_EQ(a.AllocHigh(0, 4), nullptr);  // the free block must keep its header
  // A low allocation takes the free block over as a whole, header included, so zero payload bytes
  // fit in exactly 12.
  void* z = a.AllocLow(0, 4);             // but a low request may take the bare header
  EXPECT_EQ(Off(z), 12u);
  EXPECT_EQ(a.GetFreeBlockCount(), 0u);
  EXPECT_EQ(CheckArena(a, base), "");
}

TEST_F(HeapArenaTest, HighAllocationTriesTheHeadThenFromTheTopDown) {
  CMHeapArena a(base, 4096);
  void* low = a.AllocLow(1000, 4);          // [0, 1012)
  // Keeps the released block apart from the large one above it; without it they would merge and
  // the test would have no separate head.
  void* sep = a.AllocLow(100, 4);           // [1012, 1124)
  ASSERT_EQ(a.Free(low), 1u);               // free: [0,1012) head, [1124, 4096)
  void* p = a.AllocHigh(16, 16);
  EXPECT_LT(Off(p), 1012u);                 // the head fits, so it wins over the top
  void* q = a.AllocHigh(2000, 16);
  EXPECT_GT(Off(q), 1124u);                 // too big for the head: the highest block
  (void)sep;
  EXPECT_EQ(CheckArena(a, base), "");
}

TEST_F(HeapArenaTest, ReleasingThreeNeighboursInAnyOrderLeavesOneBlock) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    // Five blocks of 28 + 12 bytes fill the 200 exactly. The first and last stay in use, so the
    // three between them can merge only with each other, into 120 bytes from offset 40.
    CMHeapArena a(base, 200);
    void* p[5];
    for (void*& q : p) q = a.AllocLow(28, 4);  // five 40-byte blocks, no free block left
    ASSERT_EQ(a.GetFreeBlockCount(), 0u);
    for (int i : order) {
      EXPECT_EQ(a.Free(p[1 + i]), 1u);
      EXPECT_EQ(CheckArena(a, base), "");
    }
    EXPECT_EQ(FreeList(a, base), (std::vector<Span>{{40, 120}}));
    EXPECT_EQ(a.GetUsedCount(), 2u);
    // next_permutation covers all six orders only because the array starts out sorted.
    EXPECT_EQ(a.GetUsedBytes() + a.GetFreeBytes(), a.GetTotalSize());
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(HeapArenaTest, ReleaseInsertsInAddressOrderAndMovesTheHead) {
  CMHeapArena a(base, 1024);
  void* p[4];
  for (void*& q : p) q = a.AllocLow(100, 4);  // 112 each, then the rest
  // This block is free while both its neighbours are in use, so nothing merges and the next
  // release has to be linked in ahead of it.
  a.Free(p[2]);
  a.Free(p[0]);  // below the head: becomes the head
  EXPECT_EQ(a.FreeHead(), base);
  EXPECT_EQ(FreeList(a, base), (std::vector<Span>{{0, 112}, {224, 112}, {448, 1024 - 448}}));
  EXPECT_EQ(CheckArena(a, base), "");
}

TEST_F(HeapArenaTest, RefusesForeignPointersAndSecondReleases) {
  void* a1 = arena.AllocLow(64, 16);
  void* a2 = arena.AllocLow(64, 16);
  void* a3 = arena.AllocLow(64, 16);
  // Known zeros in the payload keep the pointer into its middle from meeting leftover bytes that
  // look like a header.
  std::memset(a3, 0, 64);
  ASSERT_EQ(arena.Free(a1), 1u);
  // From here a2's header lies inside a larger free block, and a second release of it must still
  // be recognised.
  ASSERT_EQ(arena.Free(a2), 1u);  // merges with a1's block
  uint8_t outside[64];
  struct Case {
    const char* what;
    void* p;
    const char* message;
  } cases[] = {
      {"released block", a1, "already released"},
      {"merged away", a2, "already released"},
      {"inside a live payload", static_cast<uint8_t*>(a3) + 16, "not a block of this heap"},
      {"misaligned", static_cast<uint8_t*>(a3) + 1, "not a block of this heap"},
      {"outside", outside + 32, "not a block of this heap"},
      {"below the start", base + 4, "not a block of this heap"},
  };
  // A refused release must leave the free list and the counters just as they were.
  const std::vector<Span> before = FreeList(arena, base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStderr();
    EXPECT_EQ(arena.Free(c.p), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.message), std::string::npos);
    EXPECT_EQ(FreeList(arena, base), before);
    EXPECT_EQ(arena.GetUsedCount(), 1u);
    EXPECT_EQ(CheckArena(arena, base), "");
  }
  testing::internal::CaptureStderr();
  // Null is refused as well, but without a message.
  EXPECT_EQ(arena.Free(nullptr), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(arena.Free(a3), 1u);
  EXPECT_EQ(arena.GetFreeBlockCount(), 1u);
}

TEST_F(HeapArenaTest, RejectsAlignmentsThatAreNotPowersOfTwo) {
  EXPECT_EQ(arena.AllocLow(16, 24), nullptr);
  EXPECT_EQ(arena.AllocHigh(16, 12), nullptr);
  void* p = arena.AllocLow(16, 1);  // below 4 means 4
  EXPECT_EQ(Off(p) % 4, 0u);
  EXPECT_EQ(arena.GetUsedCount(), 1u);
}

// Thousands of mixed requests against a model of the live blocks; the arena's
// structure is checked after every step and contents when a block goes back.
TEST_F(HeapArenaTest, SeededModelRunKeepsEveryInvariant) {
  // The fixed seed makes a failing step repeatable.
  std::mt19937 rng(20240611);
  struct Live {
    uint32_t size, alignment;
    uint8_t fill;
  };
  std::map<uint8_t*, Live> live;
  // The same payloads as the map's keys, kept in a vector so that one can be picked at random and
  // removed by swapping in the last.
  std::vector<uint8_t*> order;
  int failures = 0;
  for (int step = 0; step < 6000; step++) {
    SCOPED_TRACE(step);
    // Allocations slightly outnumber releases, so the heap fills up in time and the failure branch
    // runs.
    const bool alloc = order.empty() || rng() % 100 < 58;
    if (alloc) {
      const uint32_t alignment = 4u << (rng() % 5);  // 4..64
      const uint32_t size = rng() % 4 == 0 ? rng() % 200000 : rng() % 600;
      const bool low = rng() % 2;
      const uint32_t freeBefore = arena.GetFreeBytes(), countBefore = arena.GetUsedCount();
      auto* p = static_cast<uint8_t*>(low ? arena.AllocLow(size, alignment) : arena.AllocHigh(size, alignment));
      if (!p) {
        failures++;
        EXPECT_EQ(arena.GetFreeBytes(), freeBefore);
        EXPECT_EQ(arena.GetUsedCount(), countBefore);
      } else {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        // A block may be larger than asked for: it keeps the rounding, the slack from alignment
        // and any rest too small to split off.
        ASSERT_GE(HeaderOf(p).size, size + kHdr);
        const auto fill = static_cast<uint8_t>(rng());
        std::memset(p, fill, size);
        live[p] = {size, alignment, fill};
        order.push_back(p);
      }
    } else {
      const size_t i = rng() % order.size();
      uint8_t* p = order[i];
      order[i] = order.back();
      order.pop_back();
      const Live l = live[p];
      live.erase(p);
      // The contents are checked before the release, because afterwards the bytes belong to the
      // arena again.
      ASSERT_TRUE(std::all_of(p, p + l.size, [&](uint8_t b) { return b == l.fill; })) << "block overwritten";
      ASSERT_EQ(arena.Free(p), 1u);
    }
    ASSERT_EQ(arena.GetUsedCount(), live.size());
    const std::string problem = CheckArena(arena, base);
    ASSERT_EQ(problem, "");
  }
  EXPECT_GT(failures, 0) << "the run never filled the heap";
  for (uint8_t* p : order) ASSERT_EQ(arena.Free(p), 1u);
  // Once everything is returned, merging must have rebuilt the single block the arena began with.
  EXPECT_EQ(FreeList(arena, base), (std::vector<Span>{{0, kDefaultHeapSize}}));
}

// The arena's rules over a map of free blocks walked in address order, as
// the list itself is walked: the arena must give the same block every time.
class PlainWalk {
 public:
  PlainWalk(uintptr_t base, uint32_t size) : base_(base), size_(size) { free_[0] = size; }

  // Payload offsets, or -1 when nothing fits.
  int64_t AllocLow(uint32_t size, uint32_t alignment) {
    // The alignment is passed by reference, so a value below 4 is raised here for the code that
    // follows.
    if (!NormalAlign(alignment)) return -1;
    // The sum is taken in 64 bits, so a size near the 32-bit limit cannot wrap round and seem to
    // fit. Once it is known to be within the arena, the casts below lose nothing.
    const uint64_t need = Round4(size) + kHdr;
    if (need > size_) return -1;
    for (auto [b, s] : free_) {
      uint32_t gap = 0;
      // Alignment is measured on the real address, because an arena may start at an unaligned
      // place in the buffer.
      if (uint32_t mis = (base_ + b + kHdr) & (alignment - 1)) {
        gap = alignment - mis;
        while (gap < kHdr) gap += alignment;
      }
      if (s < need + gap) continue;
      const uint32_t c = b + gap;
      uint32_t csize = s - gap;
      // A gap stays behind as a free block at the old offset; otherwise the entry goes. Erasing
      // inside the loop is sound because b and s are copies and this pass always returns.
      if (gap) free_[b] = gap; else free_.erase(b);
      // The comparison is strict, so a rest of exactly one header stays inside the block.
      if (csize > need + kHdr) {
        free_[c + static_cast<uint32_t>(need)] = csize - static_cast<uint32_t>(need);
        csize = static_cast<uint32_t>(need);
      }
      used_[c] = csize;
      return c + kHdr;
    }
    return -1;
  }

  // The lowest block first, then from the highest down.
  int64_t AllocHigh(uint32_t size, uint32_t alignment) {
    if (!NormalAlign(alignment)) return -1;
    const uint64_t rounded = Round4(size);
    // Room is needed for two headers: the new block's, and the one the shrunken free block keeps.
    if (free_.empty() || rounded + 2 * kHdr > size_) return -1;
    auto tryBlock = [&](uint32_t b, uint32_t s) -> int64_t {
      if (s < rounded + 2 * kHdr) return -1;
      // For a free block of 256 bytes at an aligned start, 20 bytes at 16 go from 236 down to 224.
      // The header then lies at 212 and the block takes 44 bytes.
      const uintptr_t header = ((base_ + b + s - rounded) & ~uintptr_t{alignment - 1}) - kHdr;
      // Rounding down can eat the room the size check found. With 128 bytes, 100 at alignment 16
      // passes the check (124), but the payload falls to 16 and its header to 4, inside the free
      // block's header.
      if (header < base_ + b + kHdr) return -1;
      const auto n = static_cast<uint32_t>(header - base_);
      free_[b] = n - b;
      used_[n] = b + s - n;
      return n + kHdr;
    };
    if (int64_t p = tryBlock(free_.begin()->first, free_.begin()->second); p >= 0) return p;
    // Stops before the lowest block, which was tried first.
    for (auto it = free_.rbegin(); it != std::prev(free_.rend()); ++it)
      if (int64_t p = tryBlock(it->first, it->second); p >= 0) return p;
    return -1;
  }

  bool Free(uint32_t payload) {
    // Only the exact start of a live block is found, so second releases and pointers into a
    // payload are refused.
    auto u = used_.find(payload - kHdr);
    if (u == used_.end()) return false;
    // The offset and size are copied out, since the entry is erased on the next line.
    auto [b, size] = *u;
    used_.erase(u);
    auto it = free_.emplace(b, size).first;
    // The upper neighbour is absorbed first, so the size passed to the lower one already includes
    // it and all three join.
    if (auto next = std::next(it); next != free_.end() && b + it->second == next->first) {
      it->second += next->second;
      free_.erase(next);
    }
    if (it != free_.begin()) {
      if (auto prev = std::prev(it); prev->first + prev->second == b) {
        prev->second += it->second;
        free_.erase(it);
      }
    }
    return true;
  }

  std::vector<Span> FreeList() const {
    std::vector<Span> out;
    for (auto [b, s] : free_) out.push_back({b, s});
    return out;
  }
  uint32_t MaxFree() const {
    uint32_t m = 0;
    for (auto [b, s] : free_) m = std::max(m, s);
    return m > kHdr ? m - kHdr : 0;
  }
  size_t FreeCount() const { return free_.size(); }
  const std::map<uint32_t, uint32_t>& Used() const { return used_; }

 private:
  // Widening first matters: 0xFFFFFFFF rounds to 0x100000000 instead of wrapping to 0.
  static uint64_t Round4(uint32_t v) { return (uint64_t{v} + 3) & ~uint64_t{3}; }
  static bool NormalAlign(uint32_t& a) {
    if (a < 4) a = 4;
    return (a & (a - 1)) == 0;
  }
  uintptr_t base_;
  uint32_t size_;
  // Keyed by offset, so walking free_ is walking in address order, and each block's neighbours are
  // the entries next to it.
  std::map<uint32_t, uint32_t> free_, used_;  // offset -> block size
};

// Seeded runs of every request and release the game makes, some refused,
// over arenas from one word to thousands; every address is compared with the
// plain walk's, the whole free list now and then.
TEST(HeapArenaIndex, GivesTheBlockAPlainWalkGives) {
  struct Case {
    const char* what;
    uint32_t lead, size;     // the arena starts `lead` bytes into the buffer
    uint32_t maxSmall, maxLarge;  // request sizes; one in eight is large
    uint32_t maxAlignShift;  // alignments 4 << 0..shift, and now and then a malformed one
    int steps;
    int allocPercent;
  } cases[] = {
      {"one word, bare headers", 0, 600, 24, 60, 3, 4000, 55},
      {"many small holes", 4, 1 << 20, 64, 600, 4, 30000, 62},
      {"fills and drains", 8, 256 << 10, 400, 60000, 6, 20000, 55},
      {"wide alignments", 12, 512 << 10, 900, 5000, 10, 20000, 60},
      {"the game heap's size", 0, kDefaultHeapSize, 3000, 900000, 6, 20000, 58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t* buffer = Buffer() + c.lead;
    CMHeapArena arena(buffer, c.size);
    // The first free block of a new arena is its start, so the walk takes both its base and its
    // size from the arena itself.
    const uint8_t* base = arena.FreeHead();
    PlainWalk walk(reinterpret_cast<uintptr_t>(base), arena.GetTotalSize());
    std::mt19937 rng(c.size ^ c.lead);
    std::vector<uint32_t> live;      // payload offsets
    std::vector<uint32_t> released;  // recently released, to release again
    size_t maxFreeBlocks = 0;
    int lows = 0, highs = 0, refusals = 0;
    for (int step = 0; step < c.steps; step++) {
      SCOPED_TRACE(step);
      const uint32_t pick = rng() % 100;
      if (live.empty() || pick < static_cast<uint32_t>(c.allocPercent)) {
        const uint32_t size = rng() % 8 == 0 ? rng() % (c.maxLarge + 1) : rng() % (c.maxSmall + 1);
        uint32_t alignment = 4u << (rng() % (c.maxAlignShift + 1));
        if (rng() % 64 == 0) alignment = rng() % 3 == 0 ? 1 : 24;  // below 4, or not a power of two
        const bool low = rng() % 2;
        void* p = low ? arena.AllocLow(size, alignment) : arena.AllocHigh(size, alignment);
        const int64_t expect = low ? walk.AllocLow(size, alignment) : walk.AllocHigh(size, alignment);
        // A null from the arena has to match the walk's -1, so the two must agree on refusals as
        // well as on addresses.
        ASSERT_EQ(p ? static_cast<int64_t>(static_cast<uint8_t*>(p) - base) : -1, expect)
            << (low ? "low" : "high") << " size " << size << " alignment " << alignment;
        if (p) {
          live.push_back(static_cast<uint32_t>(expect));
          (low ? lows : highs)++;
        }
      } else if (pick < 97 || released.empty()) {
        const size_t i = rng() % live.size();
        const uint32_t off = live[i];
        live[i] = live.back();
        live.pop_back();
        ASSERT_TRUE(walk.Free(off));
        ASSERT_EQ(arena.Free(const_cast<uint8_t*>(base) + off), 1u);
        released.push_back(off);
        // Only the last 16 releases are kept, so second releases aim at blocks given back
        // recently.
        if (released.size() > 16) released.erase(released.begin());
      } else {
        // A second release, or a pointer into a block: refused unless the
        // block was handed out again meanwhile.
        uint32_t off = released[rng() % released.size()];
        // Half of these pointers are moved 4 to 32 bytes up, into the block or past it.
        if (rng() % 2) off += 4 * (1 + rng() % 8);
        // The walk knows whether the offset is a live payload by now. Releasing it would then be
        // legal and would leave `live` out of date, so such a step is skipped.
        const bool walkTakes = walk.Used().count(off - kHdr) != 0;
        testing::internal::CaptureStderr();
        const uint32_t got = walkTakes ? 1u : arena.Free(const_cast<uint8_t*>(base) + off);
        testing::internal::GetCapturedStderr();
        if (walkTakes) continue;  // a live block: its release is an ordinary one
        ASSERT_EQ(got, 0u);
        refusals++;
      }
      ASSERT_EQ(arena.GetFreeBlockCount(), walk.FreeCount());
      maxFreeBlocks = std::max(maxFreeBlocks, walk.FreeCount());
      // Block counts are compared at every step. The full lists take longer to walk, so they are
      // compared every 64 steps and at the end.
      if (step % 64 == 0 || step == c.steps - 1) {
        ASSERT_EQ(FreeList(arena, base), walk.FreeList());
        ASSERT_EQ(arena.GetMaxFreeSize(), walk.MaxFree());
      }
    }
    // These floors make sure the random mix really reached both directions, the refusals and a
    // fragmented arena.
    EXPECT_GT(lows, 100);
    EXPECT_GT(highs, 100);
    EXPECT_GT(refusals, 10);
    EXPECT_GT(maxFreeBlocks, 8u) << "the run never fragmented the arena";
    EXPECT_EQ(CheckArena(arena, base), "");
  }
}

#ifdef VOSK_SANITIZE
TEST_F(HeapArenaTest, UseAfterReleaseIsCaughtBySanitizer) {
  auto* p = static_cast<volatile uint8_t*>(arena.AllocLow(64, 16));
  void* keep = arena.AllocLow(64, 16);  // so the released block stays a block of its own
  p[10] = 1;
  arena.Free(const_cast<uint8_t*>(p));
  // The death statement runs in a child process, so the write never happens in this one and the
  // arena can be used further.
  EXPECT_DEATH(p[10] = 2, "use-after-poison");
  void* again = arena.AllocLow(64, 16);  // the same block comes back readable
  EXPECT_EQ(again, const_cast<uint8_t*>(p));
  p[10] = 3;
  (void)keep;
}
#endif

// ---- The heap object over the test buffer.

TEST(HeapMng, DirectionChoosesTheEnd) {
  CMHeapMngImp heap(Buffer(), kDefaultHeapSize);
  EXPECT_EQ(heap.direction.load(), 0u);
  EXPECT_EQ(heap.GetTotalSize(), kDefaultHeapSize);
  auto* low = static_cast<uint8_t*>(heap.Alloc(32, 16, 1));
  auto* high = static_cast<uint8_t*>(heap.Alloc(32, 16, 0));
  // A direction other than 1 takes the high end, not just 0.
  auto* other = static_cast<uint8_t*>(heap.Alloc(32, 16, 7));
  EXPECT_EQ(low, Buffer() + 32);  // a front gap of 4 is too small, so 20
  EXPECT_EQ(high, Buffer() + kDefaultHeapSize - 32);
  // The previous block's header starts 44 bytes below the end. A further 32 bytes down is end -
  // 76, which aligns to end - 80: 48 below `high`.
  EXPECT_EQ(other, high - 48);
  EXPECT_EQ(heap.GetUsedCount(), 3u);
  EXPECT_EQ(heap.Free(low) + heap.Free(high) + heap.Free(other), 3u);
  EXPECT_EQ(heap.Free(nullptr), 0u);
  EXPECT_EQ(heap.GetFreeBlockCount(), 1u);
  EXPECT_EQ(heap.GetFreeSize(), kDefaultHeapSize);
}

TEST(HeapMng, FailedAllocationReportsOnceAndChangesNothing) {
  CMHeapMngImp heap(Buffer(), kDefaultHeapSize);
  void* a = heap.Alloc(1000, 16, 1);
  void* b = heap.Alloc(1000, 16, 1);
  // The released block lies below b, apart from the free space above it, so the report has more
  // than one free block to count.
  heap.Free(a);
  const uint32_t count = heap.GetUsedCount(), free = heap.GetFreeSize(), blocks = heap.GetFreeBlockCount();
  const uint32_t largest = heap.GetMaxFreeSize();
  for (uint32_t dir : {0u, 1u}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(heap.Alloc(0x2000000, 16, dir), nullptr);
    // The report is compared character for character, spelling included, and as the whole of
    // stderr, so a second report would fail as well.
    char expect[256];
    std::snprintf(expect, sizeof expect,
                  "Heap Infomaction Free Count=%u\n未使用容量 %x %x \n0x2000000 Byte メモリー確保失敗\n", blocks, free,
                  largest);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expect);
    EXPECT_EQ(heap.GetUsedCount(), count);
    EXPECT_EQ(heap.GetFreeSize(), free);
    EXPECT_EQ(heap.GetFreeBlockCount(), blocks);
  }
  heap.Free(b);
}

TEST(HeapMng, AFullHeapFailsBothWays) {
  CMHeapMngImp heap(Buffer(), 256);
  // 244 bytes and a 12-byte header make exactly 256.
  ASSERT_NE(heap.Alloc(244, 4, 1), nullptr);  // the whole block
  EXPECT_EQ(heap.GetFreeBlockCount(), 0u);
  EXPECT_EQ(heap.GetMaxFreeSize(), 0u);
  for (uint32_t dir : {0u, 1u}) {
    testing::internal::CaptureStderr();
    // Even zero bytes need a header, and no block is left to hold one.
    EXPECT_EQ(heap.Alloc(0, 4, dir), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Heap Infomaction Free Count=0\n"), std::string::npos);
  }
}

// ---- The game heap and the global operator new.

TEST(GameHeap, LivesInGuestRam) {
  auto* heap = static_cast<CMHeapMngImp*>(GetHeapMng());
  EXPECT_EQ(GetHeapMng(), heap);
  EXPECT_GE(heap->GetTotalSize(), kDefaultHeapSize);
  EXPECT_TRUE(guest::Contains(heap->Block(), heap->GetTotalSize()));
  EXPECT_EQ(heap->GetUsedSize() + heap->GetFreeSize(), heap->GetTotalSize());
}

TEST(GameHeap, OperatorNewTakesGuestMemoryWithItsAlignment) {
  CMHeapMng* heap = GetHeapMng();
  const uint32_t count = heap->GetUsedCount();
  // Volatile, so the compiler cannot fold the new and delete pairs away.
  int* volatile one = new int(7);
  char* volatile many = new char[3];
  // The alignment is above the default for operator new, so this type goes through the overload
  // that takes one.
  struct alignas(64) Wide {
    char c[100];
  };
  Wide* volatile wide = new Wide;
  EXPECT_EQ(heap->GetUsedCount(), count + 3);
  EXPECT_TRUE(guest::Contains(one, sizeof *one));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(many) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
  delete one;
  delete[] many;
  delete wide;
  EXPECT_EQ(heap->GetUsedCount(), count);
}

TEST(GameHeap, DirectionFieldSteersOperatorNew) {
  CMHeapMng* heap = GetHeapMng();
  int* volatile high = new int[4];
  const uint32_t saved = heap->direction;
  heap->direction = 1;
  int* volatile low = new int[4];
  // The direction steers every operator new, so it is put back before the expectations, which may
  // allocate themselves.
  heap->direction = saved;
  EXPECT_LT(low, high);
  EXPECT_LT(reinterpret_cast<uint8_t*>(low), static_cast<const uint8_t*>(static_cast<CMHeapMngImp*>(heap)->Block()) +
                                                 heap->GetTotalSize() / 2);
  delete[] low;
  delete[] high;
}

TEST(GameHeap, NothrowNewReturnsNullWhenNothingFits) {
  testing::internal::CaptureStderr();
  // The size does not fit in 32 bits. The report shows 0xffffffff, so it was limited to the
  // largest value; cutting off the high bits would have left 0, which succeeds.
  void* p = ::operator new(size_t{1} << 33, std::nothrow);
  void* q = ::operator new[](0x7FFFFFF0, std::align_val_t{64}, std::nothrow);
  const std::string report = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(q, nullptr);
  EXPECT_NE(report.find("0xffffffff Byte"), std::string::npos);
  EXPECT_NE(report.find("0x7ffffff0 Byte"), std::string::npos);
}

TEST(GameHeapDeathTest, ExhaustionAndBadDeletesStop) {
  // This style starts the test program anew for each death test instead of only forking, which
  // suits a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(::operator delete(::operator new(size_t{1} << 31)), "operator new of 2147483648 bytes failed");
  EXPECT_DEATH(
      {
        int* volatile p = new int;
        delete p;
        delete p;
      },
      "already released");
  // A static object lies outside the heap, so its address was never a payload.
  static int notFromTheHeap;
  int* volatile foreign = &notFromTheHeap;
  EXPECT_DEATH(::operator delete(foreign), "not a block of this heap");
}

TEST(GameHeap, ThreadsAllocateSafely) {
  CMHeapMng* heap = GetHeapMng();
  std::vector<std::thread> threads;
  // Reserving before the count is read puts the vector's own storage into the count, so it does
  // not show up as a difference at the end.
  threads.reserve(4);
  const uint32_t count = heap->GetUsedCount();
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([t] {
      std::vector<std::vector<int>> keep;
      for (int i = 0; i < 2000; i++) {
        keep.emplace_back(1 + (i * 7 + t) % 50, i);
        // Each thread keeps at most 20 vectors of 1 to 50 ints and drops the oldest, so releases
        // from four threads mix with allocations.
        if (keep.size() > 20) keep.erase(keep.begin());
      }
    });
  }
  for (auto& th : threads) th.join();
  // A lost update to the heap's counters or list would show here, once all threads have joined and
  // their blocks are back.
  EXPECT_EQ(heap->GetUsedCount(), count);
  EXPECT_EQ(heap->GetUsedSize() + heap->GetFreeSize(), heap->GetTotalSize());
}

}  // namespace
