// The once-per-step update of every live status object: timers, poison,
// regeneration, deaths, level-ups, the player's play modes (defeat, revival,
// game over, the continue choice and the auto-save after it) and the end of
// versus matches. The field calls it; game thread only.
#pragma once

#include <cstdint>

// Play modes.
enum : int32_t {
  kModePlay = 0,
  kModeDefeated = 1,
  kModeDefeatDone = 2,
  kModeRevived = 3,
  kModeChoice = 4,
  kModeGameOver = 5,
  kModeContinue = 6,
  kModeAutoSave = 7,
  kModeVersus = 10,
  kModeVersusEnded = 11,
};

void UpdateAllCharStatus();

// The game-over flow's retry and frame counters and the match end mark.
int32_t GetRetryCounter();
void SetRetryCounter(int32_t c);
int32_t GetModeFrameCounter();
void SetModeFrameCounter(int32_t f);
int32_t GetMatchEndMark();
void SetMatchEndMark(int32_t frames);
int32_t* MatchEndMarkWord();  // the link clears it with its records
