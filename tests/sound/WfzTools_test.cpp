// vosktool bank and adpcm, run as a user would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "AdpcmReference.h"
#include "WfzHandBank.h"
#include "tests/common/RunCommand.h"
#include "sound/wfz/WfzAdpcm.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/WavFile.h"

namespace {

namespace fs = std::filesystem;

class WfzTools : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wfz_tools_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    std::string err;
    EXPECT_TRUE(writers::WriteWholeFile(path, bytes, &err)) << err;
    return path;
  }
  static testutil::CommandResult Tool(const std::string& args) {
    return testutil::RunCommand(std::string(VOSKTOOL_PATH) + " " + args);
  }
  fs::path dir_;
};

TEST_F(WfzTools, BankDumpShowsTheHandBank) {
  const auto r = Tool("bank dump " + Write("hand.wfd", wfztest::HandBank()));
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* line : {"header: magic WFZD, header size 280, body 16 bytes inline", "chunk WAVE at 0x10: 64 bytes",
                           "wave 0 \"hit\": format 0, 1 channel(s), 22050 Hz", "loop 0..16",
                           "region 0 \"drum\": keys 36..40, root 38, fine -3, wave 0",
                           "sequence 0 \"tune\": format 1, time base 480, 4 bytes", "\"drum\": region set 0 key 36",
                           "\"hit\": wave 0", "\"tune\": sequence group 0 sequence 0", "check: ok"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(Tool("bank --help").status, 0);
}

TEST_F(WfzTools, BankDumpRefusesDamagedFiles) {
  std::vector<uint8_t> bad = wfztest::HandBank();
  bad[120] = 20;  // the region's size below 56
  auto r = Tool("bank dump " + Write("bad.wfd", bad));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("check: region record smaller than 56 bytes at offset 0x78"), std::string::npos) << r.out;

  std::mt19937 rng(5);
  std::vector<std::vector<uint8_t>> files;
  const std::vector<uint8_t> whole = wfztest::HandBank();
  for (size_t n : {0, 3, 16, 100, 279, 295}) files.emplace_back(whole.begin(), whole.begin() + n);
  files.emplace_back(4096, 0);
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> noise(1000 + 3000 * i);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    if (i >= 2) std::copy(whole.begin(), whole.begin() + 16, noise.begin());  // a header over random chunks
    files.push_back(noise);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    r = Tool("bank dump " + Write("f" + std::to_string(i), files[i]));
    EXPECT_EQ(r.status, 1) << i << "\n" << r.out;
    EXPECT_NE(r.out.find("check: "), std::string::npos) << i;
  }
  EXPECT_EQ(Tool("bank dump " + (dir_ / "missing").string()).status, 1);
}

TEST_F(WfzTools, AdpcmEncodeAndDecode) {
  writers::WavAudio a;
  a.rate = 32000;
  a.channels = 1;
  for (int i = 0; i < 32000; ++i) a.samples.push_back(static_cast<int16_t>(std::lround(12000 * std::sin(i * 0.05))));
  const std::string wav = Write("in.wav", writers::BuildWav(a));
  const std::string raw = (dir_ / "out.adpcm").string();
  const std::string back = (dir_ / "back.wav").string();
  auto r = Tool("adpcm encode " + wav + " " + raw + " --loop 100 1000");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("loop blocks 3..35"), std::string::npos) << r.out;
  ASSERT_EQ(Tool("adpcm encode " + wav + " " + raw).status, 0);
  r = Tool("adpcm decode " + raw + " " + back + " --rate 32000");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(writers::ReadWholeFile(back, &bytes, &err));
  writers::WavAudio out;
  ASSERT_TRUE(writers::ParseWav(bytes.data(), bytes.size(), &out, &err)) << err;
  EXPECT_EQ(out.rate, 32000u);
  ASSERT_GE(out.samples.size(), a.samples.size());
  double s = 0, n = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    s += double(a.samples[i]) * a.samples[i];
    n += (double(a.samples[i]) - out.samples[i]) * (double(a.samples[i]) - out.samples[i]);
  }
  EXPECT_GT(10 * std::log10(s / n), 25.0);

  // Refusals: stereo input, cut blocks, a bad loop, no arguments.
  a.channels = 2;
  EXPECT_EQ(Tool("adpcm encode " + Write("st.wav", writers::BuildWav(a)) + " " + raw).status, 1);
  EXPECT_EQ(Tool("adpcm decode " + Write("cut", std::vector<uint8_t>(17)) + " " + back).status, 1);
  EXPECT_EQ(Tool("adpcm encode " + wav + " " + raw + " --loop 5 2").status, 1);
  EXPECT_EQ(Tool("adpcm").status, 2);
  EXPECT_EQ(Tool("adpcm --help").status, 0);
}

TEST_F(WfzTools, AdpcmDecodeOfRandomBlocksEqualsTheReference) {
  std::mt19937 rng(77);
  std::vector<uint8_t> blocks(16 * 3000);
  for (size_t b = 0; b < blocks.size(); b += 16) {
    blocks[b] = static_cast<uint8_t>((rng() % 5) << 4 | rng() % 13);
    blocks[b + 1] = 0;
    for (int i = 2; i < 16; ++i) blocks[b + i] = static_cast<uint8_t>(rng());
  }
  const std::string out = (dir_ / "random.wav").string();
  ASSERT_EQ(Tool("adpcm decode " + Write("random.adpcm", blocks) + " " + out + " --rate 22050").status, 0);
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(writers::ReadWholeFile(out, &bytes, &err));
  writers::WavAudio wav;
  ASSERT_TRUE(writers::ParseWav(bytes.data(), bytes.size(), &wav, &err)) << err;
  EXPECT_EQ(wav.rate, 22050u);
  EXPECT_EQ(wav.samples, wfztest::AdpcmReference(blocks));
}

// A 16-bit mono PCM WAV, laid out here rather than by the tools' writer.
std::vector<uint8_t> HandWav(uint32_t rate, size_t frames) {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  u32(static_cast<uint32_t>(36 + 2 * frames));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(static_cast<uint32_t>(2 * frames));
  for (size_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(i * 0.05))));
  return b;
}

std::vector<std::string> LinesOf(const std::string& out) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(out.substr(at, nl - at));
  return lines;
}

TEST_F(WfzTools, BankBuildThenTraceARegionSet) {
  Write("tone.wav", HandWav(44100, 2000));
  const std::string text =
      "# a lead over every key\n"
      "wave tone tone.wav\n"
      "region keys lead keys 0 127 root 60 wave tone\n";
  const std::string manifest = Write("bank.txt", std::vector<uint8_t>(text.begin(), text.end()));
  const std::string bank = (dir_ / "bank.wfd").string();
  const auto built = Tool("bank build " + manifest + " " + bank);
  ASSERT_EQ(built.status, 0) << built.out;
  EXPECT_EQ(Tool("bank dump " + bank).status, 0);

  struct Case {
    int key;
    std::vector<std::string> lines;
  } cases[] = {
      // A centred note of level 4096: S(1536) = S(512) = 2896 on each side.
      {60, {"0 0 alloc", "0 0 key-on", "0 0 envelope 0 0", "0 0 level 2896 2896", "0 0 effect 2896 2896",
            "0 0 pitch 4096"}},
      {72, {"0 0 alloc", "0 0 key-on", "0 0 envelope 0 0", "0 0 level 2896 2896", "0 0 effect 2896 2896",
            "0 0 pitch 8192"}},
      {48, {"0 0 alloc", "0 0 key-on", "0 0 envelope 0 0", "0 0 level 2896 2896", "0 0 effect 2896 2896",
            "0 0 pitch 2048"}},
  };
  for (const Case& c : cases) {
    const auto r = Tool("bank trace " + bank + " lead --key " + std::to_string(c.key) + " --updates 5");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(LinesOf(r.out), c.lines) << c.key;  // nothing changes after the first update
  }
}

TEST_F(WfzTools, BankTraceOfAStereoWaveOnOneVoice) {
  writers::WavAudio a;
  a.rate = 22050;
  a.channels = 2;
  a.samples.assign(200, 100);
  Write("st.wav", writers::BuildWav(a));
  const std::string text = "wave st st.wav gain 4096 2048\n";
  const std::string manifest = Write("m.txt", std::vector<uint8_t>(text.begin(), text.end()));
  const std::string bank = (dir_ / "st.wfd").string();
  const std::string body = (dir_ / "st.wfb").string();
  ASSERT_EQ(Tool("bank build " + manifest + " " + bank + " --body " + body).status, 0);
  EXPECT_TRUE(fs::exists(body));
  auto r = Tool("bank trace " + bank + " st --voices 2 --updates 1");
  ASSERT_EQ(r.status, 0) << r.out;
  // Right gain 2048: squared by the level curve to 1024, times the centre's 2896.
  const int right = 2896 * 1024 >> 12;
  EXPECT_EQ(LinesOf(r.out), (std::vector<std::string>{"0 0 alloc", "0 1 alloc", "0 0 key-on", "0 1 key-on",
                                                      "0 0 level 2896 0", "0 0 effect 2896 0",
                                                      "0 1 level 0 " + std::to_string(right),
                                                      "0 1 effect 0 " + std::to_string(right), "0 0 pitch 2048",
                                                      "0 1 pitch 2048"}));
  r = Tool("bank trace " + bank + " st --voices 1 --updates 1");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("empry port voice"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 0 free"), std::string::npos) << r.out;
  for (const char* bad : {"nothing", "st --key 200", "st --updates", "st --voices 0", "st --loud 1"})
    EXPECT_NE(Tool("bank trace " + bank + " " + bad).status, 0) << bad;
  EXPECT_NE(Tool("bank trace " + (dir_ / "missing.wfd").string() + " st").status, 0);
}

TEST_F(WfzTools, BankBuildNamesTheLineOfEveryProblemAndWritesNothing) {
  Write("tone.wav", HandWav(32000, 500));
  Write("text.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
  const std::string head = "wave tone tone.wav\n";
  struct Case {
    std::string body;
    const char* message;
  } cases[] = {
      {"flute a b c\n", "line 2: unknown line 'flute'"},
      {"wave tone tone.wav\n", "line 2: name 'tone' is already used on line 1"},
      {"wave other missing.wav\n", "line 2: cannot read 'missing.wav'"},
      {"wave other text.wav\n", "line 2: text.wav:"},
      {"wave other tone.wav loop 10\n", "line 2: loop needs a start and an end sample"},
      {"wave other tone.wav loop 400 100\n", "line 2: loop end must come after its start"},
      {"wave other tone.wav loop 9000 9100\n", "line 2: tone.wav: loop 9000..9100 is not inside the 500 samples"},
      {"wave other tone.wav gain 1 99999\n", "line 2: right gain '99999' is not a number in -32768..32767"},
      {"noise hiss\n", "line 2: noise needs a name and a clock"},
      {"noise hiss -3\n", "line 2: noise clock '-3' is not a number"},
      {"\n# nothing\nregion s r keys 0 200 root 60 wave tone\n", "line 4: highest key '200' is not a number in 0..127"},
      {"region s r keys 10 5 root 60 wave tone\n", "line 2: highest key below the lowest"},
      {"region s r keys 0 127 wave tone\n", "line 2: region needs 'root' with 1 value(s) here"},
      {"region s r keys 0 127 root 60 wave flute\n", "line 2: no wave or noise named 'flute' on an earlier line"},
      {"region s r keys 0 127 root 60 wave tone priority 300\n", "line 2: priority '300' is not a number in -128..127"},
      {"region s r keys 0 127 root 60 wave tone curve square\n", "line 2: curve takes only 'linear'"},
      {"region s r keys 0 127 root 60 wave tone bend 2\n", "line 2: bend needs a down and an up range"},
      {"region s r keys 0 127 root 60 wave tone dry 1 dry 2\n", "line 2: 'dry' is given twice"},
      {"region s r keys 0 127 root 60 wave tone loud\n", "line 2: unknown region option 'loud'"},
      {"region s a keys 0 127 root 60 wave tone\nregion s b keys 5 6 root 60 wave tone\n",
       "line 3: every key of region 'b' is taken by earlier named regions; name it '-'"},
      {"region s tone keys 0 127 root 60 wave tone\n", "line 2: name 'tone' is already used on line 1"},
  };
  const std::string out = (dir_ / "out.wfd").string();
  for (const Case& c : cases) {
    const std::string text = head + c.body;
    const std::string manifest = Write("bad.txt", std::vector<uint8_t>(text.begin(), text.end()));
    const auto r = Tool("bank build " + manifest + " " + out);
    EXPECT_EQ(r.status, 1) << c.body;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.body << r.out;
    EXPECT_FALSE(fs::exists(out)) << c.body;
  }
  const std::string empty = Write("empty.txt", {'#', '\n'});
  EXPECT_NE(Tool("bank build " + empty + " " + out).out.find("nothing to build"), std::string::npos);
  EXPECT_EQ(Tool("bank build " + empty).status, 2);
  // Layers under one set, the later ones unnamed, with every option.
  const std::string good = head +
                           "noise hiss 12\n"
                           "region drums kick keys 36 36 root 36 wave tone priority -3 class 3 level 2000 pan 100 "
                           "dry 3000 wet 0 envelope 0x80FF 40899 curve linear panlaw linear bend 2 7\n"
                           "region drums - keys 0 127 root 60 wave hiss   # a comment\r\n";
  const std::string manifest = Write("good.txt", std::vector<uint8_t>(good.begin(), good.end()));
  const auto r = Tool("bank build " + manifest + " " + out);
  ASSERT_EQ(r.status, 0) << r.out;
  const auto dump = Tool("bank dump " + out);
  for (const char* line : {"region 0 \"kick\": keys 36..36, root 36, fine 0, wave 0, flags 0x1, priority -3, exclusive 3, "
                           "level 2000, pan 100, dry 3000, wet 0",
                           "region 1 (no name): keys 0..127, root 60, fine 0, wave 1", "param 12"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\n" << dump.out;
}

}  // namespace
