// The back end on the host audio service: its PCM threads, the batches of
// voice changes between the update and the synthesiser thread, the effect,
// suspension and termination, and a wave rendered through the whole library
// into a WAV file compared with the decoder's samples.
#include "sound/wfz/WfzPsp.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "AdpcmReference.h"
#include "WfzCapture.h"
#include "WfzSignal.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzSys.h"
#include "sound/wfz/WfzVoice.h"
#include "tests/common/MachineScale.h"
#include "tests/common/WaitUntilDone.h"
#include "tools/writers/AdpcmEncoder.h"
#include "tools/writers/WavFile.h"
#include "tools/writers/WfzBankWriter.h"

namespace {

using namespace std::chrono_literals;
using wfztest::Library;

using testutil::WaitUntil;

// How long these tests wait on the synthesiser thread.
constexpr std::chrono::milliseconds kWait = 3000ms;

// Parks the synthesiser thread at its next wait point.
void HoldSynthesiser() {
  wfzPspSuspendThread(wfzPspGetThreads().sas, 1);
  // The suspend request is not acknowledged, so the sleep gives the thread time to reach the wait
  // point. Until it parks it could still take a batch that a test means to find untaken.
  std::this_thread::sleep_for(40ms);
}

// An ADPCM voice start for the hooks, its data in guest memory.
struct Start {
  std::vector<uint8_t> data;
  WfzResBody body{};
  WfzVoiceStart s{};
  explicit Start(bool loop) {
    const auto pcm = wfztest::Sine(441.0, 700);
    // The loop covers the whole sine. Its 700 samples are 25 blocks of 28, so the loop end falls
    // on a block boundary; -1 for both ends makes a one-shot.
    data = writers::EncodeAdpcm(pcm.data(), pcm.size(), loop ? 0 : -1, loop ? 700 : -1).data;
    // Kind 1 is a body in memory. The address is that of the guest copy, not of `data`, which
    // gives just the size here.
    body = WfzResBody{1, 0, guest::FromGuestRaw(wfztest::GuestCopy(data), 1), static_cast<uint32_t>(data.size())};
    s.owner = -1;
    s.format = 0;
    s.channels = 1;
    // This points into the same object, so a copied Start would still refer to the first one's
    // body. Keep it in place while `s` is in use.
    s.body = &body;
    s.channelSize = static_cast<uint32_t>(data.size());
  }
};

// Reads a voice's parameter block: the pending one with `latched` 0, the committed one with 1.
// Word 0 is the mask of changes and word 1 the key command. The call is given no length, so the
// buffer must hold all 12 words.
std::vector<int32_t> Words(int32_t voice, int latched) {
  std::vector<int32_t> w(12);
  wfzPspGetSasWords(voice, latched, w.data());
  return w;
}

TEST(WfzPsp, OneBlankPacedThreadWrites1024FramePeriodsOnChannel0WithoutDual) {
  // Under the manual clock a vblank comes when the test advances it. The mode is set before the
  // library starts its threads, and the inner scope ends the library before the real clock
  // returns.
  hosttime::SetClockMode(hosttime::ClockMode::kManual);
  {
    Library lib("wfz-psp-pcm-dual=0");
    ASSERT_TRUE(lib.ok());
    EXPECT_EQ(wfzPspGetThreads().pcmCount, 1);
    const uint64_t before = hostaudio::GetStats().periods[0];
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(hostaudio::GetStats().periods[0], before) << "nothing is written before a vblank";
    for (int i = 0; i < 10; ++i) {
      hosttime::AdvanceVblanks(1);
      // Real time still has to pass after each manual vblank for the PCM thread to wake and write.
      std::this_thread::sleep_for(15ms);
    }
    const hostaudio::Stats st = hostaudio::GetStats();
    EXPECT_GE(st.periods[0] - before, 4u) << "about one a vblank, less what the queue holds back";
    EXPECT_LE(st.periods[0] - before, 12u);
    EXPECT_EQ(st.periodFrames[0], 1024u);
    EXPECT_EQ(st.periods[1], 0u);
  }
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
}

TEST(WfzPsp, DualThreadsWrite512UnpacedAnd1024PacedPeriods) {
  Library lib;
  ASSERT_TRUE(lib.ok());
  EXPECT_EQ(wfzPspGetThreads().pcmCount, 2);
  // Waits on channel 1, the paced one with the longer period; by its third period channel 0 is
  // expected to have written too.
  ASSERT_TRUE(WaitUntil([] { return hostaudio::GetStats().periods[1] > 2; }, kWait));
  const hostaudio::Stats st = hostaudio::GetStats();
  EXPECT_EQ(st.periodFrames[0], 512u);
  EXPECT_EQ(st.periodFrames[1], 1024u);
  EXPECT_GT(st.periods[0], 0u);
}

// Start and stop before one update: command 3 replaces command 0 in the
// pending block, and one batch carries both.
TEST(WfzPsp, AVoiceStartedAndStoppedInOneUpdateIsOneBatchWithKeyCommand3) {
  Library lib;
  Start start(true);
  HoldSynthesiser();
  const int32_t v = wfzVoiceBackAlloc(&start.s);
  ASSERT_GE(v, 0);
  // `v` is the library's voice index; `platform` is the synthesiser's own voice number, which the
  // word and keyed queries take.
  const int32_t p = wfzVoiceGet(v)->platform;
  wfzVoiceBackCommand(v, kWfzVoiceStart, 0, 0, &start.s);
  wfzVoiceBackCommand(v, kWfzVoiceStop);
  std::vector<int32_t> w = Words(p, 0);
  EXPECT_EQ(w[1], 3);
  // The mask is 2 + 4 + 8 + 1024 + 2048 = 0xC0E. The stop adds no bit of its own, because it
  // rewrites the key command that the start had already marked.
  EXPECT_EQ(w[0], 1 << 1 | 1 << 2 | 1 << 3 | 1 << 10 | 1 << 11);
  const WfzPspBatches b0 = wfzPspGetBatches();
  // An update commits just when the previous batch has been taken, so without this the next step
  // would leave the changes pending.
  ASSERT_GE(b0.taken, b0.committed) << "the thread took the batch before it";
  wfzSysUpdate(0.0f);
  EXPECT_EQ(Words(p, 0)[0], 0) << "committed";
  w = Words(p, 1);
  EXPECT_EQ(w[1], 3);
  EXPECT_EQ(w[0] & (1 << 1), 1 << 1);
  // The batch that was being filled before the update is now the committed one, so its number is
  // the one to wait for.
  EXPECT_EQ(wfzPspGetBatches().committed, b0.current);
  // Ending a full suspension also releases the single thread parked by HoldSynthesiser.
  wfzPspSuspend(0);
  ASSERT_TRUE(WaitUntil([&] { return wfzPspGetBatches().taken >= b0.current; }, kWait));
  // The wave loops, so it cannot have run out by itself; not being keyed comes from the stop in
  // the batch.
  EXPECT_EQ(wfzPspIsSasKeyed(p), 0);
}

// While the thread has not taken the last batch, the update neither commits
// nor refreshes the flags; the countdown keeps a voice started this update
// from being reported ended before it is keyed on.
TEST(WfzPsp, AnUntakenBatchKeepsChangesPendingAndFlagsAsTheyAre) {
  Library lib;
  Start start(true);
  HoldSynthesiser();
  const int32_t v = wfzVoiceBackAlloc(&start.s);
  const int32_t p = wfzVoiceGet(v)->platform;
  wfzVoiceBackCommand(v, kWfzVoiceStart, 0, 0, &start.s);
  EXPECT_EQ(wfzVoiceGet(v)->countdown, 1);
  wfzSysUpdate(0.0f);  // commits; the countdown passes instead of a refresh
  EXPECT_EQ(wfzVoiceGetFlags(v) & (kWfzVoiceSounding | kWfzVoiceEnded), kWfzVoiceSounding);
  const WfzPspBatches b = wfzPspGetBatches();
  // The parked thread leaves this batch untaken, which is the state the following updates have to
  // respect.
  EXPECT_LT(b.taken, b.committed);
  const uint32_t age = wfzVoiceGet(v)->age;
  wfzVoiceBackCommand(v, kWfzVoiceLevels, 1000, 2000);
  for (int i = 0; i < 3; ++i) wfzSysUpdate(1.0f / 30.0f);
  // Just the level words are marked: the start's bits were cleared when its batch was committed,
  // and these changes came after it.
  EXPECT_EQ(Words(p, 0)[0], 1 << 5 | 1 << 6) << "still pending";
  EXPECT_EQ(wfzVoiceGetFlags(v) & (kWfzVoiceSounding | kWfzVoiceEnded), kWfzVoiceSounding)
      << "not refreshed while the synthesiser is not keyed";
  EXPECT_EQ(wfzVoiceGet(v)->age, age);
  wfzPspSuspend(0);
  ASSERT_TRUE(WaitUntil([&] { return wfzPspGetBatches().taken >= b.committed; }, kWait));
  EXPECT_EQ(wfzPspIsSasKeyed(p), 1);
  // With the batch taken, this update can commit the waiting levels and refresh the flags from the
  // keyed state.
  wfzSysUpdate(0.0f);
  EXPECT_EQ(Words(p, 0)[0], 0);
  EXPECT_EQ(wfzVoiceGetFlags(v) & (kWfzVoiceSounding | kWfzVoiceEnded), kWfzVoiceSounding);
}

// A one-shot voice ends: keyed clears and the update marks it ended.
TEST(WfzPsp, AVoiceWhoseDataEndsIsReportedEnded) {
  Library lib;
  Start start(false);
  const int32_t v = wfzVoiceBackAlloc(&start.s);
  wfzVoiceBackCommand(v, kWfzVoiceStart, 0, 0, &start.s);
  ASSERT_TRUE(WaitUntil(
      [&] {
        // The flags are refreshed by updates, so the polling itself has to run them; waiting alone
        // would not show the end.
        wfzSysUpdate(0.0f);
        return (wfzVoiceGetFlags(v) & kWfzVoiceEnded) != 0;
      },
      kWait));
  EXPECT_EQ(wfzVoiceGetFlags(v) & kWfzVoiceSounding, 0);
}

TEST(WfzPsp, EffectTypesLevelsAndParameters) {
  Library lib;
  const WfzPspEffect start = wfzPspGetSasEffect();
  EXPECT_EQ(start.dry, 1);
  EXPECT_EQ(start.wet, 0);
  // Volumes outside the range come back as its limits: 200 gives 4096 and -5 gives 0.
  wfzPspSetSasEffectVolume(0, 200, -5);
  EXPECT_EQ(wfzPspGetSasEffect().left, 4096);
  EXPECT_EQ(wfzPspGetSasEffect().right, 0);
  // The stored type is one less than the one passed, 3 becoming 2, as 0 is kept for switching the
  // effect off. Choosing a type also turns the wet path on.
  wfzPspSetSasEffectType(0, 3);
  EXPECT_EQ(wfzPspGetSasEffect().type, 2);
  EXPECT_EQ(wfzPspGetSasEffect().wet, 1);
  wfzPspSetSasEffectType(0, 10);
  EXPECT_EQ(wfzPspGetSasEffect().type, 2) << "type 10 does nothing";
  wfzPspSetSasEffectParam(0, 0, 300);
  wfzPspSetSasEffectParam(0, 1, 64);
  // Parameter 2 changes neither the delay nor the feedback. The delay of 300 set above is held to
  // 127.
  wfzPspSetSasEffectParam(0, 2, 9);
  EXPECT_EQ(wfzPspGetSasEffect().delay, 127);
  EXPECT_EQ(wfzPspGetSasEffect().feedback, 64);
  // Switching off also clears the levels, so the left volume of 4096 set earlier does not survive.
  wfzPspSetSasEffectType(0, 0);
  const WfzPspEffect off = wfzPspGetSasEffect();
  EXPECT_EQ(off.wet, 0);
  EXPECT_EQ(off.left, 0);
}

TEST(WfzPsp, SuspendStopsEveryThreadsOutputAndResumeStartsIt) {
  Library lib;
  ASSERT_TRUE(WaitUntil([] { return hostaudio::GetStats().periods[1] > 1; }, kWait));
  wfzPspSuspend(1);
  // Gives each thread time to reach its gate before the baseline is read; writes finishing later
  // would otherwise count against the limit of one.
  std::this_thread::sleep_for(60ms);
  const hostaudio::Stats held = hostaudio::GetStats();
  const WfzPspBatches b = wfzPspGetBatches();
  std::this_thread::sleep_for(150ms);
  const hostaudio::Stats later = hostaudio::GetStats();
  // At most a write already past its gate completes.
  EXPECT_LE(later.periods[0] - held.periods[0], 1u);
  EXPECT_LE(later.periods[1] - held.periods[1], 1u);
  EXPECT_EQ(wfzPspGetBatches().current, b.current) << "the synthesiser renders nothing";
  wfzPspSuspend(0);
  // More than two new periods are needed, beyond the single late write allowed above, so a
  // leftover write cannot pass for a resumed thread.
  EXPECT_TRUE(WaitUntil([&] { return hostaudio::GetStats().periods[1] > held.periods[1] + 2; }, kWait));
  EXPECT_TRUE(WaitUntil([&] { return hostaudio::GetStats().periods[0] > held.periods[0] + 2; }, kWait));
}

TEST(WfzPsp, TerminationWhileSuspendedEndsWithinASecond) {
  // Calls init and term directly instead of using Library, so that the termination itself can be
  // timed. The threads are held at their gates then, and term has to get them out.
  ASSERT_EQ(wfzSysInit(nullptr), 1);
  std::this_thread::sleep_for(30ms);
  wfzPspSuspend(1);
  std::this_thread::sleep_for(30ms);
  const auto t0 = std::chrono::steady_clock::now();
  wfzSysTerm();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s * testutil::MachineTimeScale());
  EXPECT_EQ(wfzPspGetThreads().sas, 0);
  EXPECT_EQ(wfzPspGetThreads().pcmCount, 0);
}

TEST(WfzPsp, AHundredStartsAndStopsLeaveNoThread) {
  for (int i = 0; i < 100; ++i) {
    // Even rounds use the default pair of PCM threads and odd rounds the single one, so both
    // layouts are started and ended fifty times.
    ASSERT_EQ(wfzSysInit(i % 2 ? "wfz-psp-pcm-dual=0" : nullptr), 1) << i;
    // Ten of the rounds, 0, 10 and so on to 90, let the threads run a little. The others terminate
    // straight after init, when threads may hardly have begun.
    if (i % 10 == 0) std::this_thread::sleep_for(5ms);
    wfzSysTerm();
    const WfzPspThreads t = wfzPspGetThreads();
    ASSERT_EQ(t.sas, 0);
    ASSERT_EQ(t.pcmCount, 0);
  }
}

// The whole path: a bank's one-shot wave played by the library, rendered by
// the synthesiser, written by the PCM thread into the offline WAV sink, is
// the decoder's samples through the full envelope and the centred pan's
// level S(2048) = 2896 on each side.
TEST(WfzPsp, AWavePlayedThroughTheLibraryIsTheDecodersSamplesInTheWavFile) {
  const auto pcm = wfztest::Sine(441.0, 2800, 15000.0);
  writers::WfzBank bank;
  writers::WfzBankWave w;
  w.name = "sine";
  w.channels.push_back(writers::EncodeAdpcm(pcm.data(), pcm.size()).data);
  bank.waves.push_back(w);
  std::vector<uint8_t> image;
  std::string err;
  ASSERT_TRUE(writers::BuildWfzBank(bank, true, &image, nullptr, &err)) << err;
  const std::vector<int16_t> dec = wfztest::AdpcmReference(w.channels[0]);
  // The process id keeps test processes running at the same time from writing to the same file.
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/vosk-psp-" +
                           std::to_string(::getpid()) + ".wav";
  hosttime::SetClockMode(hosttime::ClockMode::kManual);
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kWav, path.c_str(), hostaudio::Pacing::kOffline));
  {
    // The library lives in this scope so that its threads have ended before the sink is closed and
    // the file read.
    Library lib;
    const uint32_t addr = wfztest::GuestCopy(image);
    const int32_t res = wfzResOpen(guest::FromGuestRaw(addr, 1), static_cast<uint32_t>(image.size()));
    ASSERT_GE(res, 0);
    ASSERT_GE(wfzSndPlayWave(res, 0, 0), 0);
    // Fifteen updates of 1/30 s with two vblanks each make 30 vblanks, half a second of output.
    for (int u = 0; u < 15; ++u) {
      wfzSysUpdate(1.0f / 30.0f);
      for (int k = 0; k < 2; ++k) {
        hosttime::AdvanceVblanks(1);
        // Waits until the frames due by this vblank are written, so the clock does not run ahead
        // of the audio threads.
        ASSERT_TRUE(hostaudio::WaitFrames(hostaudio::FramesForVblanks(hosttime::GetVcount()), 5000000));
      }
    }
    wfzResClose(res);
  }
  hostaudio::Close();
  hosttime::SetClockMode(hosttime::ClockMode::kReal);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
  // Removed before the parse is checked, so a malformed file is not left behind by a failing
  // assertion.
  std::remove(path.c_str());
  writers::WavAudio wav;
  ASSERT_TRUE(writers::ParseWav(file.data(), file.size(), &wav, &err)) << err;
  ASSERT_EQ(wav.channels, 2);
  std::vector<int16_t> want(dec.size());
  // Repeats the mixer's integer steps, cutting after each one: 15000 becomes 14999 at the
  // envelope's 0x7FFF and then 10604 at the pan level. Merging the two shifts could change the
  // last bit.
  for (size_t i = 0; i < dec.size(); ++i) want[i] = static_cast<int16_t>((((dec[i] * 0x7FFF) >> 15) * 2896) >> 12);
  const size_t frames = wav.samples.size() / 2;
  size_t found = 0;
  // The frame where the wave begins is not fixed, so each offset is tried. The bound keeps a
  // comparison of 2700 frames inside the file; samples 0 to 7 and those from 2700 on are not
  // compared.
  for (size_t k = 0; k + 2700 < frames && !found; ++k) {
    bool all = true;
    for (size_t i = 8; i < 2700 && all; ++i)
      all = wav.samples[2 * (k + i)] == want[i] && wav.samples[2 * (k + i) + 1] == want[i];
    if (all) found = 1;
  }
  // From here on the code just builds the failure message; `found` alone decides the result.
  size_t first = 0;
  while (first < frames && wav.samples[2 * first] == 0) ++first;
  std::string shown;
  for (size_t i = 0; i < 16 && first + i < frames; ++i)
    shown += std::to_string(wav.samples[2 * (first + i)]) + "/" + std::to_string(want[i]) + " ";
  // The sine starts at zero, so the first non-silent frame is taken as sample 1, and sample `i` is
  // looked for at `first - 1 + i`. Starting at 8 keeps that index valid even when `first` is 0.
  size_t bad = 8;
  while (bad < 2700 && first + bad < frames + 1 && wav.samples[2 * (first - 1 + bad)] == want[bad]) ++bad;
  shown += " first difference at " + std::to_string(bad) + ":";
  // Shows two samples before the first difference and up to six from it on, each as the written
  // value over the expected one.
  for (size_t i = bad - 2; i < bad + 6 && first - 1 + i < frames; ++i)
    shown += " " + std::to_string(wav.samples[2 * (first - 1 + i)]) + "/" + std::to_string(want[i]);
  EXPECT_EQ(found, 1u) << "the decoder's samples at 2896/4096 on both sides; from frame " << first << ": " << shown;
}

}  // namespace
