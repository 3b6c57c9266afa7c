// The system unit: start-up and shut-down, the configuration text, the slot
// pool, the pitch conversion, the register block, hooks and messages.
#include "sound/wfz/WfzSys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "WfzCapture.h"
#include "sound/wfz/WfzBmg.h"
#include "sound/wfz/WfzPool.h"
#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzRes.h"

namespace {

using wfztest::Library;
using wfztest::PrintCapture;

// A plain substring search, so the expected messages can leave out the source line numbers printed
// inside them.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(WfzSys, InitTwiceAndTermTwiceReportAndKeepTheFirst) {
  PrintCapture cap;
  ASSERT_EQ(wfzSysInit(nullptr), 1);
  std::string out = cap.Take();
  EXPECT_TRUE(Has(out, "=== WFZ system initialize ===\n")) << out;
  EXPECT_TRUE(Has(out, " memory (")) << out;
  EXPECT_EQ(wfzSysGetMainThread(), wfzPspGetThreadId());

  // This buffer serves as a marker: a second initialisation that rebuilt the tables would lose it,
  // and its size could not be read back below.
  int32_t buf = wfzBmgAlloc(nullptr, 64, nullptr);
  ASSERT_GE(buf, 0);
  EXPECT_EQ(wfzSysInit(nullptr), 0);
  out = cap.Take();
  EXPECT_TRUE(Has(out, "*** WfzSys.cpp(")) << out;
  EXPECT_TRUE(Has(out, ") : system already initialized\n")) << out;
  // The first initialisation is intact: its buffer is still there.
  EXPECT_EQ(wfzSysIsInitialized(), 1);
  EXPECT_EQ(wfzBmgGetSize(buf), 64u);

  wfzSysTerm();
  EXPECT_TRUE(Has(cap.Take(), "=== WFZ system terminate ===\n"));
  EXPECT_EQ(wfzSysIsInitialized(), 0);
  wfzSysTerm();
  EXPECT_TRUE(Has(cap.Take(), ") : system not initialized\n"));
}

TEST(WfzSys, UnitsPrintTheirSlotCounts) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {nullptr,
       {" wfz-bmg-nslot=32\n", " wfz-res-nslot=64\n", " wfz-port-nslot=32\n", " wfz-port-nunit=64\n",
        " wfz-port-nfade=64\n", " wfz-seq-nslot=32\n", " wfz-seq-nunit=32\n", " wfz-snd-nslot=32\n",
        " wfz-psp-sas-nslot=32\n", " wfz-psp-at3-nslot=4\n"}},
      {"wfz-snd-nslot=8,wfz-res-nslot = 4", {" wfz-snd-nslot=8\n", " wfz-res-nslot=4\n", " wfz-bmg-nslot=32\n"}},
  };
  for (const Case& c : cases) {
    PrintCapture cap;
    {
      // The inner scope ends the library before the next case starts one, since a second
      // initialisation on top of a running one is refused.
      Library lib(c.text);
      ASSERT_TRUE(lib.ok());
    }
    const std::string out = cap.Take();
    for (const auto& line : c.lines) EXPECT_TRUE(Has(out, line)) << (c.text ? c.text : "null") << ": " << line;
  }
  // Four resource slots really are four.
  Library lib("wfz-res-nslot = 4");
  // With no array to fill, the call just returns the number of free slots.
  EXPECT_EQ(wfzResCountFree(nullptr, 0), 4);
}

TEST(WfzSys, NullTextGivesEveryDefault) {
  const std::vector<std::pair<std::string, int32_t>> want = {
      {"wfz-bmg-nslot", 32},       {"wfz-res-nslot", 64},       {"wfz-snd-nslot", 32},     {"wfz-seq-nslot", 32},
      {"wfz-seq-nunit", 32},       {"wfz-port-nslot", 32},      {"wfz-port-nunit", 64},    {"wfz-port-nfade", 64},
      {"wfz-psp-at3-nslot", 4},    {"wfz-psp-sas-uset", 1},     {"wfz-psp-sas-nslot", 32}, {"wfz-psp-sas-pri", 16},
      {"wfz-psp-sas-stack", 8192}, {"wfz-psp-at3-use", 1},      {"wfz-psp-at3-pri", 16},   {"wfz-psp-at3-stack", 49152},
      {"wfz-psp-sse-use", 0},      {"wfz-psp-pcm-pri", 16},     {"wfz-psp-pcm-ch0", 0},    {"wfz-psp-pcm-ch1", 1},
      {"wfz-psp-pcm-dual", 1},     {"wfz-psp-pcm-delay", 1000}, {"wfz-psp-pcm-stack", 16384},
      {"wfz-psp-di-sema", 1},      {"wfz-psp-freq-pri", 16},    {"wfz-psp-freq-stack", 16384}};
  // Ties the table to the library's key list: a key added there without a row here fails.
  ASSERT_EQ(std::size(kWfzConfigKeys), want.size());
  for (const auto& [key, def] : want) {
    EXPECT_EQ(wfzSysGetConfigKey(nullptr, key.c_str()), def) << key;
    // A value given in the text must win over the default for each key, which also shows that the
    // key is looked up under this exact spelling.
    EXPECT_EQ(wfzSysGetConfigKey((key + "=77").c_str(), key.c_str()), 77) << key;
  }
  // The back end keeps what it read.
  Library lib("wfz-psp-pcm-delay=250,wfz-psp-sas-nslot=12");
  EXPECT_EQ(wfzPspGetConfig()->pcmDelay, 250);
  EXPECT_EQ(wfzPspGetConfig()->sasSlots, 12);
  // The text does not name this key, so the default must survive beside the two values that were
  // set.
  EXPECT_EQ(wfzPspGetConfig()->at3Stack, 49152);
}

TEST(WfzSys, ConfigurationText) {
  struct Case {
    const char* text;
    const char* key;
    int32_t want;
  } cases[] = {
      {nullptr, "wfz-snd-nslot", 32},
      {"", "wfz-snd-nslot", 32},
      {"wfz-snd-nslot=8,wfz-res-nslot = 4", "wfz-snd-nslot", 8},
      {"wfz-snd-nslot=8,wfz-res-nslot = 4", "wfz-res-nslot", 4},
      {"\r\n \t wfz-res-nslot\t=\t12 \r\n", "wfz-res-nslot", 12},
      {",,\n,wfz-res-nslot=-3,", "wfz-res-nslot", -3},
      {"wfz-res-nslot=1,wfz-res-nslot=2", "wfz-res-nslot", 1},  // the first entry wins
      {"wfz-res-nslot", "wfz-res-nslot", 32},                   // no "="
      {"wfz-res-nslot=", "wfz-res-nslot", 32},                  // empty value
      {"wfz-res-nslot=abc", "wfz-res-nslot", 32},
      {"wfz-res-nslot=99999999999", "wfz-res-nslot", INT32_MAX},
      {"xwfz-res-nslot=5,wfz-res-nslotx=6", "wfz-res-nslot", 32},  // exact keys only
      // A byte with its top bit set carries the next byte, even a comma: the
      // entry runs on and its value is "9\x81,wfz-res-nslot=7" read as 9.
      {"wfz-snd-nslot=9\x81,wfz-res-nslot=7", "wfz-res-nslot", 32},
      {"wfz-snd-nslot=9\x81,wfz-res-nslot=7", "wfz-snd-nslot", 9},
      {"wfz-snd-nslot=9\x81\n,wfz-res-nslot=7", "wfz-res-nslot", 7},
  };
  // The fallback passed is 32, so a row expecting 32 means the entry was not found or had no
  // usable number. In the last row the byte 0x81 takes only the newline with it, so the comma
  // still ends the entry and the 7 is found.
  for (const Case& c : cases) {
    // No row expects -100, so a call that returned the right value but left out unwritten would
    // fail.
    int32_t out = -100;
    EXPECT_EQ(wfzSysGetConfigInt(c.text, c.key, &out, 32), c.want) << (c.text ? c.text : "null") << " " << c.key;
    EXPECT_EQ(out, c.want);
  }
}

TEST(WfzSys, LeadByteAtTheEndStopsAtTheTerminator) {
  // The lead byte is the last byte of a heap block of exactly this size, so a
  // read past the terminator shows under the address sanitizer.
  const char text[] = "wfz-res-nslot=5,\xE0";
  // sizeof counts the terminator, so the copy has 18 bytes and the lead byte is followed by
  // nothing but the zero.
  std::vector<char> exact(text, text + sizeof text);
  EXPECT_EQ(wfzSysGetConfigInt(exact.data(), "wfz-res-nslot", nullptr, 1), 5);
  // A key that is not there makes the search go through the whole text, past the lead byte; the
  // lookup before it could stop at its match.
  EXPECT_EQ(wfzSysGetConfigInt(exact.data(), "other", nullptr, 1), 1);
  const char lone[] = "\x81";
  std::vector<char> one(lone, lone + sizeof lone);
  EXPECT_EQ(wfzSysGetConfigInt(one.data(), "x", nullptr, 3), 3);
}

// The pool is given only the start of the array, the record size and the count, so link has to
// stay the first member for the pool to find it.
struct Rec {
  WfzLink link;
  int payload;
};

TEST(WfzPool, TakesFromTheBackAndReusesReleasedLast) {
  Rec recs[5];
  WfzPool pool;
  wfzPoolInit(&pool, recs, sizeof(Rec), 5);
  WfzLink* first = wfzPoolTake(&pool);
  ASSERT_NE(first, nullptr);
  // Five records are numbered 0 to 4, and the first one taken is the last in the array.
  EXPECT_EQ(first->index, 4);
  wfzPoolUse(&pool, first);
  EXPECT_EQ(wfzPoolGet(&pool, 4), first);
  EXPECT_EQ(wfzPoolGet(&pool, 3), nullptr);  // free
  EXPECT_EQ(wfzPoolGet(&pool, 5), nullptr);
  EXPECT_EQ(wfzPoolGet(&pool, -1), nullptr);

  // Record 4 released with all others free is taken last.
  wfzPoolRelease(&pool, first);
  std::vector<int> order;
  // Runs until the pool has nothing left and returns null. Record 4 went back behind 3, 2, 1 and
  // 0, so it comes out after them.
  while (WfzLink* r = wfzPoolTake(&pool)) {
    order.push_back(r->index);
    wfzPoolUse(&pool, r);
  }
  EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0, 4}));
  // The used list walks oldest first.
  int32_t ids[8];
  // The array has room for eight, so the result of 5 comes from the list and not from the limit.
  ASSERT_EQ(wfzPoolCountUsed(&pool, ids, 8), 5);
  EXPECT_EQ(std::vector<int>(ids, ids + 5), order);
  EXPECT_EQ(wfzPoolOldest(&pool)->index, 3);
  EXPECT_EQ(wfzPoolCountFree(&pool, nullptr, 0), 0);
}

TEST(WfzSys, PitchToRatio) {
  struct Case {
    int32_t pitch, ratio;
  } cases[] = {{0, 4096}, {1536, 8192}, {-1536, 2048}, {6144, 65536}, {10000, 65536}, {-10000, 256},
               {128, 4340}, {-128, 3866}, {1, 4098}, {-6144, 256}};
  // Pitch counts 128 to a semitone and 1536 to an octave, and 4096 is the unchanged rate, so 1536
  // gives 8192. The result is held between 256 and 65536, four octaves either way, which is why
  // 10000 gives the same as 6144.
  for (const Case& c : cases) EXPECT_EQ(wfzSysPitchToRatio(c.pitch), c.ratio) << c.pitch;
  // A semitone and a bit: coarse[1] x fine[64] >> 12 with the rounded tables.
  const long fine64 = std::lround(4096.0 * std::exp2(64 / 1536.0));
  // The fine factor is 4216, and 4340 * 4216 >> 12 = 4467.
  EXPECT_EQ(wfzSysPitchToRatio(128 + 64), (4340 * fine64) >> 12);
  // Going down, the two steps give 3866 * 3979 >> 12 = 3755, where one rounded power of two would
  // give 3756. The expected value therefore has to be built from both factors in the same way.
  EXPECT_EQ(wfzSysPitchToRatio(-128 - 64), (3866 * std::lround(4096.0 * std::exp2(-64 / 1536.0))) >> 12);
}

TEST(WfzReg, SetGetAndDefaults) {
  WfzRegBlock b{};
  // A zeroed block has no valid bits, so every register reads as its default and not as the zero
  // stored in it.
  for (int r = 0; r < 12; ++r) EXPECT_EQ(wfzRegGet(&b, r), wfzRegDefault(r));
  EXPECT_EQ(wfzRegGet(&b, kWfzRegLevel), 4096);
  EXPECT_EQ(wfzRegGet(&b, kWfzRegPan), 0);
  wfzRegSet(&b, kWfzRegPan, 5000);
  // Bit n of valid and changed stands for register n; pan is register 5.
  EXPECT_EQ(b.valid, 1u << 5);
  EXPECT_EQ(b.changed, 1u << 5);
  EXPECT_EQ(wfzRegGet(&b, kWfzRegPan), 5000);
  // The same value again changes nothing; registers outside 2..11 are ignored.
  b.changed = 0;
  wfzRegSet(&b, kWfzRegPan, 5000);
  wfzRegSet(&b, 1, 7);
  wfzRegSet(&b, 12, 7);
  EXPECT_EQ(b.changed, 0u);
  EXPECT_EQ(b.valid, 1u << 5);
  // Setting a register to its default still makes it valid.
  wfzRegSet(&b, kWfzRegLevel, 4096);
  EXPECT_EQ(b.valid, (1u << 5) | (1u << 4));
  // Marks the speed register as changed without giving it a value. Bit 4 is still set from the
  // level written just before.
  wfzRegSetBit(&b, kWfzRegSpeed);
  EXPECT_EQ(b.changed, (1u << 4) | (1u << 10));
}

TEST(WfzReg, CopyMergeAndMergeRelative) {
  WfzRegBlock src{}, dst{};
  wfzRegSet(&src, kWfzRegPan, 4000);
  wfzRegSet(&src, kWfzRegLevel, 2048);
  wfzRegSet(&src, kWfzRegTranspose, 300);
  // Sets the two masks at odds on purpose, so that the copy by changed bits and the merge by valid
  // bits give different results.
  src.changed = (1u << 5) | (1u << 8);  // level valid but unchanged; bend changed but not valid
  wfzRegSet(&dst, kWfzRegPan, 6000);
  wfzRegSet(&dst, kWfzRegLevel, 1024);
  wfzRegSet(&dst, kWfzRegTranspose, -100);
  dst.changed = 0;

  // Each operation gets its own copy of dst, so the results do not build on each other.
  WfzRegBlock c = dst;
  wfzRegCopyChanged(&c, &src);
  EXPECT_EQ(wfzRegGet(&c, kWfzRegPan), 4000);
  EXPECT_EQ(wfzRegGet(&c, kWfzRegLevel), 1024);  // not changed in src
  EXPECT_EQ(c.changed, src.changed);
  // The valid masks are joined whole, even for the level, whose value was not copied.
  EXPECT_EQ(c.valid, dst.valid | src.valid);

  WfzRegBlock m = dst;
  wfzRegMerge(&m, &src);
  // The merge goes by the valid bits, so the level is taken over although src does not mark it as
  // changed.
  EXPECT_EQ(wfzRegGet(&m, kWfzRegLevel), 2048);
  EXPECT_EQ(wfzRegGet(&m, kWfzRegTranspose), 300);

  WfzRegBlock r = dst;
  wfzRegSet(&src, kWfzRegWet, 1000);  // valid only in src: copied
  wfzRegMergeRelative(&r, &src);
  EXPECT_EQ(wfzRegGet(&r, kWfzRegPan), ((6000 + 4000 - 4096) & 8191) + 4096);  // 10000
  // A level of 4096 leaves the other as it is, so 2048 halves 1024.
  EXPECT_EQ(wfzRegGet(&r, kWfzRegLevel), 512);       // 1024 x 2048 >> 12
  EXPECT_EQ(wfzRegGet(&r, kWfzRegTranspose), 200);   // adds
  EXPECT_EQ(wfzRegGet(&r, kWfzRegWet), 1000);
  // Pan wraps into 4096..12287.
  WfzRegBlock p{}, q{};
  wfzRegSet(&p, kWfzRegPan, 12000);
  wfzRegSet(&q, kWfzRegPan, 8000);
  wfzRegMergeRelative(&p, &q);
  // Here the sum does wrap: 12000 + 8000 - 4096 = 15904, masked to 7712, plus 4096 gives 11808.
  // The earlier pair stayed within one turn at 10000.
  EXPECT_EQ(wfzRegGet(&p, kWfzRegPan), ((12000 + 8000 - 4096) & 8191) + 4096);

  // An empty source only passes its changed bits on.
  WfzRegBlock e{}, d = dst;
  e.changed = 1u << 9;
  wfzRegMerge(&d, &e);
  EXPECT_EQ(d.valid, dst.valid);
  EXPECT_EQ(d.changed, 1u << 9);
}

TEST(WfzSys, OutputAndStopModes) {
  PrintCapture cap;
  Library lib;
  // Throws away the start-up text so that the next check sees only what the mode calls print.
  cap.Take();
  EXPECT_EQ(wfzSysSetOutputMode(1), 0);
  EXPECT_EQ(wfzSysSetOutputMode(2), -1);
  EXPECT_TRUE(Has(cap.Take(), ") : unknown output mode (2)\n"));
  // A refused mode leaves the last accepted one in force.
  EXPECT_EQ(wfzSysGetOutputMode(), 1);
  EXPECT_EQ(wfzSysSetStopMode(1), 0);
  EXPECT_EQ(wfzSysSetStopMode(5), -1);
  EXPECT_EQ(wfzSysGetStopMode(), 1);
}

int g_allocs, g_frees;
void* CountingAlloc(uint32_t size, int) {
  ++g_allocs;
  return ::operator new(size);
}
void CountingFree(void* p) {
  ++g_frees;
  ::operator delete(p);
}
void* FailingAlloc(uint32_t, int) { return nullptr; }

TEST(WfzSys, HooksAllocationAndDebugClasses) {
  PrintCapture cap;
  g_allocs = g_frees = 0;
  // Both hooks go in before the library starts and come out after it has ended, so that each block
  // is released by the partner of the function that allocated it.
  WfzAllocHook oldA = wfzSysSetAllocHook(CountingAlloc);
  WfzFreeHook oldF = wfzSysSetFreeHook(CountingFree);
  {
    Library lib;
    ASSERT_TRUE(lib.ok());
    // The library already holds memory of its own by now, so only the difference can be checked.
    // It counts the 100 bytes asked for, with no overhead.
    const uint32_t before = wfzSysGetAllocatedBytes();
    auto* p = static_cast<uint8_t*>(wfzSysAlloc(100, /*clear=*/1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0] + p[99], 0);
    EXPECT_EQ(wfzSysGetAllocatedBytes(), before + 100);
    wfzSysFree(p);
    // Freeing null must not reach the hook: one extra call would make g_frees larger than g_allocs
    // in the comparison below.
    wfzSysFree(nullptr);
  }
  EXPECT_GT(g_allocs, 0);
  EXPECT_EQ(g_allocs, g_frees);

  // A unit whose table cannot be allocated fails the initialisation.
  wfzSysSetAllocHook(FailingAlloc);
  cap.Take();
  EXPECT_EQ(wfzSysInit(nullptr), 0);
  EXPECT_TRUE(Has(cap.Take(), ") : can't allocate memory ("));
  // The failed start has to leave the library uninitialised, so no shut-down call is needed before
  // the hooks are put back.
  EXPECT_EQ(wfzSysIsInitialized(), 0);
  wfzSysSetAllocHook(oldA);
  wfzSysSetFreeHook(oldF);

  // Each class of message prints only while its bit is set.
  const uint32_t flags = wfzSysSetDebugFlags(kWfzDebugWarning);
  {
    Library lib;
    EXPECT_EQ(cap.Take(), "");  // no banners
    // An unknown handle gives a warning, which still prints; the bad output mode after it belongs
    // to another class and stays silent.
    wfzBmgGetSize(99);
    EXPECT_TRUE(Has(cap.Take(), "!!! WfzBmg.cpp("));
    wfzSysSetOutputMode(7);
    EXPECT_EQ(cap.Take(), "");
  }
  wfzSysSetDebugFlags(flags);
}

TEST(WfzSys, PrintsAreBoundedTo1024Bytes) {
  PrintCapture cap;
  const std::string longText(3000, 'x');
  wfzSysPrint("%s", longText.c_str());
  // The terminator takes the last of the 1024 bytes.
  EXPECT_EQ(cap.Take().size(), 1023u);
  wfzSysPrintError("***", "Unit.cpp", 12, "%s", longText.c_str());
  const std::string out = cap.Take();
  // The prefix counts towards the same limit: it is 19 characters long, so 1004 of the x's remain.
  EXPECT_EQ(out.size(), 1023u);
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // without scanning the text.
  EXPECT_EQ(out.rfind("*** Unit.cpp(12) : xxx", 0), 0u);
}

#ifndef NDEBUG
TEST(WfzPspDeathTest, LockIsNotReentrant) {
  // This style runs the test again in a fresh process instead of going on from a bare fork, which
  // is unreliable once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        wfzPspLock();
        wfzPspLock();
      },
      "taken twice");
}
#endif

}  // namespace
