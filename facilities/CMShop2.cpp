/*
 * Drives the dialogue that cures lowered stats for money. DispatchEvents stops at the first event
 * the current state accepts, and the states move the screen on through Go. The path runs from the
 * name plate to the grade menu, the price question, the payment and a timed draw, or straight to a
 * refusal line when no stat is down. The chosen grade is kept on the screen and sets the price
 * asked, the price paid and the chance drawn, so SetGrade has to come first. The state objects
 * live in one table for the file, which the screen's destructor clears.
 */
#include "facilities/CMShop2.h"

#include "core/CMPadMng.h"
#include "facilities/CMShopInventory.h"
#include "facilities/CMShopNamePlate.h"
#include "facilities/CMShopWindow.h"
#include "facilities/ShopDialogue.h"
#include "facilities/ShopParts.h"

namespace {

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
using shop::kUiCancel;
constexpr int32_t kUiCured = 2;
constexpr int32_t kUiFailed = 3;
constexpr int32_t kUiTrade = 7;

// Money per treatment by region and grade; towns 4 and 5 charge 1.
constexpr int32_t kPrices[6][3] = {{85, 50, 30}, {140, 78, 50}, {300, 195, 110},
                                   {195, 115, 70}, {1, 1, 1},    {1, 1, 1}};

// Entries within the town's text group. The grade rows are read as kGrade0 + grade, so entries 6,
// 7 and 8 have to stay together and in grade order.
enum Line : int32_t {
  kMenuPrompt = 0,
  kCured = 2,
  kNoMoney = 3,
  kNothingToCure = 4,
  kConfirm = 5,
  kGrade0 = 6,
  kFailed = 9,
  kFarewell = 10,
  kLeave = 11,
};

using shop::Say;

enum StateId : int32_t {
  kStIdle,
  kStOpening,
  kStMenu,
  kStNothingToCure,
  kStConfirm,
  kStTreating,
  kStCured,
  kStNoMoney,
  kStFailed,
  kStFarewell,
  kStClosing,
  kStateCount
};

CMShopStates<CMShop2State, kStateCount> g_states;

void Go(CMShop2Screen* s, StateId id);

template <int32_t Line, bool OpensWindow = false>
using Message = shop::MessageStep<CMShop2State, CMShop2Screen, Line, OpensWindow>;

class CMShop2StateIdle final : public CMShop2State {};

class CMShop2StateOpening final : public CMShop2State {
  void Enter(CMShop2Screen* s) override { s->SlideInNamePlate(); }
  int32_t OnNamePlateDone(CMShop2Screen* s) override {
    s->ShowMessageWindow(true);
    // Checked once, when the name plate has finished. The message window is opened before the
    // branch because both following states speak in it, while the money is shown just for the path
    // that can lead to a payment.
    if (s->HasStatDown()) {
      s->SetAmountVisible(true);
      Go(s, kStMenu);
    } else {
      Go(s, kStNothingToCure);
    }
    return 1;
  }
};

class CMShop2StateMenu final : public shop::MenuStep<CMShop2State, CMShop2Screen> {
  void Enter(CMShop2Screen* s) override {
    s->LayoutMenu();
    Say(s, kMenuPrompt, false);
  }
  void Chosen(CMShop2Screen* s, int32_t row) override {
    // Rows 0 to 2 are the grades themselves, so the row is stored unchanged; row 3 is the leave
    // row that LayoutMenu puts last.
    if (row == 3) {
      Go(s, kStFarewell);
    } else {
      s->SetGrade(row);
      Go(s, kStConfirm);
    }
  }
  void Cancelled(CMShop2Screen* s) override { Go(s, kStFarewell); }
};

class CMShop2StateNothingToCure final : public Message<kNothingToCure> {
  void Next(CMShop2Screen* s) override { Go(s, kStClosing); }
};

class CMShop2StateConfirm final : public shop::YesNoStep<CMShop2State, CMShop2Screen> {
  void Enter(CMShop2Screen* s) override {
    s->LayoutChoice(1);
    s->TalkNumber(s->GetTextBase(), kConfirm, s->GetPrice(), true, false);
  }
  void Answer(CMShop2Screen* s) override {
    if (!shop::Yes(s)) {
      // Answering no ends the visit with the farewell, whereas cancelling the question goes back
      // to the menu for another grade.
      Go(s, kStFarewell);
    } else if (s->CanAffordPrice()) {
      s->PayPrice();
      s->PlayUiSe(kUiTrade);
      Go(s, kStTreating);
    } else {
      Go(s, kStNoMoney);
    }
  }
  void Cancelled(CMShop2Screen* s) override { Go(s, kStMenu); }
};

class CMShop2StateTreating final : public CMShop2State {
  void Enter(CMShop2Screen* s) override { s->StartTimer(1); }
  int32_t OnTimerFired(CMShop2Screen* s) override {
    // The timer is stopped before the draw, and the draw is made once per payment. Its result
    // picks both the next state and the sound.
    s->StopTimer();
    if (s->TryCure()) {
      Go(s, kStCured);
      s->PlayUiSe(kUiCured);
    } else {
      Go(s, kStFailed);
      s->PlayUiSe(kUiFailed);
    }
    return 1;
  }
};

class CMShop2StateCured final : public Message<kCured> {
  void Next(CMShop2Screen* s) override { Go(s, kStClosing); }
};

class CMShop2StateNoMoney final : public Message<kNoMoney> {
  void Next(CMShop2Screen* s) override { Go(s, kStClosing); }
};

class CMShop2StateFailed final : public shop::YesNoStep<CMShop2State, CMShop2Screen> {
  void Enter(CMShop2Screen* s) override {
    Say(s, kFailed, false);
    s->LayoutChoice(1);
  }
  // Yes leads to the menu and not to the draw, so another attempt asks for a grade and is paid for
  // again.
  void Answer(CMShop2Screen* s) override { Go(s, shop::Yes(s) ? kStMenu : kStFarewell); }
  void Cancelled(CMShop2Screen* s) override { Go(s, kStFarewell); }
};

class CMShop2StateFarewell final : public Message<kFarewell> {
  void Next(CMShop2Screen* s) override { Go(s, kStClosing); }
};

class CMShop2StateClosing final : public CMShop2State {
  void Enter(CMShop2Screen* s) override { s->Close(); }
};

// The type list stands in the order of StateId. The id is all that is passed to pick a class, so a
// new state needs the same position in both.
void Go(CMShop2Screen* s, StateId id) {
  g_states.Enter<CMShop2StateIdle, CMShop2StateOpening, CMShop2StateMenu, CMShop2StateNothingToCure,
                 CMShop2StateConfirm, CMShop2StateTreating, CMShop2StateCured, CMShop2StateNoMoney,
                 CMShop2StateFailed, CMShop2StateFarewell, CMShop2StateClosing>(s, id);
}

constexpr int32_t kTextBases[5] = {135, 142, 156, 149, 163};

}  // namespace

CMShop2Screen::CMShop2Screen(CTCharStatus* status, int32_t region) : CMShopDialogueScreen(status, region) {
  Init();
  Go(this, kStIdle);
  CreateChoiceWindows();
  // The chances fall with the grade as the prices do: in region 0, grade 0 costs 85 with chance
  // 100 and grade 2 costs 30 with chance 20.
  chance_[0] = 100, chance_[1] = 60, chance_[2] = 20;
  RefreshMoney();
  SetTextBase(shop::TownTextBase(kTextBases, region));
}

CMShop2Screen::~CMShop2Screen() {
  g_states.Clear();
}

CMShopNamePlate* CMShop2Screen::CreateNamePlate() { return new CMShopNamePlate(2); }

int32_t CMShop2Screen::GetPrice() {
  const int32_t region = GetRegion();
  // A region or grade outside the table costs 0 instead of reading past it. Region 2 with grade 1
  // gives 195.
  if (region < 0 || region >= 6 || grade_ < 0 || grade_ >= 3) return 0;
  return kPrices[region][grade_];
}

void CMShop2Screen::EnterOpening() { Go(this, kStOpening); }

void CMShop2Screen::DispatchEvents() {
  lastEvent_ = nullptr;
  if (!state_) return;
  const char* name = nullptr;
  if (IsMessageDone() && state_->OnMessageDone(this)) {
    name = "end msg";
  } else {
    // A handler that returns 0 declines the event, and the search goes on to the next source. Once
    // name is set the later sources are skipped, so a single event is accepted per call.
    for (int32_t i = 0; i < 2 && !name; ++i)
      if (Choice(i) && Choice(i)->TakeConfirmed() && state_->OnChoiceConfirmed(this, i)) name = "act";
    if (!name && IsTimerFired() && state_->OnTimerFired(this)) name = "cnt";
    if (!name && IsNamePlateDone() && state_->OnNamePlateDone(this)) name = "endanim";
    if (!name && (shop::PressedButtons() & kPadCancel) && state_->OnCancel(this)) name = "press btn";
  }
  lastEvent_ = name;
}

bool CMShop2Screen::HasStatDown() const { return Inventory()->HasStatDown(); }

void CMShop2Screen::LayoutMenu() {
  CMShopChoiceWindow* c = Choice(0);
  c->Reset();
  c->SetPosition(20, 75);
  c->SetActive(true);
  c->SetVisible(true);
  c->ShowPageIndicator(false);
  for (int32_t g = 0; g < 3; ++g) c->SetEntry(g, GetTextBase(), kGrade0 + g, kWhite);
  c->SetEntry(3, GetTextBase(), kLeave, kWhite);
  c->SetRowCount(4);
  c->SetRowsPerPage(4);
  c->SetWidth(110);
  c->MarkChanged(true);
}

bool CMShop2Screen::TryCure() { return Inventory()->CureStatDown(GetCureChance(grade_)) != 0; }

bool CMShop2Screen::SetGrade(int32_t n) {
  // A refused grade leaves the earlier one in force.
  if (n >= 3) return false;
  grade_ = n;
  return true;
}

// Makes no check of its own, so CanAffordPrice has to be asked first. The shown amount is
// refreshed after the money has been taken.
void CMShop2Screen::PayPrice() {
  Inventory()->SpendMoney(GetPrice());
  RefreshMoney();
}
