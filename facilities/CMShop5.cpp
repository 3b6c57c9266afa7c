/*
 * Runs the smithy's dialogue as a chain of state objects: each one speaks a line, lays out a
 * window or waits for an event, then calls Go to hand over to the next. Input travels from
 * DispatchEvents to the current state, whose handler calls back into the screen for prices, checks
 * and purchases. The screen keeps the town's goods, while iron and sword level are read through
 * the inventory. The state objects sit in one file-wide table that the screen's destructor clears,
 * so the code counts on a single smithy screen at a time.
 */
#include "facilities/CMShop5.h"

#include "core/CMPadMng.h"
#include "facilities/CMShopAmountEntry.h"
#include "facilities/CMShopInventory.h"
#include "facilities/CMShopNamePlate.h"
#include "facilities/CMShopWindow.h"
#include "facilities/ShopDialogue.h"
#include "facilities/ShopParts.h"

namespace {

using shop::Say;

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr int32_t kItemNames = 23;
// A sword at this level or above is refused before any price is quoted.
constexpr int32_t kTopSwordLevel = 6;
using shop::kUiCancel;
constexpr int32_t kUiTrade = 7;
constexpr int32_t kUiHammer = 8;
constexpr int32_t kUiHammerLast = 9;

// Line numbers within the town's text, passed along with GetTextBase(). 10, 11 and 13 are not used
// here, so the values are explicit and must not be closed up.
enum Line : int32_t {
  kGreeting = 0,
  kMenuPrompt = 1,
  kMenuBuy = 2,
  kMenuSword = 3,
  kMenuLeave = 4,
  kBuyIntro = 5,
  kBuyConfirm = 6,
  kAnythingElse = 7,
  kNoMoney = 8,
  kSwordConfirm = 9,
  kNoIron = 12,
  kNoRoom = 14,
  kTopLevel = 15,
  kNeither = 16,
};

// Kept in the same order as the type list in Go; kStateCount sizes the table and stays last.
enum StateId : int32_t {
  kStIdle,
  kStOpening,
  kStGreeting,
  kStMenu,
  kStBuyIntro,
  kStGoodsList,
  kStBuyConfirm,
  kStAnythingElse,
  kStSwordConfirm,
  kStForging,
  kStNoRoom,
  kStCloseAfterMessage,
  kStClosing,
  kStateCount
};

CMShopStates<CMShop5State, kStateCount> g_states;

void Go(CMShop5Screen* s, StateId id);

class CMShop5StateIdle final : public CMShop5State {};

class CMShop5StateOpening final : public shop::OpeningStep<CMShop5State, CMShop5Screen> {
  void Next(CMShop5Screen* s) override { Go(s, kStGreeting); }
};

class CMShop5StateGreeting final : public shop::MessageStep<CMShop5State, CMShop5Screen, kGreeting, true> {
  void Next(CMShop5Screen* s) override { Go(s, kStMenu); }
};

class CMShop5StateMenu final : public shop::MenuStep<CMShop5State, CMShop5Screen> {
  void Enter(CMShop5Screen* s) override {
    Say(s, kMenuPrompt, false);
    s->LayoutMenu();
  }
  // Row 1 means the sword only when there is one. Without it LayoutMenu puts the leave entry on
  // row 1, so that row falls through to closing, as row 2 does in the longer menu.
  void Chosen(CMShop5Screen* s, int32_t row) override {
    s->ShowMessagePageNow();
    if (row == 0) {
      Go(s, kStBuyIntro);
    } else if (row == 1 && s->CheckHasSword()) {
      if (s->GetSwordLevel() < kTopSwordLevel) {
        Go(s, kStSwordConfirm);
      } else {
        Say(s, kTopLevel, true);
        Go(s, kStCloseAfterMessage);
      }
    } else {
      Go(s, kStClosing);
    }
  }
  void Cancelled(CMShop5Screen* s) override { Go(s, kStClosing); }
};

class CMShop5StateGoodsList final : public shop::ItemListStep<CMShop5State, CMShop5Screen> {
 public:
  virtual void ResetSaved() { saved_ = CMShopScreen::Cursor(0, 1); }

 private:
  void Enter(CMShop5Screen* s) override {
    s->SetGoodsListActive(true);
    // The cursor goes back before Describe, because Item reads the list's current index.
    s->SetListCursor(saved_);
    s->SetMessageSpeed(0);
    s->ShowItemIcon(true);
    shop::Describe(s, Item(s));
  }
  // Stops the list taking input but leaves it on screen behind the yes/no question; whoever leaves
  // the purchase altogether hides it.
  void Exit(CMShop5Screen* s) override {
    s->SetMessageSpeed(2);
    s->SetGoodsListActive(false);
  }
  int32_t OnListConfirmed(CMShop5Screen* s) override {
    saved_ = s->GetListCursor();
    Go(s, kStBuyConfirm);
    return 1;
  }
  int32_t Item(CMShop5Screen* s) const override { return s->GetSelectedItem(); }
  int32_t OnCancel(CMShop5Screen* s) override {
    s->PlayUiSe(kUiCancel);
    s->SetGoodsListVisible(false);
    s->ShowItemIcon(false);
    s->ClearMessage();
    Go(s, kStMenu);
    return 1;
  }

  uint32_t saved_ = CMShopScreen::Cursor(0, 1);
};

class CMShop5StateBuyIntro final : public CMShop5State {
  void Enter(CMShop5Screen* s) override { Say(s, kBuyIntro, true); }
  int32_t OnMessageDone(CMShop5Screen* s) override {
    // A new purchase starts from the default cursor, whereas cancelling the confirmation returns
    // to the row saved when it was confirmed. The list must be filled before its state is entered,
    // since entering describes the selected item.
    g_states.Get<CMShop5StateGoodsList>(kStGoodsList)->ResetSaved();
    s->ClearMessage();
    s->LayoutGoodsList();
    Go(s, kStGoodsList);
    return 1;
  }
  int32_t OnCancel(CMShop5Screen* s) override {
    s->PlayUiSe(kUiCancel);
    Go(s, kStMenu);
    return 1;
  }
};

class CMShop5StateBuyConfirm final : public shop::YesNoStep<CMShop5State, CMShop5Screen> {
  void Enter(CMShop5Screen* s) override {
    s->LayoutChoice(1);
    s->TalkNumber(s->GetTextBase(), kBuyConfirm, s->GetPrice(), true, false);
  }
  void Answer(CMShop5Screen* s) override {
    // Hidden but not reset: the checks and Buy below still take the item from the list's index.
    s->SetGoodsListVisible(false);
    s->SetSpinnerVisible(false);
    s->ShowItemIcon(false);
    s->ClearMessage();
    if (!shop::Yes(s)) {
      Go(s, kStAnythingElse);
    } else if (!s->CanAffordPrice()) {
      Say(s, kNoMoney, true);
      Go(s, kStCloseAfterMessage);
    } else if (!s->CanReceiveSelected()) {
      Go(s, kStNoRoom);
    } else {
      s->Buy();
      s->PlayUiSe(kUiTrade);
      Go(s, kStAnythingElse);
    }
  }
  void Cancelled(CMShop5Screen* s) override { Go(s, kStGoodsList); }
};

class CMShop5StateAnythingElse final : public shop::AnythingElseStep<CMShop5State, CMShop5Screen, kAnythingElse> {
  void Again(CMShop5Screen* s) override { Go(s, kStMenu); }
  void Leave(CMShop5Screen* s) override { Go(s, kStClosing); }
};

class CMShop5StateSwordConfirm final : public shop::YesNoStep<CMShop5State, CMShop5Screen> {
  void Enter(CMShop5Screen* s) override {
    s->TalkNumbers2(s->GetTextBase(), kSwordConfirm, s->GetUpgradeMoney(), s->GetUpgradeIron(), true, false);
    s->LayoutChoice(1);
  }
  void Answer(CMShop5Screen* s) override {
    if (!shop::Yes(s)) return Go(s, kStAnythingElse);
    const bool money = s->CanAfford(s->GetUpgradeMoney());
    const bool iron = s->GetIron() >= s->GetUpgradeIron();
    if (money && iron) {
      s->UpgradeSword();
      s->PlayUiSe(kUiTrade);
      s->RefreshMoney();
      return Go(s, kStForging);
    }
    // Reached only if something is short. Enough iron but too little money gives kNoMoney, both
    // short gives kNeither, and enough money but too little iron gives kNoIron.
    Say(s, !money ? (iron ? kNoMoney : kNeither) : kNoIron, true);
    Go(s, kStCloseAfterMessage);
  }
  void Cancelled(CMShop5Screen* s) override { Go(s, kStMenu); }
};

// Only sound and delay: the upgrade was paid for and made before this state began. Four hammer
// blows fall at counts 10, 15, 30 and 45 and a last one at 60, then the timer set to 210 ends the
// wait.
class CMShop5StateForging final : public CMShop5State {
  void Enter(CMShop5Screen* s) override { s->StartTimer(210); }
  void Tick(CMShop5Screen* s) override {
    const int32_t count = s->GetTimerCount();
    if (count == 10 || count == 15 || count == 30 || count == 45) s->PlayUiSe(kUiHammer);
    else if (count == 60) s->PlayUiSe(kUiHammerLast);
  }
  int32_t OnTimerFired(CMShop5Screen* s) override {
    s->StopTimer();
    Go(s, kStAnythingElse);
    return 1;
  }
};

class CMShop5StateNoRoom final : public shop::MessageStep<CMShop5State, CMShop5Screen, kNoRoom> {
  void Next(CMShop5Screen* s) override { Go(s, kStMenu); }
};

// Has no line of its own: the state before it calls Say first, so one state can end the visit
// after any refusal that closes the shop.
class CMShop5StateCloseAfterMessage final : public CMShop5State {
  int32_t OnMessageDone(CMShop5Screen* s) override { return Go(s, kStClosing), 1; }
};

class CMShop5StateClosing final : public CMShop5State {
  void Enter(CMShop5Screen* s) override { s->Close(); }
};

void Go(CMShop5Screen* s, StateId id) {
  g_states.Enter<CMShop5StateIdle, CMShop5StateOpening, CMShop5StateGreeting, CMShop5StateMenu,
                 CMShop5StateBuyIntro, CMShop5StateGoodsList, CMShop5StateBuyConfirm, CMShop5StateAnythingElse,
                 CMShop5StateSwordConfirm, CMShop5StateForging, CMShop5StateNoRoom,
                 CMShop5StateCloseAfterMessage, CMShop5StateClosing>(s, id);
}

// The third and fourth values are out of numeric order, so a start plus a fixed step cannot
// replace the table.
constexpr int32_t kTextBases[5] = {138, 145, 159, 152, 166};

}  // namespace

CMShop5Screen::CMShop5Screen(CTCharStatus* status, int32_t region) : CMShopDialogueScreen(status, region) {
  Init();
  int32_t n = 0;
  const bool town = region >= 0 && region < kShopTowns;
  // The range test comes first because region indexes towns. Goods are packed without gaps: if
  // only 69 and 71 are offered, goods_ is 69, 71, 0 and so on. At most six of the 30 slots fill,
  // so a zero always ends the list; a region out of range leaves it empty.
  for (int32_t id = 69; id <= 74; ++id)
    if (town && Prices()->GetRecord(id).towns[region] != 0) goods_[n++] = static_cast<uint32_t>(id);
  Go(this, kStIdle);
  CreateChoiceWindows();
  RefreshMoney();
  SetTextBase(shop::TownTextBase(kTextBases, region));
}

CMShop5Screen::~CMShop5Screen() {
  g_states.Clear();
}

CMShopNamePlate* CMShop5Screen::CreateNamePlate() { return new CMShopNamePlate(5); }

int32_t CMShop5Screen::GetPrice() { return GetSelectedRecord().price[Column()] * GetSpinnerValue(); }

void CMShop5Screen::EnterOpening() {
  Go(this, kStOpening);
  SetAmountMode(CMShopAmountEntry::kMoneyAndIron);
}

void CMShop5Screen::Close() {
  CMShopDialogueScreen::Close();
  SetSpinnerVisible(false);
}

// Sources are tried in a fixed order, and a handler that returns nonzero ends the call, so a state
// it has just entered does not receive a second event from the same pass. Buttons come last, and
// confirm wins if both are pressed.
void CMShop5Screen::DispatchEvents() {
  if (!state_) return;
  if (shop::DispatchMessageAndChoices(this)) return;
  if (shop::DispatchListEvent(List(), state_, this)) return;
  if (IsTimerFired() && state_->OnTimerFired(this)) return;
  if (IsNamePlateDone() && state_->OnNamePlateDone(this)) return;
  const uint16_t pressed = shop::PressedButtons();
  if (pressed & kPadConfirm)
    state_->OnConfirm(this);
  else if (pressed & kPadCancel)
    state_->OnCancel(this);
}

void CMShop5Screen::SetGoodsListActive(bool on) { SetListActive(on); }
void CMShop5Screen::SetGoodsListVisible(bool on) { SetListVisible(on); }

ShopPriceRecord CMShop5Screen::GetSelectedRecord() const { return Prices()->GetRecord(GetSelectedItem()); }

// Tests neither money nor room; the confirmation state does both beforehand.
void CMShop5Screen::Buy() {
  Inventory()->Buy(GetSelectedItem(), 1, GetSelectedRecord().price[Column()]);
  RefreshMoney();
}

void CMShop5Screen::LayoutMenu() {
  CMShopChoiceWindow* c = Choice(0);
  c->Reset();
  c->SetPosition(20, 70);
  c->SetActive(true);
  c->SetVisible(true);
  c->ShowPageIndicator(false);
  c->SetEntry(0, GetTextBase(), kMenuBuy, kWhite);
  // The row count must agree with the entries set, and the row order with the menu state's Chosen.
  int32_t rows = 2;
  if (CheckHasSword()) {
    c->SetEntry(1, GetTextBase(), kMenuSword, kWhite);
    c->SetEntry(2, GetTextBase(), kMenuLeave, kWhite);
    rows = 3;
  } else {
    c->SetEntry(1, GetTextBase(), kMenuLeave, kWhite);
  }
  c->SetRowCount(rows);
  c->SetRowsPerPage(rows);
  const int32_t language = shop::Language();
  int32_t width = 204;
  if (language == 0 || language == 2) width = 110;
  else if (language == 3) width = 132;
  c->SetWidth(width);
  c->MarkChanged(true);
}

void CMShop5Screen::LayoutGoodsList() {
  CMShopListWindow* list = List();
  list->Reset();
  list->SetPosition(20, 70);
  list->SetVisible(true);
  list->ShowPriceColumn(true);
  int32_t n = 0;
  // Stops at the first zero id. Name entries count from 0 and ids from 1, so id 69 takes name 68.
  for (; n < kListSize && goods_[n] != 0; ++n) {
    const int32_t id = static_cast<int32_t>(goods_[n]);
    list->SetEntry(n, kItemNames, id - 1, 0, Prices()->GetRecord(id).price[Column()]);
  }
  list->SetRowsPerPage(6);
  list->ShowPageIndicator(true);
  list->SetPageCount(n / 7 + 1);
  list->MarkChanged(true);
}

// Returns 0 when the index is outside the array or on an unfilled slot. With goods 69, 71 and 72,
// index 2 gives 72 and index 3 gives 0.
int32_t CMShop5Screen::GetSelectedItem() const {
  const int32_t i = List()->GetIndex();
  return i >= 0 && i < kListSize ? static_cast<int32_t>(goods_[i]) : 0;
}

int32_t CMShop5Screen::GetUpgradeMoney() const { return Inventory()->GetSwordUpgradeMoney(); }
int32_t CMShop5Screen::GetUpgradeIron() const { return Inventory()->GetSwordUpgradeIron(); }
int32_t CMShop5Screen::GetIron() const { return Inventory()->GetIron(); }

// Expects the caller to have compared both money and iron with the upgrade's cost, as the sword
// confirmation does.
void CMShop5Screen::UpgradeSword() {
  SpendMoney(GetUpgradeMoney());
  Inventory()->UpgradeSword();
  RefreshMoney();
}

bool CMShop5Screen::CanReceiveSelected() const { return Inventory()->CanReceive(GetSelectedItem(), GetSpinnerValue()); }
int32_t CMShop5Screen::GetSwordLevel() const { return Inventory()->GetSwordLevel(); }
