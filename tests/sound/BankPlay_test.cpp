// vosktool bank play from the outside: a bank built from a 1 kHz WAV, played
// as a wave, as a play sequence and as a region note at its root key and an
// octave up, gives
// WAVs of the asked length whose tone has the right pitch and length.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "ToolFolder.h"
#include "WfzSignal.h"
#include "tests/common/RunCommand.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/WavFile.h"

namespace {

class BankPlay : public ToolFolder {
 protected:
  // The process id is part of the folder's name, so two test processes running at once work in
  // different folders.
  BankPlay() : ToolFolder("bank_play_" + std::to_string(::getpid())) {}
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Failures are reported with EXPECT because gtest's ASSERT macros need a void function. After a
  // failed read the caller still gets a WavAudio, and its own channel check has to stop the test.
  writers::WavAudio Read(const std::string& name) {
    std::vector<uint8_t> bytes;
    std::string err;
    writers::WavAudio a;
    EXPECT_TRUE(writers::ReadWholeFile(Path(name), &bytes, &err)) << err;
    EXPECT_TRUE(writers::ParseWav(bytes.data(), bytes.size(), &a, &err)) << err;
    return a;
  }
};

TEST_F(BankPlay, AOneKilohertzBankPlaysAtItsPitchForItsLength) {
  writers::WavAudio src;
  src.rate = 44100;
  src.channels = 1;
  src.samples = wfztest::Sine(1000.0, 22050, 16000.0);  // half a second
  std::string err;
  ASSERT_TRUE(writers::WriteWholeFile(Path("tone.wav"), writers::BuildWav(src), &err)) << err;
  const std::string manifest =
      "wave tone tone.wav\nregion lead note keys 0 127 root 69 wave tone\nseq 0 0 tone-se play tone\n";
  ASSERT_TRUE(writers::WriteWholeFile(Path("bank.txt"), std::vector<uint8_t>(manifest.begin(), manifest.end()), &err));
  auto r = Tool("bank build " + Path("bank.txt") + " " + Path("bank.wfd"));
  ASSERT_EQ(r.status, 0) << r.out;

  // Key 69 is the region's root and plays unchanged. Key 81 is 12 semitones higher, a rate of
  // 2^(12/12) = 2, so 1000 Hz becomes 2000 Hz and the half second of source is used up in 0.25 s.
  const struct {
    const char* args;
    double hz, seconds;
  } cases[] = {
      {"tone", 1000.0, 0.5},
      {"tone-se", 1000.0, 0.5},
      {"note --key 69", 1000.0, 0.5},
      {"note --key 81", 2000.0, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // One second is longer than any of the tones, so silence follows each and its end can be
    // measured.
    r = Tool("bank play " + Path("bank.wfd") + " " + c.args + " --wav " + Path("out.wav") + " --seconds 1");
    ASSERT_EQ(r.status, 0) << r.out;
    const writers::WavAudio out = Read("out.wav");
    EXPECT_EQ(out.rate, 44100u);
    ASSERT_EQ(out.channels, 2);
    const size_t frames = out.samples.size() / 2;
    EXPECT_NEAR(static_cast<double>(frames), 44100.0, 1024.0) << "a second within a period";
    // These starting values fail the ASSERT_LT below when no frame is loud enough.
    size_t first = frames, last = 0;
    for (size_t f = 0; f < frames; ++f) {
      // Quiet frames at the sine's zero crossings are skipped too, which does no harm: only the
      // outermost loud frames set the length. Only the left sample of each pair is looked at.
      if (std::abs(out.samples[2 * f]) < 64) continue;
      first = std::min(first, f);
      last = f;
    }
    ASSERT_LT(first, last);
    EXPECT_NEAR((last - first) / 44100.0, c.seconds, 0.003) << "the tone's length, frames " << first << ".." << last;
    std::vector<double> tone;
    // 64 frames are trimmed at both ends to keep the tone's edges out of the pitch. Writing f + 64
    // < last avoids an unsigned wrap that last - 64 could give.
    for (size_t f = first + 64; f + 64 < last; ++f) tone.push_back(out.samples[2 * f]);
    EXPECT_NEAR(wfztest::PeakNear(tone, c.hz), c.hz, c.hz * 0.01);
  }
  r = Tool("bank play " + Path("bank.wfd") + " nothing --wav " + Path("x.wav"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("no wave, region or sequence named 'nothing'"), std::string::npos) << r.out;
  EXPECT_EQ(Tool("bank play " + Path("bank.wfd") + " tone").status, 2) << "no --wav";
}

}  // namespace
