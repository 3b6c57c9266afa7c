// The emitter record reader and the key decoder: what each key sets or
// records, with its unit conversions, and what the decoder drops.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "particles/CTEffectEmitter.h"
#include "particles/EmitterRecord.h"
#include "particles/ParticleLog.h"
#include "tests/common/LogLines.h"
#include "tools/writers/EmitterWriter.h"

namespace {

using writers::EmitterKeyData;
using writers::EmitterWriter;

// Checks how emitter records are read and how their keys become sequencer commands. Tests either
// lay out bytes, read them and build an emitter from header and keys, or pass a single key
// straight to DecodeCommand on a default emitter. The outcome is compared through the emitter's
// fields and the text that the sequencer gives for each command. A record here is 96 header bytes,
// a 16-bit key count, and then keys of a 2-byte tag followed by 32 data bytes, or by none for some
// tags. Log lines are caught around each test, so dropped input can be counted.
constexpr float kPi = std::numbers::pi_v<float>;

using ParticleLogLines = testutil::LogLines<SetParticleLogSink>;
std::vector<std::string>& Logged() { return ParticleLogLines::Lines(); }

class EmitterKeys : public testing::Test {
 protected:
  void SetUp() override { ParticleLogLines::Catch(); }
  void TearDown() override { ParticleLogLines::Release(); }

  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  // After a failure the test goes on with whatever was read, and the message gives the byte
  // offset.
  static CTEmitterRecord Read(const std::vector<uint8_t>& bytes) {
    CTEmitterRecord record;
    size_t error = 0;
    EXPECT_TRUE(ReadEmitterRecord(bytes.data(), bytes.size(), 0, &record, &error)) << "at " << error;
    return record;
  }
  // Flattens all tracks into one list, each command led by its track number; an empty track adds
  // nothing.
  static std::vector<std::string> Program(const CTEffectEmitter& e) {
    std::vector<std::string> out;
    for (int t = 0; t < CTEmitterSequencer::kTracks; ++t)
      for (int i = 0; i < e.m_cSequencer.TrackLength(t); ++i)
        out.push_back(std::to_string(t) + " " + e.m_cSequencer.Describe(t, i));
    return out;
  }
};

// Little-endian helpers for the hand-laid record below.
#define LE32(v) uint8_t(v), uint8_t((v) >> 8), uint8_t((v) >> 16), uint8_t((v) >> 24)
#define LE16(v) uint8_t(v), uint8_t((v) >> 8)
#define ZERO4 0, 0, 0, 0

// The bytes are written out by hand, so the reader is checked against the layout itself and not
// against EmitterWriter.
TEST_F(EmitterKeys, HandLaidRecordDecodes) {
  const std::vector<uint8_t> bytes = {
      LE32(0x00040281u),  // +0 flags: interval mode, shape 5 (ball), follow
      0x00, 0x00, 0x20, 0x40,  // +4 rate 2.5
      0x00, 0x00, 0x80, 0x3F,  // +8 interval 1.0
      0x00, 0x00, 0x00, 0x40,  // +12 scale 2.0
      0x00, 0x00, 0x00, 0x3F,  // +16 rise 0.5 (doubled in the particle block)
      0x66, 0x66, 0x66, 0x3F,  // +20 velocity factor 0.9
      0x00, 0x00, 0x20, 0x41,  // +24 radius 10
      0x00, 0x00, 0x34, 0x42,  // +28 spread 45 degrees
      0x00, 0x00, 0x80, 0x3F,  // +32 extent x 1
      0x00, 0x00, 0x00, 0x40,  // +36 extent y 2
      0x00, 0x00, 0x40, 0x40,  // +40 extent z 3
      0xAA, 0xBB, 0xCC, 0xDD,  // +44 reserved
      LE32(9u),                 // +48 emitter lifetime 9 half frames -> 4 frames
      LE32(1u),                 // +52 particle lifetime 1 stays 1
      LE16(7u),                 // +56 texture set 7
      0, 0, 0, 0, 0, 0,        // +58 reserved
      0x00, 0x00, 0x80, 0x3F, ZERO4, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0x3F,  // +64 position (1, 0, -1, 1)
      ZERO4, 0x00, 0x00, 0x00, 0xC0, ZERO4, ZERO4,  // +80 direction (0, -2, 0, 0)
      LE16(4u),                 // +96 key count
      LE16(35u),                // ScaleTo: target (3, 3, 3, 1), 6 half frames -> 3 frames
      0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x3F,
      LE16(6u), ZERO4, ZERO4, ZERO4, 0, 0,
      LE16(84u),                // new track, no data
      LE16(42u),                // Spin: 90 degrees a tick (x2 -> pi), count 5 raw
      0x00, 0x00, 0xB4, 0x42, LE16(5u), ZERO4, ZERO4, ZERO4, ZERO4, ZERO4, ZERO4, 0, 0,
      LE16(81u),                // Kill, no data
  };
  // 98 bytes of header and count, 34 for ScaleTo, 2 for the new track, 34 for Spin and 2 for Kill:
  // 170 in all.
  ASSERT_EQ(bytes.size(), 98u + 34u + 2u + 34u + 2u);
  const CTEmitterRecord record = Read(bytes);
  EXPECT_EQ(record.end, bytes.size());
  const CTEmitterHeader& h = record.header;
  // The reader keeps file values as they are; units change only when the emitter is built below.
  EXPECT_EQ(h.flags, 0x40281u);
  EXPECT_FLOAT_EQ(h.rate, 2.5f);
  EXPECT_FLOAT_EQ(h.velocityFactor, 0.9f);
  EXPECT_FLOAT_EQ(h.spread, 45.0f);
  EXPECT_FLOAT_EQ(h.extent[2], 3.0f);
  EXPECT_EQ(h.reserved44[3], 0xDD);
  EXPECT_EQ(h.textureSet, 7);
  EXPECT_FLOAT_EQ(h.position.z, -1.0f);
  EXPECT_FLOAT_EQ(h.direction.y, -2.0f);
  ASSERT_EQ(record.keys.size(), 4u);

  CTEffectEmitter e(record.header, record.keys);
  EXPECT_EQ(e.m_bActive, 1);
  // Whole-number halving: 9 becomes 4, while 1 would become 0 and is held at 1.
  EXPECT_EQ(e.m_cHeader.emitterLifetime, 4u);
  EXPECT_EQ(e.m_cHeader.particleLifetime, 1u);
  EXPECT_FLOAT_EQ(e.m_cBlock.risePerFrame, 1.0f);
  EXPECT_FLOAT_EQ(e.m_cBlock.scale, 2.0f);
  EXPECT_EQ(e.m_cBlock.textureIndex, 7u);
  EXPECT_FLOAT_EQ(e.m_cHeader.direction.y, -2.0f);  // the header keeps its length
  EXPECT_EQ(e.GetShapeHandler(), &CTEffectEmitter::ShapeBall);
  // The spread of 45 degrees becomes a direction in the x-y plane, about (0.707, -0.707), with y
  // negative.
  EXPECT_NEAR(e.m_vSpreadDir.x, std::sin(kPi / 4), 1e-6f);
  EXPECT_NEAR(e.m_vSpreadDir.y, -std::cos(kPi / 4), 1e-6f);
  // Holds the number of new-track keys taken, which is also the index of the current track, so two
  // tracks in use give 1.
  EXPECT_EQ(e.m_nTrackCount, 1);
  // ScaleTo's 6 half frames become 3. Spin's 90 degrees a tick double to 180, which is pi, while
  // its count of 5 is left alone. The new-track key leaves no command; it only moves Spin and Kill
  // to track 1.
  EXPECT_EQ(Program(e), (std::vector<std::string>{"0 ScaleTo 3 3 3 3 1", "1 Spin 5 3.14159 0", "1 Kill 0"}));
  EXPECT_TRUE(Logged().empty());
}

#undef LE32
#undef LE16
#undef ZERO4

TEST_F(EmitterKeys, HalfFramesHalveAndNeverGiveZero) {
  EmitterWriter w;
  // Halving rounds down, so 9 gives 4 and 3 gives 1, and the results for 0 and 1 are raised to 1.
  // Six waits also stay under the limit of 12 commands a track.
  for (uint16_t v : {0, 1, 2, 3, 4, 9}) w.Key(80, EmitterKeyData{}.U16(0, v));
  CTEffectEmitter e(Read(w.Bytes()).header, Read(w.Bytes()).keys);
  EXPECT_EQ(Program(e), (std::vector<std::string>{"0 Wait 1", "0 Wait 1", "0 Wait 1", "0 Wait 1", "0 Wait 2",
                                                  "0 Wait 4"}));
}

// Rates per tick double and keep their count: Drift's 0.25 becomes 0.5, and Spin's 45 degrees
// become 90, or 1.5708. A RotateBy keeps its total angle and halves its count instead, 8 to 4.
// TurnTo scales its vector to length 1: (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
TEST_F(EmitterKeys, ConversionsPerTag) {
  struct Case {
    uint16_t tag;
    EmitterKeyData data;
    // The number after the command's name is its count of frames or ticks.
    const char* expected;
  };
  const Case cases[] = {
      {36, EmitterKeyData{}.Floats(0, {0.5f, 1, 2, 3}).U16(16, 3), "ScaleGrow 3 1 2 4 6"},
      {54, EmitterKeyData{}.Floats(0, {0.25f, 0, -1, 0}).U16(16, 0), "Drift 0 0.5 0 -2 0"},
      {68, EmitterKeyData{}.Floats(0, {0.1f, 0, 0, -0.5f}).U16(16, 8), "ColorShift 8 0.2 0 0 -1"},
      {61, EmitterKeyData{}.F32(0, 1.5f), "SetRise 0 3"},
      {42, EmitterKeyData{}.F32(0, 45).U16(4, 0), "Spin 0 1.5708 0"},
      {43, EmitterKeyData{}.F32(0, 45).U16(4, 2).U16(6, 6), "Spin 2 1.5708 6"},
      {40, EmitterKeyData{}.F32(0, 180).U16(4, 8).U8(8, 1), "RotateBy 4 3.14159 0 1"},
      {41, EmitterKeyData{}.F32(0, -90).U16(4, 8).U16(6, 3), "RotateBy 4 -1.5708 3 0"},
      {45, EmitterKeyData{}.Floats(0, {90, 180}).U16(8, 4).U16(10, 2).U8(12, 1), "RotateRandom 2 1.5708 3.14159 2 1"},
      {46, EmitterKeyData{}.Floats(0, {0, 180}).U16(8, 8), "SpinAccel 4 0 0.785398 0 0"},
      {65, EmitterKeyData{}.F32(0, 90), "Nop 0 1.5708"},
      {75, EmitterKeyData{}.Floats(0, {0.5f, 2}).U16(8, 6), "SpiralOut 3 1.5708 2"},
      {77, EmitterKeyData{}.F32(0, 1).U16(4, 2), "Orbit 1 3.14159"},
      {63, EmitterKeyData{}.Floats(0, {3, 0, 4}), "TurnTo 0 0.6 0 0.8"},
      {66, EmitterKeyData{}.Floats(0, {1, 2, 3, 0, 0}), "Steer 0 1 2 3 0 1"},
      {51, EmitterKeyData{}.Floats(0, {0, 0, 0.5f, 1}).U16(16, 0), "HoldUv 1 0 0 0.5 1"},
      {72, EmitterKeyData{}.U16(0, 10).U16(2, 5), "RandomLife 0 10 5"},
      {82, EmitterKeyData{}.U16(0, 300), "LoopStart 0 300"},
      {79, EmitterKeyData{}.Floats(0, {1, 2, 3, 4}).U16(16, 10), "Wave 5 1 2 3 4 1"},
      {96, EmitterKeyData{}.F32(0, 2).U16(4, 0).U16(6, 42), "Strike 1 2 42"},
      {48, EmitterKeyData{}, "FlipUv 0 1"},
      {49, EmitterKeyData{}, "FlipUv 0 2"},
  };
  for (const Case& c : cases) {
    // A new emitter for each case keeps its command at track 0, index 0.
    CTEffectEmitter e;
    e.DecodeCommand(c.tag, c.data.bytes);
    // An ASSERT, so that Describe is not asked for a command that was never recorded.
    ASSERT_EQ(e.m_cSequencer.TrackLength(0), 1) << "tag " << c.tag;
    EXPECT_EQ(e.m_cSequencer.Describe(0, 0), c.expected) << "tag " << c.tag;
  }
}

TEST_F(EmitterKeys, WithoutNewTrackEverythingGoesToTrackZero) {
  EmitterWriter w;
  w.Key(41, EmitterKeyData{}.U16(4, 2)).Key(81).Key(67, EmitterKeyData{}.U16(16, 4)).Key(64);
  const CTEmitterRecord r = Read(w.Bytes());
  CTEffectEmitter e(r.header, r.keys);
  // No key 84 appears, so the track index never moves. Kill in second place does not stop the keys
  // after it from being recorded.
  EXPECT_EQ(e.m_nTrackCount, 0);
  EXPECT_EQ(e.m_cSequencer.TrackLength(0), 4);
  EXPECT_EQ(e.m_cSequencer.TrackLength(1), 0);
}

TEST_F(EmitterKeys, OffsetKeysSetTheFaceTarget) {
  CTEffectEmitter e;
  // The first three floats are the offset and the next three the tilt.
  e.DecodeCommand(28, EmitterKeyData{}.Floats(0, {1, 2, 3, 0, 0, 0}).bytes);
  EXPECT_TRUE(e.m_cHeader.flags & EMF_FACETARGET);
  EXPECT_FLOAT_EQ(e.m_vParticleOffset.y, 2.0f);
  // A zero tilt is recorded as given; EmitOne copies only a non-zero one.
  EXPECT_FLOAT_EQ(e.m_vParticleTilt.x, 0.0f);
  e.DecodeCommand(28, EmitterKeyData{}.Floats(0, {0, 0, 0, 0, 1, 0}).bytes);
  EXPECT_FLOAT_EQ(e.m_vParticleTilt.y, 1.0f);
  // This key acts on the emitter at once and queues no command.
  EXPECT_EQ(e.m_cSequencer.TrackLength(0), 0);
}

TEST_F(EmitterKeys, DatalessTagsConsumeNoData) {
  EmitterWriter w;
  // Tag 84 comes last, so the wait that follows lands on track 1.
  for (uint16_t tag : {64, 71, 81, 83, 85, 86, 84}) w.Key(tag);
  w.Key(80, EmitterKeyData{}.U16(0, 20));
  const std::vector<uint8_t> bytes = w.Bytes();
  // 98 bytes, seven bare tags of 2 bytes, and one key of 34: 146.
  ASSERT_EQ(bytes.size(), 98u + 7 * 2 + 34);
  const CTEmitterRecord r = Read(bytes);
  ASSERT_EQ(r.keys.size(), 8u);
  // Were 32 data bytes taken for any of the seven tags, the reader would lose its place and the
  // last tag would not come out as 80.
  EXPECT_EQ(r.keys[7].tag, 80);
  CTEffectEmitter e(r.header, r.keys);
  EXPECT_EQ(Program(e), (std::vector<std::string>{"0 TurnToReference 0", "0 RandomBlend 0", "0 Kill 0",
                                                  "0 LoopEnd 0", "0 RepeatMark 0", "0 Repeat 0", "1 Wait 10"}));
}

TEST_F(EmitterKeys, IgnoredTagsChangeNothing) {
  CTEffectEmitter e;
  const CTEmitterHeader before = e.m_cHeader;
  // Every float is non-zero, so a tag that wrongly copied one into the particle offset would show.
  const EmitterKeyData data = EmitterKeyData{}.Floats(0, {1, 2, 3, 4, 5, 6, 7, 8});
  for (uint16_t tag : {0, 26, 29, 30, 31, 32, 87, 88, 89, 93, 94, 95, 97, 0xFFFF}) e.DecodeCommand(tag, data.bytes);
  EXPECT_EQ(e.m_cSequencer.TrackLength(0), 0);
  EXPECT_EQ(e.m_nTrackCount, 0);
  EXPECT_EQ(e.m_cHeader.flags, before.flags);
  EXPECT_FLOAT_EQ(e.m_vParticleOffset.x, 0.0f);
}

TEST_F(EmitterKeys, LifetimesHalveOnBuild) {
  struct Case {
    uint32_t file, kept;
  };
  // A lifetime of 0 stays 0, unlike a key's count. The value is halved first and then cut to 16
  // bits: 0x30000 gives 0x18000 and keeps 0x8000, and 0x40002 gives 0x20001 and keeps 1. Cutting
  // first would turn 0x30000 into 0.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{480, 240}, Case{0x30000, 0x8000},
                       Case{0x40002, 1}}) {
    EmitterWriter w;
    w.header.emitterLifetime = w.header.particleLifetime = c.file;
    const CTEmitterRecord r = Read(w.Bytes());
    CTEffectEmitter e(r.header, r.keys);
    EXPECT_EQ(e.m_cHeader.emitterLifetime, c.kept) << c.file;
    EXPECT_EQ(e.m_cHeader.particleLifetime, c.kept) << c.file;
  }
}

// The error is the offset where the field that could not be read whole begins, not where the bytes
// ran out.
TEST_F(EmitterKeys, TruncatedRecordsFailAtTheMissingField) {
  EmitterWriter w;
  w.Key(80, EmitterKeyData{}.U16(0, 2)).Key(81).Key(67);
  const std::vector<uint8_t> whole = w.Bytes();
  struct Case {
    size_t size, error;
  };
  // The header is one field, so 95 bytes fail at 0. The count sits at 96 and the first tag at 98
  // with its data at 100. The dataless key 81 takes 132 and 133, which puts the third tag at 134
  // and its data at 136.
  for (const Case c : {Case{0, 0}, Case{95, 0}, Case{97, 96}, Case{99, 98}, Case{120, 100}, Case{134, 134},
                       Case{whole.size() - 1, 136}}) {
    CTEmitterRecord r;
    // No offset in this record is 9999, so a reader that left the error unset would be noticed.
    size_t error = 9999;
    EXPECT_FALSE(ReadEmitterRecord(whole.data(), c.size, 0, &r, &error)) << c.size;
    EXPECT_EQ(error, c.error) << c.size;
  }
  // A key count far beyond the bytes fails without reserving for it.
  std::vector<uint8_t> huge = EmitterWriter{}.CountOverride(0xFFFF).Bytes();
  CTEmitterRecord r;
  size_t error = 0;
  EXPECT_FALSE(ReadEmitterRecord(huge.data(), huge.size(), 0, &r, &error));
  // The count itself reads well; the failure is at the first key's tag, right after it.
  EXPECT_EQ(error, 98u);
}

// Keys past a limit are left out while the valid ones around them still count. Each case breaks
// one limit, and is expected to set that bit alone and log once even when it drops two keys.
TEST_F(EmitterKeys, OverLimitKeysAreDroppedWithOneLogLineEach) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, EmitterKeyData>> keys;
    std::vector<int> lengths;  // per track after the build
    uint32_t limit;
  };
  const EmitterKeyData wait = EmitterKeyData{}.U16(0, 2);
  std::vector<std::pair<uint16_t, EmitterKeyData>> sixTracks, thirteen;
  // Five new-track keys ask for tracks 1 to 5, but only 0 to 4 exist. The wait after the refused
  // key is dropped too: had it gone to track 4, that track would hold 2 commands.
  for (int t = 0; t < 6; ++t) {
    if (t) sixTracks.push_back({84, {}});
    sixTracks.push_back({80, wait});
  }
  // Fourteen waits against a limit of 12, so two are dropped under one log line. The new track and
  // wait that follow show that a full track does not block the next.
  for (int i = 0; i < 14; ++i) thirteen.push_back({80, wait});
  thirteen.push_back({84, {}});
  thirteen.push_back({80, wait});
  // The effect kinds probe the edge: 409 is refused and 408 kept. In the channel and texture cases
  // the last key is likewise the valid one, which shows that decoding goes on after a drop.
  const Case cases[] = {
      {"6 tracks", sixTracks, {1, 1, 1, 1, 1}, EML_TRACKS},
      {"13 commands", thirteen, {12, 1, 0, 0, 0}, EML_COMMANDS},
      {"channel 7",
       {{69, EmitterKeyData{}.U16(6, 7)}, {69, EmitterKeyData{}.U16(6, 8)}, {69, EmitterKeyData{}.U16(6, 3)}},
       {1, 0, 0, 0, 0},
       EML_CHANNEL},
      {"texture 9999",
       {{33, EmitterKeyData{}.U16(2, 9999)}, {34, EmitterKeyData{}.U16(2, 400).U16(4, 100)},
        {33, EmitterKeyData{}.U16(2, 12)}},
       {1, 0, 0, 0, 0},
       EML_TEXTURE},
      {"effect kind 9999",
       {{90, EmitterKeyData{}.U16(16, 9999)}, {90, EmitterKeyData{}.U16(16, 409)}, {90, EmitterKeyData{}.U16(16, 408)}},
       {1, 0, 0, 0, 0},
       EML_EFFECTKIND},
  };
  for (const Case& c : cases) {
    // Lines pile up within a test, so each case starts from an empty log.
    Logged().clear();
    EmitterWriter w;
    for (const auto& [tag, data] : c.keys) w.Key(tag, data);
    const CTEmitterRecord r = Read(w.Bytes());
    CTEffectEmitter e(r.header, r.keys);
    for (int t = 0; t < 5; ++t) EXPECT_EQ(e.m_cSequencer.TrackLength(t), c.lengths[t]) << c.what << " track " << t;
    EXPECT_EQ(e.LimitsBroken(), c.limit) << c.what;
    EXPECT_EQ(Logged().size(), 1u) << c.what;
  }
}

TEST_F(EmitterKeys, HeaderTextureAndShapeOutsideTheirRangesAreLogged) {
  EmitterWriter w;
  w.header.textureSet = 9999;
  // The shape number starts at bit 7 of the flags, hence the factor of 128. Shape 11 is out of
  // range and falls back to the point handler.
  w.header.flags = 11 * 128;
  const CTEmitterRecord r = Read(w.Bytes());
  CTEffectEmitter e(r.header, r.keys);
  // Both limits are reported from one build, each with its own bit and its own log line.
  EXPECT_EQ(e.LimitsBroken(), uint32_t(EML_TEXTURE | EML_SHAPE));
  EXPECT_EQ(e.m_cBlock.textureIndex, 0xFFFFu);  // untextured rather than a set past the list
  EXPECT_EQ(e.GetShapeHandler(), &CTEffectEmitter::ShapePoint);
  EXPECT_EQ(Logged().size(), 2u);
}

}  // namespace
