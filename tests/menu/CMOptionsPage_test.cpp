// The options page: levels read from and written to the settings, the
// wrapping choices, cancel applying as confirm, and the music heard at once.
#include "menu/CMOptionsPage.h"

#include <gtest/gtest.h>

#include "SystemMenuFixture.h"

namespace {

using menutest::SystemMenuTest;
using OptionsTest = SystemMenuTest;

// The cast is unchecked, so this is used only after entry 3 has been opened.
CMOptionsPage* Page20() { return static_cast<CMOptionsPage*>(CMMenuPage::Find(20)); }

// Levels run from 0 to 1 and are given in the order of rows 3, 4 and 5.
void SetVolumes(float music, float se, float voice) {
  CMSystemConfig* c = GetSystemConfig();
  c->SetMusicVol(music), c->SetSeVol(se), c->SetEventVoiceVol(voice);
}

TEST_F(OptionsTest, SettingsOpenAsLevelsAndGoBackAsNinths) {
  CMSystemConfig* c = GetSystemConfig();
  SetVolumes(0.79f, 1.0f, 0.0f);
  c->SetOptionA(1), c->SetOptionB(0), c->SetOptionE(2);
  OpenEntry(3);
  ASSERT_TRUE(CMMenuMng::IsFocused(20));
  // The switches list on first, so A = 1 is choice 0 and B = 0 is choice 1. The music level is
  // 0.79 * 9 = 7.11, cut to 7; 1.0 gives 9 and 0.0 gives 0.
  const int expected[CMOptionsPage::kRows] = {0, 1, 2, 7, 9, 0};
  for (int r = 0; r < CMOptionsPage::kRows; ++r) EXPECT_EQ(Page20()->rows[r].value, expected[r]) << r;
  Press(kPadConfirm);
  EXPECT_TRUE(CMMenuMng::IsFocused(18));
  // Leaving the page writes the level and not the value it was read from: 0.79 becomes 7 / 9 =
  // 0.778 although no choice was changed.
  EXPECT_FLOAT_EQ(c->GetMusicVol(), 7.0f / 9.0f);
  EXPECT_FLOAT_EQ(c->GetSeVol(), 1.0f);
  EXPECT_FLOAT_EQ(c->GetEventVoiceVol(), 0.0f);
  EXPECT_TRUE(c->GetOptionA());
  EXPECT_FALSE(c->GetOptionB());
  EXPECT_EQ(c->GetOptionE(), 2u);
  EXPECT_FLOAT_EQ(Sound()->musicSetting, 7.0f / 9.0f);
}

TEST_F(OptionsTest, AStoredSpeedBeyondTheRowReadsAsTheFirstChoice) {
  // Row 2 has the choices 0 to 2, so 3 is out of range and must not be used as an index. From the
  // 0 shown instead, LEFT wraps to 2.
  GetSystemConfig()->SetOptionE(3);
  OpenEntry(3);
  EXPECT_EQ(Page20()->rows[2].value, 0);
  Press(kPadDown), Press(kPadDown), Press(kPadLeft);
  EXPECT_EQ(Page20()->rows[2].value, 2);
}

TEST_F(OptionsTest, ChoicesWrapBothWaysAndOnlyTheChosenLevelIsSeen) {
  SetVolumes(1.0f, 0.5f, 0.5f);
  GetSystemConfig()->SetOptionE(0);
  OpenEntry(3);
  Press(kPadUp);  // row 0 wraps to 5
  EXPECT_EQ(Page20()->row, 5);
  EXPECT_EQ(Page20()->panel->Line(), 5);
  Press(kPadUp), Press(kPadUp);
  ASSERT_EQ(Page20()->row, 3);
  // The level starts at 9, the last of ten, so RIGHT wraps to 0 and LEFT goes back to 9.
  Press(kPadRight);
  EXPECT_EQ(Page20()->rows[3].value, 0);
  EXPECT_EQ(LastSe(), 367);
  Press(kPadLeft);
  EXPECT_EQ(Page20()->rows[3].value, 9);
  // A level row shows its chosen number alone, the other nine being transparent. Row 2 below keeps
  // all its choices opaque and marks the chosen one by colour.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(Alpha(Page20()->Choice(3, k)), k == 9 ? 255 : 0) << k;
  EXPECT_EQ(Red(Page20()->Choice(3, 9)), 255);
  Press(kPadUp);
  Press(kPadLeft);  // row 2's first choice to its third
  EXPECT_EQ(Page20()->rows[2].value, 2);
  for (int k = 0; k < 3; ++k) {
    const CMWindow* choice = Page20()->Choice(2, k);
    EXPECT_EQ(Alpha(choice), 255);
    EXPECT_EQ(choice->GetRep()->GetColor().b, k == 2 ? 0.0f : 1.0f) << k;  // yellow or white
  }
  Press(kPadRight);
  EXPECT_EQ(Page20()->rows[2].value, 0);
}

TEST_F(OptionsTest, CancelAppliesTheChoicesAsConfirmDoes) {
  for (uint16_t leave : {kPadConfirm, kPadCancel}) {
    SCOPED_TRACE(leave);
    // Both rounds start from the same settings, so the cancel round cannot pass on values left by
    // the confirm round.
    SetVolumes(0.0f, 0.0f, 0.0f);
    GetSystemConfig()->SetOptionB(1);
    OpenEntry(3);
    Press(kPadDown);
    // B = 1 opens on choice 0, so one step right is off. Three rows further down is row 4, where
    // two steps from 0 give 2 / 9.
    Press(kPadRight);  // option B off
    Press(kPadDown), Press(kPadDown), Press(kPadDown);
    Press(kPadRight), Press(kPadRight);  // sound effects level 2
    Press(leave);
    // Cancel plays 369 here, the same sound as confirm, and not the 370 it has on other pages.
    EXPECT_EQ(LastSe(), 369);
    EXPECT_TRUE(CMMenuMng::IsFocused(18));
    EXPECT_FALSE(GetSystemConfig()->GetOptionB());
    EXPECT_FLOAT_EQ(GetSystemConfig()->GetSeVol(), 2.0f / 9.0f);
    CMMenuMng::Close();
  }
}

TEST_F(OptionsTest, OnlyTheMusicLevelIsHeardAtOnce) {
  SetVolumes(0.0f, 0.0f, 0.0f);
  CMCallLog log;
  Sound()->log = &log;
  OpenEntry(3);
  // Drops the calls made while the page was opening, so the next Take sees the key presses alone.
  log.Take();
  Press(kPadDown), Press(kPadDown), Press(kPadDown);
  Press(kPadRight);
  // One step from level 0 is 1 / 9 = 0.111111, and the setting is passed on before the volume
  // call.
  EXPECT_EQ(log.Take(), "SetMusicVolumeSetting(0.111111) SetMusicVolume(1)");
  Press(kPadDown);
  Press(kPadRight);
  Press(kPadDown);
  Press(kPadRight);
  // The steps on rows 4 and 5 reach the sound manager only with the confirm below.
  EXPECT_EQ(log.Take(), "");
  Press(kPadConfirm);
  EXPECT_EQ(log.Take(),
            "SetMusicVolumeSetting(0.111111) SetSeVolumeSetting(0.111111) SetEventVoiceVolumeSetting(0.111111)");
  // The log is a local variable, so the sound double must let go of it before the test returns.
  Sound()->log = nullptr;
}

}  // namespace
