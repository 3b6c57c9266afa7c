// The command menu's windows, its two states, the wheel and the opening and
// closing animations.
#include "ui/CMWindowCommandMenu.h"

#include <algorithm>
#include <cmath>

#include "core/CMPadMng.h"
#include "iface/CMSoundMng.h"
#include "ui/CMMenuWindowLinks.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowPart.h"
#include "ui/UiLanguage.h"
#include "ui/UiPrim.h"

namespace {

// Runs a wheel of plates from which page groups are opened. Input reads the pad, turns the wheel
// and switches between the wheel and group states; Update then lays out the wheel and steps the
// windows, and Draw paints them. LayoutWheel sorts records_ by depth with the front plate last,
// and both the choice of the group to open and the drawing order rely on that. Opening and closing
// a group goes through the menu window links, which Input polls to learn when the group has ended.
constexpr float kPi = 3.14159265358979f;
constexpr int32_t kTable = 1;
constexpr int32_t kPlatePart = 0, kPromptPart = 1, kHeaderPart = 13, kHeaderLeftPart = 27, kHeaderRightPart = 28;
constexpr int32_t kFooterLeftPart = 17, kFooterRightPart = 18;
constexpr int32_t kCircleParts[CMWindowCommandMenuRep::kCircles] = {14, 15, 16};
constexpr int32_t kScreenWidth = 480;

constexpr int32_t kSeOpen = 374, kSeConfirm = 369, kSeCancel = 370, kSeCursor = 375;

// Label part and page group by plate index mod 8.
constexpr int32_t kLabelParts[8] = {2, 5, 3, 6, 7, 9, 4, 8};
constexpr int32_t kPageGroups[8] = {1, 5, 2, 6, 7, 3, 4, 8};

// Circles slide in from and back to this centre.
constexpr int32_t kCircleOutX = 656, kCircleOutY = 483, kCircleInX = 400, kCircleInY = 227;
constexpr int32_t kCircleOutFrames = 60;
constexpr int32_t kPlateX = -29, kPlateOutX = -250;

void SetRgba(CMWindow* w, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint8_t rgba[4] = {r, g, b, a};
  if (w) w->SetColor(rgba);
}

CMWindowPart* NewPart(int32_t part) {
  CMWindowPart* w = new CMWindowPart;
  if (w) w->SetPart(kTable, part);
  return w;
}

// A plate's distance from the middle of the list: the ends move first.
int32_t Spread(int32_t i) { return std::min(i, CMWindowCommandMenuRep::kPlates - 1 - i); }

}  // namespace

// The second modulo keeps a negative index in range: -1 gives 7, where a single % would give -1
// and read before the table.
int32_t CMWindowCommandMenuRep::LabelPart(int32_t i) { return kLabelParts[((i % 8) + 8) % 8]; }
// Sixteen plates share eight groups, so plates 1 and 9 both open group 5.
int32_t CMWindowCommandMenuRep::PageGroup(int32_t i) { return kPageGroups[((i % 8) + 8) % 8]; }

CMWindowCommandMenuRep::CMWindowCommandMenuRep() {
  const int language = UiLanguage();
  for (int32_t j = 0; j < kCircles; ++j) {
    CMWindowSpinPart* c = new CMWindowSpinPart;
    if (c) c->SetPart(kTable, kCircleParts[j]);
    if (j == 1)
      SetRgba(c, 64, 128, 96, 255);
    else
      SetRgba(c, 44, 89, 67, 255);
    circles_[j] = c;
  }
  header_ = NewPart(kHeaderPart);
  if (header_) {
    header_->SetWidth(kScreenWidth);
    SetRgba(header_, 64, 64, 127, 255);
    headerParts_[0] = NewPart(kHeaderLeftPart);
    headerParts_[1] = NewPart(kHeaderRightPart);
    const uint16_t leftWidth = headerParts_[0] ? headerParts_[0]->GetWidth() : 0;
    // The right part fills what the left one leaves: a left width of 200 gives 280, placed at x
    // 200.
    if (headerParts_[1]) headerParts_[1]->SetWidth(static_cast<uint16_t>(kScreenWidth - leftWidth));
    const int32_t y = header_->GetHeight();
    if (headerParts_[0]) headerParts_[0]->SetPosition(0, y);
    if (headerParts_[1]) headerParts_[1]->SetPosition(leftWidth, y);
    for (CMWindowPart* p : headerParts_) {
      SetRgba(p, 64, 64, 127, 255);
      header_->AddChild(p);
    }
    guide_ = new CMWindowButtonGuide;
    header_->AddChild(guide_);
  }
  // Has to come before ChangeState at the end of the constructor, which fills the registered
  // guide. Without a header guide_ is null, and this leaves no guide registered.
  RegisterButtonGuide(guide_);
  footerLeft_ = NewPart(kFooterLeftPart);
  if (footerLeft_) {
    footerLeft_->SetWidth(kScreenWidth);
    SetRgba(footerLeft_, 64, 64, 127, 255);
  }
  footerRight_ = NewPart(kFooterRightPart);
  if (footerRight_) {
    if (IsWesternLanguage(language))
      SetRgba(footerRight_, 0, 0, 0, 0);
    else
      SetRgba(footerRight_, 64, 64, 127, 255);
    prompt_ = new CMWindowPart;
    if (prompt_) {
      if (IsEastAsianLanguage(language)) {
        prompt_->SetPart(kTable, kPromptPart);
        prompt_->SetPosition(4, 2);
      } else {
        prompt_->SetPart(kTable, -1);  // no part: size 0
        prompt_->SetPosition(4, 12);
      }
      SetRgba(prompt_, 96, 0, 0, 255);
      prompt_->SetVisible(false);
      promptPair_ = new CMWindowPromptPair;
      prompt_->AddChild(promptPair_);
      footerRight_->AddChild(prompt_);
    }
  }
  for (int32_t i = 0; i < kPlates; ++i) {
    CMWindowPart* plate = NewPart(kPlatePart);
    CMWindowPart* label = NewPart(LabelPart(i));
    SetRgba(plate, 64, 64, 127, 255);
    if (plate && label) {
      // Centres the label in the 128 pixels that start at x 56 of the plate: a label 100 wide
      // lands at 14 + 56 = 70.
      label->SetPosition((128 - label->GetWidth()) / 2 + 56, 10);
      plate->AddChild(label);
    }
    plates_[i] = plate;
    labels_[i] = plate ? label : nullptr;
    // Each record keeps its plate's index, because sorting moves the records while plates_ stays
    // in index order. Until the first LayoutWheel the last record is plate 15, so an Update has to
    // run before confirm can pick the plate in front.
    records_[i] = {i, plate};
  }
  int32_t n = 0;
  for (CMWindow* w : circles_) list_[n++] = w;
  list_[n++] = header_;
  list_[n++] = footerLeft_;
  list_[n++] = footerRight_;
  // state_ is still kIdle here, so nothing is left and only the wheel's entry step runs.
  ChangeState(kWheel);
}

// Newest first: the pools free like stacks.
CMWindowCommandMenuRep::~CMWindowCommandMenuRep() {
  // The labels are children of their plates and are not deleted here.
  for (int32_t i = kPlates - 1; i >= 0; --i) delete plates_[i];
  delete footerRight_;
  delete footerLeft_;
  delete header_;  // with its parts and the guide, which drops its registration
  for (int32_t j = kCircles - 1; j >= 0; --j) delete circles_[j];
}

void CMWindowCommandMenuRep::ChangeState(int32_t n) {
  // The old state is left first because PutPlateBack needs the selected_ of the group being left,
  // and entering a group overwrites it.
  Exit(state_);
  state_ = n;
  Enter(state_);
}

void CMWindowCommandMenuRep::Enter(int32_t state) {
  if (state == kWheel) {
    SetButtonGuide(3, 1, -1, -1);
  } else if (state == kGroup) {
    BringFrontPlateOut();
    // The record order dates from the last LayoutWheel, so the group opened belongs to the plate
    // last laid out in front, even if the wheel is still turning.
    const int32_t index = GetRecordPlate(kPlates - 1);
    const int32_t group = PageGroup(index);
    // PageGroup gives 1 to 8, so group 8 is the one that leaves the prompt hidden.
    if (prompt_ && group >= 1 && group <= 7) prompt_->SetVisible(true);
    // The group has to be open by the next Input, or InputGroup takes it as ended and goes back to
    // the wheel.
    GetMenuWindowLinks().requestGroup(group);
  }
}

void CMWindowCommandMenuRep::Exit(int32_t state) {
  if (state == kGroup) PutPlateBack();
}

int32_t CMWindowCommandMenuRep::Input() {
  // A decision lasts until the next Input, so the window's Update must follow Input in the same
  // step to return it.
  decision_ = 0;
  if (state_ == kWheel) return InputWheel();
  if (state_ == kGroup) return InputGroup();
  return 0;
}

int32_t CMWindowCommandMenuRep::InputWheel() {
  // A group opened over the wheel from outside (--menu-group) has the pad.
  if (GetMenuWindowLinks().isGroupOpen()) return 2;
  const CMPadState* pad = GetPadState(0);
  const uint16_t pressed = pad ? pad->directions.pressed : 0;
  const uint16_t repeat = pad ? pad->directions.repeat : 0;
  int32_t result = 0;
  // Cancel and START win over confirm in the same step, and each of them wins over the cursor. The
  // cursor uses the repeat bits, so holding a direction keeps the wheel turning.
  if (pressed & (kPadCancel | kPadStart)) {
    result = 1;
    PlaySoundEffect(kSeCancel);
  } else if (pressed & kPadConfirm) {
    result = 2;
    PlaySoundEffect(kSeConfirm);
  } else if (repeat & kPadUp) {
    --cursor_;
    PlaySoundEffect(kSeCursor);
  } else if (repeat & kPadDown) {
    ++cursor_;
    PlaySoundEffect(kSeCursor);
  }
  // One cursor step is a sixteenth of a turn, which brings plate cursor_ mod 16 to angle 0, the
  // front. cursor_ is not wrapped: from 15 to 16 the target moves on by one plate, while wrapping
  // to 0 would spin the wheel back almost a whole turn.
  const float target = static_cast<float>(cursor_) * (-kPi / 8.0f);
  // Closes 30 percent of the gap in each step, so a gap of 1 becomes 0.7, then 0.49. The angle
  // stands still while a group is open, since only the wheel state gets here.
  angle_ += (target - angle_) * 0.3f;
  if (result == 2) {
    ChangeState(kGroup);
    return 0;
  }
  if (result == 1) decision_ = kCancelled;
  return 2;
}

int32_t CMWindowCommandMenuRep::InputGroup() {
  const CMMenuWindowLinks& l = GetMenuWindowLinks();
  // The flags are looked at only after the group has closed. Flag 1 goes first, so if both are set
  // flag 2 waits for the next step. A flag leaves the state at kGroup; the first later Input that
  // finds no flag returns to the wheel.
  if (l.isGroupOpen()) return 25;
  if (l.testFlags(1)) {
    l.clearFlags(1);
    decision_ = kLeaveToTitle;
  } else if (l.testFlags(2)) {
    l.clearFlags(2);
    decision_ = kPage18;
  } else {
    ChangeState(kWheel);
    return 0;
  }
  return 25;
}

// Depth ties go by plate index, so every run sorts (and draws) the same.
void CMWindowCommandMenuRep::LayoutWheel() {
  std::sort(records_, records_ + kPlates, [](const Record& a, const Record& b) {
    const float za = a.plate ? a.plate->GetZ() : 0.0f, zb = b.plate ? b.plate->GetZ() : 0.0f;
    return za != zb ? za < zb : a.index < b.index;
  });
  // The sort used the depths of the previous layout, so the plate lit as the front one here
  // follows the new angle one step late.
  CMWindowPart* front = records_[kPlates - 1].plate;
  for (int32_t i = 0; i < kPlates; ++i) {
    CMWindowPart* plate = plates_[i];
    if (!plate) continue;
    const float a = angle_ + static_cast<float>(i) * kPi / 8.0f;
    const float c = std::cos(a);
    // Angle 0 gives y 135 and depth 85, the front; a quarter turn on gives y 220 and depth 0,
    // where Draw stops showing the plate.
    plate->SetY(std::sin(a) * 85.0f + 135.0f);
    plate->SetZ(c * 85.0f);
    // The front plate is fully lit and the others dim with the cosine: 0.5 gives a brightness of
    // 0.4. The clamp keeps plates at the back black, as a negative level must not be cast to an
    // unsigned byte.
    const float b = plate == front ? 1.0f : std::max(0.0f, c * 0.6f + 0.1f);
    const auto level = [b](float full) { return static_cast<uint8_t>(full * b); };
    SetRgba(labels_[i], level(255.0f), level(255.0f), level(255.0f), 255);
    SetRgba(plate, level(64.0f), level(64.0f), level(128.0f), 255);
  }
}

void CMWindowCommandMenuRep::BringFrontPlateOut() {
  selected_ = records_[kPlates - 1].plate;
  for (CMWindowPart* plate : plates_) {
    if (!plate) continue;
    if (plate == selected_) {
      plate->AddSlideTo(kPlateX, 0, 0);
      // More than the wheel's greatest depth of 85, so the chosen plate still sorts last in the
      // first layout after the return to the wheel.
      plate->SetZ(100.0f);
    } else {
      plate->AddSlideTo(kPlateOutX, static_cast<int32_t>(plate->GetY()), 0);
    }
  }
}

void CMWindowCommandMenuRep::PutPlateBack() {
  if (selected_) selected_->AddSlideTo(kPlateX, 80, 0);
  for (int32_t k = 0; k < kPlates; ++k) {
    CMWindowPart* plate = records_[k].plate;
    if (!plate || plate == selected_) continue;
    // k is the place in depth order, not the plate index: the plates come back stacked by their
    // last depth, 20 pixels apart from y 50.
    plate->SetPosition(kPlateOutX, 50 + 20 * k);
    plate->AddSlideTo(kPlateX, 50 + 20 * k, (3 * Spread(k)) / 2);
  }
  if (prompt_) prompt_->SetVisible(false);
  // Cleared last, because the loop above skips the plate it names.
  selected_ = nullptr;
}

void CMWindowCommandMenuRep::Open() {
  if (header_) {
    header_->SetPosition(0, -40);
    header_->AddSlideTo(0, 10, 0);
  }
  if (selected_) selected_->AddSlideTo(kPlateX, 0, 0);
  if (footerLeft_) {
    footerLeft_->SetPosition(0, 272);
    // The bottom edge comes to rest at y 267 whatever the height: a footer 30 high stops at 237.
    footerLeft_->AddSlideTo(0, 267 - footerLeft_->GetHeight(), 0);
  }
  if (footerRight_) {
    const int32_t x = kScreenWidth - footerRight_->GetWidth();
    footerRight_->SetPosition(x, 272);
    footerRight_->AddSlideTo(x, 267 - footerRight_->GetHeight(), 0);
  }
  for (int32_t i = 0; i < kPlates; ++i) {
    if (!plates_[i]) continue;
    const int32_t k = Spread(i);
    // The middle plates start furthest out and wait longest: plates 7 and 8 start at x -600 with a
    // delay of 10, plates 0 and 15 at -250 with none.
    plates_[i]->SetPosition(kPlateOutX - 50 * k, 50 + 20 * i);
    plates_[i]->AddSlideTo(kPlateX, 50 + 20 * i, (3 * k) / 2);
  }
  for (int32_t j = 0; j < kCircles; ++j) {
    CMWindowSpinPart* c = circles_[j];
    if (!c) continue;
    // The steps grow as 1, 2, 3 from circle to circle, and the middle circle turns against the
    // other two.
    const float step = static_cast<float>(j + 1) * kPi / 1440.0f;
    c->AddSpin(j == 1 ? step : -step);
    c->AddFadeIn();
    // Half the size is taken off because the slide constants name the circle's centre, while a
    // window is placed by its corner.
    const int32_t hw = c->GetWidth() / 2, hh = c->GetHeight() / 2;
    c->SetPosition(kCircleOutX - hw, kCircleOutY - hh);
    c->AddSlideTo(kCircleInX - hw, kCircleInY - hh, 0);
  }
  fader_.SetMode(3);
  PlaySoundEffect(kSeOpen);
}

void CMWindowCommandMenuRep::Close() {
  if (header_) header_->AddSlideTo(0, -40, 0);
  if (selected_) selected_->AddSlideTo(kPlateX, -40, 0);
  if (footerLeft_) footerLeft_->AddSlideTo(0, 312, 0);
  if (footerRight_) footerRight_->AddSlideTo(kScreenWidth - footerRight_->GetWidth(), 272, 0);
  // The order of Open reversed: the middle plates leave first with a delay of 1, and the ends last
  // with 12.
  for (int32_t i = 0; i < kPlates; ++i)
    if (plates_[i])
      plates_[i]->AddSlideTo(kPlateOutX, static_cast<int32_t>(plates_[i]->GetY()), (3 * (8 - Spread(i))) / 2);
  for (CMWindowSpinPart* c : circles_) {
    if (!c) continue;
    c->AddFadeOut();
    c->AddMoveTo(kCircleOutX - c->GetWidth() / 2, kCircleOutY - c->GetHeight() / 2, kCircleOutFrames, 0);
  }
  fader_.SetMode(4);
}

void CMWindowCommandMenuRep::ShowHeader() {
  if (header_) header_->AddSlideTo(0, 10, 0);
  // The chosen plate sits at the top beside the header, so both are shown and hidden together.
  if (selected_) selected_->AddSlideTo(kPlateX, 0, 0);
}

void CMWindowCommandMenuRep::HideHeader() {
  if (header_) header_->AddSlideTo(0, -40, 0);
  if (selected_) selected_->AddSlideTo(kPlateX, -40, 0);
}

void CMWindowCommandMenuRep::SetGuideEntries(const int32_t* ids, int32_t count) {
  if (guide_) guide_->SetEntries(ids, count);
}

void CMWindowCommandMenuRep::Update() {
  CMWindowRep::Update();
  fader_.Update();
  // Only the wheel state may do this: in a group the plates' places belong to the slides, and the
  // layout would overwrite their heights and depths.
  if (state_ == kWheel) LayoutWheel();
  if (guide_) guide_->Layout();
  // Runs even while prompt_ is hidden, so the blinking may be at any point of its cycle when a
  // group opens.
  if (promptPair_) promptPair_->Update();
  for (CMWindow* w : list_)
    if (w) w->Update();
  for (CMWindowPart* plate : plates_)
    if (plate) plate->Update();
}

void CMWindowCommandMenuRep::Draw(VtgPacket* packet) {
  CMWindowRep::Draw(packet);
  fader_.Draw(packet);
  // With no depth test, whatever is drawn later covers what came before, so the order of list_ and
  // records_ decides what is on top.
  UiPrim__DepthTestOff(packet);
  for (CMWindow* w : list_)
    if (w) w->Draw(packet);
  for (const Record& r : records_)
    if (r.plate && r.plate->GetZ() > 0.0f) r.plate->Draw(packet);
}

CMWindowCommandMenu::CMWindowCommandMenu() { rep_ = new CMWindowCommandMenuRep; }

void CMWindowCommandMenu::Open() {
  if (Rep()) Rep()->Open();
}
void CMWindowCommandMenu::Close() {
  if (Rep()) Rep()->Close();
}
void CMWindowCommandMenu::ShowHeader() {
  if (Rep()) Rep()->ShowHeader();
}
void CMWindowCommandMenu::HideHeader() {
  if (Rep()) Rep()->HideHeader();
}
int32_t CMWindowCommandMenu::Input() { return Rep() ? Rep()->Input() : 0; }
void CMWindowCommandMenu::SetGuideEntries(const int32_t* ids, int32_t count) {
  if (Rep()) Rep()->SetGuideEntries(ids, count);
}
bool CMWindowCommandMenu::IsFaderActive() const { return Rep() && Rep()->GetFader().GetState() != 0; }
bool CMWindowCommandMenu::IsFaderCovered() const { return Rep() && Rep()->GetFader().GetState() == 1; }
int32_t CMWindowCommandMenu::Update() {
  CMWindow::Update();
  return Rep() ? Rep()->GetDecision() : 0;
}
