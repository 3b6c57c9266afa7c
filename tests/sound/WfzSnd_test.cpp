// Sound handles: levels and their clamps, fades, the request pipeline,
// stopping from the main thread and from others, hold, pan
// representations, bad handles and out-of-range arguments, and full slots.
#include "sound/wfz/WfzSnd.h"

#include <gtest/gtest.h>

#include <thread>

#include "WfzRig.h"
#include "sound/wfz/WfzPort.h"
#include "sound/wfz/WfzSys.h"

namespace {

using wfztest::Region;
using wfztest::Rig;
using wfztest::Wave;
using Lines = std::vector<std::string>;

// Drives sounds through their handles and compares the commands that reach the recording back end,
// the status bits and the printed messages with worked-out values. Most setters change the sound's
// state, and the voice hears of it at the next update, so the usual pattern is to start a sound,
// set something, update and read the recording. Recorded lines read as update, voice, operation,
// with updates counted from 0 in a new Rig. Stops are the exception in timing: from the main
// thread they normally finish within the call, otherwise they wait for an update.
constexpr float kStep = 1.0f / 30.0f;

// The wave is named w and the region r, so a test by name can tell which of the two was started.
writers::WfzBank OneWave() {
  writers::WfzBank bank;
  bank.waves.push_back(Wave("w"));
  bank.regionSets.push_back({Region(0, "r")});
  return bank;
}

// The last levels sent to voice 0 in the last update.
std::pair<int, int> LastLevels(Rig& rig) {
  // The pair -1, -1 stands for no levels command at all, which is how tests see that unchanged
  // levels are not sent again.
  std::pair<int, int> v{-1, -1};
  for (const WfzRecCall& c : rig.Commands(kWfzVoiceLevels, 0)) v = {c.a, c.b};
  return v;
}
// Clears the recording first, so the result belongs to this update alone. Calls recorded earlier
// and not yet read are lost.
std::pair<int, int> Update(Rig& rig, float dt = kStep) {
  wfzRecClear();
  wfzSysUpdate(dt);
  return LastLevels(rig);
}

// Volumes run from -128 to 128 and are scaled by 32, so 200 is clamped to 128 and becomes 4096. A
// negative volume keeps its sign through to the voice.
TEST(WfzSnd, VolumesAreClampedAndScaled) {
  Rig rig;
  const int32_t res = rig.Open(OneWave());
  const int32_t id = wfzSndPlayWave(res, 0, 1);
  EXPECT_EQ(wfzSndGetStatus(id), kWfzSndInUse | kWfzSndPlaying);
  wfzSndSetVolume(id, 200, -300);  // 4096 and -4096
  // A centred sound sends 4096 times the sine of 45 degrees, 2896, to each side.
  EXPECT_EQ(Update(rig), (std::pair{2896, -2896}));
  EXPECT_EQ(wfzSndGetStatus(id), kWfzSndInUse | kWfzSndPlaying | kWfzSndSounding);
  wfzSndSetVolume(id, 128, -128);  // the same values: nothing to send
  EXPECT_EQ(Update(rig), (std::pair{-1, -1}));
  wfzSndSetMasterVolume(64, 128);
  // The master volume goes through Square before it scales the left side. The multiplication binds
  // before the shift, so the product is formed in full and then divided by 4096. The right side
  // stays as it was.
  EXPECT_EQ(Update(rig), (std::pair{2896 * wfztest::Square(2048) >> 12, -2896}));
  // Back to full, so the dry level is the one factor left to see.
  wfzSndSetMasterVolume(128, 128);
  wfzSndSetDry(id, 64);
  const std::pair got = Update(rig);
  EXPECT_EQ(got.first, wfztest::Square(2048) * 2896 >> 12);
}

// The loop repeats the fade's own arithmetic beside it, in the same float steps, so that rounding
// in the sum of the steps falls alike on both.
TEST(WfzSnd, FadeRunsFromTZeroAndEndsAtItsTarget) {
  Rig rig;
  const int32_t res = rig.Open(OneWave());
  const int32_t id = wfzSndPlayWave(res, 0, 1);
  // A position of 1 also means that no fade is running.
  EXPECT_FLOAT_EQ(wfzSndGetFadePos(id), 1.0f);
  wfzSndDoFade(id, -128, 2.0f);
  float elapsed = 0.0f;
  bool reached = false;
  for (int u = 0; u < 70 && !reached; ++u) {
    SCOPED_TRACE(u);
    // Tested before the step is added: the update that ends the fade is the one that starts with
    // the full time elapsed, not the one that reaches it.
    const bool ends = !(elapsed < 2.0f);  // at least 2 s elapsed as the update starts
    const float t = ends ? 1.0f : elapsed / 2.0f;
    // From 4096 down to -4096. At t = 0.5 this gives 4096 - 4096 = 0.
    const int level = 4096 + static_cast<int>(t * (-4096 - 4096));
    if (!ends) elapsed += kStep;
    wfzSysUpdate(kStep);
    // The shift takes the level back to the scale of the calls: 4096 >> 5 is 128 and -4096 >> 5 is
    // -128.
    EXPECT_EQ(wfzSndGetFadeLevel(id), level >> 5);
    if (u == 0) {
      EXPECT_EQ(wfzSndGetFadeLevel(id), 128);  // t = 0 first
    }
    if (ends) {
      EXPECT_EQ(level, -4096);
      // Two seconds are 60 steps. The float sum may fall a little short of 2 after them, so a
      // later update is accepted too.
      EXPECT_GE(u, 60);
      EXPECT_FLOAT_EQ(wfzSndGetFadePos(id), 1.0f);  // no fade runs any more
      reached = true;
    } else {
      // While t is below 1 the product is cut to -8191 at the lowest, so the target is met by the
      // last step and not before.
      EXPECT_NE(level, -4096);
      // The position already counts this update's step, although the level was worked out without
      // it.
      EXPECT_FLOAT_EQ(wfzSndGetFadePos(id), elapsed / 2.0f);
    }
  }
  EXPECT_TRUE(reached);
}

TEST(WfzSnd, FadeWithoutTimeJumpsAndSendsAtOnce) {
  Rig rig;
  const int32_t res = rig.Open(OneWave());
  const int32_t id = wfzSndPlayWave(res, 0, 1);
  // Sends the starting levels, so the next update shows what the fade changed.
  Update(rig);
  wfzSndDoFade(id, 128, 5.0f);
  wfzSndDoFade(id, 64, 0.0f);  // stops the running fade
  // Read before any update: a fade without time sets the level in the call itself.
  EXPECT_EQ(wfzSndGetFadeLevel(id), 64);
  EXPECT_FLOAT_EQ(wfzSndGetFadePos(id), 1.0f);
  const int side = 2896 * wfztest::Square(2048) >> 12;
  EXPECT_EQ(Update(rig), (std::pair{side, side}));  // the levels were worked out at the call
  EXPECT_EQ(Update(rig), (std::pair{-1, -1}));
}

TEST(WfzSnd, StartedAndStoppedBeforeAnUpdateStartsThenFinishesInIt) {
  Rig rig;
  const int32_t res = rig.Open(OneWave());
  // Mode 1 makes a main-thread stop wait for the update, so the sound is still there to be started
  // by it.
  wfzSysSetStopMode(1);  // no stop finishes at once
  const int32_t id = wfzSndPlayWave(res, 0, 1);
  wfzSndStop(id, 0);
  EXPECT_EQ(wfzSndGetStatus(id), 0u);
  wfzSndSetVolume(id, 1, 1);  // the handle died with the stop
  EXPECT_NE(rig.Printed().find("wfzSndSetVolume unknown ID"), std::string::npos);
  wfzSysUpdate(kStep);
  // The start is not skipped: the voice is allocated and keyed on, then stopped and freed, all in
  // update 0.
  EXPECT_EQ(rig.Take(), (Lines{"0 0 alloc", "0 0 key-on", "0 0 stop", "0 0 free"}));
  EXPECT_EQ(wfzSndGetStatus(id), 0u);
  EXPECT_EQ(wfzResRegCount(res), 0);
  // With release the voices are keyed off first.
  const int32_t again = wfzSndPlayWave(res, 0, 1);
  wfzSysUpdate(kStep);
  rig.Take();
  wfzSndStop(again, 1);
  wfzSysUpdate(kStep);
  // Release 1 lets the voices go, to fade out by their envelopes.
  EXPECT_EQ(rig.Take(), (Lines{"2 1 key-off", "2 1 free"}));
}

// A sound whose voice has ended goes by itself without hold. With hold it stays, marked as ended,
// and keeps its slot and its resource use until a stop.
TEST(WfzSnd, HoldKeepsAnEndedSoundUntilItIsStopped) {
  for (int hold : {0, 1}) {
    SCOPED_TRACE(hold);
    Rig rig;
    const int32_t res = rig.Open(OneWave());
    const int32_t id = wfzSndPlayWave(res, 0, hold);
    wfzSysUpdate(kStep);
    // Marks voice 0 as finished on the back end. The news takes two updates to reach the sound:
    // first the port frees the note, then the sound finds the port silent.
    wfzRecSetFlags(0, kWfzVoiceEnded);
    wfzSysUpdate(kStep);  // the port frees the note
    EXPECT_NE(wfzSndGetStatus(id), 0u);
    wfzSysUpdate(kStep);  // the sound sees its port silent
    if (hold) {
      EXPECT_EQ(wfzSndGetStatus(id), kWfzSndInUse | kWfzSndEnded);
      EXPECT_EQ(wfzSndCountUsed(nullptr, 0), 1);
      // More updates must not age a held sound out.
      for (int i = 0; i < 3; ++i) wfzSysUpdate(kStep);
      EXPECT_EQ(wfzSndGetStatus(id), kWfzSndInUse | kWfzSndEnded);
      wfzSndStop(id, 0);
    }
    EXPECT_EQ(wfzSndGetStatus(id), 0u);
    EXPECT_EQ(wfzSndCountUsed(nullptr, 0), 0);
    EXPECT_EQ(wfzResRegCount(res), 0);
  }
}

// Both sounds are held, so neither can leave by itself and the counts show the stops alone.
TEST(WfzSnd, StopFromTheMainThreadIsAtOnceFromAnotherAtTheNextUpdate) {
  Rig rig;
  const int32_t res = rig.Open(OneWave());
  const int32_t a = wfzSndPlayWave(res, 0, 1);
  const int32_t b = wfzSndPlayWave(res, 0, 1);
  wfzSysUpdate(kStep);
  wfzSndStop(a, 0);
  EXPECT_EQ(wfzSndGetStatus(a), 0u);
  std::thread other([&] { wfzSndStop(b, 0); });
  // Joined before the checks, so the request has certainly been made.
  other.join();
  EXPECT_EQ(wfzSndGetStatus(b), 0u);
  // The handle of b already reads as stopped, yet its slot stays taken until the update. The
  // status and the count of used slots can thus disagree for a while.
  EXPECT_EQ(wfzSndCountUsed(nullptr, 0), 1);
  wfzSysUpdate(kStep);
  EXPECT_EQ(wfzSndCountUsed(nullptr, 0), 0);
  EXPECT_EQ(wfzResRegCount(res), 0);
}

// However the stop is only requested, the handle reads as stopped from the
// request on, while its voice is let go at the next update as before.
TEST(WfzSnd, ARequestedStopReadsStoppedAtOnceAndFreesTheVoiceAtTheNextUpdate) {
  struct Way {
    const char* what;
    // A plain function pointer, so the ways capture nothing. Each runs its setup and its stop as
    // one expression.
    void (*stop)(int32_t id);
  };
  const Way ways[] = {
      {"stop mode 1", [](int32_t id) { wfzSysSetStopMode(1), wfzSndStop(id, 0); }},
      {"another thread", [](int32_t id) { std::thread([id] { wfzSndStop(id, 0); }).join(); }},
      {"a stream buffer", [](int32_t id) { wfzSndSetStrBuf(id, nullptr, 64), wfzSndStop(id, 0); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    Rig rig;
    const int32_t res = rig.Open(OneWave());
    const int32_t id = wfzSndPlayWave(res, 0, 1);
    wfzSysUpdate(kStep);
    rig.Take();
    ASSERT_TRUE(wfzSndGetStatus(id) & kWfzSndPlaying);
    way.stop(id);
    EXPECT_EQ(wfzSndGetStatus(id), 0u);
    // A step of zero is enough: the stop waits for an update, not for time to pass.
    wfzSysUpdate(0.0f);  // the update the stop waits for
    EXPECT_EQ(rig.Take(), (Lines{"1 0 stop", "1 0 free"}));
    EXPECT_EQ(wfzSndGetStatus(id), 0u);
    EXPECT_EQ(wfzSndCountUsed(nullptr, 0), 0);
    // The stream buffer of the third way must go along with its sound.
    EXPECT_EQ(wfzBmgCountUsed(nullptr, 0), 0);
  }
}

// One register value names two places half a turn apart, and the one nearer the present pan is
// taken. Each step therefore starts from the pan the step before it left, and the order of the
// calls matters.
TEST(WfzSnd, PanPicksTheNearerRepresentation) {
  Rig rig;
  const int32_t res = rig.Open(OneWave());
  const int32_t id = wfzSndPlayWave(res, 0, 1);
  Update(rig);
  wfzSndSetPr2Pan(id, -0.25f);  // 0.375 or 0.875 a turn; 0.875 is nearer 0: fully left
  EXPECT_EQ(Update(rig), (std::pair{4096, 0}));
  wfzSndSetPr2Pan(id, 0.25f);  // 0.125 or 0.625, both a quarter from 0.875: the plain one
  EXPECT_EQ(Update(rig), (std::pair{0, 4096}));
  wfzSndSetPr2Pan(id, -0.2f);  // 0.4 or 0.9; 0.9 is nearer 0.125 round the circle
  // The negative value maps to (1 - 0.2) / 2 = 0.4 of a turn, and half a turn more is 0.9. At 8192
  // units a turn that is 7372.8, cut to 7372. The long decimal is 0.2f as a double, so the
  // rounding matches.
  const int p = static_cast<int>((1.0 - 0.2000000029802322) * 0.5 * 8192 + 0.5 * 8192);
  EXPECT_EQ(p, 7372);
  // The sine arguments take half the pan units, 4096 a turn. The two sides sit 1024 apart, a
  // quarter turn, so one is at its peak when the other is at zero.
  EXPECT_EQ(Update(rig), (std::pair{wfztest::Sine((p >> 1) + 1536), wfztest::Sine((p >> 1) + 512)}));
  wfzSndSetPr2Pan(id, 0.0f);  // 0 or 0.5: 0 is nearer 0.9
  EXPECT_EQ(Update(rig), (std::pair{2896, 2896}));
  wfzSndSetPr2Pan(id, 0.0f);  // the same register value again: nothing changes
  EXPECT_EQ(Update(rig), (std::pair{-1, -1}));
}

// A ratio of 1 is 4096 in the register. 9 would be 36,864, past the 16-bit limit, and gives
// 32,767; 1e30 fits no integer, so it has to be limited before the conversion. A negative ratio
// passes through.
TEST(WfzSnd, PitchRatiosSaturateToTheRegister) {
  struct Case {
    float ratio;
    int pitch;
  } cases[] = {{2.0f, 8192}, {0.5f, 2048}, {9.0f, 32767}, {1e30f, 32767}, {-1.0f, -4096}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    Rig rig;
    const int32_t id = wfzSndPlayWave(rig.Open(OneWave()), 0, 1);
    wfzSndSetPitch(id, c.ratio);
    wfzSysUpdate(kStep);
    const auto pitch = rig.Commands(kWfzVoicePitch, 0);
    ASSERT_EQ(pitch.size(), 1u);
    EXPECT_EQ(pitch[0].a, c.pitch);
  }
}

// An operation on an unknown handle prints its own name and the handle, and a getter returns a
// neutral value: 0, a null pointer, or -1 for a bank.
TEST(WfzSnd, BadHandlesNameTheOperationAndChangeNothing) {
  Rig rig;
  const int32_t res = rig.Open(OneWave());
  const int32_t live = wfzSndPlayWave(res, 0, 1);
  wfzSysUpdate(kStep);
  // Empties the printed text, so each message found below comes from the call just made.
  rig.Printed();
  const int32_t bad = 17;
  struct Case {
    const char* op;
    std::function<void()> call;
  } cases[] = {
      {"Stop", [&] { wfzSndStop(bad, 0); }},
      {"Release", [&] { wfzSndRelease(bad); }},
      {"Pause", [&] { wfzSndPause(bad, 1); }},
      {"SetVolume", [&] { wfzSndSetVolume(bad, 1, 1); }},
      {"SetPr2Pan", [&] { wfzSndSetPr2Pan(bad, 0.1f); }},
      {"SetDry", [&] { wfzSndSetDry(bad, 1); }},
      {"SetWet", [&] { wfzSndSetWet(bad, 1); }},
      {"SetPitch", [&] { wfzSndSetPitch(bad, 2.0f); }},
      {"SetSpeed", [&] { wfzSndSetSpeed(bad, 2.0f); }},
      {"SetChannelVolume", [&] { wfzSndSetChannelVolume(bad, 0, 1); }},
      {"GetChannelVolume", [&] { EXPECT_EQ(wfzSndGetChannelVolume(bad, 0), 0); }},
      {"DoFade", [&] { wfzSndDoFade(bad, 0, 1.0f); }},
      {"GetFadeLevel", [&] { EXPECT_EQ(wfzSndGetFadeLevel(bad), 0); }},
      {"GetFadePos", [&] { EXPECT_EQ(wfzSndGetFadePos(bad), 0.0f); }},
      {"SetReg", [&] { wfzSndSetReg(bad, 0, 1); }},
      {"GetReg", [&] { EXPECT_EQ(wfzSndGetReg(bad, 0), 0); }},
      {"SetBank", [&] { wfzSndSetBank(bad, 0, 1); }},
      {"GetBank", [&] { EXPECT_EQ(wfzSndGetBank(bad, 0), -1); }},
      {"GetName", [&] { EXPECT_EQ(wfzSndGetName(bad), nullptr); }},
      {"GetPlayInfo", [&] { EXPECT_EQ(wfzSndGetPlayInfo(bad, nullptr, nullptr, nullptr, nullptr, nullptr), 0); }},
      {"SetMarkerCallback", [&] { EXPECT_EQ(wfzSndSetMarkerCallback(bad, nullptr), nullptr); }},
      {"GetMarkerCallback", [&] { EXPECT_EQ(wfzSndGetMarkerCallback(bad), nullptr); }},
      {"SetStrBuf", [&] { wfzSndSetStrBuf(bad, nullptr, 64); }},
      {"SetStrBufCB", [&] { wfzSndSetStrBufCB(bad, nullptr, 64, nullptr); }},
      {"WriteStrData", [&] { EXPECT_EQ(wfzSndWriteStrData(bad, "ab", 2), 0); }},
      {"WriteStrTerm", [&] { wfzSndWriteStrTerm(bad); }},
      {"GetStrFreeSize", [&] { EXPECT_EQ(wfzSndGetStrFreeSize(bad), 0); }},
      {"GetStrDataSize", [&] { EXPECT_EQ(wfzSndGetStrDataSize(bad), 0); }},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(rig.Printed().find("wfzSnd" + std::string(c.op) + " unknown ID (17)\n") == std::string::npos, false)
        << c.op;
  }
  EXPECT_EQ(wfzSndGetStatus(bad), 0u);
  EXPECT_EQ(rig.Printed(), "");  // the status is asked silently
  // Starts a new recording, so that a command sent to the live voice on behalf of a bad handle
  // would show in the next update.
  wfzRecClear();
  wfzSysUpdate(kStep);
  EXPECT_EQ(rig.Take(), Lines{});  // the live sound saw none of it
  EXPECT_EQ(wfzSndGetStatus(live), kWfzSndInUse | kWfzSndPlaying | kWfzSndSounding);
}

// The valid ranges are channels 0 to 15, registers 0 to 7, banks 0 to 3 and global registers 0 to
// 31. The tests take the first index past one end of each.
TEST(WfzSnd, RangesOfChannelsRegistersAndBanks) {
  Rig rig;
  const int32_t res = rig.Open(OneWave());
  const int32_t id = wfzSndPlayWave(res, 0, 1);
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { wfzSndSetChannelVolume(id, 16, 1); }, "out of range channel (16)\n"},
      {[&] { EXPECT_EQ(wfzSndGetChannelVolume(id, -1), 0); }, "out of range channel (-1)\n"},
      {[&] { wfzSndSetReg(id, 8, 1); }, "out of range regster (8)\n"},
      {[&] { EXPECT_EQ(wfzSndGetReg(id, -1), 0); }, "out of range regster (-1)\n"},
      {[&] { EXPECT_EQ(wfzSndGetBank(id, 4), -1); }, "out of range regster (4)\n"},
      {[&] { wfzSndSetGlobalReg(32, 1); }, "out of range reg (32)\n"},
      {[&] { EXPECT_EQ(wfzSndGetGlobalReg(-1), 0); }, "out of range reg (-1)\n"},
  };
  for (const Case& c : cases) {
    c.call();
    const std::string printed = rig.Printed();
    // The text is compared letter by letter, including the spelling "regster", so changing a
    // message means changing its row here.
    EXPECT_NE(printed.find(c.message), std::string::npos) << c.message << printed;
  }
  // Channel volumes are clamped to 0 to 128 and, unlike the sound's volume, have no negative side.
  // Registers keep their value as given.
  wfzSndSetChannelVolume(id, 15, 300);
  EXPECT_EQ(wfzSndGetChannelVolume(id, 15), 128);
  wfzSndSetChannelVolume(id, 0, -3);
  EXPECT_EQ(wfzSndGetChannelVolume(id, 0), 0);
  wfzSndSetReg(id, 7, -99);
  EXPECT_EQ(wfzSndGetReg(id, 7), -99);
  wfzSndSetGlobalReg(31, 5);
  EXPECT_EQ(wfzSndGetGlobalReg(31), 5);
  EXPECT_EQ(wfzSndGetBank(id, 3), res);  // copied from the resource
  wfzSndSetBank(id, 3, 9);
  EXPECT_EQ(wfzSndGetBank(id, 3), 9);
  int32_t kind, r, i1, i2, hold;
  EXPECT_EQ(wfzSndGetPlayInfo(id, &kind, &r, &i1, &i2, &hold), 1);
  // Folds four results into one number: kind 0, the resource, index 0 and hold 1. With resource 2
  // the sum is 201.
  EXPECT_EQ(kind * 1000 + r * 100 + i1 * 10 + hold, res * 100 + 1);
  EXPECT_STREQ(wfzSndGetName(id), "w");
}

// The one slot is taken by the first sound. The second start must return the use it took on the
// resource, or the count would read 2.
TEST(WfzSnd, NoFreeSlotGivesTheResourceUseBack) {
  Rig rig(8, "wfz-snd-nslot=1");
  const int32_t res = rig.Open(OneWave());
  ASSERT_GE(wfzSndPlayRgn(res, 0, 60, 1), 0);
  rig.Printed();
  EXPECT_EQ(wfzSndPlayRgn(res, 0, 61, 1), -1);
  EXPECT_NE(rig.Printed().find("empty sound slot (" + std::to_string(res) + ",0,61)\n"), std::string::npos);
  EXPECT_EQ(wfzResRegCount(res), 1);
  EXPECT_EQ(wfzSndPlayWave(res + 5, 0, 1), -1);
  EXPECT_NE(rig.Printed().find("unknown res (" + std::to_string(res + 5) + ")\n"), std::string::npos);
}

TEST(WfzSnd, NamesReleaseAndKindsWithoutAPlayer) {
  Rig rig;
  const int32_t res = rig.Open(OneWave());
  // Hold comes before the values for the format. The name built here is that of the region, not of
  // the wave.
  const int32_t byName = wfzSndPlayNameF(res, "%s", 1, "r");
  ASSERT_GE(byName, 0);
  EXPECT_STREQ(wfzSndGetName(byName), "r");
  EXPECT_EQ(wfzSndPlayName(res, "nothing", 1), -1);
  wfzSysUpdate(kStep);
  rig.Take();
  wfzSndRelease(byName);
  // The released bit is set by the call, while the key-off goes out with the next update.
  EXPECT_TRUE(wfzSndGetStatus(byName) & kWfzSndReleased);
  wfzSysUpdate(kStep);
  EXPECT_EQ(rig.Take(), (Lines{"1 0 key-off"}));
  wfzSndStopName("r", 0);
  EXPECT_EQ(wfzSndGetStatus(byName), 0u);
  // A stream sequence without a stream buffer starts no track and ends at once.
  const int32_t seq = wfzSndPlayStr(1, 480, 0);
  ASSERT_GE(seq, 0);
  EXPECT_STREQ(wfzSndGetName(seq), "WFZ_SEQ_STR");
  wfzSysUpdate(kStep);
  EXPECT_EQ(wfzSndGetStatus(seq), 0u);
}

// The start itself succeeds and returns a handle, because the port is not asked for until the
// first update.
TEST(WfzSnd, ASoundThatFindsNoPortEndsAtItsFirstUpdate) {
  for (int hold : {0, 1}) {
    SCOPED_TRACE(hold);
    Rig rig(8, "wfz-port-nslot=0");
    const int32_t res = rig.Open(OneWave());
    const int32_t id = wfzSndPlayWave(res, 0, hold);
    rig.Printed();
    wfzSysUpdate(kStep);
    EXPECT_NE(rig.Printed().find("empty port slot\n"), std::string::npos);
    EXPECT_EQ(wfzSndGetStatus(id), hold ? kWfzSndInUse | kWfzSndEnded : 0u);
    // The expected count is hold itself: a held sound keeps its one use of the resource, the other
    // has given it back.
    EXPECT_EQ(wfzResRegCount(res), hold);
  }
}

TEST(WfzSnd, MarkersAndStreamData) {
  Rig rig;
  const int32_t id = wfzSndPlayStr(1, 480, 1);
  static int32_t got[2];
  // The setter returns the callback it replaces, which is null the first time. The results go to a
  // static array because the lambda may not capture.
  EXPECT_EQ(wfzSndSetMarkerCallback(id, [](int32_t s, int32_t v) { got[0] = s, got[1] = v; }), nullptr);
  // The callback runs inside this call, so its results are there without an update.
  wfzSndCallMarker(id, 42);
  EXPECT_EQ(got[0], id);
  EXPECT_EQ(got[1], 42);
  wfzSndSetStrBuf(id, nullptr, 64);
  EXPECT_EQ(wfzSndGetStrFreeSize(id), 64);
  EXPECT_EQ(wfzSndWriteStrData(id, "abcdef", 6), 6);
  EXPECT_EQ(wfzSndGetStrDataSize(id), 6);
  wfzSndWriteStrTerm(id);
  wfzSndStop(id, 0);  // a sound with stream data stops at the next update
  EXPECT_EQ(wfzSndGetStatus(id), 0u);
  // The handle is dead, but the buffer lives on until the update that carries out the stop.
  EXPECT_EQ(wfzBmgCountUsed(nullptr, 0), 1);
  wfzSysUpdate(kStep);
  EXPECT_EQ(wfzSndGetStatus(id), 0u);
  EXPECT_EQ(wfzBmgCountUsed(nullptr, 0), 0);
}

TEST(WfzSnd, StopAllAndByResource) {
  Rig rig;
  const int32_t a = rig.Open(OneWave()), b = rig.Open(OneWave());
  for (int i = 0; i < 2; ++i) {
    wfzSndPlayWave(a, 0, 1);
    wfzSndPlayWave(b, 0, 1);
  }
  wfzSysUpdate(kStep);
  wfzSndStopRes(a, 0);
  // Stopping by resource takes both sounds of a and leaves both of b, though they were started in
  // turn.
  EXPECT_EQ(wfzSndCountUsed(nullptr, 0), 2);
  EXPECT_EQ(wfzResRegCount(a), 0);
  wfzSndStopAll(0);
  EXPECT_EQ(wfzSndCountUsed(nullptr, 0), 0);
  EXPECT_EQ(wfzPortCountUnitUsed(), 0);
}

}  // namespace
