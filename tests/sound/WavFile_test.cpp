// The WAV reader the sound writers take their PCM from: a hand-laid file,
// chunks it must step over, and the files it refuses.
#include "tools/writers/WavFile.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> HandWav() {
  return {
      'R', 'I', 'F', 'F',      // 0 RIFF
      0x38, 0x00, 0x00, 0x00,  // 4 size 56
      'W', 'A', 'V', 'E',      // 8 form
      'L', 'I', 'S', 'T',      // 12 a chunk to skip
      0x01, 0x00, 0x00, 0x00,  // 16 size 1 (odd: one pad byte follows)
      'x', 0x00,               // 20 data, pad
      'f', 'm', 't', ' ',      // 22 fmt
      0x10, 0x00, 0x00, 0x00,  // 26 size 16
      0x01, 0x00,              // 30 format 1 (PCM)
      0x02, 0x00,              // 32 channels 2
      0x22, 0x56, 0x00, 0x00,  // 34 rate 22050
      0x88, 0x58, 0x01, 0x00,  // 38 bytes a second 88200
      0x04, 0x00,              // 42 bytes a frame 4
      0x10, 0x00,              // 44 bits 16
      'd', 'a', 't', 'a',      // 46 data
      0x0A, 0x00, 0x00, 0x00,  // 50 size 10: two frames and half of a third
      0x01, 0x00,              // 54 left 1
      0xFF, 0xFF,              // 56 right -1
      0x00, 0x80,              // 58 left -32768
      0xFF, 0x7F,              // 60 right 32767
      0x05, 0x00,              // 62 a cut frame: dropped
  };
}

TEST(WavFile, ReadsTheHandLaidFile) {
  writers::WavAudio a;
  std::string err;
  const auto wav = HandWav();
  ASSERT_TRUE(writers::ParseWav(wav.data(), wav.size(), &a, &err)) << err;
  EXPECT_EQ(a.rate, 22050u);
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.samples, (std::vector<int16_t>{1, -1, -32768, 32767}));
  // And what the writer makes reads back the same.
  writers::WavAudio back;
  const auto built = writers::BuildWav(a);
  ASSERT_TRUE(writers::ParseWav(built.data(), built.size(), &back, &err)) << err;
  EXPECT_EQ(back.samples, a.samples);
  EXPECT_EQ(back.rate, a.rate);
}

TEST(WavFile, RefusesWhatItCannotRead) {
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {{"not RIFF", 0, 'X'}, {"8-bit", 44, 8}, {"float", 30, 3}, {"no channels", 32, 0}, {"no fmt", 22, 'g'}};
  for (const Case& c : cases) {
    auto wav = HandWav();
    wav[c.at] = c.value;
    writers::WavAudio a;
    std::string err;
    EXPECT_FALSE(writers::ParseWav(wav.data(), wav.size(), &a, &err)) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
  auto cut = HandWav();
  cut.resize(40);  // inside the fmt chunk
  writers::WavAudio a;
  std::string err;
  EXPECT_FALSE(writers::ParseWav(cut.data(), cut.size(), &a, &err));
}

}  // namespace
