// Two vosk games from outside set up a versus match: they meet on the
// connection screen, both confirm the start page, the creator picks the field
// and time limit while the joiner's own keys do nothing, and both end the
// final view on the same field, time limit and battle area. Separate
// processes on loopback, on base ports no other test takes; the folder with
// the scripts, traces and outputs stays when the run fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/GamesFolder.h"

namespace {

namespace fs = std::filesystem;

const char kMeetCreator[] =
    "wait versus 2 600\nidle 10\npress confirm\nwait group 9 300\nidle 20\nwait session NON 300\n"
    "press confirm\nwait session MATCHING_ACCEPT 2400\nidle 10\npress confirm\nwait connected 1 2400\n";
const char kMeetJoiner[] =
    "wait versus 2 600\nidle 10\npress confirm\nwait group 9 300\nidle 20\nwait session NON 300\n"
    "press down\nidle 2\npress confirm\nwait session SCAN 300\nidle 60\npress confirm\n"
    "wait session MATCHING 2400\nwait candidates 1 2400\nidle 30\npress confirm\nwait connected 1 2400\n";
// From the element panel LEFT selects the start panel; the creator turns to
// field 3 once the pairs run and picks the fourth row, no limit (the match
// test the third, the shortest limit).
const char kSetUpCreator[] =
    "wait group 10 600\nidle 30\npress left\nidle 10\npress confirm\nwait mode 26 60\nwait pairs 30 2400\n"
    "press right\nidle 40\npress confirm\nwait mode 28 120\nidle 10\npress up\nidle 20\npress confirm\n"
    "wait mode 30 120\nidle 120\nquit\n";
const char kSetUpJoiner[] =
    "wait group 10 600\nidle 90\npress left\nidle 10\npress confirm\nwait mode 26 60\nhold left 20\nidle 10\n"
    "hold down 10\nwait mode 30 2400\nidle 120\nquit\n";

class VersusGames : public GamesFolder {
 protected:
  VersusGames() : GamesFolder("vosk-versus-games", "versus games") {}
  // The trace's final-view line, without its frame number.
  static std::string FinalView(const std::string& trace) {
    const size_t at = trace.find(" adhoc field=");
    if (at == std::string::npos) return "";
    return trace.substr(at + 7, trace.find('\n', at) - at - 7);
  }

  // The adhoc trace's lines that start with `key`, without their frames.
  static std::vector<std::string> Lines(const std::string& trace, const std::string& key) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
      if (const size_t at = line.find(" adhoc " + key); at != std::string::npos) out.push_back(line.substr(at + 7));
    return out;
  }
};

// A clean air and a lossy one side by side, each pair in a folder and on
// ports of its own; $L stretches the cut of a hung game with the machine's
// load.
TEST_F(VersusGames, TwoGamesSetUpTheSameMatch) {
  const char* const faults[] = {"", " --adhoc-faults loss=0.05"};
  std::string script;
  for (int c = 0; c < 2; ++c) {
    const std::string d = "c" + std::to_string(c);
    fs::create_directories(dir_ / d);
    std::ofstream(dir_ / d / "a.script") << kMeetCreator << kSetUpCreator;
    std::ofstream(dir_ / d / "b.script") << kMeetJoiner << kSetUpJoiner;
    const std::string run =
        "timeout $((90 * L)) $V --headless --audio null --clock-speed $S --start-process 24 "
        "--adhoc-port $((B + " +
        std::to_string(64 * c) + "))" + faults[c];
    script += "(cd " + d + " && XDG_DATA_HOME=$PWD && export XDG_DATA_HOME && { " + BothGames(run) + "; }) & ";
  }
  ASSERT_EQ(Sh(script + "wait"), 0);
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(faults[c]);
    const std::string d = "c" + std::to_string(c) + "/";
    const std::string a = Read(d + "a.trace"), b = Read(d + "b.trace");
    EXPECT_EQ(Read(d + "a.rc"), "0\n") << Read(d + "a.out");
    EXPECT_EQ(Read(d + "b.rc"), "0\n") << Read(d + "b.out");
    EXPECT_EQ(FinalView(a), "field=3 time=3 area=80") << a;
    EXPECT_EQ(FinalView(b), FinalView(a)) << b;
    for (const std::string& trace : {a, b}) {
      const size_t view = trace.find(" adhoc field=");
      ASSERT_NE(view, std::string::npos);
      EXPECT_NE(trace.find(" adhoc group=0\n", view), std::string::npos) << "the menu closes for the match";
    }
  }
}

// A whole match of the shortest time limit: the menu host starts it once the
// set-up ends, both games play it pair for pair to its end and come back to
// the set-up group. Both traces hold the same hit points pair by pair (the
// creator's fighter first) and the same winner. The second fighter's look
// needs its weapon pack: a sample disc without one gets an empty pack here.
class VersusGamesMatch : public VersusGames, public ::testing::WithParamInterface<const char*> {};

TEST_P(VersusGamesMatch, TwoGamesPlayAMatchToItsEnd) {
  ASSERT_EQ(Sh("cp -r \"" VOSK_SAMPLE_FILES "\" files && mkdir empty && for p in sin_2p sin_2p_tex; do "
               "test -e files/mapdata/char/$p.lzs || $T package build empty files/mapdata/char/$p.lzs > /dev/null; "
               "done && mkdir -p disc/PSP_GAME/USRDIR && $T archive create files disc/PSP_GAME/USRDIR/REZOZIZ.ODO "
               "> /dev/null"),
            0);
  std::string setUp = kSetUpCreator;
  setUp.replace(setUp.find("press up\n"), 9, "press up\nidle 10\npress up\n");
  setUp.erase(setUp.find("idle 120\nquit\n"));
  const std::string back = "wait versus none 2400\nwait versus 3 40000\nwait group 10 600\nidle 30\nquit\n";
  std::string joinerSetUp = kSetUpJoiner;
  joinerSetUp.erase(joinerSetUp.find("idle 120\nquit\n"));
  {
    const std::string faults = GetParam();
    std::ofstream(dir_ / "a.script") << kMeetCreator << setUp << back;
    std::ofstream(dir_ / "b.script") << kMeetJoiner << joinerSetUp << back;
    // No wall-clock limit: every wait of the scripts counts frames.
    const std::string run =
        "$V --headless --audio null --clock-speed $S --disc disc --start-process 29 --adhoc-port $B" + faults;
    ASSERT_EQ(Sh(BothGames(run)), 0);
    const std::string a = Read("a.trace"), b = Read("b.trace");
    ASSERT_EQ(Read("a.rc"), "0\n") << Read("a.out");
    ASSERT_EQ(Read("b.rc"), "0\n") << Read("b.out");
    // A loaded machine may let the creator's held RIGHT reach the field
    // carousel in more or fewer pairs; both must still agree.
    EXPECT_EQ(FinalView(b), FinalView(a));
    EXPECT_NE(FinalView(a).find(" time=2 "), std::string::npos) << a;
    const std::vector<std::string> hpA = Lines(a, "hp="), hpB = Lines(b, "hp=");
    EXPECT_GE(std::min(hpA.size(), hpB.size()), 1800u) << "the match runs its 1800 frames";
    // Each game may have run a pair or two the other no longer reached.
    const size_t common = std::min(hpA.size(), hpB.size());
    EXPECT_LE(std::max(hpA.size(), hpB.size()) - common, 3u);
    EXPECT_TRUE(std::equal(hpA.begin(), hpA.begin() + static_cast<std::ptrdiff_t>(common), hpB.begin()));
    const std::vector<std::string> endA = Lines(a, "match="), endB = Lines(b, "match=");
    ASSERT_EQ(endA.size(), 1u) << a;
    EXPECT_EQ(endB, endA);
    for (const std::string& trace : {a, b})
      EXPECT_NE(trace.find(" adhoc group=10\n", trace.find(" adhoc match=")), std::string::npos)
          << "back at the set-up";
  }
}

// Clean, and with a tenth of the datagrams lost; each its own test, so the
// two can run side by side.
INSTANTIATE_TEST_SUITE_P(Loopback, VersusGamesMatch, ::testing::Values("", " --adhoc-faults loss=0.1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.index == 0 ? "Clean" : "Lossy");
                         });

}  // namespace
