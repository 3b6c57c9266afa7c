// The library's sequence language: typed values, omitted values, random
// values, register arithmetic, loops, jumps, holds, sub-tracks, parameters
// through the parameter table, broadcasts, waits on notes, leaving loops
// and the message guard. Sequences run at 1000 ticks a second.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "WfzSeqRig.h"

namespace {

using wfztest::Bytes;
using wfztest::KeyOns;
using wfztest::Lang;
using wfztest::Rig;
using wfztest::SeqBank;
using wfztest::Track;

// Length of one library update. The endless-loop test below counts it as 33,333 us, which is about
// 33 ticks at 1000 ticks a second.
constexpr float kStep = wfztest::kSeqStep;

// The last argument stays 0 here, and the tests then expect the status to fall to 0 once the sound
// is over. Tests that read a sound after its end pass 1 themselves and still find its registers or
// its ended flag.
int32_t Play(int32_t res, int32_t number = 0) { return wfzSndPlaySeq(res, 0, number, 0); }

// 0xE0 into global register 0, then the end: what `value` reads as.
int32_t Read(const Bytes& value) {
  // A value starts with a byte whose high nibble is the type. For numbers and registers the low
  // nibble counts the digit bytes that follow, two decimal digits in each. So 02 01 00 is 100, 12
  // 01 00 is -100, and 30 is global register 0 with no digit bytes at all.
  Rig rig;
  Bytes data{0xE0, 0x30};
  data.insert(data.end(), value.begin(), value.end());
  data.push_back(0xFF);
  const int32_t res = rig.Open(SeqBank({Lang(data)}));
  // The -7 tells a value that reads as 0 from a message that stored nothing, which would leave the
  // -7 in place.
  wfzSndSetGlobalReg(0, -7);
  Play(res);
  wfzSysUpdate(kStep);
  return wfzSndGetGlobalReg(0);
}

TEST(WfzSeqLang, ValuesOfEveryType) {
  struct Case {
    Bytes value;
    int32_t expected;
  } cases[] = {
      {{0x02, 0x01, 0x00}, 100},
      {{0x12, 0x01, 0x00}, -100},
      {{0x00}, 0},
      {{0x03, 0x01, 0x23, 0x45}, 12345},
      {{0xFF}, 0},                                // omitted: the default
      {{0x05, 0x42, 0x94, 0x96, 0x72, 0x96}, 0},  // 2^32 wraps to 0
      {{0x15, 0x21, 0x47, 0x48, 0x36, 0x48}, INT_MIN},
      {{0x50}, 0},  // unknown type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(Read(c.value), c.expected);
  }
  // Fifteen bytes of nines wrap in 32 bits.
  uint32_t nines = 0;
  // The expected value is built in unsigned arithmetic, where overflow is defined as wrapping
  // modulo 2^32. Fifteen digit bytes hold 30 nines, hence 30 rounds.
  for (int i = 0; i < 30; ++i) nines = nines * 10u + 9u;
  Bytes fifteen{0x0F};
  fifteen.insert(fifteen.end(), 15, 0x99);
  EXPECT_EQ(Read(fifteen), static_cast<int32_t>(nines));
}

// The E1 to E8 rows store a op b in the destination register. Operands are decimal digits, so 0x12
// is 12 and 0x10 is 10: and gives 8, or gives 14, xor gives 6. The multiply row is 2^30 x 2 =
// 2^31, which wraps to INT_MIN.
TEST(WfzSeqLang, RegistersAndArithmetic) {
  struct Case {
    const char* what;
    Bytes message;
    int32_t expected;
  } cases[] = {
      {"add", {0xE1, 0x30, 0x02, 0x01, 0x00, 0x01, 0x05}, 105},
      {"subtract", {0xE2, 0x30, 0x01, 0x05, 0x02, 0x01, 0x00}, -95},
      {"multiply wraps", {0xE3, 0x30, 0x05, 0x10, 0x73, 0x74, 0x18, 0x24, 0x01, 0x02}, INT_MIN},
      {"divide", {0xE4, 0x30, 0x02, 0x01, 0x00, 0x01, 0x07}, 14},
      {"divide by 0 is by 1", {0xE4, 0x30, 0x02, 0x01, 0x00, 0x00}, 100},
      {"INT_MIN / -1 wraps", {0xE4, 0x30, 0x15, 0x21, 0x47, 0x48, 0x36, 0x48, 0x11, 0x01}, INT_MIN},
      {"modulo", {0xE5, 0x30, 0x02, 0x01, 0x00, 0x01, 0x07}, 2},
      {"modulo 0 is modulo 1", {0xE5, 0x30, 0x02, 0x01, 0x00, 0x00}, 0},
      {"and", {0xE6, 0x30, 0x01, 0x12, 0x01, 0x10}, 8},
      {"or", {0xE7, 0x30, 0x01, 0x12, 0x01, 0x10}, 14},
      {"xor", {0xE8, 0x30, 0x01, 0x12, 0x01, 0x10}, 6},
      {"a register as a value", {0xE0, 0x30, 0x41, 0x03}, 33},
      {"a kind 5 destination does nothing", {0xE0, 0x50, 0x01, 0x12}, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    Bytes data = c.message;
    data.push_back(0xFF);
    const int32_t res = rig.Open(SeqBank({Lang(data)}));
    wfzSndSetGlobalReg(0, -7);
    // Feeds the "register as a value" row, whose operand 41 03 reads register 3. The other rows
    // ignore it.
    wfzSndSetGlobalReg(3, 33);
    Play(res);
    wfzSysUpdate(kStep);
    EXPECT_EQ(wfzSndGetGlobalReg(0), c.expected);
  }
  // Registers 32..39 are the sound's own; a global index of 32 is refused.
  Rig rig;
  // Three assignments: register 33 = 42, then global register 32 = 1, which is refused with a
  // printed line, then global register 0 = register 33. The 42 arriving in global register 0 shows
  // that the track carries on after the refusal.
  const int32_t res = rig.Open(
      SeqBank({Lang({0xE0, 0x41, 0x33, 0x01, 0x42, 0xE0, 0x31, 0x32, 0x01, 0x01, 0xE0, 0x30, 0x41, 0x33, 0xFF})}));
  const int32_t id = wfzSndPlaySeq(res, 0, 0, 1);
  wfzSysUpdate(kStep);
  // The sound's own registers are indexed from 0 here but from 32 in the language, so index 1 is
  // register 33.
  EXPECT_EQ(wfzSndGetReg(id, 1), 42);
  EXPECT_EQ(wfzSndGetGlobalReg(0), 42);
  EXPECT_NE(rig.Printed().find("out of range reg (32)\n"), std::string::npos);
}

TEST(WfzSeqLang, RandomValuesStayOnTheirGrid) {
  // Static so that the lambdas below can append to it without a capture.
  static std::vector<int32_t> got;
  struct Case {
    Bytes value;
    int32_t lo, hi, step;
  } cases[] = {
      {{0x20, 0x02, 0x02, 0x00, 0x02, 0x01, 0x00, 0x01, 0x05}, 100, 200, 5},  // a > b
      {{0x20, 0x00, 0x01, 0x09, 0x01, 0x01}, 0, 9, 1},
      {{0x20, 0x11, 0x03, 0x01, 0x03, 0x00}, -3, 3, 1},
      {{0x20, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x01, 0x05}, 100, 100, 1},  // lo = hi
      {{0x20, 0x15, 0x21, 0x47, 0x48, 0x36, 0x48, 0x05, 0x21, 0x47, 0x48, 0x36, 0x47, 0x00}, INT_MIN, INT_MAX, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    Rig rig;
    // 64 times: register 0 = the value, then a marker with it.
    Bytes data{0xF3, 0x01, 0x63, 0xE0, 0x30};
    // The value's bytes go straight after the destination, so a step written as 00 is still a
    // value of 0. The rows with that step expect a grid of 1.
    data.insert(data.end(), c.value.begin(), c.value.end());
    for (uint8_t b : {0xF9, 0x30, 0xF4, 0xFF}) data.push_back(b);
    const int32_t res = rig.Open(SeqBank({Lang(data)}));
    const int32_t id = Play(res);
    wfzSndSetMarkerCallback(id, [](int32_t, int32_t v) { got.push_back(v); });
    got.clear();
    // The program draws its values inside the update, so both the seed and the marker callback
    // have to be set before it runs.
    wfzSeqSetRandomSeed(77);
    wfzSysUpdate(kStep);
    // A loop count is the number of repeats after the first pass, so a count of 63 gives 64
    // markers. They all arrive in one update because the loop has no wait.
    ASSERT_EQ(got.size(), 64u);
    std::set<int32_t> distinct(got.begin(), got.end());
    // Only the row with equal bounds may give a single value. The fixed seed keeps this check from
    // varying between runs.
    EXPECT_EQ(distinct.size() == 1, c.lo == c.hi);
    for (int32_t v : got) {
      EXPECT_GE(v, c.lo);
      EXPECT_LE(v, c.hi);
      // The subtraction is done in 64 bits because the widest row spans INT_MIN to INT_MAX, a
      // difference of up to 2^32 - 1.
      EXPECT_EQ((int64_t{v} - c.lo) % c.step, 0);
    }
    // The same seed draws the same values.
    const std::vector<int32_t> first = got;
    got.clear();
    wfzSeqSetRandomSeed(77);
    const int32_t again = Play(res);
    wfzSndSetMarkerCallback(again, [](int32_t, int32_t v) { got.push_back(v); });
    wfzSysUpdate(kStep);
    EXPECT_EQ(got, first);
  }
}

// In the first case the byte where the level belongs is the 0xFF that ends the track. It is taken
// as an omitted value, so the level is the message's default of 4096 and not 0.
TEST(WfzSeqLang, AnOmittedValueTakesTheMessagesDefault) {
  for (auto [level, expected] : {std::pair<Bytes, int>{{}, 4096}, std::pair<Bytes, int>{{0x02, 0x20, 0x00}, 2000}}) {
    Rig rig;
    Bytes data{0xD0, 0x00, 0x00, 0x01, 0x60};  // note 0, set 0, key 60
    data.insert(data.end(), level.begin(), level.end());
    data.push_back(0xFF);
    const int32_t id = Play(rig.Open(SeqBank({Lang(data)})));
    wfzSysUpdate(kStep);
    const auto notes = wfztest::Notes(wfztest::PortOf(id));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].level, expected);
  }
}

// A program, the key-ons it makes and a line the library prints (null for
// none to look for).
struct ProgramCase {
  const char* what;
  Bytes data;
  size_t keyOns;
  const char* printed;
};

// A count of n plays the body n + 1 times. In the fifth-loop row four loops of count 1 give 2^4 =
// 16 notes. Had the fifth start been accepted, the four ends would have closed the inner four
// loops and given 3 x 2 x 2 x 2 = 24.
TEST(WfzSeqLang, LoopsRepeatTheirBody) {
  const ProgramCase cases[] = {
      {"count 2", {0xF3, 0x01, 0x02, 0xD4, 0x00, 0x00, 0xF4, 0xFF}, 3, nullptr},
      {"count 1, low bytes skipped", {0x05, 0xF3, 0x01, 0x01, 0x10, 0xD4, 0x00, 0x00, 0xF4, 0xFF}, 2, nullptr},
      // Four loops of count 1; the fifth is refused and its end acts on the fourth.
      {"a fifth loop",
       {0xF3, 0x01, 0x01, 0xF3, 0x01, 0x01, 0xF3, 0x01, 0x01, 0xF3, 0x01, 0x01,
        0xF3, 0x01, 0x02, 0xD4, 0x00, 0x00, 0xF4, 0xF4, 0xF4, 0xF4, 0xFF},
       16,
       "loop overflow\n"},
      {"an end without a start", {0xF4, 0xD4, 0x00, 0x00, 0xFF}, 1, "loop underflow\n"},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    Play(rig.Open(SeqBank({Lang(c.data)})));
    wfzSysUpdate(kStep);
    EXPECT_EQ(KeyOns().size(), c.keyOns);
    const std::string printed = rig.Printed();
    if (c.printed) {
      EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    }
    // The row has five starts and four ends. With one start refused the two match, so no end may
    // be reported as unpaired.
    if (c.keyOns == 16) {
      EXPECT_EQ(printed.find("loop underflow"), std::string::npos);
    }
  }
}

TEST(WfzSeqLang, ACountOf0LoopsForEverAndALoopWithoutWaitEnds) {
  Rig rig;
  // Forever with a wait of 1 ms inside, then forever without a wait.
  const int32_t res = rig.Open(SeqBank(
      {Lang({0xF3, 0x00, 0xD4, 0x00, 0x00, 0xF1, 0x01, 0x01, 0xF4, 0xFF}), Lang({0xF3, 0x00, 0xF0, 0xF4, 0xFF})}));
  const int32_t waits = Play(res, 0);
  const int32_t spins = Play(res, 1);
  wfzSysUpdate(kStep);
  EXPECT_NE(rig.Printed().find("infinity loop !!!\n"), std::string::npos);
  WfzSeqTrackInfo t{};
  // The track without a wait is gone after the first update, so the guard ends it within that
  // update instead of letting it spin on into later ones.
  EXPECT_FALSE(Track(spins, &t));
  wfztest::Updates(29);
  EXPECT_EQ(wfzSndGetStatus(spins), 0u);
  ASSERT_TRUE(Track(waits, &t));
  EXPECT_FALSE(t.ended);
  // A count of 0 is held as 255 and is still 255 after some 967 passes, so an endless loop does
  // not count down.
  EXPECT_EQ(t.loopCount[0], 255);
  // One in the first update, then 33,333 us of 1 ms loops in each of 29.
  EXPECT_GE(KeyOns().size(), 966u);
  // 29 updates of 33.333 ms hold 966.7 passes, and the first pass makes 967.7. The window allows
  // for how the part ticks fall at the update edges.
  EXPECT_LE(KeyOns().size(), 968u);
}

// Targets are byte offsets from the start of the sequence. In the first row F2 01 06 fills offsets
// 0 to 2 and the note 3 to 5, so 6 is the final FF. Offset 7 equals the size, so that jump is
// refused and the track falls through to the note.
TEST(WfzSeqLang, Jumps) {
  const ProgramCase cases[] = {
      {"forward over a note", {0xF2, 0x01, 0x06, 0xD4, 0x00, 0x00, 0xFF}, 0, nullptr},
      {"-1 ends the track", {0xF2, 0x11, 0x01, 0xD4, 0x00, 0x00, 0xFF}, 0, nullptr},
      {"to the data size", {0xF2, 0x01, 0x07, 0xD4, 0x00, 0x00, 0xFF}, 1, "out of range jump (7)\n"},
      {"when a = b", {0xF5, 0x01, 0x01, 0x01, 0x01, 0x01, 0x10, 0xD4, 0x00, 0x00, 0xFF}, 0, nullptr},
      {"not when a = b", {0xF6, 0x01, 0x01, 0x01, 0x01, 0x01, 0x10, 0xD4, 0x00, 0x00, 0xFF}, 1, nullptr},
      {"when a < b", {0xF7, 0x11, 0x01, 0x00, 0x01, 0x09, 0xD4, 0x00, 0x00, 0xFF}, 0, nullptr},
      {"not when a < b", {0xF7, 0x00, 0x00, 0x01, 0x08, 0xD4, 0x00, 0x00, 0xFF}, 1, nullptr},
      {"when a <= b", {0xF8, 0x00, 0x00, 0x01, 0x08, 0xD4, 0x00, 0x00, 0xFF}, 0, nullptr},
      {"an unknown message", {0xFB, 0xD4, 0x00, 0x00, 0xFF}, 0, "unknown SESQ message FB\n"},
      {"a message cut by the end", {0xD4, 0x00}, 0, nullptr},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    const int32_t res = rig.Open(SeqBank({Lang(c.data)}));
    const int32_t id = Play(res);
    wfztest::Updates(2);
    EXPECT_EQ(KeyOns().size(), c.keyOns);
    if (c.printed) {
      EXPECT_NE(rig.Printed().find(c.printed), std::string::npos);
    }
    // A note outlives its track's end message and keeps the sound alive, so the clean-up is
    // checked only where no note was started. By then the sound must have dropped its hold on the
    // bank.
    if (c.keyOns == 0) {
      wfzSysUpdate(kStep);
      EXPECT_EQ(wfzSndGetStatus(id), 0u);
      EXPECT_EQ(wfzResRegCount(res), 0);
    }
  }
}

// The message reads: if global register 0 equals 0, jump to -2. The track stays on it and tests
// the condition again in later updates, where a target of -1 would have ended it.
TEST(WfzSeqLang, AJumpToMinus2HoldsUntilARegisterChanges) {
  Rig rig;
  Play(rig.Open(SeqBank({Lang({0xF5, 0x30, 0x00, 0x11, 0x02, 0xD4, 0x00, 0x00, 0xFF})})));
  wfzSndSetGlobalReg(0, 0);
  wfztest::Updates(10);
  EXPECT_TRUE(KeyOns().empty());
  wfzSndSetGlobalReg(0, 1);
  wfzSysUpdate(kStep);
  ASSERT_EQ(KeyOns().size(), 1u);
  // The first member of a key-on is the number of its update, counted from 0. Ten held updates are
  // 0 to 9, so the note falls in update 10, the one right after the register changed.
  EXPECT_EQ(KeyOns()[0].first, 10u);
}

TEST(WfzSeqLang, SubTracksStartWithTheTopByteRuleAndAreWaitedFor) {
  Rig rig;
  // Track 0 starts sequence 1 as track 5, waits while it lives, then plays;
  // sequence 1 waits 100 ms and ends.
  const int32_t res =
      rig.Open(SeqBank({Lang({0xB0, 0x01, 0x05, 0x00, 0x01, 0x01, 0xB3, 0x01, 0x05, 0xD4, 0x00, 0x00, 0xFF}),
                        Lang({0xF1, 0x02, 0x01, 0x00, 0xFF})}));
  const int32_t id = Play(res);
  wfzSysUpdate(kStep);
  WfzSeqTrackInfo t{};
  ASSERT_TRUE(Track(id, &t, 1));
  // The new id is the 5 from the message plus the parent's top byte, here 0, raised by one:
  // 0x01000005. The later wait message names just 5 and goes through the same rule.
  EXPECT_EQ(t.track, (1 << 24) + 5);
  EXPECT_EQ(t.resource, res);
  EXPECT_EQ(wfzResRegCount(res), 3);  // the sound and both tracks
  for (int update = 0; update < 10 && KeyOns().empty(); ++update) wfzSysUpdate(kStep);
  ASSERT_EQ(KeyOns().size(), 1u);
  EXPECT_FALSE(Track(id, &t, 1));
  // Updates 1 to 3 bring at most 99.999 ms, so a wait of 100 ms cannot be over before update 3.
  EXPECT_GE(KeyOns()[0].first, 3u);
}

TEST(WfzSeqLang, TheSubTrackIdOfATopByteOf255Wraps) {
  Rig rig;
  // Track 0 starts 0xFE000005 + 2^24 = 0xFF000005, which starts 5 + 256 x 2^24 = 5.
  const int32_t res = rig.Open(
      SeqBank({Lang({0xB0, 0x05, 0x42, 0x61, 0x41, 0x28, 0x69, 0x00, 0x01, 0x01, 0xF1, 0x02, 0x10, 0x00, 0xFF}),
               Lang({0xB0, 0x01, 0x05, 0x00, 0x01, 0x02, 0xF1, 0x02, 0x10, 0x00, 0xFF}),
               Lang({0xF1, 0x02, 0x10, 0x00, 0xFF})}));
  const int32_t id = Play(res);
  wfzSysUpdate(kStep);
  std::set<int32_t> ids;
  WfzSeqTrackInfo t{};
  // The index walks the sound's live tracks until Track returns false. The wait of 1000 ticks in
  // each sequence keeps all three alive past this single update.
  for (int n = 0; Track(id, &t, n); ++n) ids.insert(t.track);
  // Ids are signed 32-bit numbers, so 0xFF000005 is expected as a negative value. Raising its top
  // byte from 255 gives 256, which drops out of the 32 bits and leaves 5.
  EXPECT_EQ(ids, (std::set<int32_t>{0, static_cast<int32_t>(0xFF000005u), 5}));
}

TEST(WfzSeqLang, SubTracksAreReleasedByTheirOwnId) {
  // Track 0 starts track 1 (sequence 1, a long note), then releases it.
  for (int message : {0xB1, 0xB2}) {
    SCOPED_TRACE(message);
    Rig rig;
    const int32_t res = rig.Open(SeqBank(
        {Lang({0xB0, 0x01, 0x01, 0x00, 0x01, 0x01, 0xF1, 0x01, 0x50, static_cast<uint8_t>(message), 0x01, 0x01, 0xFF}),
         Lang({0xD4, 0x00, 0x00, 0xF1, 0x02, 0x10, 0x00, 0xFF})}));
    const int32_t id = Play(res);
    wfzSysUpdate(kStep);
    WfzSeqTrackInfo sub{};
    ASSERT_TRUE(Track(id, &sub, 1));
    EXPECT_FALSE(sub.ended);
    // Track 0 waits 50 ticks before the release message, which takes two more updates. The third
    // leaves time for the released track to be removed.
    wfztest::Updates(3);
    EXPECT_EQ(wfztest::Count(kWfzVoiceKeyOff), 1);
    // 0xB1 keys the note off and the track ends when it falls silent; 0xB2
    // also lets go of the voice, so the note and the track go at once.
    bool found = false;
    WfzSeqTrackInfo t{};
    for (int n = 0; Track(id, &t, n); ++n) {
      if (t.track != (1 << 24) + 1) continue;
      found = true;
      EXPECT_TRUE(t.ended);
    }
    // This test never marks the voice as ended, so after 0xB1 the track stays listed as ended
    // while its note dies away. After 0xB2 it must be missing from the list.
    EXPECT_EQ(found, message == 0xB1);
  }
}

TEST(WfzSeqLang, ASequenceThatRestartsItselfAsASubTrackIsBoundedInEachUpdate) {
  Rig rig;
  // Each track starts the same sequence as its sub-track and ends at once.
  const int32_t id = Play(rig.Open(SeqBank({Lang({0xB0, 0x00, 0x00, 0x00, 0xFF})})));
  for (int u = 0; u < 5; ++u) {
    wfzSysUpdate(kStep);
    // The chain would never finish by itself, so the number of units in use has to stay bounded
    // after every update, not just at the end.
    EXPECT_LE(wfzSeqCountUnitUsed(), 32);
  }
  // The bound must not kill the sound: the chain goes on in the next update. The stop then has to
  // free its units at once, with no update in between.
  EXPECT_TRUE(wfzSndGetStatus(id) & kWfzSndPlaying);
  wfzSndStop(id, 0);
  EXPECT_EQ(wfzSeqCountUnitUsed(), 0);
}

// 0xD1 gives the voice a stop command and 0xD2 a key-off, so the two counts show which was sent.
// The value after the note number is the broadcast switch: 0 keeps to the sender's own port, 1
// reaches both sequences.
TEST(WfzSeqLang, NotesStopAndReleaseOnTheirOwnPortOrEveryPortOfTheBank) {
  struct Case {
    const char* what;
    Bytes message;  // sent by sequence 1 while sequence 0 and sequence 1 each hold note 2
    int stops, keyOffs;
  } cases[] = {
      {"stop, own port", {0xD1, 0x01, 0x02, 0x00}, 1, 0},
      {"stop, broadcast", {0xD1, 0x01, 0x02, 0x01, 0x01}, 2, 0},
      {"release, own port", {0xD2, 0x01, 0x02, 0x00}, 0, 1},
      {"release, broadcast", {0xD2, 0x01, 0x02, 0x01, 0x01}, 0, 2},
      {"another note", {0xD2, 0x01, 0x03, 0x01, 0x01}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    Bytes second{0xD4, 0x01, 0x02, 0x00};
    second.insert(second.end(), c.message.begin(), c.message.end());
    for (uint8_t b : {0xF1, 0x02, 0x10, 0x00, 0xFF}) second.push_back(b);
    const int32_t res = rig.Open(SeqBank({Lang({0xD4, 0x01, 0x02, 0x00, 0xF1, 0x02, 0x10, 0x00, 0xFF}), Lang(second)}));
    // Sequence 0 is started first so that its note already sounds when sequence 1 sends its
    // message in the same update. The broadcast rows rely on that.
    Play(res, 0);
    Play(res, 1);
    wfzSysUpdate(kStep);
    EXPECT_EQ(wfztest::Count(kWfzVoiceStop), c.stops);
    EXPECT_EQ(wfztest::Count(kWfzVoiceKeyOff), c.keyOffs);
  }
}

TEST(WfzSeqLang, AParameterChangeTakesItsTimeInTicks) {
  Rig rig;
  // Level 0 over 500 ticks at 1000 ticks a second: a fade of 500 ms.
  const int32_t id =
      Play(rig.Open(SeqBank({Lang({0xD4, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x02, 0x05, 0x00, 0xFF})})));
  wfzSysUpdate(kStep);
  auto notes = wfztest::Notes(wfztest::PortOf(id));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].fades, 1);
  // 16 updates make 533 ms and pass the 500 ms of the fade. 15 would make 499.995 ms and stop just
  // short.
  wfztest::Updates(16);
  notes = wfztest::Notes(wfztest::PortOf(id));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].fades, 0);
  EXPECT_EQ(notes[0].reg[4], 0);
}

// Parameter numbers and note registers follow different layouts. The destination rows fit
// parameter 16 + 8n going to register 12 + 6n for modulator n, so modulator 3 is 40 to 30. A
// destination value d is itself stored as register 4 + d, so 6 becomes 10.
TEST(WfzSeqLang, ParametersMapThroughTheTable) {
  struct Case {
    const char* what;
    Bytes values;  // parameter, value
    int reg;
    int expected;
  } cases[] = {
      {"level", {0x00, 0x01, 0x20}, 4, 20},
      {"transpose", {0x01, 0x07, 0x11, 0x02}, 11, -2},
      {"modulator 0 depth", {0x01, 0x19, 0x02, 0x01, 0x00}, 15, 100},
      {"modulator 0 destination 0 is register 4", {0x01, 0x16, 0x00}, 12, 4},
      {"modulator 3 destination 6 is register 10", {0x01, 0x40, 0x01, 0x06}, 30, 10},
      {"modulator 1 period", {0x01, 0x29, 0x01, 0x50}, 23, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    Bytes data{0xD4, 0x00, 0x00, 0xC0, 0x00};  // note 0 plays wave 0; then note 0 gets the parameter
    data.insert(data.end(), c.values.begin(), c.values.end());
    data.push_back(0xFF);
    const int32_t id = Play(rig.Open(SeqBank({Lang(data)})));
    wfzSysUpdate(kStep);
    const auto notes = wfztest::Notes(wfztest::PortOf(id));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].reg[c.reg], c.expected);
  }
  // Parameter 8 is not in the table: the note is as without the message.
  Rig rig;
  const int32_t res = rig.Open(
      SeqBank({Lang({0xD4, 0x00, 0x00, 0xC0, 0x00, 0x01, 0x08, 0x01, 0x20, 0xFF}), Lang({0xD4, 0x00, 0x00, 0xFF})}));
  // The second sequence plays the same note without the message and serves as the baseline, so no
  // default register values need to be written out here.
  const int32_t with = Play(res, 0), without = Play(res, 1);
  wfzSysUpdate(kStep);
  const auto a = wfztest::Notes(wfztest::PortOf(with)), b = wfztest::Notes(wfztest::PortOf(without));
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  for (int r = 2; r < 36; ++r) EXPECT_EQ(a[0].reg[r], b[0].reg[r]) << r;
  EXPECT_EQ(a[0].valid, b[0].valid);
}

TEST(WfzSeqLang, BroadcastsReachSequencesOnTheSameBankOnly) {
  Rig rig;
  const auto bank = SeqBank({Lang({0xD4, 0x00, 0x00, 0xF1, 0x03, 0x01, 0x00, 0x00, 0xFF}),
                             // Note 0, level 200 now, broadcast.
                             Lang({0xC0, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0x01, 0x01, 0xFF})});
  // The same bank contents are opened twice. The broadcast must tell the two apart by their
  // handles, as nothing else differs between them.
  const int32_t res = rig.Open(bank), other = rig.Open(bank);
  const int32_t same = Play(res, 0), apart = wfzSndPlaySeq(other, 0, 0, 0);
  // This update starts both notes before the broadcast exists, so the only thing that can keep the
  // second note at 0 is its bank.
  wfzSysUpdate(kStep);
  Play(res, 1);
  wfzSysUpdate(kStep);
  const auto near = wfztest::Notes(wfztest::PortOf(same));
  const auto far = wfztest::Notes(wfztest::PortOf(apart));
  ASSERT_EQ(near.size(), 1u);
  ASSERT_EQ(far.size(), 1u);
  EXPECT_EQ(near[0].reg[4], 200);
  EXPECT_EQ(far[0].reg[4], 0);
}

TEST(WfzSeqLang, WaitsOnNotes) {
  for (int scope : {0, 1, 2}) {
    SCOPED_TRACE(scope);
    Rig rig;
    // Sequence 0 holds note 3; sequence 1 waits on note 3, then plays wave 1.
    const int32_t res = rig.Open(SeqBank({Lang({0xD4, 0x01, 0x03, 0x00, 0xFF}),
                                          Lang({0xD4, 0x01, 0x03, 0x00, 0xD3, 0x01, 0x03, 0x01,
                                                static_cast<uint8_t>(scope), 0xD4, 0x01, 0x04, 0x01, 0x01, 0xFF})}));
    const int32_t holder = Play(res, 0);
    Play(res, 1);
    wfzSysUpdate(kStep);
    // Sequence 0 was started first, so entry 0 is its note 3 and entry 1 is sequence 1's own note
    // 3. The second member of an entry is its voice, which is needed below to end that note.
    const auto first = KeyOns();
    // With scope 2 the wait does not hold the track back although both notes sound, so note 4
    // follows in the same update.
    ASSERT_EQ(first.size(), scope == 2 ? 3u : 2u);
    if (scope == 2) continue;
    // The own note ends: scope 0 goes on; scope 1 still sees the other sequence's.
    wfzRecSetFlags(first[1].second, kWfzVoiceEnded);
    wfztest::Updates(2);
    EXPECT_EQ(KeyOns().size(), scope == 0 ? 3u : 2u);
    if (scope == 1) {
      // Stopping the holder removes the last note 3 on the bank, which is what scope 1 was still
      // waiting for.
      wfzSndStop(holder, 0);
      wfztest::Updates(1);
      EXPECT_EQ(KeyOns().size(), 3u);
    }
  }
}

// Sequence 0 circles an endless loop with a wait of 10 ticks, and its note lies behind the loop.
// Only leaving the loop can bring it to the note, so the key-on shows that the marker from the
// other sound took effect.
TEST(WfzSeqLang, MarkerFAMakesTheOldestTrackLeaveItsLoops) {
  Rig rig;
  const int32_t res = rig.Open(
      SeqBank({Lang({0xF3, 0x00, 0xF1, 0x01, 0x10, 0xF4, 0xD4, 0x00, 0x00, 0xFF}), Lang({0xFA, 0x00, 0x00, 0xFF})}));
  Play(res, 0);
  wfztest::Updates(10);
  EXPECT_TRUE(KeyOns().empty());
  Play(res, 1);
  wfztest::Updates(2);
  EXPECT_EQ(KeyOns().size(), 1u);
}

TEST(WfzSeqLang, MarkersCallTheGameAndMayStopTheSound) {
  static int32_t stopped = -1;
  Rig rig;
  const int32_t res = rig.Open(SeqBank({Lang({0xD4, 0x00, 0x00, 0xF9, 0x01, 0x07, 0xD4, 0x01, 0x01, 0xFF})}));
  const int32_t id = Play(res);
  // The callback runs inside the update, while the track that raised the marker is still being
  // read. Stopping the sound there pulls that track away in the middle of its program.
  wfzSndSetMarkerCallback(id, [](int32_t s, int32_t v) {
    stopped = v;
    wfzSndStop(s, 0);
  });
  wfzSysUpdate(kStep);
  EXPECT_EQ(stopped, 7);
  EXPECT_EQ(wfzSndGetStatus(id), 0u);
  // Tracks, units, ports and the bank's registrations must all be back at 0, although the stop
  // came from within the update that was using them.
  EXPECT_EQ(wfzSeqCountUsed(nullptr, 0), 0);
  EXPECT_EQ(wfzSeqCountUnitUsed(), 0);
  EXPECT_EQ(wfzPortCountUsed(nullptr, 0), 0);
  EXPECT_EQ(wfzResRegCount(res), 0);
}

TEST(WfzSeqLang, AStreamTrackWaitsForTheRestOfAMessage) {
  Rig rig;
  const int32_t id = wfzSndPlayStr(0, 1000, 0);
  wfzSndSetStrBuf(id, nullptr, 64);
  // A stream has no sequence bank of its own, so its notes need a bank set by hand. This one holds
  // waves but no sequences.
  wfzSndSetBank(id, 0, rig.Open(SeqBank({})));
  const uint8_t head[] = {0xD4, 0x01};
  EXPECT_EQ(wfzSndWriteStrData(id, head, 2), 2);
  // The bytes D4 01 announce a note number with one digit byte that has not arrived yet. The track
  // must wait at the start of the message and not play a note from half of it.
  wfztest::Updates(3);
  EXPECT_TRUE(KeyOns().empty());
  WfzSeqTrackInfo t{};
  ASSERT_TRUE(Track(id, &t));
  EXPECT_EQ(t.source, 1);
  const uint8_t rest[] = {0x00, 0x01, 0x01, 0xFF};
  wfzSndWriteStrData(id, rest, 4);
  // Marks the stream as complete. The cut message further down shows the difference: with this
  // mark an unfinished message ends the track instead of being waited for.
  wfzSndWriteStrTerm(id);
  wfzSysUpdate(kStep);
  ASSERT_EQ(KeyOns().size(), 1u);
  ASSERT_TRUE(Track(id, &t));
  EXPECT_TRUE(t.ended);

  // A time base of 0 starts no track and gives the buffer reference back.
  const int32_t none = wfzSndPlayStr(0, 0, 1);
  wfzSndSetStrBuf(none, nullptr, 64);
  // Empties the captured output, so that the search below sees only what the next update prints.
  rig.Printed();
  wfzSysUpdate(kStep);
  EXPECT_NE(rig.Printed().find("invalid seq time base (0)\n"), std::string::npos);
  EXPECT_TRUE(wfzSndGetStatus(none) & kWfzSndEnded);
  EXPECT_EQ(wfzBmgGetRefCount(wfzSndStreamBuffer(none)), 1u);
  wfzSndStop(none, 0);
  wfzSysUpdate(kStep);

  // A message cut by the end of the stream ends its track.
  const int32_t cut = wfzSndPlayStr(0, 1000, 0);
  wfzSndSetStrBuf(cut, nullptr, 64);
  const uint8_t part[] = {0xD4, 0x01};
  wfzSndWriteStrData(cut, part, 2);
  wfzSndWriteStrTerm(cut);
  rig.Printed();
  wfztest::Updates(3);
  // The number printed is the count of bytes left over, here D4 and 01.
  EXPECT_NE(rig.Printed().find("cut seq message (2)\n"), std::string::npos);
  EXPECT_EQ(wfzSndGetStatus(cut), 0u);
}

}  // namespace
