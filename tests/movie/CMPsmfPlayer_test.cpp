// The subtitled movie player on a free-running virtual clock over a movie of
// two video streams (the second the inverted pattern) and two audio streams:
// the start after four frames, the voice choice, L and R, START and TRIANGLE,
// time-stamp sync, Term by init result, the header checks, the subtitles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "flow/COLanguageSelectProc.h"
#include "graphics/CMDisplayMng.h"
#include "movie/CMMoviePlayer.h"
#include "movie/CMPsmfPlayer.h"
#include "movie/CMPsmfSubtitles.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/Threads.h"
#include "platform/Time.h"
#include "platform/atrac/Atrac.h"
#include "platform/audio/Audio.h"
#include "tests/common/RunCommand.h"
#include "tests/movie/MovieHost.h"
#include "tests/sound/AtracFixture.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/WavFile.h"
#include "ui/CMWindowMng.h"

namespace {

// The pattern's number, negative for the inverted pattern; -100000 for black.
std::vector<int> g_numbers;
// Reads a picture's number back from its pixels and appends it to g_numbers. The pixel at x 240, y
// 24 gives the background and so tells the inverted pattern from the plain one. Row 8 holds
// sixteen cells, 30 pixels wide and sampled at their middles, one bit each with the lowest at the
// left. Picture 5 of the plain pattern has cells 0 and 2 lit; inverted, those two are the dark
// ones and the result is -5.
void OnFrame(const uint8_t* rgba) {
  const bool inverted = rgba[(24 * 480 + 240) * 4] > 128;
  int n = 0, lit = 0;
  for (int b = 0; b < 16; ++b) {
    // Only the first byte of each four-byte pixel is looked at, and 128 splits lit from dark, so
    // small losses from video coding do not change a bit.
    const bool on = rgba[(8 * 480 + b * 30 + 15) * 4] > 128;
    lit += on;
    if (on != inverted) n |= 1 << b;
  }
  // Picture 0 of the plain pattern also has no cell lit, so a third pixel, at y 100, has to be
  // exactly 0 before the frame counts as black.
  if (!inverted && lit == 0 && rgba[(100 * 480 + 240) * 4] == 0) n = -100000;
  // Inverted picture 0 would come out as 0 as well, so the sign tells the streams apart from
  // picture 1 on.
  g_numbers.push_back(inverted ? -n : n);
}

// The recorded numbers in the order shown, without the black frames, so that tests can compare
// neighbours directly.
std::vector<int> Pictures() {
  std::vector<int> out;
  for (int n : g_numbers)
    if (n != -100000) out.push_back(n);
  return out;
}

// Builds one movie for the whole suite and starts a new host around each test. Tests that take the
// movie away must put it back, because the ones that follow play the same file.
class PsmfPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir_ = ::testing::TempDir() + "psmf_player_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_ + "/mdata/eur");
    // Four seconds of tone outlast the 90 pictures, which at 3003 ticks of the 90 kHz clock take
    // 3.003 seconds.
    movietest::WriteTone(dir_ + "/a.wav", 4, 6000, 0.03);
    // An ASSERT inside a helper returns only from that helper, so its failure has to be asked for
    // here before the movie is built from the tone.
    if (HasFatalFailure()) return;
    movietest::BuildMovie(dir_ + "/mdata/eur/ev_17_01.pmf", "--test-pattern 90 --test-pattern-inverted 90 --audio " +
                                                                dir_ + "/a.wav --audio " + dir_ + "/a.wav");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  void SetUp() override {
    movietest::StartMovieHost(dir_);
    GetSystemConfig()->SetLanguage(5);
    LanguageSelectIndex = 0;
    VoiceLanguageFlag = 0;
    SetMovieFrameHook(OnFrame);
    SetPsmfAudioStampShift(0);
    SetPsmfPlayerFault(CMPsmfFault::kNone);
    g_numbers.clear();
  }
  void TearDown() override {
    SetMovieFrameHook(nullptr);
    SetPsmfPlayerFault(CMPsmfFault::kNone);
    SetPsmfAudioStampShift(0);
    // The folder is shared by the suite, so a subtitle file left here would be read by the tests
    // that follow.
    std::filesystem::remove(dir_ + "/" + kPsmfSubtitleFile);
    movietest::StopMovieHost();
    LanguageSelectIndex = 0;
    VoiceLanguageFlag = 0;
  }
  // Plays with the pad reads given (one a frame shown), then nothing held.
  static const CMPsmfStats& Play(const std::vector<uint32_t>& reads = {}) {
    // One sample for each read, and a last one with nothing held. With no reads given the script
    // still has that one sample.
    std::vector<input::ControllerSample> script;
    for (uint32_t b : reads) script.push_back({b});
    script.push_back({0});
    input::SetScript(script.data(), script.size());
    // The constructor runs the whole playback and the destructor ends it, so the figures returned
    // below cover both.
    delete new CMPsmfPlayer(nullptr);
    return GetLastPsmfStats();
  }
  // The press comes at the read numbered from 0: PressAt(3, b) gives 0, 0, 0, b, which is the
  // fourth read. Play adds the release after it.
  static std::vector<uint32_t> PressAt(size_t read, uint32_t button) {
    std::vector<uint32_t> reads(read, 0);
    reads.push_back(button);
    return reads;
  }
  static std::string dir_;
};
std::string PsmfPlayerTest::dir_;

TEST_F(PsmfPlayerTest, PlaysTheFirstStreamsAfterFourFramesAndFourSoundBuffers) {
  // Offline the clock waits for the sound, so how much of it is written does
  // not hang on how the host runs the threads.
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kNull, nullptr, hostaudio::Pacing::kOffline));
  const CMPsmfStats& s = Play();
  EXPECT_EQ(s.initResult, 0);
  EXPECT_EQ(s.loopResult, 0);
  // Four pictures and four sound buffers are asked for at the start, unless the file has already
  // been read to its end, when there may be no more to wait for.
  EXPECT_TRUE(s.allReadAtStart || (s.decodedAtStart == 4 && s.soundAtStart == 4))
      << s.decodedAtStart << " " << s.soundAtStart;
  const std::vector<int> pictures = Pictures();
  ASSERT_GE(pictures.size(), 80u);
  // Strictly rising numbers mean that no picture is repeated or shown out of order. Gaps pass
  // here; the count above limits them to ten.
  for (size_t i = 1; i < pictures.size(); ++i) EXPECT_GT(pictures[i], pictures[i - 1]) << i;
  EXPECT_EQ(pictures.back(), 89) << "the last picture after decode stop";
  EXPECT_GT(s.soundWritten, 20u);
  EXPECT_EQ(s.audioStreamAtFirstPass, 0);
  EXPECT_TRUE(s.termWaitedThreads);
}

// Holds the player's sound thread once it has written some sound, as a
// loaded host may; a test thread lets it go.
std::atomic<threads::ThreadId> g_heldSound{-1};
// A frame hook that still records the picture, then tries to suspend the sound thread once. It
// does nothing until two periods have gone out on the first channel, and nothing more after a hold
// has succeeded, so the thread is not caught again after its release.
void HoldTheSoundThread(const uint8_t* rgba) {
  OnFrame(rgba);
  if (g_heldSound >= 0 || hostaudio::GetStats().periods[0] < 2) return;
  threads::ThreadId found = -1;
  const threads::ThreadId self = threads::CurrentThread();
  // Threads are found by name among the ids from 1 to a few above the caller's own. If several
  // carry the name, the highest id is taken.
  for (threads::ThreadId id = 1; id < self + 8; ++id) {
    threads::ThreadInfo info;
    if (threads::GetThreadInfo(id, &info) && std::strcmp(info.name, "soundThread") == 0) found = id;
  }
  // The id is published only when the suspend succeeded, so the releasing thread never resumes one
  // that was not held. After a failure the next frame tries again.
  if (found >= 0 && threads::SuspendThread(found) == 0) g_heldSound = found;
}

TEST_F(PsmfPlayerTest, OfflineAHeldUpSoundThreadIsWaitedForAndNoSoundIsLost) {
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kNull, nullptr, hostaudio::Pacing::kOffline));
  // The id outlives a test run, so a repeated run would otherwise see the old hold and skip its
  // own.
  g_heldSound = -1;
  SetMovieFrameHook(HoldTheSoundThread);
  std::atomic<bool> done{false};
  std::thread release([&] {
    // Waits for the hold in steps of a millisecond, at most 10000 of them, and gives up early when
    // the playback has ended without one.
    for (int i = 0; i < 10000 && g_heldSound < 0 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Long enough for the pictures to run to their end if nothing held them.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    if (g_heldSound >= 0) threads::ResumeThread(g_heldSound);
  });
  const CMPsmfStats& s = Play();
  done = true;
  // The join comes before the first ASSERT after Play, because leaving the test with a joinable
  // std::thread would terminate the process.
  release.join();
  ASSERT_GE(g_heldSound.load(), 0) << "the sound thread was held";
  EXPECT_EQ(Pictures().size(), 90u);
  EXPECT_EQ(s.framesDropped, 0u);
  // 90 pictures of two vblanks are 60 sound buffers and more.
  EXPECT_GE(s.soundWritten, 60u);
}

TEST_F(PsmfPlayerTest, VoiceChoiceLAndRChooseStreams) {
  VoiceLanguageFlag = 1;
  EXPECT_EQ(Play().audioStreamAtFirstPass, 1) << "the Japanese voices from the first pass";
  VoiceLanguageFlag = 0;
  const CMPsmfStats& l = Play(PressAt(3, input::kButtonL));
  EXPECT_EQ(l.audioStreams, std::vector<int32_t>{1});
  // The runs above have recorded pictures too, and SetUp clears the list only once for each test.
  g_numbers.clear();
  const CMPsmfStats& r = Play(PressAt(3, input::kButtonR));
  ASSERT_EQ(r.videoStreams, std::vector<int32_t>{1});
  ASSERT_EQ(r.switchStamps.size(), 1u);
  // R is pressed at the fourth read, but the switch is stamped 30 * 3003 = 90090, the time of
  // picture 30: the first stream goes on until then.
  EXPECT_EQ(r.switchStamps[0], 30 * 3003) << "at the next entry point";
  const std::vector<int> p = Pictures();
  ASSERT_FALSE(p.empty());
  // Frames up to 29 of the first stream, then the second's from 30 on.
  for (int n : p) EXPECT_TRUE((n >= 0 && n < 30) || n <= -30) << n;
  // The inverted stream has to run on nearly to its end, at least to picture 80, and not just
  // begin.
  EXPECT_LE(p.back(), -80);
}

// The answer is the same for each frame; the test below needs the pacing that a shown hook brings,
// not a decision from it.
bool NoStop() { return false; }

TEST_F(PsmfPlayerTest, StartWaitsForTheThreadsAndTriangleEndsAtOnce) {
  // With a shown hook the display waits for each frame's pad read, so the
  // frames shown are exact.
  SetMovieShownHook(NoStop);
  const CMPsmfStats& start = Play(PressAt(10, input::kButtonStart));
  EXPECT_EQ(start.loopResult, 1);
  EXPECT_TRUE(start.termWaitedThreads);
  // Read 10 is the eleventh, and there is one read for each frame shown, so exactly 11 frames are
  // out when the button is seen.
  EXPECT_EQ(start.framesShown, 11u);
  const CMPsmfStats& cancel = Play(PressAt(10, input::kButtonTriangle));
  EXPECT_EQ(cancel.loopResult, 2);
  EXPECT_EQ(cancel.framesShown, 11u) << "no frame decoded before is shown after";
  // TearDown takes back the frame hook but not this one.
  SetMovieShownHook(nullptr);
}

// An ATRAC3plus stream packed by the movie tool is decoded frame by frame
// (the stand-in codec's samples name their frame) and heard in order.
TEST_F(PsmfPlayerTest, AnAtrac3plusStreamIsDecodedAndHeardInOrder) {
  // A folder beside the suite's own, so the shared movie of the same name is not overwritten.
  const std::string root = dir_ + "_at3";
  std::filesystem::create_directories(root + "/mdata/eur");
  at3test::Layout layout;
  layout.codec = atrac::kCodecAt3Plus;
  layout.kbps = 128;  // 744-byte frames
  layout.frames = 70;
  std::string err;
  ASSERT_TRUE(writers::WriteWholeFile(root + "/s.at3", at3test::Make(layout), &err)) << err;
  movietest::BuildMovie(root + "/mdata/eur/ev_17_01.pmf", "--test-pattern 90 --audio-at3plus " + root + "/s.at3");
  if (HasFatalFailure()) return;
  hostfs::SetHostRoot(root);
  // SetUp has opened the silent output; it is closed before the one that writes a WAV file is
  // opened.
  hostaudio::Close();
  const std::string wavPath = root + "/out.wav";
  ASSERT_TRUE(hostaudio::Open(hostaudio::Sink::kWav, wavPath.c_str(), hostaudio::Pacing::kOffline));
  atrac::SetCodecFactory(at3test::MakeFake);
  const CMPsmfStats& s = Play();
  // The codec factory is global. It is put back before any check can leave the test early.
  atrac::SetCodecFactory(nullptr);
  // The output is closed before the file is read back, so that the WAV file is finished.
  hostaudio::Close();
  EXPECT_EQ(s.loopResult, 0);
  EXPECT_GT(s.soundWritten, 20u);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(writers::ReadWholeFile(wavPath, &bytes, &err)) << err;
  writers::WavAudio wav;
  ASSERT_TRUE(writers::ParseWav(bytes.data(), bytes.size(), &wav, &err)) << err;
  ASSERT_EQ(wav.channels, 2);
  // Every whole frame heard: left its number, right counting 0..2047.
  std::vector<int> heard;
  const size_t n = wav.samples.size() / 2;
  // Looks for whole frames at any offset, as silence may come before or between them. A window
  // that starts inside a frame fails at once because its right sample is not 0, and silence fails
  // at the second sample, where 1 is expected. A miss moves on by one sample, a hit by a whole
  // frame of 2048.
  for (size_t i = 0; i + 2048 <= n;) {
    bool frame = true;
    for (size_t k = 0; k < 2048 && frame; ++k)
      frame = wav.samples[2 * (i + k) + 1] == int16_t(k) && wav.samples[2 * (i + k)] == wav.samples[2 * i];
    if (!frame) {
      ++i;
      continue;
    }
    heard.push_back(wav.samples[2 * i]);
    i += 2048;
  }
  ASSERT_GE(heard.size(), 20u);
  // The list must be 0, 1, 2 and so on, so a lost, doubled or swapped frame shows at the place
  // where it happened.
  for (size_t k = 0; k < heard.size(); ++k) EXPECT_EQ(heard[k], int(k)) << "frame " << k;
  std::filesystem::remove_all(root);
}

TEST_F(PsmfPlayerTest, AudioAheadDropsPicturesAndBehindHoldsThem) {
  // Three frames apart, 9009 ticks, is out of step in either direction, while exactly two frames,
  // 6006, still counts as in step.
  EXPECT_EQ(PsmfSyncMode(3003 * 3, 0, 3003), kPsmfDrop);
  EXPECT_EQ(PsmfSyncMode(-3003 * 3, 0, 3003), kPsmfHold);
  EXPECT_EQ(PsmfSyncMode(6006, 0, 3003), kPsmfShow);
  EXPECT_EQ(PsmfSyncMode(-6006, 0, 3003), kPsmfShow);
  SetPsmfAudioStampShift(3 * 3003);
  // The figure is copied from each run, so the three can be compared after the last one.
  const uint32_t dropped = Play().framesDropped;
  SetPsmfAudioStampShift(-3 * 3003);
  const uint32_t held = Play().framesHeld;
  SetPsmfAudioStampShift(0);
  const CMPsmfStats& even = Play();
  EXPECT_GT(dropped, 0u);
  EXPECT_GT(held, 0u);
  EXPECT_EQ(even.framesDropped, 0u);
}

TEST_F(PsmfPlayerTest, TermByInitResultAndTheWindowManagerAfterwards) {
  struct Case {
    CMPsmfFault fault;
    // Only null or not null matters: any text means that the movie is taken away for this case.
    const char* file;
    int32_t init;
    bool waited, freed;
  } cases[] = {
      {CMPsmfFault::kNone, nullptr, 0, true, true},
      {CMPsmfFault::kPart, nullptr, 2, false, true},
      {CMPsmfFault::kNone, "gone", 3, false, false},
      {CMPsmfFault::kModule, nullptr, 4, false, false},
  };
  const std::string movie = dir_ + "/mdata/eur/ev_17_01.pmf";
  for (const Case& c : cases) {
    SetPsmfPlayerFault(c.fault);
    if (c.file) std::filesystem::rename(movie, movie + ".away");
    const CMPsmfStats& s = Play();
    if (c.file) std::filesystem::rename(movie + ".away", movie);
    EXPECT_EQ(s.initResult, c.init);
    EXPECT_EQ(s.termWaitedThreads, c.waited) << c.init;
    EXPECT_EQ(s.termFreedParts, c.freed) << c.init;
    EXPECT_EQ(GetWindowMng(), nullptr) << "the mode-1 manager is gone after " << c.init;
  }
  SetPsmfPlayerFault(CMPsmfFault::kNone);
  // Creating the manager again must not complain of one that is already there, which shows that
  // the player's own was removed and not merely forgotten.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  CMWindowMng::Create(CMWindowMng::kMenu);
  const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(GetWindowMng(), nullptr);
  EXPECT_EQ(out.find("already"), std::string::npos) << out;
  CMWindowMng::Destroy();
}

// A header laid out by hand: "PSMF", version, stream offset and size, then
// one video stream.
std::vector<uint8_t> Header(uint32_t offset, uint32_t size) {
  // The stream entry ends at 0x30, so the buffer is at least that long even for a smaller offset.
  std::vector<uint8_t> h(std::max<uint32_t>(offset, 0x30), 0);
  std::memcpy(h.data(), "PSMF0015", 8);
  // Writes the highest byte first: 2048 becomes 00 00 08 00.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  };
  put32(8, offset);
  put32(12, size);
  h[0x19] = 1;  // one stream, no entry points
  const uint8_t video[16] = {0xE0, 0, 1, 0, 0x01, 0xE0, 0x01, 0x10, 0, 0, 0, 90, 0, 0, 0, 0};
  std::memcpy(&h[0x20], video, sizeof video);
  return h;
}

TEST_F(PsmfPlayerTest, HeadersThatDoNotFitTheFileAreRefusedBeforeAnythingIsAllocated) {
  mpeg::PsmfHeader out;
  // 2048 + 4096 is exactly the file size, so a stream that ends with the file is accepted.
  EXPECT_TRUE(ParsePsmfPlayerHeader(Header(2048, 4096).data(), 2048, 2048 + 4096, &out));
  EXPECT_EQ(out.streams.size(), 1u);
  EXPECT_FALSE(ParsePsmfPlayerHeader(Header(1024, 4096).data(), 1024, 1024 + 4096, &out)) << "offset 1024";
  EXPECT_FALSE(ParsePsmfPlayerHeader(Header(2048, 4096).data(), 2048, 2048 + 2048, &out)) << "past the end";
  // 2048 + 0xFFFFF800 is 2^32, which would wrap to 0 in 32 bits and seem to fit. The refusal needs
  // a wider sum.
  EXPECT_FALSE(PsmfHeaderFits(2048, 0xFFFFF800u, 1u << 20));
  EXPECT_FALSE(PsmfHeaderFits(0x7FFFF800u, 0, 0xFFFFFFFFull)) << "a header over 1 MB";
  // Through the player: the file says more than it holds.
  const std::string movie = dir_ + "/mdata/eur/ev_17_01.pmf";
  std::filesystem::rename(movie, movie + ".away");
  // The first pair ends at 3072, inside the 4096-byte file, so only its offset can be at fault.
  // The second claims a gigabyte that the file does not have.
  for (const auto& [offset, size] : {std::pair<uint32_t, uint32_t>{1024, 2048}, {2048, 1u << 30}}) {
    std::vector<uint8_t> file = Header(offset, size);
    file.resize(std::max<size_t>(file.size(), 4096), 0);
    std::string err;
    ASSERT_TRUE(writers::WriteWholeFile(movie, file, &err)) << err;
    EXPECT_EQ(Play().initResult, 3) << offset << " " << size;
  }
  // The rename replaces the last made-up file with the real movie.
  std::filesystem::rename(movie + ".away", movie);
}

TEST(PsmfSubtitles, ReadsTheTextFormAndRefusesWhatItDoesNotTake) {
  const char text[] =
      "# record 10, British English\n"
      "record 10 language 0\n"
      "1734 0\n"
      "2024 0   # the second line\n"
      "2810 2\n"
      "\n"
      "record 5 language 4\r\n"
      "10 1\r\n";
  CMPsmfSubtitleTables t;
  std::string error;
  ASSERT_TRUE(ParsePsmfSubtitles(text, sizeof text - 1, &t, &error)) << error;
  ASSERT_EQ(t.table[10][0].size(), 3u);
  EXPECT_EQ(t.table[10][0][0].time, 1734);
  EXPECT_EQ(t.table[10][0][2].kind, 2);
  ASSERT_EQ(t.table[5][4].size(), 1u);
  EXPECT_EQ(t.table[5][4][0].kind, 1);
  EXPECT_TRUE(t.table[10][1].empty());
  // In turn: an entry before any record line, a record and a language out of range, times that go
  // back, a missing kind, a negative time, a time too large, and the same table twice.
  const char* bad[] = {"1734 0\n",
                       "record 16 language 0\n",
                       "record 1 language 5\n",
                       "record 1 language 0\n5 0\n4 0\n",
                       "record 1 language 0\n5\n",
                       "record 1 language 0\n-1 0\n",
                       "record 1 language 0\n99999999999 0\n",
                       "record 1 language 0\nrecord 1 language 0\n"};
  for (const char* b : bad) {
    EXPECT_FALSE(ParsePsmfSubtitles(b, std::strlen(b), &t, &error)) << b;
    // The tables were filled by the good text above, so a refused text must also clear what was
    // there.
    EXPECT_TRUE(t.table[10][0].empty());
  }
}

TEST_F(PsmfPlayerTest, ASubtitleAt1734ActsOnceTheCounterPasses1674) {
  std::string err;
  const std::string table = "record 10 language 0\n1734 0\n2024 1\n2306 2\nrecord 10 language 1\n100 0\n";
  ASSERT_TRUE(
      writers::WriteWholeFile(dir_ + "/" + kPsmfSubtitleFile, std::vector<uint8_t>(table.begin(), table.end()), &err));
  // Without the movie the tables are read and the steps run by hand.
  const std::string movie = dir_ + "/mdata/eur/ev_17_01.pmf";
  // With the movie gone the constructor stops at result 3 without playing, and the subtitle
  // counter stays where the test can step it.
  std::filesystem::rename(movie, movie + ".away");
  auto* player = new CMPsmfPlayer(nullptr);
  std::filesystem::rename(movie + ".away", movie);
  ASSERT_EQ(player->GetInitResult(), 3);
  // Each call moves the counter on by 2, so 837 calls reach 1674, which is 1734 - 60. An entry
  // acts only once the counter is past that point, so the next call, at 1676, is the first to act.
  for (int i = 0; i < 837; ++i) player->DrawSubtitle(nullptr);
  EXPECT_TRUE(GetLastPsmfStats().subtitleActs.empty()) << "counter 1674";
  player->DrawSubtitle(nullptr);
  ASSERT_EQ(GetLastPsmfStats().subtitleActs.size(), 1u);
  EXPECT_EQ(GetLastPsmfStats().subtitleActs[0], (std::vector<int32_t>{1676, 0, 0}));
  // 300 more calls bring the counter to 2276, past the other two points: 2024 - 60 = 1964 is
  // passed at 1966, and 2306 - 60 = 2246 at 2248.
  for (int i = 0; i < 300; ++i) player->DrawSubtitle(nullptr);
  const auto& acts = GetLastPsmfStats().subtitleActs;
  ASSERT_EQ(acts.size(), 3u);
  EXPECT_EQ(acts[1], (std::vector<int32_t>{1966, 1, 1}));
  EXPECT_EQ(acts[2], (std::vector<int32_t>{2248, 1, 2}));
  delete player;
  // The text language chooses the table.
  LanguageSelectIndex = 1;
  std::filesystem::rename(movie, movie + ".away");
  player = new CMPsmfPlayer(nullptr);
  std::filesystem::rename(movie + ".away", movie);
  // The table of language 1 has its entry at 100, so it acts past 40: the 21st call brings the
  // counter to 42.
  for (int i = 0; i < 21; ++i) player->DrawSubtitle(nullptr);
  ASSERT_EQ(GetLastPsmfStats().subtitleActs.size(), 1u);
  EXPECT_EQ(GetLastPsmfStats().subtitleActs[0][0], 42);
  delete player;
}

}  // namespace
