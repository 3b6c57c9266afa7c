// The sample disc end to end, headless: the process trace of the cautions,
// screenshots probed against the source pictures, START from a key
// recording, replays that repeat exactly, the image and the folder giving the
// same frames, and a disc without its sequence script.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "boot/GameMain.h"
#include "boot/Options.h"
#include "core/CMFileMng.h"
#include "flow/CMProcMngImp.h"
#include "tests/common/ArchiveDisc.h"
#include "tests/common/MachineScale.h"
#include "tests/common/RunCommand.h"
#include "tests/integration/ScreenPicture.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/KeyText.h"

namespace fs = std::filesystem;

namespace {

using screentest::ChangedPixels;
using screentest::kHeight;
using screentest::kWidth;
using screentest::Picture;
using screentest::ReadShot;
using screentest::Rgb;

// The sources are the screen's size; any other reads as empty.
Picture ReadPng(const std::string& path) {
  Picture out = screentest::ReadPng(path);
  if (out.width != kWidth || out.height != kHeight) out = {};
  return out;
}

// Probe points inside flat areas of the source (a 5 x 5 block of one colour),
// so that texture filtering cannot blur them; each channel may be off by the
// precision of a 5-bit channel.
::testing::AssertionResult ShowsPicture(const Picture& shot, const Picture& source) {
  if (shot.rgb.empty() || source.rgb.empty()) return ::testing::AssertionFailure() << "no picture";
  int probes = 0;
  for (int y = 4; y < kHeight - 4; y += 9)
    for (int x = 4; x < kWidth - 4; x += 13) {
      Rgb want = source.At(x, y);
      bool flat = true;
      for (int dy = -2; dy <= 2 && flat; ++dy)
        for (int dx = -2; dx <= 2 && flat; ++dx) {
          Rgb n = source.At(x + dx, y + dy);
          flat = n.r == want.r && n.g == want.g && n.b == want.b;
        }
      if (!flat) continue;
      ++probes;
      Rgb got = shot.At(x, y);
      if (std::abs(got.r - want.r) > 8 || std::abs(got.g - want.g) > 8 || std::abs(got.b - want.b) > 8)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b
               << ", the picture has " << want.r << "," << want.g << "," << want.b;
    }
  if (probes < 200) return ::testing::AssertionFailure() << "only " << probes << " probe points";
  return ::testing::AssertionSuccess();
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::vector<uint8_t> data;
  std::string error;
  writers::ReadWholeFile(path.string(), &data, &error);
  return data;
}

// Key file with one stream of button runs and empty stick streams; each run
// is {repeat, buttons} and lasts repeat + 1 frames.
std::vector<uint8_t> KeyFile(const std::vector<std::pair<uint16_t, uint16_t>>& runs) {
  writers::KeyStreams keys;
  for (auto [repeat, buttons] : runs) keys.streams[writers::kKeyButtons].push_back({repeat, buttons});
  return writers::KeyFileImage(keys);
}

// START held in frame 40 alone.
const std::vector<uint8_t> kStartAt40 = KeyFile({{38, 0}, {0, 0x2000}, {1000, 0}});

// One process id and the frame from which it ran.
struct Span {
  int32_t id;
  int frame;
  bool operator==(const Span&) const = default;
};

struct Outcome {
  std::vector<Span> trace;
  std::vector<std::vector<uint8_t>> shots;  // in the order they were taken
  uint64_t frameHash = 0;
  int status = -1;
  std::string traceText;  // the --trace file
};

// The frame of the first trace line that ends in what, after frame `after`;
// -1 when there is none.
int TraceFrame(const std::string& trace, const std::string& what, int after = 0) {
  size_t at = 0;
  while (at < trace.size()) {
    size_t end = trace.find('\n', at);
    std::string line = trace.substr(at, end - at);
    at = end == std::string::npos ? trace.size() : end + 1;
    size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    int frame = std::atoi(line.c_str());
    if (frame > after && line.substr(space + 1) == "process " + what) return frame;
  }
  return -1;
}

struct TraceState {
  int frame = 0;
  std::vector<Span>* trace;
};

void OnStep(const char* step, void* user) {
  auto* t = static_cast<TraceState*>(user);
  if (std::string(step) == "ResumeSettling") ++t->frame;
  if (std::string(step) != "CMProcMng::FlipFrame") return;
  int32_t id = static_cast<CMProcMngImp*>(GetProcMng())->GetCurrentId();
  if (t->trace->empty() || t->trace->back().id != id) t->trace->push_back({id, t->frame});
}

class SampleDisc : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = fs::path(::testing::TempDir()) / ("sample-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(host_);
    fs::create_directories(host_);
  }
  void TearDown() override {
    SetUpFileDevices("", "", "");
    fs::remove_all(host_);
  }

  // The game in this process over a disc, with its host0: folder emptied.
  Outcome Boot(const std::string& disc, uint32_t frames, const std::string& shotsAt,
               const std::vector<uint8_t>& keys = {}, const Options& base = {}) {
    for (const auto& e : fs::directory_iterator(host_)) fs::remove_all(e.path());
    Options o = base;
    o.frames = frames;
    o.screenshotAt = shotsAt;
    o.headless = true;
    o.stopOnMissingFile = true;
    if (!keys.empty()) {
      std::string error;
      EXPECT_TRUE(writers::WriteWholeFile((host_ / "keys.bin").string(), keys, &error)) << error;
      o.replay = "keys.bin";
    }
    Outcome run;
    if (!o.traceTopics.empty()) o.traceFile = (host_ / "trace.txt").string();
    // A ready memory stick unless the run says there is none.
    if (!o.noMemoryStick) fs::create_directories(host_ / "ms");
    if (!SetUpFileDevices(disc, host_.string(), (host_ / "ms").string())) return run;
    TraceState state{0, &run.trace};
    SetBootStepHook(OnStep, &state);
    run.status = RunGame(o);
    SetBootStepHook(nullptr, nullptr);
    run.frameHash = GetFrameLoopStats().frameHash;
    std::vector<fs::path> names;
    for (const auto& e : fs::directory_iterator(host_))
      if (e.path().extension() == ".bmp") names.push_back(e.path());
    std::sort(names.begin(), names.end());
    for (const fs::path& p : names) run.shots.push_back(ReadFile(p));
    if (!o.traceFile.empty()) {
      std::vector<uint8_t> text = ReadFile(o.traceFile);
      run.traceText.assign(text.begin(), text.end());
    }
    return run;
  }

  fs::path host_;
  const Picture caution0_ = ReadPng(VOSK_SAMPLE_SOURCE "/cautions/caution0.png");
  const Picture caution1_ = ReadPng(VOSK_SAMPLE_SOURCE "/cautions/caution1.png");
};

std::vector<int32_t> Ids(const std::vector<Span>& trace) {
  std::vector<int32_t> ids;
  for (const Span& s : trace) ids.push_back(s.id);
  return ids;
}

TEST_F(SampleDisc, ShowsCautionZeroThenOneThenTheTitle) {
  Outcome run = Boot(VOSK_SAMPLE_DISC_IMAGE, 570, "30,300");
  ASSERT_EQ(run.status, 0);
  std::vector<int32_t> ids = Ids(run.trace);
  ASSERT_GE(ids.size(), 3u);
  // Frames before the first switch run without a process (id 3).
  if (ids.front() == 3) ids.erase(ids.begin());
  EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.begin() + 4), (std::vector<int32_t>{18, 19, 20, 4}));
  ASSERT_EQ(run.shots.size(), 2u);
  EXPECT_TRUE(ShowsPicture(ReadShot(run.shots[0]), caution0_));
  EXPECT_TRUE(ShowsPicture(ReadShot(run.shots[1]), caution1_));
  // The two pictures differ where they are probed, so the probe tells them apart.
  EXPECT_FALSE(ShowsPicture(ReadShot(run.shots[0]), caution1_));
}

TEST_F(SampleDisc, StartAtFrameFortyEndsCautionZeroAtOnce) {
  Outcome run = Boot(VOSK_SAMPLE_DISC_IMAGE, 60, "30,45", kStartAt40);
  ASSERT_EQ(run.status, 0);
  ASSERT_GE(run.trace.size(), 2u);
  const Span& last = run.trace.back();
  EXPECT_EQ(last.id, 19);
  EXPECT_GE(last.frame, 40);
  EXPECT_LE(last.frame, 41);
  EXPECT_EQ(run.trace[run.trace.size() - 2].id, 18);
  ASSERT_EQ(run.shots.size(), 2u);
  EXPECT_TRUE(ShowsPicture(ReadShot(run.shots[0]), caution0_));
  EXPECT_TRUE(ShowsPicture(ReadShot(run.shots[1]), caution1_));
}

TEST_F(SampleDisc, ReplaysRepeatExactlyAndTheFolderShowsWhatTheImageShows) {
  // The first frame shows video memory as the previous run in this process
  // left it, so the frame hashes are compared from the second run on (across
  // separate processes they are compared below).
  Boot(VOSK_SAMPLE_DISC_IMAGE, 60, "10,30,45", kStartAt40);
  const Outcome first = Boot(VOSK_SAMPLE_DISC_IMAGE, 60, "10,30,45", kStartAt40);
  ASSERT_EQ(first.shots.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    Outcome again = Boot(VOSK_SAMPLE_DISC_IMAGE, 60, "10,30,45", kStartAt40);
    EXPECT_EQ(again.trace, first.trace);
    EXPECT_EQ(again.shots, first.shots) << "replay " << i + 2;
    EXPECT_EQ(again.frameHash, first.frameHash);
  }
  Outcome folder = Boot(VOSK_SAMPLE_DISC_FOLDER, 60, "10,30,45", kStartAt40);
  EXPECT_EQ(folder.trace, first.trace);
  EXPECT_EQ(folder.shots, first.shots);
  EXPECT_EQ(folder.frameHash, first.frameHash);
}

// ---- the title ----

Options TraceProcess() {
  Options o;
  o.traceTopics = "process";
  return o;
}

// ---- the opening movie ----

// The number the movie's pattern draws across its top rows: block i of 30
// pixels white when bit i is set.
int PatternNumber(const Picture& p) {
  int n = 0;
  for (int b = 0; b < 16; ++b)
    if (p.At(b * 30 + 15, 8).r > 128) n |= 1 << b;
  return n;
}

// START in frame 450 alone, well into the movie.
const std::vector<uint8_t> kStartAt450 = KeyFile({{448, 0}, {0, 0x2000}, {1000, 0}});

TEST_F(SampleDisc, TheOpeningMovieCountsItsFramesInScreenshotsAndStartEndsIt) {
  Outcome run = Boot(VOSK_SAMPLE_DISC_IMAGE, 480, "420,450", {}, TraceProcess());
  ASSERT_EQ(run.status, 0);
  const int movie = TraceFrame(run.traceText, "switch=20");
  ASSERT_GT(movie, 0) << run.traceText;
  ASSERT_LT(movie, 420) << run.traceText;
  ASSERT_EQ(run.shots.size(), 2u);
  const int a = PatternNumber(ReadShot(run.shots[0])), b = PatternNumber(ReadShot(run.shots[1]));
  EXPECT_NEAR(b - a, 30, 2) << a << " " << b;
  EXPECT_NEAR(a, 420 - movie, 3) << "frame " << movie << " plays the movie's first frame";

  Options direct = TraceProcess();
  direct.startProcess = 20;
  direct.startParam = 1;
  direct.hasStartParam = true;
  Outcome alone = Boot(VOSK_SAMPLE_DISC_IMAGE, 100, "40,70", {}, direct);
  ASSERT_EQ(alone.shots.size(), 2u);
  const int c = PatternNumber(ReadShot(alone.shots[0])), d = PatternNumber(ReadShot(alone.shots[1]));
  EXPECT_NEAR(d - c, 30, 2) << c << " " << d;
  EXPECT_EQ(Boot(VOSK_SAMPLE_DISC_IMAGE, 100, "40,70", {}, direct).shots, alone.shots) << "a run repeats";

  Outcome skipped = Boot(VOSK_SAMPLE_DISC_IMAGE, 480, "", kStartAt450, TraceProcess());
  const int ended = TraceFrame(skipped.traceText, "exit=1", movie);
  EXPECT_GE(ended, 450) << skipped.traceText;
  EXPECT_LE(ended, 453) << skipped.traceText;
  EXPECT_EQ(TraceFrame(skipped.traceText, "switch=4", movie), ended) << skipped.traceText;
}

TEST_F(SampleDisc, TheTitleShowsItsPagesThenTimesOutBackToTheCautions) {
#ifdef VOSK_SANITIZE
  // 2760 frames take minutes under the sanitizers; the title's unit tests
  // time the 2116 steps there.
  GTEST_SKIP() << "long run; the normal build runs it";
#endif
  Outcome run = Boot(VOSK_SAMPLE_DISC_IMAGE, 2910, "850", {}, TraceProcess());
  ASSERT_EQ(run.status, 0);
  const std::string& t = run.traceText;
  const int c0 = TraceFrame(t, "switch=18"), c1 = TraceFrame(t, "switch=19"), title = TraceFrame(t, "switch=4");
  EXPECT_TRUE(c0 > 0 && c0 < c1 && c1 < title) << t;
  const int p0 = TraceFrame(t, "param=0"), p1 = TraceFrame(t, "param=1"), p2 = TraceFrame(t, "param=2");
  EXPECT_TRUE(title <= p0 && p0 < p1 && p1 < p2) << t;
  const int timeout = TraceFrame(t, "exit=4", p2);
  EXPECT_GE(timeout - p2, 2100) << t;
  EXPECT_LE(timeout - p2, 2130) << t;
  EXPECT_GT(TraceFrame(t, "switch=18", timeout - 1), 0) << "the cautions come back\n" << t;
  // The START prompt at the end of its slide, over the background.
  ASSERT_EQ(run.shots.size(), 1u);
  const Picture shot = ReadShot(run.shots[0]);
  ASSERT_FALSE(shot.rgb.empty());
  Rgb prompt = shot.At(150, 194), sea = shot.At(20, 240), sky = shot.At(20, 120);
  EXPECT_GT(prompt.r, sea.r + 40) << "the light prompt at (147, 192)";
  EXPECT_NEAR(sea.b, 0x8c, 10);
  EXPECT_NEAR(sky.b, 0x5e, 10);
  EXPECT_LT(shot.At(150, 185).r, prompt.r - 40) << "nothing of the prompt above its place";
}

// The European movie (record 10) of the subtitled player: R in frame 20
// switches to the inverted pattern at the next entry point (frame 30 of the
// movie); TRIANGLE in frame 50 ends it within a few frames.
TEST_F(SampleDisc, TheEuropeanMovieSwitchesVideoOnRAndTriangleEndsIt) {
  Options eur = TraceProcess();
  eur.language = 5;
  eur.startProcess = 34;
  Outcome plain = Boot(VOSK_SAMPLE_DISC_IMAGE, 160, "60,150", {}, eur);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(plain.shots.size(), 2u);
  const Picture a = ReadShot(plain.shots[0]), b = ReadShot(plain.shots[1]);
  EXPECT_NEAR(PatternNumber(b) - PatternNumber(a), 90, 2) << "changing frames";
  EXPECT_LT(b.At(240, 24).r, 100) << "the first video stream";
  Outcome switched = Boot(VOSK_SAMPLE_DISC_IMAGE, 160, "60,150", KeyFile({{18, 0}, {0, 0x0400}, {1000, 0}}), eur);
  ASSERT_EQ(switched.shots.size(), 2u);
  EXPECT_NE(switched.shots[1], plain.shots[1]);
  EXPECT_GT(ReadShot(switched.shots[1]).At(240, 24).r, 150) << "the inverted pattern of the second stream";
  Outcome cancelled = Boot(VOSK_SAMPLE_DISC_IMAGE, 160, "", KeyFile({{48, 0}, {0, 0x0080}, {1000, 0}}), eur);
  const int ended = TraceFrame(cancelled.traceText, "switch=34");
  EXPECT_GE(ended, 50) << cancelled.traceText;
  EXPECT_LE(ended, 55) << cancelled.traceText;
}

// The opening movie's 150 frames are game frames: each reads the pad once,
// and the frames after it come that much later.
constexpr uint32_t kOpeningMovieReads = 150;

// START in frame 770, confirm in frame 830.
const std::vector<uint8_t> kNewGame =
    KeyFile({{618 + kOpeningMovieReads, 0}, {0, 0x2000}, {58, 0}, {0, 0x40}, {1000, 0}});

TEST_F(SampleDisc, NewGameLeavesWithNineteenForProcessTwelveLaterWithAReadyStick) {
  Options noStick = TraceProcess();
  noStick.noMemoryStick = true;
  Outcome without = Boot(VOSK_SAMPLE_DISC_IMAGE, 910, "760,820", kNewGame, noStick);
  Outcome with = Boot(VOSK_SAMPLE_DISC_IMAGE, 910, "", kNewGame, TraceProcess());
  ASSERT_EQ(without.status, 0);
  ASSERT_EQ(with.status, 0);
  const int a = TraceFrame(without.traceText, "exit=19"), b = TraceFrame(with.traceText, "exit=19");
  ASSERT_GT(a, 0) << without.traceText;
  EXPECT_EQ(TraceFrame(without.traceText, "switch=30", a - 1), a) << without.traceText;
  EXPECT_EQ(TraceFrame(with.traceText, "switch=30", b - 1), b) << with.traceText;
  EXPECT_EQ(b - a, 18) << "the ready stick is read four times after its wait";
  // The menu darkens the background to about half.
  ASSERT_EQ(without.shots.size(), 2u);
  Rgb before = ReadShot(without.shots[0]).At(20, 240), open = ReadShot(without.shots[1]).At(20, 240);
  EXPECT_NEAR(open.b, before.b / 2, 12) << before.b << " -> " << open.b;
}

// The frame of the first "sound se id=ID handle=H" line with H >= 0; -1 when none.
int SeFrame(const std::string& trace, int id) {
  const std::string key = " sound se id=" + std::to_string(id) + " handle=";
  for (size_t at = trace.find(key); at != std::string::npos; at = trace.find(key, at + 1)) {
    const size_t line = trace.rfind('\n', at);
    if (std::atoi(trace.c_str() + at + key.size()) >= 0)
      return std::atoi(trace.c_str() + (line == std::string::npos ? 0 : line + 1));
  }
  return -1;
}

TEST_F(SampleDisc, StartOnTheTitlePlaysSe384FromTheDiscsOwnBank) {
  Options o;
  o.traceTopics = "process,sound";
  Outcome run = Boot(VOSK_SAMPLE_DISC_IMAGE, 850, "", kNewGame, o);
  ASSERT_EQ(run.status, 0);
  const int start = SeFrame(run.traceText, 384);
  EXPECT_GE(start, 770) << run.traceText;
  EXPECT_LE(start, 771) << run.traceText;
  EXPECT_GT(SeFrame(run.traceText, 369), start) << "confirm, from the menu bank\n" << run.traceText;
}

// The sum of squared samples of a 16-bit WAV's data from second a to b.
double Energy(const std::vector<uint8_t>& wav, double a, double b) {
  constexpr size_t kHeader = 44, kBytesPerSecond = 44100 * 4;
  double sum = 0.0;
  const size_t from = kHeader + static_cast<size_t>(std::max(0.0, a) * kBytesPerSecond) / 4 * 4;
  const size_t to = std::min(wav.size(), kHeader + static_cast<size_t>(b * kBytesPerSecond) / 4 * 4);
  for (size_t i = from; i + 1 < to; i += 2) {
    const double v = static_cast<int16_t>(wav[i] | wav[i + 1] << 8);
    sum += v * v;
  }
  return sum;
}

// The second of the first sample of the WAV that is not silent; -1 for none.
double Onset(const std::vector<uint8_t>& wav, double fromSeconds = 0.0) {
  for (size_t i = 44 + static_cast<size_t>(fromSeconds * 44100) * 4; i + 1 < wav.size(); i += 2)
    if (std::abs(static_cast<int16_t>(wav[i] | wav[i + 1] << 8)) > 64) return static_cast<double>(i - 44) / (44100 * 4);
  return -1.0;
}

TEST_F(SampleDisc, TheTitlePlaysItsLoopingTuneAfterTheMovieAndStartIsHeard) {
  Options quiet;
  quiet.audio = "wav:" + (host_ / "quiet.wav").string();
  quiet.traceTopics = "process,sound";
  Outcome alone = Boot(VOSK_SAMPLE_DISC_IMAGE, 850, "", {}, quiet);
  ASSERT_EQ(alone.status, 0);
  const std::vector<uint8_t> tune = ReadFile(host_ / "quiet.wav");
  EXPECT_GT(tune.size(), 44u + 44100 * 4 * 15) << "the run's vblanks, written";
  // The sequence starts music 40 with the title, after the cautions and the
  // opening movie (whose jingle plays from 13 s for 3 s; it ends by 19 s).
  EXPECT_NE(alone.traceText.find(" sound music index=40 slot="), std::string::npos) << alone.traceText;
  // The files are written at the vertical blank's pace while the library's
  // threads fill them, so on a loaded host a stretch can come out silent and
  // the tune can move: the checks take the sound as a whole.
  const double jingle = Onset(tune);
  EXPECT_GT(jingle, 12.0);
  EXPECT_LT(jingle, 19.0);
  const double end = static_cast<double>(tune.size() - 44) / (44100 * 4);
  ASSERT_GT(end, 22.0);
  int loud = 0, seconds = 0;
  for (double t = 19.0; t + 1.0 <= end; t += 1.0, ++seconds) loud += Energy(tune, t, t + 1.0) > 1e9;
  EXPECT_GE(2 * loud, seconds) << "the tune loops after the movie";
  // With START, START's sound plays (its frame is checked from the trace).
  Options o;
  o.audio = "wav:" + (host_ / "out.wav").string();
  o.traceTopics = "sound";
  Outcome run = Boot(VOSK_SAMPLE_DISC_IMAGE, 850, "", kNewGame, o);
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.traceText.find(" sound se id=384 "), std::string::npos) << run.traceText;
  const std::vector<uint8_t> heard = ReadFile(host_ / "out.wav");
  EXPECT_GT(Energy(heard, 19.0, 1000.0), 1e9);
}

// New Game, then confirm in frames 911 and 931 for the greeting (its text,
// then its close): the runs both walks below start with.
const std::vector<std::pair<uint16_t, uint16_t>> kNewGameGreeted = {
    {618 + kOpeningMovieReads, 0}, {0, 0x2000}, {58, 0}, {0, 0x40}, {79, 0}, {0, 0x40}, {19, 0}, {0, 0x40}};

std::vector<uint8_t> KeyFileAfter(std::vector<std::pair<uint16_t, uint16_t>> first,
                                  const std::vector<std::pair<uint16_t, uint16_t>>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return KeyFile(first);
}

// The greeting closed, then START in free play in frame 1030.
const std::vector<uint8_t> kNewGameThenMenu = KeyFileAfter(kNewGameGreeted, {{97, 0}, {0, 0x2000}, {1000, 0}});

TEST_F(SampleDisc, NewGameReachesFreePlayAndStartOpensTheDataMenu) {
  Outcome run = Boot(VOSK_SAMPLE_DISC_IMAGE, 1050, "1025,1045", kNewGameThenMenu, TraceProcess());
  ASSERT_EQ(run.status, 0);
  const std::string& t = run.traceText;
  const int exit19 = TraceFrame(t, "exit=19"), host = TraceFrame(t, "switch=30", exit19 - 1);
  ASSERT_GT(exit19, 0) << t;
  EXPECT_EQ(host, exit19) << t;
  const int waiting = TraceFrame(t, "field-state=0", host - 1), event = TraceFrame(t, "field-state=4", waiting - 1),
            play = TraceFrame(t, "field-state=2", event - 1);
  EXPECT_TRUE(host <= waiting && waiting < event && event < play) << t;
  const int menu = TraceFrame(t, "field-state=3", play);
  EXPECT_GE(menu, 1030) << t;
  EXPECT_LE(menu, 1032) << t;
  ASSERT_EQ(run.shots.size(), 2u);
  EXPECT_GT(ChangedPixels(ReadShot(run.shots[0]), ReadShot(run.shots[1]), 0, 0, 480, 272), 500)
      << "the data menu shows over the field";
}

// The road: the greeting closed, RIGHT held from frame 972 walks into the
// zone, two confirms for its word, then the title.
const std::vector<uint8_t> kRoad =
    KeyFileAfter(kNewGameGreeted, {{39, 0}, {150, 0x0004}, {30, 0}, {0, 0x40}, {20, 0}, {0, 0x40}, {1000, 0}});

// Lit pixels in the talk window's text row; brighter than map 0's
// background colour (186, 214, 255) behind a closed window.
int LitInTextRow(const Picture& p) {
  int lit = 0;
  for (int y = 224; y < 244; ++y)
    for (int x = 30; x < 300; ++x) lit += p.At(x, y).r > 220 && p.At(x, y).g > 220;
  return lit;
}

TEST_F(SampleDisc, TheRoadGreetsWalksIntoTheZoneAndReturnsToTheTitle) {
  Outcome run = Boot(VOSK_SAMPLE_DISC_IMAGE, 1350, "920,950", kRoad, TraceProcess());
  ASSERT_EQ(run.status, 0);
  const std::string& t = run.traceText;
  const int host = TraceFrame(t, "switch=30");
  ASSERT_GT(host, 0) << t;
  const int made = TraceFrame(t, "field-state=1", host), play = TraceFrame(t, "field-state=2", made),
            zone = TraceFrame(t, "field-state=4", play), back = TraceFrame(t, "switch=4", zone);
  EXPECT_TRUE(host < made && made < play && play < zone && zone < back) << t;
  EXPECT_EQ(TraceFrame(t, "exit=1", zone), back) << t;
  // From entry 0 the player breaks into a run, its speed closing 8% of the
  // gap to full each step: the zone 30 east of it is touched 17 steps on.
  EXPECT_GE(zone - 972, 15) << t;
  EXPECT_LE(zone - 972, 20) << t;
  ASSERT_EQ(run.shots.size(), 2u);
  EXPECT_GT(LitInTextRow(ReadShot(run.shots[0])), 200) << "the greeting in the talk window";
  EXPECT_LT(LitInTextRow(ReadShot(run.shots[1])), 20) << "closed by confirm";
}

TEST_F(SampleDisc, StartProcessShowsTheLanguageSelectAndTheSettingScreen) {
  Options language = TraceProcess();
  language.startProcess = 33;
  Outcome flags = Boot(VOSK_SAMPLE_DISC_IMAGE, 40, "20,30", {}, language);
  ASSERT_EQ(flags.status, 0);
  EXPECT_EQ(TraceFrame(flags.traceText, "switch=33"), 1) << flags.traceText;
  ASSERT_EQ(flags.shots.size(), 2u);
  const Picture a = ReadShot(flags.shots[0]), b = ReadShot(flags.shots[1]);
  EXPECT_GT(ChangedPixels(a, b, 14, 66, 98, 114), 100) << "the chosen flag waves";
  Rgb french = a.At(120, 90);
  EXPECT_EQ(french.b, b.At(120, 90).b) << "the other flags stand still";
  EXPECT_GT(french.b, french.r) << "the French flag's blue band";
  int white = 0;
  for (int y = 115; y < 131; ++y)
    for (int x = 16; x < 96; ++x) white += a.At(x, y).r > 200 && a.At(x, y).b > 200;
  EXPECT_GT(white, 20) << "the chosen language's label in white";

  Options setting;
  setting.startProcess = 21;
  Outcome screen = Boot(VOSK_SAMPLE_DISC_IMAGE, 20, "10", {}, setting);
  ASSERT_EQ(screen.shots.size(), 1u);
  const Picture s = ReadShot(screen.shots[0]);
  int lit = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 300; ++x) lit += s.At(x, y).r > 128;
  EXPECT_GT(lit, 50) << "the six texts";
  EXPECT_EQ(s.At(400, 200).r, 0) << "on black";
}

// ---- the program itself ----

struct Result {
  int status = -1;
  std::string out;
  double seconds = 0;
};

Result RunVosk(const std::string& args, const std::string& prefix = "") {
  const auto start = std::chrono::steady_clock::now();
  testutil::CommandResult c = testutil::RunCommand(prefix + VOSK_BINARY + " " + args);
  return {c.status, std::move(c.out), std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

std::string HashLine(const std::string& out) {
  size_t at = out.find("frame hash: ");
  return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
}

TEST_F(SampleDisc, TheProgramBootsTheSampleDiscByDefaultAndPrintsTheFrameHash) {
  const std::string args = "--frames 40 --host " + host_.string() + " --ms " + (host_ / "ms").string();
  Result a = RunVosk(args);
  Result b = RunVosk(args + " --disc " VOSK_SAMPLE_DISC_FOLDER);
  ASSERT_EQ(a.status, 0) << a.out;
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_NE(HashLine(a.out), "") << a.out;
  EXPECT_EQ(HashLine(a.out), HashLine(b.out));
  EXPECT_EQ(a.out.find("ERROR FILE OPEN"), std::string::npos) << a.out;
}

TEST_F(SampleDisc, ADiscWithoutTheSequenceScriptStopsWithTheMissingFile) {
  std::vector<uint8_t> image = ReadFile(VOSK_SAMPLE_DISC_FOLDER "/PSP_GAME/USRDIR/REZOZIZ.ODO");
  std::vector<writers::ArchiveListing> listing;
  std::string error;
  ASSERT_TRUE(writers::ListArchive(image, &listing, &error)) << error;
  std::vector<writers::ArchiveFile> files;
  for (const auto& f : listing) {
    if (f.isDir || f.path == "dvdtest/SequenceUSA.sc1") continue;
    const uint8_t* at = image.data() + static_cast<size_t>(f.sector) * 2048;
    files.push_back({f.path, std::vector<uint8_t>(at, at + f.size)});
  }
  ASSERT_EQ(files.size() + 1,
            static_cast<size_t>(std::count_if(listing.begin(), listing.end(), [](const auto& f) { return !f.isDir; })));
  const fs::path disc = host_ / "disc";
  ASSERT_NO_FATAL_FAILURE(testutil::WriteArchiveDisc(disc.string(), files));

  // No frame limit: the missing file alone must end the run.
  const int scale = testutil::MachineTimeScale();
  Result r = RunVosk("--headless --disc " + disc.string() + " --host " + host_.string(),
                     "timeout " + std::to_string(20 * scale) + " ");
  EXPECT_NE(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("missing file \"dvdtest/SequenceUSA.sc1\""), std::string::npos) << r.out;
  EXPECT_LT(r.seconds, 5.0 * scale);
}

}  // namespace

// The sound test: LEFT in frames 20, 30, 40 and 50 (music 0 to 40), confirm
// in frame 100; or RIGHT in frame 20 (music 1, which the disc does not hold;
// music 0 is map 0's tune) and confirm in frame 100.
const std::vector<uint8_t> kMusic40 =
    KeyFile({{18, 0}, {0, 1}, {8, 0}, {0, 1}, {8, 0}, {0, 1}, {8, 0}, {0, 1}, {48, 0}, {0, 0x40}, {1000, 0}});
const std::vector<uint8_t> kMusic1 = KeyFile({{18, 0}, {0, 4}, {78, 0}, {0, 0x40}, {1000, 0}});

TEST_F(SampleDisc, TheSoundTestPlaysMusic40AfterTheConfirmAndNothingForMusic1) {
  Options o;
  o.startProcess = 14;
  o.traceTopics = "process,sound";
  o.audio = "wav:" + (host_ / "test.wav").string();
  Outcome run = Boot(VOSK_SAMPLE_DISC_IMAGE, 300, "", kMusic40, o);
  ASSERT_EQ(run.status, 0);
  const std::vector<uint8_t> heard = ReadFile(host_ / "test.wav");
  EXPECT_NE(run.traceText.find("100 sound music index=40 slot="), std::string::npos) << run.traceText;
  // When it starts in the file depends on the host's speed (the frame is
  // the trace's): the music is heard.
  EXPECT_GT(Energy(heard, 0.0, 1000.0), 1e9);
  Outcome none = Boot(VOSK_SAMPLE_DISC_IMAGE, 300, "150", kMusic1, o);
  ASSERT_EQ(none.status, 0);
  EXPECT_EQ(none.traceText.find("sound music"), std::string::npos) << none.traceText;
  const std::vector<uint8_t> silent = ReadFile(host_ / "test.wav");
  EXPECT_GT(silent.size(), 44u + 44100 * 4 * 4);
  EXPECT_LT(Energy(silent, 0.5, 100.0), 1e6) << "music 1 is not on the disc";
  // ":No Data!" at (176, 48): some light pixels there.
  ASSERT_EQ(none.shots.size(), 1u);
  const Picture shot = ReadShot(none.shots[0]);
  int lit = 0;
  for (int x = 176; x < 176 + 72; ++x)
    for (int y = 48; y < 56; ++y) lit += shot.At(x, y).r > 128 ? 1 : 0;
  EXPECT_GT(lit, 20) << "\":No Data!\" shows";
}

// Down to the SE page in frame 20, R held 180 frames (36 steps of 10: SE 360),
// RIGHT seven times (367, the cursor sound of the menu bank), confirm in
// frame 235.
std::vector<uint8_t> SoundTestSe367() {
  std::vector<std::pair<uint16_t, uint16_t>> runs = {{18, 0}, {0, 0x0002}, {8, 0}, {179, 0x0400}};
  for (int i = 0; i < 7; ++i) runs.insert(runs.end(), {{0, 0x0004}, {0, 0}});
  runs.insert(runs.end(), {{10, 0}, {0, 0x40}, {1000, 0}});
  return KeyFile(runs);
}

TEST_F(SampleDisc, TheSoundTestPlaysSe367AfterTheConfirm) {
  Options o;
  o.startProcess = 14;
  o.traceTopics = "process,sound";
  o.audio = "wav:" + (host_ / "se.wav").string();
  Outcome run = Boot(VOSK_SAMPLE_DISC_IMAGE, 400, "", SoundTestSe367(), o);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(SeFrame(run.traceText, 367), 235) << run.traceText;
  EXPECT_EQ(run.traceText.find(" sound se id=", run.traceText.find(" sound se id=367") + 1), std::string::npos)
      << "one sound\n"
      << run.traceText;
  const std::vector<uint8_t> heard = ReadFile(host_ / "se.wav");
  ASSERT_GT(heard.size(), 44u + 44100 * 4 * 6);
  // Frame 235 is 3.9 s in at the least; on a loaded host the sound comes
  // later. Before it the file is silent.
  EXPECT_GT(Onset(heard), 3.9);
  EXPECT_GT(Energy(heard, 3.9, 1000.0), 1e9);
}
