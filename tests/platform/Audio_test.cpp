// The host audio service: queues that block two periods ahead, mixing with
// saturation, the WAV file after a close and after a kill, the null sink's
// pace on the virtual clock, and SDL2 on its dummy driver.
#include "platform/audio/Audio.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/Time.h"

namespace {

using namespace std::chrono_literals;

// A header that fails the identity checks leaves ok false and the numbers at 0, with only fileSize
// set. One that passes them but disagrees with itself still fills every field, so check ok before
// trusting the rest.
struct Wav {
  bool ok = false;
  uint32_t rate = 0, channels = 0, bits = 0;
  uint32_t riffSize = 0, dataSize = 0;
  size_t fileSize = 0;
  std::vector<int16_t> samples;  // as much as the file holds
};

// The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would
// reach an int's sign bit. There is no bounds check: the caller makes sure that at + 3 lies inside
// b.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Reads the 44-byte header as the sink writes it, field by field.
Wav ReadWav(const std::string& path) {
  // A file that does not exist yet reads as empty and fails the size test below, so a caller may
  // poll for it.
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  Wav w;
  w.fileSize = b.size();
  // The size test comes first because the comparisons after it read up to byte 43.
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVEfmt ", 8) ||
      std::memcmp(b.data() + 36, "data", 4) || Le32(b, 16) != 16 || (Le32(b, 20) & 0xFFFF) != 1)
    return w;
  w.riffSize = Le32(b, 4);
  // Two 16-bit fields share each word read here: offset 20 holds the format tag low and the
  // channels high, offset 32 the bytes per frame low and the bits per sample high.
  w.channels = Le32(b, 20) >> 16;
  w.rate = Le32(b, 24);
  w.bits = Le32(b, 32) >> 16;
  w.dataSize = Le32(b, 40);
  // The RIFF size leaves out its own first 8 bytes, so it is the data plus 44 - 8 = 36. A stereo
  // 16-bit frame is 4 bytes, hence rate * 4.
  w.ok = w.riffSize == w.dataSize + 36 && Le32(b, 28) == w.rate * 4 && (Le32(b, 32) & 0xFFFF) == 4;
  // Runs to the end of the file, not to dataSize, so sound beyond the header's count is kept too.
  // An odd last byte is dropped.
  for (size_t i = 44; i + 1 < b.size(); i += 2) w.samples.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
  return w;
}

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/vosk-audio-" + std::to_string(::getpid()) + "-" + name;
}

std::vector<int16_t> Constant(uint32_t frames, int16_t l, int16_t r) {
  std::vector<int16_t> v(2 * frames);
  for (uint32_t i = 0; i < frames; ++i) v[2 * i] = l, v[2 * i + 1] = r;
  return v;
}

// On the manual clock sound is owed only when a test advances the vblanks, which makes frame
// counts exact. Teardown puts the real clock back for tests outside this fixture.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { hosttime::SetClockMode(hosttime::ClockMode::kManual); }
  void TearDown() override {
    hostaudio::Exit();
    hostaudio::Close();
    hosttime::SetClockMode(hosttime::ClockMode::kReal);
  }
};

TEST_F(AudioTest, AProducerTwoPeriodsAheadBlocksUntilTheSinkTakesAPeriod) {
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kNull));
  ASSERT_EQ(hostaudio::Init(), 0);
  ASSERT_EQ(hostaudio::SetChannel(0, 1024), 0);
  // Both refusals must leave channel 0 at 1024 frames, as the arithmetic further down counts on
  // that period.
  EXPECT_LT(hostaudio::SetChannel(0, 1000), 0);
  EXPECT_LT(hostaudio::SetChannel(8, 1024), 0);
  const auto tone = Constant(1024, 100, 100);
  std::atomic<int> written{0};
  std::thread producer([&] {
    for (int i = 0; i < 3; ++i) {
      if (hostaudio::Output(0, 32768, 32768, tone.data()) == 0) ++written;
    }
  });
  // Only EXPECTs may stand between here and the join: an ASSERT would return early and destroy a
  // thread still joinable, which terminates the program.
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (written < 2 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
  // Gives a third write that wrongly does not block the time to show itself in the count.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(written, 2) << "the third period waits for room";
  EXPECT_FALSE(hostaudio::IsIdle(0));
  // Two vblanks owe 1,471 frames: one period leaves and the third goes in.
  hosttime::AdvanceVblanks(2);
  producer.join();
  EXPECT_EQ(written, 3);
  EXPECT_EQ(hostaudio::GetStats().periods[0], 3u);
}

TEST_F(AudioTest, InterruptAndExitReleaseABlockedWriter) {
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kNull));
  hostaudio::Init();
  hostaudio::SetChannel(1, 512);
  const auto tone = Constant(512, 1, 1);
  EXPECT_EQ(hostaudio::Output(1, 32768, 32768, tone.data()), 0);
  EXPECT_EQ(hostaudio::Output(1, 32768, 32768, tone.data()), 0);
  // 1 is neither success nor an error code, so it still stands while the call is blocked. The
  // clock does not move here, so no period drains and the release has to come from Interrupt.
  std::atomic<int> result{1};
  std::thread blocked([&] { result = hostaudio::Output(1, 32768, 32768, tone.data()); });
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(result, 1);
  hostaudio::Interrupt(1);
  blocked.join();
  EXPECT_LT(result, 0);
  EXPECT_LT(hostaudio::Output(2, 32768, 32768, tone.data()), 0) << "a channel not set up";
}

TEST_F(AudioTest, ChannelsMixWithSaturationAndVolumesScaleEachSide) {
  const std::string path = TempPath("mix.wav");
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kWav, path.c_str()));
  hostaudio::Init();
  hostaudio::SetChannel(0, 512);
  hostaudio::SetChannel(3, 512);
  const auto a = Constant(512, 30000, -30000);
  const auto b = Constant(512, 20000, -20000);
  ASSERT_EQ(hostaudio::Output(0, 32768, 32768, a.data()), 0);
  // 16384 is half of 32768, applied to the right side alone; the left still adds its full 20000.
  ASSERT_EQ(hostaudio::Output(3, 32768, 16384, b.data()), 0);
  hosttime::AdvanceVblanks(1);  // 735 frames: 512 mixed, then silence
  ASSERT_TRUE(hostaudio::WaitFrames(735, 2000000));
  hostaudio::Close();
  const Wav w = ReadWav(path);
  ASSERT_TRUE(w.ok);
  // 735 * 4 = 2,940 bytes; samples are interleaved, so frame 511, the last one mixed, has its left
  // sample at index 1022.
  ASSERT_EQ(w.dataSize, 735u * 4);
  EXPECT_EQ(w.samples[0], 32767) << "30000 + 20000 saturates, it does not wrap";
  EXPECT_EQ(w.samples[1], -32768) << "-30000 + -10000 (half volume) saturates";
  EXPECT_EQ(w.samples[2 * 511], 32767);
  EXPECT_EQ(w.samples[2 * 512], 0);
  std::remove(path.c_str());
}

// A vblank's 735 frames are not a whole period: the second mix reads across
// the end of the channel's ring, and every frame comes out once, in order.
TEST_F(AudioTest, AMixAcrossTheRingsEndKeepsEveryFrameInOrder) {
  const std::string path = TempPath("ring.wav");
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kWav, path.c_str()));
  hostaudio::Init();
  hostaudio::SetChannel(0, 512);
  // Left counts up and right is its negative, so a lost, repeated or side-swapped frame shows. The
  // highest value, 1535, fits 16 bits.
  auto period = [](int first) {
    std::vector<int16_t> v(2 * 512);
    for (int i = 0; i < 512; ++i) v[2 * i] = static_cast<int16_t>(first + i), v[2 * i + 1] = static_cast<int16_t>(-first - i);
    return v;
  };
  // The vector is a temporary gone at the end of the statement, so Output must have taken its
  // samples by the time it returns.
  ASSERT_EQ(hostaudio::Output(0, 32768, 32768, period(0).data()), 0);
  ASSERT_EQ(hostaudio::Output(0, 32768, 32768, period(512).data()), 0);
  hosttime::AdvanceVblanks(1);
  ASSERT_TRUE(hostaudio::WaitFrames(735, 2000000));
  // This write has to follow the first advance, or it would block behind two full periods. After
  // 735 of 1,024 frames have left, 289 remain and there is room.
  ASSERT_EQ(hostaudio::Output(0, 32768, 32768, period(1024).data()), 0);
  hosttime::AdvanceVblanks(1);
  const uint32_t frames = static_cast<uint32_t>(hostaudio::FramesForVblanks(2));  // 1,471
  ASSERT_TRUE(hostaudio::WaitFrames(frames, 2000000));
  hostaudio::Close();
  const Wav w = ReadWav(path);
  ASSERT_TRUE(w.ok);
  ASSERT_EQ(w.dataSize, frames * 4);
  int wrong = 0;
  for (int k = 0; k < static_cast<int>(frames); ++k) wrong += w.samples[2 * k] != k || w.samples[2 * k + 1] != -k;
  EXPECT_EQ(wrong, 0);
  std::remove(path.c_str());
}

TEST_F(AudioTest, TheNullSinkTakes44100FramesPer5994VblanksOnTheVirtualClock) {
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kNull));
  hostaudio::Init();
  // 599.4 vblanks are 10 s: 441,000 frames; 5,994 are 100 s.
  for (uint32_t vblanks : {599u, 5994u}) {
    const uint64_t before = hostaudio::GetStats().frames;
    // Taken as a difference of running totals because the rounding depends on the start: from 0,
    // one vblank owes 735 frames (735.735 rounded down), but the next owes 1,471 - 735 = 736.
    const uint64_t want = hostaudio::FramesForVblanks(hosttime::GetVcount() + vblanks) -
                          hostaudio::FramesForVblanks(hosttime::GetVcount());
    hosttime::AdvanceVblanks(vblanks);
    ASSERT_TRUE(hostaudio::WaitFrames(before + want, 5000000));
    // Leaves time for surplus frames to arrive, so a sink that runs too fast fails as well.
    std::this_thread::sleep_for(30ms);
    const double seconds = static_cast<double>(hostaudio::GetStats().frames - before) / 44100.0;
    EXPECT_NEAR(seconds, vblanks * 1001.0 / 60000.0, 512.0 / 44100.0) << vblanks;
  }
  EXPECT_EQ(hostaudio::FramesForVblanks(60000), 44100u * 1001) << "60,000 vblanks are 1,001 s";
}

TEST_F(AudioTest, TheWavFileReadsAfterAKill) {
  const std::string path = TempPath("killed.wav");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child inherits the manual clock from SetUp, on which no time would pass. It leaves by
    // _exit so that it does not run the parent's test cleanup.
    hosttime::SetClockMode(hosttime::ClockMode::kReal);
    if (!hostaudio::Open(hostaudio::Sink::kWav, path.c_str())) ::_exit(3);
    hostaudio::Init();
    for (;;) std::this_thread::sleep_for(10ms);
  }
  // The header is brought up to date after each second of sound.
  Wav w;
  const auto until = std::chrono::steady_clock::now() + 10s;
  do {
    std::this_thread::sleep_for(50ms);
    w = ReadWav(path);
  } while (w.dataSize < 44100 * 4 && std::chrono::steady_clock::now() < until);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  // Read again once the child is dead, since it may have written more between the last poll and
  // the kill.
  w = ReadWav(path);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.rate, 44100u);
  EXPECT_EQ(w.channels, 2u);
  EXPECT_EQ(w.bits, 16u);
  EXPECT_GE(w.dataSize, 44100u * 4);
  EXPECT_LE(w.dataSize + 44, w.fileSize) << "the header never claims more than the file holds";
  std::remove(path.c_str());
}

TEST_F(AudioTest, InitAndExitRepeatOnOneSink) {
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kNull));
  const auto tone = Constant(2048, 5, 5);
  // Twenty rounds visit channels 0 to 3 three times. The clock stands still, so periods surviving
  // Exit would pile up and could block a later round.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(hostaudio::Init(), 0);
    ASSERT_EQ(hostaudio::SetChannel(i % 8, 2048), 0);
    EXPECT_EQ(hostaudio::Output(i % 8, 32768, 32768, tone.data()), 0);
    EXPECT_EQ(hostaudio::Output(i % 8, 0, 0, nullptr), 0) << "a write without data ends the channel";
    hostaudio::Exit();
  }
  EXPECT_EQ(hostaudio::Current(), hostaudio::Sink::kNull);
}

// Real time: five seconds of a 440 Hz tone through SDL's dummy driver, with a
// gap the producer leaves on purpose.
TEST(AudioSdl, PlaysAToneOnTheDummyDriverAndCountsUnderruns) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // SDL reads the driver variable when its audio starts, so it is set before Open.
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kSdl));
  ASSERT_EQ(hostaudio::Current(), hostaudio::Sink::kSdl);
  hostaudio::Init();
  hostaudio::SetChannel(0, 1024);
  std::vector<int16_t> period(2 * 1024);
  // Runs on across periods, which keeps the tone's phase continuous where they join.
  uint64_t t = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 5s) {
    for (uint32_t i = 0; i < 1024; ++i, ++t)
      period[2 * i] = period[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * t / 44100.0));
    ASSERT_EQ(hostaudio::Output(0, 32768, 32768, period.data()), 0);
    // Reached once, after 102,400 frames or about 2.3 s. Two queued periods last some 46 ms, far
    // less than the 300 ms pause.
    if (t == 1024 * 100) std::this_thread::sleep_for(300ms);  // the device runs dry
  }
  const hostaudio::Stats st = hostaudio::GetStats();
  // Five seconds less the pause is about 4.7 s of sound, so the bound of 4 s leaves slack for
  // startup.
  EXPECT_GT(st.frames, 4u * 44100);
  EXPECT_GT(st.underruns, 0u);
  hostaudio::Exit();
  hostaudio::Close();
}

}  // namespace
