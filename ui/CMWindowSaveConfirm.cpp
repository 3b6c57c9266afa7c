// The save confirmation dialog's states, its resume check and its draw.
#include "ui/CMWindowSaveConfirm.h"

#include "core/CMPadMng.h"
#include "core/PowerState.h"
#include "iface/CMSaveImage.h"
#include "iface/CMSaveMng.h"
#include "iface/CMSoundMng.h"
#include "ui/CMMenuWindowLinks.h"
#include "ui/CMMessage.h"
#include "ui/CMTextResource.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"
#include "ui/UiPrim.h"

namespace {

constexpr uint32_t kGroup = 7;
constexpr uint32_t kQuestion = 0, kSaving = 1, kYes = 2, kNo = 3, kLine = 4;
constexpr int32_t kSaveCleared = 1;
constexpr int32_t kSeCursor = 367, kSeConfirm = 369, kSeCancel = 370;

// Falls back to an empty string when the resource, the message set or the entry is missing, so
// callers can pass the result on without a null check.
const uint16_t* Message(uint32_t index) {
  static const uint16_t kEmpty[1] = {0};
  CMTextResource* text = GetTextResource();
  CMMessage* message = text ? text->GetMessage() : nullptr;
  const uint16_t* m = message ? message->GetMessage(kGroup, index) : nullptr;
  return m ? m : kEmpty;
}

CMWindowText* NewText(uint32_t index, int32_t x, int32_t y) {
  CMWindowText* t = new CMWindowText;
  // The pool may be full; the dialog then runs without this text, which is why each use of the
  // text members checks for null.
  if (!t) return nullptr;
  t->SetFont(IsEastAsianLanguage(UiLanguage()) ? 1 : 2);
  t->SetText(Message(index));
  t->SetPosition(x, y);
  return t;
}

void Show(CMWindow* w, bool on) {
  if (w) w->SetVisible(on);
}

void SetRgba(CMWindow* w, uint8_t v) {
  const uint8_t rgba[4] = {v, v, v, 255};
  if (w) w->SetColor(rgba);
}

// The status word of the last save-data operation; none without a manager.
int32_t SaveDataStatusWord() {
  CMSaveMng* save = GetSaveMng();
  return save ? save->GetSaveDataStatusWord() : 0;
}

}  // namespace

// Indexed by state_, so the order must match the State enum.
const CMWindowSaveConfirmRep::StateStep CMWindowSaveConfirmRep::kSteps[kStates] = {
    &CMWindowSaveConfirmRep::Ask, &CMWindowSaveConfirmRep::Choose, &CMWindowSaveConfirmRep::Confirm,
    &CMWindowSaveConfirmRep::Wait, &CMWindowSaveConfirmRep::End};

CMWindowSaveConfirmRep::CMWindowSaveConfirmRep() {
  question_ = NewText(kQuestion, 0, 100);
  line_ = NewText(kLine, 340, 170);
  first_ = NewText(kYes, 300, 136);
  second_ = NewText(kNo, 360, 136);
  fader_.SetMode(1);
}

CMWindowSaveConfirmRep::~CMWindowSaveConfirmRep() {
  delete second_;
  delete first_;
  delete line_;
  delete question_;
}

void CMWindowSaveConfirmRep::Go(int32_t state) {
  state_ = state;
  stateFrames_ = 0;
}

// The step is copied out of its table before the call: gcc's bounds check of
// a table index inside a member-pointer call reads a clobbered index.
int32_t CMWindowSaveConfirmRep::Step() {
  // Kept to notice a change of state: a step that called Go leaves the count at 0, and one that
  // stayed adds a frame.
  const int32_t state = state_;
  const StateStep step = kSteps[state];
  result_ = (this->*step)();
  if (state_ == state) ++stateFrames_;
  return result_;
}

void CMWindowSaveConfirmRep::SetQuestion(uint32_t index) {
  if (question_) question_->SetText(Message(index));
}

int32_t CMWindowSaveConfirmRep::Ask() {
  SetQuestion(kQuestion);
  // Centres on a 480 pixel wide screen: a text 200 wide starts at x 140. The text must be set
  // first, as its width is read here.
  if (question_) question_->SetPosition(static_cast<int32_t>((480.0f - question_->GetTextWidth()) / 2.0f), 100);
  Show(question_, true);
  Show(first_, true);
  Show(second_, true);
  Show(line_, false);
  // -1 means that neither choice is picked; confirm does nothing until left or right has moved the
  // cursor.
  cursor_ = -1;
  Go(kChoose);
  return 0;
}

int32_t CMWindowSaveConfirmRep::Choose() {
  const CMPadState* pad = GetPadState(0);
  const uint16_t repeat = pad ? pad->directions.repeat : 0;
  const uint16_t pressed = pad ? pad->buttons.pressed : 0;
  const int32_t before = cursor_;
  if (cursor_ == -1 && (repeat & (kPadLeft | kPadRight))) cursor_ = 0;
  if (repeat & kPadLeft) cursor_ = 0;
  // Tested last, so right wins when both directions are set, and from -1 it goes straight to the
  // second choice.
  if (repeat & kPadRight) cursor_ = 1;
  if (cursor_ != before) {
    PlaySoundEffect(kSeCursor);
    SetRgba(first_, cursor_ == 0 ? 255 : 128);
    SetRgba(second_, cursor_ == 1 ? 255 : 128);
  }
  // Cancel comes before confirm: with both pressed in one step the dialog ends without saving.
  if (pressed & kPadCancel) {
    PlaySoundEffect(kSeCancel);
    Go(kEnd);
  } else if (pressed & kPadConfirm) {
    if (cursor_ == 0) {
      PlaySoundEffect(kSeConfirm);
      Show(question_, false);
      Show(first_, false);
      Show(second_, false);
      SetQuestion(kSaving);
      // Centred across, and 32 pixels above the middle of 272 lines: a text 20 high lands at y 94.
      // The new message is already set, so its own size counts.
      if (question_)
        question_->SetPosition(static_cast<int32_t>((480.0f - question_->GetTextWidth()) / 2.0f),
                               static_cast<int32_t>((272.0f - question_->GetTextHeight()) / 2.0f) - 32);
      Show(question_, true);
      Show(line_, true);
      Go(kConfirm);
    } else if (cursor_ == 1) {
      Go(kEnd);
      PlaySoundEffect(kSeCancel);
    }
  }
  return 0;
}

void CMWindowSaveConfirmRep::SaveClearedGame() {
  CMSaveImage* image = GetMenuWindowLinks().saveImage();
  if (!image) return;
  // The count is read before the first DoSave. If the image holds 2 then, 2 is kept, and each
  // repeat writes 2 back before it saves.
  if (countKept_) {
    image->SetClearCount(clearCount_);
  } else {
    clearCount_ = image->GetClearCount();
    countKept_ = true;
  }
  image->DoSave(kSaveCleared);
}

// Used by the confirm step and by a resume. It enters kWait even when there was no image to save.
void CMWindowSaveConfirmRep::StartSaving() {
  SaveClearedGame();
  const CMMenuWindowLinks& l = GetMenuWindowLinks();
  if (l.hasDataMenu()) l.enterSavingState();
  Go(kWait);
}

int32_t CMWindowSaveConfirmRep::Confirm() {
  const CMPadState* pad = GetPadState(0);
  if (pad && (pad->buttons.pressed & kPadConfirm)) {
    Show(question_, false);
    Show(line_, false);
    StartSaving();
  }
  return 0;
}

// Without a data menu there is no save-data utility to wait for: the save
// counts as written.
int32_t CMWindowSaveConfirmRep::Wait() {
  const CMMenuWindowLinks& l = GetMenuWindowLinks();
  const bool menu = l.hasDataMenu();
  // 0 keeps polling, 1 ends the dialog, and 2 returns to the question for another try. After any
  // other value the state stays kWait and the next step polls again.
  const int32_t status = menu ? l.pollSaveData() : 1;
  if (status == 0) return 0;
  if (menu) l.enterAfterSaveState();
  if (status == 1) {
    Go(kEnd);
    return kDone;
  }
  if (status == 2) Go(kAsk);
  return 0;
}

void CMWindowSaveConfirmRep::Update() {
  // The exchange clears the flag as it reads it, so one resume is handled once, whatever state the
  // dialog is in.
  if (g_powerState.resumed.exchange(0) != 0) {
    Show(question_, false);
    Show(line_, false);
    if (SaveDataStatusWord() == CMSaveMng::kSuccess) {
      Go(kEnd);
      // Written directly, because the window's Update returns the stored result without running a
      // step.
      result_ = kDone;
      return;
    }
    StartSaving();
  }
  CMWindowRep::Update();
  fader_.Update();
  for (CMWindow* t : {question_, line_, first_, second_})
    if (t) t->Update();
}

void CMWindowSaveConfirmRep::Draw(VtgPacket* packet) {
  CMWindowRep::Draw(packet);
  // The fader goes down first and the texts over it; with the depth test off, the order of drawing
  // decides what is on top.
  fader_.Draw(packet);
  UiPrim__DepthTestOff(packet);
  for (CMWindow* t : {question_, first_, second_, line_})
    if (t) t->Draw(packet);
}

CMWindowSaveConfirm::CMWindowSaveConfirm() { rep_ = new CMWindowSaveConfirmRep; }

// Without a representation the dialog reports its end at once, so a caller waiting for 17 does not
// hang.
int32_t CMWindowSaveConfirm::Step() { return Rep() ? Rep()->Step() : CMWindowSaveConfirmRep::kDone; }

int32_t CMWindowSaveConfirm::Update() {
  CMWindow::Update();
  return Rep() ? Rep()->GetResult() : CMWindowSaveConfirmRep::kDone;
}
