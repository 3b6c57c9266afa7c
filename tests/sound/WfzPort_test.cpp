// Voice ports and the voice table on the recording back end: voices per
// channel, exclusive keys, stealing by priority and age, steal notices in
// the middle of an allocation, MIDI channel records, ended voices, pause,
// and region layers.
#include "sound/wfz/WfzPort.h"

#include <gtest/gtest.h>

#include "WfzRig.h"
#include "sound/wfz/WfzSnd.h"
#include "sound/wfz/WfzSys.h"

namespace {

using wfztest::Region;
using wfztest::Rig;
using wfztest::Wave;

constexpr float kStep = 1.0f / 30.0f;
using Lines = std::vector<std::string>;

int32_t PortOf(int32_t sound) { return wfzSndGetHandlerHandle(sound); }

TEST(WfzPort, StereoWaveTakesTwoVoicesOrIsUndoneWhenItStealsItself) {
  struct Case {
    int32_t voices;
    Lines calls;
    bool note;
    const char* warning;
  } cases[] = {
      // Voice 0 plays the left channel, voice 1 the right: each gets its side only.
      {2,
       {"0 0 alloc", "0 1 alloc", "0 0 key-on", "0 1 key-on", "0 0 level 2896 0", "0 0 effect 2896 0",
        "0 1 level 0 2896", "0 1 effect 0 2896", "0 0 pitch 4096", "0 1 pitch 4096"},
       true, nullptr},
      // The second allocation can only steal the first: the note is undone.
      {1, {"0 0 alloc", "0 0 alloc", "0 0 free"}, false, "empry port voice\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voices);
    Rig rig(c.voices);
    writers::WfzBank bank;
    bank.waves.push_back(Wave("st", 2));
    const int32_t res = rig.Open(bank);
    const int32_t id = wfzSndPlayWave(res, 0, 1);
    rig.Printed();
    wfzSysUpdate(kStep);
    EXPECT_EQ(rig.Take(), c.calls);
    EXPECT_EQ(wfzPortFindNote(PortOf(id), 0), c.note ? 3 : 0);
    const std::string printed = rig.Printed();
    if (c.warning) {
      EXPECT_NE(printed.find(c.warning), std::string::npos) << printed;
      EXPECT_EQ(wfzVoiceGetFlags(0) & kWfzVoiceBusy, 0);
      EXPECT_EQ(wfzPortCountUnitUsed(), 0);
    }
  }
}

TEST(WfzPort, ExclusiveClassTakesOverTheVoiceAndFreesTheNotesSharingItsId) {
  Rig rig(8);
  writers::WfzBank bank;
  bank.waves.push_back(Wave("w"));
  writers::WfzBankRegion hat = Region(0, "hat");
  hat.exclusive = 3;
  bank.regionSets.push_back({hat, Region(0)});  // the second layer has no class
  const int32_t res = rig.Open(bank);

  const int32_t first = wfzSndPlayRgn(res, 0, 60, 1);
  wfzSysUpdate(kStep);
  const int32_t firstPort = PortOf(first);
  WfzNoteInfo a, b;
  ASSERT_EQ(wfzPortGetNote(firstPort, 0, &a), 1);
  ASSERT_EQ(wfzPortGetNote(firstPort, 1, &b), 1);
  rig.Take();

  const int32_t second = wfzSndPlayRgn(res, 0, 60, 1);
  wfzSysUpdate(kStep);
  WfzNoteInfo c;
  ASSERT_EQ(wfzPortGetNote(PortOf(second), 0, &c), 1);
  EXPECT_EQ(c.voices[0], a.voices[0]);  // found by its key, though others were free
  // The second layer of the first sound stopped when its sibling lost the
  // voice; the first layer went at the port update, having no voice left.
  EXPECT_EQ(wfzPortGetNote(firstPort, 0, nullptr), 0);
  const Lines calls = rig.Take();
  const std::string stopB = "1 " + std::to_string(b.voices[0]) + " stop";
  EXPECT_NE(std::find(calls.begin(), calls.end(), stopB), calls.end());
  EXPECT_EQ(wfzPortGetStatus(firstPort) & kWfzPortPlaying, 0u);
  wfzSysUpdate(kStep);
  EXPECT_TRUE(wfzSndGetStatus(first) & kWfzSndEnded);
  EXPECT_FALSE(wfzSndGetStatus(second) & kWfzSndEnded);
}

// Two voices are taken by two sounds started an update apart; a third asks.
TEST(WfzPort, StealingByPriorityThenAge) {
  struct Case {
    const char* what;
    int occupant;   // region priority, or 128 for wave sounds
    int newcomer;   // likewise
    bool steals;
  } cases[] = {
      {"a wave steals from waves", 128, 128, true},
      {"a wave cannot steal a region note of priority 0", 0, 128, false},
      {"a wave cannot steal priority 100", 100, 128, false},
      {"a region note of priority 0 steals a wave", 128, 0, true},
      {"a region note of priority 0 steals priority 0", 0, 0, true},
      {"priority 5 cannot steal priority 4", 4, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(2);
    writers::WfzBank bank;
    bank.waves.push_back(Wave("w"));
    for (int p : {c.occupant, c.newcomer}) {
      writers::WfzBankRegion r = Region(0);
      r.priority = static_cast<int8_t>(p == 128 ? 0 : p);
      bank.regionSets.push_back({r});
    }
    const int32_t res = rig.Open(bank);
    auto play = [&](int prio, int32_t set) {
      return prio == 128 ? wfzSndPlayWave(res, 0, 1) : wfzSndPlayRgn(res, set, 60, 1);
    };
    const int32_t older = play(c.occupant, 0);
    wfzSysUpdate(kStep);
    const int32_t younger = play(c.occupant, 0);
    wfzSysUpdate(kStep);
    rig.Printed();
    const int32_t late = play(c.newcomer, 1);
    wfzSysUpdate(kStep);
    const std::string printed = rig.Printed();
    EXPECT_EQ(wfzPortFindNote(PortOf(late), 0), c.steals ? 3 : 0);
    if (c.steals) {
      // The oldest of the candidates loses its voice and its note.
      EXPECT_EQ(wfzPortFindNote(PortOf(older), 0), 0);
      EXPECT_EQ(wfzPortFindNote(PortOf(younger), 0), 3);
    } else {
      EXPECT_NE(printed.find("empty port voice\n"), std::string::npos) << printed;
      EXPECT_EQ(wfzPortFindNote(PortOf(older), 0), 3);
    }
  }
}

TEST(WfzVoiceTable, RoundRobinKeysAndStealNotices) {
  wfztest::Library lib;
  ASSERT_EQ(wfzVoiceSetup(6), 1);
  wfzVoiceSetGroup(3, 2, 3);  // records 2..4
  EXPECT_EQ(wfzVoiceAlloc(3, 10, 0), 2);
  EXPECT_EQ(wfzVoiceAlloc(3, 10, 0), 3);
  wfzVoiceGet(2)->flags = 0;  // freed: the search goes on from 4 and wraps
  EXPECT_EQ(wfzVoiceAlloc(3, 10, 77), 4);
  EXPECT_EQ(wfzVoiceAlloc(3, 10, 0), 2);
  // The key finds its record even when busy; a notice hears of the theft.
  static int32_t noticed = -1;
  wfzVoiceSetSteal(4, [](int32_t v, void*) { noticed = v; }, nullptr);
  EXPECT_EQ(wfzVoiceAlloc(3, 10, 77), 4);
  EXPECT_EQ(noticed, 4);
  // A key no record holds looks for a free voice; none: steal or refuse.
  EXPECT_EQ(wfzVoiceAlloc(3, -1, 55), -1);
  EXPECT_EQ(wfzVoiceAlloc(3, 11, 55), -1);  // every voice is more important
  EXPECT_EQ(wfzVoiceAlloc(3, 10, 55), 4);  // equal ages: the last candidate
  EXPECT_EQ(wfzVoiceAlloc(0, 0, 0), -1);   // group 0 is empty
  EXPECT_EQ(wfzVoiceAlloc(9, 0, 0), -1);
  EXPECT_EQ(wfzVoiceGetFlags(99), 0);
  // Without a back end the hooks refuse and do nothing.
  WfzVoiceStart s{};
  EXPECT_EQ(wfzVoiceBackAlloc(&s), -1);
  wfzVoiceBackCommand(0, kWfzVoiceStop);
  wfzVoiceRelease();
}

TEST(WfzPort, ChannelParametersAreKeptInRange) {
  wfztest::Library lib;
  const int32_t port = wfzPortAlloc(kWfzPortMidi, -1);
  ASSERT_GE(port, 0);
  struct Case {
    int32_t param, value;
    uint8_t WfzMidiChannel::*field;
    uint8_t stored;
  } cases[] = {
      {kWfzMidiBank, 9, &WfzMidiChannel::bank, 3},          {kWfzMidiBank, -2, &WfzMidiChannel::bank, 0},
      {kWfzMidiBank, 2, &WfzMidiChannel::bank, 2},          {kWfzMidiProgram, -5, &WfzMidiChannel::program, 0},
      {kWfzMidiProgram, 17, &WfzMidiChannel::program, 17},  {kWfzMidiVolume, 127, &WfzMidiChannel::volume, 128},
      {kWfzMidiVolume, 100, &WfzMidiChannel::volume, 100},  {kWfzMidiExpression, 127, &WfzMidiChannel::expression, 128},
      {kWfzMidiPan, 127, &WfzMidiChannel::pan, 128},        {kWfzMidiPan, 0, &WfzMidiChannel::pan, 0},
      {kWfzMidiBend, 127, &WfzMidiChannel::bend, 128},      {kWfzMidiBend, 3, &WfzMidiChannel::bend, 3},
  };
  for (const Case& c : cases) {
    const int32_t r[] = {kWfzPortChannelParam, 5, c.param, c.value};
    wfzPortCommand(port, r);
    EXPECT_EQ(wfzPortGetChannel(port, 5)->*c.field, c.stored) << c.param << " " << c.value;
  }
  const int32_t other[] = {kWfzPortChannelParam, 5, 6, 1};  // not a parameter
  wfzPortCommand(port, other);
  const int32_t reset[] = {kWfzPortChannelReset, 5};
  wfzPortCommand(port, reset);
  const WfzMidiChannel* ch = wfzPortGetChannel(port, 5);
  EXPECT_EQ(ch->bank + ch->program, 0);
  EXPECT_EQ(ch->volume, 128);
  EXPECT_EQ(ch->expression, 128);
  EXPECT_EQ(ch->pan, 64);
  EXPECT_EQ(ch->bend, 64);
  EXPECT_EQ(wfzPortGetChannel(port, 16), nullptr);
  wfzPortFree(port);
}

TEST(WfzPort, BadPortsAndUnknownCodes) {
  Rig rig;
  const int32_t r[] = {kWfzPortStopAll};
  wfzPortCommand(7, r);
  EXPECT_NE(rig.Printed().find("wfzPortCommand unknown ID (7)\n"), std::string::npos);
  EXPECT_EQ(wfzPortGetStatus(7), 0u);
  EXPECT_EQ(wfzPortFindNote(7, 0), -1);
  wfzPortFree(7);
  EXPECT_EQ(rig.Printed(), "");  // freeing is silent
  const int32_t port = wfzPortAlloc(kWfzPortPlain, -1);
  EXPECT_EQ(wfzPortGetStatus(port), kWfzPortInUse);
  const int32_t unknown[] = {13, 0, 0, 0, 0, 0};
  wfzPortCommand(port, unknown);
  EXPECT_EQ(rig.Printed(), "");
}

TEST(WfzPort, NoteWithOneEndedVoiceIsFreedWhileTheOtherSounds) {
  Rig rig(4);
  writers::WfzBank bank;
  bank.waves.push_back(Wave("st", 2));
  const int32_t res = rig.Open(bank);
  const int32_t id = wfzSndPlayWave(res, 0, 0);
  wfzSysUpdate(kStep);
  rig.Take();
  wfzRecSetFlags(1, kWfzVoiceSounding | kWfzVoiceEnded);
  EXPECT_TRUE(wfzVoiceGetFlags(0) & kWfzVoiceSounding);
  wfzSysUpdate(kStep);
  EXPECT_EQ(rig.Take(), (Lines{"1 0 stop", "1 0 free", "1 1 stop", "1 1 free"}));
  EXPECT_EQ(wfzResRegCount(res), 1);  // the sound's own use is all that is left
  wfzSysUpdate(kStep);                // the sound sees its port silent and ends
  EXPECT_EQ(wfzSndGetStatus(id), 0u);
  EXPECT_EQ(wfzResRegCount(res), 0);
}

TEST(WfzPort, VolumeChangedDuringAPauseAppliesOnResume) {
  Rig rig;
  writers::WfzBank bank;
  bank.waves.push_back(Wave("w"));
  const int32_t res = rig.Open(bank);
  const int32_t id = wfzSndPlayWave(res, 0, 1);
  wfzSysUpdate(kStep);
  rig.Take();
  wfzSndPause(id, 1);
  EXPECT_TRUE(wfzSndGetStatus(id) & kWfzSndPaused);
  wfzSysUpdate(kStep);
  EXPECT_EQ(rig.Take(), (Lines{"1 0 pause"}));
  wfzSndSetVolume(id, 64, 64);
  wfzSysUpdate(kStep);
  EXPECT_EQ(rig.Take(), Lines{});
  wfzSndPause(id, 0);
  wfzSysUpdate(kStep);
  // Volume 64 is 2048: squared 1024, times the centre's 2896.
  const int side = 2896 * wfztest::Square(2048) >> 12;
  EXPECT_EQ(rig.Take(), (Lines{"3 0 resume", "3 0 level " + std::to_string(side) + " " + std::to_string(side),
                               "3 0 effect " + std::to_string(side) + " " + std::to_string(side)}));
}

TEST(WfzPort, OverlappingLayersStartOneNoteEach) {
  Rig rig(8);
  writers::WfzBank bank;
  bank.waves.push_back(Wave("a", 1, 22050));
  bank.waves.push_back(Wave("b", 1, 32000));
  struct Layer {
    int8_t lo, hi;
    uint8_t root;
    int8_t fine;
    int16_t scale, level, pan, dry, wet;
    uint32_t env1, env2, wave;
  } layers[] = {
      {0, 127, 60, 0, 4096, 4096, 0, 4096, 0, 0x80FF, 0x9FC3, 0},
      {50, 70, 48, 10, 2048, 2000, 1024, 3000, 1000, 0x1234, 0x5678, 1},
      {64, 64, 64, -20, 8192, 1000, -512, 100, 4096, 7, 9, 0},
      {65, 127, 60, 0, 4096, 4096, 0, 4096, 0, 1, 1, 0},  // does not cover 64
  };
  std::vector<writers::WfzBankRegion> set;
  for (const Layer& l : layers) {
    writers::WfzBankRegion r = Region(l.wave);
    r.lowKey = l.lo;
    r.highKey = l.hi;
    r.rootKey = l.root;
    r.fineTune = l.fine;
    r.pitchScale = l.scale;
    r.level = l.level;
    r.pan = l.pan;
    r.dry = l.dry;
    r.wet = l.wet;
    r.envelope1 = l.env1;
    r.envelope2 = l.env2;
    set.push_back(r);
  }
  bank.regionSets.push_back(set);
  const int32_t res = rig.Open(bank);
  const int key = 64;
  const int32_t id = wfzSndPlayRgn(res, 0, key, 1);
  wfzSysUpdate(kStep);
  const auto envelopes = rig.Commands(kWfzVoiceEnvelope);
  ASSERT_EQ(envelopes.size(), 3u);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const Layer& l = layers[n];
    WfzNoteInfo info;
    ASSERT_EQ(wfzPortGetNote(PortOf(id), n, &info), 1);  // oldest first: layer order
    const int rate = l.wave == 0 ? 22050 : 32000;
    const int base = rate * 4096 / 44100;
    const int pitch = (((base * l.scale) >> 12) * wfzSysPitchToRatio((key - l.root) * 128 + l.fine)) >> 12;
    EXPECT_EQ(info.pitchBase, pitch);
    EXPECT_EQ(info.level, (4096 * l.level) >> 12);
    EXPECT_EQ(info.pan, l.pan);
    EXPECT_EQ(info.dry, l.dry);
    EXPECT_EQ(info.wet, l.wet);
    EXPECT_EQ(envelopes[n].voice, info.voices[0]);
    EXPECT_EQ(static_cast<uint32_t>(envelopes[n].a), l.env1);
    EXPECT_EQ(static_cast<uint32_t>(envelopes[n].b), l.env2);
    bool sentPitch = false;
    for (const WfzRecCall& c : rig.Commands(kWfzVoicePitch, info.voices[0])) sentPitch = c.a == pitch;
    EXPECT_TRUE(sentPitch);
  }
  EXPECT_EQ(wfzPortGetNote(PortOf(id), 3, nullptr), 0);
}

// Three layers on two voices: the third steals the second's voice, whose
// notice frees the first in the middle of the allocation; the command then
// frees the later layers. Nothing may be left half-freed.
TEST(WfzPort, StealNoticesDuringALayeredStartLeaveNothingBehind) {
  Rig rig(2);
  writers::WfzBank bank;
  bank.waves.push_back(Wave("w"));
  bank.regionSets.push_back({Region(0), Region(0), Region(0)});
  const int32_t res = rig.Open(bank);
  const int32_t id = wfzSndPlayRgn(res, 0, 60, 0);
  wfzSysUpdate(kStep);
  EXPECT_EQ(wfzPortFindNote(PortOf(id), 0), 0);
  EXPECT_EQ(wfzPortCountUnitUsed(), 0);
  for (int v = 0; v < 2; ++v) EXPECT_EQ(wfzVoiceGetFlags(v) & kWfzVoiceBusy, 0) << v;
  EXPECT_EQ(wfzResRegCount(res), 1);  // the sound's own use
  wfzSysUpdate(kStep);
  EXPECT_EQ(wfzSndGetStatus(id), 0u);
  EXPECT_EQ(wfzResRegCount(res), 0);
}

TEST(WfzPort, ReleaseKeysOffAndLetsGoWithTheFlag) {
  Rig rig(4);
  writers::WfzBank bank;
  bank.waves.push_back(Wave("w"));
  bank.regionSets.push_back({Region(0)});
  const int32_t res = rig.Open(bank);
  const int32_t port = wfzPortAlloc(kWfzPortMidi, -1);
  for (int32_t ch : {1, 2}) {
    const int32_t play[] = {kWfzPortPlayRegion, ch << 24 | 60, res, 0, 60, 4096};
    wfzPortCommand(port, play);
  }
  rig.Take();
  const int32_t keyOff[] = {kWfzPortReleaseChannel, 1, 0};
  wfzPortCommand(port, keyOff);
  EXPECT_EQ(rig.Take(), (Lines{"0 0 key-off"}));
  const int32_t letGo[] = {kWfzPortRelease, 2 << 24 | 60, 1};
  wfzPortCommand(port, letGo);
  EXPECT_EQ(rig.Take(), (Lines{"0 1 key-off", "0 1 free"}));
  wfzSysUpdate(kStep);  // the note without voices goes; the keyed-off one sounds on
  EXPECT_EQ(wfzPortFindNote(port, 2 << 24 | 60), 0);
  EXPECT_EQ(wfzPortFindNote(port, 1 << 24 | 60), 3);
  wfzPortFree(port);
  EXPECT_EQ(wfzPortCountUnitUsed(), 0);
  EXPECT_EQ(wfzResRegCount(res), 0);
}

}  // namespace
