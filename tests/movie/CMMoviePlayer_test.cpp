// The movie player and the movie process on a free-running virtual clock over
// a pattern movie with an ADPCM jingle: every frame shows in order for two
// vertical blanks, the last one after the data's end, every queued sound
// buffer is written, the skip rule by pass and language, a missing file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "graphics/CMDisplayMng.h"
#include "iface/CMSoundMng.h"
#include "movie/CKMovieProc.h"
#include "movie/CMMoviePlayer.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "tests/common/RunCommand.h"
#include "tests/movie/MovieHost.h"
#include "tests/common/SoundMngDouble.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/WavFile.h"

namespace {

// Picture numbers in the order the frame hook received them, black frames included as 0; SetUp
// empties it for each test.
std::vector<int> g_shown;

// Reads the picture number that the test pattern draws as 16 blocks, each 30 pixels wide, lowest
// bit at the left. One pixel per block is sampled on row 8, at the block's centre, in rows of 480
// pixels of 4 bytes. Picture 5 has blocks 0 and 2 bright, at x = 15 and x = 75, which gives 1 + 4
// = 5.
void OnFrame(const uint8_t* rgba) {
  int n = 0;
  for (int b = 0; b < 16; ++b)
    if (rgba[(8 * 480 + b * 30 + 15) * 4] > 128) n |= 1 << b;
  g_shown.push_back(n);
}

class MoviePlayerTest : public ::testing::Test {
 protected:
  // Builds the movie once per suite rather than per test. MovieProcTest is an alias of this class
  // but a suite of its own name, so the files are built again for it. The process id in the folder
  // name keeps test processes running side by side apart.
  static void SetUpTestSuite() {
    dir_ = ::testing::TempDir() + "movie_player_" + std::to_string(getpid());
    std::filesystem::create_directories(dir_ + "/mdata/usa");
    movietest::WriteTone(dir_ + "/jingle.wav", 3, 8000, 0.05);
    // A fatal assertion inside a helper returns only from that helper, so this check keeps the
    // movie from being built without its sound.
    if (HasFatalFailure()) return;
    movietest::BuildMovie(dir_ + "/mdata/usa/OP_00.pmf", "--test-pattern 90 --audio " + dir_ + "/jingle.wav");
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  void SetUp() override {
    movietest::StartMovieHost(dir_);
    GetSystemConfig()->SetLanguage(1);
    SetMovieFrameHook(OnFrame);
    g_shown.clear();
    CreateMoviePlayer();
  }
  // Undoes SetUp in reverse, the player going before the host it runs on. Tests that destroy the
  // player themselves create one again before they end.
  void TearDown() override {
    DestroyMoviePlayer();
    SetMovieFrameHook(nullptr);
    movietest::StopMovieHost();
  }
  // Gives 1 when the movie ran to its end and 2 when it was cut short.
  static int32_t Play() { return GetMoviePlayer()->PlayFile("host0:mdata/usa/OP_00.pmf", true); }
  static std::string dir_;
};
std::string MoviePlayerTest::dir_;

TEST_F(MoviePlayerTest, PlaysEveryFrameForTwoBlanksAndEverySoundBuffer) {
  ASSERT_EQ(Play(), 1);
  const CMMovieStats& s = GetLastMovieStats();
  // Black at the start and the end, the 90 pictures between.
  std::vector<int> pictures;
  // Drops the first and last entries. Writing the bound as i + 1 < size avoids the unsigned wrap
  // that size - 1 would have on an empty list.
  for (size_t i = 1; i + 1 < g_shown.size(); ++i) pictures.push_back(g_shown[i]);
  ASSERT_EQ(pictures.size(), 90u);
  for (int i = 0; i < 90; ++i) EXPECT_EQ(pictures[size_t(i)], i);
  EXPECT_TRUE(s.lastFromDecodeStop);
  EXPECT_EQ(s.framesShown, 90u);
  EXPECT_GE(s.passes, 90u);
  // Ninety pictures have 89 steps between them, so at two blanks a step the count is at least 178.
  EXPECT_GE(s.vblanksAtEnd - s.vblanksAtFirstFrame, 2u * 89u);
  EXPECT_GT(s.soundDecoded, 10u);
  EXPECT_EQ(s.soundWritten, s.soundDecoded - 1) << "the first audio frame is not played";
}

TEST_F(MoviePlayerTest, SkipRuleByPassAndLanguage) {
  struct Case {
    int language;
    uint32_t buttons;
    int32_t result;
  } cases[] = {
      {1, input::kButtonStart, 2},  {0, input::kButtonStart, 2},  {1, input::kButtonCross, 2},
      {4, input::kButtonCross, 2},  {8, input::kButtonCross, 2},  {0, input::kButtonCircle, 1},
      {2, input::kButtonCircle, 1}, {3, input::kButtonCircle, 1},
  };
  for (const Case& c : cases) {
    GetSystemConfig()->SetLanguage(c.language);
    // Japanese, Chinese and Korean confirm with circle; the others with cross.
    const input::ControllerSample held{c.buttons};
    // A script of one sample stands for a button held through the whole movie.
    input::SetScript(&held, 1);
    EXPECT_EQ(Play(), c.result) << c.language << " " << c.buttons;
    if (c.result == 2) {
      // At least six passes ran but the pad was read once, so the early passes do not look at it.
      EXPECT_GE(GetLastMovieStats().passes, 6u);
      EXPECT_EQ(GetLastMovieStats().padReads, 1u) << "held from the start, the first read skips";
    }
    // Lets go of the button, so that it does not carry over into the next case.
    input::ResetController();
  }
}

TEST_F(MoviePlayerTest, AMissingFileEndsAtOnceAndTheTableSharesTwoEntries) {
  // A missing file gives the same result as a skip; the pass count of 0 tells them apart.
  EXPECT_EQ(GetMoviePlayer()->PlayFile("host0:mdata/usa/none.pmf", true), 2);
  EXPECT_EQ(GetLastMovieStats().passes, 0u);
  // Entries 3 and 6 give one path for all nine languages, while the entries checked below have a
  // folder by language. Language 9 and entry 16 lie just past the table and give null.
  for (int l = 0; l < 9; ++l) {
    EXPECT_STREQ(MoviePath(l, 3), "mdata/ev_03_11.pmf");
    EXPECT_STREQ(MoviePath(l, 6), "mdata/ev_10_01.pmf");
  }
  EXPECT_STREQ(MoviePath(1, 1), "mdata/usa/OP_00.pmf");
  EXPECT_STREQ(MoviePath(7, 15), "mdata/eur/ed_01.pmf");
  EXPECT_STREQ(MoviePath(0, 0), "mdata/jpn/SP_00.pmf");
  EXPECT_EQ(MoviePath(9, 0), nullptr);
  EXPECT_EQ(MoviePath(1, 16), nullptr);
}

// The shown hook sees each frame on display, in order, before the next is
// shown; true from it stops the movie with no frame after.
std::vector<int> g_seen;
// The number of frames after which OnShown asks for a stop. 0 never matches, because the frame is
// added before the comparison.
size_t g_stopAt = 0;
// Decodes the same blocks as OnFrame, but from the buffer on display, whose rows are 512 pixels
// apart instead of 480.
bool OnShown() {
  CMDisplayFrameBuf fb = GetDisplayFrameBuf();
  const auto* rgba = static_cast<const uint8_t*>(fb.address);
  int n = 0;
  for (int b = 0; b < 16; ++b)
    if (rgba[(8 * 512 + b * 30 + 15) * 4] > 128) n |= 1 << b;
  g_seen.push_back(n);
  return g_seen.size() == g_stopAt;
}

TEST_F(MoviePlayerTest, TheShownHookSeesEveryFrameOnDisplayAndCanStop) {
  SetMovieShownHook(OnShown);
  for (size_t stopAt : {size_t(0), size_t(10)}) {
    g_seen.clear();
    g_shown.clear();
    g_stopAt = stopAt;
    EXPECT_EQ(Play(), stopAt ? 2 : 1);
    const size_t want = stopAt ? stopAt : 90;
    ASSERT_EQ(g_seen.size(), want);
    for (size_t i = 0; i < want; ++i) EXPECT_EQ(g_seen[i], int(i));
    EXPECT_EQ(GetLastMovieStats().framesShown, want) << "no frame after the stop";
  }
  // TearDown clears only the frame hook, so this one is taken off here.
  SetMovieShownHook(nullptr);
}

// Even rounds play to the end and odd ones are skipped, all on one player, so each start follows
// the other kind of ending.
TEST_F(MoviePlayerTest, TwentyInARow) {
  for (int i = 0; i < 20; ++i) {
    if (i % 2) {
      const input::ControllerSample held{input::kButtonStart};
      input::SetScript(&held, 1);
    }
    EXPECT_EQ(Play(), i % 2 ? 2 : 1) << i;
    input::ResetController();
  }
}

}  // namespace

namespace {

// Counts the sound managers alive, up in the constructor and down in the destructor.
int g_soundMngs = 0;
class CountedSoundMng final : public CMQuietSoundMngDouble {
 public:
  CountedSoundMng() { ++g_soundMngs; }
  ~CountedSoundMng() override { --g_soundMngs; }
  int32_t PlaySe(int32_t) override { return 0; }
  void StopSe(int32_t) override {}
  int32_t GetEventLineSpeaker(int32_t) override { return 0; }
};

using MovieProcTest = MoviePlayerTest;

TEST_F(MovieProcTest, TheSoundManagerComesBackOnlyWhenOneWasThere) {
  // The movie process brings its own player and takes it away when deleted, so the fixture's
  // player goes first and is created again at the end for TearDown.
  DestroyMoviePlayer();
  BindSoundMng([]() -> CMSoundMng* { return new CountedSoundMng; });
  {
    CMProc* p = CKMovieProc::Factory();
    EXPECT_TRUE(IsMoviePlayerCreated());
    delete p;
    EXPECT_FALSE(IsMoviePlayerCreated());
    EXPECT_FALSE(IsSoundMngCreated()) << "none before, none after";
  }
  CreateSoundMng();
  ASSERT_EQ(g_soundMngs, 1);
  CMProc* p = CKMovieProc::Factory();
  EXPECT_FALSE(IsSoundMngCreated()) << "gone while the movie plays";
  delete p;
  EXPECT_TRUE(IsSoundMngCreated());
  DestroySoundMng();
  BindSoundMng(nullptr);
  CreateMoviePlayer();
}

TEST_F(MovieProcTest, SetParamPlaysItsEntryAndExecEnds) {
  DestroyMoviePlayer();
  // Entry 5 is missing: it ends at once as a skip; Exec then ends without movie 1.
  CKMovieProc* p = CKMovieProc::Factory();
  g_shown.clear();
  // SetParam plays the entry before it returns, so the result is already there ahead of the first
  // Exec.
  p->SetParam(5);
  EXPECT_EQ(GetLastMovieStats().result, 2);
  EXPECT_EQ(p->Exec(), 1u);
  EXPECT_TRUE(g_shown.empty()) << "movie 1 was not played";
  delete p;

  // Without SetParam the first Exec plays movie 1 (skipped here) and logs it.
  p = CKMovieProc::Factory();
  const input::ControllerSample held{input::kButtonStart};
  input::SetScript(&held, 1);
  ::testing::internal::CaptureStdout();
  // Exec returns 0 on the call that plays the movie and 1 on the next, when the process is done.
  EXPECT_EQ(p->Exec(), 0u);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The text is matched letter for letter, so this spelling has to stay the same as the one
  // logged.
  EXPECT_NE(out.find("CKMovieProc::movie Cancceled."), std::string::npos) << out;
  EXPECT_EQ(GetLastMovieStats().result, 2);
  EXPECT_EQ(p->Exec(), 1u);
  delete p;
  CreateMoviePlayer();
}

}  // namespace
