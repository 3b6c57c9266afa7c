/*
 * Runs the conversation at the storehouse counter as a state machine. DispatchEvents offers each
 * pending event to the current state, whose handler calls the screen's methods and moves on
 * through Go. The states decide what is said and which window is active; the screen moves items
 * and money between the inventory and the one shared CMStorehouse. An item transfer goes from the
 * menu to a list, then to the spinner if the row holds more than one, then through a room check.
 * The transfer reads its amount from the spinner, so the spinner must be set even when it is never
 * shown.
 */
#include "facilities/CMStorehouseShop.h"

#include "facilities/CMShopAmountEntry.h"
#include "facilities/CMShopInventory.h"
#include "facilities/CMShopNamePlate.h"
#include "facilities/CMStorehouse.h"
#include "facilities/ShopDialogue.h"
#include "facilities/ShopParts.h"
#include "rules/ItemTables.h"

namespace {

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr uint8_t kGrey[4] = {128, 128, 128, 255};
constexpr int32_t kItemNames = 23;

// UI events.
constexpr int32_t kUiAmount = 0;
using shop::kUiCancel;
constexpr int32_t kUiMoneyMoved = 7;
constexpr int32_t kUiExpanded = 10;
constexpr int32_t kUiDeposited = 11;
constexpr int32_t kUiWithdrawn = 12;

// Entries in the text table that the screen's text base selects. The menu lines must stay
// consecutive, since LayoutMenu counts up from kMenuFirst.
enum Line : int32_t {
  kGreeting = 0,
  kMenuPrompt = 1,
  kMenuFirst = 2,  // deposit money .. expand, 2..6
  kDepositPrompt = 7,
  kNothingToStore = 8,
  kAnythingElse = 9,
  kFarewell = 10,
  kWithdrawPrompt = 11,
  kExpandOffer = 13,
  kExpandQuestion = 14,
  kExpandNoMoney = 15,
  kMoneyDepositPrompt = 18,
  kMoneyWithdrawPrompt = 19,
  kStorehouseEmpty = 20,
  kStorehouseFull = 22,
  kTopLevel = 23,
  kPouchFull = 24,
  kHowManyIn = 25,
  kHowManyOut = 26,
  kMenuLeave = 27,
  kNoMoneyStored = 28,
};

CMStorehouse* Store() { return CMStorehouse::Get(); }

using shop::Say;

// The ids stand in the same order as the state types listed in Go. A new state has to be put at
// the same position in both.
enum StateId : int32_t {
  kStIdle,
  kStOpening,
  kStGreeting,
  kStMenu,
  kStAnythingElse,
  kStFarewell,
  kStAfterMessage,
  kStDepositList,
  kStDepositQuantity,
  kStDeposited,
  kStWithdrawList,
  kStWithdrawQuantity,
  kStWithdrawn,
  kStDepositMoney,
  kStMoneyDeposited,
  kStWithdrawMoney,
  kStMoneyWithdrawn,
  kStExpandOffer,
  kStExpandConfirm,
  kStExpanded,
  kStTopLevel,
  kStateCount
};

// One set for the whole file, not one per screen. The screen's destructor clears it, so two
// screens alive together would share it.
CMShopStates<CMStorehouseState, kStateCount> g_states;

// Declared early because the states below call it, while its body needs all of their types to be
// complete.
void Go(CMStorehouseScreen* s, StateId id);

// Says a waiting line; the next state moves on once it is paged through.
void SayThenAfter(CMStorehouseScreen* s, int32_t line) {
  Say(s, line, true);
  Go(s, kStAfterMessage);
}

// Overrides nothing, so the counter rests here from construction until EnterOpening.
class CMStorehouseStateIdle final : public CMStorehouseState {};

class CMStorehouseStateOpening final : public shop::OpeningStep<CMStorehouseState, CMStorehouseScreen> {
  void Next(CMStorehouseScreen* s) override { Go(s, kStGreeting); }
};

class CMStorehouseStateGreeting final
    : public shop::MessageStep<CMStorehouseState, CMStorehouseScreen, kGreeting, true> {
  void Next(CMStorehouseScreen* s) override { Go(s, kStMenu); }
};

// The row numbers handled here follow the order in which LayoutMenu fills the choice window, so
// the two must change together.
class CMStorehouseStateMenu final : public shop::MenuStep<CMStorehouseState, CMStorehouseScreen> {
  void Enter(CMStorehouseScreen* s) override {
    Say(s, kMenuPrompt, false);
    s->LayoutMenu();
    // A cancelled deposit or withdrawal returns here with the amount window still in its own mode,
    // so the plain display is put back.
    s->SetAmountMode(CMShopAmountEntry::kMoneyAndStored);
  }
  void Chosen(CMStorehouseScreen* s, int32_t row) override {
    switch (row) {
      case 0:
        // Catches only a store already at its cap. An amount too large for the remaining room is
        // caught later, when the entry is confirmed.
        if (s->IsMoneyFull())
          SayThenAfter(s, kStorehouseFull);
        else
          Go(s, kStDepositMoney);
        break;
      case 1:
        if (s->GetStoredMoney() > 0)
          Go(s, kStWithdrawMoney);
        else
          SayThenAfter(s, kNoMoneyStored);
        break;
      case 2:
        // HasStorable refreshes the inventory's list of storable items and asks it; the window
        // itself is filled only when there is something to show.
        if (s->HasStorable()) {
          s->BuildDepositList();
          Go(s, kStDepositList);
        } else {
          SayThenAfter(s, kNothingToStore);
        }
        break;
      case 3:
        if (s->IsStorehouseEmpty()) {
          SayThenAfter(s, kStorehouseEmpty);
        } else {
          s->BuildWithdrawList();
          Go(s, kStWithdrawList);
        }
        break;
      case 4:
        // On the top level the greyed row still leads on: the cancel sound plays here, and the
        // offer state passes straight to the top level message.
        if (!s->CanUpgrade()) s->PlayUiSe(kUiCancel);
        Go(s, kStExpandOffer);
        break;
      // Row 5, the leave entry, ends up here.
      default: Go(s, kStFarewell); break;
    }
  }
  void Cancelled(CMStorehouseScreen* s) override { Go(s, kStFarewell); }
};

class CMStorehouseStateAnythingElse final
    : public shop::AnythingElseStep<CMStorehouseState, CMStorehouseScreen, kAnythingElse> {
  void Again(CMStorehouseScreen* s) override { Go(s, kStMenu); }
  void Leave(CMStorehouseScreen* s) override { Go(s, kStFarewell); }
};

class CMStorehouseStateFarewell final : public shop::MessageStep<CMStorehouseState, CMStorehouseScreen, kFarewell> {
  void Next(CMStorehouseScreen* s) override { s->Close(); }
};

// Shared end of the refusals: whatever was refused, the paged-through message leads to the
// question whether there is anything else. The 1 returned marks the event as handled.
class CMStorehouseStateAfterMessage final : public CMStorehouseState {
  int32_t OnMessageDone(CMStorehouseScreen* s) override { return Go(s, kStAnythingElse), 1; }
};

// The timed one-frame steps after a transfer: a sound, then the question.
class CMStorehouseStateDone : public CMStorehouseState {
 public:
  explicit CMStorehouseStateDone(int32_t sound) : sound_(sound) {}

 private:
  void Enter(CMStorehouseScreen* s) override {
    // The question waits for the timer event, so the sound starts before the next line is said.
    s->StartTimer(1);
    s->PlayUiSe(sound_);
  }
  int32_t OnTimerFired(CMStorehouseScreen* s) override {
    // Stopped before the state changes, so the next state doesn't start with this timer running.
    s->StopTimer();
    Go(s, kStAnythingElse);
    return 1;
  }

  int32_t sound_;
};
class CMStorehouseStateDeposited final : public CMStorehouseStateDone {
 public:
  CMStorehouseStateDeposited() : CMStorehouseStateDone(kUiDeposited) {}
};
class CMStorehouseStateWithdrawn final : public CMStorehouseStateDone {
 public:
  CMStorehouseStateWithdrawn() : CMStorehouseStateDone(kUiWithdrawn) {}
};
class CMStorehouseStateExpanded final : public CMStorehouseStateDone {
 public:
  CMStorehouseStateExpanded() : CMStorehouseStateDone(kUiExpanded) {}
};

// Takes the amount from the spinner, so callers set that first. The room check has to come before
// the deposit, because AddItem drops what finds no slot while the inventory would still lose it.
// When there's no room, nothing moves and the full message is said.
void StoreSelected(CMStorehouseScreen* s) {
  if (s->CanStoreSelected()) {
    s->DepositSelected();
    Go(s, kStDeposited);
  } else {
    SayThenAfter(s, kStorehouseFull);
  }
}

// The reverse of StoreSelected: here it is the inventory that must have room for the spinner's
// amount.
void TakeSelected(CMStorehouseScreen* s) {
  if (s->CanTakeSelected()) {
    s->WithdrawSelected();
    Go(s, kStWithdrawn);
  } else {
    SayThenAfter(s, kPouchFull);
  }
}

class CMStorehouseStateDepositList final : public CMStorehouseState {
  void Enter(CMStorehouseScreen* s) override {
    Say(s, kDepositPrompt, false);
    s->SetListActive(true);
    SetPopCount(0);
    SetPush(false);
  }
  void Exit(CMStorehouseScreen* s) override { s->SetListActive(false); }
  // The cursor is saved so that a cancelled quantity step can come back to the same row through
  // OnRestore. A row holding one item skips that step.
  int32_t OnListConfirmed(CMStorehouseScreen* s) override {
    SetPush(true);
    SetSaved(s->GetListCursor());
    if (s->GetRowCount() != 1) {
      Go(s, kStDepositQuantity);
    } else {
      s->SetListVisible(false);
      // The spinner hasn't been shown on this path and may hold an older amount, while the
      // transfer reads it all the same.
      s->SetSpinnerValue(1);
      StoreSelected(s);
    }
    return 1;
  }
  int32_t OnCancel(CMStorehouseScreen* s) override {
    s->PlayUiSe(kUiCancel);
    s->SetListVisible(false);
    Go(s, kStMenu);
    return 1;
  }
  void OnRestore(CMStorehouseScreen* s, uint32_t word) override { s->SetListCursor(word); }
};

// How many: the spinner from 1 up to what the row holds.
class CMStorehouseQuantity : public CMStorehouseState {
 public:
  // The withdraw flag picks the side: whose count limits the spinner, which list is hidden on
  // confirming, and whether StoreSelected or TakeSelected runs. The back state is the list to
  // return to on cancel.
  CMStorehouseQuantity(int32_t line, StateId back, bool withdraw) : line_(line), back_(back), withdraw_(withdraw) {}

 private:
  void Enter(CMStorehouseScreen* s) override {
    Say(s, line_, false);
    s->SetSpinnerActive(true);
    s->SetSpinnerVisible(true);
    s->SetSpinnerDigits(2);
    s->SetSpinnerValue(1);
    // The limit is what the selected row holds, so a stack of 7 allows 1 to 7. It isn't lowered to
    // the room on the other side; that is checked after confirming.
    s->SetSpinnerMax(withdraw_ ? s->GetSlotCount() : s->GetRowCount());
    s->LayoutSpinner();
    SetPopCount(0);
  }
  void Exit(CMStorehouseScreen* s) override { s->SetSpinnerActive(false); }
  int32_t OnConfirm(CMStorehouseScreen* s) override {
    s->ClearEvents();
    s->SetSpinnerVisible(false);
    if (withdraw_) {
      s->SetSlotListVisible(false);
      TakeSelected(s);
    } else {
      s->SetListVisible(false);
      StoreSelected(s);
    }
    return 1;
  }
  // Goes back one step to the list, which is still visible, and OnRestore there gets the saved
  // cursor. Nothing has been moved yet.
  int32_t OnCancel(CMStorehouseScreen* s) override {
    SetPopCount(1);
    s->SetSpinnerVisible(false);
    Go(s, back_);
    return 1;
  }

  int32_t line_;
  StateId back_;
  bool withdraw_;
};
class CMStorehouseStateDepositQuantity final : public CMStorehouseQuantity {
 public:
  CMStorehouseStateDepositQuantity() : CMStorehouseQuantity(kHowManyIn, kStDepositList, false) {}
};
class CMStorehouseStateWithdrawQuantity final : public CMStorehouseQuantity {
 public:
  CMStorehouseStateWithdrawQuantity() : CMStorehouseQuantity(kHowManyOut, kStWithdrawList, true) {}
};

class CMStorehouseStateWithdrawList final : public CMStorehouseState {
  void Enter(CMStorehouseScreen* s) override {
    Say(s, kWithdrawPrompt, false);
    s->SetSlotListActive(true);
    SetPopCount(0);
    SetPush(false);
  }
  void Exit(CMStorehouseScreen* s) override { s->SetSlotListActive(false); }
  // A count of 0 is an empty slot and -1 a row outside the level's slots; both leave the list open
  // and the event unhandled. One item is taken at once, more go through the quantity step.
  int32_t OnSlotListConfirmed(CMStorehouseScreen* s) override {
    if (s->GetSlotCount() < 1) return 0;  // an empty row
    if (s->GetSlotCount() != 1) {
      SetPush(true);
      SetSaved(s->GetSlotCursor());
      Go(s, kStWithdrawQuantity);
    } else {
      s->SetSlotListVisible(false);
      s->SetSpinnerValue(1);
      TakeSelected(s);
    }
    return 1;
  }
  int32_t OnCancel(CMStorehouseScreen* s) override {
    s->SetSlotListVisible(false);
    s->PlayUiSe(kUiCancel);
    Go(s, kStMenu);
    return 1;
  }
  void OnRestore(CMStorehouseScreen* s, uint32_t word) override { s->SetSlotCursor(word); }
};

class CMStorehouseStateDepositMoney final : public CMStorehouseState {
  // Why the entry is closing. Closing takes time, so the reason is kept here until OnAmountSettled
  // can act on it.
  enum Outcome : int32_t { kNone = 0, kDeposited = 1, kCancelled = 2, kOverCap = 3 };
  void Enter(CMStorehouseScreen* s) override {
    Say(s, kMoneyDepositPrompt, false);
    s->SetAmountMode(CMShopAmountEntry::kDeposit);
    s->BeginAmountEntry(true);
    outcome_ = kNone;
  }
  int32_t OnConfirm(CMStorehouseScreen* s) override {
    // Input counts only while the entry is fully open, so a press during its opening or closing
    // can't move money twice.
    if (s->GetAmountState() != CMShopAmountEntry::kOpen) return 0;
    // With a cap of 1000 and 900 stored, 200 is refused and 100 is accepted. On refusal the entry
    // closes first, and the full message follows once it has settled.
    if (s->WouldOverflowMoney()) {
      outcome_ = kOverCap;
      s->BeginAmountEntry(false);
    } else {
      outcome_ = kDeposited;
      // An amount of 0 moves nothing and skips this sound, but the conversation goes on to the
      // next state just the same.
      if (s->DepositMoney()) s->PlayUiSe(kUiMoneyMoved);
      Go(s, kStMoneyDeposited);
    }
    s->PlayUiSe(kUiAmount);
    return 1;
  }
  int32_t OnCancel(CMStorehouseScreen* s) override {
    if (s->GetAmountState() != CMShopAmountEntry::kOpen) return 0;
    outcome_ = kCancelled;
    s->BeginAmountEntry(false);
    return 1;
  }
  int32_t OnAmountSettled(CMStorehouseScreen* s) override {
    if (s->GetAmountState() != CMShopAmountEntry::kClosing) return 0;
    if (outcome_ == kCancelled) {
      s->PlayUiSe(kUiCancel);
      Go(s, kStMenu);
    } else if (outcome_ == kOverCap) {
      SayThenAfter(s, kStorehouseFull);
    } else {
      // Only cancelling and an amount over the cap are finished here; after a deposit, the closing
      // belongs to CMStorehouseStateMoneyDeposited.
      return 0;
    }
    return 1;
  }

 public:
  int32_t GetOutcome() const { return outcome_; }

 private:
  int32_t outcome_ = kNone;
};

// The entry closing after money moved: back to the plain box, then the question.
class CMStorehouseStateMoneyMoved : public CMStorehouseState {
  // Starts the closing that OnAmountSettled below waits for. The money has already moved by now,
  // so there is no cancel here.
  void Enter(CMStorehouseScreen* s) override { s->BeginAmountEntry(false); }
  int32_t OnAmountSettled(CMStorehouseScreen* s) override {
    if (s->GetAmountState() != CMShopAmountEntry::kClosing) return 0;
    // Changed only once the entry has closed, so the mode doesn't switch while it is still on its
    // way out.
    s->SetAmountMode(CMShopAmountEntry::kMoneyAndStored);
    s->StopTimer();
    Go(s, kStAnythingElse);
    return 1;
  }
};
class CMStorehouseStateMoneyDeposited final : public CMStorehouseStateMoneyMoved {};
class CMStorehouseStateMoneyWithdrawn final : public CMStorehouseStateMoneyMoved {};

// Needs no outcome field like the deposit's: a confirmed withdrawal leaves this state at once, so
// an entry that settles closed here was cancelled.
class CMStorehouseStateWithdrawMoney final : public CMStorehouseState {
  void Enter(CMStorehouseScreen* s) override {
    Say(s, kMoneyWithdrawPrompt, false);
    s->SetAmountMode(CMShopAmountEntry::kWithdraw);
    s->BeginAmountEntry(true);
  }
  void Exit(CMStorehouseScreen* s) override { s->SetChoiceActive(0, false); }
  int32_t OnConfirm(CMStorehouseScreen* s) override {
    if (s->GetAmountState() != CMShopAmountEntry::kOpen) return 0;
    // Money moves before the state changes, because the next state starts closing the entry the
    // amount is read from.
    if (s->WithdrawMoney()) s->PlayUiSe(kUiMoneyMoved);
    Go(s, kStMoneyWithdrawn);
    s->PlayUiSe(kUiAmount);
    return 1;
  }
  int32_t OnCancel(CMStorehouseScreen* s) override {
    if (s->GetAmountState() != CMShopAmountEntry::kOpen) return 0;
    s->BeginAmountEntry(false);
    return 1;
  }
  int32_t OnAmountSettled(CMStorehouseScreen* s) override {
    if (s->GetAmountState() != CMShopAmountEntry::kClosing) return 0;
    s->PlayUiSe(kUiCancel);
    Go(s, kStMenu);
    return 1;
  }
};

class CMStorehouseStateExpandOffer final : public CMStorehouseState {
  void Enter(CMStorehouseScreen* s) override {
    // The menu sends top level customers here too. They are passed on before any price is shown,
    // since the next level's figures would only repeat the current ones.
    if (!s->CanUpgrade()) return Go(s, kStTopLevel);
    // The three numbers are the fee, the slots and the money cap of the next level. From level 1
    // the fee is 1000.
    s->TalkNumbers3(s->GetTextBase(), kExpandOffer, s->GetNextLevelCost(), s->GetNextCapacity(),
                    s->GetNextMoneyCap(), true, true);
  }
  int32_t OnConfirm(CMStorehouseScreen* s) override { return Go(s, kStExpandConfirm), 1; }
  int32_t OnCancel(CMStorehouseScreen* s) override {
    s->PlayUiSe(kUiCancel);
    Go(s, kStMenu);
    return 1;
  }
};

class CMStorehouseStateExpandConfirm final : public shop::YesNoStep<CMStorehouseState, CMStorehouseScreen> {
  void Enter(CMStorehouseScreen* s) override {
    if (!s->CanUpgrade()) return Go(s, kStTopLevel);
    Say(s, kExpandQuestion, false);
    s->LayoutChoice(1);
  }
  // Yes with enough money pays and upgrades; yes without it gets the no-money line; no leads to
  // the anything-else question. Cancelling differs from no: it returns to the menu.
  void Answer(CMStorehouseScreen* s) override {
    if (!shop::Yes(s)) {
      Go(s, kStAnythingElse);
    } else if (s->CanAfford(s->GetNextLevelCost())) {
      // Must come before the upgrade, because the fee follows the current level: going from level
      // 1 to 2 costs 1000, but after the upgrade the same call gives 2000.
      s->SpendMoney(s->GetNextLevelCost());
      s->UpgradeStorehouse();
      Go(s, kStExpanded);
    } else {
      SayThenAfter(s, kExpandNoMoney);
    }
  }
  void Cancelled(CMStorehouseScreen* s) override { Go(s, kStMenu); }
};

// Reached from the Enter of either expand state; returns to the menu rather than to the
// anything-else question.
class CMStorehouseStateTopLevel final : public shop::MessageStep<CMStorehouseState, CMStorehouseScreen, kTopLevel> {
  void Next(CMStorehouseScreen* s) override { Go(s, kStMenu); }
};

// The type list must keep the order of StateId, as the id is what picks a type from it.
void Go(CMStorehouseScreen* s, StateId id) {
  g_states.Enter<CMStorehouseStateIdle, CMStorehouseStateOpening, CMStorehouseStateGreeting,
                 CMStorehouseStateMenu, CMStorehouseStateAnythingElse, CMStorehouseStateFarewell,
                 CMStorehouseStateAfterMessage, CMStorehouseStateDepositList, CMStorehouseStateDepositQuantity,
                 CMStorehouseStateDeposited, CMStorehouseStateWithdrawList, CMStorehouseStateWithdrawQuantity,
                 CMStorehouseStateWithdrawn, CMStorehouseStateDepositMoney, CMStorehouseStateMoneyDeposited,
                 CMStorehouseStateWithdrawMoney, CMStorehouseStateMoneyWithdrawn, CMStorehouseStateExpandOffer,
                 CMStorehouseStateExpandConfirm, CMStorehouseStateExpanded, CMStorehouseStateTopLevel>(s, id);
}

// Text tables, from which TownTextBase picks one for the region; the Line values are entries
// inside it.
constexpr int32_t kTextBases[5] = {139, 146, 160, 153, 167};

}  // namespace

CMStorehouseScreen::CMStorehouseScreen(CTCharStatus* status, int32_t region) : CMShopDialogueScreen(status, region) {
  Init();
  Go(this, kStIdle);
  CreateChoiceWindows();
  // The parentheses zero the array, so before a list is built every row holds id 0, which AddItem
  // refuses.
  rowIds_ = new uint32_t[kRowIds]();
  slots_ = new CMStorehouseListWindow;
  RefreshMoney();
  SetTextBase(shop::TownTextBase(kTextBases, region));
  SetAmountMode(CMShopAmountEntry::kMoneyAndStored);
}

CMStorehouseScreen::~CMStorehouseScreen() {
  delete slots_;
  delete[] rowIds_;
  // The states live at file level and would outlast the screen, so they are emptied here.
  g_states.Clear();
}

CMShopNamePlate* CMStorehouseScreen::CreateNamePlate() { return new CMShopNamePlate(6); }

void CMStorehouseScreen::Draw(VtgPacket* packet) {
  CMShopScreen::Draw(packet);
  // The slot window is made late in the constructor, after Init, hence the null checks here and in
  // Update.
  if (slots_) slots_->Draw(packet);
}

void CMStorehouseScreen::EnterOpening() { Go(this, kStOpening); }

// Events are offered in a fixed order, and a handler that returns nonzero ends the pass, since it
// may already have changed state_. Returning 0 lets the later events have their turn, so a handler
// must return nonzero once it has moved to another state.
void CMStorehouseScreen::DispatchEvents() {
  if (!state_) return;
  if (IsAmountSettled() && state_->OnAmountSettled(this)) return;
  if (shop::DispatchMessageAndChoices(this)) return;
  if (List()->TakeConfirmed() && state_->OnListConfirmed(this)) return;
  if (slots_->TakeConfirmed() && state_->OnSlotListConfirmed(this)) return;
  if (IsTimerFired() && state_->OnTimerFired(this)) return;
  shop::DispatchNamePlateAndButtons(this);
}

void CMStorehouseScreen::ChangeState(CMStorehouseState* next) { ChangeStackState(this, state_, next); }

void CMStorehouseScreen::Update() {
  CMShopScreen::Update();
  if (slots_) slots_->Update();
}

int32_t CMStorehouseScreen::GetStoredMoney() const { return Store() ? Store()->GetMoney() : 0; }

void CMStorehouseScreen::LayoutMenu() {
  CMShopChoiceWindow* c = Choice(0);
  c->Reset();
  c->SetPosition(20, 70);
  c->SetActive(true);
  c->SetVisible(true);
  for (int32_t i = 0; i < 5; ++i) c->SetEntry(i, GetTextBase(), kMenuFirst + i);
  c->SetEntry(4, GetTextBase(), kMenuFirst + 4, CanUpgrade() ? kWhite : kGrey);
  c->SetEntry(5, GetTextBase(), kMenuLeave);
  c->SetRowsPerPage(6);
  c->SetWidth(140);
  c->MarkChanged(true);
}

// Window rows, rowIds_ and the inventory's store list share one index, which the later transfer
// relies on. Filling stops at the first id 0 or when the rows run out.
void CMStorehouseScreen::BuildDepositList() {
  CMShopListWindow* list = List();
  list->Reset();
  list->SetVisible(true);
  list->ShowCountColumn(true);
  Inventory()->BuildStoreList();
  int32_t n = 0;
  for (; n < kShopListRows; ++n) {
    const int32_t id = Inventory()->GetItem(n);
    if (id == 0) break;
    // An item that stacks only to 1 gets -1, which stands for no count, instead of a number that
    // would always be the same.
    const int32_t count = GetItemStackLimit(id) != 1 ? Inventory()->GetCount(n) : -1;
    list->SetEntry(n, kItemNames, id - 1, count, 0);
    rowIds_[n] = static_cast<uint32_t>(id);
  }
  shop::FinishFivePerPage(list, n);
  SetSpinnerOwner(list);
}

// Every slot the level opens becomes a row, empty ones included, so the window's index is also the
// storehouse slot index and needs no translation.
void CMStorehouseScreen::BuildWithdrawList() {
  slots_->Reset();
  slots_->SetPosition(20, 75);
  slots_->SetVisible(true);
  const int32_t capacity = Store() ? Store()->GetCapacity() : 0;
  for (int32_t i = 0; i < capacity && i < kRowIds; ++i) {
    const int32_t id = Store()->GetItemId(i);
    const int32_t count = GetItemStackLimit(id) != 1 ? Store()->GetItemCount(i) : -1;
    slots_->SetEntry(i, static_cast<uint32_t>(id), count);
    rowIds_[i] = static_cast<uint32_t>(id);
  }
  shop::FinishFivePerPage(slots_, capacity);
  SetSpinnerOwner(slots_);
}

int32_t CMStorehouseScreen::GetListIndex() const { return List()->GetIndex(); }
int32_t CMStorehouseScreen::GetSlotIndex() const { return slots_->GetIndex(); }

int32_t CMStorehouseScreen::SlotItem() const { return Store() ? Store()->GetItemId(GetSlotIndex()) : 0; }

// Asks for the id kept in rowIds_ and the spinner's amount, the same pair DepositSelected uses, so
// the answer holds for the transfer that follows.
bool CMStorehouseScreen::CanStoreSelected() const {
  const int32_t i = GetListIndex();
  if (!Store() || i < 0 || i >= kRowIds) return false;
  return Store()->CanAddItems(static_cast<int32_t>(rowIds_[i]), GetSpinnerValue());
}

void CMStorehouseScreen::DepositSelected() {
  const int32_t i = GetListIndex();
  if (!Store() || i < 0 || i >= kShopListRows) return;
  Store()->AddItem(static_cast<int32_t>(rowIds_[i]), GetSpinnerValue());
  // Row i still refers to the list that BuildStoreList last made, so that list must not be rebuilt
  // between the selection and this call.
  Inventory()->Take(GetSpinnerValue(), i);
}

void CMStorehouseScreen::WithdrawSelected() {
  // The id is read first, because RemoveItem may empty the slot and sort the rest, after which the
  // same index can name another item.
  const int32_t id = SlotItem();
  if (id == 0) return;
  Inventory()->Give(id, GetSpinnerValue());
  Store()->RemoveItem(GetSlotIndex(), GetSpinnerValue());
}

// False means there was no amount or no storehouse, and nothing changed. The cap isn't checked
// here: the caller asks WouldOverflowMoney first.
bool CMStorehouseScreen::DepositMoney() {
  const int32_t amount = GetAmount();
  if (amount < 1 || !Store()) return false;
  Inventory()->SpendMoney(amount);
  Store()->AddMoney(amount);
  RefreshMoney();
  return true;
}

bool CMStorehouseScreen::WithdrawMoney() {
  const int32_t amount = GetAmount();
  if (amount < 1 || !Store()) return false;
  Inventory()->GiveMoney(amount);
  Store()->SubMoney(amount);
  // Done after both sides have changed, so the display is refreshed from the final sums.
  RefreshMoney();
  return true;
}

// Slot 0 is enough, since Sort keeps empty slots last. With no storehouse this is true, as are
// IsMoneyFull and WouldOverflowMoney, so each transfer is turned down rather than tried.
bool CMStorehouseScreen::IsStorehouseEmpty() const { return !Store() || Store()->GetItemId(0) == 0; }
bool CMStorehouseScreen::CanAffordAmount() const { return CanAfford(GetAmount()); }
bool CMStorehouseScreen::CanTakeSelected() const {
  return Inventory()->CanReceive(SlotItem(), GetSpinnerValue());
}
bool CMStorehouseScreen::UpgradeStorehouse() { return Store() && Store()->Upgrade(); }
bool CMStorehouseScreen::WouldOverflowMoney() const { return !Store() || !Store()->CanAddMoney(GetAmount()); }
// 0 means an empty slot and -1 a row outside the level's slots or no storehouse, so callers test
// for less than 1.
int32_t CMStorehouseScreen::GetSlotCount() const { return Store() ? Store()->GetItemCount(GetSlotIndex()) : -1; }
// Read from the inventory and not from the window, where an item that doesn't stack is entered as
// -1.
int32_t CMStorehouseScreen::GetRowCount() const { return Inventory()->GetCount(GetListIndex()); }
int32_t CMStorehouseScreen::GetNextLevelCost() const { return Store() ? Store()->GetNextLevelCost() : 0; }
int32_t CMStorehouseScreen::GetNextCapacity() const { return Store() ? Store()->GetNextCapacity() : 0; }
int32_t CMStorehouseScreen::GetNextMoneyCap() const { return Store() ? Store()->GetNextMoneyCap() : 0; }
bool CMStorehouseScreen::CanUpgrade() const { return Store() && Store()->CanUpgrade(); }
bool CMStorehouseScreen::IsMoneyFull() const { return !Store() || Store()->IsMoneyFull(); }
void CMStorehouseScreen::SetSlotListVisible(bool on) { slots_->SetVisible(on); }
void CMStorehouseScreen::SetSlotListActive(bool on) { slots_->SetActive(on); }

// Builds the list anew before asking, so the answer fits what the inventory holds now, not what it
// held at the last visit to the list.
bool CMStorehouseScreen::HasStorable() {
  Inventory()->BuildStoreList();
  return Inventory()->HasStorable();
}

uint32_t CMStorehouseScreen::GetSlotCursor() const { return slots_->GetCursor(); }
void CMStorehouseScreen::SetSlotCursor(uint32_t word) {
  slots_->SetCursor(word);
  // Without the mark, Update wouldn't lay the rows out again for the restored cursor.
  slots_->MarkChanged(true);
}
