// The movie header and the program-stream reader against bytes laid out by
// hand, plus the header writer read back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/mpeg/ProgramStream.h"
#include "platform/mpeg/Psmf.h"

namespace {

// One video stream with two entry points and one ADPCM stream: 0x20 fixed
// bytes, two 16-byte stream records, two 8-byte entry points, padded to 2048.
std::vector<uint8_t> HandHeader() {
  // The zero fill supplies the padding: the four copies below lay 32 + 32 + 16 = 80 bytes and the
  // other 1968 stay zero, which the comparison with the writer's output relies on.
  std::vector<uint8_t> h(2048, 0);
  // Numbers are big-endian, so 0x0B 0xB8 is 11 * 256 + 184 = 3000, and the size 0x2800 is 10240
  // bytes, or 5 packets of 2048.
  const uint8_t fixed[] = {'P', 'S', 'M',  'F',  '0', '0', '1', '5',  //
                           0,   0,   0x08, 0,                         // stream offset 0x800
                           0,   0,   0x28, 0,                         // stream size 5 packets
                           0,   0,   0x0B, 0xB8,                      // first time stamp 3000
                           0,   1,   0x5F, 0x90,                      // duration 90000
                           0,   2,   0,    2,                         // 2 streams, 2 entries
                           0,   0,   0,    0};
  // The id, the sub id and the kind come first, then 0x01E0 = 480 by 0x0110 = 272, 30 frames, and
  // last the number of entry points, 2.
  const uint8_t video[] = {0xE0, 0, 1, 0, 0x01, 0xE0, 0x01, 0x10, 0, 0, 0, 30, 0, 0, 0, 2};
  const uint8_t audio[] = {0xBD, 0x40, 3, 1, 0, 0, 0, 0, 0, 0, 0xAC, 0x44, 0, 0, 0, 0};
  // Each entry is a 4-byte time stamp and a 4-byte packet number: 3000 at packet 0, then
  // 0x00016B48 = 93000 at packet 3.
  const uint8_t entries[] = {0, 0, 0x0B, 0xB8, 0, 0, 0, 0, 0, 0x01, 0x6B, 0x48, 0, 0, 0, 3};
  std::memcpy(&h[0], fixed, sizeof(fixed));
  std::memcpy(&h[0x20], video, sizeof(video));
  std::memcpy(&h[0x30], audio, sizeof(audio));
  std::memcpy(&h[0x40], entries, sizeof(entries));
  return h;
}

TEST(Psmf, ParsesTheHandLaidHeaderAndTheWriterLaysTheSameBytes) {
  const std::vector<uint8_t> bytes = HandHeader();
  uint32_t offset = 0, size = 0;
  // 16 bytes are enough here, since the offset sits at bytes 8 to 11 and the size at 12 to 15.
  ASSERT_TRUE(mpeg::PsmfPeekOffsets(bytes.data(), 16, &offset, &size));
  EXPECT_EQ(offset, 0x800u);
  EXPECT_EQ(size, 0x2800u);
  mpeg::PsmfHeader h;
  ASSERT_EQ(mpeg::ParsePsmf(bytes.data(), bytes.size(), &h), mpeg::PsmfError::kOk);
  EXPECT_EQ(h.firstTimeStamp, 3000u);
  EXPECT_EQ(h.duration, 90000u);
  ASSERT_EQ(h.streams.size(), 2u);
  EXPECT_EQ(h.streams[0].kind, mpeg::StreamKind::kAvc);
  EXPECT_EQ(h.streams[0].width, 480);
  EXPECT_EQ(h.streams[0].height, 272);
  EXPECT_EQ(h.streams[0].frames, 30u);
  EXPECT_EQ(h.streams[0].entryCount, 2);
  EXPECT_EQ(h.streams[1].kind, mpeg::StreamKind::kAdpcm);
  EXPECT_EQ(h.streams[1].subId, 0x40);
  EXPECT_EQ(h.streams[1].frames, 44100u);
  ASSERT_EQ(h.entries.size(), 2u);
  EXPECT_EQ(h.entries[1].timeStamp, 93000u);
  EXPECT_EQ(h.entries[1].packet, 3u);
  // Compares the whole 2048 bytes, so padding and unused fields must come back as zeros as well.
  EXPECT_EQ(mpeg::BuildPsmf(h), bytes);
}

TEST(Psmf, RejectsBrokenHeaders) {
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
    mpeg::PsmfError want;
  } cases[] = {
      {"magic", 0, 'X', mpeg::PsmfError::kMagic},
      {"version", 7, '9', mpeg::PsmfError::kVersion},
      {"offset not whole packets", 11, 0x01, mpeg::PsmfError::kOffset},
      {"offset past the limit", 8, 0x10, mpeg::PsmfError::kOffset},
      {"size not whole packets", 15, 0x01, mpeg::PsmfError::kOffset},
      {"no streams", 25, 0, mpeg::PsmfError::kCounts},
      {"tables past the offset", 26, 0x01, mpeg::PsmfError::kCounts},
      {"unknown kind", 0x22, 9, mpeg::PsmfError::kStreams},
      {"audio on a video id", 0x30, 0xE1, mpeg::PsmfError::kStreams},
      {"entries past the table", 0x2F, 3, mpeg::PsmfError::kEntries},
      {"entry past the stream", 0x4F, 5, mpeg::PsmfError::kEntries},
      {"entries out of order", 0x40, 0xFF, mpeg::PsmfError::kEntries},
  };
  // Each row spoils one byte of a fresh good header, so the error can be traced to that byte. For
  // example, byte 26 set to 1 makes the entry count 0x0102 = 258, whose 258 * 8 = 2064 bytes
  // cannot fit before offset 2048, and packet 5 at 0x4F is past a stream whose packets run from 0
  // to 4.
  for (const Case& c : cases) {
    std::vector<uint8_t> b = HandHeader();
    b[c.at] = c.value;
    mpeg::PsmfHeader h;
    EXPECT_EQ(mpeg::ParsePsmf(b.data(), b.size(), &h), c.want) << c.name;
  }
  const std::vector<uint8_t> b = HandHeader();
  mpeg::PsmfHeader h;
  // 0x40 bytes hold the fixed part and both stream records but no entry points; 0x1F is one byte
  // less than the fixed part.
  EXPECT_EQ(mpeg::ParsePsmf(b.data(), 0x40, &h), mpeg::PsmfError::kShort);
  EXPECT_EQ(mpeg::ParsePsmf(b.data(), 0x1F, &h), mpeg::PsmfError::kShort);
}

// A pack header, a video PES with PTS 0x1_2345_6789 / DTS 0x1234 and 3 bytes,
// a padding packet, an audio PES (sub id 0x40, PTS 90000, 2 bytes), the end.
std::vector<uint8_t> HandStream() {
  // A packet's length counts what follows the length field: 16 = 3 + 10 + 3 for the video and 11 =
  // 3 + 5 + 3 for the audio, sub id included. The pieces start at bytes 0, 14, 36, 44 and 61, and
  // the test of broken bytes indexes into them, so a change of layout here must be carried over
  // there.
  return {
      0,    0,    1,    0xBA, 0x44, 0,  0x04, 0,    0x04, 0x01, 0, 0x9C, 0x43, 0xF8,  //
      0,    0,    1,    0xE0, 0,    16, 0x81, 0xC0, 10,                               //
      0x39, 0x8D, 0x15, 0xCF, 0x13,                                                   // PTS 0x123456789
      0x11, 0x00, 0x01, 0x24, 0x69,                                                   // DTS 0x1234
      0xAA, 0xBB, 0xCC,                                                               //
      0,    0,    1,    0xBE, 0,    2,  0xFF, 0xFF,                                   //
      0,    0,    1,    0xBD, 0,    11, 0x81, 0x80, 5,                                //
      0x21, 0x00, 0x05, 0xBF, 0x21,                                                   // PTS 90000
      0x40, 0x11, 0x22,                                                               //
      0,    0,    1,    0xB9,
  };
}

TEST(ProgramStream, ReadsTheHandLaidPackets) {
  const std::vector<uint8_t> s = HandStream();
  mpeg::ProgramStreamReader r(s.data(), s.size());
  mpeg::PesPacket p;
  ASSERT_EQ(r.Next(&p), mpeg::PesResult::kPacket);
  EXPECT_EQ(p.streamId, 0xE0);
  EXPECT_EQ(p.pts, 0x123456789);
  EXPECT_EQ(p.dts, 0x1234);
  ASSERT_EQ(p.payloadSize, 3u);
  EXPECT_EQ(p.payload[0], 0xAA);
  EXPECT_EQ(p.payload[2], 0xCC);
  // The padding packet between the two is passed over without being reported.
  ASSERT_EQ(r.Next(&p), mpeg::PesResult::kPacket);
  EXPECT_EQ(p.streamId, 0xBD);
  EXPECT_EQ(p.subId, 0x40);
  EXPECT_EQ(p.pts, 90000);
  // The sub id byte is taken off the front, which leaves 0x11 and 0x22.
  ASSERT_EQ(p.payloadSize, 2u);
  EXPECT_EQ(p.payload[0], 0x11);
  EXPECT_EQ(r.Next(&p), mpeg::PesResult::kEnd);
}

TEST(ProgramStream, TruncatedAndBrokenBytes) {
  const std::vector<uint8_t> s = HandStream();
  // These cuts all fall inside the video packet's headers, bytes 14 to 32. The reader has consumed
  // the pack header and stays at 14, the start of the unfinished packet, so reading could resume
  // there.
  for (size_t cut = 15; cut < 33; ++cut) {
    mpeg::ProgramStreamReader r(s.data(), cut);
    mpeg::PesPacket p;
    EXPECT_EQ(r.Next(&p), mpeg::PesResult::kNeedMore) << cut;
    EXPECT_EQ(r.position(), 14u) << cut;
  }
  std::vector<uint8_t> b = s;
  // Byte 22 is 14 + 8, the header data length of the video packet; 20 cannot fit in a packet that
  // declares 16 bytes.
  b[22] = 20;  // header data length past the packet
  mpeg::ProgramStreamReader r(b.data(), b.size());
  mpeg::PesPacket p;
  EXPECT_EQ(r.Next(&p), mpeg::PesResult::kError);
  b = s;
  // Byte 16 is the 1 of the video packet's 0, 0, 1 prefix.
  b[16] = 0;  // no start code
  mpeg::ProgramStreamReader r2(b.data(), b.size());
  EXPECT_EQ(r2.Next(&p), mpeg::PesResult::kError);
}

}  // namespace
