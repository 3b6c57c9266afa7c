// vosktool bank and adpcm, run as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "AdpcmReference.h"
#include "ToolFolder.h"
#include "WfzHandBank.h"
#include "WfzSeqRig.h"
#include "sound/wfz/WfzAdpcm.h"
#include "tests/common/MachineScale.h"
#include "tests/common/RunCommand.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/WavFile.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the tests that run the tool as a separate process. Write puts an input file in the
// folder dir_ and gives back its path, so it can stand inside a command line; Tool runs one
// command and gives back its exit status and output. Failures are told apart by status: 1 for
// refused input, 2 for a command line that lacks its arguments.
class WfzTools : public ToolFolder {
 protected:
  // The process id keeps the folders of test processes that run at the same time apart.
  WfzTools() : ToolFolder("wfz_tools_" + std::to_string(::getpid())) {}

  // A bank built from tone.wav's wave line and `body` fails with `message`
  // and writes nothing; under a time limit, since a source may never end.
  void ExpectBuildRefused(const std::string& body, const char* message) {
    const std::string text = "wave tone tone.wav\n" + body;
    const std::string manifest = Write("bad.txt", std::vector<uint8_t>(text.begin(), text.end()));
    const std::string out = (dir_ / "out.wfd").string();
    // timeout ends a build that hangs and then exits with 124, so a hang fails the status check
    // below instead of blocking the test run. The limit of 30 seconds grows with the machine's
    // scale.
    const auto r = testutil::RunCommand("timeout " + std::to_string(30 * testutil::MachineTimeScale()) + " " +
                                        std::string(VOSKTOOL_PATH) + " bank build " + manifest + " " + out);
    EXPECT_EQ(r.status, 1) << body << r.out;
    EXPECT_NE(r.out.find(message), std::string::npos) << body << r.out;
    EXPECT_FALSE(fs::exists(out)) << body;
  }
};

TEST_F(WfzTools, BankDumpShowsTheHandBank) {
  // The dump must describe the same bytes that HandBank lays out, so a change to that bank needs a
  // matching change in the lines below. The find calls don't check the order of the lines.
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
  // Byte 120 is offset 0x78, the place the expected message names.
  bad[120] = 20;  // the region's size below 56
  auto r = Tool("bank dump " + Write("bad.wfd", bad));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("check: region record smaller than 56 bytes at offset 0x78"), std::string::npos) << r.out;

  // The seed is fixed and the generator's sequence is set by the C++ standard, so the noise files
  // are the same on each run.
  std::mt19937 rng(5);
  std::vector<std::vector<uint8_t>> files;
  const std::vector<uint8_t> whole = wfztest::HandBank();
  // The prefixes stop at different depths: nothing, part of the magic, the 16 header bytes without
  // a chunk, inside the chunks, one byte short of the 280-byte header and one byte short of the
  // 16-byte body behind it (280 + 16 = 296).
  for (size_t n : {0, 3, 16, 100, 279, 295}) files.emplace_back(whole.begin(), whole.begin() + n);
  files.emplace_back(4096, 0);
  for (int i = 0; i < 4; ++i) {
    // The sizes are 1000, 4000, 7000 and 10000 bytes. The last two get a valid start, so that
    // reading goes on into the random chunks instead of ending at the magic.
    std::vector<uint8_t> noise(1000 + 3000 * i);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    if (i >= 2) std::copy(whole.begin(), whole.begin() + 16, noise.begin());  // a header over random chunks
    files.push_back(noise);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    r = Tool("bank dump " + Write("f" + std::to_string(i), files[i]));
    // Both checks matter: the status shows that the file was refused, and the "check: " line shows
    // that the dump got as far as naming a reason.
    EXPECT_EQ(r.status, 1) << i << "\n" << r.out;
    EXPECT_NE(r.out.find("check: "), std::string::npos) << i;
  }
  EXPECT_EQ(Tool("bank dump " + (dir_ / "missing").string()).status, 1);
}

TEST_F(WfzTools, AdpcmEncodeAndDecode) {
  writers::WavAudio a;
  a.rate = 32000;
  a.channels = 1;
  // One second of a sine at about 255 Hz (32000 * 0.05 / 2π), with a peak of 12000 that stays well
  // inside 16 bits.
  for (int i = 0; i < 32000; ++i) a.samples.push_back(static_cast<int16_t>(std::lround(12000 * std::sin(i * 0.05))));
  const std::string wav = Write("in.wav", writers::BuildWav(a));
  const std::string raw = (dir_ / "out.adpcm").string();
  const std::string back = (dir_ / "back.wav").string();
  // A 16-byte block holds 28 samples, so sample 100 falls in block 3 (84..111) and sample 1000 in
  // block 35 (980..1007).
  auto r = Tool("adpcm encode " + wav + " " + raw + " --loop 100 1000");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("loop blocks 3..35"), std::string::npos) << r.out;
  // This second encode writes over the looped output, so the decode below reads a stream made
  // without loop options.
  ASSERT_EQ(Tool("adpcm encode " + wav + " " + raw).status, 0);
  r = Tool("adpcm decode " + raw + " " + back + " --rate 32000");
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(writers::ReadWholeFile(back, &bytes, &err));
  writers::WavAudio out;
  ASSERT_TRUE(writers::ParseWav(bytes.data(), bytes.size(), &out, &err)) << err;
  EXPECT_EQ(out.rate, 32000u);
  // Encoding works in whole blocks: 32000 samples need 1143 blocks, which decode to 32004, so the
  // result may be longer than the input. The check must stop the test here, because the loop below
  // indexes out.samples by the input's length.
  ASSERT_GE(out.samples.size(), a.samples.size());
  // s sums the signal's energy and n the energy of the error, sample against sample. A decoder
  // that shifted the sound by even a few samples would raise n and fail as well.
  double s = 0, n = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    s += double(a.samples[i]) * a.samples[i];
    n += (double(a.samples[i]) - out.samples[i]) * (double(a.samples[i]) - out.samples[i]);
  }
  // 25 dB means that the error holds less than about 1/316 of the signal's energy.
  EXPECT_GT(10 * std::log10(s / n), 25.0);

  // Refusals: stereo input, cut blocks, a bad loop, no arguments.
  a.channels = 2;
  // The samples are the same as before; only the channel count differs, so the file is valid and
  // is refused for being stereo.
  EXPECT_EQ(Tool("adpcm encode " + Write("st.wav", writers::BuildWav(a)) + " " + raw).status, 1);
  // 17 bytes are one whole block and one byte of a second.
  EXPECT_EQ(Tool("adpcm decode " + Write("cut", std::vector<uint8_t>(17)) + " " + back).status, 1);
  EXPECT_EQ(Tool("adpcm encode " + wav + " " + raw + " --loop 5 2").status, 1);
  // A missing subcommand is a usage error with status 2, unlike the refusals above, while asking
  // for help counts as success.
  EXPECT_EQ(Tool("adpcm").status, 2);
  EXPECT_EQ(Tool("adpcm --help").status, 0);
}

// Compares the tool's decoder with a separate one over 3000 random blocks. The expected samples
// are computed from the same bytes, so nothing here depends on what the seed happens to produce.
TEST_F(WfzTools, AdpcmDecodeOfRandomBlocksEqualsTheReference) {
  std::mt19937 rng(77);
  std::vector<uint8_t> blocks(16 * 3000);
  for (size_t b = 0; b < blocks.size(); b += 16) {
    // The first byte packs two fields: 0..4 in the high nibble and 0..12 in the low one, so 3 and
    // 7 give 0x37. Values outside these ranges are not part of the comparison.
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
  // Comparing whole vectors checks the sample count too, so a dropped or added block fails just as
  // a wrong sample does.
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
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data chunk's head make 36. With 2000 frames it is 4036, in a file of 4044 bytes.
  u32(static_cast<uint32_t>(36 + 2 * frames));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  // Bytes per second, then bytes per frame: one channel of 16 bits takes 2 bytes.
  u32(rate * 2);
  u16(2);
  u16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(static_cast<uint32_t>(2 * frames));
  // The value goes through int16_t first because converting a negative double straight to an
  // unsigned type is undefined; from int16_t it wraps, so -1 becomes 0xFFFF.
  for (size_t i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(i * 0.05))));
  return b;
}

// A Standard MIDI File laid out here: the header, then one MTrk per track.
std::vector<uint8_t> HandMidi(uint16_t type, uint16_t division, const std::vector<std::vector<uint8_t>>& tracks) {
  std::vector<uint8_t> b{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  for (uint16_t v : {type, static_cast<uint16_t>(tracks.size()), division}) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  }
  for (const auto& t : tracks) {
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(t.size() >> (8 * i)));
    b.insert(b.end(), t.begin(), t.end());
  }
  return b;
}

// Splits at newlines and drops them. Text after the last newline is left out, so "a\nb" gives just
// "a", and empty output gives an empty list.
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

  // Each line starts with the update and the voice. Pitch 4096 plays a 44100 Hz wave at its own
  // rate when the key equals the root, here 60. Twelve keys up double it to 8192 and twelve down
  // halve it to 2048; the other lines don't depend on the key.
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
    // The full list is compared, so an extra line from any of the five updates fails as much as a
    // missing one.
    EXPECT_EQ(LinesOf(r.out), c.lines) << c.key;  // nothing changes after the first update
  }
}

TEST_F(WfzTools, BankTraceOfAStereoWaveOnOneVoice) {
  writers::WavAudio a;
  a.rate = 22050;
  a.channels = 2;
  // The 200 values are 100 frames of two channels.
  a.samples.assign(200, 100);
  Write("st.wav", writers::BuildWav(a));
  const std::string text = "wave st st.wav gain 4096 2048\n";
  const std::string manifest = Write("m.txt", std::vector<uint8_t>(text.begin(), text.end()));
  const std::string bank = (dir_ / "st.wfd").string();
  const std::string body = (dir_ / "st.wfb").string();
  // With --body the sample data goes to a file of its own beside the bank; the traces below are
  // given the bank's path alone.
  ASSERT_EQ(Tool("bank build " + manifest + " " + bank + " --body " + body).status, 0);
  EXPECT_TRUE(fs::exists(body));
  auto r = Tool("bank trace " + bank + " st --voices 2 --updates 1");
  ASSERT_EQ(r.status, 0) << r.out;
  // Right gain 2048: squared by the level curve to 1024, times the centre's 2896.
  const int right = 2896 * 1024 >> 12;
  // Each channel takes a voice and sounds on its own side only. Both voices are allocated before
  // either is keyed on, and both start in update 0, which keeps the channels together. The pitch
  // is 2048 because 22050 Hz is half of 44100.
  EXPECT_EQ(LinesOf(r.out), (std::vector<std::string>{"0 0 alloc", "0 1 alloc", "0 0 key-on", "0 1 key-on",
                                                      "0 0 level 2896 0", "0 0 effect 2896 0",
                                                      "0 1 level 0 " + std::to_string(right),
                                                      "0 1 effect 0 " + std::to_string(right), "0 0 pitch 2048",
                                                      "0 1 pitch 2048"}));
  // With one voice the stereo wave can't get its second, so the voice already taken is freed
  // again. The tool still exits with 0, since the trace itself worked. The message is matched
  // letter for letter, spelling included.
  r = Tool("bank trace " + bank + " st --voices 1 --updates 1");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("empry port voice"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("0 0 free"), std::string::npos) << r.out;
  // In turn: a name the bank lacks, a key above 127, an option without its value, a count of zero
  // and an unknown option.
  for (const char* bad : {"nothing", "st --key 200", "st --updates", "st --voices 0", "st --loud 1"})
    EXPECT_NE(Tool("bank trace " + bank + " " + bad).status, 0) << bad;
  EXPECT_NE(Tool("bank trace " + (dir_ / "missing.wfd").string() + " st").status, 0);
}

// Key-on updates of a trace's output.
std::vector<int> KeyOnUpdates(const std::string& out) {
  std::vector<int> u;
  for (const std::string& l : LinesOf(out))
    if (l.find(" key-on") != std::string::npos) u.push_back(std::stoi(l));
  return u;
}

// In the MIDI bytes, 0x83 0x60 is a delta of 3 * 128 + 96 = 480 ticks. The third note has no
// status byte of its own and reuses the 0x90 before it, so the test also covers running status.
TEST_F(WfzTools, BankTraceOfAMidiAndAPlaySequence) {
  Write("tone.wav", HandWav(44100, 4000));
  // Type 0, division 480, tempo 500,000 us a quarter note, notes at 0, 480 and 960.
  Write("three.mid",
        HandMidi(0, 480, {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3C, 0x50, 0x83, 0x60, 0x80, 0x3C,
                           0x00, 0x00, 0x90, 0x3E, 0x50, 0x83, 0x60, 0x40, 0x50, 0x83, 0x60, 0xFF, 0x2F, 0x00}}));
  // The region's name is '-', which leaves it unnamed within the set lead. A seq line gives the
  // group, the number in it, the name, the kind and the source.
  const std::string text =
      "wave tone tone.wav\n"
      "region lead - keys 0 127 root 60 wave tone\n"
      "seq 0 0 three midi three.mid\n"
      "seq 24 0 hit play tone level 2048\n";
  const std::string bank = (dir_ / "seq.wfd").string();
  const auto built =
      Tool("bank build " + Write("seq.txt", std::vector<uint8_t>(text.begin(), text.end())) + " " + bank);
  ASSERT_EQ(built.status, 0) << built.out;
  EXPECT_NE(built.out.find("2 sequence(s)"), std::string::npos) << built.out;
  auto r = Tool("bank trace " + bank + " three");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<int> on = KeyOnUpdates(r.out);
  // Must stop the test when it fails, as the loop below reads three entries.
  ASSERT_EQ(on.size(), 3u) << r.out;
  // 480 ticks last half a second at this tempo, which is 15 updates at 30 a second. One update of
  // slack allows for a note that falls between two updates.
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(on[i], 15 * static_cast<int>(i), 1) << r.out;
  r = Tool("bank trace " + bank + " hit --updates 2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(KeyOnUpdates(r.out), std::vector<int>{0}) << r.out;
}

// Checks one bank twice: first through the tool's dump, then by opening the same bytes with the
// sound library in this process and playing from them.
TEST_F(WfzTools, BankBuildWithSequenceGroupsPlaysThemAsSoundEffects) {
  Write("a.wav", HandWav(22050, 1000));
  writers::WavAudio st;
  st.rate = 44100;
  st.channels = 2;
  st.samples.assign(2000, 500);
  Write("b.wav", writers::BuildWav(st));
  Write("c.wav", HandWav(32000, 800));
  // Track 0 holds the tempo map (500,000 us a quarter, then 250,000 from tick
  // 192); track 1 the notes, with running status and the sustain pedal.
  Write("song.mid", HandMidi(1, 96,
                             {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x81, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,
                               0x00, 0xFF, 0x2F, 0x00},
                              {0x00, 0x90, 0x3C, 0x40, 0x60, 0x3E, 0x40, 0x60, 0xB0, 0x40, 0x7F, 0x60, 0x80, 0x3C,
                               0x00, 0x00, 0x90, 0x40, 0x40, 0x60, 0xB0, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00}}));
  // The set drums has two layers: low covers keys 0..63 and the unnamed region covers every key,
  // so a key up to 63 starts both. The song's expected key-ons rest on this.
  std::string text =
      "wave a a.wav\n"
      "wave b b.wav gain 4096 2048\n"
      "wave c c.wav loop 100 700\n"
      "region drums low keys 0 63 root 60 wave a class 2 priority 4\n"
      "region drums - keys 0 127 root 60 wave b level 2000\n"
      "seq 3 0 song midi song.mid\n";
  // Seventeen effects take waves a, b and c in turn, so se2 plays c and se16 plays b.
  for (int n = 0; n < 17; ++n)
    text += "seq 24 " + std::to_string(n) + " se" + std::to_string(n) + " play " + "abc"[n % 3] + "\n";
  const std::string bank = (dir_ / "se.wfd").string();
  const auto built = Tool("bank build " + Write("se.txt", std::vector<uint8_t>(text.begin(), text.end())) + " " + bank);
  ASSERT_EQ(built.status, 0) << built.out;
  // Groups 3 and 24 are the ones given, yet the dump counts 25: the table runs from 0 to the
  // highest number, with entries for the unused groups between.
  const auto dump = Tool("bank dump " + bank);
  ASSERT_EQ(dump.status, 0) << dump.out;
  for (const char* line :
       {"wave 0 \"a\": format 0, 1 channel(s), 22050 Hz, flags 0x0",
        "wave 1 \"b\": format 0, 2 channel(s), 44100 Hz, flags 0x1", "gains 4096 2048",
        "wave 2 \"c\": format 0, 1 channel(s), 32000 Hz", "set 0: 2 region(s)",
        "region 0 \"low\": keys 0..63, root 60, fine 0, wave 0, flags 0x1, priority 4, exclusive 2",
        "region 1 (no name): keys 0..127, root 60, fine 0, wave 1, flags 0x1, priority 0, exclusive 0, level 2000",
        "sequence groups: 25", "group 3 at", "sequence 0 \"song\": format 1, time base 96", "group 23 at",
        "group 24 at", "17 sequence(s)", "sequence 2 \"se2\": format 0, time base 1000, 5 bytes",
        "sequence 16 \"se16\": format 0, time base 1000, 5 bytes", "\"se2\": sequence group 24 sequence 2",
        "check: ok"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\n" << dump.out;

  // image stays in scope until after wfzResClose, so the opened resource never outlives the bytes
  // it was given.
  std::vector<uint8_t> image;
  std::string err;
  ASSERT_TRUE(writers::ReadWholeFile(bank, &image, &err));
  wfztest::Rig rig;
  const int32_t res = wfzResOpen(image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_GE(res, 0);
  // Sound effect 2 of the group: wave c as note 0, and the sound lasts as long.
  const int32_t se = wfzSndPlaySeq(res, 24, 2, 0);
  wfzSysUpdate(wfztest::kSeqStep);
  WfzNoteInfo note{};
  const int32_t port = wfztest::PortOf(se);
  ASSERT_EQ(wfzPortGetNote(port, 0, &note), 1);
  EXPECT_EQ(note.id, 0);
  EXPECT_EQ(note.voiceCount, 1);
  // Integer division: 32000 * 4096 / 44100 gives 2972.
  EXPECT_EQ(note.pitchBase, 32000 * 4096 / 44100);
  const auto on = wfztest::KeyOns();
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0].first, 0u);
  wfztest::Updates(10);
  // Wave c loops, so it is still sounding after ten updates. The test then marks the recorded
  // voice as ended itself, and the sound must report status 0 within three more updates.
  EXPECT_TRUE(wfzSndGetStatus(se) & kWfzSndPlaying);
  wfzRecSetFlags(on[0].second, kWfzVoiceEnded);
  wfztest::Updates(3);
  EXPECT_EQ(wfzSndGetStatus(se), 0u);

  // The song's notes arrive at their ticks through the tempo map.
  rig.Take();
  const int32_t song = wfzSndPlaySeq(res, 3, 0, 0);
  // Read after the play call and before the next update, so the differences below count from the
  // song's start.
  const uint32_t first = wfzSysGetUpdateCount();
  wfztest::Updates(60);
  // A quarter is 96 ticks. The first 192 ticks take one second at 0.5 s a quarter; later ones run
  // at 0.25 s. Tick 96 is 0.5 s or update 15, and tick 288 is 1.25 s or update 37.5, well within
  // the 60 updates run above.
  auto seconds = [](int tick) { return tick <= 192 ? tick * 0.5 / 96 : 1.0 + (tick - 192) * 0.25 / 96; };
  const int ticks[] = {0, 96, 288};
  // Keys 60 and 62 start both layers (the second a stereo wave), key 64 the second only.
  const auto song_on = wfztest::KeyOns();
  // One voice for the mono layer and two for the stereo one make 3 for keys 60 and 62; key 64 lies
  // above the low region and gets 2. The notes therefore begin at entries 0, 3 and 6.
  ASSERT_EQ(song_on.size(), 3u + 3u + 2u);
  const uint32_t at[] = {song_on[0].first, song_on[3].first, song_on[6].first};
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(static_cast<double>(at[i] - first), seconds(ticks[i]) * 30.0, 1.0) << i;
  // The last voice of the first and of the third note must start in the same update as that note's
  // first voice.
  EXPECT_EQ(song_on[2].first, at[0]);
  EXPECT_EQ(song_on[7].first, at[2]);
  EXPECT_TRUE(wfzSndGetStatus(song) & kWfzSndPlaying);
  wfzResClose(res);
}

// A source with no end (a device, a FIFO nobody writes) is refused unread,
// not read until the memory runs out or waited on for ever.
TEST_F(WfzTools, BankBuildTakesSourcesFromRegularFilesOnly) {
  Write("tone.wav", HandWav(32000, 500));
  // Opening a FIFO for reading waits until something opens it for writing, so a build that merely
  // opened this path would hang until the time limit.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.wav").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder.wav");
  // The relative sources are matched from the file name on, which leaves out the folder's changing
  // path.
  const struct {
    std::string line;
    const char* message;
  } cases[] = {
      {"wave zero /dev/zero\n", "line 2: cannot read '/dev/zero': '/dev/zero' is not a regular file"},
      {"wave pipe pipe.wav\n", "pipe.wav' is not a regular file"},
      {"wave folder folder.wav\n", "folder.wav' is not a regular file"},
      {"seq 1 2 a midi /dev/zero\n", "line 2: cannot read '/dev/zero': '/dev/zero' is not a regular file"},
  };
  for (const auto& c : cases) ExpectBuildRefused(c.line, c.message);
}

TEST_F(WfzTools, BankBuildNamesTheLineOfEveryProblemAndWritesNothing) {
  // 500 frames, the length that the refused loop 9000..9100 is measured against.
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
      {"seq 24 0 hit play flute\n", "line 2: no wave or noise named 'flute' on an earlier line"},
      {"seq 24 0 tone play tone\n", "line 2: name 'tone' is already used on line 1"},
      {"seq 24 0 a play tone\nseq 24 0 b play tone\n", "line 3: sequence 0 of group 24 is already given"},
      {"seq 24 0 a play tone loud 3\n", "line 2: play takes only 'level L' after its wave"},
      {"seq 9999 0 a play tone\n", "line 2: group '9999' is not a number in 0..4094"},
      {"seq 1 2 a sing tone\n", "line 2: unknown sequence kind 'sing'"},
      {"seq 1 2 a midi missing.mid\n", "line 2: cannot read 'missing.mid'"},
      {"seq 1 2 a midi smpte.mid\n", "line 2: smpte.mid: an SMPTE division"},
      {"seq 1 2 a midi type2.mid\n", "line 2: type2.mid: a type 2 file"},
      {"seq 1 2 a midi cut.mid\n", "line 2: cut.mid: chunk 0 is cut short"},
      {"seq 1 2 a midi text.wav\n", "line 2: text.wav: not a MIDI file"},
      {"seq 1 2 a raw tone.wav timebase 0\n", "line 2: time base '0' is not a number in 1..32767"},
      {"seq 1 2\n", "line 2: seq needs a group, a number, a name, a kind and what it plays"},
  };
  // A division with its top bit set is SMPTE time: 0xE7 is -25, for 25 frames a second, and 0x28
  // is 40 ticks a frame. These MIDI files must exist before the loop below runs the cases.
  Write("smpte.mid", HandMidi(1, 0xE728, {{0x00, 0xFF, 0x2F, 0x00}}));
  Write("type2.mid", HandMidi(2, 96, {{0x00, 0xFF, 0x2F, 0x00}}));
  std::vector<uint8_t> cut = HandMidi(0, 96, {{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}});
  // The track's length field still says 8 bytes, but 5 are left.
  cut.resize(cut.size() - 3);
  Write("cut.mid", cut);
  const std::string out = (dir_ / "out.wfd").string();
  for (const Case& c : cases) ExpectBuildRefused(c.body, c.message);
  // A manifest with just a comment parses without a faulty line, so the message concerns the whole
  // file.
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
  // "param 12" is the clock from the noise line, which takes wave number 1 after tone.
  for (const char* line : {"region 0 \"kick\": keys 36..36, root 36, fine 0, wave 0, flags 0x1, priority -3, exclusive 3, "
                           "level 2000, pan 100, dry 3000, wet 0",
                           "region 1 (no name): keys 0..127, root 60, fine 0, wave 1", "param 12"})
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\n" << dump.out;
}

}  // namespace
