// Movie files: the writer's packs read back through the program-stream reader,
// and vosktool movie build and dump from the outside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/mpeg/AtracUnit.h"
#include "platform/mpeg/ProgramStream.h"
#include "platform/mpeg/Psmf.h"
#include "tests/common/RunCommand.h"
#include "tests/sound/AtracFixture.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/MovieWriter.h"
#include "tools/writers/WavFile.h"

namespace {

// Checks that video and audio units survive packing into a movie byte for byte and keep their time
// stamps. The first test builds a movie in memory, parses its header, then walks the stream and
// glues payloads back into units: a stamped packet opens a new unit, an unstamped one extends the
// last. The other two run the command line tool in a directory named after the process and judge
// it by exit status, printed text and, for ATRAC3plus, the movie's bytes. The header must be
// parsed before the stream is read, because it gives the stream's offset and size.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  // The step of 7 is odd, so the pattern runs through 256 different bytes before repeating, and a
  // lost or doubled stretch shows unless its length is a multiple of 256. Seed 2 gives 2, 9, 16
  // and so on.
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
  return b;
}

TEST(MovieWriter, PacksReadBackUnitForUnitWithEntryPoints) {
  writers::MovieInput in;
  // Sizes around a pack's capacity, so that tails of 0 to 6 bytes occur.
  const size_t sizes[] = {5000, 1, 2011, 2012, 2013, 2016, 2017, 4030, 300};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    writers::MovieUnit u;
    u.pts = u.dts = int64_t(i) * mpeg::kFrameTicks;
    // Marks units 0, 4 and 8, which is why three entry points are expected below.
    u.idr = i % 4 == 0;
    u.bytes = Bytes(sizes[i], uint8_t(i));
    in.video.push_back(u);
  }
  for (int i = 0; i < 3; ++i) {
    writers::MovieUnit u;
    u.pts = u.dts = i * 4000;
    u.bytes = Bytes(1024 + size_t(i), uint8_t(100 + i));
    in.audio.push_back(u);
  }
  const std::vector<uint8_t> file = writers::BuildMovie(in);
  mpeg::PsmfHeader h;
  ASSERT_EQ(mpeg::ParsePsmf(file.data(), file.size(), &h), mpeg::PsmfError::kOk);
  // The stream has to end exactly where the file does, since the loops below read streamSize bytes
  // from the offset without a further bounds check.
  ASSERT_EQ(file.size(), size_t(h.streamOffset) + h.streamSize);
  ASSERT_EQ(h.streams.size(), 2u);
  EXPECT_EQ(h.streams[0].frames, std::size(sizes));
  ASSERT_EQ(h.entries.size(), 3u);

  const uint8_t* s = file.data() + h.streamOffset;
  // Packs must start on multiples of the pack size, or the pack numbers worked out below would
  // mean nothing. The start code begins with zero bytes, so it needs memcmp; a string compare
  // would stop at once.
  for (size_t p = 0; p < h.streamSize; p += mpeg::kPacketBytes) {
    ASSERT_EQ(0, std::memcmp(s + p, "\0\0\1\xBA", 4)) << "pack " << p / mpeg::kPacketBytes;
  }
  mpeg::ProgramStreamReader r(s, h.streamSize);
  std::vector<std::vector<uint8_t>> video, audio;
  std::vector<int64_t> videoPts;
  std::vector<size_t> idrPacks;
  mpeg::PesPacket pk;
  mpeg::PesResult res;
  while ((res = r.Next(&pk)) == mpeg::PesResult::kPacket) {
    auto& list = pk.streamId == mpeg::kVideoStreamId ? video : audio;
    if (pk.pts != mpeg::kNoTimeStamp) {
      list.emplace_back();
      if (&list == &video) {
        videoPts.push_back(pk.pts);
        // The size is taken after the push, so 1, 5 and 9 stand for units 0, 4 and 8. The payload
        // points into the stream itself, so its distance from s divided by the pack size is the
        // number of the pack where the unit starts.
        if (videoPts.size() % 4 == 1) idrPacks.push_back(size_t(pk.payload - s) / mpeg::kPacketBytes);
      }
    }
    // An unstamped packet ahead of the first stamped one has no unit to join, and back() on an
    // empty list is undefined.
    ASSERT_FALSE(list.empty());
    list.back().insert(list.back().end(), pk.payload, pk.payload + pk.payloadSize);
    if (pk.streamId == mpeg::kPrivateStream1) {
      EXPECT_EQ(pk.subId, mpeg::kAdpcmSubIdBase);
    }
  }
  // The loop stops on any result other than a packet, so a clean end has to be told apart from a
  // broken stream.
  EXPECT_EQ(res, mpeg::PesResult::kEnd);
  // Nine units here also mean nine stamps and three recorded packs, which the indexing below
  // relies on.
  ASSERT_EQ(video.size(), in.video.size());
  for (size_t i = 0; i < video.size(); ++i) {
    EXPECT_EQ(video[i], in.video[i].bytes) << i;
    EXPECT_EQ(videoPts[i], in.video[i].pts) << i;
  }
  ASSERT_EQ(audio.size(), in.audio.size());
  for (size_t i = 0; i < audio.size(); ++i) EXPECT_EQ(audio[i], in.audio[i].bytes) << i;
  for (size_t i = 0; i < h.entries.size(); ++i) {
    // Entry i belongs to unit 4 * i: entry 2 must carry the stamp of unit 8 and the pack in which
    // unit 8 starts.
    EXPECT_EQ(h.entries[i].timeStamp, uint32_t(in.video[i * 4].pts)) << i;
    EXPECT_EQ(h.entries[i].packet, idrPacks[i]) << i;
  }
}

TEST(MovieTool, BuildsATestPatternThatDumpReports) {
  const std::string dir = ::testing::TempDir() + "movie_tool_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string out = dir + "/t.pmf";
  const auto built = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie build " + out + " --test-pattern 90");
  ASSERT_EQ(built.status, 0) << built.out;
  const auto dump = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie dump " + out);
  EXPECT_EQ(dump.status, 0) << dump.out;
  // The line break in the wanted text keeps a count such as 900 from matching.
  EXPECT_NE(dump.out.find("video 0 FRAMES 90\n"), std::string::npos) << dump.out;
  // At 90000 ticks a second, 180180 is 2.002 seconds into the movie.
  EXPECT_NE(dump.out.find("entry 2: time stamp 180180"), std::string::npos) << dump.out;
  // More streams of each kind: video 0xE0 and 0xE1, audio sub ids 0x40, 0x41.
  writers::WavAudio wav;
  wav.rate = 44100;
  wav.channels = 1;
  wav.samples.assign(44100, 1000);
  std::string err;
  ASSERT_TRUE(writers::WriteWholeFile(dir + "/a.wav", writers::BuildWav(wav), &err)) << err;
  // Writes over the first movie, so the dump that follows must show 40 frames and no longer 90.
  // One WAV named twice is enough to get two audio streams.
  const auto two = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie build " + out +
                                        " --test-pattern 40 --test-pattern-inverted 40 --audio " + dir + "/a.wav" +
                                        " --audio " + dir + "/a.wav");
  ASSERT_EQ(two.status, 0) << two.out;
  const auto dumped = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie dump " + out);
  // Streams are numbered with video first: 0 and 1 are video, 2 and 3 audio. Stream 3 is therefore
  // the second audio track, with sub id 0x41.
  for (const char* line : {"video 0 FRAMES 40\n", "video 1 FRAMES 40\n", "stream 1: id 0xe1 avc 480x272, 40 frames",
                           "stream 3: id 0xbd sub 0x41 adpcm"})
    EXPECT_NE(dumped.out.find(line), std::string::npos) << line << "\n" << dumped.out;
  const auto bad = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie build " + out + " --test-pattern 0");
  EXPECT_NE(bad.status, 0);
  const auto missing = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie dump " + dir + "/none.pmf");
  EXPECT_NE(missing.status, 0);
  std::filesystem::remove_all(dir);
}

// ATRAC3plus frames are packed as they stand, one a unit behind its frame
// header; files the movie form cannot carry are refused with their reason.
TEST(MovieTool, PacksAtrac3plusFramesAndRefusesWhatItCannotCarry) {
  const std::string dir = ::testing::TempDir() + "movie_at3_" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  const std::string out = dir + "/t.pmf";
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string err;
    // A fatal assertion returns without a value, which a lambda returning a string cannot do, so a
    // failed write is recorded and the test goes on.
    EXPECT_TRUE(writers::WriteWholeFile(dir + "/" + name, bytes, &err)) << err;
    return dir + "/" + name;
  };
  at3test::Layout plus;
  plus.codec = atrac::kCodecAt3Plus;
  plus.kbps = 128;  // 744-byte frames
  plus.frames = 5;
  const std::vector<uint8_t> file = at3test::Make(plus);
  writers::WavAudio wav;
  wav.rate = 44100;
  wav.channels = 1;
  wav.samples.assign(44100, 1000);
  const std::string at3 = write("s.at3", file), a = write("a.wav", writers::BuildWav(wav));
  const auto built = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie build " + out +
                                          " --test-pattern 10 --audio " + a + " --audio-at3plus " + at3);
  ASSERT_EQ(built.status, 0) << built.out;
  std::vector<uint8_t> movie;
  std::string err;
  ASSERT_TRUE(writers::ReadWholeFile(out, &movie, &err)) << err;
  mpeg::PsmfHeader h;
  ASSERT_EQ(mpeg::ParsePsmf(movie.data(), movie.size(), &h), mpeg::PsmfError::kOk);
  ASSERT_EQ(h.streams.size(), 3u);
  // Sub ids count up from a separate base for each codec, so the first ADPCM and the first ATRAC
  // track both sit at their own base.
  EXPECT_EQ(h.streams[1].subId, mpeg::kAdpcmSubIdBase);
  EXPECT_EQ(h.streams[2].subId, mpeg::kAtracSubIdBase);
  EXPECT_EQ(h.streams[2].kind, mpeg::StreamKind::kAtrac);
  EXPECT_EQ(h.streams[2].channels, 2);
  std::vector<std::vector<uint8_t>> units;
  std::vector<int64_t> stamps;
  mpeg::ProgramStreamReader r(movie.data() + h.streamOffset, h.streamSize);
  mpeg::PesPacket pk;
  while (r.Next(&pk) == mpeg::PesResult::kPacket) {
    // Both audio tracks travel in private stream 1, so the sub id has to be compared too;
    // otherwise ADPCM payloads would end up in the ATRAC units.
    if (pk.streamId != mpeg::kPrivateStream1 || pk.subId != mpeg::kAtracSubIdBase) continue;
    if (pk.pts != mpeg::kNoTimeStamp) {
      units.emplace_back();
      stamps.push_back(pk.pts);
    }
    ASSERT_FALSE(units.empty());
    units.back().insert(units.back().end(), pk.payload, pk.payload + pk.payloadSize);
  }
  ASSERT_EQ(units.size(), 5u);
  // The frames are the last 5 * 744 = 3720 bytes of the source file, so counting back from its end
  // finds them without parsing its header.
  const uint8_t* data = file.data() + file.size() - 5 * 744;
  for (size_t f = 0; f < units.size(); ++f) {
    ASSERT_EQ(units[f].size(), 8u + 744) << f;
    mpeg::AtracFrameHeader fh;
    ASSERT_TRUE(mpeg::ParseAtracFrameHeader(units[f].data(), units[f].size(), &fh)) << f;
    EXPECT_EQ(fh.frameBytes, 744u);
    EXPECT_EQ(fh.channels, 2);
    EXPECT_EQ(0, std::memcmp(units[f].data() + 8, data + f * 744, 744)) << f;
    // Multiplying before the division keeps rounding from piling up: frame 1 is at 4179 and frame
    // 2 at 8359, not at twice 4179.
    EXPECT_EQ(stamps[f], int64_t(f) * 2048 * 90000 / 44100) << f;
  }

  at3test::Layout three;  // ATRAC3, not plus
  at3test::Layout odd = plus;
  odd.kbps = 64;  // 372-byte frames
  std::vector<uint8_t> cut = file;
  // Leaves the fifth frame with 644 of its 744 bytes while the file's header still describes the
  // full length.
  cut.resize(cut.size() - 100);
  const struct {
    std::string path;
    const char* why;
  } bad[] = {{write("three.at3", at3test::Make(three)), "is not ATRAC3plus"},
             {write("odd.at3", at3test::Make(odd)), "frames of 372 bytes"},
             {a, "not ATRAC3 or ATRAC3plus data"},
             {write("cut.at3", cut), "': "},
             {dir + "/none.at3", "cannot open"}};
  for (const auto& c : bad) {
    // The test pattern is one that built successfully above, so the audio file is what gets
    // refused. Matching the reason as well keeps a failure with some other cause from passing.
    const auto res = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " movie build " + out +
                                          " --test-pattern 10 --audio-at3plus " + c.path);
    EXPECT_NE(res.status, 0) << c.path;
    EXPECT_NE(res.out.find(c.why), std::string::npos) << c.path << "\n" << res.out;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
