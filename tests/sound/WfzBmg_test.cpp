// The buffer manager: ring arithmetic, references and callbacks, alignment,
// and two threads passing data through one ring.
#include "sound/wfz/WfzBmg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "WfzCapture.h"

namespace {

using wfztest::Library;
using wfztest::PrintCapture;

// One entry per release callback, kept in call order so a test can check both the count and the
// arguments.
struct Call {
  void* base;
  uint32_t size;
};
std::vector<Call> g_calls;
void Record(void* base, uint32_t size) { g_calls.push_back({base, size}); }

TEST(WfzBmg, RingArithmetic) {
  Library lib;
  std::vector<uint8_t> mem(100);
  const int32_t id = wfzBmgAlloc(mem.data(), 100, nullptr);
  ASSERT_GE(id, 0);
  std::vector<uint8_t> src(100);
  for (int i = 0; i < 100; ++i) src[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(wfzBmgWrite(id, src.data(), 90), 90);
  std::vector<uint8_t> dst(100);
  ASSERT_EQ(wfzBmgRead(id, dst.data(), 50), 50);
  EXPECT_EQ(std::memcmp(dst.data(), src.data(), 50), 0);

  // After 90 bytes in and 50 out, the head is at 90 and the tail at 50. So 40 bytes are held and
  // 60 are free, but only 10 of the free bytes lie before the ring's end.
  struct Row {
    const char* what;
    uint32_t got, want;
  } rows[] = {
      {"free", wfzBmgGetFree(id), 60},
      {"linear free", wfzBmgGetLinearFree(id), 10},
      {"left", wfzBmgGetLeft(id), 40},
      {"linear left", wfzBmgGetLinearLeft(id), 40},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;

  // 30 bytes: 10 to the end, 20 to the start.
  const uint8_t more[30] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214,
                            215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229};
  EXPECT_EQ(wfzBmgWrite(id, more, 30), 30);
  EXPECT_EQ(mem[90], 200);
  EXPECT_EQ(mem[99], 209);
  EXPECT_EQ(mem[0], 210);
  EXPECT_EQ(mem[19], 229);
  EXPECT_EQ(wfzBmgGetHead(id), mem.data() + 20);
  EXPECT_EQ(wfzBmgGetTail(id), mem.data() + 50);
  // 40 + 30 bytes are held, of which 100 - 50 = 50 can be read before the wrap.
  EXPECT_EQ(wfzBmgGetLeft(id), 70u);
  EXPECT_EQ(wfzBmgGetLinearLeft(id), 50u);
  // Reading everything crosses the wrap the same way.
  ASSERT_EQ(wfzBmgRead(id, dst.data(), 100), 70);
  // Asking for 100 yields the 70 held: the 40 left over from the first write, then the 30 new
  // ones.
  EXPECT_EQ(std::memcmp(dst.data(), src.data() + 50, 40), 0);
  EXPECT_EQ(std::memcmp(dst.data() + 40, more, 30), 0);
  EXPECT_EQ(wfzBmgRead(id, dst.data(), 10), 0);
  EXPECT_EQ(wfzBmgWrite(id, src.data(), 0), 0);
  EXPECT_EQ(wfzBmgWrite(id, src.data(), -4), 0);
}

TEST(WfzBmg, IncAndDecAreCutToTheLinearSpace) {
  Library lib;
  std::vector<uint8_t> mem(100);
  const int32_t id = wfzBmgAlloc(mem.data(), 100, nullptr);
  struct Case {
    int32_t n, taken;
    uint32_t head;
  } inc[] = {{-5, 0, 0}, {0, 0, 0}, {70, 70, 70}, {50, 30, 0}, {1, 0, 0}};
  // The cases build on each other. 70 moves the head to 70, 50 is cut to the 30 left before the
  // end and wraps the head to 0, and the last finds the ring full.
  for (const Case& c : inc) {
    EXPECT_EQ(wfzBmgIncBuf(id, c.n), c.taken) << c.n;
    EXPECT_EQ(wfzBmgGetHead(id) - mem.data(), c.head) << c.n;
  }
  EXPECT_EQ(wfzBmgGetFree(id), 0u);
  EXPECT_EQ(wfzBmgDecBuf(id, -1), 0);
  EXPECT_EQ(wfzBmgDecBuf(id, 60), 60);
  EXPECT_EQ(wfzBmgDecBuf(id, 60), 40);  // only to the end of the ring
  EXPECT_EQ(wfzBmgGetLeft(id), 0u);
}

TEST(WfzBmg, ReferencesCallbacksAndTermination) {
  PrintCapture cap;
  // The list is global, so it must start empty for the counts below to hold.
  g_calls.clear();
  {
    // The inner scope makes the library terminate before the final checks, while the capture is
    // still installed.
    Library lib;
    std::vector<uint8_t> mem(64);
    const int32_t id = wfzBmgAlloc(mem.data(), 64, Record);
    EXPECT_EQ(wfzBmgGetRefCount(id), 1u);
    EXPECT_EQ(wfzBmgLock(id), 1);
    // The lock added a second reference, so this free only drops one. The callback runs at the
    // next free, when the last reference goes.
    wfzBmgFree(id);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(wfzBmgGetSize(id), 64u);  // still alive
    wfzBmgFree(id);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].base, mem.data());
    EXPECT_EQ(g_calls[0].size, 64u);
    // Gone: a warning naming the operation, and nothing done.
    cap.Take();
    EXPECT_EQ(wfzBmgGetSize(id), 0u);
    wfzBmgFree(id);
    EXPECT_NE(cap.Take().find(") : wfzBmg(Free) unknown ID ("), std::string::npos);
    EXPECT_EQ(g_calls.size(), 1u);

    // Memory the manager allocated: the callback receives null.
    const int32_t own = wfzBmgAlloc(nullptr, 256, Record);
    ASSERT_GE(own, 0);
    EXPECT_NE(wfzBmgGetBuf(own), nullptr);
    wfzBmgFree(own);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].base, nullptr);
    EXPECT_EQ(g_calls[1].size, 256u);

    // Termination releases what is still in use, one reference each round.
    const int32_t held = wfzBmgAlloc(mem.data(), 32, Record);
    // Two references are outstanding at termination, yet the callback count rises only from 2 to
    // 3.
    wfzBmgLock(held);
  }
  ASSERT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(g_calls[2].size, 32u);
}

TEST(WfzBmg, SlotsRunOut) {
  PrintCapture cap;
  Library lib("wfz-bmg-nslot=2");
  uint8_t mem[16];
  EXPECT_GE(wfzBmgAlloc(mem, 16, nullptr), 0);
  EXPECT_GE(wfzBmgAlloc(mem, 16, nullptr), 0);
  cap.Take();
  EXPECT_EQ(wfzBmgAlloc(mem, 16, nullptr), -1);
  EXPECT_NE(cap.Take().find(") : empty buffer slot ("), std::string::npos);
  // The refused allocation leaves the used count at 2.
  EXPECT_EQ(wfzBmgCountUsed(nullptr, 0), 2);
}

TEST(WfzBmg, EndOfDataAndAlignment) {
  Library lib;
  uint8_t mem[40];
  const int32_t id = wfzBmgAlloc(mem, 40, nullptr);
  wfzBmgWrite(id, "abcdef", 6);
  wfzBmgWriteTerm(id);
  // Finished needs both the end mark and an empty ring.
  EXPECT_EQ(wfzBmgIsFinished(id), 0);  // bytes remain
  char out[6];
  wfzBmgRead(id, out, 6);
  EXPECT_EQ(wfzBmgIsFinished(id), 1);

  // Memory at ...010 with 1000 bytes, aligned to 64: base ...040, 896 bytes.
  alignas(4096) static uint8_t page[2048];
  // The range ends at 0x10 + 1000 = 0x3F8. From 0x40 that leaves 952 bytes, cut to 14 units of 64,
  // or 896.
  const int32_t a = wfzBmgAlloc(page + 0x10, 1000, nullptr);
  wfzBmgAlignBuf(a, 64);
  EXPECT_EQ(wfzBmgGetBuf(a), page + 0x40);
  EXPECT_EQ(wfzBmgGetSize(a), 896u);
  // Too little memory for one aligned unit leaves nothing usable.
  const int32_t tiny = wfzBmgAlloc(page + 1, 20, nullptr);
  wfzBmgAlignBuf(tiny, 64);
  EXPECT_EQ(wfzBmgGetSize(tiny), 0u);
  EXPECT_EQ(wfzBmgWrite(tiny, "x", 1), 0);
}

// The FNV-1a step. The hash is carried between calls, so writer and reader may split the same
// bytes differently and still agree.
uint64_t Checksum(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

TEST(WfzBmg, TwoThreadsPassTenMegabytes) {
  Library lib;
  std::vector<uint8_t> ring(4096);
  const int32_t id = wfzBmgAlloc(ring.data(), 4096, nullptr);
  constexpr size_t kTotal = 10u << 20;
  uint64_t sent = 14695981039346656037ull, got = sent;
  std::thread writer([&] {
    // Neither 1000 nor the reader's 777 divides 4096, so the wrap falls at changing places within
    // the chunks.
    uint8_t chunk[1000];
    uint32_t x = 12345;
    for (size_t done = 0; done < kTotal;) {
      const size_t n = std::min(sizeof chunk, kTotal - done);
      for (size_t i = 0; i < n; ++i) chunk[i] = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
      sent = Checksum(sent, chunk, n);
      // A write may take only part of the chunk when the ring is nearly full, so the loop resumes
      // at the first byte not taken.
      for (size_t off = 0; off < n;) {
        const int32_t w = wfzBmgWrite(id, chunk + off, static_cast<int32_t>(n - off));
        off += w;
        if (!w) std::this_thread::yield();
      }
      done += n;
    }
    // This must follow the last byte, or the reader could find the ring briefly empty and stop
    // early.
    wfzBmgWriteTerm(id);
  });
  std::thread reader([&] {
    uint8_t chunk[777];
    while (!wfzBmgIsFinished(id)) {
      // Zero here only means that nothing is waiting yet; the loop condition decides the end.
      const int32_t r = wfzBmgRead(id, chunk, sizeof chunk);
      if (r) {
        got = Checksum(got, chunk, r);
      } else {
        std::this_thread::yield();
      }
    }
  });
  // Each thread updates its own checksum, so both must be joined before the two are compared.
  writer.join();
  reader.join();
  EXPECT_EQ(got, sent);
  EXPECT_EQ(wfzBmgGetLeft(id), 0u);
}

}  // namespace
