/*
 * Runs a house that sells a night's rest and single refreshments, with a menu leading to either
 * branch. A paid rest goes through a message, a fade, a timer and the healing, then closes the
 * shop. A refreshment goes from an introduction to the list and a price question, and then asks
 * whether another is wanted. The list window's index is the shared state of that second branch:
 * description, price and effect are all looked up from it, so the list has to keep its rows and
 * cursor until the answer has been dealt with.
 */
#include "facilities/CMShop4.h"

#include "core/CMPadMng.h"
#include "facilities/CMShopInventory.h"
#include "facilities/CMShopNamePlate.h"
#include "facilities/CMShopPriceTable.h"
#include "facilities/CMShopWindow.h"
#include "facilities/ShopDialogue.h"
#include "facilities/ShopParts.h"
#include "flow/COFieldGameProc.h"
#include "iface/CMSoundMng.h"

namespace {

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
using shop::kUiCancel;
constexpr int32_t kUiRefreshed = 5;
constexpr int32_t kUiJingle = 6;
constexpr int32_t kUiTrade = 7;
constexpr int32_t kNames = 169;
constexpr int32_t kDescriptions = 170;
// The first value is a mode requested through SetFadeMode; the other two are states compared with
// what GetFadeState reports.
constexpr int32_t kFadeToBlack = 3;
constexpr int32_t kFadeCovered = 1;
constexpr int32_t kFadeClear = 0;

constexpr int16_t kRestPrices[4] = {80, 96, 120, 112};
// Entries 1..28, seven a region; entry 0 is never offered.
constexpr int32_t kRefreshmentPrices[29] = {0,  30, 60, 80, 150, 60, 30, 60, 36,  72, 96, 180, 72, 36, 72,
                                            45, 90, 120, 225, 90, 45, 90, 42, 84, 112, 210, 84, 42, 84};

// The menu rows are read as kMenuRest + row, so entries 6 to 8 belong to the menu.
enum Line : int32_t {
  kGreeting = 0,
  kMenuPrompt = 1,
  kRestConfirm = 2,
  kRestAnnounce = 3,
  kCannotRest = 4,
  kFarewell = 5,
  kMenuRest = 6,
  kRefreshIntro = 9,
  kRefreshConfirm = 10,
  kAnotherRefreshment = 12,
  kAnythingElse = 13,
  kRefreshNoMoney = 14,
};

using shop::EndYesNo;
using shop::Say;

void Describe(CMShop4Screen* s) {
  // Descriptions count from 0, unlike the price entries, which count from 1. With MenuRegion at 1
  // and list index 2, entry 1 * 7 + 2 = 9 is shown.
  s->Talk(kDescriptions, s->MenuRegion() * CMShop4Screen::kRefreshments + s->GetListIndex(), false, false);
}

enum StateId : int32_t {
  kStIdle,
  kStOpening,
  kStGreeting,
  kStMenu,
  kStRestConfirm,
  kStResting,
  kStCannotRest,
  kStAnythingElse,
  kStFarewell,
  kStClosing,
  kStRefreshIntro,
  kStRefreshList,
  kStRefreshConfirm,
  kStRefreshMore,
  kStRefreshNoMoney,
  kStateCount
};

// One table serves the file, so values kept in a state object, such as the saved list cursor,
// outlast a change of state. The screen's destructor clears it.
CMShopStates<CMShop4State, kStateCount> g_states;

void Go(CMShop4Screen* s, StateId id);

template <int32_t Line, bool OpensWindow = false>
using Message = shop::MessageStep<CMShop4State, CMShop4Screen, Line, OpensWindow>;

class CMShop4StateIdle final : public CMShop4State {};

class CMShop4StateOpening final : public shop::OpeningStep<CMShop4State, CMShop4Screen> {
  void Next(CMShop4Screen* s) override { Go(s, kStGreeting); }
};

class CMShop4StateGreeting final : public Message<kGreeting, true> {
  void Next(CMShop4Screen* s) override { Go(s, kStMenu); }
};

class CMShop4StateMenu final : public shop::MenuStep<CMShop4State, CMShop4Screen> {
  void Enter(CMShop4Screen* s) override {
    Say(s, kMenuPrompt, false);
    s->LayoutMenu();
  }
  void Chosen(CMShop4Screen* s, int32_t row) override {
    // Any row past the first two counts as leaving.
    Go(s, row == 0 ? kStRestConfirm : row == 1 ? kStRefreshIntro : kStFarewell);
  }
  void Cancelled(CMShop4Screen* s) override { Go(s, kStFarewell); }
};

class CMShop4StateRestConfirm final : public shop::YesNoStep<CMShop4State, CMShop4Screen> {
  void Enter(CMShop4Screen* s) override {
    s->TalkNumber(s->GetTextBase(), kRestConfirm, s->GetRestPrice(), true, false);
    s->LayoutChoice(1);
  }
  void Answer(CMShop4Screen* s) override {
    if (!shop::Yes(s)) {
      // Declining the rest does not end the visit, and neither does lacking the money: both lead
      // to the question whether anything else is wanted.
      Go(s, kStAnythingElse);
    } else if (s->CanAfford(s->GetRestPrice())) {
      s->SpendMoney(s->GetRestPrice());
      Go(s, kStResting);
      s->PlayUiSe(kUiTrade);
    } else {
      Go(s, kStCannotRest);
    }
  }
  void Cancelled(CMShop4Screen* s) override { Go(s, kStMenu); }
};

// The rest runs as a chain in which each event starts the next: the finished message starts the
// fade, the covered screen starts the jingle and the timer, and the timer heals and closes. The
// money has already been taken when this state is entered.
class CMShop4StateResting final : public CMShop4State {
  void Enter(CMShop4Screen* s) override { Say(s, kRestAnnounce, true); }
  int32_t OnMessageDone(CMShop4Screen* s) override {
    s->SetFadeMode(kFadeToBlack);
    phase_ = 1;
    if (CMSoundMng* sound = GetSoundMng()) sound->StartMusicFade(30, 0.0f);
    return 1;
  }
  int32_t OnFadeCovered(CMShop4Screen* s) override {
    // The fade state is polled on each dispatch that gets that far, so a covered screen can be
    // reported many times. Moving on to phase 2 lets the jingle and the timer start once; later
    // reports are declined.
    if (phase_ != 1) return 0;
    phase_ = 2;
    s->PlayUiSe(kUiJingle);
    s->StartTimer(160);
    return 1;
  }
  int32_t OnTimerFired(CMShop4Screen* s) override {
    // The field starts its area music again once the facility is gone.
    if (COFieldGameProc* field = COFieldGameProc::GetInstance()) field->ResetMusicMode(1);
    // Healing waits for the timer, so a rest that has been paid for takes effect here and not at
    // the payment.
    s->HealAndRefresh();
    s->ShowMessageWindow(false);
    Go(s, kStClosing);
    return 1;
  }

  int32_t phase_ = 0;
};

class CMShop4StateCannotRest final : public Message<kCannotRest> {
  void Next(CMShop4Screen* s) override { Go(s, kStAnythingElse); }
};

// The yes/no questions after a step: yes and no lead on, cancel (with or
// without its sound) where no does.
class CMShop4Question : public CMShop4State {
 public:
  CMShop4Question(int32_t line, StateId yes, StateId no, bool cancelSound)
      : line_(line), yes_(yes), no_(no), cancelSound_(cancelSound) {}

 private:
  void Enter(CMShop4Screen* s) override {
    s->LayoutChoice(1);
    Say(s, line_, false);
  }
  // Runs on every way out, so the yes/no window is put away in one place and neither handler has
  // to do it.
  void Exit(CMShop4Screen* s) override { EndYesNo(s); }
  int32_t OnChoiceConfirmed(CMShop4Screen* s, int32_t window) override {
    // Window 0 is the menu; a confirmation from it is declined, because the question is asked in
    // window 1, where row 0 means yes.
    if (window != 1) return 0;
    Go(s, s->GetChoiceRow(1) == 0 ? yes_ : no_);
    return 1;
  }
  int32_t OnCancel(CMShop4Screen* s) override {
    if (cancelSound_) s->PlayUiSe(kUiCancel);
    Go(s, no_);
    return 1;
  }

  int32_t line_;
  StateId yes_, no_;
  bool cancelSound_;
};

class CMShop4StateAnythingElse final : public CMShop4Question {
 public:
  CMShop4StateAnythingElse() : CMShop4Question(kAnythingElse, kStMenu, kStFarewell, true) {}
};
class CMShop4StateRefreshMore final : public CMShop4Question {
 public:
  // Yes goes through the introduction again, which puts the list cursor back to the start instead
  // of on the last purchase.
  CMShop4StateRefreshMore() : CMShop4Question(kAnotherRefreshment, kStRefreshIntro, kStAnythingElse, false) {}
};
class CMShop4StateRefreshNoMoney final : public CMShop4Question {
 public:
  CMShop4StateRefreshNoMoney() : CMShop4Question(kRefreshNoMoney, kStRefreshIntro, kStAnythingElse, true) {}
};

class CMShop4StateFarewell final : public Message<kFarewell> {
  void Next(CMShop4Screen* s) override { Go(s, kStClosing); }
};

class CMShop4StateClosing final : public CMShop4State {
  void Enter(CMShop4Screen* s) override { s->Close(); }
};

class CMShop4StateRefreshList final : public CMShop4State {
 public:
  virtual void ResetSaved() { saved_ = CMShopScreen::Cursor(0, 1); }

 private:
  void Enter(CMShop4Screen* s) override {
    // The cursor is restored before Describe, which reads the list index to pick its text. The
    // message speed is changed for the descriptions and set to 2 again in Exit, whichever way the
    // list is left.
    s->SetListActive(true);
    s->SetMessageSpeed(0);
    s->SetListCursor(saved_);
    Describe(s);
  }
  void Exit(CMShop4Screen* s) override {
    s->SetMessageSpeed(2);
    s->SetListActive(false);
  }
  int32_t OnListConfirmed(CMShop4Screen* s) override {
    // Saved so that cancelling the price question returns to the same row. The list is not hidden
    // here: Exit just makes it inactive, and it stays on view behind the question.
    saved_ = s->GetListCursor();
    Go(s, kStRefreshConfirm);
    return 1;
  }
  // Moving or turning a page clears the text, and the new description appears when the direction
  // is let go, so holding a direction does not start a text for each row passed.
  int32_t OnListDirectionReleased(CMShop4Screen* s) override { return Describe(s), 1; }
  int32_t OnListMoved(CMShop4Screen* s) override { return s->ClearMessage(), 1; }
  int32_t OnListPageTurned(CMShop4Screen* s) override { return s->ClearMessage(), 1; }
  int32_t OnCancel(CMShop4Screen* s) override {
    s->PlayUiSe(kUiCancel);
    s->SetListVisible(false);
    Go(s, kStMenu);
    return 1;
  }

  uint32_t saved_ = CMShopScreen::Cursor(0, 1);
};

class CMShop4StateRefreshIntro final : public CMShop4State {
  void Enter(CMShop4Screen* s) override { Say(s, kRefreshIntro, true); }
  int32_t OnMessageDone(CMShop4Screen* s) override {
    // Has to come before Go, because the list state's Enter reads the saved cursor at once.
    g_states.Get<CMShop4StateRefreshList>(kStRefreshList)->ResetSaved();
    Go(s, kStRefreshList);
    s->LayoutRefreshmentList();
    return 1;
  }
  int32_t OnCancel(CMShop4Screen* s) override {
    s->PlayUiSe(kUiCancel);
    Go(s, kStMenu);
    return 1;
  }
};

class CMShop4StateRefreshConfirm final : public shop::YesNoStep<CMShop4State, CMShop4Screen> {
  void Enter(CMShop4Screen* s) override {
    s->TalkNumber(s->GetTextBase(), kRefreshConfirm, Price(s), true, false);
    s->LayoutChoice(1);
  }
  void Answer(CMShop4Screen* s) override {
    const int32_t price = Price(s);
    // Each answer goes on to a question and not back to the list, so the list is hidden at the end
    // for all three outcomes. ApplySelected still reads the list index, so the purchase has to be
    // finished before the list is laid out again.
    if (!shop::Yes(s)) {
      Go(s, kStRefreshMore);
    } else if (s->CanAfford(price)) {
      s->SpendMoney(price);
      s->ApplySelected();
      s->PlayUiSe(kUiTrade);
      s->PlayUiSe(kUiRefreshed);
      Go(s, kStRefreshMore);
    } else {
      Go(s, kStRefreshNoMoney);
    }
    s->SetListVisible(false);
  }
  // Returns to the list without the introduction, so the rows are not rebuilt and the saved cursor
  // still applies.
  void Cancelled(CMShop4Screen* s) override {
    s->SetListActive(true);
    Go(s, kStRefreshList);
  }
  // Worked out from the list index both when the price is quoted and when it is charged. The index
  // does not change between the two, as the list is inactive during the question.
  static int32_t Price(CMShop4Screen* s) {
    return s->GetRefreshmentPrice(s->GetRefreshmentEntry(s->GetListIndex()));
  }
};

// The type list follows StateId position by position; the refreshment states come after closing in
// both.
void Go(CMShop4Screen* s, StateId id) {
  g_states.Enter<CMShop4StateIdle, CMShop4StateOpening, CMShop4StateGreeting, CMShop4StateMenu,
                 CMShop4StateRestConfirm, CMShop4StateResting, CMShop4StateCannotRest, CMShop4StateAnythingElse,
                 CMShop4StateFarewell, CMShop4StateClosing, CMShop4StateRefreshIntro, CMShop4StateRefreshList,
                 CMShop4StateRefreshConfirm, CMShop4StateRefreshMore, CMShop4StateRefreshNoMoney>(s, id);
}

constexpr int32_t kTextBases[5] = {137, 144, 158, 151, 165};

}  // namespace

CMShop4Screen::CMShop4Screen(CTCharStatus* status, int32_t region) : CMShopDialogueScreen(status, region) {
  Init();
  // The tables hold towns 0..3; the towns past them read the last row.
  const int32_t row = ShopPriceColumn(region);
  restPrice_ = kRestPrices[row];
  // Price entries start at 1, so row 2 gives 2 * 7 + 1 = 15, the entry priced 45, along with a
  // rest price of 120. The text base below is chosen by the region itself, not by this row.
  base_ = row * kRefreshments + 1;
  Go(this, kStIdle);
  CreateChoiceWindows();
  RefreshMoney();
  SetTextBase(shop::TownTextBase(kTextBases, region));
  LoadUiSe(kUiJingle);
  LoadUiSe(kUiRefreshed);
}

CMShop4Screen::~CMShop4Screen() {
  g_states.Clear();
}

CMShopNamePlate* CMShop4Screen::CreateNamePlate() { return new CMShopNamePlate(4); }

void CMShop4Screen::EnterOpening() { Go(this, kStOpening); }

void CMShop4Screen::DispatchEvents() {
  if (!state_) return;
  if (shop::DispatchMessageAndChoices(this)) return;
  // The list is asked only while it is active, so a list standing behind the price question sends
  // no events to the state.
  if (List()->IsActive() && shop::DispatchListEvent(List(), state_, this)) return;
  if (IsTimerFired() && state_->OnTimerFired(this)) return;
  if (IsNamePlateDone() && state_->OnNamePlateDone(this)) return;
  if ((shop::PressedButtons() & kPadCancel) && state_->OnCancel(this)) return;
  // The fade comes last and is a state, not a one-time event: it is reported again on later calls
  // for as long as it holds, and handlers have to allow for that.
  const int32_t fade = GetFadeState();
  if (fade == kFadeCovered && state_->OnFadeCovered(this)) return;
  if (fade == kFadeClear) state_->OnFadeClear(this);
}

int32_t CMShop4Screen::GetRefreshmentPrice(int32_t entry) const {
  // Entries outside 1 to 28 cost 0, which keeps the lookup inside the table.
  return entry >= 1 && entry <= 28 ? kRefreshmentPrices[entry] : 0;
}

void CMShop4Screen::LayoutMenu() {
  CMShopChoiceWindow* c = Choice(0);
  c->Reset();
  c->SetPosition(20, 70);
  c->SetActive(true);
  c->SetVisible(true);
  for (int32_t i = 0; i < 3; ++i) c->SetEntry(i, GetTextBase(), kMenuRest + i, kWhite);
  c->SetRowsPerPage(3);
  const int32_t language = shop::Language();
  // The column is narrower for languages 0 and 2; the others get 80.
  c->SetWidth(language == 0 || language == 2 ? 74 : 80);
  c->ShowPageIndicator(false);
  c->MarkChanged(true);
}

void CMShop4Screen::LayoutRefreshmentList() {
  CMShopListWindow* list = List();
  list->SetPosition(20, 70);
  list->Reset();
  list->SetVisible(true);
  list->ShowPriceColumn(true);
  // Names are numbered from 0 and prices by entry, so the two are looked up separately. With
  // MenuRegion at 2 the names are 14 to 20. Seven rows at five a page make the two pages set
  // below.
  const int32_t first = MenuRegion() * kRefreshments;
  for (int32_t i = 0; i < kRefreshments; ++i)
    list->SetEntry(i, kNames, first + i, 0, GetRefreshmentPrice(GetRefreshmentEntry(i)));
  list->ShowPageIndicator(true);
  list->SetPageCount(2);
  list->SetRowsPerPage(5);
  list->SetWideNames(true);
  list->MarkChanged(true);
}

// Counts through the whole list and not within a page, as the callers add it directly to a
// region's first entry.
int32_t CMShop4Screen::GetListIndex() const { return List()->GetIndex(); }

void CMShop4Screen::HealAndRefresh() {
  Inventory()->HealFull();
  RefreshMoney();
}

// Takes no money; the caller has to check and charge the price first.
void CMShop4Screen::ApplySelected() { Inventory()->ApplyRefreshment(GetRefreshmentEntry(GetListIndex())); }
