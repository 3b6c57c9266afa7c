// The movie file wrappers against injected console codes: a read with the disc
#include <ios>
// out waits for a disc and reads again, listed open errors return, others
// retry, and host0: and ms0: never take the disc semaphore.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "movie/CMMovieFile.h"

namespace {

std::deque<int32_t> g_opens, g_reads;  // results handed out in order; then 3 / the size
int32_t g_stat = kUmdStatPresent | kUmdStatReady;
std::vector<int32_t> g_waits;
int g_openCalls = 0, g_readCalls = 0;

int32_t Open(const char*, int, int) {
  ++g_openCalls;
  if (g_opens.empty()) return 3;
  const int32_t r = g_opens.front();
  g_opens.pop_front();
  return r;
}
int32_t Read(int32_t, void*, uint32_t size) {
  ++g_readCalls;
  if (g_reads.empty()) return int32_t(size);
  const int32_t r = g_reads.front();
  g_reads.pop_front();
  return r;
}
int32_t Stat() { return g_stat; }
int32_t Wait(int32_t stat, bool) {
  g_waits.push_back(stat);
  g_stat = kUmdStatPresent | kUmdStatReady;  // the disc goes back in
  return 0;
}
const CMMovieFileOps kOps = {Open, Read, Stat, Wait};

class MovieFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMovieFileOps(&kOps);
    g_opens.clear();
    g_reads.clear();
    g_waits.clear();
    g_stat = kUmdStatPresent | kUmdStatReady;
    g_openCalls = g_readCalls = 0;
  }
  void TearDown() override { SetMovieFileOps(nullptr); }
};

TEST_F(MovieFileTest, ADiscOutReadWaitsForADiscAndReadsAgain) {
  g_reads = {int32_t(0x80210003)};
  g_stat = kUmdStatNoDisc;
  char buf[2048];
  EXPECT_EQ(DvdUmdRetryRead(3, buf, sizeof buf), 2048);
  EXPECT_EQ(g_readCalls, 2);
  // Ready first (the drive lacked it), then a disc, then ready again.
  EXPECT_EQ(g_waits, (std::vector<int32_t>{kUmdStatReady, kUmdStatPresent, kUmdStatReady}));
  g_reads = {int32_t(0x80210003)};
  g_stat = kUmdStatPresent | kUmdStatReady;
  g_waits.clear();
  EXPECT_EQ(DvdUmdRetryReadCB(3, buf, sizeof buf), 2048);
  EXPECT_EQ(g_waits, (std::vector<int32_t>{kUmdStatPresent, kUmdStatReady}));
  // A listed read error returns at once.
  g_reads = {int32_t(0x8001B001)};
  g_readCalls = 0;
  EXPECT_EQ(DvdUmdRetryRead(3, buf, sizeof buf), int32_t(0x8001B001));
  EXPECT_EQ(g_readCalls, 1);
}

TEST_F(MovieFileTest, ListedOpenErrorsReturnOthersRetry) {
  for (uint32_t code : {0x80010013u, 0x8001000Cu, 0x80010016u, 0x80010024u, 0x8001B002u, 0x80010002u}) {
    g_opens = {int32_t(code)};
    g_openCalls = 0;
    EXPECT_EQ(DvdUmdRetryOpenCB("disc0:/m.pmf", 1, 0), int32_t(code)) << std::hex << code;
    EXPECT_EQ(g_openCalls, 1);
  }
  g_opens = {int32_t(0x80010005), int32_t(0x80220001), int32_t(0x80010005)};
  g_openCalls = 0;
  EXPECT_EQ(DvdUmdRetryOpenCB("disc0:/m.pmf", 1, 0), 3);
  EXPECT_EQ(g_openCalls, 4);
}

TEST_F(MovieFileTest, HostAndMemoryStickNeverTakeTheDiscSemaphore) {
  for (const char* path : {"host0:m.pmf", "ms0:/m.pmf"}) {
    CMMovieFileState s;
    ASSERT_EQ(InitMovieFile(&s, path), 1);
    const uint32_t before = GetMovieDiscSemaTakes();
    EXPECT_EQ(OpenMovieFile(&s, path, 1), 3);
    char buf[16];
    EXPECT_EQ(ReadMovieFile(&s, buf, sizeof buf, true), 16);
    EXPECT_EQ(ReadMovieFile(&s, buf, sizeof buf, false), 16);
    EXPECT_EQ(GetMovieDiscSemaTakes(), before) << path;
    s.fd = -1;
    ReleaseMovieFile(&s);
  }
  CMMovieFileState s;
  EXPECT_EQ(InitMovieFile(&s, "umd1:m.pmf"), -1);
  const uint32_t before = GetMovieDiscSemaTakes();
  char buf[16];
  EXPECT_EQ(DvdUmdRetryRead(3, buf, sizeof buf), 16);
  EXPECT_EQ(GetMovieDiscSemaTakes(), before + 1) << "disc reads do";
}

}  // namespace
