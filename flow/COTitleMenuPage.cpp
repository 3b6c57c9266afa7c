// The title screen: START prompt, the title menu, the memory-stick test with
// the bonus dialog, and the save-data load. Each state step takes the wait's
// ready flag and returns the page's exit code.
#include <cstring>

#include "core/CMCpuClockMng.h"
#include "core/CMPadMng.h"
#include "core/CMSystemConfig.h"
#include "core/CMWString.h"
#include "core/MemoryStick.h"
#include "core/PowerState.h"
#include "flow/CMProcMng.h"
#include "flow/COTitleProcImp.h"
#include "iface/CMMsgDialogMng.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSaveMng.h"
#include "iface/CMSoundMng.h"
#include "ui/CMFader.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowText.h"
#include "vtg/VtgRenderQueue.h"

namespace {

constexpr int32_t kTable = 0;
constexpr int32_t kIdleTimeOut = 2101;  // about 70 seconds at the prompt
// A menu left alone this many frames falls back to the START prompt; only the prompt's own
// time-out ends the page.
constexpr int32_t kMenuTimeOut = 1801;
constexpr int32_t kStickReadyFrames = 300;
constexpr int32_t kStickReadings = 4;
constexpr int32_t kDialogClock = 222;
constexpr int32_t kPromptY = 192;
// Indexed by the menu cursor, so the order must match the entries: the first gives 19, the fourth
// 22.
constexpr uint32_t kLeaveCodes[COTitleMenuPage::kEntries] = {19, 20, 21, 22};
constexpr uint32_t kTimeOutCode = 4;

constexpr int32_t kSeCursor = 367;
constexpr int32_t kSeConfirm = 369;
constexpr int32_t kSeCancel = 370;
constexpr int32_t kSeStart = 384;

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr uint8_t kGrey[4] = {127, 127, 127, 255};

// Never returns null: a missing resource or message gives a static empty string, so callers can
// pass the result straight to a window.
const uint16_t* Message(uint32_t group, uint32_t index) {
  static const uint16_t kEmpty[1] = {0};
  CMTextResource* text = GetTextResource();
  const uint16_t* m = text && text->GetMessage() ? text->GetMessage()->GetMessage(group, index) : nullptr;
  return m ? m : kEmpty;
}

CMSaveImage* SaveImage() { return GetProcMng() ? GetProcMng()->GetSaveImage() : nullptr; }

// Without a pad this gives a static state that nothing here writes to, so the steps can read
// buttons without a null check.
CMPadState& Pad() {
  static CMPadState none;
  CMPadState* pad = GetPadState(0);
  return pad ? *pad : none;
}

}  // namespace

COTitleMenuPage::COTitleMenuPage() {
  fader_ = CMFader::Factory();
  const bool rom = GetSystemConfig()->GetRomKind() != 0;
  // Four rows, 18 apart from 180, end at 234; three rows from 188 end at 224, which keeps the
  // block centred at nearly the same height. All four entry windows are made in either case, but
  // the menu loops stop at entryCount_, so the fourth stays hidden.
  entryCount_ = rom ? 3 : kEntries;
  menuTop_ = rom ? 188 : 180;
  if (CMSoundMng* sound = GetSoundMng()) {
    sound->LoadSeGroup(kSeCursor);
    sound->LoadSeGroup(kSeStart);
  }
  Go(&COTitleMenuPage::Intro, 2);

  background_ = new CMWindowPart;
  if (background_) {
    background_->SetPart(kTable, 0);
    background_->SetPosition(0, 0);
  }
  prompt_ = new CMWindowPart;
  if (prompt_) {
    prompt_->SetPart(kTable, 1);
    prompt_->SetPosition(0, 272);
    list_.Append(prompt_);
  }
  for (int32_t i = 0; i < kEntries; ++i) {
    CMWindowText* entry = entries_[i] = new CMWindowText;
    if (!entry) continue;
    entry->SetFont(1);
    entry->SetText(Message(rom ? 15 : 14, static_cast<uint32_t>(i)));
    entry->SetVisible(false);
    list_.Append(entry);
  }
  status_ = new CMWindowText;
  if (status_) {
    status_->SetFont(1);
    status_->SetPosition(0, 104);
    status_->SetWidth(480);
    status_->SetAlign(CMTextRep::kCentre);
    list_.Append(status_);
  }
}

COTitleMenuPage::~COTitleMenuPage() {
  // The pool frees like a stack: the windows go in the reverse order of their
  // making.
  if (status_) list_.Remove(status_), delete status_;
  // Each window leaves list_ before it is deleted, or the list would hold a dangling pointer.
  for (int32_t i = kEntries - 1; i >= 0; --i)
    if (entries_[i]) list_.Remove(entries_[i]), delete entries_[i];
  if (prompt_) list_.Remove(prompt_), delete prompt_;
  delete background_;
  delete wait_;
  delete fader_;
}

uint32_t COTitleMenuPage::Exec() {
  list_.ForEach([](CMWindow* w) { w->Update(); });
  fader_->Update();
  // IsDone counts down, so it must be called just once a frame. The result is copied before the
  // step runs, because a step that calls Go deletes this wait object.
  const bool ready = wait_ && wait_->IsDone();
  uint32_t result = (this->*state_)(ready);
  // A step that calls Go sets the counter to 0 and it becomes 1 here, so the next state reads 1 in
  // its first step.
  ++framesInState_;
  return result;
}

void COTitleMenuPage::Draw(VtgContext* context) {
  VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr;
  if (!packet) return;
  CMWindowMng* wm = GetWindowMng();
  if (wm) wm->BeginDraw(packet);
  // The background is drawn before the fader and the list after it, so the fade darkens the
  // picture but not the prompt and menu text. The save manager draws last, over them all.
  if (background_) background_->Draw(packet);
  fader_->Draw(packet);
  list_.ForEach([packet](CMWindow* w) { w->Draw(packet); });
  if (CMSaveMng* save = GetSaveMng()) save->Draw(packet);
  if (wm) wm->EndDraw(packet);
}

void COTitleMenuPage::DrawDebug(VtgContext* context) {
  if (context) VtgPacket__Create(context, 0.0f);
}

void COTitleMenuPage::SetWait(int32_t kind) {
  static constexpr int32_t kCounts[] = {1, 7, 15, 30, 60};
  delete wait_;
  // Kinds 0 to 4 make ready true on the 1st, 7th, 15th, 30th or 60th frame of the state. With a
  // kind outside that range there is no wait object, and ready stays false.
  wait_ = kind >= 0 && kind <= 4 ? new CMTitleFrameWait(kCounts[kind]) : nullptr;
  waitKind_ = kind;
}

void COTitleMenuPage::Go(Step next, int32_t waitKind) {
  state_ = next;
  SetWait(waitKind);
  framesInState_ = 0;
}

void COTitleMenuPage::SetEntryColor(int32_t i, bool selected) {
  if (entries_[i]) entries_[i]->SetColor(selected ? kWhite : kGrey);
}

void COTitleMenuPage::HideMenu() {
  if (status_) status_->SetVisible(false);
  if (prompt_) prompt_->SetVisible(false);
  for (int32_t i = 0; i < entryCount_; ++i)
    if (entries_[i]) entries_[i]->StopFade(), entries_[i]->SetVisible(false);
}

uint32_t COTitleMenuPage::Intro(bool ready) {
  if (!ready) return 0;
  if (prompt_) {
    // Centres the prompt: a width of 200 gives x 140. It then slides up from 256 to 192 in the
    // same column.
    int32_t x = (480 - prompt_->GetWidth()) / 2;
    prompt_->SetPosition(x, 256);
    prompt_->AddBlink(2);
    prompt_->AddSlideTo(x, kPromptY, 0);
  }
  Go(&COTitleMenuPage::WaitStart, 0);
  return 0;
}

uint32_t COTitleMenuPage::WaitStart(bool) {
  // The state does not change here, so the time-out code is returned again on each later frame
  // until the page is replaced.
  if (++idle_ >= kIdleTimeOut) return kTimeOutCode;
  if (Pad().buttons.repeat & kPadStart) {
    idle_ = 0;
    PlaySoundEffect(kSeStart);
    if (prompt_) prompt_->AddBlink(16);
    Go(&COTitleMenuPage::OpenMenu, 2);
  }
  return 0;
}

// Also entered again from the dialogs and after a failed load. The cursor is not reset, so the
// menu reopens on the entry chosen before.
uint32_t COTitleMenuPage::OpenMenu(bool ready) {
  if (!ready) return 0;
  if (prompt_) prompt_->SetVisible(false);
  for (int32_t i = 0; i < entryCount_; ++i) {
    CMWindowText* entry = entries_[i];
    if (!entry) continue;
    int32_t x = static_cast<int32_t>((480.0f - entry->GetTextWidth()) * 0.5f);
    entry->SetPosition(x, menuTop_ + 18 * i);
    entry->SetVisible(true);
    SetEntryColor(i, i == cursor_);
  }
  fader_->SetMaximum(128);
  fader_->SetMode(CMFader::kCovering);
  Go(&COTitleMenuPage::Menu, 0);
  return 0;
}

uint32_t COTitleMenuPage::Menu(bool) {
  const CMPadState& pad = Pad();
  const int32_t old = cursor_;
  // The cursor stops at both ends instead of wrapping, and the upper limit follows entryCount_, so
  // a hidden fourth entry cannot be reached.
  if ((pad.directions.repeat & kPadUp) && cursor_ > 0) --cursor_;
  if ((pad.directions.repeat & kPadDown) && cursor_ < entryCount_ - 1) ++cursor_;
  if (cursor_ != old) {
    SetEntryColor(old, false);
    SetEntryColor(cursor_, true);
    PlaySoundEffect(kSeCursor);
    idle_ = 0;
  }
  // Tested before confirm, so cancel wins when both are held.
  if ((pad.buttons.current & kPadCancel) || idle_ >= kMenuTimeOut) {
    for (int32_t i = 0; i < entryCount_; ++i)
      if (entries_[i]) entries_[i]->SetVisible(false);
    if (prompt_) prompt_->AddBlink(2), prompt_->SetVisible(true);
    fader_->SetMode(CMFader::kUncovering);
    Go(&COTitleMenuPage::WaitStart, 0);
    PlaySoundEffect(kSeCancel);
    idle_ = 1;
    return 0;
  }
  if (pad.buttons.current & kPadConfirm) {
    if (entries_[cursor_]) entries_[cursor_]->AddBlink(16);
    // ROM kind 1 and the fourth entry skip both the memory stick and the load, and leave after 15
    // frames while the entry blinks. Another nonzero kind shows three entries too but still takes
    // the stick path.
    if (GetSystemConfig()->GetRomKind() == 1 || cursor_ == 3)
      Go(&COTitleMenuPage::Leave, 2);
    else
      Go(&COTitleMenuPage::CheckStick, 0);
    PlaySoundEffect(kSeConfirm);
    idle_ = 1;
    return 0;
  }
  ++idle_;
  return 0;
}

// A finished wait stays finished, so the code is repeated each frame until the page goes.
uint32_t COTitleMenuPage::Leave(bool ready) { return ready ? kLeaveCodes[cursor_] : 0; }

uint32_t COTitleMenuPage::CheckStick(bool) {
  if (!MemoryStickInserted()) {
    Go(&COTitleMenuPage::AfterBonus, 0);
    return 0;
  }
  if (status_) status_->SetText(Message(172, 3)), status_->SetVisible(true);
  readyCount_ = 0;
  Go(&COTitleMenuPage::ReadBonus, 2);
  return 0;
}

uint32_t COTitleMenuPage::ReadBonus(bool ready) {
  bonusCount_ = 0;
  if (MemoryStickInserted()) {
    // No reading is taken during the first 15 frames or while the suspend state is nonzero. Those
    // frames still add to framesInState_.
    if (!ready || g_powerState.suspendState != 0) return 0;
    if (MemoryStickReady()) {
      // The first three ready readings only count, and the fourth reads the list. A frame that is
      // not ready does not reset the count, so the four need not be consecutive.
      if (++readyCount_ < kStickReadings) return 0;
      bonusCount_ = ReadBonusList(bonus_);
      if (CMSaveImage* image = SaveImage()) image->SetExtraWords(bonus_, bonusCount_);
      Go(bonusCount_ > 0 ? &COTitleMenuPage::ShowBonusList : &COTitleMenuPage::AfterBonus, 0);
      HideMenu();
      return 0;
    }
    // A stick that is present but not ready is given until the state's 300th frame.
    if (framesInState_ < kStickReadyFrames) return 0;
  }
  // Gone, or never ready: no bonus this time, and the player is asked.
  HideMenu();
  // A count of 0 keeps words from an earlier read out of the save image.
  if (CMSaveImage* image = SaveImage()) image->SetExtraWords(bonus_, 0);
  Go(&COTitleMenuPage::AskContinue, 0);
  return 0;
}

uint32_t COTitleMenuPage::AfterBonus(bool) {
  // The first entry needs no save data and leaves directly; the others that come this way load
  // first.
  if (cursor_ == 0)
    Go(&COTitleMenuPage::Leave, 2);
  else
    Go(&COTitleMenuPage::StartLoad, 0);
  return 0;
}

void COTitleMenuPage::ShowDialog(bool yesNo, const CMWString& text) {
  char utf8[512];
  text.ToUtf8(utf8, sizeof utf8);
  // Pushed before the test for a missing dialog on purpose: DialogButton then reports Back, the
  // waiting step calls CloseDialog, and its PopClock still finds a matching push.
  GetCpuClockMng()->PushClock(kDialogClock);
  CreateMsgDialogMng();
  CMMsgDialogMng* dialog = GetMsgDialogMng();
  if (!dialog) return;
  if (yesNo)
    dialog->SetOptionYesNo();
  else
    dialog->SetOptionText();
  dialog->ShowText(utf8);
}

bool COTitleMenuPage::DialogButton(int32_t* button) {
  CMMsgDialogMng* dialog = GetMsgDialogMng();
  if (dialog && dialog->GetState() != CMMsgDialogMng::kFinished) return false;
  *button = dialog ? dialog->GetButton() : CMMsgDialogMng::kBack;
  return true;
}

void COTitleMenuPage::CloseDialog() {
  DestroyMsgDialogMng();
  GetCpuClockMng()->PopClock();
}

uint32_t COTitleMenuPage::ShowBonusList(bool) {
  CMWString text;
  CMTextResource* resources = GetTextResource();
  BuildBonusText(resources ? resources->GetMessage() : nullptr, bonus_, bonusCount_, &text);
  ShowDialog(false, text);
  Go(&COTitleMenuPage::WaitBonusList, 0);
  return 0;
}

uint32_t COTitleMenuPage::WaitBonusList(bool) {
  int32_t button;
  if (!DialogButton(&button)) return 0;
  // Back returns to the menu and any other button carries on. The button was copied by
  // DialogButton, so the dialog can be destroyed afterwards.
  Go(button == CMMsgDialogMng::kBack ? &COTitleMenuPage::OpenMenu : &COTitleMenuPage::AfterBonus, 0);
  CloseDialog();
  return 0;
}

uint32_t COTitleMenuPage::AskContinue(bool) {
  CMWString question;
  question.Assign(Message(172, 4));
  ShowDialog(true, question);
  Go(&COTitleMenuPage::WaitAskContinue, 0);
  return 0;
}

uint32_t COTitleMenuPage::WaitAskContinue(bool) {
  int32_t button;
  if (!DialogButton(&button)) return 0;
  // Only No goes on without the stick. Other answers, including the Back reported when there is no
  // dialog, reopen the menu.
  if (button == CMMsgDialogMng::kNo) {
    Go(bonusCount_ > 0 ? &COTitleMenuPage::ShowBonusList : &COTitleMenuPage::AfterBonus, 0);
  } else {
    HideMenu();
    Go(&COTitleMenuPage::OpenMenu, 0);
  }
  CloseDialog();
  return 0;
}

uint32_t COTitleMenuPage::StartLoad(bool) {
  if (status_) status_->SetVisible(false);
  // This push is undone in WaitLoad, so the two steps must stay paired.
  GetCpuClockMng()->PushClock(kDialogClock);
  CreateSaveMng();
  CMSaveImage* image = SaveImage();
  if (CMSaveMng* save = GetSaveMng())
    save->Start(3, 0, image ? image->GetData() : nullptr, image ? image->GetDataSize() : 0, nullptr);
  // The status text is already hidden, but the menu entries stay for 60 more frames. The save
  // manager is drawn meanwhile and gets its first Update from this page in WaitLoad.
  Go(&COTitleMenuPage::LoadDelay, 4);
  return 0;
}

uint32_t COTitleMenuPage::LoadDelay(bool ready) {
  if (!ready) return 0;
  HideMenu();
  Go(&COTitleMenuPage::WaitLoad, 0);
  return 0;
}

uint32_t COTitleMenuPage::WaitLoad(bool) {
  CMSaveMng* save = GetSaveMng();
  if (!save) return 0;
  save->Update();
  if (save->GetState() != CMSaveMng::kFinished) return 0;
  const int32_t result = save->GetResult();
  CMSaveImage* image = SaveImage();
  // The third entry also needs an existing slot in the loaded image; without one, even a
  // successful load returns to the menu.
  const bool ok = cursor_ != 2 || (image && image->SlotExists());
  if (result == CMSaveMng::kSuccess && ok)
    Go(&COTitleMenuPage::Leave, 0);
  else if (result == 12)
    Go(save->GetSaveDataStatusWord() == CMSaveMng::kSuccess ? &COTitleMenuPage::Leave : &COTitleMenuPage::StartLoad, 0);
  else
    Go(&COTitleMenuPage::OpenMenu, 2);
  // Destroyed only now, because the choice above still reads the manager. A retry is clean of this
  // one: StartLoad creates a new manager and pushes the clock again.
  DestroySaveMng();
  GetCpuClockMng()->PopClock();
  return 0;
}
