// The system menu page and the quit confirmation.
#include "menu/CMSystemMenuPage.h"

#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "core/PowerState.h"
#include "core/Trace.h"
#include "flow/CODataMenuProc.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSoundMng.h"
#include "menu/CMMenuMng.h"
#include "rules/CMSaveBlock.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

// Runs the system menu list and the quit question, each a column of labels with a wrapping cursor.
// Confirming save or load moves the menu from idle to waiting and then to running; Update calls
// StartUtility or PollUtility once a frame until an outcome returns it to idle or to another wait.
// Show hides the menu in any state but idle, so input has to be accepted by state as well as by
// visibility. The quit question keeps no state beyond its cursor and hands focus back to the menu
// when declined.
constexpr uint8_t kGrey[4] = {128, 128, 128, 255};
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr int32_t kSeMove = 367, kSeConfirm = 369, kSeCancel = 370, kSeRefused = 372;
constexpr int32_t kSystemPage = 18, kOptionsPage = 20, kNamePage = 21, kQuitPage = 44;

// A missing configuration counts as the full game; any ROM kind other than 0 does not.
bool FullGame() {
  const CMSystemConfig* config = GetSystemConfig();
  return !config || config->GetRomKind() == 0;
}

// With no active save image the answer is no, which greys the save entry and makes Confirm refuse
// it.
bool CanSaveNow() {
  CMSaveImage* image = GetActiveSaveImage();
  return image && image->CanSaveNow();
}

}  // namespace

CMSystemMenuPage::CMSystemMenuPage() {
  MakeRoot(1 + kEntries);
  CMWindow* root = Root();
  const int32_t x = UiLanguage() == 3 ? 16 : 32, y = 64;
  if (root) root->SetPosition(x, y);
  moveX = x, moveY = y;
  const uint32_t romKind = GetSystemConfig() ? GetSystemConfig()->GetRomKind() : 0;
  for (int32_t k = 0; k < kEntries; ++k) {
    CMWindowText* label = CreateMessageText(92, k, 8, 5 + 16 * k);
    widgets[1 + k] = label;
    if (!label) continue;
    if (root) root->AddChild(label);
    // Save is grey when saving is impossible or the ROM kind is 1, load and name for kind 1 alone,
    // and the last two entries not at all. The colour is set once here and is just a look, so
    // Confirm tests again at the press.
    const bool grey = k == 0 ? !CanSaveNow() || romKind == 1 : k <= 2 && romKind == 1;
    if (grey) label->SetColor(kGrey);
  }
  if (root) root->SetVisible(false);
  panel = new CMSystemMenuPanel;
  panel->Create(90.0f);
  panel->SetLine(0, kEntries);
}

CMWindowText* CMSystemMenuPage::Entry(int32_t k) const {
  return widgets && k >= 0 && k < kEntries ? static_cast<CMWindowText*>(widgets[1 + k]) : nullptr;
}

// Called each frame while waiting. A positive counter goes up by one a call: from 1 it reaches 120
// after 119 calls, the next call sets it to 0, and the one after that may start the utility. A
// suspend in progress leaves the state alone, so the next frame tries again.
void CMSystemMenuPage::StartUtility() {
  int8_t wait = GetSaveWaitCounter();
  if (wait > 0) {
    if (g_powerState.resumed) g_powerState.resumed = 0;
    SetSaveWaitCounter(wait >= kRetryCount ? 0 : static_cast<int8_t>(wait + 1));
    return;
  }
  if (g_powerState.suspendState != 0 || g_powerState.suspendSeen != 0) return;
  if (CODataMenuProc* menu = CODataMenuProcImp::GetInstance()) {
    if (kind == 0)
      menu->StartSave();
    else
      menu->StartLoad();
  }
  // Running is entered even without a menu process; PollUtility then reads result 2 and goes back
  // to idle.
  state = kRunning;
}

void CMSystemMenuPage::PollUtility() {
  CODataMenuProc* menu = CODataMenuProcImp::GetInstance();
  const int32_t result = menu ? menu->PollSaveOutcome() : 2;
  if (result == 0) return;
  // 1 done, 2 failed, 3 to be tried again.
  TraceLine(TraceTopic::kSave, "%s=%d", kind == 0 ? "menu-save" : "menu-load", result);
  if (menu) menu->ReturnToMenu();
  // The cursor cannot have moved since Confirm, as it changes in the idle state alone, so 1 still
  // means load. A finished load leaves the menu group, while a finished save stays on the page.
  if (cursor == 1 && result == 1) {
    CMMenuMng::SetFlags(2);
    CMMenuMng::RequestGroup(0);
    state = kIdle;
  } else if (result == 3) {
    state = kWaitStart;
    // Starting the counter at 1 makes StartUtility sit out the retry delay; at 0 it would start
    // again at once.
    SetSaveWaitCounter(1);
  } else {
    state = kIdle;
  }
}

void CMSystemMenuPage::Confirm() {
  bool refused = false;
  switch (cursor) {
    case 0:
      refused = !FullGame() || !CanSaveNow();
      if (refused) break;
      // The image is saved before the state changes, so this comes ahead of the utility's start on
      // a later frame.
      if (CMSaveImage* image = GetActiveSaveImage()) image->DoSave(0);
      kind = 0, state = kWaitStart;
      SetButtonGuide(1, -1, -1, -1);
      break;
    case 1:
      refused = !FullGame();
      if (refused) break;
      kind = 1, state = kWaitStart;
      SetButtonGuide(1, -1, -1, -1);
      // Effects are stopped before the confirm sound at the end of this method, so that sound is
      // not cut off.
      if (CMSoundMng* sound = GetSoundMng()) sound->StopAllSe();
      break;
    case 2:
      refused = !FullGame();
      if (!refused) CMMenuMng::MoveFocus(kNamePage);
      break;
    case 3:
      CMMenuMng::MoveFocus(kOptionsPage);
      break;
    default:
      CMMenuMng::MoveFocus(kQuitPage);
      break;
  }
  PlaySoundEffect(refused ? kSeRefused : kSeConfirm);
}

void CMSystemMenuPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (CMMenuMng::IsHelpOpen()) return;
  const bool steady = shown == 1 && target == 1;
  if (steady) SetButtonGuide(3, 1, -1, -1);
  // The page hides while it waits to start the utility; a cancel must still
  // reach it then.
  if (!(steady || state == kWaitStart) || !CMMenuMng::IsFocused(kSystemPage)) pressed = repeat = 0;
  switch (state) {
    case kWaitStart:
      // Cancel works here just when the retry delay is over and a suspend is what holds the start
      // back. Otherwise the press is ignored and the wait goes on.
      if (GetSaveWaitCounter() <= 0 && (g_powerState.suspendState != 0 || g_powerState.suspendSeen != 0) &&
          (pressed & kPadCancel)) {
        PlaySoundEffect(kSeCancel);
        state = kIdle;
        break;
      }
      StartUtility();
      break;
    case kRunning:
      PollUtility();
      break;
    case kIdle:
      if (pressed & kPadCancel) {
        CMMenuMng::RequestGroup(0);
        PlaySoundEffect(kSeCancel);
        // The leaving state has no case of its own, so later presses do nothing, and Show hides
        // the page because it is not idle.
        state = kLeaving;
      } else if (pressed & kPadConfirm) {
        Confirm();
      } else if (repeat & (kPadUp | kPadDown)) {
        if (repeat & kPadUp)
          cursor = cursor == 0 ? kEntries - 1 : cursor - 1;
        else
          cursor = cursor + 1 >= kEntries ? 0 : cursor + 1;
        PlaySoundEffect(kSeMove);
        panel->SetLine(cursor, kEntries);
      }
      break;
    default:
      break;
  }
  LayoutPanelAtRoot(panel, 80.0f);
}

void CMSystemMenuPage::Show(uint8_t visible, int32_t style) {
  // Hiding depends on the state, so going back to idle is enough to let the page show again.
  if (state != kIdle) visible = 0;
  if (style == -1) style = 0;
  if (UpdateFade(this, Root(), panel, visible, style, 1, kBlack, 1.0f) == -1) ApplyMove();
}

CMQuitConfirmPage::CMQuitConfirmPage() {
  MakeRoot(3);
  CMWindow* root = Root();
  if (root) root->SetPosition(64, 64);
  moveX = 64, moveY = 64;
  for (int32_t k = 0; k < 2; ++k) {
    widgets[1 + k] = CreateMessageText(10, k, 108, 65 + 16 * k);
    if (root && widgets[1 + k]) root->AddChild(widgets[1 + k]);
  }
  if (root) root->SetVisible(false);
  panel = new CMQuitConfirmPanel;
  panel->Create(90.0f);
  panel->SetLine(0, 2);
}

// Cancel and the second answer both return to the system page. The first answer sets flag 1 before
// asking for group 0. With two answers, up and down both just swap the cursor.
void CMQuitConfirmPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (!TakesInput() || !CMMenuMng::IsFocused(kQuitPage)) pressed = repeat = 0;
  if (pressed & kPadCancel) {
    PlaySoundEffect(kSeCancel);
    CMMenuMng::MoveFocus(kSystemPage);
  } else if (pressed & kPadConfirm) {
    if (cursor == 0) {
      CMMenuMng::SetFlags(1);
      CMMenuMng::RequestGroup(0);
    } else {
      CMMenuMng::MoveFocus(kSystemPage);
    }
    PlaySoundEffect(kSeConfirm);
  } else if (repeat & (kPadUp | kPadDown)) {
    cursor = cursor == 0 ? 1 : 0;
    PlaySoundEffect(kSeMove);
    panel->SetLine(cursor, 2);
  }
  LayoutPanelAtRoot(panel, 80.0f);
}

void CMQuitConfirmPage::Show(uint8_t visible, int32_t style) {
  // Losing focus is enough to hide the question, whatever the caller asks for.
  visible = visible && CMMenuMng::IsFocused(kQuitPage);
  if (style == -1) style = 0;
  if (UpdateFade(this, Root(), panel, visible, style, 1, kBlack, 1.0f) == -1) ApplyMove();
}
