// vosktool stream run as a user would, and a built stream played through
// the library: its header opened, its body attached as a file, its waves
// decoded by the slots from the right ranges of the body.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "AtracFixture.h"
#include "WfzCapture.h"
#include "ToolFolder.h"
#include "WfzSignal.h"
#include "platform/GuestMemory.h"
#include "sound/wfz/WfzPsp.h"
#include "sound/wfz/WfzPspAt3.h"
#include "sound/wfz/WfzRes.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzSys.h"
#include "tests/common/RunCommand.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/WfzBankWriter.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class WfzStream : public ToolFolder {
 protected:
  // The process id and the test name both go into the folder name, so tests running at the same
  // time in separate processes do not write over each other's files.
  WfzStream()
      : ToolFolder("wfz_stream_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
};

// A RIFF ATRAC3 file written field by field apart from the fixture: random
// frame bytes, tag 0x0270.
std::vector<uint8_t> RandomAt3(uint32_t block, uint32_t frames, uint32_t seed) {
  // The standard fixes the sequence mt19937 gives for a seed, so a file is the same on every run,
  // while different seeds give files whose bytes can be told apart in the body.
  std::mt19937 rng(seed);
  std::vector<uint8_t> data(size_t{block} * frames);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> f;
  // Appends the low n bytes of v, lowest first, as RIFF wants: put(0x0270, 2) adds 70 02.
  auto put = [&f](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  f.insert(f.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts what follows it: "WAVE", the fmt chunk's 8-byte head and 32-byte body,
  // the data chunk's head and the frames. With the 8 bytes before that, a file is 60 bytes longer
  // than its frames.
  put(4 + 8 + 32 + 8 + static_cast<uint32_t>(data.size()), 4);
  f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put(32, 4);
  // The 32-byte fmt body is 16 common bytes, a 2-byte extra size and the 14 extra bytes put on the
  // next line. The byte rate follows from 1024 samples a block: 384 * 44100 / 1024 = 16537, or 132
  // kbit/s, the figure the dump shows.
  put(0x0270, 2), put(2, 2), put(44100, 4), put(block * 44100 / 1024, 4), put(block, 2), put(0, 2), put(14, 2);
  put(1, 2), put(0x1000, 4), put(0, 2), put(0, 2), put(1, 2), put(0, 2);
  f.insert(f.end(), {'d', 'a', 't', 'a'});
  put(static_cast<uint32_t>(data.size()), 4);
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

TEST_F(WfzStream, BuildWritesAHeaderThatDumpListsAndBodyFilesBackToBack) {
  const auto a = RandomAt3(384, 9, 1), b = RandomAt3(192, 21, 2), c = RandomAt3(384, 4, 3);
  // The one looped input, whose loop start has to come out in the dump's last column; the waves
  // without a loop show -1 there.
  const auto d =
      at3test::Make({.codec = atrac::kCodecAt3Plus, .kbps = 256, .frames = 3, .loopStart = 1000, .loopEnd = 5000});
  const std::string args = dir_.string() + " BGM " + Write("a.wav", a) + " " + Write("b.wav", b) + " " +
                           Write("c.wav", c) + " " + Write("d.wav", d);
  const auto built = Tool("stream build " + args);
  ASSERT_EQ(built.status, 0) << built.out;
  const auto dump = Tool("stream dump " + (dir_ / "BGM.wfh").string());
  ASSERT_EQ(dump.status, 0) << dump.out;
  std::ostringstream want;
  // Offsets are running sums of whole file sizes. The first three files have 3516, 4092 and 1596
  // bytes, so the waves after the first start at 3516, 7608 and 9204.
  const size_t ab = a.size(), abc = a.size() + b.size(), all = abc + c.size();
  want << "0 BGM_000 2 44100 132 0 " << a.size() << " -1\n"
       << "1 BGM_001 2 44100 66 " << ab << " " << b.size() << " -1\n"
       << "2 BGM_002 2 44100 132 " << abc << " " << c.size() << " -1\n"
       << "3 BGM_003 2 44100 256 " << all << " " << d.size() << " 1000\n";
  EXPECT_EQ(dump.out, want.str());
  std::vector<uint8_t> body;
  std::string err;
  ASSERT_TRUE(writers::ReadWholeFile((dir_ / "BGM.wfb").string(), &body, &err));
  // The inputs go into the body complete with their RIFF headers and with no padding between them;
  // any alignment added to the body would also break the offsets expected above.
  std::vector<uint8_t> joined(a);
  for (const auto* v : {&b, &c, &d}) joined.insert(joined.end(), v->begin(), v->end());
  EXPECT_EQ(body, joined);
}

TEST_F(WfzStream, PcmAndUnknownRatesAreRefused) {
  std::vector<uint8_t> pcm = RandomAt3(384, 2, 4);
  pcm[20] = 1;  // format tag 1
  auto r = Tool("stream build " + dir_.string() + " P " + Write("p.wav", pcm));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("needs ATRAC3 or ATRAC3plus data (no encoder exists here; for PCM use `vosktool bank build`)"),
            std::string::npos)
      << r.out;
  // The block size comes to 232 bytes, and RandomAt3 turns that back into a byte rate of 9991,
  // just under 80 kbit/s.
  const auto slow = RandomAt3(10000 * 1024 / 44100, 3, 5);  // 80 kbit/s
  r = Tool("stream build " + dir_.string() + " R " + Write("r.wav", slow));
  EXPECT_NE(r.status, 0);
  // A refused build must not leave a header behind that could be opened later.
  EXPECT_FALSE(fs::exists(dir_ / "R.wfh"));
  // Over the sound core's 10240-byte header.
  std::string many;
  const std::string one = Write("one.wav", RandomAt3(384, 1, 6));
  // One small file named 200 times is enough, because it is the number of waves that fills the
  // header: 10240 bytes leave about 51 for each.
  for (int i = 0; i < 200; ++i) many += " " + one;
  r = Tool("stream build " + dir_.string() + " M" + many);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("10240"), std::string::npos) << r.out;
  EXPECT_EQ(Tool("stream --help").status, 0);
}

// Frames taken from the slots, by owner sound.
std::mutex g_tapLock;
// Tap uses this pointer without testing it, so it is set before the hook goes in and cleared only
// after the hook is out and the library's scope has ended.
std::map<int32_t, std::vector<int16_t>>* g_tap = nullptr;
// A frame here is one left and right pair, so twice as many values are appended as the count says.
void Tap(int32_t owner, const int16_t* samples, uint32_t frames) {
  std::lock_guard<std::mutex> l(g_tapLock);
  auto& v = (*g_tap)[owner];
  v.insert(v.end(), samples, samples + 2 * frames);
}

TEST_F(WfzStream, ABuiltStreamPlaysFromItsBodyFileThroughTheSlots) {
  // Frame counts tell the waves apart: each plays its own file's samples.
  std::vector<std::string> inputs;
  const uint32_t frames[] = {5, 12, 7, 9, 3};
  for (int i = 0; i < 5; ++i) {
    at3test::Layout s;
    s.frames = frames[i];
    inputs.push_back(Write("in" + std::to_string(i) + ".wav", at3test::Make(s)));
  }
  std::string args = "stream build " + dir_.string() + " EV";
  for (const auto& p : inputs) args += " " + p;
  ASSERT_EQ(Tool(args).status, 0);
  std::vector<uint8_t> header;
  std::string err;
  ASSERT_TRUE(writers::ReadWholeFile((dir_ / "EV.wfh").string(), &header, &err));

  // The two PCM threads (synthesiser, ATRAC3) or the one that mixes both.
  for (const char* config : {"wfz-psp-pcm-dual=1", "wfz-psp-pcm-dual=0"}) {
    SCOPED_TRACE(config);
    atrac::SetCodecFactory(at3test::MakeFake);
    std::map<int32_t, std::vector<int16_t>> tap;
    g_tap = &tap;
    std::vector<int32_t> sounds;
    {
      wfztest::PrintCapture print;
      wfztest::Library lib(config);
      ASSERT_TRUE(lib.ok());
      wfzPspSetAt3Hook(Tap);
      const uint32_t addr = wfztest::GuestCopy(header);
      const int32_t res = wfzResOpen(guest::FromGuestRaw(addr, 1), static_cast<uint32_t>(header.size()));
      ASSERT_GE(res, 0);
      const std::string body = "file:" + (dir_ / "EV.wfb").string();
      ASSERT_GE(wfzResAttachBodyFile(res, body.c_str(), 0), 0);
      // These four notes take all the voices there are, and the update after them lets them claim
      // their voices before the fifth is tried.
      for (int w = 0; w < 4; ++w) sounds.push_back(wfzSndPlayWave(res, w, 0));
      wfzSysUpdate(1.0f / 30.0f);
      // Four voices in group 2: a fifth note finds none.
      print.Take();
      wfzSndPlayWave(res, 4, 0);
      wfzSysUpdate(1.0f / 30.0f);
      EXPECT_NE(print.Take().find("empty port voice\n"), std::string::npos);
      // Decoding runs on other threads in its own time, so the test polls with a deadline. The
      // longest wave, 12 * 1024 samples, lasts under a third of a second at 44100 Hz.
      const auto until = std::chrono::steady_clock::now() + 10s;
      bool done = false;
      while (!done && std::chrono::steady_clock::now() < until) {
        wfzSysUpdate(1.0f / 30.0f);
        std::this_thread::sleep_for(5ms);
        // Taken after the sleep, so that Tap can add samples while this thread waits.
        std::lock_guard<std::mutex> l(g_tapLock);
        done = true;
        for (int w = 0; w < 4; ++w) done = done && tap[sounds[w]].size() / 2 >= frames[w] * 1024;
      }
      std::string sizes;
      for (int w = 0; w < 4; ++w) sizes += std::to_string(tap[sounds[w]].size() / 2) + " ";
      EXPECT_TRUE(done) << sizes << print.Take();
      wfzPspSetAt3Hook(nullptr);
      wfzResClose(res);
      // The capture was last emptied at the fifth note unless the wait failed, so this covers the
      // whole playback as well as the closing.
      EXPECT_EQ(print.Take().find("AT3 :"), std::string::npos);
    }
    atrac::SetCodecFactory(nullptr);
    g_tap = nullptr;
    for (int w = 0; w < 4; ++w) {
      const auto& got = tap[sounds[w]];
      // The wait accepts more samples than expected; this does not, so a wave running on into its
      // neighbour's part of the body is caught.
      ASSERT_EQ(got.size(), 2u * frames[w] * 1024) << w;
      for (size_t k = 0; k < got.size() / 2; ++k) {
        // At k = 1500 the pair must be 1 and 476. A lost, repeated or swapped frame breaks the
        // sequence at once.
        ASSERT_EQ(got[2 * k], static_cast<int16_t>(k / 1024)) << w << " " << k;
        ASSERT_EQ(got[2 * k + 1], static_cast<int16_t>(k % 1024)) << w << " " << k;
      }
    }
  }
}

TEST_F(WfzStream, AVoiceWithoutASlotStaysSilentAndIsNotLookedUpAloud) {
  writers::WfzBank bank;
  writers::WfzBankWave w;
  w.format = 4;
  w.param = 80;  // no codec has it
  // The wave data is made with the fixture's default layout; only the rate stated in param is out
  // of range.
  w.channels.push_back(at3test::Make(at3test::Layout{}));
  bank.waves.push_back(w);
  std::vector<uint8_t> image;
  std::string err;
  ASSERT_TRUE(writers::BuildWfzBank(bank, true, &image, nullptr, &err)) << err;
  wfztest::PrintCapture print;
  wfztest::Library lib;
  ASSERT_TRUE(lib.ok());
  const uint32_t addr = wfztest::GuestCopy(image);
  const int32_t res = wfzResOpen(guest::FromGuestRaw(addr, 1), static_cast<uint32_t>(image.size()));
  ASSERT_GE(res, 0);
  const int32_t sound = wfzSndPlayWave(res, 0, 0);
  ASSERT_GE(sound, 0);
  // Many updates, because a voice without a slot that was still looked up would print the unknown
  // ID message on a later pass.
  for (int u = 0; u < 20; ++u) wfzSysUpdate(1.0f / 30.0f);
  const std::string out = print.Take();
  EXPECT_NE(out.find("unsupported AT3 rate (80)\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("unknown ID"), std::string::npos) << out;
  EXPECT_NE(wfzSndGetStatus(sound), 0u) << "the note stays until it is stopped";
  wfzSndStop(sound, 0);
  wfzResClose(res);
}

}  // namespace
