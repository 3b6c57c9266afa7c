// Decode slots and file requests over the stand-in frame codec: codec and
// ring choice, slot and decoder-id limits, stop, pause, mixing, loops,
// memory and file sources, the request queue, and disc errors.
#include "sound/wfz/WfzPspAt3.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "AtracFixture.h"
#include "WfzCapture.h"
#include "platform/Files.h"
#include "sound/wfz/WfzPsp.h"
#include "tests/common/MachineScale.h"
#include "tests/common/WaitUntilDone.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testutil::WaitUntil;

// The request thread's hook: a log of (owner, type), and a gate that holds
// the thread before requests of the given type.
struct Gate {
  // Guards closed, holdType and log, which the test thread and the request thread share.
  std::mutex m;
  std::condition_variable cv;
  bool closed = false;
  // -2 is the resting value that Open() puts back, so that no request is held.
  int32_t holdType = -2;
  std::vector<std::pair<int32_t, int32_t>> log;
  // Counts the requests caught so far and does not go down when they are let go. It is atomic
  // because the tests poll it without taking the mutex.
  std::atomic<int> held{0};
};
// The hook gets only an owner and a type, so it reaches the running test's gate through this
// pointer.
Gate* g_gate = nullptr;

// A request is logged before it can be held, so one waiting at the gate is already in the log. The
// wait releases the mutex, which lets the test call Log() and Open() meanwhile.
void GateHook(int32_t owner, int32_t type) {
  std::unique_lock<std::mutex> l(g_gate->m);
  g_gate->log.emplace_back(owner, type);
  if (type != g_gate->holdType) return;
  ++g_gate->held;
  g_gate->cv.wait(l, [] { return !g_gate->closed; });
}

// Each test starts both the file request thread and the slots afresh, with a fake codec whose
// samples tell their own position, and a folder of its own. Four slots are set up, a number
// several tests count on.
class At3 : public ::testing::Test {
 protected:
  void SetUp() override {
    atrac::ResetAll();
    atrac::SetCodecFactory(at3test::MakeFake);
    g_gate = &gate_;
    // Set before the request thread starts, so the gate sees its requests from the first one on.
    wfzPspSetFreqHook(GateHook);
    ASSERT_EQ(wfzPspFreqInit(4, 16, 16384), 1);
    ASSERT_EQ(wfzPspAt3Init(4, 16, 16384), 1);
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::path(::testing::TempDir()) /
           ("at3_" + std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The disc tests mount dir_ as the disc, and WriteFile does not create folders itself.
    fs::create_directories(dir_ / "PSP_GAME/USRDIR/fstream");
  }
  void TearDown() override {
    // The gate has to open first: a slot stays active while its request is held, so the wait below
    // would run to its limit.
    Open();
    wfzPspAt3StopAll();
    // Bounded, so a slot that never wakes fails the test instead of hanging
    // it: the termination ends the slot threads on their idle time-out.
    EXPECT_TRUE(WaitUntil(
        [] {
          for (int32_t i = 0; i < wfzPspAt3SlotCount(); ++i)
            if (wfzPspAt3IsActive(i)) return false;
          return true;
        },
        10000ms))
        << "a slot never went idle";
    wfzPspAt3Term();
    wfzPspFreqTerm();
    // Removed only after the request thread has ended, since the hook uses gate_, which goes away
    // with the fixture.
    wfzPspSetFreqHook(nullptr);
    atrac::SetCodecFactory(nullptr);
    atrac::ResetAll();
    // The faults and the disc are state of the host layer, not of this fixture; left set, they
    // would carry over into the next test.
    hostfs::SetDriveFaults({});
    hostfs::ClearDisc();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Works on requests that reach the hook from now on; one that has already passed is not called
  // back.
  void Hold(int32_t type) {
    std::lock_guard<std::mutex> l(gate_.m);
    gate_.holdType = type;
    gate_.closed = true;
  }
  void Open() {
    {
      // The change is made under the mutex so that a request thread between testing the condition
      // and falling asleep cannot miss the wake-up.
      std::lock_guard<std::mutex> l(gate_.m);
      gate_.closed = false;
      gate_.holdType = -2;
    }
    gate_.cv.notify_all();
  }
  std::vector<std::pair<int32_t, int32_t>> Log() {
    // Returns a copy, because the request thread may still be adding entries.
    std::lock_guard<std::mutex> l(gate_.m);
    return gate_.log;
  }
  // pad puts that many 0xEE bytes before the stream, so a reader that ignores its start offset
  // meets junk instead of a header. The disc tests drop the returned "file:" path and use their
  // own disc0: path.
  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes, size_t pad = 0) {
    const fs::path p = dir_ / name;
    std::vector<uint8_t> all(pad, 0xEE);
    all.insert(all.end(), bytes.begin(), bytes.end());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(all.size()));
    return "file:" + p.string();
  }
  // Takes periods of `frames` from the mixer until `want` frames came or the
  // slot ended with its ring drained.
  std::vector<int16_t> Drain(int32_t slot, size_t want) {
    // The mixer is shared by all slots, so the result belongs to `slot` alone only while no other
    // slot is playing. want counts stereo frames, hence the factor 2 against out.size().
    std::vector<int16_t> out;
    int16_t frame[2];
    // A stalled slot gives a short result after ten seconds, which the caller's size check or
    // comparison turns into a failure.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (out.size() < 2 * want && std::chrono::steady_clock::now() < until) {
      // The mixer returns false when it delivered sound and true when no slot had any to give.
      if (!wfzPspAt3Mix(frame, 1, true)) {
        out.insert(out.end(), frame, frame + 2);
        continue;
      }
      // Bit 16 says that decoding has ended, which happens before the mixer has taken everything.
      // Leaving on that bit alone would lose the tail still in the ring.
      if ((wfzPspAt3GetStatus(slot) & 16) && wfzPspAt3Buffered(slot) == 0) break;
      std::this_thread::sleep_for(1ms);
    }
    return out;
  }

  wfztest::PrintCapture print_;
  Gate gate_;
  fs::path dir_;
};

// Checks that `pcm` is stream samples first..first+n-1 of a fake stream.
void ExpectRun(const std::vector<int16_t>& pcm, size_t at, int64_t first, size_t n, uint32_t fs, uint32_t delay = 0) {
  // The fake codec writes the stream position into each frame: left is position / fs, right is
  // position % fs. With fs 1024 and delay 100, frame 1000 is position 1100, so left is 1 and right
  // 76. A skipped or repeated sample shows up at once.
  for (size_t k = 0; k < n; ++k) {
    const int64_t s = first + static_cast<int64_t>(k) + delay;
    ASSERT_EQ(pcm[2 * (at + k)], static_cast<int16_t>(s / fs)) << "frame " << at + k;
    ASSERT_EQ(pcm[2 * (at + k) + 1], static_cast<int16_t>(s % fs)) << "frame " << at + k;
  }
}

TEST_F(At3, BitRateChoosesCodecAndRing) {
  const struct {
    int32_t kbps;
    int32_t codec;
    uint32_t ring;
  } cases[] = {{96, atrac::kCodecAt3Plus, 16384},
               {105, atrac::kCodecAt3, 8192},
               {32, atrac::kCodecAt3Plus, 16384},
               {132, atrac::kCodecAt3, 8192},
               {80, 0, 0}};
  static const uint8_t kNothing[4] = {};
  for (const auto& c : cases) {
    // The data size is 0: the codec and the ring size follow from the rate at the open, before any
    // stream byte is looked at.
    const int32_t slot = wfzPspAt3OpenMem(1, c.kbps, 2, kNothing, 0, -1);
    if (!c.codec) {
      EXPECT_EQ(slot, -1);
      EXPECT_NE(print_.Take().find("unsupported AT3 rate (80)\n"), std::string::npos);
      continue;
    }
    ASSERT_GE(slot, 0) << c.kbps;
    EXPECT_EQ(wfzPspAt3Codec(slot), c.codec) << c.kbps;
    EXPECT_EQ(wfzPspAt3RingSize(slot), c.ring) << c.kbps;
    wfzPspAt3Stop(slot);
    // A stop only asks the slot to wind down. Waiting here gives the slot back before the next
    // rate is tried.
    wfzPspWaitIdle();
  }
}

TEST_F(At3, MemoryAndFileSourcesGiveTheSameSamplesAndEndAtTheData) {
  at3test::Layout s;
  s.frames = 30;  // more than one input buffer
  s.delay = 100;
  // 30 frames of 1024 are 30720 samples; less the delay of 100 and 37 at the end, 30583 remain.
  // The end thus falls inside the last frame, and a decoder that plays whole frames gives too
  // many.
  s.samples = 30 * 1024 - 100 - 37;
  const auto data = at3test::Make(s);
  const int32_t a = wfzPspAt3OpenMem(1, 132, 2, data.data(), static_cast<uint32_t>(data.size()), -1);
  ASSERT_GE(a, 0);
  // Asks for more than the 30583 frames there are, so that Drain stops at the slot's end and not
  // at the count.
  const auto mem = Drain(a, 40000);
  EXPECT_TRUE(wfzPspAt3GetStatus(a) & 16) << "ended";
  ASSERT_EQ(mem.size(), 2u * static_cast<size_t>(s.samples));
  // The delay is passed on because the first frame heard must be stream position 100, not 0.
  ExpectRun(mem, 0, 0, static_cast<size_t>(s.samples), 1024, s.delay);
  wfzPspAt3Stop(a);
  wfzPspWaitIdle();

  const std::string path = WriteFile("s.wfb", data, 333);
  const int32_t b = wfzPspAt3OpenFile(2, 132, 2, path.c_str(), 333, static_cast<uint32_t>(data.size()), -1, -1);
  ASSERT_GE(b, 0);
  EXPECT_EQ(Drain(b, 40000), mem);
  // Nothing was taken from the capture before, so this covers the memory run as well as the file
  // run.
  EXPECT_EQ(print_.Take().find("***"), std::string::npos);
}

// The game opens the next stream the moment the last one's slot is idle:
// the slot's thread must still be woken for it, however close the two come.
TEST_F(At3, ASlotReopenedTheMomentItGoesIdleStillStarts) {
  at3test::Layout s;
  const auto data = at3test::Make(s);
  // The gap between going idle and being opened again is tiny, so many rounds are needed to give a
  // lost wake-up a chance to appear.
  for (int round = 0; round < 150; ++round) {
    const int32_t slot = wfzPspAt3OpenMem(1, 132, 2, data.data(), static_cast<uint32_t>(data.size()), -1);
    // Slot 0 each time means that the same slot is being reused, which is the case under test.
    ASSERT_EQ(slot, 0) << "round " << round;
    // Bit 32 is set once the slot has decoded something, which needs its thread to be awake.
    ASSERT_TRUE(WaitUntil([&] { return (wfzPspAt3GetStatus(slot) & 32) != 0; }, 3000ms))
        << "round " << round << ": the reopened slot never decoded";
    wfzPspAt3Stop(slot);
    // No sleep: the next open follows the idle state as closely as it can.
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (wfzPspAt3IsActive(slot) && std::chrono::steady_clock::now() < until) {
    }
    ASSERT_FALSE(wfzPspAt3IsActive(slot)) << "round " << round;
  }
}

TEST_F(At3, LoopZeroRepeatsTheSmplPointsForEver) {
  // loopEnd is the last sample played, so the loop is 9999 - 3000 + 1 = 7000 samples and the first
  // pass runs 10000, from 0 to 9999. Six frames of 2048 hold 12288, so the loop turns back before
  // the data ends.
  const auto data =
      at3test::Make({.codec = atrac::kCodecAt3Plus, .kbps = 64, .frames = 6, .loopStart = 3000, .loopEnd = 9999});
  const int32_t slot = wfzPspAt3OpenMem(1, 64, 2, data.data(), static_cast<uint32_t>(data.size()), 0);
  ASSERT_GE(slot, 0);
  // Three passes of the loop, then the slot is still going.
  const size_t first = 10000, loop = 7000;
  const auto pcm = Drain(slot, first + 3 * loop);
  ASSERT_GE(pcm.size(), 2 * (first + 3 * loop));
  ExpectRun(pcm, 0, 0, first, 2048);
  // Pass 1, for example, begins at output frame 17000 and must show stream position 3000 again.
  for (int pass = 0; pass < 3; ++pass) ExpectRun(pcm, first + pass * loop, 3000, loop, 2048);
  EXPECT_EQ(wfzPspAt3GetStatus(slot) & 16, 0);
}

TEST_F(At3, AThirdPlusStreamWaitsForADecoderId) {
  at3test::Layout s;
  s.codec = atrac::kCodecAt3Plus;
  s.kbps = 96;
  s.frames = 400;
  const auto data = at3test::Make(s);
  const auto size = static_cast<uint32_t>(data.size());
  const int32_t a = wfzPspAt3OpenMem(1, 96, 2, data.data(), size, -1);
  const int32_t b = wfzPspAt3OpenMem(2, 96, 2, data.data(), size, -1);
  // Both streams must hold their decoder ids before the third is opened, or the third could take
  // one of them.
  ASSERT_TRUE(WaitUntil([&] { return (wfzPspAt3GetStatus(a) & 32) && (wfzPspAt3GetStatus(b) & 32); }));
  const int32_t c = wfzPspAt3OpenMem(3, 96, 2, data.data(), size, -1);
  // A slot is given out even when no decoder id is free; the stream then waits inside its slot.
  ASSERT_GE(c, 0);
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(wfzPspAt3GetStatus(c) & 32, 0) << "decoded without an id";
  EXPECT_EQ(atrac::IdsInUse(atrac::kCodecAt3Plus), 2);
  wfzPspAt3Stop(a);
  // Stopping the first stream gives its id back, and the waiting one goes on without being opened
  // again.
  EXPECT_TRUE(WaitUntil([&] { return (wfzPspAt3GetStatus(c) & 32) != 0; }));
}

TEST_F(At3, ANoteWhileAStoppedSlotWindsDownFindsNoSlot) {
  at3test::Layout s;
  const auto data = at3test::Make(s);
  at3test::Layout p;
  p.codec = atrac::kCodecAt3Plus;
  p.kbps = 128;
  const auto plus = at3test::Make(p);
  const std::string path = WriteFile("w.wfb", plus);
  // Two decoder ids per codec: two ATRAC3 and one ATRAC3plus play, the
  // fourth takes the last id and is stopped during its open.
  for (int i = 0; i < 2; ++i)
    ASSERT_GE(wfzPspAt3OpenMem(i, 132, 2, data.data(), static_cast<uint32_t>(data.size()), -1), 0);
  ASSERT_GE(wfzPspAt3OpenMem(2, 128, 2, plus.data(), static_cast<uint32_t>(plus.size()), -1), 0);
  // Keeps the request thread in front of the open, so the fourth slot cannot finish winding down
  // until Open().
  Hold(kWfzFreqOpen);
  const int32_t d = wfzPspAt3OpenFile(9, 128, 2, path.c_str(), 0, static_cast<uint32_t>(plus.size()), -1, -1);
  ASSERT_EQ(d, 3);
  ASSERT_TRUE(WaitUntil([&] { return gate_.held.load() == 1; }));
  wfzPspAt3Stop(d);
  // A status of 0 does not mean that the slot is free: wfzPspAt3IsActive stays true until its
  // pending request is done.
  EXPECT_EQ(wfzPspAt3GetStatus(d), 0);
  // Drops what was printed so far, so that the message looked for below comes from the next open.
  print_.Take();
  EXPECT_EQ(wfzPspAt3OpenMem(10, 132, 2, data.data(), static_cast<uint32_t>(data.size()), -1), -1);
  EXPECT_NE(print_.Take().find("empty psp-at3 slot\n"), std::string::npos);
  Open();
  EXPECT_TRUE(WaitUntil([&] { return !wfzPspAt3IsActive(d); }));
  // The other three slots still play, so the one that has gone idle is the only one to be had.
  EXPECT_EQ(wfzPspAt3OpenMem(10, 132, 2, data.data(), static_cast<uint32_t>(data.size()), -1), d);
}

TEST_F(At3, StoppingDuringAReadCancelsItAndClosesTheFileBeforeIdle) {
  at3test::Layout s;
  s.frames = 60;
  const auto data = at3test::Make(s);
  const std::string path = WriteFile("r.wfb", data);
  // The open passes and only the read is held, so the file is already open when the stop comes.
  Hold(kWfzFreqRead);
  const int32_t slot = wfzPspAt3OpenFile(1, 132, 2, path.c_str(), 0, static_cast<uint32_t>(data.size()), -1, -1);
  ASSERT_TRUE(WaitUntil([&] { return gate_.held.load() >= 1; }));
  wfzPspAt3Stop(slot);
  std::this_thread::sleep_for(30ms);
  // The buffer of a read in flight belongs to the slot, so the slot may not be handed out before
  // that read is over.
  EXPECT_TRUE(wfzPspAt3IsActive(slot)) << "idle with its read in flight";
  Open();
  ASSERT_TRUE(WaitUntil([&] { return !wfzPspAt3IsActive(slot); }));
  const auto log = Log();
  ASSERT_FALSE(log.empty());
  // The log is copied only after the slot went idle; finding the close at its end shows that the
  // file was closed before that. A slot's requests carry the slot number as their owner.
  EXPECT_EQ(log.back(), std::make_pair(slot, static_cast<int32_t>(kWfzFreqClose)));
  EXPECT_FALSE(wfzPspIsRequestBusy(slot, false));
}

TEST_F(At3, APausedSlotKeepsItsRingAndIsNotTaken) {
  at3test::Layout s;
  const auto data = at3test::Make(s);
  const int32_t slot = wfzPspAt3OpenMem(1, 132, 2, data.data(), static_cast<uint32_t>(data.size()), -1);
  ASSERT_TRUE(WaitUntil([&] { return (wfzPspAt3GetStatus(slot) & 32) != 0; }));
  wfzPspAt3Pause(slot, 1);
  // The 7s show whether the mixer wrote to the buffer: a paused slot must leave it alone, even
  // with the last argument true.
  std::vector<int16_t> period(2 * 256, 7);
  EXPECT_TRUE(wfzPspAt3Mix(period.data(), 256, true));
  EXPECT_EQ(period[0], 7);
  // In the mask 6, bit 4 means paused and bit 2 that the mixer took output.
  EXPECT_EQ(wfzPspAt3GetStatus(slot) & 6, 4) << "paused, output not taken";
  wfzPspAt3Pause(slot, 0);
  ASSERT_FALSE(wfzPspAt3Mix(period.data(), 256, true));
  EXPECT_EQ(wfzPspAt3GetStatus(slot) & 6, 2);
  EXPECT_EQ(period[0], 0);  // frame 0, sample 0: the ring kept its start
  // The right channel holds position % 1024, so the last of the 256 frames must read 255.
  EXPECT_EQ(period[2 * 255 + 1], 255);
}

TEST_F(At3, TwoFullScaleSlotsMixWithSaturationAndLevels) {
  at3test::Layout s;
  s.fullScale = true;
  s.frames = 40;
  const auto data = at3test::Make(s);
  const int32_t a = wfzPspAt3OpenMem(1, 132, 2, data.data(), static_cast<uint32_t>(data.size()), -1);
  const int32_t b = wfzPspAt3OpenMem(2, 132, 2, data.data(), static_cast<uint32_t>(data.size()), -1);
  wfzPspAt3SetVolume(b, 4096, -8192);  // kept at -4096
  ASSERT_TRUE(WaitUntil([&] { return (wfzPspAt3GetStatus(a) & 32) && (wfzPspAt3GetStatus(b) & 32); }));
  // Gives both rings time to fill ahead, as the two mixes below take 1024 frames from each.
  std::this_thread::sleep_for(30ms);
  std::vector<int16_t> period(2 * 512, 1000);
  // With false the slots are added to what the buffer holds, here 1000; with true, further down,
  // the old content does not count.
  EXPECT_FALSE(wfzPspAt3Mix(period.data(), 512, false));
  EXPECT_EQ(period[0], 32767);  // 1000 + 30000 + 30000
  EXPECT_EQ(period[1], 1000);   // 1000 + 30000 - 30000
  // 4096 is full level, so 2048 halves 30000 to 15000. The left sum, 15000 + 30000, still clips,
  // while the right gives -15000.
  wfzPspAt3SetVolume(a, 2048, 2048);
  EXPECT_FALSE(wfzPspAt3Mix(period.data(), 512, true));
  EXPECT_EQ(period[0], 32767);
  EXPECT_EQ(period[1], 15000 - 30000);
  EXPECT_EQ(wfzPspAt3GetStatus(a) & 2, 2);
}

TEST_F(At3, RequestsRunInQueueOrderAndACancelledOneDoesNothing) {
  const std::string path = WriteFile("q.bin", std::vector<uint8_t>(64, 0x42));
  int32_t fd = -1;
  uint32_t size = 0;
  // An open takes the path and then the addresses where the handle and the size go. They are
  // filled in on the request thread, so the variables must live until the request is done.
  ASSERT_EQ(wfzPspFileRequest(7, kWfzFreqOpen, reinterpret_cast<intptr_t>(path.c_str()),
                              reinterpret_cast<intptr_t>(&fd), reinterpret_cast<intptr_t>(&size), 0, 0),
            1);
  // With true the call waits for the owner's requests to finish; with false it only asks.
  wfzPspIsRequestBusy(7, true);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(size, 64u);
  Hold(kWfzFreqOpen);
  int32_t fd2 = -1;
  uint32_t size2 = 0;
  wfzPspFileRequest(8, kWfzFreqOpen, reinterpret_cast<intptr_t>(path.c_str()), reinterpret_cast<intptr_t>(&fd2),
                    reinterpret_cast<intptr_t>(&size2), 0, 0);
  // The thread must really be stuck in owner 8's open before the reads are added; they then stay
  // queued behind it, where one can be cancelled.
  ASSERT_TRUE(WaitUntil([&] { return gate_.held.load() == 1; }));
  uint8_t a[16] = {}, b[16] = {};
  wfzPspFileRequest(5, kWfzFreqRead, reinterpret_cast<intptr_t>(path.c_str()), fd, 0, reinterpret_cast<intptr_t>(a),
                    16);
  wfzPspFileRequest(6, kWfzFreqRead, reinterpret_cast<intptr_t>(path.c_str()), fd, 0, reinterpret_cast<intptr_t>(b),
                    16);
  EXPECT_TRUE(wfzPspIsRequestBusy(5, false));
  // Cancelled from a thread of its own while the gate is still shut; the join comes back only
  // because a queued request need not wait for the request thread.
  std::thread cancel([] { wfzPspCancelRequests(5); });
  cancel.join();  // a queued request is cancelled at once
  EXPECT_FALSE(wfzPspIsRequestBusy(5, false));
  Open();
  wfzPspIsRequestBusy(6, true);
  wfzPspIsRequestBusy(8, true);
  // The buffer keeps its zeros, so the cancelled read did not run, while the one queued behind it
  // did.
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(b[0], 0x42);
  const auto log = Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1], std::make_pair(8, static_cast<int32_t>(kWfzFreqOpen)));
  // The cancelled request keeps its place in the queue and reaches the hook with owner -1 and the
  // cancelled type. That is why there are four entries: two opens, this one and one read.
  EXPECT_EQ(log[2], std::make_pair(-1, static_cast<int32_t>(kWfzFreqCancelled)));
  EXPECT_EQ(log[3], std::make_pair(6, static_cast<int32_t>(kWfzFreqRead)));
  wfzPspFileRequest(7, kWfzFreqClose, 0, fd, 0, 0, 0);
  wfzPspFileRequest(8, kWfzFreqClose, 0, fd2, 0, 0, 0);
  EXPECT_LT(hostfs::Close(fd), 0) << "the close request closed it";
}

TEST_F(At3, AFailingHostPathGivesUpAndEndsTheSlot) {
  const std::string path = "file:" + (dir_ / "absent.wfb").string();
  const int32_t slot = wfzPspAt3OpenFile(1, 132, 2, path.c_str(), 0, 4096, -1, -1);
  // The slot number comes back at once, since the file is opened later on the request thread; a
  // missing file cannot show in the return value.
  ASSERT_GE(slot, 0);
  // A failed open asks for the stop: the slot goes idle by itself.
  EXPECT_TRUE(WaitUntil([&] { return !wfzPspAt3IsActive(slot); }));
  EXPECT_EQ(Log().size(), 1u) << "one open, no retry";
}

TEST_F(At3, InjectedDiscErrorsWaitAndRetryByteExact) {
  at3test::Layout s;
  s.frames = 30;
  const auto data = at3test::Make(s);
  WriteFile("PSP_GAME/USRDIR/fstream/d.wfb", data, 100);
  ASSERT_TRUE(hostfs::SetDisc(dir_.string()));
  const char path[] = "disc0:/PSP_GAME/USRDIR/fstream/d.wfb";
  const int32_t ref = wfzPspAt3OpenMem(1, 132, 2, data.data(), static_cast<uint32_t>(data.size()), -1);
  // The reference is decoded from memory before the faults are set, so it is what an undisturbed
  // run sounds like.
  const auto mem = Drain(ref, 40000);
  wfzPspAt3Stop(ref);
  wfzPspWaitIdle();
  hostfs::DriveFaults f;
  f.errorTransfers = 1;
  f.notReadyPolls = 3;
  hostfs::SetDriveFaults(f);
  // The reference run's output is dropped here, so the messages found below belong to the disc
  // run.
  print_.Take();
  const int32_t slot = wfzPspAt3OpenFile(2, 132, 2, path, 100, static_cast<uint32_t>(data.size()), -1, -1);
  // A retried read has to land at the same place with the same length; a block lost or read twice
  // would shift the samples.
  EXPECT_EQ(Drain(slot, 40000), mem);
  const std::string out = print_.Take();
  const size_t wait = out.find("wait UMD ...\n"), ready = out.find("UMD ready !!\n");
  const size_t error = out.find("read error (disc0:/PSP_GAME/USRDIR/fstream/d.wfb,");
  EXPECT_NE(wait, std::string::npos) << out;
  EXPECT_NE(error, std::string::npos) << out;
  EXPECT_LT(wait, ready) << out;
}

TEST_F(At3, AMissingDiscFileEndsTheSlotOnce) {
  ASSERT_TRUE(hostfs::SetDisc(dir_.string()));
  const char path[] = "disc0:/PSP_GAME/USRDIR/fstream/none.wfb";
  const int32_t slot = wfzPspAt3OpenFile(1, 132, 2, path, 0, 4096, -1, -1);
  EXPECT_TRUE(WaitUntil([&] { return !wfzPspAt3IsActive(slot); }));
  const std::string out = print_.Take();
  const size_t first = out.find("open error (disc0:/PSP_GAME/USRDIR/fstream/none.wfb,");
  EXPECT_NE(first, std::string::npos) << out;
  // The search goes on just behind the first message, so a retried open, which would report again,
  // is caught.
  EXPECT_EQ(out.find("open error", first + 1), std::string::npos) << out;
}

TEST_F(At3, BadHeadersAndBadIdsAreReported) {
  at3test::Layout s;
  auto data = at3test::Make(s);
  // The 12-byte RIFF header, the 8-byte fmt chunk header and the 2-byte format tag come first,
  // which puts the channel count at byte 22.
  data[22] = 3;  // three channels
  const int32_t slot = wfzPspAt3OpenMem(1, 132, 2, data.data(), static_cast<uint32_t>(data.size()), -1);
  // Unlike a failed open, a refused header leaves the slot marked as ended.
  EXPECT_TRUE(WaitUntil([&] { return (wfzPspAt3GetStatus(slot) & 16) != 0; }));
  EXPECT_NE(print_.Take().find("AT3 : SetData ("), std::string::npos);
  // The bank says 105 kbit/s, the stream 132: refused.
  const auto good = at3test::Make(s);
  // 105 and 132 choose the same codec, so it is the rate alone that does not match here.
  const int32_t other = wfzPspAt3OpenMem(1, 105, 2, good.data(), static_cast<uint32_t>(good.size()), -1);
  EXPECT_TRUE(WaitUntil([&] { return (wfzPspAt3GetStatus(other) & 16) != 0; }));
  EXPECT_NE(print_.Take().find("AT3 : SetData ("), std::string::npos);
  wfzPspAt3Stop(slot);
  wfzPspAt3Stop(slot);
  // Four slots were set up, so the valid ids are 0 to 3 and 9 is reported by its number.
  wfzPspAt3SetVolume(9, 0, 0);
  EXPECT_NE(print_.Take().find("AT3 : 'SetVolume' unknown ID (9)\n"), std::string::npos);
}

}  // namespace
