/*
 * Feeds made-up pad states to the sound test screen and checks the selection it ends up with. The
 * first two tests have no sound manager, so they see only the screen's own fields: they set up a
 * selection, call Update once per frame and compare. The last test runs on the rig with a manager,
 * where a confirm really opens an event bank, and compares the manager's bank and stream record
 * before and after further confirms.
 */
#include "sound/CKSoundTest.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "SoundMngRig.h"
#include "core/CMPadMng.h"

namespace {

// The order matters to the tables below, which fill it by position: {0, kPadRight, 0} is a repeat
// and {0, 0, kPadR} a held button.
struct Pad {
  uint16_t pressed = 0, repeat = 0, held = 0;
};

CMPadState PadOf(Pad p) {
  CMPadState s;
  s.buttons.pressed = p.pressed;
  s.buttons.repeat = p.repeat;
  s.buttons.current = p.held;
  return s;
}

// Without a sound manager the browsing still moves; nothing plays.
TEST(CKSoundTest, BrowsingWrapsAtBothEnds) {
  struct Case {
    const char* what;
    int32_t page, music, se, bank, line;
    Pad pad;
    uint32_t frames;  // updates with the pad (L and R act on every fifth)
    int32_t music2, se2, bank2, line2, page2;
  } cases[] = {
      {"right on music 43", 0, 43, 0, 0, 0, {0, kPadRight, 0}, 1, 0, 0, 0, 0, 0},
      {"left on music 0", 0, 0, 0, 0, 0, {0, kPadLeft, 0}, 1, 43, 0, 0, 0, 0},
      {"R on music 40", 0, 40, 0, 0, 0, {0, 0, kPadR}, 5, 0, 0, 0, 0, 0},
      {"R on SE 800", 1, 0, 800, 0, 0, {0, 0, kPadR}, 5, 0, 0, 0, 0, 1},
      {"L on SE 5", 1, 0, 5, 0, 0, {0, 0, kPadL}, 5, 0, 806, 0, 0, 1},
      {"right on SE 806", 1, 0, 806, 0, 0, {0, kPadRight, 0}, 1, 0, 0, 0, 0, 1},
      {"L on bank 0", 2, 0, 0, 0, 7, {0, 0, kPadL}, 5, 0, 0, 106, 0, 2},
      {"R on bank 106", 2, 0, 0, 106, 3, {0, 0, kPadR}, 5, 0, 0, 0, 0, 2},
      {"left on line 0", 2, 0, 0, 0, 0, {0, kPadLeft, 0}, 1, 0, 0, 0, 0, 2},
      {"up on page 0", 0, 0, 0, 0, 0, {0, kPadUp, 0}, 1, 0, 0, 0, 0, 2},
      {"down on page 2", 2, 0, 0, 0, 0, {0, kPadDown, 0}, 1, 0, 0, 0, 0, 0},
      {"L held four frames", 0, 20, 0, 0, 0, {0, 0, kPadL}, 4, 20, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A new object for each case keeps frames counted for a held L or R from carrying over into
    // the next one.
    CKSoundTest t;
    t.page = c.page, t.music = c.music, t.se = c.se, t.bank = c.bank, t.line = c.line;
    const CMPadState pad = PadOf(c.pad);
    for (uint32_t i = 0; i < c.frames; ++i) t.Update(&pad);
    EXPECT_EQ(t.music, c.music2) << c.what;
    EXPECT_EQ(t.se, c.se2) << c.what;
    EXPECT_EQ(t.bank, c.bank2) << c.what;
    EXPECT_EQ(t.line, c.line2) << c.what;
    EXPECT_EQ(t.page, c.page2) << c.what;
  }
}

TEST(CKSoundTest, ConfirmAndCancelWithNoManagerChangeNothing) {
  CKSoundTest t;
  // Confirm and left arrive in the same frame. Left alone would wrap music 0 to 43, so a music
  // still at 0 shows that confirm was handled and left was not.
  const CMPadState confirm = PadOf({kPadConfirm, kPadLeft, 0});
  t.Update(&confirm);
  EXPECT_EQ(t.music, 0) << "confirm comes first";
  EXPECT_EQ(t.musicLoaded, 1);
  t.Draw(nullptr);
}

class SoundTestWithManager : public soundtest::Rig {};

// Confirm on page 2 plays the line of the bank already open without opening
// its stream again: with the header gone from the disc, a reopen would fail.
TEST_F(SoundTestWithManager, ConfirmOnTheOpenBankDoesNotReopenIt) {
  CMSoundMngImp* m = Create();
  ASSERT_NE(m, nullptr);
  CKSoundTest t;
  t.page = 2;
  const CMPadState confirm = PadOf({kPadConfirm, 0, 0});
  const CMPadState right = PadOf({0, kPadRight, 0});
  // This first confirm has to come while the header is still on the disc, since it is the one that
  // opens bank 0.
  t.Update(&confirm);
  ASSERT_EQ(t.eventLoaded, 1);
  ASSERT_EQ(m->GetEventBank(), 0);
  const int32_t stream = m->GetCore()->GetStreamRecord();
  ASSERT_GE(stream, 0);
  std::filesystem::remove(usrdir_ / "sdata/usa/EVM_01_01.wfh");
  t.Update(&right);
  t.Update(&confirm);
  EXPECT_EQ(t.line, 1);
  EXPECT_EQ(t.eventLoaded, 1);
  EXPECT_EQ(m->GetEventBank(), 0);
  EXPECT_EQ(m->GetCore()->GetStreamRecord(), stream) << "the same stream, not opened again";
  // Another bank is opened: the disc holds no EVM_01_02.
  t.bank = 1;
  t.Update(&confirm);
  // A failed open still changes the manager's bank number to 1; the failure shows in eventLoaded
  // and in the negative stream record.
  EXPECT_EQ(t.eventLoaded, 0);
  EXPECT_EQ(m->GetEventBank(), 1);
  EXPECT_LT(m->GetCore()->GetStreamRecord(), 0);
}

}  // namespace
