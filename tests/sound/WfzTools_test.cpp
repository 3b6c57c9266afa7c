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

}  // namespace
