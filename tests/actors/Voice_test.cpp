// The voice table over characters, kinds, variants and seeded randoms; the
// guards of grouped characters; the sword model names.
#include "actors/CTVoiceTable.h"

#include <gtest/gtest.h>

namespace {

using namespace actors;

uint32_t g_lastRange = 0;
uint32_t Last(uint32_t n) {
  g_lastRange = n;
  return n - 1;
}

TEST(Voice, TableByCharacterKindVariantAndRandom) {
  const struct {
    uint32_t type;
    bool playerVoice, altVoice;
    int32_t kind, variant, want;
    uint32_t range;  // asked of the random generator, 0 none
  } cases[] = {
      {1, false, false, 0, 3, 396, 0},           // 393+v
      {0, true, false, 1, 0, 401, 0},            // the player's voice byte speaks as 1
      {1, false, false, 2, 1, 410, 0},           // 1, kind 2, a variant: 410
      {1, false, false, 2, 0, 406, 2},           // 405+r2
      {2, false, false, 2, 0, 456, 3},           // 454+r3
      {2, false, true, 0, 2, 463, 0},            // S: 461+v
      {7, false, false, 2, 0, 660, 6},           // 655+r6
      {9, false, false, 18, 0, 636, 0},          //
      {14, false, false, 18, 0, 572, 0},         //
      {30, false, false, 1, 0, 741, 3},          // A: 739+r3
      {25, false, false, 3, 0, 794, 0},          // B
      {70, false, false, 2, 0, 754, 2},          // C: 753+r2
      {63, false, false, 17, 0, 712, 0},         // D
      {73, false, false, 3, 0, 111, 0},          // E
      {73, false, false, 0, 0, -1, 0},           // E has nothing else
      {88, false, false, 14, 0, 778, 3},         // F: 776+r3
      {0x80000006, false, false, 4, 1, 515, 0},  // top bit ignored: 514+v
      {1, false, false, 5, 0, -1, 0},            // kinds 5..10 play nothing
      {1, false, false, 10, 0, -1, 0},           //
      {1, false, false, 19, 0, -1, 0},           // beyond the guards
      {4, false, false, 0, 0, -1, 0},            // no voices
      {89, false, false, 0, 0, -1, 0},           //
      {1, false, false, 3, 0, -1, 0},            // a dash
  };
  for (const auto& c : cases) {
    g_lastRange = 0;
    const int32_t column = GetVoiceColumn(c.type, c.playerVoice, c.altVoice);
    EXPECT_EQ(GetVoiceSoundId(column, c.kind, c.variant, Last), c.want) << c.type << " kind " << c.kind;
    EXPECT_EQ(g_lastRange, c.range) << c.type << " kind " << c.kind;
  }
}

TEST(Voice, GroupedActorsShareAGuardNamedCharactersAlwaysSpeak) {
  ClearVoiceGuards();
  EXPECT_TRUE(TakeVoiceGuard(kVoiceA, 3));
  EXPECT_FALSE(TakeVoiceGuard(kVoiceC, 3));  // a second grouped death in the same step
  EXPECT_TRUE(TakeVoiceGuard(kVoiceA, 2));   // another kind has its own guard
  EXPECT_TRUE(TakeVoiceGuard(kVoice1, 3));
  EXPECT_FALSE(TakeVoiceGuard(kVoiceA, 19));
  for (int i = 0; i < 3; ++i) CountDownVoiceGuards();
  EXPECT_FALSE(TakeVoiceGuard(kVoiceA, 3));
  CountDownVoiceGuards();
  EXPECT_TRUE(TakeVoiceGuard(kVoiceA, 3));
  ClearVoiceGuards();
}

TEST(Voice, SwordModelNames) {
  for (int32_t n = 1; n <= 6; ++n) EXPECT_STREQ(GetSwordModelName(n), "ken_00.vtr") << n;
  EXPECT_STREQ(GetSwordModelName(0), "ken_00.vtr");
  EXPECT_STREQ(GetSwordModelName(7), "ken_07.vtr");
  EXPECT_STREQ(GetSwordModelName(21), "ken_21.vtr");
}

}  // namespace
