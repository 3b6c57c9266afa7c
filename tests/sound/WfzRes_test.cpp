// Banks and resources: the hand-laid bank, a writer-made bank with every kind
// of name, the body rules, bank tables, closing under use, and refusal of
// malformed images without a read outside them.
#include "sound/wfz/WfzRes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "WfzCapture.h"
#include "WfzHandBank.h"
#include "sound/wfz/WfzPsp.h"
#include "tools/writers/WavFile.h"
#include "tools/writers/WfzBankWriter.h"

namespace {

using wfztest::Library;
using wfztest::PrintCapture;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(WfzResHand, EveryLookUpOfTheHandLaidBank) {
  Library lib;
  const std::vector<uint8_t> img = wfztest::HandBank();
  ASSERT_EQ(img.size(), 296u);
  EXPECT_EQ(wfzResGetHeaderSize(img.data(), 296), 280);
  EXPECT_EQ(wfzResGetBodySize(img.data(), 296), 16);
  EXPECT_EQ(wfzResGetInlineBody(img.data(), 296), img.data() + 280);
  const int32_t res = wfzResOpen(img.data(), static_cast<uint32_t>(img.size()));
  ASSERT_GE(res, 0);

  const WfzResBody* body = nullptr;
  const uint8_t* w = wfzResFindWave(res, 0, &body);
  ASSERT_EQ(w, img.data() + 32);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->kind, 1);
  EXPECT_EQ(body->address, img.data() + 280);
  EXPECT_EQ(body->size, 16u);
  const WfzWave wave = wfzReadWave(w);
  EXPECT_EQ(wave.rate, 22050u);
  EXPECT_EQ(wave.leftGain, 4096);
  EXPECT_EQ(wave.channelSize, 16u);
  EXPECT_EQ(wfzResFindWave(res, 1, nullptr), nullptr);
  EXPECT_EQ(wfzResIsWaveLoop(res, 0), 1);
  WfzWaveInfo info;
  ASSERT_EQ(wfzResGetWaveInfo(res, 0, &info), 1);
  EXPECT_EQ(info.format, 0);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.rate, 22050);
  EXPECT_EQ(info.length, 16);
  EXPECT_EQ(info.loopStart, 0);
  EXPECT_EQ(info.dataSize, 16);

  int32_t count = 0;
  const uint8_t* r = wfzResFindRgn(res, 0, &count);
  ASSERT_EQ(r, img.data() + 112);
  EXPECT_EQ(count, 1);
  const WfzRegion g = wfzReadRegion(r);
  EXPECT_EQ(g.flags, 1u);
  EXPECT_EQ(g.size, 56u);
  EXPECT_EQ(g.priority, 5);
  EXPECT_EQ(g.lowKey, 36);
  EXPECT_EQ(g.highKey, 40);
  EXPECT_EQ(g.rootKey, 38);
  EXPECT_EQ(g.fineTune, -3);
  EXPECT_EQ(g.level, 3000);
  EXPECT_EQ(g.pan, 2048);
  EXPECT_EQ(g.wet, 1024);
  EXPECT_EQ(g.envelope1, 0x80FFu);
  EXPECT_EQ(g.envelope2, 0x9FC3u);
  EXPECT_EQ(g.levelCurve, 2);
  EXPECT_EQ(g.bendUp, 12);
  EXPECT_EQ(wfzResFindRgn(res, 1, &count), nullptr);

  const uint8_t* q = wfzResFindSeq(res, 0, 0);
  ASSERT_EQ(q, img.data() + 200);
  const WfzSeq seq = wfzReadSeq(q);
  EXPECT_EQ(seq.format, 1);
  EXPECT_EQ(seq.timeBase, 480);
  ASSERT_EQ(seq.dataSize, 4u);
  EXPECT_EQ(seq.data[0], 0x90);
  EXPECT_EQ(wfzResFindSeq(res, 0, 1), nullptr);
  EXPECT_EQ(wfzResFindSeq(res, 1, 0), nullptr);
  EXPECT_EQ(wfzResOfsToData(res, 264), img.data() + 264);
  EXPECT_EQ(wfzResOfsToData(res, 0), nullptr);

  struct Name {
    const char* name;
    int32_t kind, i1, i2;
  } names[] = {{"drum", 1, 0, 36}, {"hit", 0, 0, 0}, {"tune", 2, 0, 0}};
  for (const Name& n : names) {
    int32_t k, a, b;
    ASSERT_EQ(wfzResNameToPlay(res, n.name, &k, &a, &b), 1) << n.name;
    EXPECT_EQ(k, n.kind);
    EXPECT_EQ(a, n.i1);
    EXPECT_EQ(b, n.i2);
    EXPECT_STREQ(wfzResPlayToName(res, k, a, b), n.name);
  }
  int32_t k = 5, a = 5, b = 5;
  EXPECT_EQ(wfzResNameToPlay(res, "dru", &k, &a, &b), 0);
  EXPECT_EQ(k, -1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(wfzResNameToPlay(res, "", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(wfzResNameToPlay(res, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_STREQ(wfzResPlayToName(res, 1, 0, 40), "drum");
  EXPECT_EQ(wfzResPlayToName(res, 1, 0, 41), nullptr);
  EXPECT_EQ(wfzResPlayToName(res, 1, 0, 35), nullptr);
  PrintCapture cap;
  EXPECT_EQ(wfzResPlayToName(res, 3, 0, 0), nullptr);
  EXPECT_NE(cap.Take().find(") : unknown request type (3)\n"), std::string::npos);
  wfzResClose(res);
  EXPECT_EQ(wfzResFindWave(res, 0, nullptr), nullptr);
  EXPECT_NE(cap.Take().find("wfzRes(FindWave) unknown ID ("), std::string::npos);

  // A wave entry names its wave in bits 16..27 and nothing else.
  std::vector<uint8_t> five = img;
  Put32(five, 248, 0x30050007);  // kind 3, wave 5, and a stray second index
  const int32_t r5 = wfzResOpen(five.data(), static_cast<uint32_t>(five.size()));
  ASSERT_EQ(wfzResNameToPlay(r5, "hit", &k, &a, &b), 1);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 0);
  // An entry of another kind is not found.
  Put32(five, 248, 0x40000000);
  const int32_t r4 = wfzResOpen(five.data(), static_cast<uint32_t>(five.size()));
  EXPECT_EQ(wfzResNameToPlay(r4, "hit", &k, &a, &b), 0);
  EXPECT_EQ(k, -1);
}

std::vector<uint8_t> SineWav(int channels, int frames, double hz) {
  writers::WavAudio a;
  a.rate = 22050;
  a.channels = static_cast<uint16_t>(channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      a.samples.push_back(static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * hz * (c + 1) * i / 22050.0))));
  return writers::BuildWav(a);
}

// Three waves (a looping mono tone, a stereo tone, noise); two region sets
// with overlapping key ranges, one region unnamed; one group of two sequences.
writers::WfzBank TestBank() {
  writers::WfzBank bank;
  std::string err;
  writers::WfzBankWave w;
  EXPECT_TRUE(writers::WaveFromWav(SineWav(1, 700, 440), "tone", 56, 560, &w, &err)) << err;
  bank.waves.push_back(w);
  EXPECT_TRUE(writers::WaveFromWav(SineWav(2, 300, 220), "wide", -1, -1, &w, &err)) << err;
  bank.waves.push_back(w);
  bank.waves.push_back(writers::NoiseWave("hiss", 40));
  writers::WfzBankRegion low, high, mid, plain;
  low.name = "bass";
  low.lowKey = 0;
  low.highKey = 59;
  high.name = "lead";
  high.lowKey = 48;  // overlaps the bass: its name's key is 60
  high.highKey = 90;
  high.wave = 1;
  high.extraBytes = 8;  // readers must step by the record's own size
  plain.lowKey = 30;    // unnamed
  plain.highKey = 70;
  mid.name = "pad";
  mid.lowKey = 20;
  mid.highKey = 80;
  mid.wave = 2;
  bank.regionSets = {{low, high}, {plain, mid}};
  bank.groups = {{{"intro", 1, 480, {0x90, 0x40, 0x7F}}, {"outro", 0, 60, {1, 2, 3, 4, 5}}}};
  return bank;
}

TEST(WfzResWriter, NamesLeadToTheirEntriesAndBack) {
  Library lib;
  std::vector<uint8_t> img, body;
  std::string err;
  ASSERT_TRUE(writers::BuildWfzBank(TestBank(), /*inlineBody=*/true, &img, &body, &err)) << err;
  const int32_t res = wfzResOpen(img.data(), static_cast<uint32_t>(img.size()));
  ASSERT_GE(res, 0);
  struct Name {
    const char* name;
    int32_t kind, i1, i2;
  } names[] = {{"bass", 1, 0, 0}, {"lead", 1, 0, 60}, {"pad", 1, 1, 20}, {"tone", 0, 0, 0},
               {"wide", 0, 1, 0}, {"hiss", 0, 2, 0},  {"intro", 2, 0, 0}, {"outro", 2, 0, 1}};
  for (const Name& n : names) {
    int32_t k, a, b;
    ASSERT_EQ(wfzResNameToPlay(res, n.name, &k, &a, &b), 1) << n.name;
    EXPECT_EQ(k, n.kind) << n.name;
    EXPECT_EQ(a, n.i1) << n.name;
    EXPECT_EQ(b, n.i2) << n.name;
    EXPECT_STREQ(wfzResPlayToName(res, k, a, b), n.name);
  }
  // A region set answers with the first named region whose range holds the key.
  EXPECT_STREQ(wfzResPlayToName(res, 1, 0, 50), "bass");
  EXPECT_STREQ(wfzResPlayToName(res, 1, 0, 90), "lead");
  EXPECT_EQ(wfzResPlayToName(res, 1, 0, 91), nullptr);
  EXPECT_STREQ(wfzResPlayToName(res, 1, 1, 40), "pad");  // the unnamed region comes first
  int32_t count = 0;
  const uint8_t* r = wfzResFindRgn(res, 0, &count);
  ASSERT_EQ(count, 2);
  const WfzRegion first = wfzReadRegion(r);
  const WfzRegion second = wfzReadRegion(r + first.size);
  EXPECT_EQ(second.size, 64u);
  EXPECT_EQ(second.wave, 1u);
  EXPECT_EQ(second.lowKey, 48);

  // Sequences carry their data.
  const WfzSeq outro = wfzReadSeq(wfzResFindSeq(res, 0, 1));
  EXPECT_EQ(outro.format, 0);
  EXPECT_EQ(outro.timeBase, 60);
  ASSERT_EQ(outro.dataSize, 5u);
  EXPECT_EQ(outro.data[4], 5);

  // Lengths: the looping tone to its loop end, the stereo wave to its data end.
  WfzWaveInfo tone, wide, hiss;
  ASSERT_EQ(wfzResGetWaveInfo(res, 0, &tone), 1);
  EXPECT_EQ(tone.loopStart, 2 * 16);                 // sample 56 is in block 2
  EXPECT_EQ(tone.length, ((559 / 28) + 1) * 16);      // the loop's last block holds sample 559
  EXPECT_EQ(tone.rate, 22050);
  ASSERT_EQ(wfzResGetWaveInfo(res, 1, &wide), 1);
  EXPECT_EQ(wide.loopStart, -1);
  EXPECT_EQ(wide.channels, 2);
  EXPECT_EQ(wide.length, 2 * ((300 + 27) / 28) * 16);
  ASSERT_EQ(wfzResGetWaveInfo(res, 2, &hiss), 1);
  EXPECT_EQ(hiss.format, 2);
  EXPECT_EQ(hiss.param, 40);
  EXPECT_EQ(wfzResIsWaveLoop(res, 0), 1);
  EXPECT_EQ(wfzResIsWaveLoop(res, 1), 0);
  EXPECT_EQ(wfzResGetWaveInfo(res, 3, nullptr), 0);
  EXPECT_EQ(wfzResGetWaveInfo(res, 2, nullptr), 1);

  // The stereo wave plays as two voices, one per channel.
  const WfzWave w = wfzReadWave(wfzResFindWave(res, 1, nullptr));
  EXPECT_EQ(w.flags & kWfzWaveSplitChannels, 1u);
  EXPECT_EQ(w.channelOfs[1], w.channelOfs[0] + w.channelSize);
  EXPECT_EQ(w.dataEnd, w.dataStart + 2 * w.channelSize);
}

TEST(WfzResWriter, BodyApartAndTwoOpens) {
  PrintCapture cap;
  Library lib;
  std::vector<uint8_t> img, body;
  std::string err;
  ASSERT_TRUE(writers::BuildWfzBank(TestBank(), /*inlineBody=*/false, &img, &body, &err)) << err;
  const int32_t a = wfzResOpen(img.data(), static_cast<uint32_t>(img.size()));
  const int32_t b = wfzResOpen(img.data(), static_cast<uint32_t>(img.size()));
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_NE(a, b);
  EXPECT_EQ(wfzResGetInlineBody(img.data(), static_cast<uint32_t>(img.size())), nullptr);
  EXPECT_EQ(wfzResGetBodySize(img.data(), static_cast<uint32_t>(img.size())), static_cast<int32_t>(body.size()));
  // No body yet: no wave to play, though the wave's facts are known.
  EXPECT_EQ(wfzResFindWave(a, 0, nullptr), nullptr);
  EXPECT_EQ(wfzResGetWaveInfo(a, 0, nullptr), 1);
  ASSERT_EQ(wfzResAttachBody(a, body.data(), static_cast<uint32_t>(body.size())), 1);
  EXPECT_NE(wfzResFindWave(a, 0, nullptr), nullptr);
  EXPECT_EQ(wfzResFindWave(b, 0, nullptr), nullptr);
  // A body too small for the waves' data: the waves that overrun it are not found.
  ASSERT_EQ(wfzResAttachBody(b, body.data(), 100), 1);
  EXPECT_EQ(wfzResFindWave(b, 0, nullptr), nullptr);
  EXPECT_NE(wfzResFindWave(b, 2, nullptr), nullptr);  // noise has no data
  // A file body: paths of 256 bytes or more are refused and nothing is copied.
  const std::string ok(255, 'p'), tooLong(256, 'p');
  cap.Take();
  EXPECT_EQ(wfzResAttachBodyFile(b, tooLong.c_str(), 0), 0);
  EXPECT_NE(cap.Take().find(") : too long body path (256)\n"), std::string::npos);
  EXPECT_EQ(wfzResFindWave(b, 0, nullptr), nullptr);  // still the short memory body
  ASSERT_EQ(wfzResAttachBodyFile(b, ok.c_str(), 2048), 1);
  const WfzResBody* fb = nullptr;
  ASSERT_NE(wfzResFindWave(b, 0, &fb), nullptr);
  EXPECT_EQ(fb->kind, 2);
  EXPECT_EQ(fb->fileOffset, 2048u);
  EXPECT_EQ(std::string(static_cast<const char*>(fb->address)), ok);

  // Each open has its own bank table, first all pointing at itself.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(wfzResGetBank(a, k), a);
    EXPECT_EQ(wfzResGetBank(b, k), b);
  }
  wfzResSetBank(a, 2, b);
  EXPECT_EQ(wfzResGetBank(a, 2), b);
  EXPECT_EQ(wfzResGetBank(b, 2), b);
  EXPECT_EQ(wfzResGetBankPtr(a)[2], b);
  cap.Take();
  EXPECT_EQ(wfzResGetBank(a, 4), -1);
  EXPECT_NE(cap.Take().find(") : out of bank index (4)\n"), std::string::npos);
  wfzResSetBank(a, -1, 0);
  EXPECT_NE(cap.Take().find(") : out of bank index (-1)\n"), std::string::npos);
}

TEST(WfzRes, HeaderOnlyImageAndFullSlots) {
  PrintCapture cap;
  Library lib("wfz-res-nslot=2");
  std::vector<uint8_t> img = {'W', 'F', 'Z', 'D', 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
  const int32_t res = wfzResOpen(img.data(), 16);
  ASSERT_GE(res, 0);
  int32_t count = 0;
  EXPECT_EQ(wfzResFindWave(res, 0, nullptr), nullptr);
  EXPECT_EQ(wfzResFindRgn(res, 0, &count), nullptr);
  EXPECT_EQ(wfzResFindSeq(res, 0, 0), nullptr);
  EXPECT_EQ(wfzResNameToPlay(res, "x", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(wfzResPlayToName(res, 0, 0, 0), nullptr);
  EXPECT_EQ(wfzResGetWaveInfo(res, 0, nullptr), 0);
  EXPECT_GE(wfzResOpen(img.data(), 16), 0);
  cap.Take();
  EXPECT_EQ(wfzResOpen(img.data(), 16), -1);
  EXPECT_NE(cap.Take().find(") : empty resource slot\n"), std::string::npos);
  EXPECT_EQ(wfzResCountUsed(nullptr, 0), 2);
  wfzResCloseAll();
  EXPECT_EQ(wfzResCountUsed(nullptr, 0), 0);
}

TEST(WfzRes, CloseWaitsForAUseOnAnotherThread) {
  Library lib;
  const std::vector<uint8_t> img = wfztest::HandBank();
  const int32_t res = wfzResOpen(img.data(), static_cast<uint32_t>(img.size()));
  // From the main thread: the close runs updates while it waits; the user on
  // the other thread lets go only after it has seen two of them.
  std::atomic<bool> held{false}, released{false};
  const uint32_t before = wfzSysGetUpdateCount();
  std::thread user([&] {
    ASSERT_EQ(wfzResAddUse(res), 1);
    held = true;
    while (wfzSysGetUpdateCount() < before + 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    released = true;
    wfzResReleaseUse(res);
  });
  while (!held) std::this_thread::yield();
  wfzResClose(res);
  EXPECT_TRUE(released);
  EXPECT_GE(wfzSysGetUpdateCount(), before + 2);
  EXPECT_EQ(wfzResCountUsed(nullptr, 0), 0);
  user.join();

  // From another thread: the close only waits; new uses are refused meanwhile.
  const int32_t res2 = wfzResOpen(img.data(), static_cast<uint32_t>(img.size()));
  ASSERT_EQ(wfzResAddUse(res2), 1);
  EXPECT_EQ(wfzResRegCount(res2), 1);
  std::atomic<bool> closed{false};
  const uint32_t updates = wfzSysGetUpdateCount();
  std::thread closer([&] {
    wfzResClose(res2);
    closed = true;
  });
  while (!wfzResIsClosing(res2)) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(closed);
  EXPECT_EQ(wfzResAddUse(res2), 0);
  EXPECT_EQ(wfzResSyncUse(res2, 0), 1);
  EXPECT_EQ(wfzSysGetUpdateCount(), updates);
  wfzResReleaseUse(res2);
  closer.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(wfzResCountUsed(nullptr, 0), 0);
}

// A hand bank with the word at `at` overwritten by `value`.
struct Break {
  const char* what;
  size_t at;
  uint32_t value;
};

// One broken field per check: the image is refused, or the look-up is null.
// Images sit in vectors of exactly their size, so a read past the end shows
// under the address sanitizer.
TEST(WfzResCheck, MalformedImagesAreRefused) {
  const Break breaks[] = {
      {"magic", 0, 0x445A4658},
      {"header size below 16", 8, 15},
      {"header size beyond the image", 8, 297},
      {"inline body beyond the image", 12, 0x80000011},
      {"chunk beyond the header", 20, 0x1000},
      {"chunk header cut by the header size", 8, 284},
      {"wave count beyond its chunk", 28, 2},
      {"wave name outside", 36, 296},
      {"wave name not terminated", 36, 281},
      {"region-set count beyond its chunk", 100, 9},
      {"region list outside", 108, 290},
      {"region count walks outside", 104, 3},
      {"region record size below 56", 120, 55},
      {"region record size beyond the image", 120, 1000},
      {"region name outside", 116, 5000},
      {"group count beyond its chunk", 180, 11},
      {"group outside", 184, 292},
      {"sequence count beyond the image", 192, 100},
      {"sequence outside", 196, 280},
      {"sequence data beyond the image", 216, 77},
      {"sequence name outside", 204, 296},
      {"name count beyond its chunk", 236, 6},
      {"name entry outside", 244, 0xFFFFFFF0},
      {"name entry offset 0", 252, 0},
  };
  PrintCapture cap;
  Library lib;
  for (const Break& b : breaks) {
    std::vector<uint8_t> img = wfztest::HandBank();
    if (std::strcmp(b.what, "wave name not terminated") == 0) {
      // A name running into a body without any zero byte after it.
      std::fill(img.begin() + 282, img.end(), 0x11);
    }
    Put32(img, b.at, b.value);
    std::vector<uint8_t> exact(img);
    WfzResProblem p{};
    EXPECT_FALSE(wfzResCheckImage(exact.data(), static_cast<uint32_t>(exact.size()), &p)) << b.what;
    cap.Take();
    EXPECT_EQ(wfzResOpen(exact.data(), static_cast<uint32_t>(exact.size())), -1) << b.what;
    EXPECT_NE(cap.Take().find(") : invalid resource data ("), std::string::npos) << b.what;
  }
  // Cut images: every length short of the whole is refused (the body is inline).
  const std::vector<uint8_t> whole = wfztest::HandBank();
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
    EXPECT_EQ(wfzResCheckImage(cut.data(), static_cast<uint32_t>(n), nullptr), false) << n;
  }
  EXPECT_EQ(wfzResOpen(nullptr, 100), -1);
  // Sets and sequences with a zero offset or count are allowed and give null.
  std::vector<uint8_t> img = whole;
  Put32(img, 104, 0);
  Put32(img, 196, 0);
  const int32_t res = wfzResOpen(img.data(), static_cast<uint32_t>(img.size()));
  ASSERT_GE(res, 0);
  int32_t count = 0;
  EXPECT_EQ(wfzResFindRgn(res, 0, &count), nullptr);
  EXPECT_EQ(wfzResFindSeq(res, 0, 0), nullptr);
  EXPECT_EQ(wfzResPlayToName(res, 2, 0, 0), nullptr);
}

TEST(WfzResCheck, WavesOverrunningAKnownBodyAreNotFound) {
  Library lib;
  const Break breaks[] = {
      {"data end beyond the body", 64, 17},
      {"data start after data end", 60, 17},
      {"channel 0 beyond the body", 80, 1},
      {"channel size beyond the body", 76, 0xFFFFFFFF},
  };
  for (const Break& b : breaks) {
    std::vector<uint8_t> img = wfztest::HandBank();
    Put32(img, b.at, b.value);
    const int32_t res = wfzResOpen(img.data(), static_cast<uint32_t>(img.size()));
    ASSERT_GE(res, 0) << b.what;
    EXPECT_EQ(wfzResFindWave(res, 0, nullptr), nullptr) << b.what;
    wfzResClose(res);
  }
  // Stereo: channel 1 is checked too.
  std::vector<uint8_t> img = wfztest::HandBank();
  img[41] = 2;
  Put32(img, 84, 8);
  const int32_t res = wfzResOpen(img.data(), static_cast<uint32_t>(img.size()));
  EXPECT_EQ(wfzResFindWave(res, 0, nullptr), nullptr);
}

TEST(WfzResWriter, RefusesBanksItCannotLayOut) {
  std::vector<uint8_t> img, body;
  std::string err;
  writers::WfzBank dup = TestBank();
  dup.waves[2].name = "tone";
  EXPECT_FALSE(writers::BuildWfzBank(dup, true, &img, &body, &err));
  EXPECT_NE(err.find("used twice"), std::string::npos);
  writers::WfzBank hidden = TestBank();
  hidden.regionSets[0][1].lowKey = 10;
  hidden.regionSets[0][1].highKey = 50;  // inside the bass's range
  EXPECT_FALSE(writers::BuildWfzBank(hidden, true, &img, &body, &err));
  EXPECT_NE(err.find("hidden"), std::string::npos);
  writers::WfzBankWave w;
  EXPECT_FALSE(writers::WaveFromWav({1, 2, 3}, "x", -1, -1, &w, &err));
  EXPECT_FALSE(writers::WaveFromWav(SineWav(1, 100, 440), "x", 100, 200, &w, &err));  // starts past the end
  EXPECT_FALSE(writers::WaveFromWav(SineWav(1, 100, 440), "x", 50, 50, &w, &err));
}

}  // namespace
