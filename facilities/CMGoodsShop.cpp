/*
 * Runs the goods shop's dialogue as a state machine and fills its windows from the price table and
 * the player's inventory. Go switches the screen to a state, DispatchEvents hands window events to
 * the current one, and its reaction says a line, lays out a window or calls Go again. Both
 * branches run intro, list, quantity, confirmation, thanks and "more?", and share base classes for
 * the steps they have in common. The chosen item and the amount are not passed between states:
 * they live in the list cursor and the spinner, which the price, buy and sell methods read afresh.
 * Both must therefore stay untouched until the trade is done.
 */
#include "facilities/CMGoodsShop.h"

#include "facilities/CMShopInventory.h"
#include "facilities/CMShopNamePlate.h"
#include "facilities/CMShopWindow.h"
#include "facilities/ShopDialogue.h"
#include "facilities/ShopParts.h"
#include "rules/ItemTables.h"

namespace {

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr int32_t kItemNames = 23;

// UI events of the dialogue.
constexpr int32_t kUiConfirm = 0;
using shop::kUiCancel;
constexpr int32_t kUiTrade = 7;

// By goods set, then town.
constexpr int32_t kTextBases[2][5] = {{133, 140, 154, 147, 161}, {134, 141, 155, 148, 162}};

// Lines of the shop's text base.
enum Line : int32_t {
  kGreeting = 0,
  kMenuPrompt = 1,
  kBuyIntro = 2,
  kBuyConfirm = 3,
  kBuyMore = 5,
  kAnythingElse = 6,
  kNoMoney = 7,
  kFarewell = 8,
  kSellIntro = 9,
  kSellConfirm = 10,
  kSellMore = 12,
  // The first of three consecutive menu lines: LayoutMainMenu adds the row, so 15 and 16 are in
  // use too, though they have no name here.
  kMenuBuy = 14,
  kNothingToSell = 20,
  kHowManyBuy = 26,
  kHowManySell = 27,
  kThanks = 28,
  kNoRoom = 30,
};

using shop::Describe;
using shop::EndYesNo;
using shop::Say;
using shop::Yes;

// The order is tied to the class list in Go, where the classes stand in the same sequence. A new
// state needs its id and its class at the same position in both, before kStateCount, which also
// sizes g_states.
enum StateId : int32_t {
  kStIdle,
  kStOpening,
  kStGreeting,
  kStMainMenu,
  kStFarewell,
  kStBuyIntro,
  kStBuyList,
  kStBuyQuantity,
  kStBuyConfirm,
  kStBuyThanks,
  kStBuyMore,
  kStNoMoney,
  kStNoRoom,
  kStAnythingElse,
  kStSellIntro,
  kStNothingToSell,
  kStSellList,
  kStSellQuantity,
  kStSellConfirm,
  kStSellThanks,
  kStSellMore,
  kStateCount
};

// One set for the whole program, not one per screen. The destructor of a goods shop clears it, so
// the code counts on a single such screen at a time.
CMShopStates<CMGoodsShopState, kStateCount> g_states;

// Adds no reaction of its own. The constructor enters it so that the screen has a state before
// EnterOpening starts the dialogue.
class CMGoodsShopStateIdle final : public CMGoodsShopState {};

// The transitions need every class complete, so Go is defined below.
void Go(CMGoodsShopScreen* s, StateId id);

// The yes/no question states share their entry and exit.
void AskYesNo(CMGoodsShopScreen* s, int32_t line) {
  // The list stops taking input before the question appears. Choice window 1 is the yes/no, window
  // 0 the main menu.
  s->SetListActive(false);
  s->LayoutChoice(1);
  Say(s, line, false);
}

// The shop's questions stop the list before they ask.
class QuestionState : public shop::QuestionStep<CMGoodsShopState, CMGoodsShopScreen> {
 protected:
  virtual int32_t Line() const = 0;

 public:
  void Enter(CMGoodsShopScreen* s) override { AskYesNo(s, Line()); }
};

// A step that says one fixed line; the derived class supplies in Next where the dialogue goes
// after it.
template <int32_t Line, bool OpensWindow = false>
using Message = shop::MessageStep<CMGoodsShopState, CMGoodsShopScreen, Line, OpensWindow>;

class CMGoodsShopStateOpening final : public shop::OpeningStep<CMGoodsShopState, CMGoodsShopScreen> {
  void Next(CMGoodsShopScreen* s) override {
    s->RefreshMoney();
    Go(s, kStGreeting);
  }
};

class CMGoodsShopStateGreeting final : public Message<kGreeting, true> {
  void Next(CMGoodsShopScreen* s) override { Go(s, kStMainMenu); }
};

class CMGoodsShopStateMainMenu final : public shop::MenuStep<CMGoodsShopState, CMGoodsShopScreen> {
  // Reached from many places, among them a cancelled list, so it clears away whatever list input,
  // spinner or item icon the previous step left.
  void Enter(CMGoodsShopScreen* s) override {
    s->SetListActive(false);
    s->LayoutMainMenu();
    s->SetSpinnerVisible(false);
    s->ShowItemIcon(false);
    Say(s, kMenuPrompt, false);
  }
  void Exit(CMGoodsShopScreen* s) override {
    ChoiceStep::Exit(s);
    s->ClearMessage();
  }
  // The rows follow LayoutMainMenu: 0 buys, 1 sells, and the remaining row 2 leaves, just as
  // cancelling does.
  void Chosen(CMGoodsShopScreen* s, int32_t row) override {
    if (row == 0)
      Go(s, kStBuyIntro);
    else if (row == 1)
      Go(s, kStSellIntro);
    else
      Go(s, kStFarewell);
  }
  void Cancelled(CMGoodsShopScreen* s) override { Go(s, kStFarewell); }
};

class CMGoodsShopStateFarewell final : public Message<kFarewell> {
  void Next(CMGoodsShopScreen* s) override { s->Close(); }
};

class CMGoodsShopStateBuyIntro final : public CMGoodsShopState {
  void Enter(CMGoodsShopScreen* s) override { Say(s, kBuyIntro, true); }
  // The list window is built only once the line has been read, and before the list state is
  // entered: that state describes the item under the cursor, so the rows must exist by then.
  int32_t OnMessageDone(CMGoodsShopScreen* s) override {
    s->ClearMessage();
    s->BuildBuyListWindow();
    Go(s, kStBuyList);
    return 1;
  }
  int32_t OnCancel(CMGoodsShopScreen* s) override {
    SetPopCount(1);
    Go(s, kStMainMenu);
    return 1;
  }
};

// The buy and the sell list differ only in the item and where they lead.
class ListState : public shop::ItemListStep<CMGoodsShopState, CMGoodsShopScreen> {
 protected:
  void Show(CMGoodsShopScreen* s) const { Describe(s, Item(s)); }

 public:
  void Enter(CMGoodsShopScreen* s) override {
    s->SetChoiceActive(0, false);
    s->ShowItemIcon(true);
    Show(s);
    s->SetMessageSpeed(0);
    // Leaving by cancel sets neither value again and relies on these; confirming a row turns the
    // push on just before it goes deeper.
    SetPopCount(0);
    SetPush(false);
  }
  void Exit(CMGoodsShopScreen* s) override {
    // Takes back the speed 0 that Enter set for the item descriptions, which would otherwise carry
    // over into the dialogue lines.
    s->SetMessageSpeed(2);
    s->SetListActive(false);
  }
  int32_t OnCancel(CMGoodsShopScreen* s) override {
    s->PlayUiSe(kUiCancel);
    s->SetListVisible(false);
    s->ClearMessage();
    Go(s, kStMainMenu);
    return 1;
  }
  void OnRestore(CMGoodsShopScreen* s, uint32_t word) override {
    // The cursor goes first, because Show describes the item it stands on.
    s->SetListCursor(word);
    Show(s);
  }
};

class CMGoodsShopStateBuyList final : public ListState {
  int32_t Item(CMGoodsShopScreen* s) const override { return s->GetBuyItem(); }
  int32_t OnListConfirmed(CMGoodsShopScreen* s) override {
    // Push and saved word are set before Go, since Go leaves this state. The word is the list
    // cursor, which OnRestore puts back when the player returns from the quantity.
    SetPush(true);
    SetSaved(s->GetListCursor());
    Go(s, kStBuyQuantity);
    return 1;
  }
};

class QuantityState : public CMGoodsShopState {
 protected:
  virtual int32_t Line() const = 0;
  virtual int32_t Max(CMGoodsShopScreen* s) const = 0;
  virtual void Next(CMGoodsShopScreen* s) = 0;
  virtual void Back(CMGoodsShopScreen* s) = 0;

 public:
  // A fresh visit starts at quantity 1. Coming back from the confirmation, OnRestore puts the
  // saved amount in its place.
  void Enter(CMGoodsShopScreen* s) override {
    Say(s, Line(), false);
    s->SetSpinnerActive(true);
    s->SetSpinnerVisible(true);
    s->SetSpinnerValue(1);
    s->SetSpinnerMax(Max(s));
    s->LayoutSpinner();
    SetPopCount(0);
    SetPush(false);
  }
  void Exit(CMGoodsShopScreen* s) override { s->SetSpinnerActive(false); }
  int32_t OnConfirm(CMGoodsShopScreen* s) override {
    SetPush(true);
    SetSaved(CMShopScreen::Cursor(s->GetSpinnerValue(), 1));
    s->PlayUiSe(kUiConfirm);
    Next(s);
    return 1;
  }
  int32_t OnCancel(CMGoodsShopScreen* s) override {
    s->PlayUiSe(kUiCancel);
    s->SetSpinnerActive(false);
    s->SetSpinnerVisible(false);
    SetPopCount(1);
    // ListState::Exit switched the list off on the way here, so it has to be switched on again
    // before going back.
    s->SetListActive(true);
    Back(s);
    return 1;
  }
  void OnRestore(CMGoodsShopScreen* s, uint32_t word) override {
    // The quantity sits in the low 16 bits of the saved word: 0x00010007 would give 7.
    s->SetSpinnerValue(static_cast<int32_t>(word & 0xFFFF));
    s->LayoutSpinner();
  }
};

class CMGoodsShopStateBuyQuantity final : public QuantityState {
  int32_t Line() const override { return kHowManyBuy; }
  // The limit depends on neither money nor room; both are checked after the player has said yes.
  int32_t Max(CMGoodsShopScreen*) const override { return 10; }
  void Next(CMGoodsShopScreen* s) override { Go(s, kStBuyConfirm); }
  void Back(CMGoodsShopScreen* s) override { Go(s, kStBuyList); }
};

// The yes/no over the list on the line that names the money: the list and
// the icon go before Answer looks at the answer.
class ConfirmState : public CMGoodsShopState {
 protected:
  virtual int32_t Line() const = 0;
  virtual int32_t Money(CMGoodsShopScreen* s) const = 0;
  virtual void Answer(CMGoodsShopScreen* s) = 0;

 public:
  void Enter(CMGoodsShopScreen* s) override {
    // The list is switched off but keeps its cursor, and the spinner its value: Money needs both
    // for the sum in the question.
    s->SetListActive(false);
    s->LayoutChoice(1);
    s->TalkNumber(s->GetTextBase(), Line(), Money(s), true, false);
    SetPopCount(0);
  }
  void Exit(CMGoodsShopScreen* s) override {
    s->SetSpinnerVisible(false);
    EndYesNo(s);
    s->ClearMessage();
  }
  int32_t OnChoiceConfirmed(CMGoodsShopScreen* s, int32_t window) override {
    // Choices from another window are left unhandled; window 1 is the yes/no.
    if (window != 1) return 0;
    // The list is hidden, not reset: Answer still finds the item through the list's index.
    s->SetListVisible(false);
    s->ShowItemIcon(false);
    s->ClearEvents();
    Answer(s);
    return 1;
  }
};

class CMGoodsShopStateBuyConfirm final : public ConfirmState {
  int32_t Line() const override { return kBuyConfirm; }
  int32_t Money(CMGoodsShopScreen* s) const override { return s->GetPrice(); }
  void Answer(CMGoodsShopScreen* s) override {
    // The order decides which refusal is heard: a player short of both money and room hears about
    // the money. Buy tests nothing itself, so both checks must come before it.
    if (!Yes(s)) {
      Go(s, kStBuyMore);
    } else if (!s->CanAffordPrice()) {
      Go(s, kStNoMoney);
    } else if (!s->CanReceiveBuy()) {
      Go(s, kStNoRoom);
    } else {
      s->PlayUiSe(kUiTrade);
      s->Buy();
      Go(s, kStBuyThanks);
    }
  }
  int32_t OnCancel(CMGoodsShopScreen* s) override {
    SetPopCount(1);
    s->PlayUiSe(kUiCancel);
    Go(s, kStBuyQuantity);
    return 1;
  }
};

class CMGoodsShopStateBuyThanks final : public Message<kThanks> {
  void Next(CMGoodsShopScreen* s) override { Go(s, kStBuyMore); }
};

class CMGoodsShopStateBuyMore final : public QuestionState {
  int32_t Line() const override { return kBuyMore; }
  void Enter(CMGoodsShopScreen* s) override {
    QuestionState::Enter(s);
    s->ClearEvents();
  }
  // Goes by way of the intro, not straight to the list, because the confirmation hid the list
  // window and the intro's end builds and shows it again.
  void Again(CMGoodsShopScreen* s) override { Go(s, kStBuyIntro); }
  void Leave(CMGoodsShopScreen* s) override { Go(s, kStAnythingElse); }
};

class CMGoodsShopStateNoMoney final : public Message<kNoMoney> {
  void Next(CMGoodsShopScreen* s) override { Go(s, kStBuyMore); }
};

class CMGoodsShopStateNoRoom final : public Message<kNoRoom> {
  void Next(CMGoodsShopScreen* s) override { Go(s, kStAnythingElse); }
};

class CMGoodsShopStateAnythingElse final : public QuestionState {
  int32_t Line() const override { return kAnythingElse; }
  void Answer(CMGoodsShopScreen* s) override {
    s->ClearEvents();
    QuestionState::Answer(s);
  }
  void Again(CMGoodsShopScreen* s) override { Go(s, kStMainMenu); }
  void Leave(CMGoodsShopScreen* s) override { Go(s, kStFarewell); }
};

class CMGoodsShopStateSellIntro final : public CMGoodsShopState {
  void Enter(CMGoodsShopScreen* s) override {
    SetPopCount(0);
    s->BuildSellList();
    // With nothing to sell, the intro is never said and the state changes from within Enter. This
    // also ends a round of selling once the last item has gone.
    if (s->HasSellList()) {
      Say(s, kSellIntro, true);
    } else {
      SetPopCount(1);
      Go(s, kStNothingToSell);
    }
  }
  int32_t OnMessageDone(CMGoodsShopScreen* s) override {
    s->ClearMessage();
    s->BuildSellListWindow();
    Go(s, kStSellList);
    return 1;
  }
  int32_t OnCancel(CMGoodsShopScreen* s) override {
    SetPopCount(1);
    Go(s, kStMainMenu);
    return 1;
  }
};

class CMGoodsShopStateNothingToSell final : public Message<kNothingToSell, true> {
  void Next(CMGoodsShopScreen* s) override { Go(s, kStMainMenu); }
};

class CMGoodsShopStateSellList final : public ListState {
  int32_t Item(CMGoodsShopScreen* s) const override { return s->GetSellItem(); }
  int32_t OnListConfirmed(CMGoodsShopScreen* s) override {
    SetPush(true);
    SetSaved(s->GetListCursor());
    // A single item skips the quantity question. The spinner is then set to 1 by hand, as
    // GetSellTotal and Sell read the amount from it and it may still hold an earlier one.
    if (s->GetSellCount() != 1) {
      Go(s, kStSellQuantity);
    } else {
      s->SetSpinnerValue(1);
      Go(s, kStSellConfirm);
    }
    return 1;
  }
};

class CMGoodsShopStateSellQuantity final : public QuantityState {
  int32_t Line() const override { return kHowManySell; }
  int32_t Max(CMGoodsShopScreen* s) const override {
    const int32_t n = s->GetSellCount();
    // At most 10 at a time: 14 held offers 10, 3 held offers 3.
    return n < 10 ? n : 10;
  }
  void Next(CMGoodsShopScreen* s) override { Go(s, kStSellConfirm); }
  void Back(CMGoodsShopScreen* s) override { Go(s, kStSellList); }
};

class CMGoodsShopStateSellConfirm final : public ConfirmState {
  int32_t Line() const override { return kSellConfirm; }
  int32_t Money(CMGoodsShopScreen* s) const override { return s->GetSellTotal(); }
  void Answer(CMGoodsShopScreen* s) override {
    if (Yes(s)) {
      s->Sell();
      s->PlayUiSe(kUiTrade);
      Go(s, kStSellThanks);
    } else {
      Go(s, kStSellMore);
    }
  }
  int32_t OnCancel(CMGoodsShopScreen* s) override {
    s->PlayUiSe(kUiCancel);
    SetPopCount(1);
    // Mirrors the way in: with one item the quantity step was skipped, so cancelling returns to
    // the list, which Enter had switched off.
    if (s->GetSellCount() != 1) {
      Go(s, kStSellQuantity);
    } else {
      s->SetListActive(true);
      Go(s, kStSellList);
    }
    return 1;
  }
};

class CMGoodsShopStateSellThanks final : public Message<kThanks> {
  void Next(CMGoodsShopScreen* s) override { Go(s, kStSellMore); }
};

class CMGoodsShopStateSellMore final : public QuestionState {
  int32_t Line() const override { return kSellMore; }
  // Returning to the intro rebuilds the sell list from what the sale left.
  void Again(CMGoodsShopScreen* s) override { Go(s, kStSellIntro); }
  void Leave(CMGoodsShopScreen* s) override { Go(s, kStAnythingElse); }
};

void Go(CMGoodsShopScreen* s, StateId id) {
  g_states.Enter<CMGoodsShopStateIdle, CMGoodsShopStateOpening, CMGoodsShopStateGreeting,
                 CMGoodsShopStateMainMenu, CMGoodsShopStateFarewell, CMGoodsShopStateBuyIntro,
                 CMGoodsShopStateBuyList, CMGoodsShopStateBuyQuantity, CMGoodsShopStateBuyConfirm,
                 CMGoodsShopStateBuyThanks, CMGoodsShopStateBuyMore, CMGoodsShopStateNoMoney,
                 CMGoodsShopStateNoRoom, CMGoodsShopStateAnythingElse, CMGoodsShopStateSellIntro,
                 CMGoodsShopStateNothingToSell, CMGoodsShopStateSellList, CMGoodsShopStateSellQuantity,
                 CMGoodsShopStateSellConfirm, CMGoodsShopStateSellThanks, CMGoodsShopStateSellMore>(s, id);
}

}  // namespace

// A goods set other than 1 counts as 0, which keeps the index into kTextBases valid. Set 0 covers
// item ids 1 to 29, set 1 ids 30 to 60. Items with a nonzero entry for the town are packed into
// buy_ without gaps, up to kListSize; a region outside the towns gets no goods, and the test also
// guards the towns index.
CMGoodsShopScreen::CMGoodsShopScreen(CTCharStatus* status, int32_t goodsSet, int32_t region)
    : CMShopDialogueScreen(status, region), goodsSet_(goodsSet == 1 ? 1 : 0) {
  Init();
  const int32_t first = goodsSet_ == 0 ? 1 : 30, last = goodsSet_ == 0 ? 29 : 60;
  int32_t n = 0;
  const bool town = region >= 0 && region < kShopTowns;
  for (int32_t id = first; id <= last && n < kListSize; ++id)
    if (town && Prices()->GetRecord(id).towns[region] != 0) buy_[n++] = static_cast<uint32_t>(id);
  SetTextBase(shop::TownTextBase(kTextBases[goodsSet_], region));
  Go(this, kStIdle);
  CreateChoiceWindows();
}

CMGoodsShopScreen::~CMGoodsShopScreen() {
  g_states.Clear();
}

CMShopNamePlate* CMGoodsShopScreen::CreateNamePlate() { return new CMShopNamePlate(goodsSet_); }

// Computed from the cursor and the spinner at each call: a price of 120 with the spinner at 3
// gives 360.
int32_t CMGoodsShopScreen::GetPrice() { return GetBuyRecord().price[Column()] * GetSpinnerValue(); }

void CMGoodsShopScreen::EnterOpening() { Go(this, kStOpening); }

void CMGoodsShopScreen::Close() {
  CMShopDialogueScreen::Close();
  SetSpinnerVisible(false);
}

// Messages and choices come first, then the list, then the name plate and buttons; the first to
// handle something ends the call. A handler may have changed the state, so nothing further is
// dispatched after it.
void CMGoodsShopScreen::DispatchEvents() {
  if (!state_) return;
  if (shop::DispatchMessageAndChoices(this)) return;
  if (CMShopListWindow* list = List(); list && shop::DispatchListEvent(list, state_, this)) return;
  shop::DispatchNamePlateAndButtons(this);
}

int32_t CMGoodsShopScreen::GetListIndex() const { return List()->GetIndex(); }

void CMGoodsShopScreen::ChangeState(CMGoodsShopState* next) { ChangeStackState(this, state_, next); }

ShopPriceRecord CMGoodsShopScreen::GetBuyRecord() const { return Prices()->GetRecord(GetBuyItem()); }

void CMGoodsShopScreen::Buy() {
  const int32_t count = GetSpinnerValue();
  Inventory()->Buy(GetBuyItem(), count, GetBuyRecord().price[Column()] * count);
  RefreshMoney();
}

void CMGoodsShopScreen::Sell() {
  const int32_t count = GetSpinnerValue(), row = GetListIndex();
  // Halved before it is multiplied, so the rounding is per item: a price of 15 sold three times
  // brings 7 * 3 = 21, not 22. GetSellTotal gets its sum from the inventory, and the two must
  // agree for the question to name what is paid.
  const int32_t unit = Inventory()->GetRecord(row).price[Column()] / 2;
  Inventory()->Sell(count, unit * count, row);
  RefreshMoney();
}

int32_t CMGoodsShopScreen::GetSellTotal() const {
  return Inventory()->GetSellPrice(GetListIndex(), GetSpinnerValue(), GetRegion());
}

void CMGoodsShopScreen::LayoutMainMenu() {
  CMShopChoiceWindow* c = Choice(0);
  c->Reset();
  c->SetPosition(20, 70);
  c->SetActive(true);
  c->SetVisible(true);
  for (int32_t i = 0; i < 3; ++i) c->SetEntry(i, GetTextBase(), kMenuBuy + i, kWhite);
  c->SetRowCount(3);
  c->SetRowsPerPage(3);
  const int32_t language = shop::Language();
  // Languages 0, 2 and those above 8 get the narrow window, the others the wide one: 9 gives 44, 3
  // gives 60.
  c->SetWidth(language == 0 || language == 2 || language > 8 ? 44 : 60);
  c->ShowPageIndicator(false);
  c->MarkChanged(true);
}

void CMGoodsShopScreen::BuildBuyListWindow() {
  CMShopListWindow* list = List();
  list->Reset();
  list->SetActive(true);
  list->SetVisible(true);
  list->ShowPriceColumn(true);
  int32_t rows = 0;
  // The first 0 ends the goods. Window row and buy_ index are the same number, which is what
  // GetBuyItem depends on.
  for (; rows < kListSize && buy_[rows] != 0; ++rows) {
    const int32_t id = static_cast<int32_t>(buy_[rows]);
    list->SetEntry(rows, kItemNames, id - 1, 0, Prices()->GetRecord(id).price[Column()]);
  }
  shop::FinishFivePerPage(list, rows);
}

void CMGoodsShopScreen::BuildSellListWindow() {
  CMShopListWindow* list = List();
  list->Reset();
  list->ShowCountColumn(true);
  list->SetActive(true);
  list->SetVisible(true);
  list->ShowPriceColumn(true);
  // The rows keep the inventory's order, because Sell and GetSellCount pass the window's index to
  // the inventory as its row.
  Inventory()->BuildSellList();
  int32_t rows = 0;
  for (; rows < kListSize && Inventory()->GetItem(rows) != 0; ++rows) {
    const int32_t id = Inventory()->GetItem(rows);
    // An item that cannot be stacked gets -1 instead of a count.
    const int32_t count = GetItemStackLimit(id) != 1 ? Inventory()->GetCount(rows) : -1;
    list->SetEntry(rows, kItemNames, id - 1, count, Prices()->GetRecord(id).price[Column()] / 2);
    sellIds_[rows] = static_cast<uint32_t>(id);
  }
  // Clears ids left from an earlier, longer list, so that GetSellItem gives 0 for rows past the
  // end.
  for (int32_t r = rows; r < kListSize; ++r) sellIds_[r] = 0;
  shop::FinishFivePerPage(list, rows);
}

bool CMGoodsShopScreen::HasSellList() const { return Inventory()->HasList(); }

int32_t CMGoodsShopScreen::GetBuyItem() const {
  const int32_t i = GetListIndex();
  // 0 stands for no item, both for an index outside the array and for an unused row.
  return i >= 0 && i < kListSize ? static_cast<int32_t>(buy_[i]) : 0;
}

int32_t CMGoodsShopScreen::GetSellItem() const {
  const int32_t i = GetListIndex();
  return i >= 0 && i < kListSize ? static_cast<int32_t>(sellIds_[i]) : 0;
}

int32_t CMGoodsShopScreen::GetSellCount() const { return Inventory()->GetCount(GetListIndex()); }

bool CMGoodsShopScreen::CanReceiveBuy() const { return Inventory()->CanReceive(GetBuyItem(), GetSpinnerValue()); }
