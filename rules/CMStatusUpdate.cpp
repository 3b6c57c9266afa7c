// The per-step status update and the play-mode steps.
#include "rules/CMStatusUpdate.h"

#include "core/PowerState.h"
#include "iface/CMSaveMng.h"
#include "rules/CMSaveBlock.h"
#include "rules/CMSaveLinks.h"
#include "rules/CMVersusRecords.h"
#include "rules/CTCharStatus.h"
#include "rules/CTStatusLinks.h"

namespace {

// Advances every character in the status list by one step, then the game mode. Timers and ailments
// run first, then death is decided, and the player's entry drives the mode steps from play through
// defeat to revival or game over, the choice page and the save list. The versus clock is checked
// once after the list. The counters below are shared between the mode steps, so each change of
// mode has to leave them as the next step expects.
constexpr int32_t kRevivalItem = 5;
constexpr int32_t kTechniqueState = 108;
constexpr uint32_t kFighterHitFlag = 0x10;

// 0 while the choice page takes input, 1 to 60 while a cancelled list waits to be opened again.
int8_t g_retry = 0;
int32_t g_frames = 0;
int32_t g_matchEnd = 0;

// True only on the step that reaches 0. A timer already at 0 stays there instead of wrapping to
// 65535.
bool CountDown(uint16_t& timer) {
  if (timer == 0) return false;
  return --timer == 0;
}

void StepTimers(CTCharStatus* s) {
  const CTStatusLinks& l = GetStatusLinks();
  CountDown(s->item17Timer);
  for (int k = 0; k < 3; ++k)
    if (s->buffTimer[k] != 0 && --s->buffTimer[k] == 0) s->stats[k].buff = 0;
  if (CountDown(s->regenTimer)) {
    s->Heal(1);
    s->ApplyItemEffect(59, 1);
  }
  if (CountDown(s->gaugeRegenTimer)) {
    s->AddGauge(1);
    s->ApplyItemEffect(60, 1);
  }
  if (s->ailmentA != 0) {
    // Tested before the decrement: a value of 600 raises the flag when it stands at 540 and at
    // 270, and not again on the way to 0.
    if (s->ailmentA % 270 == 0 && l.hudGetMode(2) == 1) s->flags |= kStatusBit14;
    --s->ailmentA;
  }
  if (CountDown(s->ailmentB)) {
    // Health stops at 0, so 1.5 becomes 0. The caller tests for death right after the timers, so
    // it takes effect in the same step.
    s->hp = s->hp <= 2.0f ? 0.0f : s->hp - 2.0f;
    s->InflictAilmentB(100);
    if (l.hudGetMode(2) == 1) s->flags |= kStatusBit15;
  }
  CountDown(s->ailmentC);
}

void CureAll(CTCharStatus* s) {
  s->item17Timer = 0;
  for (int k = 0; k < 3; ++k) s->stats[k].buff = 0, s->buffTimer[k] = 0;
  s->CureAilmentA(100);
  s->CureAilmentB(100);
  s->CureAilmentC(100);
  s->CureStatDown(100);
}

void EnterChoice() {
  SetGameMode(kModeChoice);
  g_retry = 0;
}

void StartSaveStep() {
  // Opens the list load, whatever its name says. Its return value is not needed here, because
  // PollSaveResult reports an operation that did not start.
  StartAutoSave();
  SetGameMode(kModeAutoSave);
  g_frames = 0;
}

void ChoiceStep() {
  const CMSaveLinks& sl = GetSaveLinks();
  // The count holds at 60 until no suspend is in progress or marked as seen, and only then is the
  // list opened again.
  if (g_retry == 60) {
    if (g_powerState.suspendState.load() == 0 && g_powerState.suspendSeen.load() == 0) {
      g_retry = 0;
      StartSaveStep();
    }
    return;
  }
  if (g_retry != 0) {
    g_powerState.resumed.store(0);
    ++g_retry;
    return;
  }
  switch (sl.choicePageUpdate()) {
    case 1:
      sl.choicePageHide();
      SetGameMode(kModeContinue);
      sl.showTelop(0, 4);
      break;
    case 2:
      sl.choicePageHide();
      StartSaveStep();
      break;
    default:
      break;
  }
}

void AutoSaveStep() {
  const CMSaveLinks& sl = GetSaveLinks();
  // Set to 3 on success, so menuSetFlags comes on the third step after; until then the result is
  // not polled.
  if (g_frames != 0) {
    if (--g_frames == 0) sl.menuSetFlags(2);
    return;
  }
  const int32_t r = PollSaveResult();
  if (r == 0) return;
  // 12 is a cancelled dialog, yet it still counts as done when the status word says that the
  // operation itself succeeded.
  const bool saved = r < 0 || (r == 12 && GetLastSaveDataStatusWord() == CMSaveMng::kSuccess);
  if (saved) {
    sl.showTelop(0, 0);
    g_frames = 3;
  } else if (r == 12) {
    // Cancelled: asked again 59 steps later.
    SetGameMode(kModeChoice);
    g_retry = 1;
  } else {
    EnterChoice();
  }
}

void ModeStep(CTCharStatus* s) {
  const CTStatusLinks& l = GetStatusLinks();
  const CMSaveLinks& sl = GetSaveLinks();
  switch (GetGameMode()) {
    case kModePlay:
      if (s->IsAlive()) break;
      s->flags &= ~kStatusRevived;
      SetGameMode(kModeDefeated);
      // The first matching item is used up at once, but its effect waits for kModeDefeatDone; the
      // flag carries the promise until then.
      for (int32_t q = 0; q < 6; ++q)
        if (s->GetQuickSlotItem(q) == kRevivalItem) {
          s->UseQuickSlotItem(q);
          s->flags |= kStatusRevived;
          break;
        }
      break;
    case kModeDefeatDone:
      if (l.versusFlag() || !(s->flags & kStatusRevived)) {
        SetGameMode(kModeGameOver);
        g_frames = 0;
      } else {
        s->flags &= ~kStatusRevived;
        s->ApplyItemEffect(kRevivalItem, 1);
        SetGameMode(kModeRevived);
      }
      break;
    case kModeChoice:
      ChoiceStep();
      break;
    case kModeGameOver:
      ++g_frames;
      if (g_frames == 30) sl.showTelop(36, 30);
      if (g_frames == 60) EnterChoice();
      break;
    case kModeAutoSave:
      AutoSaveStep();
      break;
    default:
      break;
  }
}

}  // namespace

void UpdateAllCharStatus() {
  const CTStatusLinks& l = GetStatusLinks();
  const CMSaveLinks& sl = GetSaveLinks();
  bool down = false;
  for (CTCharStatus* s = GetStatusListHead(); s; s = s->next) {
    s->ClearShownEffects();
    if (s->IsAlive() && s->hp != 0.0f) StepTimers(s);
    // A deathless character stays alive at 0 health, but its timers stand still because the line
    // above also asks for health.
    if (s->IsAlive() && s->hp <= 0.0f && !(s->flags & kStatusDeathless)) s->flags &= ~kStatusAlive;
    if (!s->IsAlive()) {
      down = true;
      CureAll(s);
    }
    const bool player = s->IsPlayer();
    if (player) {
      // At most one level per step; any experience beyond that is settled in the following steps.
      if (s->level >= 1 && s->level <= 19 && s->GetExpToNextLevel() <= 0) s->LevelUp();
      // Relies on the numeric order of the modes: those handled in ModeStep must lie between these
      // two.
      if (GetGameMode() >= kModePlay && GetGameMode() <= kModeAutoSave) ModeStep(s);
    }
    if (player || s->Type() == 1) {
      // The flag is cleared at the end of each pass, so it protects a newly set technique for one
      // update, until the actor can reach its state.
      if (l.actorExists(player) && sl.actorState(player) != kTechniqueState && !(s->flags & kStatusTechniqueSet))
        s->EndTechnique();
      ++s->comboFrames;
    }
    s->flags &= ~kStatusTechniqueSet;
  }
  if (GetGameMode() != kModeChoice && sl.choicePageExists()) sl.choicePageUpdate();
  if (GetGameMode() == kModeVersus) {
    const int32_t clock = sl.matchClock();
    if (down) {
      SetGameMode(kModeVersusEnded);
      g_matchEnd = clock;
    } else if (GetVersusProfile()) {
      const int32_t limit = GetVersusTimeLimit();
      const int32_t elapsed = clock - g_matchEnd;
      // With a limit of 600 the flag is set at 599 elapsed and the match ends at 600. A negative
      // limit means no time limit.
      if (limit >= 0 && elapsed == limit - 1) sl.setFighterHitFlags(kFighterHitFlag);
      if (limit >= 0 && elapsed >= limit) {
        SetGameMode(kModeVersusEnded);
        g_matchEnd = clock;
      }
    }
  }
}

int32_t GetRetryCounter() { return g_retry; }
void SetRetryCounter(int32_t c) { g_retry = static_cast<int8_t>(c); }
int32_t GetModeFrameCounter() { return g_frames; }
void SetModeFrameCounter(int32_t f) { g_frames = f; }
int32_t GetMatchEndMark() { return g_matchEnd; }
void SetMatchEndMark(int32_t frames) { g_matchEnd = frames; }
int32_t* MatchEndMarkWord() { return &g_matchEnd; }
