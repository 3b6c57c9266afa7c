// vosktool adhoc and vosk --instance from outside, as separate processes on
// a random base port under a private data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <sstream>
#include <string>

#include "tests/tools/GamesFolder.h"

namespace {

namespace fs = std::filesystem;

class AdhocTool : public GamesFolder {
 protected:
  AdhocTool() : GamesFolder("vosk-adhoc-tool", "adhoc tool") {}
};

TEST_F(AdhocTool, TwoCopiesPairAndTradeAThousandDatagramsEachWay) {
  ASSERT_EQ(Sh("($T adhoc pair --port $B --instance 1 --role create > a.txt; echo $? > a.rc) & sleep 0.5;"
               "$T adhoc scan --port $B --product QTJA52731 > other.txt; $T adhoc scan --port $B > same.txt;"
               "$T adhoc pair --port $B --instance 2 --role join > b.txt; echo $? > b.rc; wait"),
            0);
  for (const char* side : {"a", "b"}) {
    const std::string out = Read(std::string(side) + ".txt");
    EXPECT_EQ(Read(std::string(side) + ".rc"), "0\n") << out;
    for (const char* line : {"connected\n", "matching 7\n", "received 1000\n", "bad-dropped 0\n", "done\n"})
      EXPECT_NE(out.find(line), std::string::npos) << side << " lacks " << line << out;
  }
  EXPECT_NE(Read("a.txt").find("matching 10\n"), std::string::npos) << "the creator waits for the goodbye";
  EXPECT_EQ(Read("other.txt"), "") << "another product code lists no group";
  EXPECT_EQ(Read("same.txt").substr(0, 3), "VMA") << Read("same.txt");
}

TEST_F(AdhocTool, AlonePairTimesOut) {
  EXPECT_NE(Sh("$T adhoc pair --port $B --instance 1 --role join --timeout 1.5 > a.txt 2> a.err"), 0);
  EXPECT_NE(Read("a.err").find("timed out"), std::string::npos) << Read("a.err");
  EXPECT_NE(Sh("$T adhoc pair --port $B --instance 1 --role sideways 2> a.err"), 0);
}

// The game's session from outside: a versus pair gets ready, also over a
// lossy air; an exchange joiner finds no versus group and gives up cleanly.
TEST_F(AdhocTool, SessionsPairOrTimeOut) {
  struct Case {
    const char* what;
    const char* both;  // options for both sides
    const char* join;  // options for the joiner only
    bool ready;
  } cases[] = {{"clean", "", "", true},
               {"lossy", " --faults loss=0.1", "", true},
               {"exchange against versus", " --timeout 8", " --exchange", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string both = c.both;
    ASSERT_EQ(Sh("($T adhoc session --port $B --instance 1 --role create" + both +
                 " > a.txt; echo $? > a.rc) & $T adhoc session --port $B --instance 2 --role join" + both + c.join +
                 " > b.txt; echo $? > b.rc; wait"),
              0);
    const std::string b = Read("b.txt");
    if (c.ready) {
      for (const std::string side : {"a", "b"}) {
        const std::string out = Read(side + ".txt");
        EXPECT_EQ(Read(side + ".rc"), "0\n") << out;
        for (const char* line : {"state GAME\n", "transport 15\n", "ready\n"})
          EXPECT_NE(out.find(line), std::string::npos) << side << " lacks " << line << out;
      }
    } else {
      EXPECT_EQ(Read("b.rc"), "1\n") << b;
      EXPECT_EQ(b.find("state MATCHING"), std::string::npos) << b;
    }
  }
}

// A creator killed once both are ready: the joiner's link goes stale, its
// time-out rebuilds the data group, and it ends in unDef with notice 10
// within the time-outs (five seconds stale, ten to rebuild), not in GAME.
TEST_F(AdhocTool, AKilledCreatorLeavesTheJoinerInUnDefWithNotice10) {
  ASSERT_EQ(Sh("$T adhoc session --port $B --instance 1 --role create --hold 60 > a.txt & P=$!; "
               "$T adhoc session --port $B --instance 2 --role join --hold 40 > b.txt & Q=$!; "
               "until grep -q ready a.txt && grep -q ready b.txt || ! kill -0 $Q 2>/dev/null; do sleep 0.1; done; "
               "sleep 1; kill -9 $P; W=$(date +%s); wait $Q; echo $? > b.rc; echo $(( $(date +%s) - W )) > took; wait"),
            0);
  const std::string b = Read("b.txt");
  const size_t ready = b.find("ready\n");
  ASSERT_NE(ready, std::string::npos) << b;
  const std::string after = b.substr(ready);
  EXPECT_NE(after.find("notice 10\n"), std::string::npos) << b;
  EXPECT_NE(after.find("state unDef\n"), std::string::npos) << b;
  EXPECT_EQ(Read("b.rc"), "0\n") << b;
  EXPECT_LT(std::stoi(Read("took")), 40) << "the joiner ends through its time-outs, before its hold";
}

// Two games on the connection screen, driven by pad scripts: one creates a
// group on page 32, the other scans, picks it and asks, the first accepts;
// both see the link connect and the versus set-up open. The pairs either
// traces shows agree where both reached them.
const char kCreator[] =
    "wait versus 2 600\nidle 10\npress confirm\nwait group 9 300\nidle 20\nwait session NON 300\n"
    "press confirm\nwait session MATCHING_ACCEPT 2400\nidle 10\npress confirm\nwait connected 1 2400\n";
const char kJoiner[] =
    "wait versus 2 600\nidle 10\npress confirm\nwait group 9 300\nidle 20\nwait session NON 300\n"
    "press down\nidle 2\npress confirm\nwait session SCAN 300\nidle 60\npress confirm\n"
    "wait session MATCHING 2400\nwait candidates 1 2400\nidle 30\npress confirm\nwait connected 1 2400\n";

std::map<std::string, std::string> PairHashes(const std::string& trace) {
  std::map<std::string, std::string> out;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" adhoc pairs=");
    if (at == std::string::npos) continue;
    const std::string rest = line.substr(at + 13);
    out[rest.substr(0, rest.find(' '))] = rest.substr(rest.find(' ') + 1);
  }
  return out;
}

// Over real time a lost matching datagram can end the meeting with notice 10,
// so the lossy runs are the one-process tests' (fixed seeds, no clock).
TEST_F(AdhocTool, TwoGamesMeetOnTheConnectionScreen) {
  for (const char* faults : {""}) {
    SCOPED_TRACE(faults);
    std::ofstream(dir_ / "a.script") << kCreator << "wait group 10 600\nidle 60\nquit\n";
    std::ofstream(dir_ / "b.script") << kJoiner << "wait group 10 600\nidle 60\nquit\n";
    const std::string run =
        "$V --headless --audio null --clock-speed $S --start-process 24 --adhoc-port $B" + std::string(faults);
    ASSERT_EQ(Sh(BothGames(run)), 0);
    for (const std::string side : {"a", "b"}) {
      const std::string trace = Read(side + ".trace");
      EXPECT_EQ(Read(side + ".rc"), "0\n") << Read(side + ".out");
      for (const char* line :
           {" adhoc group=9\n", " adhoc session=GAME\n", " adhoc link=connected\n", " adhoc group=10\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << side << " lacks" << line << trace;
    }
    const auto a = PairHashes(Read("a.trace")), b = PairHashes(Read("b.trace"));
    for (const auto& [n, hash] : a) {
      if (b.count(n) == 0) continue;
      EXPECT_EQ(b.at(n), hash) << "pair " << n;
    }
  }
}

// One game killed from outside once both are connected: the other traces
// notice 10 within the time-outs and leaves through its script.
TEST_F(AdhocTool, AKilledGameLeavesTheOtherWithNotice10) {
  std::ofstream(dir_ / "a.script") << kCreator << "wait notice 10 2400\nquit\n";
  std::ofstream(dir_ / "b.script") << kJoiner << "wait group 10 600\nidle 6000\nquit\n";
  const std::string run = "$V --headless --audio null --clock-speed $S --start-process 24 --adhoc-port $B";
  ASSERT_EQ(Sh(run + " --instance 1 --pad-script a.script --trace adhoc a.trace > a.out 2>&1 & P=$!; " +
               AfterHosting("a.trace") + run +
               " --instance 2 --pad-script b.script --trace adhoc b.trace > b.out 2>&1 & Q=$!; "
               "until grep -q group=10 b.trace 2>/dev/null || ! kill -0 $Q 2>/dev/null; do sleep 0.1; done; "
               "kill -9 $Q; wait $P; echo $? > a.rc; wait"),
            0);
  const std::string a = Read("a.trace");
  ASSERT_NE(Read("b.trace").find(" adhoc group=10\n"), std::string::npos) << Read("b.out");
  EXPECT_NE(a.find(" adhoc notice=10\n"), std::string::npos) << a;
  EXPECT_EQ(Read("a.rc"), "0\n") << Read("a.out");
}

// A --frames run that ends with the connection screen open ends the session
// before its stack goes: exit 0, no heap report.
TEST_F(AdhocTool, FramesEndingOnTheConnectionScreenExitCleanly) {
  std::ofstream(dir_ / "g9.script") << "wait versus 2 600\nidle 10\npress confirm\nwait group 9 300\nidle 20\n";
  const std::string run = "mkdir -p ms && $V --headless --audio null --ms ms --adhoc-port $B ";
  for (const std::string& way : {std::string("--start-process 6 --menu-group 9 --frames 10"),
                                 std::string("--start-process 24 --frames 300 --pad-script g9.script")}) {
    SCOPED_TRACE(way);
    Sh("rm -f t; " + run + way + " --trace adhoc t > out 2>&1; echo $? > rc");
    EXPECT_EQ(Read("rc"), "0\n") << Read("out");
    EXPECT_EQ(Read("out").find("heap:"), std::string::npos) << Read("out");
    EXPECT_NE(Read("t").find(" adhoc group=9\n"), std::string::npos) << "the screen was open";
  }
}

// The first copy is killed at the end: a killed copy leaves no stale lock.
TEST_F(AdhocTool, SecondVoskOnOneInstanceStopsAtOnce) {
  Sh("$V --instance 1 --frames 1000000 --headless --audio null > first.txt 2>&1 & P=$!; sleep 1.5;"
     "$V --instance 1 --frames 10 --headless --audio null > second.txt 2>&1; echo $? > second.rc;"
     "kill -9 $P; wait; $V --instance 1 --frames 10 --headless --audio null > third.txt 2>&1; echo $? > third.rc");
  EXPECT_EQ(Read("second.rc"), "1\n");
  EXPECT_NE(Read("second.txt").find("already running"), std::string::npos) << Read("second.txt");
  EXPECT_EQ(Read("third.rc"), "0\n") << Read("third.txt");
  EXPECT_TRUE(fs::is_directory(dir_ / "vosk/instance-1/ms0"));
}

// The soak's files read back on their own: replaying every kept line over
// the blocks before gives the blocks after, and a one-sided exchange is
// always reported uncertain.
TEST_F(AdhocTool, SoakFilesReplayToTheBlocksAfter) {
  for (const char* backend : {"air", "loopback"}) {
    SCOPED_TRACE(backend);
    ASSERT_EQ(Sh("$T adhoc soak --items 200 --faults loss=0.1,cuts=random:5:1 --seed 9 --backend " +
                 std::string(backend) + " --port $B --out out > soak.txt 2> soak.err"),
              0)
        << Read("soak.err");
    std::string blocks[4];
    const char* names[4] = {"out/a-before.bin", "out/b-before.bin", "out/a-after.bin", "out/b-after.bin"};
    for (int i = 0; i < 4; ++i) {
      blocks[i] = Read(names[i]);
      ASSERT_EQ(blocks[i].size(), 508u) << names[i];
    }
    std::istringstream lines(Read("out/outcomes.txt"));
    std::string line;
    int moved = 0, n = 0;
    std::map<int, std::pair<std::string, std::string>> byExchange;  // outcome, kept per console
    while (std::getline(lines, line)) {
      std::istringstream f(line);
      std::string w[12];
      for (std::string& x : w) f >> x;
      ASSERT_EQ(w[0], "exchange") << line;
      ASSERT_TRUE(w[3] == "A" || w[3] == "B") << line;
      std::string& b = blocks[w[3] == "A" ? 0 : 1];
      const auto each = [](const std::string& list, auto fn) {
        if (list == "-") return;
        std::istringstream ids(list);
        for (std::string id; std::getline(ids, id, ',');) fn(std::stoi(id));
      };
      if (w[11] == "1") {
        each(w[5], [&](int id) { --b[static_cast<size_t>(11 + id)]; });
        each(w[7], [&](int id) { ++b[static_cast<size_t>(11 + id)]; });
        if (w[9] == "complete") each(w[5], [&](int) { ++moved; });
      }
      auto& e = byExchange[std::stoi(w[1])];
      (w[3] == "A" ? e.first : e.second) = w[9] + w[11];
      ++n;
    }
    ASSERT_GT(n, 0);
    EXPECT_EQ(blocks[0], blocks[2]) << "console A";
    EXPECT_EQ(blocks[1], blocks[3]) << "console B";
    EXPECT_GE(moved, 200);
    for (const auto& [k, e] : byExchange) {
      const bool oneSided = e.first.back() != e.second.back();
      if (oneSided) {
        EXPECT_TRUE(e.first.rfind("uncertain", 0) == 0 || e.second.rfind("uncertain", 0) == 0) << "exchange " << k;
      }
    }
    fs::remove_all(dir_ / "out");
  }
}

// Two games each load a save of their own, open the exchange from process
// 24's second entry, offer their one technique, agree and save: each
// DATA.BIN read back (copies of id at byte 43 + id) holds the other's.
// The confirmation page gets a second to show before its yes: a press it
// misses picks no, and both consoles go back to choosing.
const char kTrade[] =
    "wait group 12 2400\nwait exchange 31 600\nidle 30\npress confirm\nidle 20\npress confirm\nidle 10\n"
    "press cancel\nidle 20\npress down\nidle 3\npress down\nidle 3\npress down\nidle 20\npress confirm\n"
    "wait exchange 33 2400\nidle 60\npress l\nidle 20\npress confirm\nwait group 0 4000\nidle 30\nquit\n";

// The two players' save texts (Ada holds three copies of technique 1, Bo of
// 2) and their scripts: connect, take the exchange entry, trade.
void WriteTradeFiles(const fs::path& dir) {
  for (const char* side : {"a", "b"}) {
    std::ofstream text(dir / (std::string(side) + ".txt"));
    text << "name = " << (side[0] == 'a' ? "Ada" : "Bo") << "\ntechniques =";
    for (int id = 1; id <= 169; ++id) text << ' ' << (id == (side[0] == 'a' ? 1 : 2) ? 3 : 0);
    text << '\n';
  }
  const auto entry = [](const char* connect) {
    std::string s = connect;
    s.replace(s.find("press confirm"), 0, "press down\nidle 5\n");  // the exchange entry
    return s + kTrade;
  };
  std::ofstream(dir / "a.script") << entry(kCreator);
  std::ofstream(dir / "b.script") << entry(kJoiner);
}

// Each player's save on a memory stick of its own, in slot 1.
const char kTradeSticks[] =
    "$T save build a.txt a.bin && $T save build b.txt b.bin && mkdir msa msb && "
    "$T ms save msa 1 a.bin > /dev/null && $T ms save msb 1 b.bin > /dev/null";

// The copies a DATA.BIN holds of its own player's technique and of the
// other's (Ada's is 1, Bo's 2; copies of id at byte 43 + id); -1, -1 for a
// file of the wrong size.
std::pair<int, int> Copies(const std::string& data, const std::string& side) {
  if (data.size() != 2816u) return {-1, -1};
  const int own = side == "a" ? 1 : 2, other = 3 - own;
  return {data[static_cast<size_t>(43 + own)], data[static_cast<size_t>(43 + other)]};
}

TEST_F(AdhocTool, TwoGamesTradeOneTechniqueEachAndSave) {
  WriteTradeFiles(dir_);
  ASSERT_EQ(Sh(kTradeSticks), 0);
  const std::string run =
      "$V --headless --audio null --clock-speed $S --start-process 24 --load-slot 1 --adhoc-port $B";
  ASSERT_EQ(Sh(run +
               " --instance 1 --ms msa --pad-script a.script --trace adhoc a.trace > a.out 2>&1 & "
               "P=$!; " +
               AfterHosting("a.trace") + run +
               " --instance 2 --ms msb --pad-script b.script --trace adhoc b.trace "
               "> b.out 2>&1; echo $? > b.rc; wait $P; echo $? > a.rc"),
            0);
  for (const std::string side : {"a", "b"}) {
    EXPECT_EQ(Read(side + ".rc"), "0\n") << Read(side + ".out");
    const std::string data = Read("ms" + side + "/PSP/SAVEDATA/QTUA527321/DATA.BIN");
    EXPECT_EQ(Copies(data, side), std::make_pair(2, 1)) << side << " gave one copy and took the other's";
  }
}

// The joiner is killed inside its trade save, before its stick changes:
// the creator, saved or still saving, cannot keep a trade the joiner's
// stick never got, so it undoes its side and saves again. Both sticks end
// as they began.
TEST_F(AdhocTool, AJoinerKilledWhileItSavesLeavesBothSticksAsTheyWere) {
  WriteTradeFiles(dir_);
  ASSERT_EQ(Sh(kTradeSticks), 0);
  // The load at the start takes two file steps; the save's sixth comes
  // before any of its files replaces the old. The joiner's save holds there
  // until the creator has seen it saving, however the two games' frames and
  // the disk's time fall; then it is killed.
  const std::string run =
      "$V --headless --audio null --clock-speed $S --start-process 24 --load-slot 1 --adhoc-port $B";
  ASSERT_EQ(Sh(run + " --instance 1 --ms msa --pad-script a.script --trace adhoc a.trace > a.out 2>&1 & P=$!; " +
               AfterHosting("a.trace") + "VOSK_SAVE_FAILPOINT=6:hang " + run +
               " --instance 2 --ms msb --pad-script b.script --trace adhoc b.trace > b.out 2>&1 & Q=$!; "
               "until grep -q \" peer=38 \" a.trace || ! kill -0 $Q 2>/dev/null || ! kill -0 $P 2>/dev/null; "
               "do sleep 0.05; done; kill -9 $Q; wait $Q; echo $? > b.rc; wait $P; echo $? > a.rc"),
            0);
  EXPECT_NE(Read("a.trace").find(" peer=38 "), std::string::npos) << "the creator saw the joiner saving";
  EXPECT_EQ(Read("b.rc"), "137\n") << Read("b.out");
  ASSERT_NE(Read("b.trace").find(" adhoc group=12\n"), std::string::npos) << "killed in the trade";
  EXPECT_EQ(Read("a.rc"), "0\n") << Read("a.out");
  for (const std::string side : {"a", "b"}) {
    ASSERT_EQ(Sh("$T ms load ms" + side + " 1 " + side + ".loaded > /dev/null"), 0) << side;
    const std::string data = Read(side + ".loaded");
    EXPECT_EQ(Copies(data, side), std::make_pair(3, 0)) << side << " kept its copies and holds none of the other's";
  }
}

// The first game is killed at each file step of the save service in turn:
// what its memory stick then loads is its old save or the traded one, never
// a mix. Steps past the load's fall inside the trade's save.
TEST_F(AdhocTool, AGameKilledDuringItsTradeSaveLoadsTheOldOrTheNewSave) {
  WriteTradeFiles(dir_);
  ASSERT_EQ(Sh("$T save build a.txt a.bin && $T save build b.txt b.bin"), 0);
  constexpr int kSteps = 13;  // file steps of an overwriting save
  int sawOld = 0, sawNew = 0, inTrade = 0;
  // Every pair at once, each on ports of its own: a profile's lock lives in
  // its --ms folder, so the pairs can all be instances 1 and 2. A pair ends
  // its trade within 20 s on an idle machine; one whose exchange stalls is
  // cut and keeps its old save, which passes: the cut ends a stall, it is no
  // limit the test must meet.
  std::string script;
  for (int n = 1; n <= kSteps; ++n) {
    const std::string k = std::to_string(n), port = "$((B + " + std::to_string(64 * n) + "))";
    const std::string run =
        "timeout $((40 * L)) $V --headless --audio null --clock-speed $S --start-process 24 "
        "--load-slot 1 --adhoc-port " +
        port;
    script += "mkdir -p k" + k + "/a k" + k + "/b && $T ms save k" + k + "/a 1 a.bin > /dev/null && $T ms save k" + k +
              "/b 1 b.bin > /dev/null && (VOSK_SAVE_FAILPOINT=" + k + ":kill " + run + " --instance 1 --ms k" + k +
              "/a --pad-script a.script --trace adhoc k" + k + "/a.trace > k" + k + "/a.out 2>&1 & P=$!; " +
              AfterHosting("k" + k + "/a.trace") + run + " --instance 2 --ms k" + k + "/b --pad-script b.script > k" +
              k + "/b.out 2>&1 & Q=$!; wait $P; sleep 2; kill $Q 2> /dev/null; wait) & ";
  }
  ASSERT_EQ(Sh(script + "wait"), 0);
  for (int n = 1; n <= kSteps; ++n) {
    SCOPED_TRACE("killed at step " + std::to_string(n));
    const std::string k = "k" + std::to_string(n);
    ASSERT_EQ(Sh("$T ms load " + k + "/a 1 " + k + "/loaded.bin > /dev/null"), 0);
    const std::string data = Read(k + "/loaded.bin");
    ASSERT_EQ(data.size(), 2816u);
    const bool old = data[44] == 3 && data[45] == 0, traded = data[44] == 2 && data[45] == 1;
    EXPECT_TRUE(old || traded) << "a mix: " << int(data[44]) << " and " << int(data[45]);
    sawOld += old, sawNew += traded;
    inTrade += Read(k + "/a.trace").find(" adhoc group=12\n") != std::string::npos;
  }
  EXPECT_GT(inTrade, 0) << "some kills fall inside the trade's save";
  EXPECT_GT(sawOld, 0);
}

}  // namespace
