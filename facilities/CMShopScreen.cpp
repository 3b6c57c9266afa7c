/*
 * Owns the widgets common to the facility screens and passes small calls on to them. The
 * constructor only stores the status and region; Init builds the widgets, and the two choice
 * windows come separately from CreateChoiceWindows. In a dialogue screen, UpdateShop runs Update
 * first, then the state's Tick and the events, so states see this frame's widget results. Many of
 * the one-line calls use their widget without a null check and are valid only after Init, or after
 * CreateChoiceWindows for the choices.
 */
#include "facilities/CMShopScreen.h"

#include "facilities/CMShopAmountEntry.h"
#include "facilities/CMShopInventory.h"
#include "facilities/CMShopMessageWindow.h"
#include "facilities/CMShopNamePlate.h"
#include "facilities/CMShopPriceTable.h"
#include "facilities/CMShopSpinner.h"
#include "facilities/CMShopWindow.h"
#include "facilities/ShopParts.h"
#include "flow/CMFrameTimer.h"
#include "rules/CTCharStatus.h"
#include "iface/CMSoundMng.h"
#include "ui/CMFader.h"

namespace {

// Indexed by event number, 0 to 12; several events share a sound.
constexpr int32_t kUiSounds[13] = {369, 370, 249, 370, 370, 248, 247, 254, 251, 252, 253, 370, 370};
constexpr int32_t kUnknownUiSound = 808;
constexpr uint8_t kWhite[4] = {255, 255, 255, 255};

}  // namespace

// Negative numbers get the fallback as well: event 2 gives 249, while -1 and 13 both give 808.
int32_t CMShopUiSe::SoundOf(int32_t event) {
  return event >= 0 && event < 13 ? kUiSounds[event] : kUnknownUiSound;
}

// Init cannot be called from here: it uses CreateNamePlate, which is pure virtual and not yet
// available while the base is being constructed.
CMShopScreen::CMShopScreen(CTCharStatus* status, int32_t region) : region_(region), status_(status) {}

// Users go before what they were given: amount_ before inventory_, inventory_ before prices_,
// spinner_ before list_. Widgets that were never made are null, which delete accepts.
CMShopScreen::~CMShopScreen() {
  delete choices_[0];
  delete choices_[1];
  delete uiSe_;
  delete message_;
  delete amount_;
  delete inventory_;
  delete prices_;
  delete spinner_;
  delete list_;
  delete plate_;
  delete timer_;
  delete fader_;
}

// The order follows the dependencies: the spinner takes the list, the inventory the price table,
// and the amount entry the inventory. RefreshMoney uses amount_ unchecked, so it must come after
// that one is made.
void CMShopScreen::Init() {
  fader_ = CMFader::Factory();
  timer_ = new CMFrameTimer;
  plate_ = CreateNamePlate();
  list_ = new CMShopListWindow;
  list_->SetPosition(20, 70);
  spinner_ = new CMShopSpinner(list_);
  spinner_->SetValue(1);
  prices_ = new CMShopPriceTable;
  inventory_ = new CMShopInventory(status_, prices_);
  amount_ = new CMShopAmountEntry(inventory_);
  amount_->SetPosition(284, 60);
  RefreshMoney();
  message_ = new CMShopMessageWindow;
  message_->ApplySpeedSetting();
  uiSe_ = new CMShopUiSe;
}

// Windows that already exist are kept, so a second call neither leaks nor resets them. Screens
// without choices can leave this out, since Update and Draw skip null entries.
void CMShopScreen::CreateChoiceWindows() {
  for (CMShopChoiceWindow*& c : choices_)
    if (!c) c = new CMShopChoiceWindow;
}

// Uses the same mapping as PlayUiSe, so the group loaded for an event belongs to the sound that
// event plays.
void CMShopScreen::LoadUiSe(int32_t event) {
  if (CMSoundMng* sound = GetSoundMng()) sound->LoadSeGroup(CMShopUiSe::SoundOf(event));
}

void CMShopScreen::PlayUiSe(int32_t event) { PlaySoundEffect(CMShopUiSe::SoundOf(event)); }

// The order is fixed: fader and timer first, the list last, after the spinner that was built on
// it.
void CMShopScreen::Update() {
  if (fader_) fader_->Update();
  if (timer_) timer_->Tick();
  if (plate_) plate_->Update();
  if (spinner_) spinner_->Update();
  if (amount_) amount_->Update();
  if (message_) message_->Update();
  for (CMShopChoiceWindow* c : choices_)
    if (c) c->Update();
  if (list_) list_->Update();
}

// Not the order of Update: the fader goes last here, after all the widgets it has to cover.
void CMShopScreen::Draw(VtgPacket* packet) {
  if (spinner_) spinner_->Draw(packet);
  if (message_) message_->Draw(packet);
  if (amount_) amount_->Draw(packet);
  if (plate_) plate_->Draw(packet);
  for (CMShopChoiceWindow* c : choices_)
    if (c) c->Draw(packet);
  if (list_) list_->Draw(packet);
  if (fader_) fader_->Draw(packet);
}

// The result tells only whether there is a message window, not whether the text was found. The
// three number variants answer the same way.
int32_t CMShopScreen::Talk(int32_t group, int32_t index, bool typeSound, bool nextCursor) {
  if (!message_) return 0;
  message_->Talk(group, index, typeSound, nextCursor);
  return 1;
}

int32_t CMShopScreen::TalkNumber(int32_t group, int32_t index, int32_t a, bool typeSound, bool nextCursor) {
  if (!message_) return 0;
  message_->TalkNumber(group, index, a, typeSound, nextCursor);
  return 1;
}

int32_t CMShopScreen::TalkNumbers2(int32_t group, int32_t index, int32_t a, int32_t b, bool typeSound,
                                   bool nextCursor) {
  if (!message_) return 0;
  message_->TalkNumbers2(group, index, a, b, typeSound, nextCursor);
  return 1;
}

int32_t CMShopScreen::TalkNumbers3(int32_t group, int32_t index, int32_t a, int32_t b, int32_t c, bool typeSound,
                                   bool nextCursor) {
  if (!message_) return 0;
  message_->TalkNumbers3(group, index, a, b, c, typeSound, nextCursor);
  return 1;
}

// Choice(i) is null for any i but 0 and 1 and before CreateChoiceWindows, and the calls from here
// to SetChoiceCursor do not check for it.
void CMShopScreen::SetChoiceActive(int32_t i, bool on) { Choice(i)->SetActive(on); }
void CMShopScreen::SetChoiceVisible(int32_t i, bool on) { Choice(i)->SetVisible(on); }
int32_t CMShopScreen::GetChoiceIndex(int32_t i) const { return Choice(i)->GetIndex(); }
// Does not mark the window as changed, unlike SetChoiceCursor; MarkChoiceChanged is the separate
// call for that.
void CMShopScreen::SetChoiceRow(int32_t i, int32_t row) { Choice(i)->SetRow(row); }
int32_t CMShopScreen::GetChoiceRow(int32_t i) const { return Choice(i)->GetRow(); }
void CMShopScreen::MarkChoiceChanged(int32_t i) { Choice(i)->MarkChanged(true); }
uint32_t CMShopScreen::GetChoiceCursor(int32_t i) const { return Choice(i)->GetCursor(); }
// The word is one made by Cursor: row 3 on page 1 is 0x00010003.
void CMShopScreen::SetChoiceCursor(int32_t i, uint32_t word) {
  Choice(i)->SetCursor(word);
  Choice(i)->MarkChanged(true);
}

void CMShopScreen::ShowMessageWindow(bool on) {
  if (message_) message_->Show(on);
}
void CMShopScreen::SetItemIcon(int32_t item) {
  if (message_) message_->SetItemIcon(item);
}
void CMShopScreen::ShowItemIcon(bool on) {
  if (message_) message_->ShowItemIcon(on);
}
// Since 2 is taken by the setting, a speed of exactly 2 frames per character cannot be asked for
// here; 1 and 3 can.
void CMShopScreen::SetMessageSpeed(int32_t mode) {
  if (!message_) return;
  if (mode == 2)
    message_->ApplySpeedSetting();
  else
    message_->SetSpeed(mode);
}
// Without a window this answers true, so a dialogue waiting for its message is not held up. With
// one it is true only during the window's brief kDone, so it has to be asked every frame.
bool CMShopScreen::IsMessageDone() const { return message_ ? message_->IsDone() : true; }
void CMShopScreen::ClearMessage() { message_->Clear(); }
void CMShopScreen::ShowMessagePageNow() { message_->ShowPageNow(); }

void CMShopScreen::SetSpinnerValue(int32_t v) { spinner_->SetValue(v); }
void CMShopScreen::SetSpinnerActive(bool on) { spinner_->SetActive(on); }
void CMShopScreen::SetSpinnerVisible(bool on) { spinner_->SetVisible(on); }
void CMShopScreen::SetSpinnerMax(int32_t n) { spinner_->SetMax(n); }
void CMShopScreen::SetSpinnerDigits(int32_t n) { spinner_->SetDigits(n); }
void CMShopScreen::SetSpinnerOwner(CMShopWindow* window) { spinner_->SetOwner(window); }
int32_t CMShopScreen::GetSpinnerValue() const { return spinner_->GetValue(); }
void CMShopScreen::LayoutSpinner() { spinner_->Layout(); }

void CMShopScreen::SetListActive(bool on) {
  if (list_) list_->SetActive(on);
}
void CMShopScreen::SetListVisible(bool on) {
  if (list_) list_->SetVisible(on);
}
uint32_t CMShopScreen::GetListCursor() const { return list_->GetCursor(); }
// Marks the list as changed along with the move, as SetChoiceCursor does for a choice.
void CMShopScreen::SetListCursor(uint32_t word) {
  list_->SetCursor(word);
  list_->MarkChanged(true);
}

void CMShopScreen::SetAmountVisible(bool on) { amount_->SetVisible(on); }
bool CMShopScreen::IsAmountSettled() const { return amount_->IsSettled(); }
void CMShopScreen::SetAmountMode(int32_t mode) { amount_->SetMode(mode); }
int32_t CMShopScreen::GetAmount() const { return amount_->GetAmount(); }
int32_t CMShopScreen::GetAmountState() const { return amount_->GetState(); }
void CMShopScreen::BeginAmountEntry(bool on) { amount_->Begin(on); }
// Only marks the amount entry as dirty. Call it after the money has changed by a way other than
// SpendMoney, for example through the inventory directly.
void CMShopScreen::RefreshMoney() { amount_->SetDirty(); }

// Sets up a choice window from scratch as a visible, active page of two rows. Reset comes first,
// so the settings are made on a fresh window, and Layout last, once position, entries and width
// are in. Languages 0, 2 and 3 place it 50 further left than the others. A missing window is
// skipped.
void CMShopScreen::LayoutChoice(int32_t i) {
  CMShopChoiceWindow* c = Choice(i);
  if (!c) return;
  c->Reset();
  const int32_t language = shop::Language();
  const bool narrow = language == 0 || language == 2 || language == 3;
  c->SetPosition(narrow ? 356 : 406, 214);
  c->SetActive(true);
  c->SetEntry(0, 133, 17, kWhite);
  c->SetEntry(1, 133, 18, kWhite);
  c->SetRowsPerPage(2);
  c->SetWidth(44);
  c->ShowPageIndicator(false);
  c->SetVisible(true);
  c->Layout();
}

void CMShopScreen::BuildSellList() { inventory_->BuildSellList(); }
bool CMShopScreen::CanAfford(int32_t amount) const { return inventory_->CanAfford(amount); }
// The display is refreshed even when the payment is refused; the result still tells which it was.
bool CMShopScreen::SpendMoney(int32_t amount) {
  const bool spent = inventory_->SpendMoney(amount);
  RefreshMoney();
  return spent;
}
int32_t CMShopScreen::GetMoney() const { return inventory_->GetMoney(); }
// Asks the status directly because the inventory's call of the same name returns nothing.
bool CMShopScreen::CheckHasSword() { return status_->CheckHasSword() != 0; }

// Without a fader the answer is 0, the clear state.
int32_t CMShopScreen::GetFadeState() const { return fader_ ? static_cast<int32_t>(fader_->GetState()) : 0; }
void CMShopScreen::SetFadeMode(int32_t mode) { fader_->SetMode(static_cast<uint32_t>(mode)); }
// There is one timer for the whole screen, ticked in Update, so two waits cannot run side by side.
void CMShopScreen::StartTimer(int32_t time) { timer_->Start(time); }
bool CMShopScreen::IsTimerFired() const { return timer_->IsFired() != 0; }
void CMShopScreen::StopTimer() { timer_->Stop(); }
int32_t CMShopScreen::GetTimerCount() const { return timer_->GetCount(); }

void CMShopScreen::ShowNamePlate(bool on) {
  if (plate_) plate_->Show(on);
}
// Needs a plate, and does nothing while a slide is already running.
void CMShopScreen::SlideInNamePlate() { plate_->SlideIn(1); }
// Without a plate this stays false, the opposite of IsMessageDone, so a state waiting for the
// plate would not move on.
bool CMShopScreen::IsNamePlateDone() const { return plate_ && plate_->IsDone(); }
