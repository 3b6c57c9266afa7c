// The sequencer with MIDI channel events: tempo and ticks, running status,
// notes, sustain and mono channels, controllers, meta events, the loops and
// markers on non-registered parameters, the end of a track, the speed
// register, the commands and the failures of a start. Every sequence is
// written byte by byte here.
#include "sound/wfz/WfzSeq.h"

#include <gtest/gtest.h>

#include "WfzHandBank.h"
#include "WfzSeqRig.h"

namespace {

using wfztest::Bytes;
using wfztest::KeyOns;
using wfztest::Midi;
using wfztest::Rig;
using wfztest::SeqBank;
using wfztest::Track;

// Feeds hand-written MIDI bytes to the sequencer and checks what comes out at the recording back
// end. A test builds a Rig first, puts its bytes in a bank, starts a sound on them and steps the
// system in updates of 33,333 microseconds. It then reads the track, the port's notes, the
// recorded voice commands or the printed messages. Events with delta time 0 run in the first
// update, so many tests need no more than that one. The bytes 0x83 0x60 are a delta of 3 * 128 +
// 96 = 480 ticks, half a second at the default tempo, which keeps a track alive while it is read.
constexpr float kStep = wfztest::kSeqStep;

// A sound playing sequence 0 of a bank holding only `data`, after one update.
struct Playing {
  // The port is looked up after the update because the track that owns it starts there, not in
  // wfzSndPlaySeq. The last argument is hold: with 0 the sound frees itself once its track is
  // gone.
  explicit Playing(Rig& rig, writers::WfzBankSequence seq) {
    res = rig.Open(SeqBank({std::move(seq)}));
    id = wfzSndPlaySeq(res, 0, 0, 0);
    wfzSysUpdate(kStep);
    port = wfztest::PortOf(id);
  }
  // port is -1 when the sound has no track after the first update.
  int32_t res, id, port;
};

// The three data bytes are microseconds per quarter note, divided by the time base: 0x0F4240 is
// 1,000,000, and 1,000,000 / 480 = 2083.33.
TEST(WfzSeqMidi, TempoSetsMicrosecondsPerTick) {
  struct Case {
    const char* what;
    Bytes data;
    float us;
  } cases[] = {
      {"no tempo: 120 beats a minute", {0x00, 0xFF, 0x01, 0x00, 0x83, 0x60, 0xFF, 0x2F, 0x00}, 500000.0f / 480},
      {"tempo 0x07A120", {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x83, 0x60, 0xFF, 0x2F, 0x00}, 1041.67f},
      {"tempo 0x0F4240", {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x83, 0x60, 0xFF, 0x2F, 0x00}, 2083.33f},
      // Fewer than three data bytes: no tempo.
      {"short tempo", {0x00, 0xFF, 0x51, 0x02, 0x0F, 0x42, 0x83, 0x60, 0xFF, 0x2F, 0x00}, 500000.0f / 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    Playing p(rig, Midi(c.data));
    WfzSeqTrackInfo t{};
    ASSERT_TRUE(Track(p.id, &t));
    EXPECT_NEAR(t.usPerTick, c.us, 0.01f);
    EXPECT_EQ(t.timeBase, 480);
    EXPECT_EQ(t.format, kWfzSeqMidi);
  }
}

// 0x92 is a note-on for channel 2. The second note has a delta of 0 but no status byte, so 0x40
// 0x64 must be taken as key and velocity under the same status.
TEST(WfzSeqMidi, RunningStatusStartsTwoNotesWithChannelIds) {
  Rig rig;
  Playing p(rig, Midi({0x00, 0x92, 0x3C, 0x64, 0x00, 0x40, 0x64, 0x83, 0x60, 0xFF, 0x2F, 0x00}));
  const auto notes = wfztest::Notes(p.port);
  ASSERT_EQ(notes.size(), 2u);
  // A note id holds the channel from bit 24 up and the key below it, so equal keys on two channels
  // stay apart.
  EXPECT_EQ(notes[0].id, 2 * (1 << 24) + 0x3C);
  EXPECT_EQ(notes[1].id, 2 * (1 << 24) + 0x40);
  // Velocity 0x64 is 100, and a level is velocity times 32, here 3200.
  EXPECT_EQ(notes[0].level, 100 * 32);
  EXPECT_EQ(notes[1].level, 100 * 32);
  EXPECT_EQ(KeyOns().size(), 2u);
}

TEST(WfzSeqMidi, SustainDropsNoteOffsAndPedalUpReleasesTheChannel) {
  Rig rig;
  // Pedal down, note on, note off (dropped); 480 ticks later pedal up.
  Playing p(rig, Midi({0x00, 0xB0, 0x40, 0x7F, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C,
                       0x00, 0x83, 0x60, 0xB0, 0x40, 0x00, 0x83, 0x60, 0xFF, 0x2F, 0x00}));
  WfzSeqTrackInfo t{};
  ASSERT_TRUE(Track(p.id, &t));
  EXPECT_EQ(t.held, 1);
  EXPECT_EQ(wfztest::Count(kWfzVoiceKeyOff), 0);
  // The pedal-up lies 499,999 us in. Update 0 has run, and these are updates 1 to 14, so it is not
  // due yet; it comes in update 16, the second of the next two.
  wfztest::Updates(14);
  EXPECT_EQ(wfztest::Count(kWfzVoiceKeyOff), 0);
  wfztest::Updates(2);
  EXPECT_EQ(wfztest::Count(kWfzVoiceKeyOff), 1);
  ASSERT_TRUE(Track(p.id, &t));
  EXPECT_EQ(t.held, 0);
}

// Controller 0x7E makes the channel mono and 0x7F makes it poly. The two notes have different
// keys, so a mono channel must drop the first for being on the channel, not for sharing a key.
TEST(WfzSeqMidi, AMonoChannelStopsItsNotesBeforeEachNoteOn) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono);
    Rig rig;
    Playing p(rig, Midi({0x00, 0xB0, static_cast<uint8_t>(mono ? 0x7E : 0x7F), 0x00, 0x00, 0x90, 0x3C, 0x64, 0x00, 0x90,
                         0x3E, 0x64, 0x83, 0x60, 0xFF, 0x2F, 0x00}));
    const auto notes = wfztest::Notes(p.port);
    ASSERT_EQ(notes.size(), mono ? 1u : 2u);
    EXPECT_EQ(notes.back().id, 0x3E);
    // The mono channel cuts the old note with a stop, not a key-off. The first note-on finds
    // nothing to stop, hence one stop for two notes.
    EXPECT_EQ(wfztest::Count(kWfzVoiceStop), mono ? 1 : 0);
  }
}

// The ignored messages 0xA3 and 0xD3 carry two data bytes and one. Both must still be consumed at
// their right length, or the bytes after them would be read out of step.
TEST(WfzSeqMidi, ControllersProgramsAndBendReachThePortsChannels) {
  Rig rig;
  Playing p(rig, Midi({0x00, 0xB3, 0x00, 0x07,  // bank select 7 on channel 3
                       0x00, 0xB3, 0x07, 0x7F,  // volume 127
                       0x00, 0xB3, 0x0A, 0x20,  // pan 32
                       0x00, 0xB3, 0x0B, 0x40,  // expression 64
                       0x00, 0xC3, 0x05,        // program 5
                       0x00, 0xE3, 0x7F, 0x50,  // bend: low byte dropped, high byte 0x50
                       0x00, 0xB3, 0x06, 0x09,  // data entry 9, +1, +1, -1
                       0x00, 0xB3, 0x60, 0x00, 0x00, 0xB3, 0x60, 0x00, 0x00, 0xB3,
                       0x61, 0x00, 0x00, 0xA3, 0x10, 0x10, 0x00, 0xD3, 0x10,  // ignored
                       0x83, 0x60, 0xFF, 0x2F, 0x00}));
  const WfzMidiChannel* ch = wfzPortGetChannel(p.port, 3);
  ASSERT_NE(ch, nullptr);
  // Bank select 7 reads back as 3, the highest of a sound's four banks.
  EXPECT_EQ(ch->bank, 3);
  // Volume 127 reads back as 128, which is full volume, while 32 and 64 below come through
  // unchanged.
  EXPECT_EQ(ch->volume, 128);
  EXPECT_EQ(ch->pan, 32);
  EXPECT_EQ(ch->expression, 64);
  EXPECT_EQ(ch->program, 5);
  EXPECT_EQ(ch->bend, 0x50);
  WfzSeqTrackInfo t{};
  ASSERT_TRUE(Track(p.id, &t));
  // Data entry is kept by the track for each channel, not by the port: 9 + 1 + 1 - 1 = 10.
  EXPECT_EQ(t.dataEntry[3], 10);
  EXPECT_FALSE(t.ended);
}

// In the third case the length 0x82 0x2C asks for 300 bytes where six remain. The note bytes
// inside that span must not be played, nor those after a meta end event.
TEST(WfzSeqMidi, BadDataEndsTheTrackWithoutReadingPastIt) {
  struct Case {
    const char* what;
    Bytes data;
    const char* printed;
  } cases[] = {
      {"a data byte before any status", {0x00, 0x3C, 0x00, 0x90, 0x3C, 0x64}, "unknown MIDI message 3C\n"},
      {"a note cut by the end", {0x00, 0x90, 0x3C}, nullptr},
      {"meta data longer than the rest", {0x00, 0xFF, 0x01, 0x82, 0x2C, 0x41, 0x42, 0x00, 0x90, 0x3C, 0x64}, nullptr},
      {"meta end", {0x00, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3C, 0x64}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    Playing p(rig, Midi(c.data));
    // Cases with a null message end the track by running out or by the end event, and their output
    // is not checked.
    if (c.printed) {
      EXPECT_NE(rig.Printed().find(c.printed), std::string::npos);
    }
    EXPECT_TRUE(KeyOns().empty());
    // The ended track had no notes: it goes, and so does the sound.
    wfzSysUpdate(kStep);
    EXPECT_EQ(wfzSndGetStatus(p.id), 0u);
    EXPECT_EQ(wfzResRegCount(p.res), 0);
  }
}

TEST(WfzSeqMidi, ADeltaTimeStopsAfterFourBytesAndAWaitSaturates) {
  Rig rig;
  Playing p(rig, Midi({0x00, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 0x3C, 0x64}));
  WfzSeqTrackInfo t{};
  ASSERT_TRUE(Track(p.id, &t));
  // Four bytes of the meta event and four of the delta time. The fifth delta byte stays unread
  // although the fourth still has its continuation bit set.
  EXPECT_EQ(t.readPos, 8);
  // Four bytes of 0xFF give 268,435,455 ticks, about 2.8e11 us at the default tempo. That is
  // beyond int32_t, so the wait is held at INT32_MAX, and the first update then takes its 33,333
  // us off.
  EXPECT_EQ(t.wait, INT32_MAX - 33333);
  EXPECT_FALSE(t.ended);
}

TEST(WfzSeqMidi, MetaDataOf300BytesIsSkipped) {
  Bytes data{0x00, 0xFF, 0x01, 0x82, 0x2C};
  // The filler is the note-on status byte, so a skip that stopped early would run into it as
  // events. A length cut to eight bits, for one, would skip 44 bytes instead of 300.
  data.insert(data.end(), 300, 0x90);
  for (uint8_t b : {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0xFF, 0x2F, 0x00}) data.push_back(b);
  Rig rig;
  Playing p(rig, Midi(data));
  EXPECT_EQ(KeyOns().size(), 1u);
  EXPECT_EQ(wfztest::Notes(p.port).at(0).id, 0x3C);
}

TEST(WfzSeqMidi, NrpnLoopsRepeatTheirBodyAndMarkersCallTheGame) {
  Rig rig;
  // Static because the callback is a plain function pointer, and a lambda that captures cannot
  // become one.
  static std::vector<std::pair<int32_t, int32_t>> marks;
  marks.clear();
  const int32_t res =
      rig.Open(SeqBank({Midi({0x00, 0xB0, 0x06, 0x02,  // data entry 2
                              0x00, 0xB0, 0x63, 0x14,  // loop start, count 2
                              0x00, 0x90, 0x3C, 0x64, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xB0, 0x63, 0x1E,  // loop end
                              0x00, 0xB0, 0x06, 0x05, 0x00, 0xB0, 0x63, 0x16,                          // marker 5
                              0x00, 0xB0, 0x63, 0x1E,  // one loop end too many
                              0x83, 0x60, 0xFF, 0x2F, 0x00})}));
  const int32_t id = wfzSndPlaySeq(res, 0, 0, 0);
  // Set before the first update, since the marker has delta 0 and fires in it. Playing runs that
  // update itself, so it cannot be used here.
  wfzSndSetMarkerCallback(id, [](int32_t s, int32_t v) { marks.push_back({s, v}); });
  wfzSysUpdate(kStep);
  // The count is the number of repeats after the first pass: a count of 2 plays the body three
  // times.
  EXPECT_EQ(KeyOns().size(), 3u);
  EXPECT_EQ(wfztest::Count(kWfzVoiceKeyOff), 3);
  EXPECT_EQ(marks, (std::vector<std::pair<int32_t, int32_t>>{{id, 5}}));
  EXPECT_NE(rig.Printed().find("loop underflow\n"), std::string::npos);
}

// The end event stops the reading of data, not the sounding notes. The track and the sound must
// outlive it for as long as the port has a voice.
TEST(WfzSeqMidi, AnEndedTrackPlaysOnUntilItsNotesFallSilent) {
  Rig rig;
  Playing p(rig, Midi({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00}));
  const auto on = KeyOns();
  ASSERT_EQ(on.size(), 1u);
  WfzSeqTrackInfo t{};
  ASSERT_TRUE(Track(p.id, &t));
  EXPECT_TRUE(t.ended);
  wfztest::Updates(20);
  EXPECT_TRUE(wfzSndGetStatus(p.id) & kWfzSndPlaying);
  EXPECT_TRUE(wfzSeqGetStatus(wfzSndGetHandlerHandle(p.id)) & kWfzSeqPlaying);
  // The recording back end is told here that the voice has finished. The updates that follow let
  // the port, the track and the sound each notice in turn.
  wfzRecSetFlags(on[0].second, kWfzVoiceEnded);
  wfztest::Updates(3);
  EXPECT_EQ(wfzSndGetStatus(p.id), 0u);
  EXPECT_EQ(wfzSeqCountUnitUsed(), 0);
  EXPECT_EQ(wfzSeqCountUsed(nullptr, 0), 0);
}

TEST(WfzSeqMidi, TheSpeedRegisterScalesTheSteps) {
  // The second note lies 480 ticks (499,999 us) after the first.
  for (auto [speed, update] : {std::pair{1.0f, 16u}, std::pair{2.0f, 8u}, std::pair{0.5f, 31u}}) {
    SCOPED_TRACE(speed);
    Rig rig;
    const int32_t res =
        rig.Open(SeqBank({Midi({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x90, 0x3E, 0x64, 0x00, 0xFF, 0x2F, 0x00})}));
    const int32_t id = wfzSndPlaySeq(res, 0, 0, 0);
    // Set before the first update, so the whole wait runs at this speed.
    wfzSndSetSpeed(id, speed);
    wfztest::Updates(40);
    const auto on = KeyOns();
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].first, 0u);
    // Update n starts with n scaled steps elapsed. At speed 1, 15 * 33,333 = 499,995 us is just
    // short of the wait, so update 16 plays the note; at speed 2, 8 * 66,666 is the first to pass
    // it.
    EXPECT_EQ(on[1].first, update);
  }
}

// Stream data carries no delta times: each event runs when the track reads it.
TEST(WfzSeqMidi, AStreamTrackPlaysEventsAsTheyArriveAndSkipsLongMetaData) {
  Rig rig;
  const int32_t id = wfzSndPlayStr(kWfzSeqMidi, 480, 0);
  // At 64 bytes the buffer cannot hold the 300 bytes of meta data, so the track must discard them
  // piece by piece and remember how many are still to come.
  wfzSndSetStrBuf(id, nullptr, 64);
  // A stream sound has no resource of its own, so bank 0 is set by hand to give its notes a region
  // set. The bank's group of sequences is empty.
  wfzSndSetBank(id, 0, rig.Open(SeqBank({})));
  // A note, then 300 bytes of meta data in pieces, then a note (a meta event
  // is the running status after it).
  const uint8_t head[] = {0x90, 0x3C, 0x64, 0xFF, 0x01, 0x82, 0x2C};
  wfzSndWriteStrData(id, head, sizeof head);
  wfzSysUpdate(kStep);
  EXPECT_EQ(KeyOns().size(), 1u);
  const std::vector<uint8_t> meta(50, 0x90);
  for (int piece = 0; piece < 6; ++piece) {
    // A full write of 50 each time shows that the update before it drained the buffer.
    EXPECT_EQ(wfzSndWriteStrData(id, meta.data(), 50), 50);
    wfzSysUpdate(kStep);
  }
  const uint8_t tail[] = {0x90, 0x3E, 0x64};
  wfzSndWriteStrData(id, tail, sizeof tail);
  // The terminator tells the track that no more data will come; the test expects it to end after
  // the tail has been played.
  wfzSndWriteStrTerm(id);
  wfzSysUpdate(kStep);
  const auto notes = wfztest::Notes(wfztest::PortOf(id));
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].id, 0x3E);
  WfzSeqTrackInfo t{};
  ASSERT_TRUE(Track(id, &t));
  EXPECT_TRUE(t.ended);
  EXPECT_EQ(t.source, 1);
}

TEST(WfzSeq, ReleasePauseAndStopReachTheTracks) {
  Rig rig;
  Playing p(rig, Midi({0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x90, 0x3E, 0x64, 0x00, 0xFF, 0x2F, 0x00}));
  // Drops the first note's key-on from the recording, so that the count further down sees the
  // second alone.
  rig.Take();
  wfzSndPause(p.id, 1);
  wfztest::Updates(30);  // frozen: the second note does not come
  EXPECT_EQ(rig.Take(), (std::vector<std::string>{"1 0 pause"}));
  EXPECT_TRUE(wfzSeqGetStatus(wfzSndGetHandlerHandle(p.id)) & kWfzSeqPaused);
  wfzSndPause(p.id, 0);
  // The first update had already taken one step off the wait, and the pause took none, so the note
  // is due in the 16th update from here.
  wfztest::Updates(16);
  EXPECT_EQ(KeyOns().size(), 1u);
  wfzSndRelease(p.id);
  wfzSysUpdate(kStep);
  EXPECT_GE(wfztest::Count(kWfzVoiceKeyOff), 2);
  WfzSeqTrackInfo t{};
  ASSERT_TRUE(Track(p.id, &t));
  EXPECT_TRUE(t.ended);
  // A stop from the main thread needs no update: the unit, the port and the resource use are
  // checked straight after it.
  wfzSndStop(p.id, 0);
  EXPECT_EQ(wfzSeqCountUnitUsed(), 0);
  EXPECT_EQ(wfzPortCountUsed(nullptr, 0), 0);
  EXPECT_EQ(wfzResRegCount(p.res), 0);
}

// Each case fails at another point of the start: the time base, the format, or a pool that the
// config string leaves empty.
TEST(WfzSeq, ATrackThatCannotStartGivesItsResourceUseBack) {
  struct Case {
    const char* what;
    const char* config;
    writers::WfzBankSequence seq;
    const char* printed;
  } cases[] = {
      {"time base 0, language", nullptr, wfztest::Seq(0, 0, {0xD4, 0x00, 0x00, 0xFF}), "invalid seq time base (0)\n"},
      {"time base 0, MIDI", nullptr, wfztest::Seq(1, 0, {0x00, 0x90, 0x3C, 0x64}), "invalid seq time base (0)\n"},
      {"SMPTE division", nullptr, wfztest::Seq(1, -7, {0x00, 0x90, 0x3C, 0x64}), "invalid seq time base (-7)\n"},
      {"format 3", nullptr, wfztest::Seq(3, 480, {0x00}), "unknown seq format (3)\n"},
      {"no unit", "wfz-seq-nunit=0", Midi({0x00, 0x90, 0x3C, 0x64}), "empty seq unit\n"},
      {"no port", "wfz-port-nslot=0", Midi({0x00, 0x90, 0x3C, 0x64}), "empty seq port\n"},
      {"no slot", "wfz-seq-nslot=0", Midi({0x00, 0x90, 0x3C, 0x64}), "empty sequence slot\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(8, c.config);
    const int32_t res = rig.Open(SeqBank({c.seq}));
    // Hold is 1, so the failed sound stays as ended and its own resource use can be told from the
    // one its track took.
    const int32_t id = wfzSndPlaySeq(res, 0, 0, 1);
    // Discards what was printed so far, so the message looked for comes from the update.
    rig.Printed();
    wfzSysUpdate(kStep);
    EXPECT_NE(rig.Printed().find(c.printed), std::string::npos);
    EXPECT_TRUE(wfzSndGetStatus(id) & kWfzSndEnded);
    EXPECT_EQ(wfzResRegCount(res), 1);  // the sound's own use only
    EXPECT_TRUE(KeyOns().empty());
  }
  // A sequence that the bank lacks starts nothing either.
  Rig rig;
  const int32_t res = rig.Open(SeqBank({Midi({0x00})}));
  const int32_t id = wfzSndPlaySeq(res, 3, 0, 1);
  wfzSysUpdate(kStep);
  EXPECT_TRUE(wfzSndGetStatus(id) & kWfzSndEnded);
  EXPECT_EQ(wfzResRegCount(res), 1);
}

TEST(WfzSeq, BadHandlesAndUnknownCodes) {
  Rig rig;
  const int32_t r[] = {kWfzSeqStop, 0};
  // No sequence has been allocated yet, so the handle is unknown even though 5 lies within the
  // pool.
  wfzSeqCommand(5, r);
  EXPECT_NE(rig.Printed().find("wfzSeqCommand unknown ID (5)\n"), std::string::npos);
  EXPECT_EQ(wfzSeqGetStatus(-1), 0u);
  // 40 lies past the pool, whose last record is 31, and the allocation below must be unaffected.
  wfzSeqFree(40);
  const int32_t seq = wfzSeqAlloc(-1);
  ASSERT_EQ(seq, 31);  // the pool's highest record first
  EXPECT_EQ(wfzSeqGetStatus(seq), kWfzSeqInUse);
  // 7 is no known command code, and the record must keep its status.
  const int32_t odd[] = {7, 0, 0};
  wfzSeqCommand(seq, odd);
  EXPECT_EQ(wfzSeqGetStatus(seq), kWfzSeqInUse);
  wfzSeqFree(seq);
  EXPECT_EQ(wfzSeqGetStatus(seq), 0u);
}

// The hand-laid bank's "tune": delta 0x90 0x3C (2108 ticks), then a data
// byte with no status before it.
TEST(WfzSeq, TheHandBanksSequenceReadsFromItsRecord) {
  Rig rig;
  const std::vector<uint8_t> image = wfztest::HandBank();
  // Opened directly rather than through the rig, so the test closes it itself at the end.
  const int32_t res = wfzResOpen(image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_GE(res, 0);
  const int32_t id = wfzSndPlayName(res, "tune", 0);
  ASSERT_GE(id, 0);
  wfzSysUpdate(kStep);
  WfzSeqTrackInfo t{};
  ASSERT_TRUE(Track(id, &t));
  EXPECT_EQ(t.dataSize, 4);
  // The delta time takes two bytes, 0x10 * 128 + 0x3C = 2108 ticks. The third byte is not looked
  // at until that wait is over.
  EXPECT_EQ(t.readPos, 2);
  EXPECT_NEAR(t.wait, 2108 * 500000.0 / 480 - 33333, 2.0);
  // The wait of about 2,195,833 us needs 66 steps of 33,333 us, so 75 updates reach the bad byte
  // and leave time for the track and the sound to go.
  wfztest::Updates(75);
  EXPECT_NE(rig.Printed().find("unknown MIDI message 64\n"), std::string::npos);
  EXPECT_EQ(wfzSndGetStatus(id), 0u);
  wfzResClose(res);
}

}  // namespace
