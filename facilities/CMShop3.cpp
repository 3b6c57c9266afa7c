/*
 * Sells one trip through a short dialogue: greeting, town menu, price question, then closing. The
 * menu holds just the towns that are switched on, so rowMap_ translates a menu row back to a town
 * number. The row goes into selectedRow_ when it is confirmed, but chosen_ is resolved from it
 * after payment, and until then it stays at kNone. BuildMenu has to run before the menu state is
 * entered, since that state reads the leave row and activates the window built there.
 */
#include "facilities/CMShop3.h"

#include "core/CMPadMng.h"
#include "facilities/CMShopNamePlate.h"
#include "facilities/CMShopWindow.h"
#include "facilities/ShopDialogue.h"
#include "facilities/ShopParts.h"

namespace {

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
using shop::kUiCancel;
constexpr int32_t kUiTrade = 7;

enum Line : int32_t {
  kGreeting = 0,
  kMenuPrompt = 1,
  kConfirm = 2,
  kNoMoney = 5,
  kFirstTown = 8,
  kLeave = 14,
};

using shop::Say;

enum StateId : int32_t { kStIdle, kStOpening, kStGreeting, kStMenu, kStConfirm, kStNoMoney, kStClosing, kStateCount };

CMShopStates<CMShop3State, kStateCount> g_states;

void Go(CMShop3Screen* s, StateId id);

template <int32_t Line, bool OpensWindow = false>
using Message = shop::MessageStep<CMShop3State, CMShop3Screen, Line, OpensWindow>;

class CMShop3StateIdle final : public CMShop3State {};

class CMShop3StateOpening final : public shop::OpeningStep<CMShop3State, CMShop3Screen> {
  void Next(CMShop3Screen* s) override { Go(s, kStGreeting); }
};

class CMShop3StateGreeting final : public Message<kGreeting, true> {
  void Next(CMShop3Screen* s) override {
    // Built here and not in the menu state's Enter, so coming back from the price question finds
    // the window and its rows as they were.
    s->BuildMenu();
    Go(s, kStMenu);
  }
};

class CMShop3StateMenu final : public CMShop3State {
  void Enter(CMShop3Screen* s) override {
    s->SetChoiceActive(0, true);
    Say(s, kMenuPrompt, false);
    s->SetChoiceCursor(0, saved_);
  }
  int32_t OnChoiceConfirmed(CMShop3Screen* s, int32_t window) override {
    // The cursor is saved to put the highlight back later, while the index names the row across
    // pages: with all towns offered, the leave row is index 6 although a page holds six rows.
    saved_ = s->GetChoiceCursor(window);
    const int32_t index = s->GetChoiceIndex(window);
    if (index == s->GetLeaveRow()) {
      s->SetChoiceVisible(window, false);
      Go(s, kStClosing);
    } else {
      s->SetSelectedRow(index);
      Go(s, kStConfirm);
    }
    return 1;
  }
  int32_t OnCancel(CMShop3Screen* s) override {
    s->PlayUiSe(kUiCancel);
    s->SetChoiceVisible(0, false);
    Go(s, kStClosing);
    return 1;
  }

  // The row last confirmed, kept for the visit.
  uint32_t saved_ = CMShopScreen::Cursor(0, 1);
};

class CMShop3StateConfirm final : public shop::YesNoStep<CMShop3State, CMShop3Screen> {
  void Enter(CMShop3Screen* s) override {
    s->TalkNumber(s->GetTextBase(), kConfirm, s->GetPrice(), true, false);
    s->SetChoiceActive(0, false);
    s->LayoutChoice(1);
  }
  void Answer(CMShop3Screen* s) override {
    // The menu can be hidden before the answer is looked at, because no outcome here returns to
    // it: refusal and purchase close the shop, and the lack of money closes it after one message.
    s->SetChoiceVisible(0, false);
    if (!shop::Yes(s)) {
      Go(s, kStClosing);
    } else if (s->CanAffordPrice()) {
      s->PayPrice();
      s->PlayUiSe(kUiTrade);
      // Resolved on the paid path alone, so a refused or unaffordable trip is reported as kNone.
      s->ResolveChoice();
      Go(s, kStClosing);
    } else {
      Go(s, kStNoMoney);
    }
  }
  void Cancelled(CMShop3Screen* s) override {
    // The menu was made inactive but left visible when the question opened, so it needs no
    // rebuilding here.
    s->SetChoiceActive(0, true);
    Go(s, kStMenu);
  }
};

class CMShop3StateNoMoney final : public Message<kNoMoney> {
  void Next(CMShop3Screen* s) override { Go(s, kStClosing); }
};

class CMShop3StateClosing final : public CMShop3State {
  void Enter(CMShop3Screen* s) override { s->Close(); }
};

void Go(CMShop3Screen* s, StateId id) {
  g_states.Enter<CMShop3StateIdle, CMShop3StateOpening, CMShop3StateGreeting, CMShop3StateMenu,
                 CMShop3StateConfirm, CMShop3StateNoMoney, CMShop3StateClosing>(s, id);
}

constexpr int32_t kTextBases[6] = {136, 143, 157, 150, 164, 168};

}  // namespace

CMShop3Screen::CMShop3Screen(CTCharStatus* status, const CMShop3Options* options, int32_t region)
    : CMShopDialogueScreen(status, region), options_(options) {
  Init();
  Go(this, kStIdle);
  CreateChoiceWindows();
  RefreshMoney();
  SetTextBase(shop::TownTextBase(kTextBases, region));
}

CMShop3Screen::~CMShop3Screen() {
  g_states.Clear();
}

CMShopNamePlate* CMShop3Screen::CreateNamePlate() { return new CMShopNamePlate(3); }

void CMShop3Screen::EnterOpening() { Go(this, kStOpening); }

void CMShop3Screen::DispatchEvents() {
  // One accepted event ends the call. Messages and choices go first, then the name plate, and the
  // cancel button is looked at last.
  if (!state_) return;
  if (shop::DispatchMessageAndChoices(this)) return;
  if (IsNamePlateDone() && state_->OnNamePlateDone(this)) return;
  if (shop::PressedButtons() & kPadCancel) state_->OnCancel(this);
}

void CMShop3Screen::BuildMenu() {
  CMShopChoiceWindow* c = Choice(0);
  c->Reset();
  c->SetPosition(20, 70);
  c->SetVisible(true);
  c->ShowPageIndicator(false);
  int32_t rows = 0;
  // Towns that are switched off leave no gap. With towns 1 and 4 on, rowMap_ begins 1, 4, 6,
  // leaveRow_ is 2 and rows ends at 3, which gives 3 / 7 + 1 = 1 page. With null options the leave
  // row stands alone at row 0.
  for (int32_t k = 0; k < 6; ++k) {
    if (!options_ || options_->GetSwitch(k) == 0) continue;
    c->SetEntry(rows, GetTextBase(), kFirstTown + k, kWhite);
    rowMap_[rows++] = k;
  }
  c->SetEntry(rows, GetTextBase(), kLeave, kWhite);
  rowMap_[rows] = kNone;
  leaveRow_ = rows++;
  c->SetRowsPerPage(6);
  c->ShowPageIndicator(true);
  c->SetWidth(185);
  // Two pages only when all six towns and the leave row stand in it.
  c->SetPageCount(rows / 7 + 1);
  c->MarkChanged(true);
}

void CMShop3Screen::PayPrice() {
  SpendMoney(GetPrice());
  RefreshMoney();
}

void CMShop3Screen::ResolveChoice() {
  // RowEntry gives -1 for a row outside the map or never filled, and that becomes kNone. In a menu
  // of towns 1 and 4, row 1 resolves to 4.
  const int32_t entry = RowEntry(selectedRow_);
  chosen_ = entry >= 0 && entry <= kNone ? entry : kNone;
}
